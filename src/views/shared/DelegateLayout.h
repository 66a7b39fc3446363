#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QQuickItem>

namespace tanvo {

// Lays out a list row at once. Positioners (Row, Column) and layouts (RowLayout, ColumnLayout)
// size themselves when the window next polishes them, so a row that a list has just created
// reports a provisional height and grows once laid out. A list that places rows by those
// heights then finds the grown row outside the area it keeps, removes it, has room again, and
// creates it anew at the provisional height: rows made and removed without end while the window
// never draws. A list delegate calls `settle` on itself when completed, so the list reads its
// final height.
class DelegateLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Polishes every item below `row` and `row` itself, innermost first, until nothing in it is
    // waiting to be laid out (a few rounds at most: sizes that parents hand down in one round can
    // change their children's in the next).
    Q_INVOKABLE static void settle(QQuickItem* row);
};

}  // namespace tanvo
