/*
 * Paints small square icons from shapes laid out on a 16 by 16 grid, scaled to the side asked for.
 * `requestImage` serves QML and passes the work to the static `draw`, which can also be called
 * without a provider and keeps no state between calls.
 */
#include "app/AppIconProvider.h"

#include "platform/ColorHex.h"

#include <QPainter>
#include <QPainterPath>

namespace tanvo {

AppIconProvider::AppIconProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage AppIconProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    // The width alone sets the side, as the images are square; an invalid size or a zero width
    // gives 64.
    const int side = requestedSize.isValid() && requestedSize.width() > 0 ? requestedSize.width() : 64;
    QImage image = draw(id, side);
    if (size)
        *size = image.size();
    return image;
}

QImage AppIconProvider::draw(const QString& id, int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // One grid step in pixels: at side 64 it is 4, so the recording dot runs from pixel 12 to 52.
    const double unit = side / 16.0;
    if (id == u"recording") {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colorFromHex(u"FF3B30"));
        painter.drawEllipse(QRectF(3 * unit, 3 * unit, 10 * unit, 10 * unit));
    } else if (id == u"paused") {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colorFromHex(u"FF9500"));
        // The bars cover 4 to 7 and 9 to 12 on the grid, symmetric about its centre at 8.
        painter.drawRoundedRect(QRectF(4 * unit, 3 * unit, 3 * unit, 10 * unit), unit, unit);
        painter.drawRoundedRect(QRectF(9 * unit, 3 * unit, 3 * unit, 10 * unit), unit, unit);
    } else {
        // A waveform of five bars: monochrome for the tray, on the indigo tile for the window.
        const bool tile = id == u"app";
        if (tile) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colorFromHex(u"5856D6"));
            painter.drawRoundedRect(QRectF(0, 0, side, side), 3.5 * unit, 3.5 * unit);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(tile ? QColor(Qt::white) : QColor(Qt::black).lighter(160));
        const double heights[] = {4, 8, 11, 7, 5};
        for (int i = 0; i < 5; ++i) {
            // On the tile the bars shrink to 0.8 of their height, so the tallest takes 8.8 of the
            // 16 steps instead of 11. An unknown id gets the full-height bars without a tile.
            const double h = heights[i] * unit * (tile ? 0.8 : 1.0);
            const double x = (2.6 + i * 2.4) * unit;
            painter.drawRoundedRect(QRectF(x, (side - h) / 2, 1.5 * unit, h), 0.75 * unit, 0.75 * unit);
        }
    }
    return image;
}

}  // namespace tanvo
