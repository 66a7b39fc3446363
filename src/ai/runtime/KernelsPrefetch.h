#pragma once

// Where the matrix-vector kernels ask the cache for weights ahead of a tile of rows.

#include <cstddef>
#include <cstdint>

namespace tanvo::runtime {

// The kernels run through `tileRows` consecutive rows at once, `rowBytes` apart, and fetch
// `distance` bytes ahead of their offset in each. Past a row's end its fetches would land in the
// next row of the same tile, already being read, so they go on into the same row of the next
// tile instead. Rows no longer than the distance fetch the same place of a later tile: the first
// tile at least `tileRows` * `distance` bytes ahead, as far ahead as the tile's long rows would
// fetch together, so that every line of the tiles ahead is asked for once. A memory-bound core
// reads only as fast as it has lines on the way: fetching only the next tile of short rows (3 KB
// for a tile of four 1,536-value rows at 4 bits, where a tile of long rows has 8 KB on the way)
// held back the products whose rows are short (Gemma 4 E2B's 1,536 inputs: its output head and
// gate and up projections) during decode.
//
// The same helper places the fetches of 4-bit rows' (scale, bias) pairs: one pair of half floats
// (4 bytes) a group of G values (G / 2 bytes) is 8 / G of the weights' bytes, so with `distance`
// * 8 / G they run as far ahead of the kernel as the weights' fetches. The pairs lie on 4 KiB
// pages, as the packed words do, where the processor's own prefetcher stops at every page.
//
// Where a tile's fetches land is fixed for a whole product, so `TileFetch` works it out once: a
// division for every fetch of short rows cost their products a quarter of their speed on data in
// the caches (one thread's 4-bit rows of 1,536 values: 42 against 56 GB/s with the AVX-512
// kernels).
class TileFetch {
public:
    TileFetch(std::size_t rowBytes, int tileRows, std::size_t distance)
        : rowBytes_(rowBytes), distance_(distance), tileBytes_(std::size_t(tileRows) * rowBytes) {
        // Short rows: the first tile at least `tileRows` * `distance` bytes ahead.
        if (rowBytes_ <= distance_ && tileBytes_ > 0)
            shortAhead_ = (std::size_t(tileRows) * distance_ + tileBytes_ - 1) / tileBytes_ * tileBytes_;
    }

    // Where the kernel reading `row` of its tile at `offset` asks the cache for.
    const std::uint8_t* at(const std::uint8_t* row, std::size_t offset) const {
        if (rowBytes_ <= distance_) return row + shortAhead_ + offset;
        const std::size_t ahead = offset + distance_;
        if (ahead < rowBytes_) return row + ahead;
        return row + tileBytes_ + (ahead - rowBytes_);
    }

private:
    std::size_t rowBytes_, distance_, tileBytes_;
    std::size_t shortAhead_ = 0;
};

}  // namespace tanvo::runtime
