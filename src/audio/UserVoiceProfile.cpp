/*
 * Keeps one voice embedding of the user, in memory and in a small binary file. The shared instance
 * loads the file when first used; enroll turns recorded samples into an embedding, saves it and
 * only then replaces the one in memory, and remove clears both places. Encoding and loading must
 * agree on one layout: a 16-byte header followed by little-endian floats. Changes to the
 * embedding, the error text and the enrolling flag are announced through Qt signals.
 */
#include "audio/UserVoiceProfile.h"

#include "audio/VoxwellService.h"

#include "platform/Dates.h"
#include "platform/DomainError.h"
#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QLocale>
#include <QStandardPaths>
#include <QtEndian>


#include <algorithm>
#include <cstring>

namespace tanvo {
namespace {

void warn(const QString& message)
{
    Log::write(QStringLiteral("⚠️"), QStringLiteral("UserVoiceProfile"), message);
}

}  // namespace

UserVoiceProfile::UserVoiceProfile(QObject* parent) : QObject(parent) {}

UserVoiceProfile& UserVoiceProfile::shared()
{
    // The instance is deliberately never deleted, so it is not torn down among other statics at
    // exit. Loading happens inside the initializer, before a caller can see the object.
    static UserVoiceProfile* instance = [] {
        auto* profile = new UserVoiceProfile();
        profile->load();
        return profile;
    }();
    return *instance;
}

// Creates the folder as a side effect, also when the caller only wants to read or delete. An empty
// result means failure; the reason goes to error if that is not null.
QString UserVoiceProfile::voiceFilePath(QString* error)
{
    const QString support = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString folder = support + QStringLiteral("/Tanvo");
    if (support.isEmpty() || !QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("Could not create the folder ") + folder;
        return {};
    }
    return folder + QStringLiteral("/voice.bin");
}

QByteArray UserVoiceProfile::encode(const std::vector<float>& embedding, const QDateTime& enrolledAt)
{
    // The count is stored in 16 bits, so values beyond 65535 are cut off rather than wrapping the
    // count round.
    const auto dimension = quint16(std::min<size_t>(embedding.size(), 65535));
    QByteArray bytes(16 + 4 * qsizetype(dimension), '\0');
    auto* out = reinterpret_cast<uchar*>(bytes.data());
    // Header layout: 4 bytes of magic, the version at 4, a zero byte at 5, the count at 6 and the
    // enrolment time as a double at 8. The floats start at 16, so 256 values make a file of 16 +
    // 1024 = 1040 bytes. A change here needs the same change in load, and a new version number.
    std::memcpy(out, "TANV", 4);
    out[4] = 1;
    out[5] = 0;
    qToLittleEndian<quint16>(dimension, out + 6);
    qToLittleEndian<double>(Dates::toReferenceSeconds(enrolledAt), out + 8);
    for (quint16 i = 0; i < dimension; ++i)
        qToLittleEndian<float>(embedding[i], out + 16 + 4 * i);
    return bytes;
}

bool UserVoiceProfile::save(const std::vector<float>& embedding, const QDateTime& enrolledAt, QString* error)
{
    const QString path = voiceFilePath(error);
    if (path.isEmpty())
        return false;
    // QSaveFile writes to a temporary file and replaces the real one only in commit, so a failed
    // save leaves the earlier profile intact.
    QSaveFile file(path);
    const QByteArray bytes = encode(embedding, enrolledAt);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

void UserVoiceProfile::setEnrolling(bool value)
{
    // Signals are sent only for a real change, so repeated calls with the same value stay silent.
    if (m_isEnrolling == value)
        return;
    m_isEnrolling = value;
    emit isEnrollingChanged();
}

void UserVoiceProfile::setLastError(std::optional<QString> value)
{
    if (m_lastError == value)
        return;
    m_lastError = std::move(value);
    emit lastErrorChanged();
}

// Each failure records lastError, clears the enrolling flag if it was set, and then throws; an
// earlier profile remains in use. Codes 1, 2 and 3 stand for too short, empty embedding and failed
// save.
QCoro::Task<void> UserVoiceProfile::enroll(std::vector<float> samples)
{
    constexpr size_t minimumSeconds = 5;
    // Taken now because the samples are moved away below, while the final log line still needs
    // their number.
    const size_t sampleCount = samples.size();
    // The limit is 5 × 16000 = 80000 samples, which means that the input must be mono at 16 kHz.
    // This check comes before setEnrolling, so a short recording never shows as enrolling.
    if (sampleCount < minimumSeconds * 16000) {
        const QString text = QStringLiteral("Recording too short — please record at least %1 seconds of speech.")
                                 .arg(minimumSeconds);
        setLastError(text);
        throw DomainError(QStringLiteral("UserVoiceProfile"), 1, text);
    }
    setEnrolling(true);
    setLastError(std::nullopt);

    std::vector<float> embedding;
    try {
        // An injected extractor takes the place of the shared speech service when one is set.
        if (m_extractor) {
            embedding = co_await m_extractor(std::move(samples));
        } else {
            // The speech service prepares its diarizer when needed and embeds off the main thread.
            auto extraction = VoxwellService::shared().extractSpeakerEmbedding(std::move(samples));
            embedding = co_await extraction;
        }
    } catch (const DomainError& error) {
        setLastError(QStringLiteral("Failed to extract voice embedding: ") + error.description());
        setEnrolling(false);
        throw;
    } catch (const std::exception& error) {
        setLastError(QStringLiteral("Failed to extract voice embedding: ") + QString::fromUtf8(error.what()));
        setEnrolling(false);
        throw;
    }
    if (embedding.empty()) {
        const QString text =
            QStringLiteral("Voice embedding came back empty — try recording again in a quieter environment.");
        setLastError(text);
        setEnrolling(false);
        throw DomainError(QStringLiteral("UserVoiceProfile"), 2, text);
    }
    const QDateTime now = Dates::now();
    QString saveError;
    // Saving comes before the members change, so memory never holds a new profile that failed to
    // reach the disk.
    if (!save(embedding, now, &saveError)) {
        const QString text = QStringLiteral("Failed to save voice profile: ") + saveError;
        setLastError(text);
        setEnrolling(false);
        throw DomainError(QStringLiteral("UserVoiceProfile"), 3, text);
    }
    // Read before the move, which leaves the vector without its contents.
    const size_t dimension = embedding.size();
    m_enrolledEmbedding = std::move(embedding);
    m_enrolledAt = now;
    // Both members are already set, so a slot sees the embedding together with its date. The
    // enrolling flag is still true at this moment.
    emit enrolledEmbeddingChanged();
    Log::write(QStringLiteral("🎙️"), QStringLiteral("UserVoiceProfile"),
               QStringLiteral("enrolled new %1-dim embedding from %2 samples").arg(dimension).arg(sampleCount));
    setEnrolling(false);
}

// Problems with the file are only logged; the profile in memory is dropped either way.
void UserVoiceProfile::remove()
{
    QString lookupError;
    const QString path = voiceFilePath(&lookupError);
    if (path.isEmpty()) {
        warn(QStringLiteral("failed to remove voice.bin: ") + lookupError);
    } else {
        QFile file(path);
        if (file.exists() && !file.remove())
            warn(QStringLiteral("failed to remove voice.bin: ") + file.errorString());
    }
    // Remembered before the reset, so that removing a profile that was not there sends no change
    // signal.
    const bool hadProfile = m_enrolledEmbedding.has_value();
    m_enrolledEmbedding.reset();
    m_enrolledAt.reset();
    setLastError(std::nullopt);
    if (hadProfile)
        emit enrolledEmbeddingChanged();
}

void UserVoiceProfile::load()
{
    QString lookupError;
    const QString path = voiceFilePath(&lookupError);
    if (path.isEmpty()) {
        warn(QStringLiteral("failed to load voice.bin: ") + lookupError);
        return;
    }
    QFile file(path);
    // No file is the normal state before the first enrolment, so this returns without a warning.
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        warn(QStringLiteral("failed to load voice.bin: ") + file.errorString());
        return;
    }
    const QByteArray data = file.readAll();
    // Has to come first: the header reads below reach up to byte 15 and rely on this length.
    if (data.size() < 16) {
        warn(QStringLiteral("voice.bin too short (%1 bytes), ignoring.").arg(data.size()));
        return;
    }
    if (!data.startsWith("TANV")) {
        warn(QStringLiteral("voice.bin magic mismatch, ignoring."));
        return;
    }
    const auto version = quint8(data.at(4));
    if (version != 1) {
        warn(QStringLiteral("voice.bin version %1 unsupported, ignoring.").arg(version));
        return;
    }
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    const quint16 dimension = qFromLittleEndian<quint16>(bytes + 6);
    const double enrolledSeconds = qFromLittleEndian<double>(bytes + 8);
    const qsizetype payload = data.size() - 16;
    // The length must match exactly. A count of 256 needs a payload of 1024 bytes, and one byte
    // more or less rejects the file, so the copy loop stays within the data.
    if (dimension == 0 || payload != qsizetype(dimension) * 4) {
        warn(QStringLiteral("voice.bin payload size mismatch (got %1, expected %2), ignoring.")
                 .arg(payload)
                 .arg(qsizetype(dimension) * 4));
        return;
    }
    std::vector<float> embedding(dimension);
    for (quint16 i = 0; i < dimension; ++i)
        embedding[i] = qFromLittleEndian<float>(bytes + 16 + 4 * i);
    // Members are set only after the checks have passed, so a rejected file leaves the profile
    // empty. No signal is sent, as shared calls this before the instance is handed out.
    m_enrolledEmbedding = std::move(embedding);
    m_enrolledAt = Dates::fromReferenceSeconds(enrolledSeconds);
    Log::write(QStringLiteral("🎙️"), QStringLiteral("UserVoiceProfile"),
               QStringLiteral("loaded %1-dim embedding from voice.bin (enrolled %2)")
                   .arg(dimension)
                   .arg(QLocale(QStringLiteral("en_US")).toString(m_enrolledAt->toLocalTime(), QLocale::ShortFormat)));
}

}  // namespace tanvo
