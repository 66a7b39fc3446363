// What an export writes at the chosen path: a new file, or one that replaces what stands there
// (a file, keeping its permissions; a symbolic link itself, never the file it points to, which
// lies outside the folder and keeps its bytes and mode). A table of what stands at the path,
// written through the shared helper, then each exporter (meeting, note, draft) replacing a link.
// To add a case, add a row.

#include "ExportTestSupport.h"

#include "integrations/MacDraftExportService.h"
#include "integrations/MeetingExporter.h"
#include "integrations/NoteExporter.h"
#include "models/Meeting.h"
#include "models/MosswickNote.h"

#include "../../support/TestEnvironment.h"

#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

using namespace tanvo;
using namespace tanvo::test;

namespace {

// A folder the export goes to, and a file elsewhere that a link in it may point to.
struct Places {
    QString folder = makeTemporaryFolder(QStringLiteral("export-to"));
    QString elsewhere = makeTemporaryFolder(QStringLiteral("elsewhere")) + QStringLiteral("/precious.md");

    Places()
    {
        writeTemporary(QFileInfo(elsewhere).path(), QStringLiteral("precious.md"), "keep me");
        QFile::setPermissions(elsewhere, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    QString path() const { return folder + QStringLiteral("/Meeting.md"); }
    QByteArray read(const QString& file) const
    {
        QFile handle(file);
        return handle.open(QIODevice::ReadOnly) ? handle.readAll() : QByteArray();
    }
    // Everything in the export folder, hidden files too (a temporary left behind would show).
    QStringList entries() const
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
};

// The mode a new file gets: 0666 less the process's umask (read without changing it).
int defaultMode()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("Umask:"))
            return 0666 & ~line.mid(6).trimmed().toInt(nullptr, 8);
    }
    return -1;
}

bool isLink(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISLNK(status.st_mode);
}

}  // namespace

TEST(ExportReplace, WhatStandsAtThePathIsReplacedNeverALinksTarget)
{
    struct Case {
        const char* name;
        std::function<void(const Places&)> arrange;
        bool written;
        int mode;  // of the file at the path afterwards; -1: the default for new files
    };
    const Case cases[] = {
        {"nothing there", [](const Places&) {}, true, -1},
        {"a file (its mode is kept)",
         [](const Places& places) {
             writeTemporary(places.folder, QStringLiteral("Meeting.md"), "old");
             ::chmod(QFile::encodeName(places.path()).constData(), 0640);
         },
         true, 0640},
        {"a link to a file elsewhere",
         [](const Places& places) { ASSERT_TRUE(QFile::link(places.elsewhere, places.path())); }, true, -1},
        {"a link to nothing",
         [](const Places& places) {
             ASSERT_TRUE(QFile::link(QFileInfo(places.elsewhere).path() + QStringLiteral("/made.md"), places.path()));
         },
         true, -1},
        {"a relative link",
         [](const Places& places) {
             ASSERT_EQ(::symlink(QFile::encodeName(QStringLiteral("../") + QFileInfo(QFileInfo(places.elsewhere).path()).fileName()
                                                   + QStringLiteral("/precious.md"))
                                     .constData(),
                                 QFile::encodeName(places.path()).constData()),
                       0);
         },
         true, -1},
        {"a folder", [](const Places& places) { ASSERT_TRUE(QDir().mkpath(places.path())); }, false, 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Places places;
        row.arrange(places);
        const auto error = ExportSupport::writeAtomically(places.path(), "# exported\n");
        EXPECT_EQ(!error, row.written) << error.value_or(QString()).toStdString();
        // The file a link pointed to is untouched, and nothing was made where a dangling one pointed.
        EXPECT_EQ(places.read(places.elsewhere), "keep me");
        EXPECT_EQ(fileMode(places.elsewhere), 0644);
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(places.elsewhere).path() + QStringLiteral("/made.md")));
        EXPECT_EQ(places.entries(), QStringList{QStringLiteral("Meeting.md")}) << "no temporary is left behind";
        if (row.written) {
            EXPECT_FALSE(isLink(places.path()));
            EXPECT_EQ(places.read(places.path()), "# exported\n");
            EXPECT_EQ(fileMode(places.path()), row.mode < 0 ? defaultMode() : row.mode);
        } else {
            EXPECT_TRUE(error->contains(QStringLiteral("is a folder"))) << error->toStdString();
            EXPECT_TRUE(QFileInfo(places.path()).isDir());
        }
    }
}

// Names of the 255 bytes a file name holds are written too (the temporary beside each is cut
// to what a name holds), and nothing else is left in the folder.
TEST(ExportReplace, NamesOfTheLongestLengthAreWritten)
{
    Places places;
    const QStringList names{QString(252, u'x') + QStringLiteral(".md"), QString(84, QChar(0x4E2D)) + QStringLiteral(".md")};
    for (const QString& name : names) {
        SCOPED_TRACE(name.left(8).toStdString());
        ASSERT_EQ(name.toUtf8().size(), 255);
        const QString path = places.folder + u'/' + name;
        const auto error = ExportSupport::writeAtomically(path, "# exported\n");
        EXPECT_FALSE(error) << error.value_or(QString()).toStdString();
        EXPECT_EQ(places.read(path), "# exported\n");
    }
    QStringList sorted = names;
    sorted.sort();
    EXPECT_EQ(places.entries(), sorted);
}

TEST(ExportReplace, EveryExporterReplacesALinkAndNotItsTarget)
{
    auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Review"), utc(2026, 3, 14, 15, 0),
                                   utc(2026, 3, 14, 15, 45), MeetingStatus::completed, {}, QString(), {});
    meeting->setSummary(QStringLiteral("Agreed."));
    auto note = MosswickNote::make(QUuid::createUuid(), QStringLiteral("Plan"), QStringLiteral("Line one"),
                                   utc(2026, 3, 1), utc(2026, 3, 12, 10, 15), {}, false);
    const MultiSourceDraft draft = sampleDraft();
    struct Case {
        const char* name;
        std::function<std::optional<QString>(ScriptedInteraction&)> exporting;
    };
    const Case cases[] = {
        {"meeting as Markdown",
         [&](ScriptedInteraction& script) {
             return MacMeetingExportService(script.interaction())
                 .exportMeeting(*meeting, MacMeetingExportService::Format::markdown, {});
         }},
        {"note as Markdown",
         [&](ScriptedInteraction& script) {
             return MacNoteExportService(script.interaction()).exportNote(*note, MacNoteExportService::Format::markdown);
         }},
        {"draft as plain text",
         [&](ScriptedInteraction& script) {
             return MacDraftExportService(script.interaction()).exportDraft(draft, MacDraftExportService::Format::plainText);
         }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Places places;
        ASSERT_TRUE(QFile::link(places.elsewhere, places.path()));
        ScriptedInteraction script;
        script.savePath = places.path();
        EXPECT_EQ(row.exporting(script), places.path());
        EXPECT_TRUE(script.alerts.isEmpty()) << script.alerts.join(u'\n').toStdString();
        EXPECT_FALSE(isLink(places.path()));
        EXPECT_FALSE(places.read(places.path()).isEmpty());
        EXPECT_EQ(places.read(places.elsewhere), "keep me");
    }
}
