/*
 * Opens a database file in a loop of trying, reporting, asking and renaming, and gives the caller
 * either the open object or nullptr. openSettings and openStore differ in the object they
 * construct; openOrAsk turns database exceptions into a Failure and hands it to the Asker.
 * askInWindow can supply that answer: it blocks on a local event loop while a QML window is shown,
 * and the window's model answers through the chosen signal. The static moveAside renames files,
 * while the member without parameters only reports the user's choice.
 */
#include "app/StartupRecovery.h"

#include "platform/Log.h"
#include "platform/SqliteDatabase.h"
#include "platform/UserDefaults.h"
#include "store/DataController.h"
#include "store/StoreError.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQuickWindow>

#include <cstdio>
#include <memory>

namespace tanvo {
namespace {

const QString component = QStringLiteral("MacApp");

QString kindName(StartupRecovery::FileKind kind)
{
    return kind == StartupRecovery::FileKind::store ? QStringLiteral("store") : QStringLiteral("settings database");
}

// The failure also goes to the terminal and the log, as before the window existed.
void report(const StartupRecovery::Failure& failure)
{
    const QString line = (failure.kind == StartupRecovery::FileKind::store ? QStringLiteral("Failed to create ModelContainer: ")
                                                                           : QStringLiteral("Failed to open the settings: "))
                         + failure.description;
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    std::fflush(stderr);
    Log::write(u"❌", component, line);
}

// Tries `open` until it succeeds or the user quits; a damaged file is moved aside first.
template <typename Open>
auto openOrAsk(StartupRecovery::FileKind kind, const QString& path, const StartupRecovery::Asker& ask, Open open)
    -> decltype(open())
{
    // After a successful move the next pass calls open on a path that no longer holds the damaged
    // file. If that fails too, the user is asked again. Exceptions of other types are not caught
    // and reach the caller.
    for (;;) {
        StartupRecovery::Failure failure{kind, path, {}, false};
        try {
            return open();
        } catch (const StoreError& error) {
            failure.description = error.description();
            failure.isDamaged = error.code() == StoreError::Damaged;
        } catch (const SqliteError& error) {
            failure.description = QString::fromUtf8(error.what());
            failure.isDamaged = error.isDamage();
        }
        report(failure);
        // The damage test is repeated here so that an undamaged file, for example one without read
        // permission, is not renamed whatever the Asker answers.
        if (ask(failure) != StartupRecovery::Choice::moveAside || !failure.isDamaged)
            return nullptr;
        const QString aside = StartupRecovery::moveAside(path);
        if (aside.isEmpty()) {
            Log::write(u"❌", component, QStringLiteral("Could not move the damaged %1 aside: %2").arg(kindName(kind), path));
            return nullptr;
        }
        Log::write(u"⚠️", component, QStringLiteral("Moved the damaged %1 aside to %2").arg(kindName(kind), aside));
    }
}

}  // namespace

StartupRecovery::StartupRecovery(Failure failure, QObject* parent) : QObject(parent), m_failure(std::move(failure)) {}

UserDefaults* StartupRecovery::openSettings(const QString& path, const Asker& ask)
{
    // The object has no parent, so the caller receives it as a plain pointer to own. If the
    // constructor throws, the language frees the memory and there is nothing to delete before the
    // next try.
    return openOrAsk(FileKind::settings, path, ask, [&] { return new UserDefaults(path); });
}

DataController* StartupRecovery::openStore(const QString& path, StoreSchema schema, UserDefaults& defaults, const Asker& ask)
{
    return openOrAsk(FileKind::store, path, ask, [&] { return new DataController(path, schema, defaults); });
}

QString StartupRecovery::moveAside(const QString& path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".damaged-") + stamp;
    // A "-wal" file left at the target name also counts as taken, because SQLite would read it as
    // the log of the renamed database. If "x.damaged-<stamp>" is taken, "-2" is tried, then "-3".
    for (int n = 2; QFileInfo::exists(target) || QFileInfo::exists(target + QStringLiteral("-wal")); ++n)
        target = path + QStringLiteral(".damaged-") + stamp + u'-' + QString::number(n);
    // The main file goes first: if this fails, its side files have not been touched and still
    // match it.
    if (!QFile::rename(path, target))
        return {};
    // The log and its index belong to the damaged file; a fresh file must not read them.
    for (const QString suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        // SQLite finds these files by the database name plus the suffix, so they take the new name
        // too and the moved database keeps its log.
        if (QFileInfo::exists(path + suffix))
            QFile::rename(path + suffix, target + suffix);
    }
    return target;
}

StartupRecovery::Choice StartupRecovery::askInWindow(QQmlEngine& engine, const Failure& failure)
{
    // Declared before the window object, so it is destroyed after it and the window's "recovery"
    // property does not outlive its target.
    StartupRecovery model(failure);
    QQmlComponent loader(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Tanvo/App/StartupRecoveryWindow.qml")));
    std::unique_ptr<QObject> object(loader.createWithInitialProperties({{QStringLiteral("recovery"), QVariant::fromValue(&model)}}));
    auto* window = qobject_cast<QQuickWindow*>(object.get());
    if (!window) {
        Log::write(u"⚠️", component, QStringLiteral("StartupRecoveryWindow.qml failed: ") + loader.errorString());
        // Without a window nobody can be asked, and quitting leaves the file as it is.
        return Choice::quit;
    }
    // Stays in force unless the chosen signal replaces it, so closing the window counts as
    // quitting.
    Choice choice = Choice::quit;
    QEventLoop loop;
    // The loop is the context of both connections. It is destroyed before the window, so hiding
    // the window during clean-up no longer calls lambdas that refer to these local variables.
    connect(&model, &StartupRecovery::chosen, &loop, [&](Choice chosen) {
        choice = chosen;
        loop.quit();
    });
    connect(window, &QWindow::visibleChanged, &loop, [&](bool visible) {
        if (!visible)
            loop.quit();
    });
    window->show();
    window->requestActivate();
    loop.exec();
    return choice;
}

QString StartupRecovery::windowTitle() const
{
    return m_failure.kind == FileKind::store ? QStringLiteral("Tanvo can't open its store")
                                             : QStringLiteral("Tanvo can't open its settings");
}

QString StartupRecovery::message() const
{
    const QString what = m_failure.kind == FileKind::store ? QStringLiteral("The store") : QStringLiteral("The settings database");
    return m_failure.isDamaged ? what + QStringLiteral(" is damaged.") : what + QStringLiteral(" could not be opened.");
}

QString StartupRecovery::advice() const
{
    if (!m_failure.isDamaged)
        return QStringLiteral("Quit, solve the problem named above (for example free disk space or give back the "
                              "file's permissions), and start Tanvo again.");
    const QString empty = m_failure.kind == FileKind::store ? QStringLiteral("an empty store") : QStringLiteral("default settings");
    // The two-argument form of arg fills both places in one pass, so a "%2" inside the file name
    // stays plain text.
    return QStringLiteral("Quit to leave the file as it is, or move it aside: it is renamed to \"%1.damaged-…\" in the "
                          "same folder, never deleted, and Tanvo starts with %2.")
        .arg(QFileInfo(m_failure.path).fileName(), empty);
}

void StartupRecovery::quit()
{
    emit chosen(Choice::quit);
}

void StartupRecovery::moveAside()
{
    // For an undamaged file the call does nothing and the window keeps waiting.
    if (canMoveAside())
        emit chosen(Choice::moveAside);
}

}  // namespace tanvo
