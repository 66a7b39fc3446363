// Reading the enrolled voice from "voice.bin": a valid file gives the embedding and the time;
// every malformed file is logged and ignored.

#include "audio/UserVoiceProfile.h"
#include "platform/Dates.h"
#include "platform/Log.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace tanvo;

namespace {

// Sixteen header bytes come first (magic, version, reserved, dimension, time), then four bytes per
// value. `dimension` is what the header claims and `values` what the payload holds, so a case can
// make them disagree: 4 and 3 give 12 payload bytes where 16 are expected.
QByteArray profileFile(quint8 version, quint16 dimension, qsizetype values, double enrolledSeconds)
{
    QByteArray bytes("TANV");
    bytes.append(char(version));
    bytes.append(char(7));  // reserved, never read
    uchar header[10];
    qToLittleEndian<quint16>(dimension, header);
    qToLittleEndian<double>(enrolledSeconds, header + 2);
    bytes.append(reinterpret_cast<const char*>(header), 10);
    for (qsizetype i = 0; i < values; ++i) {
        uchar value[4];
        // Value i is i / 2, which a float holds exactly; index 3 gives the 1.5 checked after
        // loading.
        qToLittleEndian<float>(float(i) * 0.5f, value);
        bytes.append(reinterpret_cast<const char*>(value), 4);
    }
    return bytes;
}

// Truncating drops what the previous case wrote, so a shorter file keeps no old tail. The file
// closes on return, which hands the bytes over before load() reads them.
void writeProfile(const QByteArray& bytes)
{
    QFile file(UserVoiceProfile::voiceFilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

}  // namespace

TEST(UserVoiceProfile, LoadsAValidFileAndIgnoresMalformedOnes)
{
    writeProfile(profileFile(1, 256, 256, 800000000.0));
    {
        LogCapture log;
        UserVoiceProfile profile;
        profile.load();
        ASSERT_TRUE(profile.enrolledEmbedding().has_value());
        EXPECT_EQ(profile.enrolledEmbedding()->size(), 256u);
        EXPECT_FLOAT_EQ(profile.enrolledEmbedding()->at(3), 1.5f);
        EXPECT_EQ(*profile.enrolledAt(), Dates::fromReferenceSeconds(800000000.0));
        EXPECT_TRUE(log.contains(QStringLiteral("🎙️ UserVoiceProfile: loaded 256-dim embedding from voice.bin (enrolled ")));
    }
    struct Case {
        const char* name;
        QByteArray bytes;
        QString logged;
    };
    // Fifteen bytes is one less than the header. The magic case swaps the first four bytes and
    // keeps the rest of the layout. Dimension 0 is refused although the sizes agree (0 and 0), and
    // the last case has 3 * 4 + 3 = 15 payload bytes, one short of 4 * 4.
    const Case cases[] = {
        {"15 bytes", QByteArray(15, 'T'), "⚠️ UserVoiceProfile: voice.bin too short (15 bytes), ignoring."},
        {"magic", QByteArray("TANX") + profileFile(1, 1, 1, 0).mid(4), "⚠️ UserVoiceProfile: voice.bin magic mismatch, ignoring."},
        {"version 2", profileFile(2, 1, 1, 0), "⚠️ UserVoiceProfile: voice.bin version 2 unsupported, ignoring."},
        {"dimension 0", profileFile(1, 0, 0, 0), "⚠️ UserVoiceProfile: voice.bin payload size mismatch (got 0, expected 0), ignoring."},
        {"one value short", profileFile(1, 4, 3, 0) + QByteArray(3, '\0'),
         "⚠️ UserVoiceProfile: voice.bin payload size mismatch (got 15, expected 16), ignoring."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeProfile(c.bytes);
        LogCapture log;
        UserVoiceProfile profile;
        profile.load();
        EXPECT_FALSE(profile.enrolledEmbedding().has_value());
        EXPECT_TRUE(log.contains(c.logged)) << log.lines().join('\n').toStdString();
        EXPECT_TRUE(QFile::exists(UserVoiceProfile::voiceFilePath()));  // left in place
    }
    // No file: nothing logged, no profile.
    QFile::remove(UserVoiceProfile::voiceFilePath());
    // Captured afresh, so the empty log speaks for this load alone.
    LogCapture log;
    UserVoiceProfile profile;
    profile.load();
    EXPECT_FALSE(profile.enrolledEmbedding().has_value());
    EXPECT_TRUE(log.lines().isEmpty());
}
