#pragma once

// Where the matrix-vector kernels ask the cache for weights ahead of a pair of rows.

#include <cstddef>
#include <cstdint>

namespace tanvo::runtime {

// The kernels run through two consecutive rows at once, `rowBytes` apart, and fetch `distance`
// bytes ahead of their offset in each. Past a row's end the second row's fetches run on into the
// next row, the first of the next pair; the first row's would land in the second row, already
// read, so they go to the row after (the second of the next pair). Without that, rows longer than
// the distance would start every other pair with a row that nothing fetched.
inline const std::uint8_t* firstRowFetch(const std::uint8_t* first, const std::uint8_t* second, std::size_t rowBytes,
                                         std::size_t offset, std::size_t distance) {
    const std::size_t ahead = offset + distance;
    return ahead < rowBytes || second != first + rowBytes ? first + ahead : second + rowBytes + ahead;
}

}  // namespace tanvo::runtime
