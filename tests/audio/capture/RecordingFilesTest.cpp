// The recordings folder: a recording's journal read back as written, what counts as left over
// once recordings are stored, the audio a cut-off recording holds, the words for a failed write,
// a channel file that cannot grow (a file size limit stands for a full disk) reporting its
// first failed write once and staying readable up to there, and the channel files of a process
// killed while it recorded giving back every whole frame they hold.

#include "CaptureTestSupport.h"

#include "audio/ChannelFile.h"
#include "audio/RecordingFiles.h"
#include "platform/Dates.h"
#include "platform/DomainError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <functional>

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

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The samples the channel files of the killed child hold: a ramp that repeats every block, the
// same on every channel, so a frame read from the wrong place shows.
constexpr std::size_t childRate = 48000;
constexpr std::size_t childBlock = 4800;
constexpr std::size_t childFrames = 15 * childBlock;  // 1.5 s: the header was last updated at 1 s

float rampSample(std::size_t frame)
{
    return 0.1f + 0.5f * float(frame % childBlock) / float(childBlock);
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

TEST(RecordingFiles, AStoredRecordingKeepsItsJournalAndFilesUntilItsTranscriptionIsOver)
{
    const QString folder = test::makeTemporaryFolder(QStringLiteral("stored"));
    RecordingFiles::Journal journal = RecordingFiles::plan(folder, QUuid::createUuid(), QStringLiteral("caf"));
    RecordingFiles::begin(journal);
    writeSeconds(journal.micPath, 0.5);
    writeSeconds(journal.systemPath, 0.5);
    ASSERT_EQ(RecordingFiles::unfinished(folder).size(), 1);
    EXPECT_FALSE(RecordingFiles::unfinished(folder).first().audioStored);

    ASSERT_TRUE(RecordingFiles::markAudioStored(journal));
    EXPECT_TRUE(journal.audioStored);
    const QList<RecordingFiles::Journal> journals = RecordingFiles::unfinished(folder);
    ASSERT_EQ(journals.size(), 1);
    EXPECT_TRUE(journals.first().audioStored);
    EXPECT_EQ(journals.first().meetingID, journal.meetingID);
    EXPECT_EQ(journals.first().micPath, journal.micPath);
    EXPECT_EQ(journals.first().systemPath, journal.systemPath);
    EXPECT_TRUE(RecordingFiles::leftovers(folder).isEmpty()) << "its journal still names its channel files";

    RecordingFiles::finish(journal);
    QStringList leftovers = RecordingFiles::leftovers(folder);
    leftovers.sort();
    EXPECT_EQ(leftovers, (QStringList{journal.micPath, journal.systemPath}));

    RecordingFiles::Journal elsewhere = RecordingFiles::plan(folder + QStringLiteral("/missing"), std::nullopt, QStringLiteral("caf"));
    EXPECT_FALSE(RecordingFiles::markAudioStored(elsewhere));
    EXPECT_FALSE(elsewhere.audioStored);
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

// The child: a microphone channel (mono) and a system channel (stereo) being recorded; once
// 1.5 s are written it says so and waits, with both files open, to be killed.
TEST(ChannelFile, DISABLED_ChildRecordsUntilKilled)
{
    const QString folder = qEnvironmentVariable("TANVO_CHILD_FOLDER");
    ChannelFile mono(folder + QStringLiteral("/mic.caf"), double(childRate), 1);
    ChannelFile stereo(folder + QStringLiteral("/sys.caf"), double(childRate), 2);
    std::vector<float> samples;
    for (std::size_t frame = 0; frame < childFrames; frame += childBlock) {
        speech::PcmBuffer block;
        block.sampleRate = double(childRate);
        block.channels.assign(2, std::vector<float>(childBlock));
        for (std::size_t i = 0; i < childBlock; ++i)
            block.channels[0][i] = block.channels[1][i] = rampSample(frame + i);
        ASSERT_TRUE(mono.write(block));
        ASSERT_TRUE(stereo.write(block));
    }
    std::printf("written\n");
    std::fflush(stdout);
    // Until the parent kills it; were the parent gone, its end of the pipe closes.
    while (std::fgetc(stdin) != EOF) {
    }
}

TEST(ChannelFile, TheFilesOfAKilledRecordingGiveBackEveryWholeFrameTheyHold)
{
    const QString folder = test::makeTemporaryFolder(QStringLiteral("killed-channels"));
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TANVO_CHILD_FOLDER"), folder);
        child.setProcessEnvironment(environment);
        QByteArray output;
        QObject::connect(&child, &QProcess::readyReadStandardOutput, [&] { output += child.readAllStandardOutput(); });
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=ChannelFile.DISABLED_*")});
        ASSERT_TRUE(test::waitUntil([&] { return output.contains("written") || child.state() == QProcess::NotRunning; }, 60000));
        ASSERT_TRUE(output.contains("written")) << output.toStdString() << child.readAllStandardError().toStdString();
        ::kill(pid_t(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(30000));
    }

    struct Case {
        const char* name;
        // What happens to a copy of a killed file before it is recovered, given its bytes per frame.
        std::function<void(const QString& path, qint64 bytesPerFrame)> change;
        std::size_t frames;
    };
    const Case cases[] = {
        {"as the kill left it", [](const QString&, qint64) {}, childFrames},
        // A write cut short: part of one more frame reached the file.
        {"a torn last frame",
         [](const QString& path, qint64 bytesPerFrame) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::Append));
             file.write(QByteArray(int(bytesPerFrame - 1), '\x7f'));
         },
         childFrames},
        // Fewer bytes than a whole number of frames, and fewer than a later header might count.
        {"cut inside a frame",
         [](const QString& path, qint64 bytesPerFrame) {
             QFile file(path);
             ASSERT_TRUE(file.resize(file.size() - bytesPerFrame - 2));
         },
         childFrames - 2},
    };
    const struct {
        const char* name;
        qint64 bytesPerFrame;
    } files[] = {{"mic.caf", 4}, {"sys.caf", 8}};
    for (const auto& killed : files) {
        const QString original = folder + u'/' + QLatin1String(killed.name);
        ASSERT_EQ(AudioFiles::info(original).frames, childRate) << "the header counts what its last update saw";
        const qint64 wholeSize = QFileInfo(original).size();
        for (const Case& each : cases) {
            SCOPED_TRACE(std::string(killed.name) + ": " + each.name);
            const QString path = folder + QStringLiteral("/copy-") + QLatin1String(killed.name);
            QFile::remove(path);
            ASSERT_TRUE(QFile::copy(original, path));
            each.change(path, killed.bytesPerFrame);
            EXPECT_EQ(ChannelFile::recoverWrittenFrames(path), std::optional<std::size_t>(each.frames));
            EXPECT_EQ(AudioFiles::info(path).frames, each.frames);
            EXPECT_EQ(QFileInfo(path).size(), wholeSize - qint64(childFrames - each.frames) * killed.bytesPerFrame)
                << "only whole frames are left";
            const std::vector<float> samples = AudioFiles::readMonoSamples(path, double(childRate));
            ASSERT_EQ(samples.size(), each.frames);
            std::size_t wrong = 0;
            for (std::size_t frame = 0; frame < samples.size(); ++frame)
                wrong += std::abs(samples[frame] - rampSample(frame)) > 1e-6f ? 1 : 0;
            EXPECT_EQ(wrong, 0u) << "every frame is the one written";
            EXPECT_EQ(ChannelFile::recoverWrittenFrames(path), std::optional<std::size_t>(each.frames)) << "a second time changes nothing";
        }
    }

    // A file closed as a recording ends is left as it is; what is not a channel file is not touched.
    const QString closed = folder + QStringLiteral("/closed.caf");
    {
        ChannelFile file(closed, double(childRate), 1);
        file.writeInterleaved(std::vector<float>(childFrames, 0.25f).data(), childFrames);
    }
    const QByteArray closedBytes = readBytes(closed);
    EXPECT_EQ(ChannelFile::recoverWrittenFrames(closed), std::optional<std::size_t>(childFrames));
    EXPECT_EQ(readBytes(closed), closedBytes);
    const QString text = folder + QStringLiteral("/notes.caf");
    writeText(text, "not audio at all");
    EXPECT_FALSE(ChannelFile::recoverWrittenFrames(text));
    EXPECT_EQ(readBytes(text), QByteArray("not audio at all"));
    EXPECT_FALSE(ChannelFile::recoverWrittenFrames(folder + QStringLiteral("/missing.caf")));
    // A damaged header whose first chunk claims to reach far past the end of the file.
    QByteArray damaged = closedBytes;
    damaged.replace(12, 8, QByteArray::fromHex("7fffffffffffff00"));
    const QString damagedPath = folder + QStringLiteral("/damaged.caf");
    writeText(damagedPath, damaged);
    EXPECT_FALSE(ChannelFile::recoverWrittenFrames(damagedPath));
    EXPECT_EQ(readBytes(damagedPath), damaged);
}
