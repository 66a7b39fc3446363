#pragma once

// The mark under a misspelt word: a row of round dots in `color` across the item's width.

#include <QColor>
#include <QQmlEngine>
#include <QQuickPaintedItem>

namespace tanvo {

class SpellingUnderline : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit SpellingUnderline(QQuickItem* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    void paint(QPainter* painter) override;

signals:
    void colorChanged();

private:
    QColor m_color = QColor(0xFF, 0x3B, 0x30);
};

}  // namespace tanvo
