#include "store/SentenceEmbedder.h"

#include "platform/Text.h"


#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cmath>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace tanvo {
namespace {

constexpr double wordWeight = 1.0;
constexpr double stopWordWeight = 0.2;
constexpr double pairWeight = 0.6;
constexpr double gramWeight = 0.15;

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
            current.clear();
        }
    }
    if (!current.empty())
        result.push_back(std::move(current));
    return result;
}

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
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < size; ++i) {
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

    // Feature text -> (weight, occurrences). Ordered by first appearance for a fixed sum order.
    struct Feature {
        double weight;
        int count;
    };
    std::unordered_map<std::string, size_t> positions;
    std::vector<std::pair<std::string, Feature>> features;
    const auto add = [&](std::string key, double weight) {
        const auto found = positions.find(key);
        if (found != positions.end()) {
            ++features[found->second].second.count;
            return;
        }
        positions.emplace(key, features.size());
        features.push_back({std::move(key), Feature{weight, 1}});
    };

    std::vector<std::string> content;
    for (const std::u32string& token : tokens) {
        std::string word;
        appendUtf8(word, token.data(), token.size());
        const bool isStop = stopWords().count(word) > 0;
        add("w:" + word, isStop ? stopWordWeight : wordWeight);
        if (isStop)
            continue;
        content.push_back(word);
        std::u32string padded = U"<" + token + U">";
        for (size_t n = 3; n <= 5; ++n) {
            for (size_t start = 0; start + n <= padded.size(); ++start) {
                std::string gram = "c:";
                appendUtf8(gram, padded.data() + start, n);
                add(std::move(gram), gramWeight);
            }
        }
    }
    for (size_t i = 0; i + 1 < content.size(); ++i)
        add("p:" + content[i] + " " + content[i + 1], pairWeight);

    std::vector<double> result(size_t(dimensionCount), 0.0);
    for (const auto& [key, feature] : features) {
        const std::uint64_t hash = fnv1a64(key.data(), key.size());
        const size_t index = size_t((hash ^ (hash >> 29)) % std::uint64_t(dimensionCount));
        const double weight = feature.weight * (1.0 + std::log(double(feature.count)));
        result[index] += (hash >> 63) ? -weight : weight;
    }
    double sum = 0;
    for (const double value : result)
        sum += value * value;
    if (!(sum > 0))
        return std::nullopt;
    const double scale = 1.0 / std::sqrt(sum);
    for (double& value : result)
        value = double(float(value * scale));
    return result;
}

}  // namespace tanvo
