#include "app/AppShell.h"

#include "app/AppIconProvider.h"
#include "app/MacAppDelegate.h"
#include "app/MacSmartClipViewerModel.h"
#include "app/UnsavedChangesQuestion.h"
#include "platform/AppNotificationCenter.h"
#include "views/settings/MacSettingsViewModel.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "views/shared/FileDialogLook.h"
#include "views/shared/ButtonKeys.h"
#include "views/shared/TextEntry.h"
#include "views/shared/ReadOnlyTextKeys.h"
#include "platform/WorkerPool.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#ifndef TANVO_SUPPORT_URL
#define TANVO_SUPPORT_URL ""
#endif

namespace tanvo {

namespace {
QPointer<AppShell> currentShell;
const QString qmlFolder = QStringLiteral("qrc:/qt/qml/Tanvo/App/");
}  // namespace

AppShell::AppShell(QQmlEngine& engine, UserDefaults& defaults, AppNotificationCenter& center, QObject* parent)
    : QObject(parent), m_engine(engine), m_defaults(defaults), m_center(center)
{
    currentShell = this;
    // The windows' shortcuts work while a read-only text has the focus.
    ReadOnlyTextKeys::install();
    // Return and Enter click the focused button, as Space does.
    ButtonKeys::install();
    // Ctrl+Tab leaves any text area, the multi-line editors whose Tab types a tab included.
    TextEntry::installLeavingKeys();
    connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == QLatin1String(menuBarExtraKey)) {
            emit menuBarExtraEnabledChanged();
            updateMenuBarExtra();
        }
    });
    m_mainWindowSizeWrite.setSingleShot(true);
    m_mainWindowSizeWrite.setInterval(400);
    connect(&m_mainWindowSizeWrite, &QTimer::timeout, this, &AppShell::writeMainWindowSize);
    m_copilotFollow.setInterval(copilotFollowIntervalMs);
    m_copilotFollow.setSingleShot(true);
    connect(&m_copilotFollow, &QTimer::timeout, this, &AppShell::followMainWindowControls);
    // Views that need a model and have none offer the model settings through this command.
    m_center.addObserver(QString::fromLatin1(AppNotificationCenter::macOpenModelSettings), this,
                         [this](const QVariantMap&) { openSettingsTab(MacSettingsViewModel::rawValue(MacSettingsViewModel::SettingsTab::ai)); });
}

AppShell::~AppShell()
{
    delete m_menuBarExtra;
    delete m_menuBarPanel;
    for (QWindow* window : {static_cast<QWindow*>(m_mainWindow), static_cast<QWindow*>(m_closedMainWindow),
                            static_cast<QWindow*>(m_copilotWindow), static_cast<QWindow*>(m_settingsWindow)})
        delete window;
}

AppShell* AppShell::instance()
{
    return currentShell;
}

AppShell* AppShell::create(QQmlEngine*, QJSEngine*)
{
    AppShell* shell = currentShell;
    if (shell)
        QJSEngine::setObjectOwnership(shell, QJSEngine::CppOwnership);
    return shell;
}

void AppShell::start()
{
    activateMainWindow();
    updateMenuBarExtra();
}

bool AppShell::menuBarExtraEnabled() const
{
    return m_defaults.optionalBool(QString::fromLatin1(menuBarExtraKey)).value_or(true);
}

void AppShell::setMenuBarExtraEnabled(bool enabled)
{
    if (enabled == menuBarExtraEnabled() && m_defaults.contains(QString::fromLatin1(menuBarExtraKey)))
        return;
    m_defaults.setValue(QString::fromLatin1(menuBarExtraKey), enabled);
}

void AppShell::updateMenuBarExtra()
{
    if (menuBarExtraEnabled() && !m_menuBarPanel) {
        m_menuBarPanel = createWindow(QStringLiteral("MacMenuBarPanel.qml"));
        // The desktop's tray is reached through the widgets tray icon.
        if (m_menuBarPanel && QCoreApplication::instance()->inherits("QApplication")) {
            QQmlComponent component(&m_engine, QUrl(qmlFolder + QStringLiteral("MacMenuBarExtra.qml")));
            if (component.isReady())
                m_menuBarExtra = component.createWithInitialProperties({{QStringLiteral("panel"), QVariant::fromValue(m_menuBarPanel.data())}});
            if (!m_menuBarExtra)
                Log::write(QStringLiteral("⚠️"), QStringLiteral("MacApp"), QStringLiteral("tray icon failed: ") + component.errorString());
        }
    } else if (!menuBarExtraEnabled() && m_menuBarPanel) {
        delete m_menuBarExtra;
        m_menuBarExtra = nullptr;
        m_menuBarPanel->deleteLater();
        m_menuBarPanel = nullptr;
    }
}

bool AppShell::hasHelp() const
{
    const QUrl url(QString::fromUtf8(TANVO_SUPPORT_URL), QUrl::StrictMode);
    return url.isValid() && !url.scheme().isEmpty();
}

void AppShell::openHelp()
{
    if (hasHelp())
        QDesktopServices::openUrl(QUrl(QString::fromUtf8(TANVO_SUPPORT_URL)));
}

QQuickWindow* AppShell::createWindow(const QString& file, const QVariantMap& properties)
{
    QQmlComponent component(&m_engine, QUrl(qmlFolder + file));
    if (!component.isReady()) {
        Log::write(QStringLiteral("⚠️"), QStringLiteral("MacApp"), file + QStringLiteral(" failed: ") + component.errorString());
        return nullptr;
    }
    QObject* object = component.createWithInitialProperties(properties);
    auto* window = qobject_cast<QQuickWindow*>(object);
    if (!window) {
        Log::write(QStringLiteral("⚠️"), QStringLiteral("MacApp"), file + QStringLiteral(" failed: ") + component.errorString());
        delete object;
        return nullptr;
    }
    watchWindow(window);
    FileDialogLook::watch(window);
    return window;
}

void AppShell::watchWindow(QQuickWindow* window)
{
    connect(window, &QWindow::activeChanged, this, [this, window] {
        if (window->isActive() && canBecomeMain(window) && m_delegate)
            m_delegate->windowDidBecomeMain();
    });
    window->installEventFilter(this);
}

bool AppShell::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close) {
        if (auto* window = qobject_cast<QQuickWindow*>(watched)) {
            if (window == m_mainWindow)
                writeMainWindowSize();
            if (m_delegate)
                m_delegate->windowWillClose(canBecomeMain(window));
            // A closed window is gone; the next request builds a fresh one (a request made
            // before it is deleted, as a declined quit makes, included). The tray panel only
            // hides.
            if (canBecomeMain(window)) {
                if (window == m_mainWindow) {
                    m_closedMainWindow = m_mainWindow;
                    m_mainWindow = nullptr;
                }
                window->deleteLater();
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

bool AppShell::canBecomeMain(const QWindow* window)
{
    if (!window)
        return false;
    const Qt::WindowType type = window->type();
    if (type == Qt::Popup || type == Qt::Tool || type == Qt::ToolTip || type == Qt::SplashScreen)
        return false;
    return !window->property("isPanel").toBool();
}

bool AppShell::activateMainWindow()
{
    if (m_delegate && m_delegate->activationPolicy() != MacAppDelegate::ActivationPolicy::regular)
        m_delegate->setActivationPolicy(MacAppDelegate::ActivationPolicy::regular);
    bool titledVisible = false;
    QWindow* target = nullptr;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && !window->title().isEmpty())
            titledVisible = true;
        if (!target && canBecomeMain(window) && !window->title().isEmpty() && window->isVisible())
            target = window;
    }
    if (!target && m_mainWindow)
        target = m_mainWindow;
    if (target) {
        // Brought back as it was left: `show()` and `showNormal()` would also drop a maximised
        // or full-screen state, so only a minimised one is cleared.
        if (target->windowStates() & Qt::WindowMinimized)
            target->setWindowStates(target->windowStates() & ~Qt::WindowMinimized);
        target->setVisible(true);
        target->raise();
        target->requestActivate();
        return titledVisible;
    }
    // Commands sent while the new window is built wait for it.
    m_center.awaitMainWindow();
    m_mainWindow = createWindow(QStringLiteral("MacMainWindow.qml"));
    if (m_mainWindow) {
        m_mainWindow->setMinimumSize(QSize(mainMinimumWidth, mainMinimumHeight));
        std::optional<QSize> left;
        const auto width = m_defaults.optionalInteger(QString::fromLatin1(mainWindowWidthKey));
        const auto height = m_defaults.optionalInteger(QString::fromLatin1(mainWindowHeightKey));
        if (width && height)
            left = QSize(int(std::clamp<qint64>(*width, 0, 100000)), int(std::clamp<qint64>(*height, 0, 100000)));
        if (QScreen* screen = m_mainWindow->screen()) {
            const QRect available = screen->availableGeometry();
            m_mainWindow->setMinimumSize(mainWindowMinimumSize(available));
            const QSize size = restoredMainWindowSize(left, available);
            m_mainWindow->resize(size);
            // Placed inside the work area, so that a small screen shows the whole window: its
            // frame, title bar included, centred in the room the frame's allowance leaves (the
            // window manager puts the frame's corner there, however tall its title bar is).
            if (size != QSize(mainDefaultWidth, mainDefaultHeight))
                m_mainWindow->setFramePosition(QPoint(available.x() + (available.width() - size.width() - frameAllowanceWidth) / 2,
                                                      available.y() + (available.height() - size.height() - frameAllowanceHeight) / 2));
        }
        // Maximised when it was left maximised; its normal size is the one above.
        if (m_defaults.optionalBool(QString::fromLatin1(mainWindowMaximizedKey)).value_or(false))
            m_mainWindow->showMaximized();
        else
            m_mainWindow->show();
        rememberMainWindow(m_mainWindow);
        m_mainWindow->requestActivate();
    } else {
        m_center.cancelAwaitingMainWindow();
    }
    return titledVisible;
}

QSize AppShell::mainWindowMinimumSize(const QRect& availableGeometry)
{
    const QSize minimum(mainMinimumWidth, mainMinimumHeight);
    if (availableGeometry.isEmpty())
        return minimum;
    // Never below a size a window can be laid out in, however small the screen claims to be.
    const QSize room = QSize(availableGeometry.width() - frameAllowanceWidth, availableGeometry.height() - frameAllowanceHeight)
                           .expandedTo(QSize(320, 240));
    return minimum.boundedTo(room);
}

QSize AppShell::initialMainWindowSize(const QRect& availableGeometry)
{
    if (availableGeometry.isEmpty())
        return {mainDefaultWidth, mainDefaultHeight};
    const QSize minimum = mainWindowMinimumSize(availableGeometry);
    const int width = std::clamp(availableGeometry.width() - frameAllowanceWidth, minimum.width(), mainDefaultWidth);
    const int height = std::clamp(availableGeometry.height() - frameAllowanceHeight, minimum.height(), mainDefaultHeight);
    return {width, height};
}

QSize AppShell::restoredMainWindowSize(const std::optional<QSize>& left, const QRect& availableGeometry)
{
    if (!left || left->isEmpty())
        return initialMainWindowSize(availableGeometry);
    const QSize minimum = mainWindowMinimumSize(availableGeometry);
    if (availableGeometry.isEmpty())
        return left->expandedTo(minimum);
    const int width = std::clamp(left->width(), minimum.width(), std::max(minimum.width(), availableGeometry.width() - frameAllowanceWidth));
    const int height = std::clamp(left->height(), minimum.height(), std::max(minimum.height(), availableGeometry.height() - frameAllowanceHeight));
    return {width, height};
}

void AppShell::rememberMainWindow(QQuickWindow* window)
{
    connect(window, &QWindow::windowStateChanged, this, [this, window] {
        const Qt::WindowStates states = window->windowStates();
        // A minimised window keeps what it was; the state it returns to counts.
        if (states & Qt::WindowMinimized)
            return;
        const bool maximized = (states & Qt::WindowMaximized) != 0;
        if (m_defaults.optionalBool(QString::fromLatin1(mainWindowMaximizedKey)) != maximized)
            m_defaults.setValue(QString::fromLatin1(mainWindowMaximizedKey), maximized);
    });
    for (auto signal : {&QWindow::widthChanged, &QWindow::heightChanged})
        connect(window, signal, &m_mainWindowSizeWrite, qOverload<>(&QTimer::start));
}

void AppShell::writeMainWindowSize()
{
    m_mainWindowSizeWrite.stop();
    // Only a normal window's size: a maximised one's is the screen's, and the window manager
    // may report it before it reports the state.
    if (!m_mainWindow || m_mainWindow->windowStates() != Qt::WindowNoState || !m_mainWindow->isVisible())
        return;
    const QSize size = m_mainWindow->size();
    for (const auto& [key, value] : {std::pair{mainWindowWidthKey, size.width()}, std::pair{mainWindowHeightKey, size.height()}}) {
        if (m_defaults.optionalInteger(QString::fromLatin1(key)) != value)
            m_defaults.setValue(QString::fromLatin1(key), qint64(value));
    }
}

namespace {

// `frame` moved (not resized) to lie inside `available` where it fits; a frame larger than the
// work area keeps its top left corner inside it.
QPoint keptInside(const QRect& frame, const QRect& available)
{
    const int x = std::max(available.left(), std::min(frame.left(), available.right() + 1 - frame.width()));
    const int y = std::max(available.top(), std::min(frame.top(), available.bottom() + 1 - frame.height()));
    return {x, y};
}

}  // namespace

QRect AppShell::besideMainWindow(const QRect& main, const QSize& size, const QRect& available, int clearBelow, int minimumHeight)
{
    constexpr int gap = 8;
    if (main.right() + 1 + gap + size.width() <= available.right() + 1)
        return QRect(keptInside(QRect(QPoint(main.right() + 1 + gap, main.top()), size), available), size);
    if (main.left() - gap - size.width() >= available.left())
        return QRect(keptInside(QRect(QPoint(main.left() - gap - size.width(), main.top()), size), available), size);
    // Over the detail column, under the toolbars: shortened to the room there, never below
    // the window's minimum (then as low as the work area allows).
    const int top = std::max({main.top(), available.top(), clearBelow == std::numeric_limits<int>::min() ? main.top() : clearBelow + gap});
    const int room = available.bottom() + 1 - top;
    const int height = std::clamp(room, std::min(minimumHeight, size.height()), size.height());
    const QRect frame(QPoint(available.right() + 1 - size.width(), top), QSize(size.width(), height));
    return QRect(keptInside(frame, available), frame.size());
}

int AppShell::toolbarBottom(QQuickWindow* window, int fromX)
{
    if (!window)
        return std::numeric_limits<int>::min();
    const int top = window->mapToGlobal(QPoint(0, 0)).y();
    const int middle = top + window->height() / 2;
    int bottom = top;
    const auto lower = [&](const QQuickItem* item) {
        if (!item->isVisible() || item->height() <= 0 || item->width() <= 0)
            return;
        const QRectF shown(item->mapToGlobal(QPointF(0, 0)), item->mapToGlobal(QPointF(item->width(), item->height())));
        if (shown.top() > middle || shown.right() < fromX)
            return;
        bottom = std::max(bottom, int(std::ceil(shown.bottom())));
    };
    if (const auto* menuBar = window->property("menuBar").value<QQuickItem*>(); menuBar && menuBar->isVisible() && menuBar->height() > 0)
        bottom = std::max(bottom, int(std::ceil(menuBar->mapToGlobal(QPointF(0, menuBar->height())).y())));
    // The visual tree, not the object tree: a page a loader or a view makes is not an object
    // child of the window's content. Walked with a stack of its own (a deep page cannot
    // overflow the call stack), leaving out what is hidden.
    QList<const QQuickItem*> pending{window->contentItem()};
    while (!pending.isEmpty()) {
        const QQuickItem* item = pending.takeLast();
        if (!item || !item->isVisible())
            continue;
        if (item->objectName().endsWith(QLatin1String("Toolbar")) || item->property("staysUncovered").toBool())
            lower(item);
        for (const QQuickItem* child : item->childItems())
            pending.append(child);
    }
    return bottom;
}

QPoint AppShell::overMainWindow(const QRect& main, const QSize& size, const QRect& available)
{
    const QRect around = main.isValid() ? main : available;
    const QPoint topLeft(around.x() + (around.width() - size.width()) / 2, around.y() + (around.height() - size.height()) / 2);
    return keptInside(QRect(topLeft, size), available);
}

AppShell::Placed AppShell::place(QQuickWindow* window, Placement placement)
{
    const bool hasMain = m_mainWindow && m_mainWindow->isVisible() && m_mainWindow != window;
    QScreen* screen = hasMain ? m_mainWindow->screen() : window->screen();
    if (!screen)
        return {window->framePosition(), std::nullopt};
    const QRect available = screen->availableGeometry();
    // The frame's size before the window manager has framed the window: the estimate.
    const QSize frame = window->size() + QSize(frameAllowanceWidth, frameAllowanceHeight);
    const QRect main = hasMain ? m_mainWindow->frameGeometry() : QRect();
    if (placement == Placement::besideMainWindow && hasMain) {
        const int minimumFrameHeight = window->minimumHeight() + frameAllowanceHeight;
        // Over the main window it stands at the work area's right edge (besideMainWindow).
        const int overLeft = available.right() + 1 - frame.width();
        const int clearBelow = toolbarBottom(m_mainWindow, overLeft);
        const QRect placed = besideMainWindow(main, frame, available, clearBelow, minimumFrameHeight);
        if (placed.height() != frame.height())
            window->resize(window->width(), placed.height() - frameAllowanceHeight);
        if (window->framePosition() != placed.topLeft())
            window->setFramePosition(placed.topLeft());
        return {placed.topLeft(), placed.intersects(main) ? std::optional<int>(clearBelow) : std::nullopt};
    }
    const QPoint topLeft = overMainWindow(main, frame, available);
    window->setFramePosition(topLeft);
    return {topLeft, std::nullopt};
}

void AppShell::startFollowingMainWindow(const Placed& placed)
{
    stopFollowingMainWindow();
    if (!placed.clearBelow || !m_mainWindow)
        return;
    m_copilotPlacedAt = placed.framePosition;
    m_copilotPlacementShown = false;
    // Drawn frames come from the render thread: queued here.
    m_copilotFollowFrames = connect(m_mainWindow, &QQuickWindow::frameSwapped, this, [this] {
        if (!m_copilotFollow.isActive())
            m_copilotFollow.start();
    }, Qt::QueuedConnection);
    m_copilotFollow.start();
}

void AppShell::stopFollowingMainWindow()
{
    disconnect(m_copilotFollowFrames);
    m_copilotFollowFrames = {};
    m_copilotFollow.stop();
}

void AppShell::followMainWindowControls()
{
    if (!m_copilotWindow || !m_copilotWindow->isVisible() || !m_mainWindow || !m_copilotFollowFrames) {
        stopFollowingMainWindow();
        return;
    }
    // Moved by the user (through the window manager) once it showed where it was put: it stays.
    const QPoint at = m_copilotWindow->framePosition();
    const bool isWherePut = (at - m_copilotPlacedAt).manhattanLength() <= 2;
    if (!m_copilotPlacementShown) {
        m_copilotPlacementShown = isWherePut;
    } else if (!isWherePut) {
        stopFollowingMainWindow();
        return;
    }
    // Only controls that came up under it (reaching down to its top) move it.
    if (toolbarBottom(m_mainWindow, at.x()) < at.y())
        return;
    const Placed placed = place(m_copilotWindow, Placement::besideMainWindow);
    if (!placed.clearBelow) {
        stopFollowingMainWindow();
        return;
    }
    if (placed.framePosition != m_copilotPlacedAt) {
        m_copilotPlacedAt = placed.framePosition;
        m_copilotPlacementShown = false;
    }
}

QWindow* AppShell::findCopilotWindow(const QList<QWindow*>& windows)
{
    for (QWindow* window : windows) {
        if (window->objectName().contains(QStringLiteral("copilot")))
            return window;
    }
    for (QWindow* window : windows) {
        if (window->title().contains(QStringLiteral("co-pilot"), Qt::CaseInsensitive))
            return window;
    }
    return nullptr;
}

void AppShell::openCopilotWindow()
{
    if (QWindow* existing = findCopilotWindow(QGuiApplication::topLevelWindows())) {
        existing->show();
        existing->raise();
        existing->requestActivate();
        return;
    }
    m_copilotWindow = createWindow(QStringLiteral("MacCopilotWindow.qml"));
    if (m_copilotWindow) {
        // It floats above the others: beside the main window, not over its sidebar and list.
        const Placed placed = place(m_copilotWindow, Placement::besideMainWindow);
        m_copilotWindow->show();
        startFollowingMainWindow(placed);
    }
}

void AppShell::openSettingsWindow()
{
    if (!m_settingsWindow)
        m_settingsWindow = createWindow(QStringLiteral("MacSettingsWindow.qml"));
    if (m_settingsWindow && !m_settingsWindow->isVisible())
        place(m_settingsWindow, Placement::overMainWindow);
    if (m_settingsWindow) {
        m_settingsWindow->show();
        m_settingsWindow->raise();
        m_settingsWindow->requestActivate();
    }
}

void AppShell::openSettingsTab(const QString& title)
{
    openSettingsWindow();
    const auto tab = MacSettingsViewModel::fromRawValue(title);
    if (!m_settingsWindow || !tab)
        return;
    if (auto* settings = m_settingsWindow->findChild<MacSettingsViewModel*>())
        settings->setSelectedTabIndex(int(*tab));
}

void AppShell::toggleSidebar()
{
    emit sidebarToggleRequested();
}

void AppShell::requestQuit()
{
    if (m_delegate)
        m_delegate->quitApplication();
    else
        QCoreApplication::quit();
}

QUrl AppShell::trayIconSource(const QString& id) const
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/icons");
    const QString path = folder + QLatin1Char('/') + id + QStringLiteral(".png");
    if (!QFileInfo::exists(path)) {
        QDir().mkpath(folder);
        AppIconProvider::draw(id, 64).save(path);
    }
    return QUrl::fromLocalFile(path);
}

void AppShell::askToQuitWithUnsavedChanges(const QString& reason, std::function<void(bool quit)> answer)
{
    auto* question = new UnsavedChangesQuestion(reason);
    QQuickWindow* dialog = createWindow(QStringLiteral("UnsavedChangesWindow.qml"),
                                        {{QStringLiteral("question"), QVariant::fromValue(question)}});
    if (!dialog) {
        delete question;
        answer(true);  // the question cannot be asked: the quit goes on, as it did before
        return;
    }
    question->setParent(dialog);
    connect(question, &UnsavedChangesQuestion::answered, this, [dialog, answer](bool quit) {
        dialog->deleteLater();
        answer(quit);
    });
    dialog->show();
    dialog->raise();
    dialog->requestActivate();
}

void AppShell::post(const QString& name)
{
    m_center.post(name);
}

void AppShell::openClipFile(const QString& path)
{
    // Read and decoded on a worker thread: a clip may be large, and a file is not always what
    // its name says.
    struct Read {
        std::optional<SmartClipPayload> payload;
        QString informative;
    };
    QtConcurrent::run(WorkerPool::shared(), [path] {
        Read read;
        read.payload = MacSmartClipViewerModel::readClipFile(path, &read.informative);
        return read;
    }).then(this, [this](const Read& read) { showClip(read.payload, read.informative); });
}

void AppShell::showClip(const std::optional<SmartClipPayload>& payload, const QString& informative)
{
    if (!payload) {
        const QString message = QStringLiteral("Couldn't open clip");
        if (QQuickWindow* dialog = createWindow(QStringLiteral("ClipOpenErrorDialog.qml"),
                                                {{QStringLiteral("message"), message},
                                                 {QStringLiteral("informativeText"), informative}}))
            dialog->show();
        emit clipErrorShown(message, informative);
        return;
    }
    auto* viewModel = new MacSmartClipViewerModel;
    viewModel->setPayload(*payload);
    QQuickWindow* window = createWindow(QStringLiteral("MacSmartClipViewerWindow.qml"),
                                        {{QStringLiteral("viewModel"), QVariant::fromValue(viewModel)}});
    if (!window) {
        delete viewModel;
        return;
    }
    viewModel->setParent(window);
    window->show();
    window->raise();
    window->requestActivate();
    emit clipWindowOpened(window);
}

}  // namespace tanvo
