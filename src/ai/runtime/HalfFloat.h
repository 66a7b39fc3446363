/*
 * Works on bit patterns copied through memcpy, which avoids the undefined behaviour of pointer
 * casts; widening to float is exact, while narrowing rounds.
 */
#pragma once

// Conversions of the 16-bit float formats found in checkpoints (bfloat16, IEEE half) to float.

#include <cstdint>
#include <cstring>

namespace tanvo::runtime {

inline float bfloat16ToFloat(std::uint16_t value) {
    std::uint32_t bits = std::uint32_t(value) << 16;
    float result;
    std::memcpy(&result, &bits, sizeof result);
    return result;
}

// Round to nearest even; NaN stays NaN.
inline std::uint16_t floatToBfloat16(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // Setting a mantissa bit keeps a NaN whose payload lies in the dropped low half from turning
    // into infinity.
    if ((bits & 0x7fffffffu) > 0x7f800000u) return std::uint16_t((bits >> 16) | 0x40);
    // A tie carries only when the kept part is odd: 0x3f808000 gives 0x3f80, 0x3f818000 gives
    // 0x3f82.
    bits += 0x7fffu + ((bits >> 16) & 1u);
    return std::uint16_t(bits >> 16);
}

inline float halfToFloat(std::uint16_t value) {
    std::uint32_t sign = std::uint32_t(value & 0x8000u) << 16;
    std::uint32_t exponent = (value >> 10) & 0x1fu;
    std::uint32_t mantissa = value & 0x3ffu;
    std::uint32_t bits;
    if (exponent == 0) {
        if (mantissa == 0) {
            bits = sign;
        } else {  // subnormal: normalise
            // Each shift towards the implicit leading one costs one exponent step: 0x0001 shifts
            // ten times, from 113 to 103, which is 2^-24.
            exponent = 127 - 15 + 1;
            while ((mantissa & 0x400u) == 0) {
                mantissa <<= 1;
                --exponent;
            }
            mantissa &= 0x3ffu;
            bits = sign | (exponent << 23) | (mantissa << 13);
        }
    } else if (exponent == 0x1f) {
        bits = sign | 0x7f800000u | (mantissa << 13);
    } else {
        bits = sign | ((exponent + 127 - 15) << 23) | (mantissa << 13);
    }
    float result;
    std::memcpy(&result, &bits, sizeof result);
    return result;
}

std::uint16_t floatToHalf(float value);

}  // namespace tanvo::runtime
