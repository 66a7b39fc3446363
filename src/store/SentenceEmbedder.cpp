/*
 * Turns a text into a fixed-length vector by hashing its words, word pairs and letter fragments
 * into signed components. The text is normalised and split into words, features are counted by
 * hash, and the counts are then spread over the vector and scaled to unit length. Nothing but the
 * constant stop-word set outlives a call, so the same text gives the same vector.
 */
#include "store/SentenceEmbedder.h"

#include "platform/Text.h"


#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cmath>
#include <string>
#include <unordered_set>

namespace tanvo {
namespace {

constexpr double wordWeight = 1.0;
constexpr double stopWordWeight = 0.2;
constexpr double pairWeight = 0.6;
constexpr double gramWeight = 0.15;

// Entries are compared with lowered words. "s" and "t" are listed because an apostrophe splits
// words: "it's" arrives as "it" and "s".
const std::unordered_set<std::string>& stopWords()
{
    static const std::unordered_set<std::string> words{
        "a", "an", "the", "and", "or", "but", "if", "then", "so", "of", "to", "in", "on", "at", "by", "for",
        "with", "from", "as", "into", "about", "is", "are", "was", "were", "be", "been", "being", "am",
        "do", "does", "did", "have", "has", "had", "i", "me", "my", "you", "your", "we", "our", "us", "he",
        "him", "his", "she", "her", "it", "its", "they", "them", "their", "this", "that", "these", "those",
        "there", "here", "what", "which", "who", "whom", "will", "would", "can", "could", "should", "shall",
        "may", "might", "must", "not", "no", "s", "t", "just", "very", "too", "also", "all", "any", "some"};
    return words;
}

// Composing comes before splitting because a separate combining accent is neither letter nor digit
// and would cut its word in two. If ICU reports a failure, the text is only lowered.
QString normalised(QStringView text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return Text::lowercased(text);
    const icu::UnicodeString source(reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size()));
    const icu::UnicodeString composed = nfc->normalize(source, status);
    if (U_FAILURE(status))
        return Text::lowercased(text);
    return Text::lowercased(QStringView(reinterpret_cast<const QChar*>(composed.getBuffer()), composed.length()));
}

// Maximal runs of letters and digits, as lists of code points.
std::vector<std::u32string> words(const QString& text)
{
    std::vector<std::u32string> result;
    std::u32string current;
    const auto codePoints = text.toUcs4();
    for (const char32_t c : codePoints) {
        if (u_isalnum(UChar32(c))) {
            current.push_back(c);
        } else if (!current.empty()) {
            result.push_back(std::move(current));
            // A moved-from string has an unspecified value, so it is emptied before the next word.
            current.clear();
        }
    }
    // A word that runs to the end of the text has no separator after it to store it.
    if (!current.empty())
        result.push_back(std::move(current));
    return result;
}

// Picks one to four bytes by the size of the code point: U+00E9 falls in the second range and
// becomes C3 A9.
void appendUtf8(std::string& out, const char32_t* codePoints, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const char32_t c = codePoints[i];
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
}

}  // namespace

std::uint64_t SentenceEmbedder::fnv1a64(const char* bytes, std::size_t size)
{
    return fnv1a64Append(0xcbf29ce484222325ull, bytes, size);
}

std::uint64_t SentenceEmbedder::fnv1a64Append(std::uint64_t hash, const char* bytes, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        // Without the unsigned cast, a byte above 0x7F could be sign-extended and disturb the
        // upper bits of the hash.
        hash ^= std::uint8_t(bytes[i]);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::optional<std::vector<double>> SentenceEmbedder::vector(QStringView text) const
{
    const std::vector<std::u32string> tokens = words(normalised(text));
    if (tokens.empty())
        return std::nullopt;

    // Features by the hash of their text, in order of first appearance (which fixes the order of
    // the sums below). Hashes are computed over the feature's bytes without building its text.
    struct Feature {
        std::uint64_t hash;
        double weight;
        int count;
    };
    std::vector<Feature> features;
    // Open addressing on the hash: slot -> position in `features` + 1 (0 is empty).
    size_t capacity = 256;
    // Doubling keeps the capacity a power of two, which the masking in add relies on. Ten words
    // ask for 400 slots and get 512.
    while (capacity < tokens.size() * 40)
        capacity *= 2;
    features.reserve(capacity / 2);
    std::vector<std::uint32_t> occupied(capacity, 0);
    // Features are told apart by hash alone. A repeat raises the count and keeps the first weight;
    // a new one takes the first empty slot found by stepping forward with wrap-around.
    const auto add = [&](std::uint64_t hash, double weight) {
        size_t slot = size_t(hash) & (capacity - 1);
        while (occupied[slot] != 0) {
            Feature& existing = features[occupied[slot] - 1];
            if (existing.hash == hash) {
                ++existing.count;
                return;
            }
            slot = (slot + 1) & (capacity - 1);
        }
        features.push_back({hash, weight, 1});
        occupied[slot] = std::uint32_t(features.size());
    };
    // The prefixes are hashed once and continued for each feature; they keep the word "cat" apart
    // from the fragment "cat".
    const std::uint64_t wordBasis = fnv1a64("w:", 2);
    const std::uint64_t pairBasis = fnv1a64("p:", 2);
    const std::uint64_t gramBasis = fnv1a64("c:", 2);

    std::vector<std::string> content;
    std::string padded;
    std::vector<size_t> offsets;  // byte offset of each code point of the padded word
    for (const std::u32string& token : tokens) {
        std::string word;
        appendUtf8(word, token.data(), token.size());
        const bool isStop = stopWords().count(word) > 0;
        add(fnv1a64Append(wordBasis, word.data(), word.size()), isStop ? stopWordWeight : wordWeight);
        // Leaving here skips the fragments and also the pair list, so "cup of tea" yields the pair
        // "cup tea".
        if (isStop)
            continue;
        padded.clear();
        offsets.clear();
        const char32_t open = U'<', close = U'>';
        // One offset per code point plus the end lets fragments be cut without splitting a
        // multi-byte character. For "cat" the padded "<cat>" has offsets 0 to 5 and gives 3 + 2 +
        // 1 = 6 fragments.
        offsets.push_back(0);
        appendUtf8(padded, &open, 1);
        for (const char32_t c : token) {
            offsets.push_back(padded.size());
            appendUtf8(padded, &c, 1);
        }
        offsets.push_back(padded.size());
        appendUtf8(padded, &close, 1);
        offsets.push_back(padded.size());
        const size_t codePoints = token.size() + 2;
        for (size_t n = 3; n <= 5; ++n) {
            for (size_t start = 0; start + n <= codePoints; ++start)
                add(fnv1a64Append(gramBasis, padded.data() + offsets[start], offsets[start + n] - offsets[start]), gramWeight);
        }
        content.push_back(std::move(word));
    }
    // Writing the bound as i + 1 avoids unsigned wrap-around when every word was a stop word.
    for (size_t i = 0; i + 1 < content.size(); ++i) {
        std::uint64_t hash = fnv1a64Append(pairBasis, content[i].data(), content[i].size());
        hash = fnv1a64Append(hash, " ", 1);
        add(fnv1a64Append(hash, content[i + 1].data(), content[i + 1].size()), pairWeight);
    }

    std::vector<double> result(size_t(dimensionCount), 0.0);
    for (const Feature& feature : features) {
        const std::uint64_t hash = feature.hash;
        // The remainder by 512 keeps just the low nine bits, so the shift mixes higher bits into
        // them first.
        const size_t index = size_t((hash ^ (hash >> 29)) % std::uint64_t(dimensionCount));
        // A single occurrence keeps its plain weight since ln 1 is 0; a pair seen three times
        // weighs 0.6 × 2.0986, about 1.26.
        const double weight = feature.weight * (1.0 + std::log(double(feature.count)));
        result[index] += (hash >> 63) ? -weight : weight;
    }
    double sum = 0;
    for (const double value : result)
        sum += value * value;
    // Opposite signs can cancel in a component, so a zero sum is possible even with words present;
    // it must not reach the division.
    if (!(sum > 0))
        return std::nullopt;
    const double scale = 1.0 / std::sqrt(sum);
    for (double& value : result)
        value = double(float(value * scale));
    return result;
}

}  // namespace tanvo
