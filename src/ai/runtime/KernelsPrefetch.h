#pragma once

// Where the matrix-vector kernels ask the cache for weights ahead of a tile of rows.

#include <cstddef>
#include <cstdint>

namespace tanvo::runtime {

// The kernels run through `tileRows` consecutive rows at once, `rowBytes` apart, and fetch
// `distance` bytes ahead of their offset in each. Past a row's end its fetches would land in the
// next row of the same tile, already being read, so they go on into the same row of the next
// tile instead; rows shorter than the distance fetch the next tile's row at their own offset
// (one tile ahead), so that every line of the next tile is asked for once. Without that, rows
// shorter than the distance would start every tile with rows that nothing fetched.
inline const std::uint8_t* tileRowFetch(const std::uint8_t* row, std::size_t rowBytes, int tileRows, std::size_t offset,
                                        std::size_t distance) {
    const std::size_t ahead = offset + distance;
    if (ahead < rowBytes) return row + ahead;
    const std::size_t wrapped = ahead - rowBytes;
    return row + std::size_t(tileRows) * rowBytes + (wrapped < rowBytes ? wrapped : offset);
}

}  // namespace tanvo::runtime
