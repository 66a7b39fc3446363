#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <limits>
#include <optional>

class QQmlEngine;
#include <QQuickWindow>

#include "app/MacAppDelegate.h"
#include "app/MeetingClip.h"
class QWindow;

namespace tanvo {

class AppNotificationCenter;
class UserDefaults;

// The application's scenes: the main window (made afresh when none exists), the co-pilot and
// settings windows, the tray icon with its panel, and one window per opened clip. Exposed to
// QML as the `AppShell` singleton for the windows' commands.
class AppShell : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool menuBarExtraEnabled READ menuBarExtraEnabled WRITE setMenuBarExtraEnabled NOTIFY menuBarExtraEnabledChanged)
    Q_PROPERTY(bool hasHelp READ hasHelp CONSTANT)

public:
    static constexpr auto menuBarExtraKey = MacAppDelegate::trayIconKey;
    // The main window's preferred size, and the smallest one: small enough that the window
    // with its title bar fits a 1280 × 720 work area (a 1366 × 768 screen less a panel); below
    // the preferred size the sidebar's list scrolls and the detail column takes what is left.
    static constexpr int mainDefaultWidth = 1320;
    static constexpr int mainDefaultHeight = 900;
    static constexpr int mainMinimumWidth = 1024;
    static constexpr int mainMinimumHeight = 640;
    // Room the window manager's frame takes around the content (an estimate: the frame is only
    // known once the window is on screen).
    static constexpr int frameAllowanceWidth = 16;
    static constexpr int frameAllowanceHeight = 48;

    AppShell(QQmlEngine& engine, UserDefaults& defaults, AppNotificationCenter& center, QObject* parent = nullptr);
    ~AppShell() override;

    static AppShell* instance();
    static AppShell* create(QQmlEngine*, QJSEngine*);

    // Builds the scenes present at launch: the main window and, when enabled, the tray icon.
    void start();
    void setDelegate(MacAppDelegate* delegate) { m_delegate = delegate; }

    bool menuBarExtraEnabled() const;
    void setMenuBarExtraEnabled(bool enabled);
    bool hasHelp() const;

    // Brings the application and a main-capable titled window to the front, opening a new main
    // window when none exists. Returns whether a titled window was visible before.
    Q_INVOKABLE bool activateMainWindow();
    Q_INVOKABLE void openCopilotWindow();
    Q_INVOKABLE void openSettingsWindow();
    // The settings window on the tab of that title ("AI Models"); the tab it shows when no tab
    // has the title.
    void openSettingsTab(const QString& title);
    Q_INVOKABLE void openHelp();
    // The key window's sidebar shows or hides (only the main window has one).
    Q_INVOKABLE void toggleSidebar();
    // File ▸ Quit: ends the process on every desktop, also while keep-running is on (closing the
    // window is the way into the tray).
    Q_INVOKABLE void requestQuit();
    // At quit, when changes could not be saved: names `reason` in a window of its own and hands
    // the user's choice to `answer` once (true: quit without them; false: keep running).
    void askToQuitWithUnsavedChanges(const QString& reason, std::function<void(bool quit)> answer);
    Q_INVOKABLE void post(const QString& name);
    // A tray image as a local file (the tray reads files at once; drawn images arrive late):
    // "menu-icon", "recording" or "paused", written to the cache folder on first use.
    Q_INVOKABLE QUrl trayIconSource(const QString& id) const;
    // Opens a clip file: its viewer window, or the alert "Couldn't open clip", once the file is
    // read (off the main thread); `clipWindowOpened` or `clipErrorShown` says which.
    Q_INVOKABLE void openClipFile(const QString& path);

    QQuickWindow* mainWindow() const { return m_mainWindow; }
    QQuickWindow* copilotWindow() const { return m_copilotWindow; }
    // The tray icon (only in a widgets application, where the desktop's tray is reachable).
    QObject* menuBarExtra() const { return m_menuBarExtra; }
    QQuickWindow* menuBarPanel() const { return m_menuBarPanel; }

    // The smallest the main window may be on a screen with this work area: the minimum above,
    // less where the work area with the frame is smaller (a 640-point-high screen), so that the
    // window and its title bar fit the screen it opens on.
    static QSize mainWindowMinimumSize(const QRect& availableGeometry);
    // The main window's first size on a screen with this work area: the preferred size, made
    // smaller to fit the work area with the frame, never below mainWindowMinimumSize.
    static QSize initialMainWindowSize(const QRect& availableGeometry);
    // The main window as the user left it, for the next one (after a restart too): maximised
    // or not, and its size while it was neither maximised nor full screen.
    static constexpr auto mainWindowMaximizedKey = "macMainWindow.isMaximized";
    static constexpr auto mainWindowWidthKey = "macMainWindow.width";
    static constexpr auto mainWindowHeightKey = "macMainWindow.height";
    // The size a new main window takes: the one it was left at (made smaller to fit the work
    // area with the frame, never below mainWindowMinimumSize), else initialMainWindowSize.
    static QSize restoredMainWindowSize(const std::optional<QSize>& left, const QRect& availableGeometry);

    // The frame a window whose frame has `size` gets beside the main window's frame `main`,
    // inside the work area `available`: right of the main window when it fits there, else left
    // of it, the top edges level where the height allows; else at the work area's right edge
    // over the main window's right part (its detail column, where the transcript is) and below
    // `clearBelow` (the bottom of the main window's toolbars, in screen coordinates), so that
    // the sidebar, the list and the toolbar stay in view. There it is made shorter, down to
    // `minimumHeight`, when the room under the toolbar asks for it.
    static QRect besideMainWindow(const QRect& main, const QSize& size, const QRect& available,
                                  int clearBelow = std::numeric_limits<int>::min(), int minimumHeight = 0);
    // The lowest bottom edge, in screen coordinates, of the menu bar of `window` and of what a
    // window laid over it must leave in view: the visible toolbars (items named "…Toolbar") and
    // controls that say so (`staysUncovered: true`, the live recording's Pause and Stop) in the
    // upper half of the window, found anywhere in its item tree (the pages that loaders and
    // views make included), and of those only the ones that reach at least to `fromX` (screen
    // coordinates: the left edge of the window laid over it), so that the meeting list's
    // toolbar at the bottom of its column does not count. The window's top without any.
    static int toolbarBottom(QQuickWindow* window, int fromX = std::numeric_limits<int>::min());
    // A window whose frame has `size`, centred over the main window's frame `main` (over the
    // work area when there is no main window), moved inside the work area `available`.
    static QPoint overMainWindow(const QRect& main, const QSize& size, const QRect& available);

    // Of `windows` in order, the first whose object name contains "copilot", or failing that
    // whose title contains "co-pilot" in any case.
    static QWindow* findCopilotWindow(const QList<QWindow*>& windows);
    // Whether a window can become the main window (not a popup, tool window or the tray panel).
    static bool canBecomeMain(const QWindow* window);

signals:
    void menuBarExtraEnabledChanged();
    void sidebarToggleRequested();
    void clipWindowOpened(QQuickWindow* window);
    void clipErrorShown(const QString& message, const QString& informativeText);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showClip(const std::optional<SmartClipPayload>& payload, const QString& informative);
    QQuickWindow* createWindow(const QString& file, const QVariantMap& properties = {});
    void watchWindow(QQuickWindow* window);
    // Moves a window that is about to show: beside or over the main window (while it is shown),
    // else over the middle of the work area.
    enum class Placement { besideMainWindow, overMainWindow };
    struct Placed {
        // The frame's top left corner it was moved to.
        QPoint framePosition;
        // Where over the main window the frame stood clear of (the bottom of its toolbars and
        // recording controls, toolbarBottom), for a window laid over the main window beside its
        // sidebar; none otherwise.
        std::optional<int> clearBelow;
    };
    Placed place(QQuickWindow* window, Placement placement);
    // Laid over the main window, the co-pilot keeps out of the way of the controls that come up
    // there after it was placed (a meeting's toolbar when a meeting opens, the recording bar when
    // a recording starts, as it does when the co-pilot opened first): a moment after each frame
    // the main window draws (`copilotFollowIntervalMs`) it is placed again under them, made
    // shorter where needed, for as long as it is open and the user has not moved it; only
    // controls that reach down to its top move it, and it never moves up again when they go.
    void followMainWindowControls();
    void startFollowingMainWindow(const Placed& placed);
    void stopFollowingMainWindow();
    static constexpr int copilotFollowIntervalMs = 100;
    void updateMenuBarExtra();
    // Follows the main window's state and size into the settings (the size a moment after the
    // last change, so a drag writes once).
    void rememberMainWindow(QQuickWindow* window);
    void writeMainWindowSize();

    QQmlEngine& m_engine;
    UserDefaults& m_defaults;
    AppNotificationCenter& m_center;
    QPointer<MacAppDelegate> m_delegate;
    QPointer<QQuickWindow> m_mainWindow;
    // A closed main window until its deletion.
    QPointer<QQuickWindow> m_closedMainWindow;
    QPointer<QQuickWindow> m_copilotWindow;
    QPointer<QQuickWindow> m_settingsWindow;
    QPointer<QObject> m_menuBarExtra;
    QPointer<QQuickWindow> m_menuBarPanel;
    QTimer m_mainWindowSizeWrite;
    QTimer m_copilotFollow;
    // Set while the co-pilot follows the main window's controls.
    QMetaObject::Connection m_copilotFollowFrames;
    // Where the co-pilot was put, and whether the window manager has shown it there since: once
    // it has, a move away from there is the user's.
    QPoint m_copilotPlacedAt;
    bool m_copilotPlacementShown = false;
};

}  // namespace tanvo
