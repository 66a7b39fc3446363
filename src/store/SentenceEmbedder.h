#pragma once

// Sentence embeddings for the vector store.
//
// `SentenceEmbedding` is the one interface the store asks for vectors; a learned model can take
// the place of `SentenceEmbedder` behind it without touching callers. Vectors of one model all
// have `dimension()` components and their cosine similarity grows with closeness of meaning.
//
// `SentenceEmbedder` is a deterministic English sentence embedding of 512 dimensions without
// any model file. Stored vectors depend on every detail below, so none of it may change without
// re-embedding the store:
//   1. The text is put in Unicode NFC and lower-cased (full case mapping, root locale).
//   2. Words are maximal runs of letters and digits. A small list of English function words
//      ("the", "is", "and", ...) are stop words.
//   3. Features, each a UTF-8 text hashed with FNV-1a 64 (offset basis 0xcbf29ce484222325,
//      prime 0x100000001b3):
//        "w:" + word                      weight 1.0 (0.2 for a stop word)
//        "p:" + word + " " + next word    weight 0.6, adjacent words once stop words are dropped
//        "c:" + n-gram                    weight 0.15, every 3-, 4- and 5-code-point window of
//                                         "<" + word + ">" for words that are not stop words
//   4. A feature seen t times weighs weight × (1 + ln t) (sublinear term frequency).
//   5. Signed hashing: with h the feature's hash, component (h ^ (h >> 29)) mod 512 receives
//      + the weight when bit 63 of h is 0, − the weight otherwise.
//   6. The vector is scaled to unit Euclidean length, and each component is rounded to the
//      nearest single-precision value (so the in-memory index can hold it in 32 bits exactly).
// A text without any word has no vector.

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tanvo {

class SentenceEmbedding {
public:
    virtual ~SentenceEmbedding() = default;
    // The number of components of every vector.
    virtual int dimension() const = 0;
    // The text's vector, or nothing when the model cannot embed it. Safe on any thread.
    virtual std::optional<std::vector<double>> vector(QStringView text) const = 0;
};

class SentenceEmbedder final : public SentenceEmbedding {
public:
    static constexpr int dimensionCount = 512;

    int dimension() const override { return dimensionCount; }
    std::optional<std::vector<double>> vector(QStringView text) const override;

    // FNV-1a 64 of the bytes.
    static std::uint64_t fnv1a64(const char* bytes, std::size_t size);
    // Continues a hash over more bytes: fnv1a64Append(fnv1a64(a), b) == fnv1a64(a + b).
    static std::uint64_t fnv1a64Append(std::uint64_t hash, const char* bytes, std::size_t size);
};

}  // namespace tanvo
