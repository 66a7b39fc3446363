#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

class QTemporaryDir;

namespace tanvo {

// The record stored in a ".meetingclip" file: one JSON object with a moment of a meeting.
struct SmartClipPayload {
    qint64 version = 1;
    QString meetingTitle;
    QDateTime meetingDate;  // ISO 8601 text in the file
    std::optional<QString> speaker;
    double startSeconds = 0;
    double endSeconds = 0;
    QString transcript;
    QString context;
    QString note;
    std::optional<QString> audioBase64;
    std::optional<QString> audioFormat;  // the audio file's extension

    // The largest clip file read: a clip's audio is at most 64 MiB (the format's cap), which
    // Base64 makes 85⅓ MiB, and its texts come on top.
    static constexpr qint64 maximumFileBytes = qint64(100) * 1024 * 1024;

    // Decodes a clip; fails with `error` when the bytes are not JSON or a required field is
    // missing or of the wrong type.
    static std::optional<SmartClipPayload> decode(const QByteArray& bytes, QString* error);
    // Reads and decodes a clip file. Only a regular file is read (a FIFO, a device or a link to
    // one is refused before anything is read, never waited on), and only up to
    // `maximumFileBytes`. Fails with `error` saying why. Safe on a worker thread.
    static std::optional<SmartClipPayload> readFile(const QString& path, QString* error);

    // The audio extensions a clip may carry (lower case).
    static bool isKnownAudioFormat(const QString& format);

    // Writes the decoded audio to a new file "clip-playback-<UUID>.<format>" inside `folder`
    // (a private temporary folder the caller owns and removes). Gives nothing when there is no
    // audio, it is empty or not Base64, the format is not a known audio type (it names a file,
    // so it must never carry a path), or the file cannot be written. Format absent: "m4a".
    std::optional<QString> writeAudioToTemporaryFile(const QTemporaryDir& folder) const;
    // The same into the folder at `folderPath` (on a worker thread, while the folder's owner
    // stays on the main thread).
    std::optional<QString> writeAudioToFolder(const QString& folderPath) const;
};

// "m:ss" of a number of seconds rounded half away from zero; minutes are not folded into hours.
QString formatClipTime(double seconds);

}  // namespace tanvo
