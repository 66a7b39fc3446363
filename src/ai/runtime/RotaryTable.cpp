#include "ai/runtime/RotaryTable.h"

#include <cmath>

namespace tanvo::runtime {

RotaryTable::RotaryTable(int headDim, int rotaryDim, double theta, bool proportional) {
    const int pairs = rotaryDim / 2;
    half_ = proportional ? headDim / 2 : pairs;
    const double denominator = proportional ? headDim : rotaryDim;
    inverse_.resize(std::size_t(pairs));
    for (int i = 0; i < pairs; ++i) inverse_[std::size_t(i)] = float(std::pow(theta, -2.0 * i / denominator));
}

void RotaryTable::apply(float* head, int position) const { apply(head, 1, 0, position); }

void RotaryTable::apply(float* heads, int count, int headDim, int position) const {
    const int pairs = int(inverse_.size());
    for (int i = 0; i < pairs; ++i) {
        const double angle = double(position) * inverse_[std::size_t(i)];
        const float c = float(std::cos(angle)), s = float(std::sin(angle));
        for (int h = 0; h < count; ++h) {
            float* head = heads + std::size_t(h) * headDim;
            const float x1 = head[i], x2 = head[i + half_];
            head[i] = x1 * c - x2 * s;
            head[i + half_] = x1 * s + x2 * c;
        }
    }
}

}  // namespace tanvo::runtime
