#pragma once

// Cuts `tokens` inputs into tiles of the sizes given, largest first (the last size must be 1),
// and calls body.template operator()<Size>(first) for each tile: the matrix-matrix kernels'
// loop over their register tiles of inputs.

namespace tanvo::runtime {

template <int... Sizes, typename Body>
inline void forEachTokenTile(int tokens, Body&& body) {
    for (int t = 0; t < tokens;) {
        const int left = tokens - t;
        bool done = false;
        ((!done && left >= Sizes ? (body.template operator()<Sizes>(t), t += Sizes, done = true) : false), ...);
    }
}

}  // namespace tanvo::runtime
