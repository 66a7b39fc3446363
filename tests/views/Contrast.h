#pragma once

// How readable a text colour is on a background: WCAG's relative luminance and contrast ratio
// (4.5:1 for body text, 3:1 for large text and labels).

#include <QColor>

#include <algorithm>
#include <cmath>

namespace tanvo::test {

inline double relativeLuminance(const QColor& color)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

// `top` (maybe translucent) laid over an opaque colour.
inline QColor over(const QColor& top, const QColor& below)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + below.redF() * (1 - a)), float(top.greenF() * a + below.greenF() * (1 - a)),
                            float(top.blueF() * a + below.blueF() * (1 - a)));
}

// The contrast ratio of a text colour on an opaque background.
inline double contrast(const QColor& text, const QColor& background)
{
    const double a = relativeLuminance(over(text, background)) + 0.05;
    const double b = relativeLuminance(background) + 0.05;
    return std::max(a, b) / std::min(a, b);
}

}  // namespace tanvo::test
