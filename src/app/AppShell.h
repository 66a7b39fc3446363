#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>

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
    static constexpr auto menuBarExtraKey = "macMenuBarExtraEnabled";
    static constexpr int mainMinimumWidth = 1180;
    static constexpr int mainMinimumHeight = 720;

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
    Q_INVOKABLE void openHelp();
    // The key window's sidebar shows or hides (only the main window has one).
    Q_INVOKABLE void toggleSidebar();
    // The window's Quit command: an ordinary quit request.
    Q_INVOKABLE void requestQuit();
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
    void updateMenuBarExtra();

    QQmlEngine& m_engine;
    UserDefaults& m_defaults;
    AppNotificationCenter& m_center;
    QPointer<MacAppDelegate> m_delegate;
    QPointer<QQuickWindow> m_mainWindow;
    QPointer<QQuickWindow> m_copilotWindow;
    QPointer<QQuickWindow> m_settingsWindow;
    QPointer<QObject> m_menuBarExtra;
    QPointer<QQuickWindow> m_menuBarPanel;
};

}  // namespace tanvo
