/*
 * Stores each merge rank under one string built from both symbols, so add must fill the map before
 * apply looks up neighbouring pairs through rank and joins one pair per pass.
 */
#include "ai/runtime/Bpe.h"

#include <climits>

namespace tanvo::runtime {

std::string BpeMerges::key(std::string_view left, std::string_view right) {
    std::string joined;
    joined.reserve(left.size() + right.size() + 1);
    joined.append(left);
    joined.push_back('\x01');  // a byte no vocabulary text holds
    joined.append(right);
    return joined;
}

void BpeMerges::add(const std::string& left, const std::string& right, int rank) {
    // emplace keeps the first rank given for a pair; adding the pair again changes nothing.
    ranks_.emplace(key(left, right), rank);
}

int BpeMerges::rank(std::string_view left, std::string_view right) const {
    auto it = ranks_.find(key(left, right));
    return it == ranks_.end() ? -1 : it->second;
}

void BpeMerges::apply(std::vector<std::string>& symbols) const {
    while (symbols.size() > 1) {
        int best = INT_MAX;
        std::size_t bestIndex = 0;
        for (std::size_t i = 0; i + 1 < symbols.size(); ++i) {
            int r = rank(symbols[i], symbols[i + 1]);
            // The strict comparison keeps the leftmost of equal ranks: with only (a, b) ranked, a
            // b a b becomes ab a b, then ab ab.
            if (r >= 0 && r < best) {
                best = r;
                bestIndex = i;
            }
        }
        if (best == INT_MAX) return;
        symbols[bestIndex] += symbols[bestIndex + 1];
        symbols.erase(symbols.begin() + std::ptrdiff_t(bestIndex) + 1);
    }
}

}  // namespace tanvo::runtime
