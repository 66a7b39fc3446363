#pragma once

#include "audio/speech/AgglomerativeClustering.h"
#include "audio/speech/SpeechSegmentation.h"

#include <cstddef>
#include <vector>

namespace tanvo::speech {

struct DiarizationOptions {
    SegmentationOptions segmentation;
    // Speaker embeddings are taken over windows of this length every `hopSeconds` inside each
    // speech region; a region shorter than a window gives one window over the whole region.
    double windowSeconds = 1.5;
    double hopSeconds = 0.75;
    ClusteringOptions clustering;
    // After clustering, clusters whose centroids lie closer than this (cosine distance) are one
    // speaker; 0 = off.
    float centroidJoinDistance = 0.6f;
    // Windows shorter than this (short regions) are too noisy to shape the clusters: they join
    // the speaker whose mean embedding is nearest once the longer windows are clustered.
    double minimumClusteringSeconds = 1.0;
    // Segment boundaries fall on this grid (seconds); 0 = no grid.
    double frameSeconds = 0;
    // A run of one speaker shorter than this inside a region is given to its neighbour.
    double minimumTurnSeconds = 0.5;
    // Inside one continuous speech region the speaker changes only where the embedding changes
    // clearly: two neighbouring runs whose mean embeddings lie closer than this (cosine
    // distance) are one speaker, and the shorter run takes the longer one's label.
    float clearChangeDistance = 0.8f;
    // Embeddings are computed in parallel on this many threads (0 = one per hardware thread).
    unsigned threads = 0;
};

// One stretch of speech attributed to one speaker.
struct DiarizedSpan {
    int speaker = 0;        // 0, 1, ... in the order of first appearance
    double start = 0;       // seconds
    double end = 0;
    float quality = 0;      // 0 ... 1: 1 − the mean cosine distance of its windows to the speaker
};

struct Diarization {
    std::vector<DiarizedSpan> spans;  // by start time
    // One unit-length mean embedding per speaker (index = speaker).
    std::vector<std::vector<float>> speakerEmbeddings;
    double segmentationSeconds = 0;
    double embeddingSeconds = 0;
    double clusteringSeconds = 0;
};

// Who spoke when in 16 kHz mono samples: speech regions, speaker embeddings over sliding
// windows, agglomerative clustering of the windows (average linkage, cosine distance), then
// contiguous spans per speaker. Empty for a recording without speech. Pure and thread-safe.
Diarization diarizeSpeakers(const std::vector<float>& samples16k, const DiarizationOptions& options = {});

}  // namespace tanvo::speech
