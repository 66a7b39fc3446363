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

QList<QRectF> AxisMarks::markRects() const
{
    QList<QRectF> rects;
    if (m_plotArea.isEmpty())
        return rects;
    rects.reserve(2 * m_positions.size());
    for (const qreal position : m_positions)
        rects.append(QRectF(m_plotArea.x() + position * m_plotArea.width(), m_plotArea.y(), 1, m_plotArea.height()));
    for (const qreal position : m_positions)
        rects.append(QRectF(m_plotArea.x() + position * m_plotArea.width(), m_plotArea.bottom(), 1, m_tickLength));
    return rects;
}

QSGNode* AxisMarks::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    QSGNode* root = old ? old : new QSGNode;
    const QList<QRectF> rects = markRects();
    // The rectangles made before are kept and moved; only the count's change adds or drops some.
    while (root->childCount() > rects.size()) {
        QSGNode* last = root->lastChild();
        root->removeChildNode(last);
        delete last;
    }
    while (root->childCount() < rects.size())
        root->appendChildNode(window()->createRectangleNode());
    QSGNode* node = root->firstChild();
    for (qsizetype i = 0; i < rects.size(); ++i, node = node->nextSibling()) {
        auto* rectangle = static_cast<QSGRectangleNode*>(node);
        rectangle->setRect(rects[i]);
        rectangle->setColor(i < m_positions.size() ? m_lineColor : m_tickColor);
    }
    return root;
}

}  // namespace tanvo
