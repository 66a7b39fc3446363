// The start with a damaged store or settings database: the window says what is damaged and
// where, quitting leaves every byte as it was, and moving aside renames the file (with its log)
// and starts with an empty one; failures that are no damage offer only to quit.

#include "app/StartupRecovery.h"
#include "models/Meeting.h"
#include "platform/UserDefaults.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "support/TestEnvironment.h"
#include "WindowUserSupport.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Drives the real recovery window from inside the test: WindowUser supplies the Asker that
// StartupRecovery calls on a failed open, and a press arranged beforehand answers the window. The
// opening calls then return either an object or null, and the tests compare that result and the
// bytes on disk with what the chosen button should leave behind. Warnings from QML files are
// gathered in one process-wide list, which each new WindowUser clears, so they must be checked
// before the next one is built. The last test needs no window and calls the renaming step
// directly.
Q_IMPORT_QML_PLUGIN(Tanvo_AppPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)

using namespace tanvo;
using namespace tanvo::test;

namespace {

using Choice = StartupRecovery::Choice;

// The list is a function-local static because the message handler is a lambda without captures,
// turned into a plain function pointer, and so has no object in which to keep state.
QStringList& qmlWarnings()
{
    static QStringList warnings;
    return warnings;
}

// A file that cannot be opened reads as empty, so a missing file and an empty one look alike here;
// the comparisons below use non-empty bytes, which a missing file cannot match.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // ASSERT_TRUE needs a function returning void and leaves only this helper: after a failure
    // here the calling test is marked failed but keeps running.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A real store file with one meeting, cut to half its length: its header still reads well.
QByteArray truncatedStore(const QString& folder)
{
    const QString path = folder + QStringLiteral("/whole.store");
    {
        UserDefaults defaults(folder + QStringLiteral("/whole-defaults.sqlite"));
        DataController store(path, applicationStoreSchema(), defaults);
        // 200 meetings with 2000 characters of notes each make 400,000 characters, so cutting the
        // file in half removes far more than a few trailing bytes.
        for (int i = 0; i < 200; ++i) {
            auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Meeting %1").arg(i), std::nullopt,
                                           std::nullopt, MeetingStatus::completed, {}, {}, {});
            meeting->setNotes(QString(2000, u'n'));
            store.mainContext().insert(meeting);
        }
        store.mainContext().save();
    }
    const QByteArray whole = readAll(path);
    return whole.left(whole.size() / 2);
}

// The window as the user meets it: answers with `choice` by pressing its button, after
// `inspect` has looked at it.
struct WindowUser {
    QQmlEngine engine;
    std::function<void(QQuickWindow*)> inspect;
    // Set only from the callback on the shown window, so a test can tell an answered window from
    // an open that failed without asking.
    bool sawWindow = false;

    WindowUser()
    {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        qmlWarnings().clear();
        // The handler is installed for the whole process. It keeps messages above debug and info
        // level that mention a .qml file, and still prints every message to stderr.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type != QtDebugMsg && type != QtInfoMsg && message.contains(QStringLiteral(".qml")))
                qmlWarnings().append(message);
            fprintf(stderr, "%s\n", qPrintable(message));
        });
    }
    // Passing null brings back Qt's default handler, not one that was installed earlier. With two
    // users alive in one scope, the first to be destroyed already ends the collecting for both.
    ~WindowUser() { qInstallMessageHandler(nullptr); }

    // The returned Asker captures this, so the WindowUser must outlive every call to it.
    StartupRecovery::Asker answering(Choice choice)
    {
        return [this, choice](const StartupRecovery::Failure& failure) {
            // The press is arranged before askInWindow, because that call hands back the user's
            // choice and so cannot return until the window has been answered.
            pressWhenShown(QStringLiteral("startupRecovery"),
                           choice == Choice::quit ? QStringLiteral("recoveryQuit") : QStringLiteral("recoveryMoveAside"),
                           [this](QQuickWindow* window) {
                               sawWindow = true;
                               if (inspect)
                                   inspect(window);
                           });
            return StartupRecovery::askInWindow(engine, failure);
        };
    }
};

QString textOf(QQuickWindow* window, const char* name)
{
    auto* item = window->findChild<QQuickItem*>(QString::fromLatin1(name));
    // A missing item gives a text with its name instead of a null dereference, so a failed
    // comparison shows which item was not found.
    return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(QString::fromLatin1(name));
}


}  // namespace

TEST(StartupRecovery, DamagedFilesAreShownAndMovedAsideOnlyWhenAsked)
{
    const QString folder = makeTemporaryFolder(QStringLiteral("recovery"));
    const QByteArray truncated = truncatedStore(folder);
    struct Case {
        const char* name;
        StartupRecovery::FileKind kind;
        QByteArray bytes;
        QString message;
    };
    const Case cases[] = {
        // First, at the application's own settings path: the window must read no setting.
        {"garbage settings", StartupRecovery::FileKind::settings, QByteArray("not a database, just text\n").repeated(200),
         QStringLiteral("The settings database is damaged.")},
        {"garbage store", StartupRecovery::FileKind::store, QByteArray(8192, '\x5a'), QStringLiteral("The store is damaged.")},
        {"truncated store", StartupRecovery::FileKind::store, truncated, QStringLiteral("The store is damaged.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool isStore = c.kind == StartupRecovery::FileKind::store;
        const QString path = isStore ? makeTemporaryFolder(QStringLiteral("recovery")) + QStringLiteral("/Mosswick.store")
                                     : UserDefaults::defaultPath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        writeAll(path, c.bytes);
        // An empty log is put beside the file so that moving aside has two files to rename.
        writeAll(path + QStringLiteral("-wal"), {});
        UserDefaults defaults(makeTemporaryFolder(QStringLiteral("recovery")) + QStringLiteral("/defaults.sqlite"));
        // Both kinds of open are brought to an owned QObject, so the same steps serve every case;
        // null means that nothing was opened.
        const auto open = [&](const StartupRecovery::Asker& ask) -> std::unique_ptr<QObject> {
            if (isStore)
                return std::unique_ptr<QObject>(StartupRecovery::openStore(path, applicationStoreSchema(), defaults, ask));
            return std::unique_ptr<QObject>(StartupRecovery::openSettings(path, ask));
        };

        // Quitting touches nothing.
        WindowUser quitting;
        quitting.inspect = [&](QQuickWindow* window) {
            EXPECT_EQ(window->title(), isStore ? QStringLiteral("Tanvo can't open its store")
                                               : QStringLiteral("Tanvo can't open its settings"));
            EXPECT_EQ(textOf(window, "recoveryMessage"), c.message);
            EXPECT_EQ(textOf(window, "recoveryLocation"), path);
            EXPECT_FALSE(textOf(window, "recoveryReason").isEmpty());
            EXPECT_TRUE(textOf(window, "recoveryAdvice").contains(QFileInfo(path).fileName() + QStringLiteral(".damaged-")));
            EXPECT_TRUE(window->findChild<QQuickItem*>(QStringLiteral("recoveryMoveAside"))->isVisible());
            saveScreenshot(window, QStringLiteral("startup-recovery-%1.png").arg(QString::fromLatin1(c.name).replace(u' ', u'-')));
        };
        EXPECT_FALSE(open(quitting.answering(Choice::quit)));
        EXPECT_TRUE(quitting.sawWindow);
        EXPECT_EQ(readAll(path), c.bytes) << "the damaged file is left as it was";
        // This has to come before the second WindowUser, whose constructor clears the list.
        EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();

        // Moving aside renames the file and its log, and opens an empty one in its place.
        WindowUser moving;
        const auto opened = open(moving.answering(Choice::moveAside));
        ASSERT_TRUE(opened);
        EXPECT_TRUE(moving.sawWindow);
        // For Mosswick.store the filter is "Mosswick.store.damaged-*", which passes over the new
        // store and its own log. Sorting by name puts the renamed file first, since its log has
        // the same name with "-wal" added.
        const QStringList aside =
            QFileInfo(path).dir().entryList({QFileInfo(path).fileName() + QStringLiteral(".damaged-*")}, QDir::Files, QDir::Name);
        ASSERT_EQ(aside.size(), 2) << aside.join(u' ').toStdString();
        EXPECT_TRUE(aside.at(1).endsWith(QStringLiteral("-wal")));
        EXPECT_EQ(readAll(QFileInfo(path).dir().filePath(aside.at(0))), c.bytes) << "renamed, never deleted";
        // For the settings case the cast gives null and the check for an empty store is skipped.
        if (auto* store = qobject_cast<DataController*>(opened.get())) {
            EXPECT_TRUE(store->mainContext().fetch<Meeting>().isEmpty());
        }
    }
}

TEST(StartupRecovery, FailureThatIsNoDamageOffersOnlyToQuit)
{
    const QString folder = makeTemporaryFolder(QStringLiteral("recovery"));
    // The store's folder is a file: nothing can be created there, and nothing is damaged.
    writeAll(folder + QStringLiteral("/blocked"), QByteArray("a file, not a folder"));
    const QString path = folder + QStringLiteral("/blocked/Mosswick.store");
    UserDefaults defaults(folder + QStringLiteral("/defaults.sqlite"));

    // Stays empty if openStore never asks, which is why it is asserted before isDamaged is read.
    std::optional<StartupRecovery::Failure> seen;
    WindowUser user;
    user.inspect = [&](QQuickWindow* window) {
        EXPECT_EQ(textOf(window, "recoveryMessage"), QStringLiteral("The store could not be opened."));
        EXPECT_FALSE(window->findChild<QQuickItem*>(QStringLiteral("recoveryMoveAside"))->isVisible());
        saveScreenshot(window, QStringLiteral("startup-recovery-not-damaged.png"));
    };
    // The answer is to move aside even though that button is expected to be hidden: the outcome
    // must still be no store and an unchanged blocking file.
    const auto ask = user.answering(Choice::moveAside);
    // The wrapper records the failure for the checks below, then passes it on to the window.
    std::unique_ptr<DataController> store(StartupRecovery::openStore(
        path, applicationStoreSchema(), defaults, [&](const StartupRecovery::Failure& failure) {
            seen = failure;
            return ask(failure);
        }));
    EXPECT_FALSE(store);
    ASSERT_TRUE(seen);
    EXPECT_FALSE(seen->isDamaged);
    EXPECT_EQ(readAll(folder + QStringLiteral("/blocked")), QByteArray("a file, not a folder"));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

TEST(StartupRecovery, MovingAsideNeverOverwritesAnEarlierCopy)
{
    const QString path = makeTemporaryFolder(QStringLiteral("recovery")) + QStringLiteral("/Mosswick.store");
    QStringList targets;
    // Three moves of the same path follow each other at once, so the target names must differ even
    // without any time between them. No log lies beside the file here, and the move must succeed
    // all the same.
    for (const QByteArray& bytes : {QByteArray("first"), QByteArray("second"), QByteArray("third")}) {
        writeAll(path, bytes);
        const QString target = StartupRecovery::moveAside(path);
        ASSERT_FALSE(target.isEmpty());
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(readAll(target), bytes);
        targets.append(target);
    }
    // Each copy was read right after its own move, so distinct names are what show that no later
    // move replaced it: a reused name would leave 2 entries instead of 3.
    targets.removeDuplicates();
    EXPECT_EQ(targets.size(), 3);
    EXPECT_TRUE(StartupRecovery::moveAside(path).isEmpty()) << "nothing there to move";
}
