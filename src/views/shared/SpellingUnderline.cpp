/*
 * Paints a row of dots centred vertically in the item, and repaints only when the colour really
 * changes.
 */
#include "views/shared/SpellingUnderline.h"

#include <QPainter>

namespace tanvo {

SpellingUnderline::SpellingUnderline(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void SpellingUnderline::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

void SpellingUnderline::paint(QPainter* painter)
{
    const qreal diameter = std::min<qreal>(height(), 2.5);
    const qreal step = diameter + 1.25;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_color);
    // Dots spread evenly from one end of the word to the other.
    const int count = std::max(1, int((width() - diameter) / step) + 1);
    // Width 30 and height 4 give diameter 2.5, step 3.75 and 8 dots, 27.5 / 7 = 3.93 apart, the
    // last ending at 30. A single dot has no gap to divide by.
    const qreal gap = count > 1 ? (width() - diameter) / (count - 1) : 0;
    for (int i = 0; i < count; ++i)
        painter->drawEllipse(QRectF(i * gap, (height() - diameter) / 2, diameter, diameter));
}

}  // namespace tanvo
