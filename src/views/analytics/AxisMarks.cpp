#include "views/analytics/AxisMarks.h"

#include <QQuickWindow>
#include <QSGNode>
#include <QSGRectangleNode>

namespace tanvo {

AxisMarks::AxisMarks(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

template <typename T>
void AxisMarks::assign(T& field, const T& value, void (AxisMarks::*changed)())
{
    if (field == value)
        return;
    field = value;
    emit(this->*changed)();
    update();
}

void AxisMarks::setPositions(const QList<qreal>& positions) { assign(m_positions, positions, &AxisMarks::positionsChanged); }
void AxisMarks::setPlotArea(const QRectF& area) { assign(m_plotArea, area, &AxisMarks::plotAreaChanged); }
void AxisMarks::setLineColor(const QColor& color) { assign(m_lineColor, color, &AxisMarks::lineColorChanged); }
void AxisMarks::setTickColor(const QColor& color) { assign(m_tickColor, color, &AxisMarks::tickColorChanged); }
void AxisMarks::setTickLength(qreal length) { assign(m_tickLength, length, &AxisMarks::tickLengthChanged); }

QList<QRectF> AxisMarks::runs(qreal top, qreal height) const
{
    // Marks closer than their own width (years of monthly marks in a few hundred pixels) touch:
    // a run of them is one rectangle over the same pixels. A rectangle each made the software
    // renderer fill and clip thousands of them at each frame of a period change.
    QList<QRectF> rects;
    if (m_plotArea.isEmpty())
        return rects;
    for (const qreal position : m_positions) {
        const qreal x = m_plotArea.x() + position * m_plotArea.width();
        if (!rects.isEmpty() && x >= rects.last().left() && x <= rects.last().right())
            rects.last().setRight(std::max(rects.last().right(), x + 1));
        else
            rects.append(QRectF(x, top, 1, height));
    }
    return rects;
}

QList<QRectF> AxisMarks::markRects() const
{
    return runs(m_plotArea.y(), m_plotArea.height()) + runs(m_plotArea.bottom(), m_tickLength);
}

QSGNode* AxisMarks::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    QSGNode* root = old ? old : new QSGNode;
    const QList<QRectF> lines = runs(m_plotArea.y(), m_plotArea.height());
    const QList<QRectF> rects = lines + runs(m_plotArea.bottom(), m_tickLength);
    // The rectangles made before are kept and moved; only the count's change adds or drops some.
    // The count is kept here: the node counts its children by walking them, and asking it at each
    // of hundreds of marks walked the list hundreds of times.
    qsizetype count = root->childCount();
    for (; count > rects.size(); --count) {
        QSGNode* last = root->lastChild();
        root->removeChildNode(last);
        delete last;
    }
    for (; count < rects.size(); ++count)
        root->appendChildNode(window()->createRectangleNode());
    QSGNode* node = root->firstChild();
    for (qsizetype i = 0; i < rects.size(); ++i, node = node->nextSibling()) {
        auto* rectangle = static_cast<QSGRectangleNode*>(node);
        rectangle->setRect(rects[i]);
        rectangle->setColor(i < lines.size() ? m_lineColor : m_tickColor);
    }
    return root;
}

}  // namespace tanvo
