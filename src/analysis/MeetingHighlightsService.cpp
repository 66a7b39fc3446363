/*
 * Turns a meeting's transcript into a short list of timed highlights by asking the language model,
 * and stores them on the meeting. `generateHighlights` drives the work: it estimates the meeting's
 * length, writes the transcript with time marks, sends both prompts, and has `parseHighlights`
 * decode and clean the answer on a worker. The ids given there are hashes of the meeting and the
 * highlight's content, which is how a later run tells its own earlier highlights from the user's.
 * Progress is kept in a flag and a status text that change through `setState`.
 */
#include "analysis/MeetingHighlightsService.h"

#include "ai/MLXService.h"
#include "analysis/ModelAnswer.h"
#include "analysis/ModelAnswerJson.h"
#include "models/HorizontalSpace.h"
#include "models/Meeting.h"
#include "platform/Dates.h"
#include "platform/DomainError.h"
#include "platform/MemoryRelease.h"
#include "platform/Text.h"
#include "platform/WorkerPool.h"
#include "store/DataContext.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>

namespace tanvo {
namespace {

std::atomic<MeetingHighlightsService*> sharedInstance{nullptr};

// An answer past this many characters (a megabyte and more, far beyond twelve highlights) has
// its decode's memory handed back once read.
constexpr qsizetype largeAnswerLength = qsizetype(1) << 20;

// Namespace of the name-based ids of generated highlights.
const QUuid generatedHighlightNamespace(QStringLiteral("{6b1d7a52-2f7e-4c53-9a0e-3f4f1b8c9d21}"));

// The id depends only on the meeting and the content, so the same highlight gets the same id on
// every run. Changing the field order, the separator or the three decimals yields other ids, and
// `isGenerated` would no longer recognise highlights already stored.
QUuid generatedHighlightId(const QUuid& meetingId, const MeetingHighlight& highlight)
{
    // The separator keeps neighbouring fields apart: text "ab" with note "c" and text "a" with
    // note "bc" would otherwise give the same name and so the same id.
    const QString name = meetingId.toString(QUuid::WithoutBraces) + u'\x1f' + QString::number(highlight.timestamp, 'f', 3) + u'\x1f'
        + rawValue(highlight.highlightType) + u'\x1f' + highlight.text + u'\x1f' + highlight.note;
    return QUuid::createUuidV5(generatedHighlightNamespace, name.toUtf8());
}

}  // namespace

MeetingHighlightsService::MeetingHighlightsService(MLXService& mlxService, QObject* parent) : QObject(parent), m_mlx(mlxService) {}

MeetingHighlightsService& MeetingHighlightsService::shared()
{
    // An installed service wins over the fallback. The fallback is made once, at the first call
    // that finds none installed, and is never deleted.
    if (MeetingHighlightsService* service = sharedInstance.load())
        return *service;
    static MeetingHighlightsService* fallback = new MeetingHighlightsService(MLXService::shared());
    return *fallback;
}

// Takes no ownership: whoever installs a service must clear it with null before destroying it,
// after which `shared` goes back to the fallback. References handed out earlier still point to the
// old service.
void MeetingHighlightsService::installShared(MeetingHighlightsService* service)
{
    sharedInstance.store(service);
}

QString MeetingHighlightsService::errorDescription(HighlightsError error)
{
    switch (error) {
    case HighlightsError::emptyTranscript:
        return QStringLiteral("This meeting has no transcript to mine for highlights.");
    case HighlightsError::noModelLoaded:
        return QStringLiteral("No AI model is available. Download a local model or configure OpenRouter in Settings.");
    // Leaves the switch for the return below it, so a value outside the named cases also gets a
    // text.
    case HighlightsError::parsingFailed:
        break;
    }
    return QStringLiteral("The model's response couldn't be parsed into highlights.");
}

// Each signal goes out only on a real change and after its member is set, so a slot reads the new
// value. The flag comes first: a slot on `isGeneratingChanged` still sees the previous status.
void MeetingHighlightsService::setState(bool generating, const QString& status)
{
    if (m_isGenerating != generating) {
        m_isGenerating = generating;
        emit isGeneratingChanged();
    }
    if (m_status != status) {
        m_status = status;
        emit statusChanged();
    }
}

double MeetingHighlightsService::meetingLength(const Meeting& meeting)
{
    // A stored duration of zero or less counts as unknown and falls through to the next source.
    if (const auto duration = meeting.audioDuration(); duration && *duration > 0)
        return *duration;
    // Relies on the segments being in time order, since only the last one is looked at.
    if (const QList<TranscriptSegment> segments = meeting.transcriptSegments(); !segments.isEmpty())
        return segments.last().endTime;
    if (meeting.startTime() && meeting.endTime() && *meeting.endTime() > *meeting.startTime())
        return double(meeting.startTime()->msecsTo(*meeting.endTime())) / 1000.0;
    const qsizetype words = Text::trimmed(meeting.transcriptWithSpeakerNames())
                                .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)
                                .size();
    if (words < 150)
        return 60;
    // The division is on integers, so partial blocks of 150 words are dropped: 449 words give 2
    // blocks, or 120 seconds.
    return double(words / 150) * 60;
}

QString MeetingHighlightsService::timeStamp(double seconds)
{
    // Zero, negative, infinite and NaN input all become 0, because converting a non-finite double
    // to an integer is undefined.
    const qint64 whole = seconds > 0 && std::isfinite(seconds) ? qint64(seconds) : 0;
    // Minutes are not wrapped into hours: 3725 seconds read "62:05".
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QChar(u'0'));
}

// Writes one line per segment with its real start time. Without segments it falls back to the
// plain text and spreads the lines evenly over `length`, so the times are then estimates.
QString MeetingHighlightsService::timestampedTranscript(const Meeting& meeting, double length)
{
    QStringList lines;
    const QList<TranscriptSegment> segments = meeting.transcriptSegments();
    if (!segments.isEmpty()) {
        const auto names = meeting.speakerLabels();
        for (const TranscriptSegment& segment : segments) {
            QString speaker = trimmedOfHorizontalSpace(segment.speaker.value_or(QStringLiteral("Speaker")));
            // A label without an assigned name stays as it is. The lookup uses the trimmed label,
            // so stray spaces around it do not hide the name.
            if (const auto named = names.constFind(speaker); named != names.constEnd())
                speaker = *named;
            lines.append(u'[' + timeStamp(segment.startTime) + QStringLiteral("] ") + speaker + QStringLiteral(": ")
                         + Text::trimmed(segment.text));
        }
        return lines.join(u'\n');
    }
    QStringList pieces;
    for (const QString& piece : Text::trimmed(meeting.transcriptWithSpeakerNames()).split(u'\n')) {
        const QString trimmedPiece = Text::trimmed(piece);
        if (!trimmedPiece.isEmpty())
            pieces.append(trimmedPiece);
    }
    // With a length of 600 seconds and four lines the marks are 0:00, 2:30, 5:00 and 7:30. An
    // empty list never reaches the division.
    for (qsizetype at = 0; at < pieces.size(); ++at)
        lines.append(u'[' + timeStamp(length / double(pieces.size()) * double(at)) + QStringLiteral("] ") + pieces.at(at));
    return lines.join(u'\n');
}

QString MeetingHighlightsService::systemPrompt()
{
    // The key names and type words here are what `parseHighlights` reads, so a change to either
    // has to be made in both.
    return QStringLiteral(
        "You scan meeting transcripts and surface the 5–12 most important moments. For each highlight, return:\n"
        "- timestamp_seconds: integer seconds from meeting start   (must be present in the transcript and within the meeting's duration).\n"
        "- type: one of \"important\", \"decision\", \"action_item\",   \"question\", \"insight\".\n"
        "- text: a concise quote or paraphrase of the moment   (max 180 characters).\n"
        "- note: optional one-line explanation of why this matters   (max 140 characters, may be empty).\n"
        "\n"
        "Respond with **only** a JSON object of the shape:\n"
        "{\"highlights\": [ {...}, {...} ]}\n"
        "No markdown fences, no preamble, no trailing text.\n"
        "\n"
        "Bias the selection toward decisions, commitments, unresolved questions, and surprising insights. Avoid small talk, scheduling chitchat, and pure summaries.");
}

QString MeetingHighlightsService::userPrompt(const QString& timestampedTranscript, double length)
{
    // Whole minutes, rounded down but at least 1: both 59 and 119 seconds are announced as 1
    // minute.
    const qint64 minutes = std::max<qint64>(1, qint64(length / 60));
    QString transcript = timestampedTranscript;
    // A long transcript keeps its first 8000 and last 3500 characters around a marker. The cut may
    // fall inside a line, since it counts characters and not lines.
    if (Text::graphemeCount(transcript) > 12000)
        transcript = Text::graphemePrefix(timestampedTranscript, 8000) + QStringLiteral("\n\n[…transcript trimmed in the middle…]\n\n")
            + Text::graphemeSuffix(timestampedTranscript, 3500);
    return QStringLiteral("Meeting duration: ~%1 minutes\nTranscript (with timestamps in [mm:ss] format):\n\n").arg(minutes) + transcript;
}

QList<MeetingHighlight> MeetingHighlightsService::parseHighlights(const QString& answer, const Meeting& meeting, double length)
{
    return parseHighlights(answer, meeting.id(), length);
}

// Works in two passes: the first decodes the answer and accepts it whole or not at all, the second
// cleans what was decoded. An empty list therefore means either an unreadable answer or one with
// nothing usable in it.
QList<MeetingHighlight> MeetingHighlightsService::parseHighlights(const QString& answer, const QUuid& meetingId, double length)
{
    const auto data = extractJSONObjectData(stripThinkBlocks(answer));
    if (!data)
        return {};
    struct Entry {
        qint64 second;
        QString type;
        QString text;
        QString note;
    };
    QList<Entry> entries;
    try {
        // A missing key, an item that is not an object and malformed text all make the library
        // throw, and the catch below turns each into an empty result.
        const auto json = nlohmann::json::parse(data->constData(), data->constData() + data->size());
        const auto& list = json.at("highlights");
        if (!list.is_array())
            return {};
        for (const auto& item : list) {
            const auto& second = item.at("timestamp_seconds");
            const auto& type = item.at("type");
            const auto& text = item.at("text");
            // One bad item rejects the whole answer. A time written as 12.5 or as "12" is not an
            // integer and counts as bad.
            if (!second.is_number_integer() || !type.is_string() || !text.is_string())
                return {};
            Entry entry{second.get<qint64>(), QString::fromStdString(type.get<std::string>()),
                        QString::fromStdString(text.get<std::string>()), QString()};
            // The note may be absent or null, which leaves it empty; any other value that is not
            // text rejects the answer.
            if (const auto note = item.find("note"); note != item.end() && !note->is_null()) {
                if (!note->is_string())
                    return {};
                entry.note = QString::fromStdString(note->get<std::string>());
            }
            entries.append(entry);
        }
    } catch (const std::exception&) {
        return {};
    }

    // Never negative, which the clamp below needs, as its lower bound must not exceed its upper
    // one.
    const qint64 lastSecond = length > 0 && std::isfinite(length) ? qint64(length) : 0;
    QSet<qint64> usedWindows;
    QList<MeetingHighlight> highlights;
    for (const Entry& entry : entries) {
        const qint64 second = std::clamp<qint64>(entry.second, 0, lastSecond);
        // Seconds 10 to 14 share window 2 and 15 opens window 3. Clamping comes first, so in a
        // meeting of 100 seconds the times 400 and 900 both become 100 and only the first is kept.
        const qint64 window = second / 5;
        if (usedWindows.contains(window))
            continue;
        // The window is taken before the text is checked, so an entry with blank text uses it up
        // as well.
        usedWindows.insert(window);
        const QString text = Text::trimmed(entry.text);
        if (text.isEmpty())
            continue;
        MeetingHighlight highlight;
        highlight.timestamp = double(second);
        highlight.text = Text::graphemePrefix(text, 220);
        highlight.note = Text::graphemePrefix(Text::trimmed(entry.note), 180);
        // An unknown type word does not cost the highlight; it is filed as important.
        highlight.highlightType = highlightTypeFromRaw(entry.type).value_or(MeetingHighlight::HighlightType::important);
        highlight.createdAt = Dates::now();
        highlights.append(highlight);
    }
    std::stable_sort(highlights.begin(), highlights.end(),
                     [](const MeetingHighlight& first, const MeetingHighlight& second) { return first.timestamp < second.timestamp; });
    // Cut after sorting, so the earliest ones in the meeting are kept, not the first in the
    // answer.
    highlights = highlights.mid(0, highlightLimit);
    // Only the kept ones get their id: a hash of each text an answer of thousands holds.
    for (MeetingHighlight& highlight : highlights)
        highlight.id = generatedHighlightId(meetingId, highlight);
    return highlights;
}

bool MeetingHighlightsService::isGenerated(const MeetingHighlight& highlight, const Meeting& meeting)
{
    // Recomputes the id from the current content. A generated highlight whose text, note, type or
    // time was changed afterwards no longer matches and is treated as the user's own.
    return highlight.id == generatedHighlightId(meeting.id(), highlight);
}

QCoro::Task<QList<MeetingHighlight>> MeetingHighlightsService::generateHighlights(std::shared_ptr<Meeting> meeting, DataContext* context)
{
    if (Text::isBlank(meeting->transcriptWithSpeakerNames()))
        throw DomainError(errorDomain, int(HighlightsError::emptyTranscript), errorDescription(HighlightsError::emptyTranscript));
    if (!m_mlx.hasAvailableModel())
        throw DomainError(errorDomain, int(HighlightsError::noModelLoaded), errorDescription(HighlightsError::noModelLoaded));

    // Set only after both checks, so a refused call leaves the state untouched.
    setState(true, QStringLiteral("Preparing transcript…"));
    const double length = meetingLength(*meeting);
    const QString transcript = timestampedTranscript(*meeting, length);
    setState(true, QStringLiteral("Detecting key moments…"));
    GenerationSettings settings;
    settings.maxTokens = shortAnswerTokenLimit();
    settings.temperature = 0.2;
    settings.topP = 0.9;
    settings.repetitionPenalty = 1.05;
    QString answer;
    try {
        auto call = collectModelAnswer(m_mlx, systemAndUserMessages(systemPrompt(), userPrompt(transcript, length)), settings);
        answer = co_await std::move(call);
    } catch (...) {
        // Clears the progress before passing the model's error on; otherwise the service would go
        // on showing a run that has ended.
        setState(false, QString());
        throw;
    }
    setState(true, QStringLiteral("Saving highlights…"));
    // The answer is decoded and cleaned on a worker: one of thousands of highlights held the
    // window for the whole decode, although only twelve are kept.
    QPointer<MeetingHighlightsService> self(this);
    // The worker gets copies of the answer, the id and the length, never the meeting, which
    // belongs to the main thread.
    QFuture<QList<MeetingHighlight>> parsing = QtConcurrent::run(WorkerPool::shared(), [answer, meetingId = meeting->id(), length] {
        QList<MeetingHighlight> kept = parseHighlights(answer, meetingId, length);
        // What the decode of a long answer freed stays in the worker's heap unless handed back.
        if (answer.size() > largeAnswerLength)
            MemoryRelease::returnFreedMemory();
        return kept;
    });
    const QList<MeetingHighlight> generated = co_await std::move(parsing);
    // The service may have been destroyed during the wait. Its members are then off limits, so the
    // result is returned without being stored.
    if (!self)
        co_return generated;
    // Checked before anything is written, so a failed run leaves the meeting's earlier highlights
    // in place.
    if (generated.isEmpty()) {
        setState(false, QString());
        throw DomainError(errorDomain, int(HighlightsError::parsingFailed), errorDescription(HighlightsError::parsingFailed));
    }

    // Highlights the user marked during the meeting (the co-pilot's) are not the model's to
    // replace; only the earlier generated ones go.
    QList<MeetingHighlight> stored;
    for (const MeetingHighlight& highlight : meeting->highlights()) {
        if (!isGenerated(highlight, *meeting))
            stored.append(highlight);
    }
    // The kept highlights go first and the sort is stable, so at equal times the user's own
    // precede the generated ones.
    stored += generated;
    std::stable_sort(stored.begin(), stored.end(),
                     [](const MeetingHighlight& first, const MeetingHighlight& second) { return first.timestamp < second.timestamp; });
    meeting->setHighlights(stored);
    meeting->setUpdatedAt(Dates::now());
    if (context) {
        try {
            context->save();
        } catch (const std::exception&) {
            // The highlights stay on the meeting; the next save writes them.
        }
    }
    setState(false, QString());
    co_return generated;
}

}  // namespace tanvo
