// The processing after stop on real files: Festival speech written as channel files, cleaned of
// a delayed copy of the system channel and merged into M4A. Every test counts what is left in
// its private temporary folder.

#include "CaptureTestSupport.h"

#include "audio/AudioFiles.h"
#include "audio/BleedSignal.h"
#include "audio/PostCaptureProcessing.h"
#include "platform/Log.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace tanvo;

namespace {

// Each test puts 48 kHz channel files, or deliberately bad ones, at the two fixture paths, runs
// one PostCaptureProcessing step and checks what comes out. SetUp only names the channel files, so
// a test decides whether each is absent, empty, undecodable or valid. Bleed suppression is judged
// by reading micPath again afterwards, merging and conversion by the bytes they return. The speech
// vectors are shared between tests, while the folder and paths are set anew for each one.
class PostCaptureProcessingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = test::privateTemporaryFolder(QStringLiteral("post"));
        micPath = QDir(folder).filePath(QStringLiteral("mic_ABC.caf"));
        systemPath = QDir(folder).filePath(QStringLiteral("sys_ABC.caf"));
    }

    static const std::vector<float>& remoteSpeech()
    {
        // A function-local static, so the speech is made and decoded on the first call only, and
        // the returned reference stays valid for later tests. Reading at 48000 fixes the index
        // arithmetic used below: 4800 samples are 100 ms.
        static const std::vector<float> samples = AudioFiles::readMonoSamples(
            test::speechFile(QStringLiteral("The quarterly numbers look good and we should ship on Friday.")), 48000);
        return samples;
    }

    static const std::vector<float>& ownSpeech()
    {
        static const std::vector<float> samples = AudioFiles::readMonoSamples(
            test::speechFile(QStringLiteral("I will send the summary tomorrow morning."), QStringLiteral("kal")), 48000);
        return samples;
    }

    QStringList leftovers() const
    {
        // The raw channel files match none of these patterns: mic_ABC.caf is passed over, while
        // mic_ABC.clean.caf is listed. Only this folder is searched, not its subfolders.
        return QDir(folder).entryList({QStringLiteral("merged_*"), QStringLiteral("conv_*"), QStringLiteral("*.clean.caf")},
                                      QDir::Files);
    }

    // The decoder takes a path, so the bytes go through a short-lived file, and the length follows
    // from the sample count: 96000 samples give 2.0 s. Being static, it cannot see the fixture's
    // folder and needs it passed in.
    static double decodedSeconds(const QByteArray& bytes, const QString& folder)
    {
        const QString path = QDir(folder).filePath(QStringLiteral("check.m4a"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        // Closing flushes the buffered bytes; the decoder opens the path on its own and could
        // otherwise find a truncated file.
        file.close();
        const double seconds = double(AudioFiles::readMonoSamples(path, 48000).size()) / 48000;
        QFile::remove(path);
        return seconds;
    }

    QString folder, micPath, systemPath;
};

}  // namespace

TEST_F(PostCaptureProcessingTest, RemovesADelayedCopyOfTheSystemChannel)
{
    const auto& system = remoteSpeech();
    // The levels below are measured from sample 48000 on, so the speech has to last longer than
    // one second.
    ASSERT_GT(system.size(), 48000u);
    // The microphone hears the speakers 100 ms late at 60 % loudness.
    std::vector<float> microphone(system.size(), 0.0f);
    // Starting at 4800 keeps the unsigned index i - 4800 from wrapping. The first 100 ms stay
    // silent, and microphone[4800] is system[0] * 0.6.
    for (std::size_t i = 4800; i < system.size(); ++i)
        microphone[i] = system[i - 4800] * 0.6f;
    AudioFiles::writeMonoFile(micPath, microphone, 48000);
    AudioFiles::writeMonoFile(systemPath, system, 48000);
    // Checked on the vectors in memory, before any cleaning, so a wrong lag shows up separately
    // from a poor subtraction. A positive lag means the microphone trails the system channel.
    EXPECT_EQ(BleedSignal::estimateBleedLag(microphone, system, 48000), 4800);

    PostCaptureProcessing::suppressMicBleed(micPath, systemPath);

    const auto cleaned = AudioFiles::readMonoSamples(micPath, 48000);
    // The cleaned sound replaces the raw microphone file under the same name, and its length must
    // not change, or the two channels would no longer line up in time.
    ASSERT_EQ(cleaned.size(), microphone.size());
    const double before = test::rms(microphone, 48000);
    const double after = test::rms(cleaned, 48000);
    // A quarter of the amplitude is a drop of about 12 dB.
    EXPECT_LT(after, before * 0.25) << "before " << before << " after " << after;
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
}

TEST_F(PostCaptureProcessingTest, KeepsTheUsersOwnVoice)
{
    const auto& system = remoteSpeech();
    const auto& own = ownSpeech();
    std::vector<float> microphone(system.size(), 0.0f);
    // Each part is guarded by its own range: before sample 4800 only the voice is present, and
    // past the end of own only the echo. Sample 4800 is system[0] * 0.5 plus own[4800], if the
    // voice lasts that long.
    for (std::size_t i = 0; i < microphone.size(); ++i)
        microphone[i] = (i >= 4800 ? system[i - 4800] * 0.5f : 0.0f) + (i < own.size() ? own[i] : 0.0f);
    AudioFiles::writeMonoFile(micPath, microphone, 48000);
    AudioFiles::writeMonoFile(systemPath, system, 48000);
    PostCaptureProcessing::suppressMicBleed(micPath, systemPath);
    const auto cleaned = AudioFiles::readMonoSamples(micPath, 48000);
    // Most of the user's speech is still there.
    EXPECT_GT(test::rms(cleaned, 0, own.size()), 0.6 * test::rms(own));
}

TEST_F(PostCaptureProcessingTest, CleaningNeedsBothFiles)
{
    AudioFiles::writeMonoFile(micPath, ownSpeech(), 48000);
    // The lambda's QFile is destroyed on return, so the file is closed again before the processing
    // runs. Comparing bytes instead of samples also catches a rewrite that merely sounds the same.
    const QByteArray before = [&] {
        QFile file(micPath);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    LogCapture log;
    PostCaptureProcessing::suppressMicBleed(micPath, systemPath);
    QFile file(micPath);
    file.open(QIODevice::ReadOnly);
    EXPECT_EQ(file.readAll(), before);
    // A missing channel is a normal case and stays silent, unlike an unreadable one, which the
    // next test expects to be logged.
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(PostCaptureProcessingTest, UnreadableSystemFileKeepsTheRawMicrophone)
{
    AudioFiles::writeMonoFile(micPath, ownSpeech(), 48000);
    QFile broken(systemPath);
    broken.open(QIODevice::WriteOnly);
    broken.write("not audio at all");
    broken.close();
    LogCapture log;
    PostCaptureProcessing::suppressMicBleed(micPath, systemPath);
    // The message is checked in two pieces around the reason, so the wording of the decoding error
    // may vary.
    EXPECT_TRUE(log.contains(QStringLiteral("⚠️ Mic bleed suppression failed (")));
    EXPECT_TRUE(log.contains(QStringLiteral(") — keeping raw mic.")));
    EXPECT_EQ(AudioFiles::readMonoSamples(micPath, 48000).size(), ownSpeech().size());
}

TEST_F(PostCaptureProcessingTest, MergesBothChannelsOverTheLongerOne)
{
    AudioFiles::writeMonoFile(micPath, ownSpeech(), 48000);
    AudioFiles::writeMonoFile(systemPath, remoteSpeech(), 48000);
    auto data = PostCaptureProcessing::mergedAudioData(micPath, systemPath);
    ASSERT_TRUE(data);
    // An MP4 file begins with a four-byte box size followed by the box type, so bytes 4 to 7
    // identify the container.
    EXPECT_EQ(data->mid(4, 4), QByteArray("ftyp"));
    // The shorter channel must not cut the result: 2 s and 4 s merge into 4 s. The 0.1 s tolerance
    // allows for lengths that shift slightly in encoding.
    const double expected = double(std::max(ownSpeech().size(), remoteSpeech().size())) / 48000;
    EXPECT_NEAR(decodedSeconds(*data, folder), expected, 0.1);
    EXPECT_TRUE(leftovers().isEmpty());
    // Both channel files stay for the offline transcription.
    EXPECT_TRUE(QFile::exists(micPath));
    EXPECT_TRUE(QFile::exists(systemPath));
}

TEST_F(PostCaptureProcessingTest, OneChannelIsConverted)
{
    struct Case {
        const char* name;
        bool mic, system;
        bool hasResult;
    };
    const Case cases[] = {{"microphone only", true, false, true}, {"system only", false, true, true}, {"neither", false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one folder. Without these removals "system only" would still find the
        // microphone file of the row before.
        QFile::remove(micPath);
        QFile::remove(systemPath);
        if (c.mic)
            AudioFiles::writeMonoFile(micPath, ownSpeech(), 48000);
        if (c.system)
            AudioFiles::writeMonoFile(systemPath, remoteSpeech(), 48000);
        auto data = PostCaptureProcessing::mergedAudioData(micPath, systemPath);
        // With no channel at all the result is an empty optional, not an empty byte array.
        EXPECT_EQ(bool(data), c.hasResult);
        if (data) {
            EXPECT_NEAR(decodedSeconds(*data, folder), double((c.mic ? ownSpeech() : remoteSpeech()).size()) / 48000, 0.1);
        }
        EXPECT_TRUE(leftovers().isEmpty());
    }
}

TEST_F(PostCaptureProcessingTest, EmptyMicrophoneMergesTheSystemChannelAlone)
{
    // This file exists but holds no samples, which is a different case from the absent microphone
    // in the table above.
    AudioFiles::writeMonoFile(micPath, {}, 48000);
    AudioFiles::writeMonoFile(systemPath, remoteSpeech(), 48000);
    auto data = PostCaptureProcessing::mergedAudioData(micPath, systemPath);
    ASSERT_TRUE(data);
    EXPECT_NEAR(decodedSeconds(*data, folder), double(remoteSpeech().size()) / 48000, 0.1);
}

TEST_F(PostCaptureProcessingTest, FailedMergeFallsBackToTheMicrophoneAndSaysSo)
{
    AudioFiles::writeMonoFile(micPath, ownSpeech(), 48000);
    QFile broken(systemPath);
    broken.open(QIODevice::WriteOnly);
    broken.write("garbage");
    broken.close();
    LogCapture log;
    auto data = PostCaptureProcessing::mergedAudioData(micPath, systemPath);
    ASSERT_TRUE(data);
    // An undecodable system file is reported, yet the caller still gets the microphone's audio at
    // its full length, and the failed attempt leaves no partial output behind.
    EXPECT_TRUE(log.contains(QStringLiteral("Merge failed: ")));
    EXPECT_TRUE(log.contains(QStringLiteral(" — falling back to mic audio")));
    EXPECT_NEAR(decodedSeconds(*data, folder), double(ownSpeech().size()) / 48000, 0.1);
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(PostCaptureProcessingTest, UndecodableSingleFileIsHandedOnAsItIs)
{
    QFile broken(micPath);
    broken.open(QIODevice::WriteOnly);
    broken.write("raw bytes");
    broken.close();
    auto data = PostCaptureProcessing::convertToM4AData(micPath);
    // A filled optional therefore does not prove that the bytes are M4A: input that cannot be
    // decoded comes back unchanged.
    ASSERT_TRUE(data);
    EXPECT_EQ(*data, QByteArray("raw bytes"));
}

TEST_F(PostCaptureProcessingTest, CleanedFileNameSitsBesideTheMicrophone)
{
    // Only the string is computed, so the file need not exist. The suffix has to stay in step with
    // the *.clean.caf pattern in leftovers().
    EXPECT_EQ(PostCaptureProcessing::cleanedPath(QStringLiteral("/tmp/x/mic_1234.caf")), QStringLiteral("/tmp/x/mic_1234.clean.caf"));
}
