#pragma once

#include "audio/speech/BatchRecognizer.h"

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace tanvo {

// One speaker segment of a file diarization.
struct DiarizedSpeakerSegment {
    QString id;                     // a new UUID per segment
    QString speakerId;              // the diarizer's label ("Speaker_0", ...)
    std::vector<float> embedding;   // the speaker's embedding (empty from the end-to-end presets)
    float startTimeSeconds = 0;
    float endTimeSeconds = 0;
    float qualityScore = 0;         // 0 ... 1
};

// How long each stage of a clustering diarization took, in seconds.
struct DiarizationTimings {
    double segmentationSeconds = 0;
    double embeddingSeconds = 0;
    double clusteringSeconds = 0;
};

// What a file diarization gives.
struct DiarizationResult {
    std::vector<DiarizedSpeakerSegment> segments;
    // Speaker label → embedding (filled by the clustering path only).
    std::optional<QHash<QString, std::vector<float>>> speakerDatabase;
    std::optional<DiarizationTimings> timings;
};

// One speaker turn of a channel transcript.
struct ChannelTurn {
    QString speaker;    // "You", "Remote" or a remote speaker's label
    double start = 0;   // seconds from the start of the channel file
    double end = 0;
    QString text;       // the token pieces as appended (may begin with a space)
};

// A transcript with the recognizer's times of its turns: `text` is the turns rendered as
// "**speaker:** text" blocks (or the plain recognized text when nothing could be split into
// turns, `turns` then empty), `turns` the same turns in order with their times and trimmed text.
struct TimedTranscript {
    QString text;
    std::vector<ChannelTurn> turns;
};

// What VoxwellService::transcribeFile gives.
struct FileTranscriptionResult {
    // The speaker-labelled transcript; the plain recognized text when diarization failed or
    // found no segments.
    QString transcriptText;
    speech::BatchRecognition recognition;
    // Empty after a failed diarization.
    std::vector<DiarizedSpeakerSegment> speakerSegments;
    // The labelled turns of `transcriptText` with their times; empty when it is the plain text.
    std::vector<ChannelTurn> turns;
};

}  // namespace tanvo
