/*
 * Turns one moment of a meeting into a JSON clip file, and reads such files back. Sharing computes
 * the window from the highlight's time, cuts the audio, assembles the payload, checks that its
 * times are finite, encodes it and hands it to the save panel. Playback goes the other way: the
 * Base64 audio of a payload is checked and written to a temporary file, which the caller gives
 * back through the release call. The stored interaction serves the panel and the alert; the other
 * steps work on their arguments and on temporary files.
 */
#include "integrations/MeetingClipService.h"

#include "integrations/AudioClipEncoder.h"
#include "integrations/ExportSupport.h"
#include "models/Meeting.h"
#include "platform/Dates.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/Text.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tanvo {

namespace {

// A timed line as the clip shows it, its speaker under the name the user gave the label.
QString segmentLine(const TextMap& speakerLabels, const TranscriptSegment& segment)
{
    // The labels are passed in so that a caller fetches them once for a whole transcript. A
    // segment without a speaker gives its bare text, with no ": " in front.
    return segment.speaker ? Meeting::withSpeakerName(speakerLabels, *segment.speaker) + QStringLiteral(": ") + segment.text
                           : segment.text;
}

// Truncate empties an existing file as soon as it opens, so a failure can leave an incomplete file
// at the path. Callers that write temporary files remove the path after a failure too.
bool writeFile(const QString& path, const QByteArray& data, QString* error = nullptr)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace

MacSmartClipService::MacSmartClipService(ExportInteraction interaction)
    : m_interaction(std::move(interaction))
{
}

bool MacSmartClipService::isSafeExtension(const QString& extension)
{
    // Static, so the pattern is compiled on the first call and reused. A dot or a slash has no
    // match, so "tar.gz" and "a/b" are both refused.
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9]{1,8}$"));
    return form.match(extension).hasMatch();
}

QByteArray MacSmartClipService::encode(const SmartClipPayload& payload)
{
    // Keys in sorted order; nlohmann writes "/" unescaped.
    QList<std::pair<const char*, Json::Value>> fields;
    // The sorted key order comes from the order of these appends, not from a sort: a new key has
    // to be inserted at its alphabetical place.
    if (payload.audioBase64)
        fields.append({"audioBase64", payload.audioBase64->toStdString()});
    if (payload.audioFormat)
        fields.append({"audioFormat", payload.audioFormat->toStdString()});
    fields.append({"context", payload.context.toStdString()});
    // The JSON library writes an infinite or NaN number as null, which decode could not read back
    // as a time. The caller checks both times first, as shareHighlightAsClip does.
    fields.append({"endSeconds", payload.endSeconds});
    fields.append({"meetingDate", Dates::toIso8601(payload.meetingDate).toStdString()});
    fields.append({"meetingTitle", payload.meetingTitle.toStdString()});
    fields.append({"note", payload.note.toStdString()});
    if (payload.speaker)
        fields.append({"speaker", payload.speaker->toStdString()});
    fields.append({"startSeconds", payload.startSeconds});
    fields.append({"transcript", payload.transcript.toStdString()});
    fields.append({"version", payload.version});
    QByteArray out = "{\n";
    for (qsizetype i = 0; i < fields.size(); ++i) {
        // dump() quotes and escapes the value, while the keys are plain literals that need no
        // escaping. A version of 1 gives `  "version" : 1`.
        out += "  \"" + QByteArray(fields[i].first) + "\" : " + QByteArray::fromStdString(fields[i].second.dump());
        // JSON allows no comma after the last member, so the last field gets a bare line break.
        out += i + 1 < fields.size() ? ",\n" : "\n";
    }
    out += "}";
    return out;
}

SmartClipPayload MacSmartClipService::decode(const QByteArray& json)
{
    const auto parsed = Json::parse(json);
    // Valid JSON of another kind, such as an array or a number, is refused with the same error as
    // unparsable text.
    if (!parsed || !parsed->is_object())
        throw Json::DecodeError("The clip file is not a JSON object.");
    const Json::Value& object = *parsed;
    SmartClipPayload payload;
    payload.version = Json::requireInt(object, "version");
    payload.meetingTitle = Json::requireString(object, "meetingTitle");
    payload.meetingDate = Json::requireIsoDate(object, "meetingDate");
    payload.speaker = Json::optionalString(object, "speaker");
    payload.startSeconds = Json::requireDouble(object, "startSeconds");
    payload.endSeconds = Json::requireDouble(object, "endSeconds");
    payload.transcript = Json::requireString(object, "transcript");
    payload.context = Json::requireString(object, "context");
    payload.note = Json::requireString(object, "note");
    // The audio fields are read as plain text here; their Base64, size and extension are checked
    // in playbackAudioURL, before anything is written.
    payload.audioBase64 = Json::optionalString(object, "audioBase64");
    payload.audioFormat = Json::optionalString(object, "audioFormat");
    return payload;
}

void MacSmartClipService::removeTemporaryFiles(const QString& first, const QString& second)
{
    // The results are ignored on purpose: after a failed cut the output may not exist, and
    // removing a missing file just returns false.
    QFile::remove(first);
    QFile::remove(second);
}

std::optional<std::pair<QString, QString>> MacSmartClipService::audioExcerpt(const Meeting& meeting, double start,
                                                                             double end)
{
    const auto recording = meeting.audioData();
    if (!recording)
        return std::nullopt;
    return audioExcerpt(*recording, meeting.audioFormat(), start, end);
}

std::optional<std::pair<QString, QString>> MacSmartClipService::audioExcerpt(const QByteArray& recording, const QString& format,
                                                                             double start, double end)
{
    if (recording.isEmpty())
        return std::nullopt;
    // Written as a negated "less than" so that a NaN bound is refused along with an empty or
    // reversed window; 30 to 30 gives nothing.
    if (!(start < end))
        return std::nullopt;
    // The stored format names a file here, so only a plain extension is used; FFmpeg finds
    // the real container from the bytes either way.
    const QString extension = isSafeExtension(format) ? format : QStringLiteral("m4a");
    const QString input = ExportSupport::uniqueTemporaryPath(QStringLiteral("clip-input-"), extension);
    const QString output = ExportSupport::uniqueTemporaryPath(QStringLiteral("clip-output-"), QStringLiteral("m4a"));
    // Both names are needed before the recording is written, so that this early return leaves no
    // file behind.
    if (input.isEmpty() || output.isEmpty())
        return std::nullopt;
    std::optional<std::pair<QString, QString>> result;
    // The cut runs only after the whole recording was written. exportExcerpt reports trouble
    // through a result that tests true, hence the "!". Negative bounds are raised to 0: a window
    // of -5 to 10 is cut as 0 to 10.
    if (writeFile(input, recording)
        && !AudioClipEncoder::exportExcerpt(input, output, std::max(start, 0.0), std::max(end, 0.0))) {
        QFile file(output);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            if (!bytes.isEmpty())
                result = std::pair{QString::fromLatin1(bytes.toBase64()), QStringLiteral("m4a")};
        }
    }
    // Success and failure both pass through here once the paths exist. The audio is already in
    // memory by then, so the files can go.
    removeTemporaryFiles(input, output);
    return result;
}

QString MacSmartClipService::surroundingContext(const Meeting& meeting, double start, double end)
{
    const auto segments = meeting.transcriptSegments();
    if (segments.isEmpty())
        return Text::graphemePrefix(meeting.transcriptWithSpeakerNames(), 800);
    const TextMap labels = meeting.speakerLabels();
    QStringList lines;
    // A segment must lie wholly inside the widened window. For a clip of 100 to 130 s that is 40
    // to 190 s, so a segment from 35 to 45 s is left out although it overlaps. When none fits, the
    // context is empty.
    for (const auto& segment : segments)
        if (segment.startTime >= start - 60 && segment.endTime <= end + 60)
            lines.append(segmentLine(labels, segment));
    return lines.join(u'\n');
}

QString MacSmartClipService::clipTranscriptExcerpt(const Meeting& meeting, const MeetingHighlight& highlight,
                                                   double start, double end)
{
    const TextMap labels = meeting.speakerLabels();
    QStringList lines;
    // The same containment test with a 5 s margin: for 100 to 130 s, segments must lie within 95
    // to 135 s. One running from 90 to 140 s does not qualify.
    for (const auto& segment : meeting.transcriptSegments())
        if (segment.startTime >= start - 5 && segment.endTime <= end + 5)
            lines.append(segmentLine(labels, segment));
    // Also reached when the meeting has no segments at all, so the clip still carries the
    // highlight's own words.
    return lines.isEmpty() ? Meeting::withSpeakerNames(labels, highlight.text) : lines.join(u'\n');
}

QString MacSmartClipService::suggestedFileName(const SmartClipPayload& payload)
{
    QString title = payload.meetingTitle;
    // A separator left in the title would be read as a folder in the suggested path.
    title.replace(u'/', u'-');
    title.replace(u'\\', u'-');
    title.replace(u':', u'-');
    // Leading dots would make the saved clip a hidden file.
    title = Text::trimmed(ExportSupport::withoutLeadingDots(title));
    if (title.isEmpty())
        title = QStringLiteral("Meeting clip");
    // Converting a double outside the range of qint64 is undefined in C++, so the value is brought
    // well within it first.
    const double start = std::clamp(payload.startSeconds, double(std::numeric_limits<qint64>::min() / 2),
                                    double(std::numeric_limits<qint64>::max() / 2));
    const qint64 seconds = qint64(std::trunc(std::isfinite(start) ? start : 0));
    const qint64 minutes = seconds / 60;
    const qint64 rest = seconds - 60 * minutes;
    // A start of 125.9 s is cut to 125, which is 2 minutes and 5 seconds, giving "2-05". The
    // numbers are filled into the suffix alone, so a "%1" in the title is not taken for a
    // placeholder.
    return ExportSupport::fileNameWithin({}, title, QStringLiteral(" — %1-%2.meetingclip").arg(minutes).arg(rest, 2, 10, QChar(u'0')));
}

std::optional<QString> MacSmartClipService::saveClipFile(const QByteArray& data, const QString& suggestedName) const
{
    auto path = m_interaction.savePanel({QStringLiteral("Export smart clip"),
                                         QStringLiteral("Choose where to save the .meetingclip file"), suggestedName,
                                         QString(), true, true});
    if (!path || path->isEmpty())
        return std::nullopt;
    // The suffix is added, not exchanged: "talk.txt" becomes "talk.txt.meetingclip", while
    // "talk.MEETINGCLIP" stays as typed. The returned path includes the addition.
    if (QFileInfo(*path).suffix().toLower() != QLatin1String("meetingclip"))
        *path += QStringLiteral(".meetingclip");
    QString error;
    if (!writeFile(*path, data, &error)) {
        Log::write(u"⚠️", u"MacSmartClipService", QStringLiteral("write failed: ") + error);
        // Shown too: a clip the user asked for must not vanish without a word.
        m_interaction.alert(AlertStyle::warning, QStringLiteral("Couldn't save the clip"), error);
        return std::nullopt;
    }
    return path;
}

std::optional<QString> MacSmartClipService::playbackAudioURL(const SmartClipPayload& payload)
{
    if (!payload.audioBase64 || payload.audioBase64->isEmpty())
        return std::nullopt;
    // Base64 grows the bytes by 4/3: refuse before decoding anything larger than the cap.
    if (payload.audioBase64->size() / 4 * 3 > maxDecodedAudioBytes + 3)
        return std::nullopt;
    // Without the abort option Qt skips invalid characters and decodes the rest, so damaged audio
    // would pass as good.
    const auto decoded = QByteArray::fromBase64Encoding(payload.audioBase64->toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // The estimate above leaves 3 bytes of slack for padding, so the exact size is compared once
    // it is known.
    if (!decoded || decoded.decoded.isEmpty() || decoded.decoded.size() > maxDecodedAudioBytes)
        return std::nullopt;
    // A non-ASCII character would have been mangled by toLatin1 and may still decode: compare.
    if (QString::fromLatin1(payload.audioBase64->toLatin1()) != *payload.audioBase64)
        return std::nullopt;
    // A payload without a format is taken as "m4a", the one format audioExcerpt produces.
    const QString extension = payload.audioFormat.value_or(QStringLiteral("m4a"));
    if (!isSafeExtension(extension))
        return std::nullopt;
    const QString path = ExportSupport::uniqueTemporaryPath(QStringLiteral("clip-playback-"), extension);
    if (path.isEmpty() || !writeFile(path, decoded.decoded)) {
        QFile::remove(path);
        return std::nullopt;
    }
    return path;
}

void MacSmartClipService::releasePlaybackAudio(const QString& path)
{
    // Only files this service made in its own folder are removed.
    const QString folder = ExportSupport::privateTemporaryFolder();
    const QFileInfo info(path);
    // The folder and the name prefix must both match. The prefix keeps "clip-input-" and
    // "clip-output-" files, which a cut may still be using, out of reach of this call.
    if (!folder.isEmpty() && info.absolutePath() == QFileInfo(folder).absoluteFilePath()
        && info.fileName().startsWith(QStringLiteral("clip-playback-")))
        QFile::remove(path);
}

std::pair<double, double> MacSmartClipService::highlightClipWindow(const Meeting& meeting, const MeetingHighlight& highlight)
{
    const double t = highlight.timestamp;
    // With no known length the limit is infinity, so the minimum below picks t + 15.
    const double duration = meeting.audioDuration().value_or(std::numeric_limits<double>::infinity());
    // A highlight at 5 s gives 0 to 20. At 100 s in a recording of 105 s it gives 85 to 105. At
    // 130 s in that recording it gives 115 to 105, a reversed window for which audioExcerpt
    // returns nothing.
    return {std::max(t - 15, 0.0), std::min(t + 15, duration)};
}

SmartClipPayload MacSmartClipService::highlightClipPayload(const Meeting& meeting, const MeetingHighlight& highlight,
                                                           double start, double end,
                                                           const std::optional<std::pair<QString, QString>>& audio)
{
    SmartClipPayload payload;
    payload.version = 1;
    payload.meetingTitle = meeting.title();
    payload.meetingDate = meeting.startTime().value_or(meeting.createdAt());
    payload.startSeconds = start;
    payload.endSeconds = end;
    payload.transcript = clipTranscriptExcerpt(meeting, highlight, start, end);
    payload.context = surroundingContext(meeting, start, end);
    payload.note = highlight.note;
    // Data and format are set together or not at all. The speaker is left unset, so encode omits
    // its key.
    if (audio) {
        payload.audioBase64 = audio->first;
        payload.audioFormat = audio->second;
    }
    return payload;
}

std::optional<QString> MacSmartClipService::shareHighlightAsClip(const Meeting& meeting,
                                                                 const MeetingHighlight& highlight) const
{
    const auto [start, end] = highlightClipWindow(meeting, highlight);
    // Missing audio is no error here: the clip is then saved with its text alone.
    const auto audio = audioExcerpt(meeting, start, end);
    const SmartClipPayload payload = highlightClipPayload(meeting, highlight, start, end, audio);
    if (!std::isfinite(payload.startSeconds) || !std::isfinite(payload.endSeconds))
        return std::nullopt;  // JSON has no number for these: the clip cannot be encoded
    return saveClipFile(encode(payload), suggestedFileName(payload));
}

}  // namespace tanvo
