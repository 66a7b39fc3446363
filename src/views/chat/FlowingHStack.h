#pragma once

// A wrapping row: children at their ideal (implicit) sizes, left to right, a new row when the
// next child would pass the right edge (a child wider than the width still gets a row of its own
// and is not shrunk), children of a row aligned at their tops, `spacing` between children and
// between rows and none after the last. Its implicit size is the widest row and the rows'
// heights; it keeps no cache.

#include <QQuickItem>
#include <QSizeF>

#include <limits>
#include <vector>

namespace tanvo {

class FlowingHStack : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)

public:
    explicit FlowingHStack(QQuickItem* parent = nullptr);

    double spacing() const { return m_spacing; }
    void setSpacing(double spacing);

    // The size the children take within `width` (infinity: one row).
    static QSizeF measure(const std::vector<QSizeF>& children, double spacing,
                          double width = std::numeric_limits<double>::infinity());
    // Each child's top-left corner within bounds that start at (0, 0) and are `width` wide.
    static std::vector<QPointF> place(const std::vector<QSizeF>& children, double spacing, double width);

signals:
    void spacingChanged();

protected:
    void updatePolish() override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void watch(QQuickItem* child);

    double m_spacing = 0;
};

}  // namespace tanvo
