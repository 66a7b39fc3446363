// The batch entry points of VoxwellService: one recording diarized into "Speaker A", "Speaker B"
// ...; the two channel files woven as "You" and "Remote"; and the combo of both, with the
// microphone turns checked against the enrolled voice.

#include "audio/VoxwellService.h"

#include "audio/AudioFiles.h"
#include "audio/OffMainThread.h"
#include "audio/TranscriptFormat.h"
#include "audio/speech/SpeakerEmbedding.h"
#include "platform/DomainError.h"
#include "platform/Log.h"
#include "platform/Text.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tanvo {
namespace {

// Used only to name the channel in the log lines of usableChannelSeconds; the speaker names in the
// turns come from TranscriptFormat and SpeakerLettering.
const QString micLabel = QStringLiteral("MIC");
const QString systemLabel = QStringLiteral("SYSTEM");
// A channel file of exactly this length still counts as usable, since the check is seconds >=
// minimumSeconds.
constexpr double minimumChannelSeconds = 1.0;
// The silence between two tokens that starts a new turn, in both makeChannelTurns and
// makeRemoteTurns. It must be exceeded: a token starting at 5.5 after one ending at 4.0 stays in
// the turn, one starting at 5.6 opens a new one.
constexpr double turnGapSeconds = 1.5;
// Measured between the starts of the two turns and in either direction, so the microphone turn may
// begin before or after the remote one.
constexpr double echoWindowSeconds = 2.5;
constexpr std::size_t echoMinimumWords = 3;
constexpr float echoOverlap = 0.85f;
// verifiedMicTurns reads the microphone file at this rate and also turns seconds into sample
// positions with it. The two uses must keep the same value, or the slices would be cut from the
// wrong places.
constexpr double voiceSampleRate = 16000.0;
// The share of a recorded meeting's length that holds speech on one channel or the other, at the
// least: someone is speaking for half of a meeting.
constexpr double remoteAndOwnSpeechAtLeast = 0.5;

void logVoxwell(const QString& message)
{
    Log::write(QStringLiteral("🎙️"), QStringLiteral("Voxwell"), message);
}

void logLine(const QString& line)
{
    Log::writeLine(line);
}

// U+2581 is the mark SentencePiece vocabularies put where a word begins. With it turned into a
// space, pieces can be joined without a separator: "▁hel", "lo", "▁you" give " hello you". The
// leading space stays until a caller trims the turn.
QString tokenPiece(const std::string& token)
{
    return QString::fromStdString(token).replace(QChar(0x2581), QChar(' '));
}

QString trimmed(const QString& text)
{
    return Text::trimmed(text);
}

std::vector<DiarizedSpeakerSegment> sortedByStart(std::vector<DiarizedSpeakerSegment> segments)
{
    // The stable sort keeps segments with equal starts in the order given, so the same input
    // yields the same speaker letters each time.
    std::stable_sort(segments.begin(), segments.end(), [](const auto& a, const auto& b) {
        return a.startTimeSeconds < b.startTimeSeconds;
    });
    return segments;
}

// The segment holding `time`, else the nearest by edge (earlier wins ties); null when none.
const DiarizedSpeakerSegment* segmentAt(float time, const std::vector<DiarizedSpeakerSegment>& sorted)
{
    // The returned pointer refers into the caller's vector, so it is valid only while that vector
    // lives unchanged.
    if (sorted.empty())
        return nullptr;
    // The end is exclusive: with segments 0–5 and 5–9, time 5.0 belongs to the second. Where
    // segments overlap, the one that starts first wins, because the list is sorted by start.
    for (const auto& segment : sorted)
        if (segment.startTimeSeconds <= time && time < segment.endTimeSeconds)
            return &segment;
    // For a time in a gap, the distance goes to whichever edge is closer. With segments 0–5 and
    // 8–9, time 6.0 is 1.0 from the first and 2.0 from the second, so the first is taken.
    const DiarizedSpeakerSegment* nearest = &sorted.front();
    auto distance = [time](const DiarizedSpeakerSegment& s) {
        return std::min(std::abs(time - s.startTimeSeconds), std::abs(time - s.endTimeSeconds));
    };
    float best = distance(*nearest);
    for (const auto& segment : sorted) {
        const float d = distance(segment);
        if (d < best) {
            best = d;
            nearest = &segment;
        }
    }
    return nearest;
}

// Case and punctuation are dropped so that two recognitions of the same speech can be compared. An
// apostrophe also separates: "Don't stop!" becomes "don", "t", "stop". Text without letters or
// digits gives an empty list.
QStringList echoWords(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[^\\p{L}\\p{N}]+"));
    return text.toLower().split(separators, Qt::SkipEmptyParts);
}

// Decides whether a microphone turn repeats a remote turn: the starts must be close, then the
// shorter word list must appear in the longer one, either as a run or by share of distinct words.
// Either side may be the shorter, since one recognition can catch less of the speech than the
// other.
bool isEcho(const ChannelTurn& you, const ChannelTurn& remote)
{
    if (std::abs(you.start - remote.start) > echoWindowSeconds)
        return false;
    const QStringList youWords = echoWords(you.text);
    const QStringList remoteWords = echoWords(remote.text);
    if (youWords.isEmpty() || remoteWords.isEmpty())
        return false;
    const bool youShorter = youWords.size() <= remoteWords.size();
    const QStringList& shorter = youShorter ? youWords : remoteWords;
    const QStringList& longer = youShorter ? remoteWords : youWords;
    if (std::size_t(shorter.size()) <= echoMinimumWords)
        return false;
    // The quick case: the shorter text stands in the longer one in the same order, without a gap.
    if (longer.join(QChar(' ')).contains(shorter.join(QChar(' '))))
        return true;
    // Otherwise order and repetition are ignored and the distinct words are compared. With 10
    // distinct words in the shorter text, 9 shared give 0.9 and count as an echo, while 8 give 0.8
    // and do not.
    const QSet<QString> shorterSet(shorter.begin(), shorter.end());
    const QSet<QString> longerSet(longer.begin(), longer.end());
    const float shared = float(QSet<QString>(shorterSet).intersect(longerSet).size());
    return shared / float(std::max<qsizetype>(1, shorterSet.size())) >= echoOverlap;
}

}  // namespace

// Gives each speaker id without a label the next letter, taking the number of labels so far as its
// index. The segments must be sorted by start for the letters to follow the order of first speech:
// ids x, y, x get index 0 for x and 1 for y. Labels passed in are kept and count toward the next
// index.
QHash<QString, QString> VoxwellService::letterSpeakers(const std::vector<DiarizedSpeakerSegment>& sortedSegments,
                                                       QHash<QString, QString> labels)
{
    for (const auto& segment : sortedSegments)
        if (!labels.contains(segment.speakerId))
            labels.insert(segment.speakerId, SpeakerLettering::label(int(labels.size())));
    return labels;
}

// Falls back to the first letter both when there are no segments and when the segment's speaker
// has no label, so a token never ends up without a speaker. The segments must be sorted, as
// segmentAt expects.
QString VoxwellService::speakerLabel(float time, const std::vector<DiarizedSpeakerSegment>& segments,
                                     const QHash<QString, QString>& labels)
{
    const DiarizedSpeakerSegment* segment = segmentAt(time, segments);
    if (!segment)
        return SpeakerLettering::label(0);
    return labels.value(segment->speakerId, SpeakerLettering::label(0));
}

// When no turns can be made, the recognized text is returned as it came, without speaker names.
QString VoxwellService::formatDiarizedTranscript(const QString& text, const std::vector<speech::TokenTiming>& tokenTimings,
                                                 std::vector<DiarizedSpeakerSegment> segments,
                                                 QHash<QString, QString> labels, double duration)
{
    const std::vector<ChannelTurn> turns = diarizedTurns(text, tokenTimings, std::move(segments), std::move(labels), duration);
    return turns.empty() ? text : renderTurns(turns);
}

// Puts a speaker on each token by its middle time and joins neighbours with the same label; if
// there are no tokens, or only blank ones, it estimates the word times from the duration. An empty
// result means the text could not be split by speaker, and callers then use the plain text.
std::vector<ChannelTurn> VoxwellService::diarizedTurns(const QString& text, const std::vector<speech::TokenTiming>& tokenTimings,
                                                       std::vector<DiarizedSpeakerSegment> segments,
                                                       QHash<QString, QString> labels, double duration)
{
    std::vector<ChannelTurn> turns;
    if (segments.empty())
        return turns;
    // Sorting comes first because both the lettering and the lookup in segmentAt depend on the
    // order by start.
    segments = sortedByStart(std::move(segments));
    labels = letterSpeakers(segments, std::move(labels));

    if (!tokenTimings.empty()) {
        for (const auto& token : tokenTimings) {
            // The middle of the token decides, so a token that straddles a change of speaker goes
            // to the side holding its centre: 1.2–1.6 is looked up at 1.4.
            const float time = float((token.startTime + token.endTime) / 2);
            const QString label = speakerLabel(time, segments, labels);
            if (!turns.empty() && turns.back().speaker == label) {
                turns.back().text += tokenPiece(token.token);
                turns.back().end = token.endTime;
            } else {
                turns.push_back({label, token.startTime, token.endTime, tokenPiece(token.token)});
            }
        }
        // Trimming waits until the turns are complete, because the spaces at the start of pieces
        // are what separates the words inside a turn.
        std::vector<ChannelTurn> spoken;
        for (ChannelTurn& turn : turns) {
            turn.text = trimmed(turn.text);
            if (!turn.text.isEmpty())
                spoken.push_back(std::move(turn));
        }
        if (!spoken.empty())
            return spoken;
        // The tokens held nothing but blanks, so their turns are thrown away before the even
        // spread below fills the list afresh.
        turns.clear();
    }

    // Without token times the words are spread evenly over the recording.
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    const QStringList words = text.split(whiteSpace, Qt::SkipEmptyParts);
    // Written as a negation so that a NaN duration is turned away along with zero and negative
    // ones.
    if (words.isEmpty() || !(duration > 0))
        return turns;
    // Each word gets an equal slot and is looked up at the slot's middle. For 10 words in 5
    // seconds the share is 0.5, so the word at index 3 runs from 1.5 to 2.0 and takes the speaker
    // at 1.75.
    const double share = duration / double(words.size());
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString label = speakerLabel(float(share * 0.5 + share * double(i)), segments, labels);
        const double start = share * double(i);
        if (!turns.empty() && turns.back().speaker == label) {
            turns.back().text += QChar(' ') + words[i];
            turns.back().end = start + share;
        } else {
            turns.push_back({label, start, start + share, words[i]});
        }
    }
    return turns;
}

// An empty list gives an empty string, which timedTranscript relies on to notice that nothing was
// left to show.
QString VoxwellService::renderTurns(const std::vector<ChannelTurn>& turns)
{
    QStringList lines;
    for (const auto& turn : turns)
        lines.append(TranscriptFormat::turn(turn.speaker, trimmed(turn.text)));
    return lines.join(QStringLiteral("\n\n"));
}

// Marks a transcription as running and makes sure the recognizer is ready; on failure the
// transcription state is cleared again before the error passes on.
QCoro::Task<void> VoxwellService::beginTranscription()
{
    // After a successful return the transcribing state stays on, so the caller must reach
    // endTranscription on each way out, errors included.
    setTranscribing(true);
    setTranscribeStage(QStringLiteral("Preparing models"));
    std::exception_ptr failure;
    try {
        auto preparation = prepareASR();
        co_await preparation;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        endTranscription();
        std::rethrow_exception(failure);
    }
    // Preparation can also end without an exception and still leave no recognizer; that is treated
    // as a failure, so later steps can count on m_asrManager being set.
    if (!m_asrManager) {
        endTranscription();
        throw VoxwellError::notInitialized();
    }
}

// Recognizes the file first and then diarizes it. A failed recognition ends the call with the
// error, while a failed diarization only costs the speaker names: the result then carries the
// plain text, without turns or segments.
QCoro::Task<FileTranscriptionResult> VoxwellService::transcribeFile(QString path, DiarizationModel model)
{
    auto entering = m_transcriptionGate.acquire();
    co_await entering;
    // The hold lives in the coroutine's frame, so it lasts across the awaits below and goes away
    // when the coroutine ends, whether by return or by exception.
    SerialGateHold hold(m_transcriptionGate);

    auto beginning = beginTranscription();
    co_await beginning;
    std::exception_ptr failure;

    // The stage and the log say which recognizer runs: Parakeet, or the pocketsphinx fallback.
    if (m_parakeet && m_asrManager == m_parakeet) {
        setTranscribeStage(QStringLiteral("Transcribing with Parakeet"));
        logVoxwell(QStringLiteral("Transcribing ") + QFileInfo(path).fileName() + QStringLiteral(" with Parakeet v3…"));
    } else {
        setTranscribeStage(QStringLiteral("Transcribing with pocketsphinx"));
        logVoxwell(QStringLiteral("Transcribing ") + QFileInfo(path).fileName() +
                   QStringLiteral(" with pocketsphinx en-us (Parakeet v3 unavailable)…"));
    }
    std::optional<speech::BatchRecognition> recognition;
    try {
        auto work = recognizeFile(path, AudioSource::system);
        recognition = co_await work;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        endTranscription();
        std::rethrow_exception(failure);
    }
    // Taken before the recognition is moved into the result below; the moved-from text could no
    // longer be relied on.
    const QString text = QString::fromStdString(recognition->text);
    logVoxwell(QStringLiteral("Transcription complete — ") + QString::number(Text::graphemeCount(text)) +
               QStringLiteral(" chars, confidence ") + QString::asprintf("%.1f%%", double(recognition->confidence) * 100));

    setTranscribeStage(QStringLiteral("Identifying speakers"));
    std::optional<DiarizationResult> diarization;
    // Diarization errors are kept as text rather than rethrown, since they are only logged.
    QString diarizationError;
    try {
        auto work = diarizeFile(path, model);
        diarization = co_await work;
    } catch (const DomainError& error) {
        diarizationError = error.description();
    } catch (const std::exception& error) {
        diarizationError = QString::fromUtf8(error.what());
    }

    FileTranscriptionResult result;
    result.recognition = std::move(*recognition);
    if (diarization) {
        setTranscribeStage(QStringLiteral("Formatting transcript"));
        // No labels are passed, so lettering starts at the first letter for each file. The
        // segments are copied here and moved into the result only afterwards; the order of these
        // steps must stay.
        result.turns = diarizedTurns(text, result.recognition.tokenTimings, diarization->segments, {},
                                     result.recognition.duration);
        result.transcriptText = result.turns.empty() ? text : renderTurns(result.turns);
        result.speakerSegments = std::move(diarization->segments);
    } else {
        logVoxwell(QStringLiteral("Diarization failed (") + diarizationError +
                   QStringLiteral("); returning single-speaker transcript."));
        result.transcriptText = text;
    }
    endTranscription();
    co_return result;
}

bool VoxwellService::isUsableChannelFile(const QString& path, const QString& label, double minimumSeconds)
{
    return usableChannelSeconds(path, label, minimumSeconds).has_value();
}

// Returns the length in seconds of a channel file worth transcribing, or nothing after logging why
// it is skipped. A file that cannot be opened is therefore no error: the other channel can still
// be transcribed.
std::optional<double> VoxwellService::usableChannelSeconds(const QString& path, const QString& label, double minimumSeconds)
{
    const QString name = QFileInfo(path).fileName();
    AudioFileInfo info;
    try {
        info = AudioFiles::info(path);
    } catch (const DomainError& error) {
        logLine(QStringLiteral("⚠️ Voxwell: Skipping ") + label + QStringLiteral(" channel ") + name +
                QStringLiteral(" because it could not be opened (") + error.description() + QStringLiteral(")."));
        return std::nullopt;
    }
    // Checked before the division below, so a zero rate cannot produce an infinite length that
    // would pass as long enough.
    if (!(info.sampleRate > 0)) {
        logLine(QStringLiteral("⚠️ Voxwell: Skipping ") + label + QStringLiteral(" channel ") + name +
                QStringLiteral(" because its sample rate is invalid."));
        return std::nullopt;
    }
    // For example, 8000 frames at 16000 per second are 0.5 seconds, which is too short when the
    // minimum is 1.0.
    const double seconds = double(info.frames) / info.sampleRate;
    if (seconds >= minimumSeconds)
        return seconds;
    logLine(QStringLiteral("⚠️ Voxwell: Skipping ") + label + QStringLiteral(" channel ") + name +
            QStringLiteral(" because it is only ") + QString::asprintf("%.2f", seconds) + QStringLiteral("s."));
    return std::nullopt;
}

// Cuts one channel's tokens into turns at the longer pauses, all under the same speaker. A missing
// result gives no turns. The texts keep their outer spaces here; mergeTurns trims them and drops
// the blank ones.
std::vector<ChannelTurn> VoxwellService::makeChannelTurns(const std::optional<speech::BatchRecognition>& result,
                                                          const QString& speaker)
{
    std::vector<ChannelTurn> turns;
    if (!result)
        return turns;
    // Without token times there are no pauses to cut at, so the whole text becomes a single turn
    // spanning the recording.
    if (result->tokenTimings.empty()) {
        const QString text = trimmed(QString::fromStdString(result->text));
        if (!text.isEmpty())
            turns.push_back({speaker, 0, result->duration, text});
        return turns;
    }
    double previousEnd = -std::numeric_limits<double>::infinity();
    for (const auto& token : result->tokenTimings) {
        const QString piece = tokenPiece(token.token);
        if (turns.empty() || token.startTime - previousEnd > turnGapSeconds) {
            turns.push_back({speaker, token.startTime, token.endTime, piece});
        } else {
            turns.back().text += piece;
            turns.back().end = token.endTime;
        }
        previousEnd = token.endTime;
    }
    return turns;
}

// Drops the microphone turns that repeat what another speaker said, as happens when the microphone
// picks up the loudspeakers. Turns of other speakers are never dropped, and the order is kept.
std::vector<ChannelTurn> VoxwellService::removeMicEchoTurns(const std::vector<ChannelTurn>& turns)
{
    std::vector<const ChannelTurn*> others;
    for (const auto& turn : turns)
        if (turn.speaker != TranscriptFormat::youLabel)
            others.push_back(&turn);
    // With no other speaker there is nothing to echo, so the turns go back as they are.
    if (others.empty())
        return turns;
    std::vector<ChannelTurn> output;
    for (const auto& turn : turns) {
        if (turn.speaker != TranscriptFormat::youLabel) {
            output.push_back(turn);
            continue;
        }
        if (trimmed(turn.text).isEmpty())
            continue;
        // Compared with the turns of all other speakers, not just the neighbours, since
        // overlapping speech can place another turn between an echo and its source.
        const bool echoed = std::any_of(others.begin(), others.end(), [&](const ChannelTurn* r) { return isEcho(turn, *r); });
        if (!echoed)
            output.push_back(turn);
    }
    return output;
}

QString VoxwellService::mergeAndRender(std::vector<ChannelTurn> all)
{
    return renderTurns(mergeTurns(std::move(all)));
}

// Brings the turns of both channels into time order, joins consecutive ones of the same speaker
// and then removes the echoes. Callers may pass the channels one after the other, with untrimmed
// or blank turns among them.
std::vector<ChannelTurn> VoxwellService::mergeTurns(std::vector<ChannelTurn> all)
{
    // At equal starts the stable sort keeps the order of the input, and as the callers add the
    // microphone turns first, "You" comes before the remote speaker.
    std::stable_sort(all.begin(), all.end(), [](const ChannelTurn& a, const ChannelTurn& b) { return a.start < b.start; });
    std::vector<ChannelTurn> merged;
    for (auto& turn : all) {
        // A blank turn is skipped before the speakers are compared, so it cannot split two turns
        // of the same speaker.
        const QString text = trimmed(turn.text);
        if (text.isEmpty())
            continue;
        if (!merged.empty() && merged.back().speaker == turn.speaker) {
            merged.back().text = trimmed(merged.back().text) + QChar(' ') + text;
            // The later turn may end first when the two overlap: 0–10 followed by 2–5 must still
            // end at 10.
            merged.back().end = std::max(merged.back().end, turn.end);
        } else {
            turn.text = text;
            merged.push_back(std::move(turn));
        }
    }
    // Echoes are looked for in the joined turns, so isEcho sees the full text of a run and the
    // start of its first turn.
    return removeMicEchoTurns(merged);
}

QString VoxwellService::weaveChannelTranscripts(const std::optional<speech::BatchRecognition>& micResult,
                                                const std::optional<speech::BatchRecognition>& systemResult)
{
    return renderTurns(weaveChannelTurns(micResult, systemResult));
}

std::vector<ChannelTurn> VoxwellService::weaveChannelTurns(const std::optional<speech::BatchRecognition>& micResult,
                                                           const std::optional<speech::BatchRecognition>& systemResult)
{
    std::vector<ChannelTurn> all = makeChannelTurns(micResult, TranscriptFormat::youLabel);
    for (auto& turn : makeChannelTurns(systemResult, TranscriptFormat::remoteLabel))
        all.push_back(std::move(turn));
    return mergeTurns(std::move(all));
}

// Pairs the rendered text with the turns it came from. If rendering gives nothing, the text falls
// back to the bare recognitions and the turns stay empty, which tells the caller that no speakers
// or times go with the text.
TimedTranscript VoxwellService::timedTranscript(std::vector<ChannelTurn> turns, const std::optional<speech::BatchRecognition>& micResult,
                                                const std::optional<speech::BatchRecognition>& systemResult)
{
    TimedTranscript result;
    result.text = renderTurns(turns);
    if (result.text.isEmpty())
        result.text = plainChannelTexts(micResult, systemResult);
    else
        result.turns = std::move(turns);
    return result;
}

QString VoxwellService::plainChannelTexts(const std::optional<speech::BatchRecognition>& micResult,
                                          const std::optional<speech::BatchRecognition>& systemResult)
{
    // Blank texts are left out: two silent channels give the empty text, not a blank line.
    QStringList texts;
    // The microphone text comes first, whichever channel spoke first, because there are no times
    // to order them by.
    for (const auto* result : {&micResult, &systemResult}) {
        if (*result && !Text::isBlank(QString::fromStdString((*result)->text)))
            texts.append(QString::fromStdString((*result)->text));
    }
    return texts.join(QStringLiteral("\n\n"));
}

// Steps shared by both channel modes: prepare, examine the files, recognize the usable ones. Both
// files' speech is decoded on one recognition, each file's as soon as it is converted: the
// microphone file is converted first, on all the workers, then the system file while the
// microphone's speech is decoded, and the system file's regions join the decoders' work as they
// come, so that neither channel waits for the other's last region.
QCoro::Task<VoxwellService::ChannelRecognition> VoxwellService::recognizeChannels(
    std::optional<QString> micPath, std::optional<QString> systemPath, QString logPrefix,
    std::function<void(ConvertedSamples)> systemSamplesReady)
{
    // If preparation fails, beginTranscription has already cleared the state. From here on an
    // exception caught below clears it too, while a normal return leaves it on for the caller to
    // finish.
    auto beginning = beginTranscription();
    co_await beginning;
    ChannelRecognition recognition;
    // A path that is absent or names no existing file is passed over silently; a file that exists
    // but cannot be used leaves a line in the log.
    const std::optional<double> micSeconds =
        micPath && QFileInfo::exists(*micPath) ? usableChannelSeconds(*micPath, micLabel, minimumChannelSeconds) : std::nullopt;
    const std::optional<double> systemSeconds = systemPath && QFileInfo::exists(*systemPath)
                                                    ? usableChannelSeconds(*systemPath, systemLabel, minimumChannelSeconds)
                                                    : std::nullopt;
    const bool micUsable = micSeconds.has_value();
    recognition.systemUsable = systemSeconds.has_value();
    setTranscribeStage(QStringLiteral("Transcribing channels"));
    if ((micUsable || recognition.systemUsable) && !(m_parakeet && m_asrManager == m_parakeet))
        logVoxwell(QStringLiteral("Channels are transcribed with pocketsphinx en-us (Parakeet v3 unavailable)"));
    // The microphone goes in before the system file. The feed's positions, the check for the
    // system samples and the reading of the results below all depend on that order.
    std::vector<QString> paths;
    if (micUsable) {
        logLine(logPrefix + QStringLiteral("Transcribing MIC channel: ") + QFileInfo(*micPath).fileName());
        paths.push_back(*micPath);
    }
    if (recognition.systemUsable) {
        logLine(logPrefix + QStringLiteral("Transcribing SYSTEM channel: ") + QFileInfo(*systemPath).fileName());
        paths.push_back(*systemPath);
    }
    // Two unusable channels are no error: the caller gets an empty recognition and ends up with an
    // empty transcript.
    if (paths.empty())
        co_return recognition;
    auto feed = std::make_shared<speech::RecordingFeed>(paths.size());
    // A QCoro task starts running when it is called, not when it is awaited, so the recognition is
    // already under way while the loop below converts the files. The feed is shared because both
    // sides use it.
    auto decoding = recognizeFed(feed);
    // The decoders load while the microphone file is converted, not after it: as many as the
    // speech of a meeting of this length keeps busy at the least, taking one side or the other to
    // speak for half of it. Those the files' speech needs beyond them load once it is found.
    auto preparing = prepareRecognizerFor(remoteAndOwnSpeechAtLeast * std::max(micSeconds.value_or(0), systemSeconds.value_or(0)));
    std::exception_ptr failure;
    for (std::size_t k = 0; k < paths.size(); ++k) {
        try {
            auto conversion = convertToRecognizerRate(paths[k]);
            ConvertedSamples samples = co_await conversion;
            // The feed gets the samples before they are moved on to the callback; the other way
            // round it would receive a moved-from value.
            feed->provide(k, samples);
            // The system file is the last path whenever it is usable, so the last position
            // identifies it, whether or not a microphone file came before.
            if (recognition.systemUsable && k + 1 == paths.size() && systemSamplesReady)
                systemSamplesReady(std::move(samples));
        } catch (...) {
            failure = std::current_exception();
            // The recognition ends with the failure rather than wait for the files not converted.
            feed->failRemaining(failure);
            break;
        }
    }
    try {
        co_await preparing;
    } catch (...) {
        // Decoders that could not be loaded ahead are loaded, or their failure reported, by the
        // recognition itself.
    }
    std::vector<speech::BatchRecognition> results;
    // Awaited even after a failure: the recognition's worker holds on to the feed until it ends.
    try {
        results = co_await decoding;
    } catch (...) {
        // A failure of the conversion is kept, since the error the recognition then reports is
        // only its consequence.
        if (!failure)
            failure = std::current_exception();
    }
    if (failure) {
        endTranscription();
        std::rethrow_exception(failure);
    }
    // Results are read in the order of the paths. With a single file, front and back are the same
    // element, and only the usable channel's branch takes it.
    if (micUsable)
        recognition.mic = std::move(results.front());
    if (recognition.systemUsable)
        recognition.system = std::move(results.back());
    co_return recognition;
}

// An exception from recognizeChannels may pass straight through, because the transcribing state
// has been cleared by then; only the successful path has to end it here.
QCoro::Task<TimedTranscript> VoxwellService::transcribeChannels(std::optional<QString> micPath, std::optional<QString> systemPath)
{
    auto entering = m_transcriptionGate.acquire();
    co_await entering;
    SerialGateHold hold(m_transcriptionGate);

    auto recognizing = recognizeChannels(micPath, systemPath, QStringLiteral("🎙️ Voxwell: "));
    const ChannelRecognition recognition = co_await recognizing;

    setTranscribeStage(QStringLiteral("Weaving transcripts"));
    TimedTranscript result = timedTranscript(weaveChannelTurns(recognition.mic, recognition.system), recognition.mic,
                                             recognition.system);
    endTranscription();
    co_return result;
}

// Works like transcribeChannels, but splits the system channel into lettered speakers and checks
// the microphone turns against the enrolled voice. If the remote speakers cannot be told apart,
// their speech appears under the single remote label.
QCoro::Task<TimedTranscript> VoxwellService::transcribeChannelsWithRemoteDiarization(
    std::optional<QString> micPath, std::optional<QString> systemPath, std::optional<std::vector<float>> voiceEmbedding)
{
    auto entering = m_transcriptionGate.acquire();
    co_await entering;
    SerialGateHold hold(m_transcriptionGate);

    // The remote speakers are told apart while the speech is decoded, from the samples the system
    // channel is recognized from: the file is not converted again.
    std::optional<QCoro::Task<DiarizationResult>> diarization;
    const QString systemFile = systemPath.value_or(QString());
    // Called from inside recognizeChannels once the system file is converted, so the path is set
    // by then. It captures the local task by reference, which holds because recognizeChannels is
    // awaited before that variable goes away.
    const std::function<void(ConvertedSamples)> startDiarization = [this, &diarization, systemFile](ConvertedSamples samples) {
        diarization.emplace(diarizeFile(systemFile, DiarizationModel::channelPlusSortformer, std::move(samples)));
    };
    std::exception_ptr failure;
    ChannelRecognition recognition;
    try {
        auto recognizing = recognizeChannels(micPath, systemPath, QStringLiteral("🎙️ Voxwell combo: "), startDiarization);
        recognition = co_await recognizing;
    } catch (...) {
        failure = std::current_exception();
    }

    std::vector<DiarizedSpeakerSegment> segments;
    if (diarization) {
        // After a failure the state is already cleared, and setting a stage would make the
        // transcription look active again.
        if (!failure)
            setTranscribeStage(QStringLiteral("Identifying remote speakers"));
        QString diarizationError;
        bool failed = false;
        // Awaited even after a failure of the recognition: its worker holds on to the task.
        try {
            QCoro::Task<DiarizationResult>& work = *diarization;
            auto result = co_await work;
            segments = std::move(result.segments);
        } catch (const DomainError& error) {
            failed = true;
            diarizationError = error.description();
        } catch (const std::exception& error) {
            failed = true;
            diarizationError = QString::fromUtf8(error.what());
        }
        // Segments are still empty in this case, which makes remoteSpeakerLabel give the plain
        // remote label. When the recognition failed as well, its error is the one that gets
        // reported.
        if (failed && !failure)
            logLine(QStringLiteral("⚠️ Voxwell combo: Sortformer failed on system audio (") + diarizationError +
                    QStringLiteral("); falling back to single Remote speaker."));
    }
    // No endTranscription is needed here, since recognizeChannels did it before throwing; a
    // failure of the weaving below has to do it itself.
    if (failure)
        std::rethrow_exception(failure);

    setTranscribeStage(QStringLiteral("Weaving transcripts"));
    std::vector<ChannelTurn> turns;
    try {
        auto weaving = weaveWithRemoteSpeakers(recognition.mic, recognition.system, segments, micPath, voiceEmbedding);
        turns = co_await weaving;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        endTranscription();
        std::rethrow_exception(failure);
    }
    TimedTranscript result = timedTranscript(std::move(turns), recognition.mic, recognition.system);
    endTranscription();
    co_return result;
}

// Tries the segment at or nearest to the time. Without any segments the speech belongs to the
// single remote speaker; with segments but no label for the speaker found, the first letter is
// used so that the two naming styles do not mix.
QString VoxwellService::remoteSpeakerLabel(float time, const std::vector<DiarizedSpeakerSegment>& sortedSegments,
                                           const QHash<QString, QString>& labels,
                                           const std::vector<DiarizedSpeakerSegment>& segments)
{
    if (const DiarizedSpeakerSegment* segment = segmentAt(time, sortedSegments)) {
        const QString label = labels.value(segment->speakerId);
        if (!label.isEmpty())
            return label;
    }
    return segments.empty() ? TranscriptFormat::remoteLabel : SpeakerLettering::label(0);
}

// Like makeChannelTurns, but a change of speaker also starts a new turn, even without a pause.
// Turns of the same speaker that were cut only at a pause are joined again by mergeTurns if no one
// else spoke between them.
std::vector<ChannelTurn> VoxwellService::makeRemoteTurns(const std::optional<speech::BatchRecognition>& systemResult,
                                                         const std::vector<DiarizedSpeakerSegment>& sortedSegments,
                                                         const QHash<QString, QString>& labels,
                                                         const std::vector<DiarizedSpeakerSegment>& segments)
{
    std::vector<ChannelTurn> turns;
    if (!systemResult)
        return turns;
    if (systemResult->tokenTimings.empty()) {
        const QString text = trimmed(QString::fromStdString(systemResult->text));
        // One text without token times cannot be divided, so all of it goes to the speaker found
        // at the start of the recording.
        if (!text.isEmpty())
            turns.push_back({remoteSpeakerLabel(0, sortedSegments, labels, segments), 0, systemResult->duration, text});
        return turns;
    }
    double previousEnd = -std::numeric_limits<double>::infinity();
    std::optional<QString> previousLabel;
    for (const auto& token : systemResult->tokenTimings) {
        const QString piece = tokenPiece(token.token);
        // The middle of the token is looked up, as in diarizedTurns, so both kinds of transcript
        // treat a change of speaker alike.
        const QString label =
            remoteSpeakerLabel(float((token.startTime + token.endTime) / 2), sortedSegments, labels, segments);
        if (turns.empty() || token.startTime - previousEnd > turnGapSeconds || label != previousLabel) {
            turns.push_back({label, token.startTime, token.endTime, piece});
        } else {
            turns.back().text += piece;
            turns.back().end = token.endTime;
        }
        previousEnd = token.endTime;
        previousLabel = label;
    }
    return turns;
}

QCoro::Task<std::vector<ChannelTurn>> VoxwellService::weaveWithRemoteSpeakers(std::optional<speech::BatchRecognition> micResult,
                                                             std::optional<speech::BatchRecognition> systemResult,
                                                             std::vector<DiarizedSpeakerSegment> segments,
                                                             std::optional<QString> micPath,
                                                             std::optional<std::vector<float>> voiceEmbedding)
{
    // Letters are given from the system channel's segments alone, so the first remote voice gets
    // the first letter even if the microphone spoke earlier.
    const std::vector<DiarizedSpeakerSegment> sorted = sortedByStart(segments);
    const QHash<QString, QString> labels = letterSpeakers(sorted);
    auto verification = verifiedMicTurns(micResult, micPath, voiceEmbedding);
    std::vector<ChannelTurn> all = co_await verification;
    for (auto& turn : makeRemoteTurns(systemResult, sorted, labels, segments))
        all.push_back(std::move(turn));
    co_return mergeTurns(std::move(all));
}

// Compares the voice in each microphone turn with the enrolled one and drops only the turns that
// clearly differ. Whatever cannot be judged is kept, so a missing voice, file or embedding never
// removes speech from the transcript.
QCoro::Task<std::vector<ChannelTurn>> VoxwellService::verifiedMicTurns(std::optional<speech::BatchRecognition> micResult,
                                                                      std::optional<QString> micPath,
                                                                      std::optional<std::vector<float>> voiceEmbedding)
{
    std::vector<ChannelTurn> turns = makeChannelTurns(micResult, TranscriptFormat::youLabel);
    if (turns.empty())
        co_return turns;
    if (!voiceEmbedding || voiceEmbedding->empty() || !micPath || !QFileInfo::exists(*micPath))
        co_return turns;
    const QString path = *micPath;
    const unsigned threads = workerThreadCount();
    // Reading and resampling the file runs off the main thread; the lambda holds its own copies of
    // the path and the thread count.
    auto conversion = runOffMainThread([path, threads] { return AudioFiles::readMonoSamples(path, voiceSampleRate, threads); });
    const std::vector<float> samples = co_await conversion;
    if (samples.empty())
        co_return turns;

    int accepted = 0;
    int rejected = 0;
    int inconclusive = 0;
    std::vector<ChannelTurn> kept;
    for (auto& turn : turns) {
        const std::size_t count = samples.size();
        // Times are clamped to the samples read. A turn from 2.0 to 3.5 covers samples 32000 to
        // 56000, while one past the end of the file gives first == last == count. Keeping last at
        // or above first matters because the sizes are unsigned and the subtraction below would
        // wrap around.
        const std::size_t first = std::min(count, std::size_t(std::max(0.0, turn.start * voiceSampleRate)));
        const std::size_t last = std::max(first, std::min(count, std::size_t(std::max(0.0, turn.end * voiceSampleRate))));
        // Too little sound for a verdict, so the turn is kept without being compared.
        if (last - first < voiceMinimumSliceSamples) {
            ++inconclusive;
            kept.push_back(std::move(turn));
            continue;
        }
        std::vector<float> embedding;
        bool failed = false;
        try {
            auto extraction = extractSpeakerEmbedding(
                std::vector<float>(samples.begin() + std::ptrdiff_t(first), samples.begin() + std::ptrdiff_t(last)));
            embedding = co_await extraction;
        } catch (...) {
            failed = true;
        }
        // A failed extraction becomes NaN, so it takes the same path as a distance that could not
        // be computed.
        const float distance = failed ? std::numeric_limits<float>::quiet_NaN()
                                      : speech::cosineDistance(embedding, *voiceEmbedding);
        // Must come before the comparison with the threshold: NaN <= x is false, and an
        // inconclusive turn would otherwise be rejected.
        if (!std::isfinite(distance)) {
            ++inconclusive;
            kept.push_back(std::move(turn));
        } else if (distance <= voiceAcceptanceDistance) {
            ++accepted;
            kept.push_back(std::move(turn));
        } else {
            ++rejected;
        }
    }
    logLine(QStringLiteral("🎙️ Voxwell combo experimental: mic voice verification accepted ") + QString::number(accepted) +
               QStringLiteral(", rejected ") + QString::number(rejected) + QStringLiteral(", inconclusive ") +
               QString::number(inconclusive));
    co_return kept;
}

}  // namespace tanvo
