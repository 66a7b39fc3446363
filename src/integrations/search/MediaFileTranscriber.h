#pragma once

// Transcription and diarization of one media file (MP3, M4A, WAV, MOV, ...): the sound is
// decoded with FFmpeg into 16 kHz mono, cut into speech stretches at pauses, each stretch is
// recognised by the speech layer and given a speaker by the distance of its voice embedding to
// the speakers met so far. Blocking; run it on a worker.

#include "audio/TranscriptFormat.h"
#include "audio/speech/SpeechModel.h"

#include <QString>

#include <memory>
#include <vector>

namespace tanvo {

struct MediaTranscription {
    QString text;                          // "**Speaker A:** ..." turns separated by a blank line
    std::vector<SpeakerSegment> segments;  // one per speaker turn, in time order
};

namespace MediaFileTranscriber {

// A stretch of speech in samples of the 16 kHz signal.
struct SpeechStretch {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Stretches where the short-time level stays above a threshold relative to the signal's loud
// frames, joined across pauses shorter than 0.6 s, at least 0.3 s long, cut every 20 s.
std::vector<SpeechStretch> speechStretches(const std::vector<float>& samples16k);

// Speakers by voice: a stretch joins the nearest speaker met so far when its embedding lies
// within `sameSpeakerDistance` of that speaker's first long stretch, else starts a new one.
inline constexpr float sameSpeakerDistance = 0.65f;

// Throws DomainError("AudioFiles") when the file cannot be decoded, SpeechError when the model
// cannot be loaded. A file without speech gives an empty transcription.
MediaTranscription transcribe(const QString& path, const speech::SpeechModel& model);

}  // namespace MediaFileTranscriber

}  // namespace tanvo
