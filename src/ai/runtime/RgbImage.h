#pragma once

#include <cstdint>
#include <vector>

namespace tanvo::runtime {

// An image as 8-bit RGB pixels, row by row, top row first.
struct RgbImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 3
};

}  // namespace tanvo::runtime
