// Writing and removing the enrolled voice in "voice.bin": the exact little-endian layout, the
// dimension cap, a failed write that leaves what was there, and removal.

#include "audio/UserVoiceProfile.h"
#include "platform/Dates.h"
#include "platform/DomainError.h"
#include "platform/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

using namespace tanvo;

namespace {

// A file that is missing or cannot be opened gives the same empty array as an empty file, so
// callers compare sizes or contents to tell that something was written.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs an enrolment to its end on this thread's event loop; the error it failed with, if any.
std::optional<DomainError> runEnroll(UserVoiceProfile& profile, std::vector<float> samples)
{
    bool done = false;
    std::optional<DomainError> failure;
    // The closure is kept in a named variable because the coroutine reaches its captures through
    // it after each suspension; a temporary closure would be gone by then.
    auto body = [&]() -> QCoro::Task<void> {
        try {
            co_await profile.enroll(std::move(samples));
        } catch (const DomainError& error) {
            failure = error;
        }
        // Set after the catch block, so success and a DomainError both end the loop below.
        done = true;
    };
    auto task = body();
    // The coroutine may resume through events of this thread, so the loop has to keep processing
    // them; blocking here would stop the enrolment from finishing.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return failure;
}

}  // namespace

TEST(UserVoiceProfileSave, WritesTheExactLayoutAndReadsBack)
{
    std::vector<float> embedding(256);
    // Multiples of 0.25 are exact in a float, as the half second of the date is in a double, so
    // the values read back can be compared for strict equality.
    for (size_t i = 0; i < embedding.size(); ++i)
        embedding[i] = float(i) * 0.25f - 7.0f;
    const QDateTime enrolledAt = Dates::fromReferenceSeconds(788918400.5);

    QString error;
    ASSERT_TRUE(UserVoiceProfile::save(embedding, enrolledAt, &error)) << error.toStdString();
    const QString path = UserVoiceProfile::voiceFilePath();
    EXPECT_EQ(path, QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Tanvo/voice.bin");
    const QByteArray bytes = readFile(path);
    // A 16-byte header and 256 floats of 4 bytes make 16 + 1024 = 1040.
    ASSERT_EQ(bytes.size(), 1040);
    // The dimension is the 16-bit number at offset 6, low byte first: 00 01 is 256. The lengths
    // are passed explicitly because the literals contain zero bytes, at which a plain C string
    // would end.
    EXPECT_EQ(bytes.left(8), QByteArray("TANV\x01\x00\x00\x01", 8));
    // 788918400.5 as a little-endian double, then -7.0f as the first value.
    EXPECT_EQ(bytes.mid(8, 8), QByteArray("\x00\x00\x40\x40\xf8\x82\xc7\x41", 8));
    EXPECT_EQ(bytes.mid(16, 4), QByteArray("\x00\x00\xe0\xc0", 4));

    // A fresh object holds nothing of what was saved, so the values compared below must come from
    // the file.
    UserVoiceProfile profile;
    profile.load();
    ASSERT_TRUE(profile.enrolledEmbedding().has_value());
    EXPECT_EQ(*profile.enrolledEmbedding(), embedding);
    EXPECT_EQ(*profile.enrolledAt(), enrolledAt);
}

TEST(UserVoiceProfileSave, CapsTheDimensionAt65535Values)
{
    std::vector<float> embedding(70000, 0.5f);
    // Index 65534 is the last value that fits, so finding 2.0 at the end after loading shows that
    // the tail was cut and nothing was shifted.
    embedding[65534] = 2.0f;
    ASSERT_TRUE(UserVoiceProfile::save(embedding, Dates::fromReferenceSeconds(1), nullptr));
    const QByteArray bytes = readFile(UserVoiceProfile::voiceFilePath());
    EXPECT_EQ(bytes.size(), 16 + 4 * 65535);
    // The dimension field holds 16 bits, and ff ff is its largest value, 65535. Storing 70000 in
    // it unchecked would wrap to 70000 - 65536 = 4464 and disagree with the data behind it.
    EXPECT_EQ(bytes.mid(6, 2), QByteArray("\xff\xff", 2));
    UserVoiceProfile profile;
    profile.load();
    ASSERT_TRUE(profile.enrolledEmbedding().has_value());
    EXPECT_EQ(profile.enrolledEmbedding()->size(), 65535u);
    EXPECT_FLOAT_EQ(profile.enrolledEmbedding()->back(), 2.0f);
}

TEST(UserVoiceProfileSave, FailedWriteReportsTheErrorAndKeepsWhatWasThere)
{
    // A folder where the file should be: the write cannot replace it.
    const QString path = UserVoiceProfile::voiceFilePath();
    // An earlier test may have left a file here, and mkpath cannot create a folder where a file
    // exists. The subfolder keeps the folder from being empty and shows afterwards that it was
    // left alone.
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkpath(path + "/keep"));
    QString error;
    EXPECT_FALSE(UserVoiceProfile::save(std::vector<float>(4, 1.0f), Dates::fromReferenceSeconds(1), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QDir(path + "/keep").exists());
    // The path is shared by the tests in this file, so a folder left behind would make later saves
    // fail.
    QDir(path).removeRecursively();
}

TEST(UserVoiceProfileRemove, DeletesTheFileAndClearsTheProfileQuietly)
{
    ASSERT_TRUE(UserVoiceProfile::save(std::vector<float>(8, 1.0f), Dates::fromReferenceSeconds(5), nullptr));
    UserVoiceProfile profile;
    profile.load();
    ASSERT_TRUE(profile.enrolledEmbedding().has_value());
    int changes = 0;
    // Connected after load(), so only the change caused by the removal is counted.
    QObject::connect(&profile, &UserVoiceProfile::enrolledEmbeddingChanged, [&] { ++changes; });
    {
        // The inner scope ends this capture before the second one begins further down.
        LogCapture log;
        profile.remove();
        EXPECT_TRUE(log.lines().isEmpty());
    }
    EXPECT_FALSE(QFile::exists(UserVoiceProfile::voiceFilePath()));
    EXPECT_FALSE(profile.enrolledEmbedding().has_value());
    EXPECT_FALSE(profile.enrolledAt().has_value());
    EXPECT_EQ(changes, 1);

    // Again with no file: nothing logged, still cleared.
    LogCapture log;
    profile.remove();
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_FALSE(profile.enrolledEmbedding().has_value());
}

TEST(UserVoiceProfileEnroll, ChecksLengthAndKeepsThePreviousProfileOnEveryFailure)
{
    QFile::remove(UserVoiceProfile::voiceFilePath());
    UserVoiceProfile profile;
    // The extractor reads this by reference at each call, so assigning to it between enrolments
    // selects the next outcome.
    std::optional<std::vector<float>> next;  // what the extractor returns; absent: it throws
    int extractions = 0;
    profile.setEmbeddingExtractor([&](std::vector<float> samples) -> QCoro::Task<std::vector<float>> {
        ++extractions;
        // A non-fatal check is needed here: the ASSERT macros use a plain return, which a
        // coroutine does not allow.
        EXPECT_GE(samples.size(), 80000u);
        if (!next)
            throw DomainError(QStringLiteral("VoxwellService"), 9, QStringLiteral("models missing"));
        co_return *next;
    });
    const auto enroll = [&](size_t count) { return runEnroll(profile, std::vector<float>(count, 0.1f)); };

    // One sample short of 5 s: refused before any embedding is made.
    auto error = enroll(79999);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), QStringLiteral("UserVoiceProfile"));
    EXPECT_EQ(error->code(), 1);
    EXPECT_EQ(error->description(), QStringLiteral("Recording too short — please record at least 5 seconds of speech."));
    EXPECT_EQ(profile.lastError(), error->description());
    EXPECT_EQ(extractions, 0);

    // A successful enrolment is on disk and in memory, and clears the last error.
    next = std::vector<float>{0.25f, -0.5f, 1.0f};
    ASSERT_FALSE(enroll(80000));
    EXPECT_EQ(extractions, 1);
    EXPECT_FALSE(profile.lastError().has_value());
    EXPECT_FALSE(profile.isEnrolling());
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    EXPECT_EQ(profile.enrolledEmbedding(), (std::vector<float>{0.25f, -0.5f, 1.0f}));
    const QByteArray stored = readFile(UserVoiceProfile::voiceFilePath());
    EXPECT_EQ(stored.size(), 16 + 12);

    struct Case { const char* name; std::optional<std::vector<float>> embedding; bool blockFile; const char* text; };
    // The row that blocks the file must stay last: it deletes the stored file, while the other
    // rows expect to find those bytes unchanged. Its text is only a prefix, as the rest depends on
    // the system's own message.
    const Case cases[] = {
        {"extraction fails", std::nullopt, false, "Failed to extract voice embedding: models missing"},
        {"empty embedding", std::vector<float>{}, false,
         "Voice embedding came back empty — try recording again in a quieter environment."},
        {"save fails", std::vector<float>(4, 2.0f), true, "Failed to save voice profile: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        next = c.embedding;
        const QString path = UserVoiceProfile::voiceFilePath();
        if (c.blockFile) {
            QFile::remove(path);
            ASSERT_TRUE(QDir().mkpath(path + "/keep"));
        }
        // 96000 samples are 6 s, so the length check passes and each row reaches the failure it is
        // about.
        error = enroll(96000);
        ASSERT_TRUE(error);
        // The last error carries the user-facing text; a failed extraction is thrown as it came.
        ASSERT_TRUE(profile.lastError().has_value());
        EXPECT_TRUE(profile.lastError()->startsWith(QString::fromUtf8(c.text))) << profile.lastError()->toStdString();
        // For a failed extraction the thrown description is just "models missing", while the last
        // error puts a sentence in front of it; comparing the ends covers both forms.
        EXPECT_TRUE(profile.lastError()->endsWith(error->description()));
        EXPECT_FALSE(profile.isEnrolling());
        // The embedding in memory is still that of the successful enrolment, so a failure at any
        // of these steps must come before it is replaced.
        EXPECT_EQ(profile.enrolledEmbedding(), (std::vector<float>{0.25f, -0.5f, 1.0f}));
        if (c.blockFile) {
            EXPECT_TRUE(QDir(path + "/keep").exists());
            QDir(path).removeRecursively();
        } else {
            EXPECT_EQ(readFile(path), stored);
        }
    }

    // Removal clears the last error too.
    profile.remove();
    EXPECT_FALSE(profile.lastError().has_value());
}

TEST(UserVoiceProfileEnroll, SpeechLayerEmbeddingOfSilenceComesBackEmpty)
{
    UserVoiceProfile profile;
    // No extractor is set, so the profile's default one runs. The silent recording is exactly long
    // enough to pass the length check, and the error is therefore code 2 for an empty embedding,
    // not code 1.
    const auto error = runEnroll(profile, std::vector<float>(80000, 0.0f));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 2);
    EXPECT_FALSE(profile.enrolledEmbedding().has_value());
}
