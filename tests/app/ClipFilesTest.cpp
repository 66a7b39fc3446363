// Hostile clip files: a FIFO, a device behind a link, a file past the format's size are refused
// before anything is read (and never waited on), the file is read off the main thread, and a
// huge text without spaces is shown bounded, with no line too long to lay out.

#include "app/AppShell.h"
#include "app/MacSmartClipViewerModel.h"
#include "app/MeetingClip.h"
#include "platform/AppNotificationCenter.h"
#include "platform/UserDefaults.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <sys/stat.h>

// Plugins linked statically are kept only when something refers to them; the QML modules the shell
// loads come in through these two lines.
Q_IMPORT_QML_PLUGIN(Tanvo_AppPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)

using namespace tanvo;
using namespace tanvo::test;

namespace {

// The transcript is put between the quotes as it is, without escaping, so callers must pass text
// free of quotes, backslashes and line breaks.
QByteArray clipJson(const QByteArray& transcript)
{
    return R"({"version":1,"meetingTitle":"Review","meetingDate":"2026-03-02T15:30:00Z","startSeconds":1,"endSeconds":2,)"
           R"("transcript":")" + transcript + R"(","context":"","note":""})";
}

// Returns the path so that a call can stand where the path is needed. The open is checked with
// EXPECT because ASSERT returns from the function without a value, which this one cannot do.
QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

}  // namespace

TEST(ClipFiles, OnlyRegularFilesWithinTheFormatsSizeAreRead)
{
    const QString folder = makeTemporaryFolder(QStringLiteral("hostile-clips"));
    const QString fifo = folder + QStringLiteral("/fifo.meetingclip");
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a
    // reader that does not check the type first hangs the test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString good = writeFile(folder + QStringLiteral("/good.meetingclip"), clipJson("Hello"));
    QFile huge(folder + QStringLiteral("/huge.meetingclip"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // One byte over the limit is the smallest size that must be refused.
    ASSERT_TRUE(huge.resize(SmartClipPayload::maximumFileBytes + 1));  // sparse: nothing is written
    huge.close();
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), folder + QStringLiteral("/zero.meetingclip")));
    ASSERT_TRUE(QFile::link(fifo, folder + QStringLiteral("/to-fifo.meetingclip")));
    // Links as such are not refused: what counts is the target, so this one must be read while the
    // two links above must not.
    ASSERT_TRUE(QFile::link(good, folder + QStringLiteral("/to-good.meetingclip")));

    const struct {
        const char* name;
        QString path;
        QString error;
    } refused[] = {
        {"a FIFO", fifo, QStringLiteral("It is not a regular file.")},
        {"a link to /dev/zero", folder + QStringLiteral("/zero.meetingclip"), QStringLiteral("It is not a regular file.")},
        {"a link to a FIFO", folder + QStringLiteral("/to-fifo.meetingclip"), QStringLiteral("It is not a regular file.")},
        {"a folder", folder, QStringLiteral("It is not a regular file.")},
        {"past the size", huge.fileName(), QStringLiteral("It is larger than the 100 MB a clip file can hold.")},
        {"missing", folder + QStringLiteral("/missing.meetingclip"), QStringLiteral("The file couldn't be opened. No such file or directory")},
    };
    // The whole message is compared, so a file refused for another reason than its own also fails.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_FALSE(SmartClipPayload::readFile(c.path, &error));
        EXPECT_EQ(error, c.error);
    }
    QString error;
    const auto linked = SmartClipPayload::readFile(folder + QStringLiteral("/to-good.meetingclip"), &error);
    ASSERT_TRUE(linked) << error.toStdString();
    EXPECT_EQ(linked->transcript, QStringLiteral("Hello"));
}

TEST(ClipFiles, LongTextsAreShownBoundedWithoutUnbreakableLines)
{
    // The note's 4,980,000 means that 20,000 of the 5,000,000 characters are kept. Runs of at most
    // 200 need at least 99 breaks among them, and the note with its blank line takes 44
    // characters, 143 in all, which is why the length may pass the maximum by a little under 200.
    const QString word = QString(5'000'000, u'a');
    const QString shown = MacSmartClipViewerModel::displayText(word);
    EXPECT_LT(shown.size(), MacSmartClipViewerModel::maximumShownCharacters + 200);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("… 4,980,000 more characters are not shown.")));
    // Measures the longest stretch in which a line cannot break. The zero-width space U+200B
    // allows a break but does not count as a space for QChar, so it is tested by itself. Three
    // letters, a U+200B and two letters give runs of 3 and 2, longest 3.
    int run = 0;
    int longest = 0;
    for (const QChar c : shown) {
        run = c.isSpace() || c == QChar(0x200B) ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    EXPECT_LE(longest, 200);

    // Sizes are in UTF-16 units, where the emoji takes two. The last text has 4 + 2 + 2 = 8 units,
    // and a limit of 5 falls between the emoji's halves, so the cut moves back to 4 and the note
    // counts 8 - 4 = 4 left out.
    const struct {
        const char* name;
        QString text;
        int limit;
        QString shown;
    } cases[] = {
        {"short text stays", QStringLiteral("We ship on Friday."), 20000, QStringLiteral("We ship on Friday.")},
        {"words are not touched", QString(QStringLiteral("word ")).repeated(100), 20000, QString(QStringLiteral("word ")).repeated(100)},
        {"a cut never halves a character", QString(4, u'x') + QStringLiteral("😀") + QStringLiteral("yz"), 5,
         QString(4, u'x') + QStringLiteral("\n\n… 4 more characters are not shown.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MacSmartClipViewerModel::displayText(c.text, c.limit), c.shown);
    }
}

TEST(ClipFiles, AHostileClipNeverHoldsTheWindowAndAHugeOneOpensBounded)
{
    const QString folder = makeTemporaryFolder(QStringLiteral("clip-shell"));
    UserDefaults defaults(folder + QStringLiteral("/defaults.sqlite"));
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    AppShell shell(engine, defaults, AppNotificationCenter::shared());
    // Both spies are connected before the first file is opened, so no signal can be missed.
    QSignalSpy errors(&shell, &AppShell::clipErrorShown);
    QSignalSpy opened(&shell, &AppShell::clipWindowOpened);

    // A FIFO with no writer: before, reading it blocked the main thread for good.
    const QString fifo = folder + QStringLiteral("/fifo.meetingclip");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The outcome comes as a signal, and waitUntil lets it arrive. Were the FIFO read on this
    // thread, the call itself would never return and the 15 seconds would not start to count.
    shell.openClipFile(fifo);
    ASSERT_TRUE(waitUntil([&] { return errors.count() == 1; }, 15000));
    EXPECT_EQ(errors.at(0).at(0).toString(), QStringLiteral("Couldn't open clip"));
    EXPECT_TRUE(errors.at(0).at(1).toString().contains(QStringLiteral("It is not a regular file.")));
    // The error windows are removed so that none stays open during the second half.
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->objectName() == QStringLiteral("clipOpenError"))
            delete window;

    // Five million characters without a space: the window opens and shows a bounded text.
    const QString huge = writeFile(folder + QStringLiteral("/huge.meetingclip"), clipJson(QByteArray(5'000'000, 'z')));
    shell.openClipFile(huge);
    ASSERT_TRUE(waitUntil([&] { return opened.count() == 1; }, 60000));
    auto* window = qvariant_cast<QQuickWindow*>(opened.at(0).at(0));
    ASSERT_TRUE(window);
    // Looks at the text the window's item really holds, not at displayText's result, so a view
    // that bypassed the bound would be noticed.
    auto* transcript = window->findChild<QQuickItem*>(QStringLiteral("clipTranscript"));
    ASSERT_TRUE(transcript);
    EXPECT_LT(transcript->property("text").toString().size(), MacSmartClipViewerModel::maximumShownCharacters + 200);
    window->close();
    // Deleted while the shell and the engine still exist, as both are destroyed at the end of this
    // test.
    delete window;
}
