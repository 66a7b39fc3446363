#pragma once

// Meeting clip files (".meetingclip"): one moment of a recorded meeting as a single UTF-8 JSON
// object with the meeting's title and date, the clip window, the transcript lines of the window,
// the transcript around it, the user's note and, when the meeting has a recording, the window's
// audio as Base64 M4A.

#include "integrations/ExportSupport.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>

namespace tanvo {

class Meeting;
struct MeetingHighlight;

struct SmartClipPayload {
    qint64 version = 1;
    QString meetingTitle;
    QDateTime meetingDate;
    std::optional<QString> speaker;
    double startSeconds = 0;
    double endSeconds = 0;
    QString transcript;
    QString context;
    QString note;
    std::optional<QString> audioBase64;
    std::optional<QString> audioFormat;

    bool operator==(const SmartClipPayload&) const = default;
};

class MacSmartClipService {
public:
    // Decoded clip audio larger than this is refused (no playback file).
    static constexpr qsizetype maxDecodedAudioBytes = 64 * 1024 * 1024;

    explicit MacSmartClipService(ExportInteraction interaction = ExportInteraction::desktop());

    // Pretty-printed, keys sorted, slashes unescaped, the date as ISO 8601 UTC text; absent
    // optional fields left out.
    static QByteArray encode(const SmartClipPayload& payload);
    // The eight required keys must be present with their types (throws `Json::DecodeError`);
    // speaker, audioBase64 and audioFormat may be missing or null; other keys are ignored.
    static SmartClipPayload decode(const QByteArray& json);

    // The window's audio as (Base64 of an M4A file, "m4a"), or nothing when the meeting has no
    // recording, the window is empty or the cut fails. The recording is copied to the private
    // temporary folder for the cut; both temporary files are removed before this returns.
    static std::optional<std::pair<QString, QString>> audioExcerpt(const Meeting& meeting, double start, double end);
    // The same cut of a copy of a recording and its stored format; safe on any thread.
    static std::optional<std::pair<QString, QString>> audioExcerpt(const QByteArray& recording, const QString& audioFormat,
                                                                   double start, double end);
    // The transcript around the window (segments within 60 s of it), or the first 800
    // characters of the transcript when the meeting has no segments.
    static QString surroundingContext(const Meeting& meeting, double start, double end);
    // "<title> — m-ss.meetingclip"
    static QString suggestedFileName(const SmartClipPayload& payload);
    // The save panel ("Export smart clip"); adds ".meetingclip" unless the name ends with it in
    // any letter case; a write error is logged and shown through the interaction's alert
    // ("Couldn't save the clip" with the error's text).
    std::optional<QString> saveClipFile(const QByteArray& data, const QString& suggestedName) const;
    // The clip's audio in a new file of the private temporary folder, or nothing when it has no
    // audio, invalid Base64, audio over the size cap, or an `audioFormat` that is not a short
    // alphanumeric extension. The caller removes the file with `releasePlaybackAudio` when done.
    static std::optional<QString> playbackAudioURL(const SmartClipPayload& payload);
    static void releasePlaybackAudio(const QString& path);
    static void removeTemporaryFiles(const QString& first, const QString& second);

    // The share action on a highlight: window of 15 s either side (within the recording),
    // transcript excerpt, audio, context, payload, file. Gives the saved location.
    std::optional<QString> shareHighlightAsClip(const Meeting& meeting, const MeetingHighlight& highlight) const;
    // Its pieces. The window: from max(t − 15, 0) to min(t + 15, the recording's length, or no
    // limit without one), t the highlight's time.
    static std::pair<double, double> highlightClipWindow(const Meeting& meeting, const MeetingHighlight& highlight);
    // The payload of a highlight's clip for that window and the audio cut (none: no audio).
    static SmartClipPayload highlightClipPayload(const Meeting& meeting, const MeetingHighlight& highlight, double start,
                                                 double end, const std::optional<std::pair<QString, QString>>& audio);
    // The window's transcript lines (segments within 5 s of it), else the highlight's text.
    static QString clipTranscriptExcerpt(const Meeting& meeting, const MeetingHighlight& highlight, double start,
                                         double end);

    // 1 to 8 ASCII letters or digits.
    static bool isSafeExtension(const QString& extension);

private:
    ExportInteraction m_interaction;
};

}  // namespace tanvo
