#pragma once

// How readable a text colour is on a background: WCAG's relative luminance and contrast ratio
// (4.5:1 for body text, 3:1 for large text and labels).

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>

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

// What is drawn in `area` of a picture of the window: the colour most of it shows (what the
// text or mark stands on; near shades, as of a gradient, count as one) and the colour farthest
// from that in luminance (the core of the strokes, where the anti-aliasing has not blended them
// with what is under them).
struct DrawnColours {
    QColor background;
    QColor mark;
    double contrast() const { return tanvo::test::contrast(mark, background); }
};

inline DrawnColours drawnColours(const QImage& picture, const QRect& area)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const QRect inside = area & image.rect();
    struct Shade {
        int count = 0;
        qint64 red = 0, green = 0, blue = 0;
    };
    QHash<int, Shade> shades;
    QList<QRgb> pixels;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb pixel = line[x];
            Shade& shade = shades[(qRed(pixel) >> 4) << 8 | (qGreen(pixel) >> 4) << 4 | (qBlue(pixel) >> 4)];
            ++shade.count;
            shade.red += qRed(pixel);
            shade.green += qGreen(pixel);
            shade.blue += qBlue(pixel);
            pixels.append(pixel);
        }
    }
    DrawnColours drawn;
    int most = 0;
    for (const Shade& shade : std::as_const(shades))
        if (shade.count > most) {
            most = shade.count;
            drawn.background = QColor(int(shade.red / shade.count), int(shade.green / shade.count), int(shade.blue / shade.count));
        }
    const double below = relativeLuminance(drawn.background);
    double farthest = -1;
    for (const QRgb pixel : std::as_const(pixels)) {
        const double distance = std::abs(relativeLuminance(QColor::fromRgb(pixel)) - below);
        if (distance > farthest) {
            farthest = distance;
            drawn.mark = QColor::fromRgb(pixel);
        }
    }
    return drawn;
}

}  // namespace tanvo::test
