#pragma once

// A row of items that wraps onto further lines (`WrapLayout`): each visible child at its
// implicit size, left to right, a new line where the next would pass the row's width. Its
// implicit width is the single-line width; its implicit height is what its current width needs.

#include <QQuickItem>

namespace tanvo {

class WrapHStack : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)
    Q_PROPERTY(qreal lineSpacing READ lineSpacing WRITE setLineSpacing NOTIFY lineSpacingChanged)

public:
    explicit WrapHStack(QQuickItem* parent = nullptr);

    qreal spacing() const { return m_spacing; }
    void setSpacing(qreal spacing);
    qreal lineSpacing() const { return m_lineSpacing; }
    void setLineSpacing(qreal lineSpacing);

signals:
    void spacingChanged();
    void lineSpacingChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void updatePolish() override;

private:
    qreal m_spacing = 8;
    qreal m_lineSpacing = 8;
};

}  // namespace tanvo
