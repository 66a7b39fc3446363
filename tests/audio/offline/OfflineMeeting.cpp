/*
 * Builds synthetic meetings whose speakers and times are known, writes them as audio files and
 * scores what comes back. makeMeeting() lays the spoken clips one after another on three tracks of
 * equal length and notes when each turn is audible; writeMeetingFiles() stores the tracks, and
 * diarizationErrorRate() compares spans with the noted times. The two transcript helpers split
 * labelled text into speakers and words, so that each can be checked alone.
 */
#include "OfflineMeeting.h"

#include "audio/AudioFiles.h"
#include "audio/speech/SynthesizedSpeech.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace tanvo::test {

std::string OfflineMeeting::script() const
{
    std::string text;
    for (const auto& turn : turns)
        text += (text.empty() ? "" : " ") + turn.text;
    return text;
}

OfflineMeeting makeMeeting(const std::vector<MeetingTurn>& turns, double trailingSilence)
{
    OfflineMeeting meeting;
    std::size_t cursor = 0;
    for (const auto& turn : turns) {
        const std::vector<float> speech = synthesize(turn.voice, turn.text);
        // The pause counts from the end of the previous clip, padding included, and is cut to
        // whole samples: 0.4 s is 6400.
        cursor += std::size_t(turn.pauseBefore * 16000);
        const std::size_t end = cursor + speech.size();
        // The three tracks grow together, with silence where a channel does not speak, so one
        // index means the same moment in each.
        for (auto* track : {&meeting.microphone, &meeting.system, &meeting.merged})
            if (track->size() < end)
                track->resize(end, 0.0f);
        auto& track = turn.channel == MeetingTurn::Channel::microphone ? meeting.microphone : meeting.system;
        for (std::size_t i = 0; i < speech.size(); ++i) {
            track[cursor + i] += speech[i];
            meeting.merged[cursor + i] += speech[i];
        }
        // The scripted time of a turn is its audible part: synthesizers pad their clips.
        std::size_t first = 0, last = speech.size();
        // A clip that stays under the threshold throughout ends with first == last, a turn of no
        // length.
        while (first < last && std::abs(speech[first]) < 0.02f)
            ++first;
        while (last > first && std::abs(speech[last - 1]) < 0.02f)
            --last;
        // With the cursor at 6400 and 800 quiet samples in front, the turn starts at 7200 / 16000
        // = 0.45 s.
        meeting.turns.push_back({turn.voice, turn.text, turn.channel, double(cursor + first) / 16000.0,
                                 double(cursor + last) / 16000.0});
        cursor = end;
    }
    const std::size_t total = cursor + std::size_t(trailingSilence * 16000);
    for (auto* track : {&meeting.microphone, &meeting.system, &meeting.merged})
        track->resize(total, 0.0f);
    return meeting;
}

void writeMeetingFiles(const OfflineMeeting& meeting, const QString& folder, double channelRate)
{
    AudioFiles::writeMonoFile(folder + QStringLiteral("/mic.caf"), AudioFiles::resample(meeting.microphone, 16000, channelRate),
                              channelRate);
    AudioFiles::writeMonoFile(folder + QStringLiteral("/system.caf"), AudioFiles::resample(meeting.system, 16000, channelRate),
                              channelRate);
    M4AEncoder encoder(folder + QStringLiteral("/merged.m4a"), 16000, 1, 64000, M4AEncoder::Layout::Whole);
    encoder.write(meeting.merged.data(), meeting.merged.size());
    encoder.finish();
}

double diarizationErrorRate(const std::vector<ScriptedTurn>& reference, const std::vector<LabelledSpan>& hypothesis)
{
    constexpr double step = 0.01;
    double end = 0;
    for (const auto& turn : reference)
        end = std::max(end, turn.end);
    for (const auto& span : hypothesis)
        end = std::max(end, span.end);
    // The extra cell keeps the grid non-empty when there are no spans, and takes in a last partial
    // step.
    const auto frames = std::size_t(end / step) + 1;
    std::vector<std::string> truth(frames), guess(frames);
    for (const auto& turn : reference)
        for (auto i = std::size_t(turn.start / step); i < std::size_t(turn.end / step) && i < frames; ++i)
            truth[i] = turn.voice;
    for (const auto& span : hypothesis)
        for (auto i = std::size_t(span.start / step); i < std::size_t(span.end / step) && i < frames; ++i)
            guess[i] = span.speaker;

    std::map<std::pair<std::string, std::string>, std::size_t> overlap;
    for (std::size_t i = 0; i < frames; ++i)
        if (!truth[i].empty() && !guess[i].empty())
            ++overlap[{guess[i], truth[i]}];
    std::vector<std::pair<std::size_t, std::pair<std::string, std::string>>> ranked;
    for (const auto& [pair, count] : overlap)
        ranked.emplace_back(count, pair);
    // Sorting through reverse iterators puts the largest overlap first; equal counts are ordered
    // by the names, so the mapping is repeatable.
    std::sort(ranked.rbegin(), ranked.rend());
    std::map<std::string, std::string> mapping;
    std::set<std::string> taken;
    // For example A-x 300, B-x 200, A-y 120, B-y 50: A takes x, the next two pairs are skipped
    // because x or A is used, and B gets y.
    for (const auto& [count, pair] : ranked)
        if (!mapping.count(pair.first) && !taken.count(pair.second)) {
            mapping[pair.first] = pair.second;
            taken.insert(pair.second);
        }
    std::size_t speech = 0, errors = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        // Time without scripted speech is left out, so a label on silence costs nothing.
        if (truth[i].empty())
            continue;
        ++speech;
        const auto found = mapping.find(guess[i]);
        if (guess[i].empty() || found == mapping.end() || found->second != truth[i])
            ++errors;
    }
    return speech ? double(errors) / double(speech) : 0.0;
}

std::vector<std::string> transcriptLabels(const QString& transcript)
{
    // Multiline lets ^ match at each line start; bold text elsewhere in a line is not taken for a
    // turn.
    static const QRegularExpression label(QStringLiteral("^\\*\\*([^*]+):\\*\\* "), QRegularExpression::MultilineOption);
    std::vector<std::string> labels;
    for (auto it = label.globalMatch(transcript); it.hasNext();)
        labels.push_back(it.next().captured(1).toStdString());
    return labels;
}

std::string transcriptWords(const QString& transcript)
{
    QString text = transcript;
    // Labels go wherever they stand; simplified() then turns line breaks and runs of spaces into
    // single spaces, as in script().
    text.replace(QRegularExpression(QStringLiteral("\\*\\*[^*]+:\\*\\* ")), QString());
    return text.simplified().toStdString();
}

}  // namespace tanvo::test
