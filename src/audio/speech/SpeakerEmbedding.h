#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace tanvo::speech {

// Length of every speaker embedding this layer makes.
std::size_t speakerEmbeddingDimension();

// Speaker embedding of a clip of 16 kHz mono samples: MFCC frames (25 ms every 10 ms, 26 mel
// bands, 19 cepstra without c0) plus a pitch track; the voiced frames pooled into means and
// standard deviations (cepstra, their deltas, log pitch); projected onto the directions that tell
// voices apart (learned on a background of many voices); mapped through kernel features into a
// unit vector of speakerEmbeddingDimension() values. Absent when the clip holds less than 0.3 s
// of voiced frames. Pure and thread-safe.
std::optional<std::vector<float>> speakerEmbedding(const std::vector<float>& samples16k);

// Cosine distance 1 − cos(a, b): 0 for the same direction, at most 2. Not a number when the
// lengths differ, either vector is empty or has zero length. The embeddings are calibrated so
// that clips of one voice lie below 0.58 and clips of different voices above 0.72.
float cosineDistance(const std::vector<float>& a, const std::vector<float>& b);

// The pooled statistics before standardisation (for calibrating the background).
std::optional<std::vector<float>> rawSpeakerStatistics(const std::vector<float>& samples16k);

}  // namespace tanvo::speech
