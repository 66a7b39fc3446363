/*
 * Reads a clip file into a record and turns the record's embedded audio back into a file that can
 * be played. readFile checks the opened file's kind and size and hands the bytes to decode, which
 * fills the record field by field. The audio stays Base64 text there; whether it can be decoded
 * shows only in writeAudioToFolder. Failures come back as an empty optional, and the reading
 * functions add a reason when given an error string. formatClipTime needs no record and formats
 * seconds for display.
 */
#include "app/MeetingClip.h"

#include "platform/Ids.h"
#include "platform/Json.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QUuid>

#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tanvo {

std::optional<SmartClipPayload> SmartClipPayload::decode(const QByteArray& bytes, QString* error)
{
    const auto parsed = Json::parse(bytes);
    // Valid JSON of another kind, such as an array, is refused here, before fields are looked up
    // by name.
    if (!parsed || !parsed->is_object()) {
        if (error)
            *error = QStringLiteral("The data isn't in the correct format.");
        return std::nullopt;
    }
    // The first required field that fails throws, and the partly filled clip is discarded with it.
    try {
        SmartClipPayload clip;
        clip.version = Json::requireInt(*parsed, "version");
        clip.meetingTitle = Json::requireString(*parsed, "meetingTitle");
        clip.meetingDate = Json::requireIsoDate(*parsed, "meetingDate");
        clip.speaker = Json::optionalString(*parsed, "speaker");
        clip.startSeconds = Json::requireDouble(*parsed, "startSeconds");
        clip.endSeconds = Json::requireDouble(*parsed, "endSeconds");
        clip.transcript = Json::requireString(*parsed, "transcript");
        clip.context = Json::requireString(*parsed, "context");
        clip.note = Json::requireString(*parsed, "note");
        clip.audioBase64 = Json::optionalString(*parsed, "audioBase64");
        clip.audioFormat = Json::optionalString(*parsed, "audioFormat");
        return clip;
    } catch (const std::exception& failure) {
        if (error)
            *error = QString::fromUtf8(failure.what());
        return std::nullopt;
    }
}

std::optional<SmartClipPayload> SmartClipPayload::readFile(const QString& path, QString* error)
{
    const auto fail = [&](const QString& why) -> std::optional<SmartClipPayload> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // Opened without waiting (a FIFO would block the open until a writer comes), then asked
    // what it is: the check and the read concern the same file.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return fail(QStringLiteral("The file couldn't be opened. ") + QString::fromLocal8Bit(std::strerror(errno)));
    QFile file;
    // Once this succeeds, QFile owns the descriptor and closes it on every return below. When it
    // fails, the descriptor is still ours and is closed by hand.
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return fail(QStringLiteral("The file couldn't be opened. ") + file.errorString());
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return fail(QStringLiteral("It is not a regular file."));
    // Refuses by the reported size before any memory is taken for the content. Exactly 104,857,600
    // bytes still passes.
    if (status.st_size > maximumFileBytes)
        return fail(QStringLiteral("It is larger than the %1 MB a clip file can hold.").arg(maximumFileBytes / (1024 * 1024)));
    // Read no more than the cap, even when the file grows meanwhile.
    const QByteArray bytes = file.read(qint64(status.st_size) + 1);
    // The read asked for one byte more than the reported size, so a file reported at exactly the
    // cap that has grown since gives 104,857,601 bytes and is refused here.
    if (bytes.size() > maximumFileBytes)
        return fail(QStringLiteral("It is larger than the %1 MB a clip file can hold.").arg(maximumFileBytes / (1024 * 1024)));
    return decode(bytes, error);
}

bool SmartClipPayload::isKnownAudioFormat(const QString& format)
{
    static const QSet<QString> known{
        QStringLiteral("m4a"),  QStringLiteral("mp4"), QStringLiteral("aac"), QStringLiteral("mp3"),
        QStringLiteral("wav"),  QStringLiteral("caf"), QStringLiteral("aif"), QStringLiteral("aiff"),
        QStringLiteral("flac"), QStringLiteral("ogg"), QStringLiteral("oga"), QStringLiteral("opus"),
    };
    // The comparison is case-sensitive: "m4a" is known, "M4A" is not.
    return known.contains(format);
}

std::optional<QString> SmartClipPayload::writeAudioToTemporaryFile(const QTemporaryDir& folder) const
{
    if (!folder.isValid())
        return std::nullopt;
    return writeAudioToFolder(folder.path());
}

std::optional<QString> SmartClipPayload::writeAudioToFolder(const QString& folderPath) const
{
    if (!audioBase64 || audioBase64->isEmpty() || folderPath.isEmpty())
        return std::nullopt;
    const QString format = audioFormat.value_or(QStringLiteral("m4a"));
    if (!isKnownAudioFormat(format))
        return std::nullopt;
    // Decoding stops at the first bad character instead of skipping it. A character outside
    // Latin-1 becomes "?", which Base64 does not use, so it fails too.
    const auto decoded = QByteArray::fromBase64Encoding(audioBase64->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return std::nullopt;
    const QByteArray& bytes = decoded.decoded;
    const QString path = QDir(folderPath).filePath(QStringLiteral("clip-playback-") + uuidText(QUuid::createUuid()) + QLatin1Char('.') + format);
    QFile file(path);
    // NewOnly refuses a name that already exists instead of overwriting it. A short write counts
    // as failure, and what was written stays for the folder's owner to remove.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(bytes) != bytes.size())
        return std::nullopt;
    return path;
}

QString formatClipTime(double seconds)
{
    // NaN and the infinities are shown as "0:00".
    if (!std::isfinite(seconds))
        seconds = 0;
    const double rounded = std::round(seconds);  // halves away from zero
    // A qint64 ends near 9.22e18, and converting a larger double is undefined, so such values
    // count as 0.
    const qint64 whole = std::fabs(rounded) > 9.2e18 ? 0 : qint64(rounded);
    const qint64 minutes = whole / 60;
    const qint64 secs = whole % 60;
    // Division truncates towards zero, so -65 gives minutes -1 and seconds -5, shown as "-1:05".
    // The sign is written apart because -5 has 0 minutes, which could not carry it: "-0:05".
    if (whole < 0)
        return QStringLiteral("-%1:%2").arg(-minutes).arg(-secs, 2, 10, QLatin1Char('0'));
    // For example, 3,725 seconds gives "62:05".
    return QStringLiteral("%1:%2").arg(minutes).arg(secs, 2, 10, QLatin1Char('0'));
}

}  // namespace tanvo
