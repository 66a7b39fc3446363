/*
 * Tells the user that another instance holds the data, first on stderr and in the log, then in a
 * QML window run by its own engine and a local event loop. The call blocks until that window is
 * hidden and returns the user's choice; ending the other process is left to the caller.
 */
#include "app/AlreadyRunning.h"

#include "platform/Log.h"

#include <QEventLoop>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include <cstdio>
#include <memory>

namespace tanvo::AlreadyRunning {

bool ask(const QStringList& files, std::optional<qint64> runningProcess)
{
    QString informative = QStringLiteral("It did not answer: it may be busy for a moment, or still closing after a quit. "
                                         "Try again shortly.");
    // Just the presence of a process id matters here: it adds this sentence and sets the window's
    // `canEndRunning`.
    if (runningProcess)
        informative += QStringLiteral(" If it shows no window and no tray icon, you can end it and start Tanvo here; "
                                      "anything it has not saved is lost.");
    if (!files.isEmpty())
        informative += QStringLiteral(" The files were not opened.");
    std::fprintf(stderr, "Tanvo is already running. %s\n", informative.toUtf8().constData());
    std::fflush(stderr);
    Log::write(u"⚠️", u"MacApp", QStringLiteral("Tanvo is already running and did not answer"));
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Tanvo/App/AlreadyRunningWindow.qml")));
    // Declared after the engine, so the window is destroyed before the engine it runs on.
    std::unique_ptr<QObject> object(component.createWithInitialProperties(
        {{QStringLiteral("informativeText"), informative}, {QStringLiteral("canEndRunning"), runningProcess.has_value()}}));
    bool endChosen = false;
    // If the QML fails to load or its root is no window, the wait is skipped and the answer stays
    // false.
    if (auto* window = qobject_cast<QQuickWindow*>(object.get())) {
        QEventLoop loop;
        QObject::connect(window, &QWindow::visibleChanged, &loop, [&](bool visible) {
            if (!visible)
                loop.quit();
        });
        window->show();
        window->requestActivate();
        loop.exec();
        // Closing hides the window without deleting it, so its property can still be read after
        // the loop.
        endChosen = window->property("endChosen").toBool();
    }
    if (!endChosen)
        Log::write(u"⚠️", u"MacApp", QStringLiteral("Tanvo is already running; this start ends without opening the data"));
    return endChosen;
}

}  // namespace tanvo::AlreadyRunning
