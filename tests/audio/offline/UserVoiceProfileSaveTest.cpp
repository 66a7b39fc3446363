// Writing and removing the enrolled voice in "voice.bin": the exact little-endian layout, the
// dimension cap, a failed write that leaves what was there, and removal.

#include "audio/UserVoiceProfile.h"
#include "platform/Dates.h"
#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace tanvo;

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TEST(UserVoiceProfileSave, WritesTheExactLayoutAndReadsBack)
{
    std::vector<float> embedding(256);
    for (size_t i = 0; i < embedding.size(); ++i)
        embedding[i] = float(i) * 0.25f - 7.0f;
    const QDateTime enrolledAt = Dates::fromReferenceSeconds(788918400.5);

    QString error;
    ASSERT_TRUE(UserVoiceProfile::save(embedding, enrolledAt, &error)) << error.toStdString();
    const QString path = UserVoiceProfile::voiceFilePath();
    EXPECT_EQ(path, QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Tanvo/voice.bin");
    const QByteArray bytes = readFile(path);
    ASSERT_EQ(bytes.size(), 1040);
    EXPECT_EQ(bytes.left(8), QByteArray("TANV\x01\x00\x00\x01", 8));
    // 788918400.5 as a little-endian double, then -7.0f as the first value.
    EXPECT_EQ(bytes.mid(8, 8), QByteArray("\x00\x00\x40\x40\xf8\x82\xc7\x41", 8));
    EXPECT_EQ(bytes.mid(16, 4), QByteArray("\x00\x00\xe0\xc0", 4));

    UserVoiceProfile profile;
    profile.load();
    ASSERT_TRUE(profile.enrolledEmbedding().has_value());
    EXPECT_EQ(*profile.enrolledEmbedding(), embedding);
    EXPECT_EQ(*profile.enrolledAt(), enrolledAt);
}

TEST(UserVoiceProfileSave, CapsTheDimensionAt65535Values)
{
    std::vector<float> embedding(70000, 0.5f);
    embedding[65534] = 2.0f;
    ASSERT_TRUE(UserVoiceProfile::save(embedding, Dates::fromReferenceSeconds(1), nullptr));
    const QByteArray bytes = readFile(UserVoiceProfile::voiceFilePath());
    EXPECT_EQ(bytes.size(), 16 + 4 * 65535);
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
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkpath(path + "/keep"));
    QString error;
    EXPECT_FALSE(UserVoiceProfile::save(std::vector<float>(4, 1.0f), Dates::fromReferenceSeconds(1), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QDir(path + "/keep").exists());
    QDir(path).removeRecursively();
}

TEST(UserVoiceProfileRemove, DeletesTheFileAndClearsTheProfileQuietly)
{
    ASSERT_TRUE(UserVoiceProfile::save(std::vector<float>(8, 1.0f), Dates::fromReferenceSeconds(5), nullptr));
    UserVoiceProfile profile;
    profile.load();
    ASSERT_TRUE(profile.enrolledEmbedding().has_value());
    int changes = 0;
    QObject::connect(&profile, &UserVoiceProfile::enrolledEmbeddingChanged, [&] { ++changes; });
    {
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
