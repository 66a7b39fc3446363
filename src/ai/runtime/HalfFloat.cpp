#include "ai/runtime/HalfFloat.h"

namespace tanvo::runtime {

// Round to nearest even by integer arithmetic on the float's bits (the loader converts every
// quantization scale and bias of a model, so this runs tens of millions of times).
std::uint16_t floatToHalf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const std::uint16_t sign = std::uint16_t((bits >> 16) & 0x8000u);
    bits &= 0x7fffffffu;
    if (bits > 0x7f800000u) return sign | 0x7e00u;   // NaN
    if (bits >= 0x477ff000u) return sign | 0x7c00u;  // 65520 and above round to infinity
    if (bits < 0x38800000u) {
        // Below the smallest normal half: adding 0.5 puts the subnormal's bits at the bottom of
        // the mantissa, and the float addition rounds them to nearest even.
        float magnitude;
        std::memcpy(&magnitude, &bits, sizeof magnitude);
        magnitude += 0.5f;
        std::uint32_t rounded;
        std::memcpy(&rounded, &magnitude, sizeof rounded);
        return sign | std::uint16_t(rounded - 0x3f000000u);
    }
    // Rebias the exponent, then round away the 13 low mantissa bits (ties to even); a carry
    // moves into the exponent, which is what rounding up to the next power of two needs.
    const std::uint32_t odd = (bits >> 13) & 1u;
    bits += (std::uint32_t(15 - 127) << 23) + 0xfffu + odd;
    return sign | std::uint16_t(bits >> 13);
}

}  // namespace tanvo::runtime
