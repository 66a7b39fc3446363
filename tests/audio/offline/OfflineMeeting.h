#pragma once

#include <QString>

#include <string>
#include <vector>

namespace tanvo::test {

// A meeting made of synthesized speech, laid out on a timeline the way capture records it: the
// user's turns on the microphone file, the other side's on the system file, and both summed in
// the merged file. Times are in seconds.
struct MeetingTurn {
    enum class Channel { microphone, system };
    Channel channel;
    std::string voice;   // a SynthesizedSpeech voice
    std::string text;
    double pauseBefore;  // silence before the turn starts
};

struct ScriptedTurn {
    std::string voice;
    std::string text;
    MeetingTurn::Channel channel;
    double start = 0;
    double end = 0;
};

struct OfflineMeeting {
    std::vector<ScriptedTurn> turns;
    std::vector<float> microphone;  // 16 kHz mono
    std::vector<float> system;
    std::vector<float> merged;
    double duration() const { return double(merged.size()) / 16000.0; }
    // The script's words in order (for word error rates).
    std::string script() const;
};

OfflineMeeting makeMeeting(const std::vector<MeetingTurn>& turns, double trailingSilence = 0.5);

// Writes the three tracks into `folder` as "mic.caf", "system.caf" and "merged.m4a" (AAC, as
// capture merges them); returns nothing, throws on failure. The channel files are written at
// `channelRate` (capture records them at 48 kHz), the tracks converted from 16 kHz when it differs.
void writeMeetingFiles(const OfflineMeeting& meeting, const QString& folder, double channelRate = 16000);

// Diarization error rate of hypothesis spans against the script: the share of scripted speech
// time whose speaker is missed or wrong, after mapping each hypothesis speaker to the scripted
// voice it overlaps most (a greedy one-to-one mapping). Measured on a 10 ms grid.
struct LabelledSpan {
    std::string speaker;
    double start = 0;
    double end = 0;
};
double diarizationErrorRate(const std::vector<ScriptedTurn>& reference, const std::vector<LabelledSpan>& hypothesis);

// The speaker labels of a "**Label:** text" transcript in order of their turns, and the text
// without labels.
std::vector<std::string> transcriptLabels(const QString& transcript);
std::string transcriptWords(const QString& transcript);

}  // namespace tanvo::test

