#include "ai/runtime/HalfFloat.h"

#include <cmath>

namespace tanvo::runtime {

std::uint16_t floatToHalf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    std::uint16_t sign = std::uint16_t((bits >> 16) & 0x8000u);
    if (std::isnan(value)) return sign | 0x7e00u;
    float magnitude = std::fabs(value);
    if (magnitude >= 65520.0f) return sign | 0x7c00u;
    if (magnitude < 6.103515625e-05f) {  // subnormal half
        int scaled = int(std::nearbyint(magnitude * 16777216.0f));  // 2^24
        return sign | std::uint16_t(scaled);
    }
    int exponent;
    float fraction = std::frexp(magnitude, &exponent);  // magnitude = fraction * 2^exponent
    int mantissa = int(std::nearbyint((fraction * 2.0f - 1.0f) * 1024.0f));
    int halfExponent = exponent - 1 + 15;
    if (mantissa == 1024) {
        mantissa = 0;
        ++halfExponent;
    }
    if (halfExponent >= 31) return sign | 0x7c00u;
    return sign | std::uint16_t(halfExponent << 10) | std::uint16_t(mantissa);
}

}  // namespace tanvo::runtime
