#pragma once

// Byte-pair merging of one pre-tokenized piece: start from its symbols and repeatedly merge the
// adjacent pair with the lowest merge rank until no ranked pair is left.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tanvo::runtime {

class BpeMerges {
public:
    void add(const std::string& left, const std::string& right, int rank);
    // -1 when the pair has no merge.
    int rank(std::string_view left, std::string_view right) const;
    // Merges `symbols` in place.
    void apply(std::vector<std::string>& symbols) const;
    std::size_t size() const { return ranks_.size(); }

private:
    static std::string key(std::string_view left, std::string_view right);
    std::unordered_map<std::string, int> ranks_;
};

}  // namespace tanvo::runtime
