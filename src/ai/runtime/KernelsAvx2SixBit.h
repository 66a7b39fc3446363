#pragma once

// The AVX2 decoder of 6-bit weights, shared by the matrix-vector kernels (KernelsAvx2.cpp) and
// the matrix-matrix ones (KernelsGemmAvx2.cpp). Only files compiled for AVX2 include it.

#include <immintrin.h>

#include <cstdint>

namespace tanvo::runtime::avx2 {

// 32 six-bit values (24 bytes) as int16 in natural order: values 0-15 in `low`, 16-31 in
// `high`. Each 128-bit lane takes 8 values (6 bytes, so every lane starts on a byte): a byte
// shuffle gives each 16-bit word the two bytes its value starts in, and a multiply by
// 2^(10 - offset) moves the value's 6 bits to the top of the word, where a shift by 10 leaves
// them alone. Reads exactly the 24 bytes.
inline void decodeSixBit32(const std::uint8_t* bytes, __m256i& low, __m256i& high) {
    static const auto tables = [] {
        struct Tables {
            alignas(32) std::uint8_t first[32], second[32];
            alignas(32) std::uint16_t multipliers[16];
        } t{};
        // `first` shuffles bytes 0-15 for values 0-15 (lane bases 0 and 6); `second` shuffles
        // bytes 8-23 for values 16-31 (lane bases 12 and 18, so 4 and 10 in the loaded bytes).
        const int bases[2][2] = {{0, 6}, {4, 10}};
        for (int table = 0; table < 2; ++table)
            for (int lane = 0; lane < 2; ++lane)
                for (int w = 0; w < 8; ++w) {
                    const int byte = bases[table][lane] + 6 * w / 8;
                    auto* out = table ? t.second : t.first;
                    out[16 * lane + 2 * w] = std::uint8_t(byte);
                    // A value that ends in its first byte needs no second one (0x80 = zero).
                    out[16 * lane + 2 * w + 1] = std::uint8_t(byte + 1 < 16 ? byte + 1 : 0x80);
                }
        for (int w = 0; w < 16; ++w) t.multipliers[w] = std::uint16_t(1u << (10 - (6 * (w % 8)) % 8));
        return t;
    }();
    const __m256i first = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
    const __m256i second = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 8)));
    const __m256i multipliers = _mm256_load_si256(reinterpret_cast<const __m256i*>(tables.multipliers));
    low = _mm256_srli_epi16(
        _mm256_mullo_epi16(_mm256_shuffle_epi8(first, _mm256_load_si256(reinterpret_cast<const __m256i*>(tables.first))),
                           multipliers),
        10);
    high = _mm256_srli_epi16(
        _mm256_mullo_epi16(_mm256_shuffle_epi8(second, _mm256_load_si256(reinterpret_cast<const __m256i*>(tables.second))),
                           multipliers),
        10);
}

}  // namespace tanvo::runtime::avx2
