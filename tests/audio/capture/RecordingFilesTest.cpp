// The recordings folder: a recording's journal read back as written, what counts as left over
// once recordings are stored, the audio a cut-off recording holds, the words for a failed write,
// and a channel file that cannot grow (a file size limit stands for a full disk) reporting its
// first failed write once and staying readable up to there.

#include "CaptureTestSupport.h"

#include "audio/ChannelFile.h"
#include "audio/RecordingFiles.h"
#include "platform/Dates.h"
#include "platform/DomainError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>

#include <sys/resource.h>

using namespace tanvo;

namespace {

void writeSeconds(const QString& path, double seconds, double rate = 48000)
{
    AudioFiles::writeMonoFile(path, std::vector<float>(std::size_t(seconds * rate), 0.1f), rate);
}

void writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

}  // namespace

TEST(RecordingFiles, AJournalIsReadBackAsWrittenAndLeftoversAreWhatNoJournalNames)
{
    const QString folder = RecordingFiles::folder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(test::fileMode(folder), 0700);
    QDir(folder).removeRecursively();
    ASSERT_EQ(RecordingFiles::folder(), folder);

    const QUuid meeting = QUuid::createUuid();
    Dates::setNowForTesting(QDateTime(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC));
    const RecordingFiles::Journal first = RecordingFiles::plan(folder, meeting, QStringLiteral("caf"));
    Dates::setNowForTesting(QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC));
    const RecordingFiles::Journal second = RecordingFiles::plan(folder, std::nullopt, QStringLiteral("m4a"));
    Dates::setNowForTesting(std::nullopt);
    EXPECT_EQ(QFileInfo(first.micPath).fileName(), QStringLiteral("mic_") + first.recordingID + QStringLiteral(".caf"));
    EXPECT_EQ(QFileInfo(second.systemPath).fileName(), QStringLiteral("sys_") + second.recordingID + QStringLiteral(".m4a"));
    EXPECT_TRUE(RecordingFiles::unfinished(folder).isEmpty()) << "planning writes nothing";
    RecordingFiles::begin(second);
    RecordingFiles::begin(first);

    const QList<RecordingFiles::Journal> journals = RecordingFiles::unfinished(folder);
    ASSERT_EQ(journals.size(), 2);
    EXPECT_EQ(journals[0].recordingID, first.recordingID) << "oldest first";
    EXPECT_EQ(journals[0].meetingID, meeting);
    EXPECT_EQ(journals[0].startedAt, first.startedAt);
    EXPECT_EQ(journals[0].micPath, first.micPath);
    EXPECT_EQ(journals[0].systemPath, first.systemPath);
    EXPECT_EQ(journals[0].path, first.path);
    EXPECT_FALSE(journals[1].meetingID);
    EXPECT_EQ(test::fileMode(first.path), 0600);

    // Files of stored recordings and what their processing left are leftovers; a journal that
    // cannot be read keeps its files, and a name with a folder in it stays inside the folder.
    writeSeconds(first.micPath, 0.5);
    const QString stored = QDir(folder).filePath(QStringLiteral("mic_0B1F9E7C-0000-4000-8000-000000000001.caf"));
    writeSeconds(stored, 0.5);
    writeText(QDir(folder).filePath(QStringLiteral(".0B1F9E7C.recording.new")), "{");
    const QString damagedID = QStringLiteral("0B1F9E7C-0000-4000-8000-000000000002");
    writeText(QDir(folder).filePath(damagedID + QStringLiteral(".recording")), "{\"recordingID\":");
    writeSeconds(QDir(folder).filePath(QStringLiteral("mic_") + damagedID + QStringLiteral(".caf")), 0.5);
    const QString escapingID = QStringLiteral("0B1F9E7C-0000-4000-8000-000000000003");
    writeText(QDir(folder).filePath(escapingID + QStringLiteral(".recording")),
              "{\"recordingID\":\"" + escapingID.toUtf8() + "\",\"micFile\":\"../../secret.caf\",\"systemFile\":\"sys.caf\"}");

    QStringList leftovers;
    for (const QString& path : RecordingFiles::leftovers(folder))
        leftovers.append(QFileInfo(path).fileName());
    leftovers.sort();
    EXPECT_EQ(leftovers, (QStringList{QStringLiteral(".0B1F9E7C.recording.new"), QFileInfo(stored).fileName()}));
    const auto withEscape = RecordingFiles::unfinished(folder);
    ASSERT_EQ(withEscape.size(), 3) << "the unreadable journal is skipped";
    const auto escaping = std::find_if(withEscape.begin(), withEscape.end(),
                                       [&](const RecordingFiles::Journal& j) { return j.recordingID == escapingID; });
    ASSERT_NE(escaping, withEscape.end());
    EXPECT_EQ(escaping->micPath, QDir(folder).filePath(QStringLiteral("secret.caf")));

    // Finished, the journal goes and the channel files stay; removed, everything goes.
    RecordingFiles::finish(journals[0]);
    EXPECT_FALSE(QFile::exists(first.path));
    EXPECT_TRUE(QFile::exists(first.micPath));
    RecordingFiles::remove(journals[1]);
    EXPECT_FALSE(QFile::exists(second.path));
    QDir(folder).removeRecursively();
}

TEST(RecordingFiles, CapturedAudioIsTheLongerChannel)
{
    const QString folder = test::makeTemporaryFolder(QStringLiteral("captured"));
    RecordingFiles::Journal journal = RecordingFiles::plan(folder, std::nullopt, QStringLiteral("caf"));
    EXPECT_EQ(RecordingFiles::capturedSeconds(journal), 0.0) << "no files";
    writeSeconds(journal.micPath, 1.5);
    EXPECT_NEAR(RecordingFiles::capturedSeconds(journal), 1.5, 0.01) << "the system channel never started";
    writeSeconds(journal.systemPath, 2.25, 44100);
    EXPECT_NEAR(RecordingFiles::capturedSeconds(journal), 2.25, 0.01);
    writeText(journal.systemPath, "not audio");
    EXPECT_NEAR(RecordingFiles::capturedSeconds(journal), 1.5, 0.01) << "an unreadable file counts as nothing";
}

TEST(RecordingFiles, AJournalThatCannotBeWrittenSaysWhy)
{
    RecordingFiles::Journal journal =
        RecordingFiles::plan(test::makeTemporaryFolder(QStringLiteral("gone")) + QStringLiteral("/missing"), std::nullopt,
                             QStringLiteral("caf"));
    try {
        RecordingFiles::begin(journal);
        FAIL() << "no error";
    } catch (const DomainError& error) {
        EXPECT_EQ(error.code(), ENOENT);
        EXPECT_EQ(error.description(),
                  QStringLiteral("The recording couldn't be written (No such file or directory), so the recording could not begin."));
    }
}

TEST(RecordingFiles, WriteFailuresInWords)
{
    const struct {
        int errorNumber;
        const char* reason;
        bool isNoRoom;
    } cases[] = {
        {ENOSPC, "The disk is full", true},
        {EDQUOT, "The disk is full", true},
        {EFBIG, "The recording's file can't grow any larger (the system's file size limit)", true},
        {EROFS, "The disk can't be written to (it is read-only)", false},
        {EIO, "The recording couldn't be written (Input/output error)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(RecordingFiles::writeFailureReason(c.errorNumber), QString::fromUtf8(c.reason));
        EXPECT_EQ(RecordingFiles::isNoRoom(c.errorNumber), c.isNoRoom);
    }
}

TEST(ChannelFile, TheFirstWriteThatFindsNoRoomIsReportedOnceAndTheFileStaysReadable)
{
    const QString path = QDir(test::makeTemporaryFolder(QStringLiteral("limit"))).filePath(QStringLiteral("mic_LIMIT.caf"));
    std::vector<int> failures;
    const std::size_t rate = 48000;
    speech::PcmBuffer block;
    block.sampleRate = double(rate);
    block.channels.assign(1, std::vector<float>(4800, 0.25f));
    {
        ChannelFile file(path, double(rate), 1);
        file.setOnWriteFailure([&](int errorNumber) { failures.push_back(errorNumber); });
        // The file may grow to 64 kB (a third of a second) and no further: as on a full disk,
        // the kernel refuses the write (the signal it would send is ignored, as the application
        // ignores it).
        rlimit before{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = before;
        limited.rlim_cur = 64 * 1024;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        int accepted = 0;
        for (int i = 0; i < 10; ++i)
            accepted += file.write(block) ? 1 : 0;
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, previousHandler);
        EXPECT_EQ(accepted, 3) << "three blocks of 19 kB fit";
        EXPECT_EQ(file.firstWriteError(), EFBIG);
        file.close();
    }
    EXPECT_EQ(failures, (std::vector<int>{EFBIG})) << "reported once, at the first failure";
    const AudioFileInfo info = AudioFiles::info(path);
    EXPECT_GT(info.frames, 3u * 4800u);
    EXPECT_LT(info.frames, 4u * 4800u);
}
