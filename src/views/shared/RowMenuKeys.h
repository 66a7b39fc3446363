#pragma once

// The Menu key and Shift+F10 open the context menu of a row or card from the keyboard, as a
// right-click does with the pointer.
//
// `target` takes the keys: a row or card, which gets them from itself or from a control inside
// it that leaves them (a button, a field), or a list whose selected row is meant (`selection`,
// the list's ListSelectionKeys; the list has the focus, not its rows). `requested` then asks for
// the menu of `row` (the card, or the list's delegate of the selected row) at `x`, `y` in the
// row's coordinates: near its leading edge, at its foot, so the menu opens at the row without
// hiding it. The view opens the menu there as it does for a right-click; once it is open, its
// first item that can be chosen takes the focus, so the arrows, Return and Escape work it at
// once. `menu` is the menu the request opened (it may be made on the first request).
//
//   RowMenuKeys {
//       target: card
//       menu: card.contextMenu
//       onRequested: function(row, x, y) { card.openMenu(x, y) }
//   }
//
// Main thread.

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QKeyEvent;

namespace tanvo {

class ListSelectionKeys;

class RowMenuKeys : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // The row or card, or the list, whose keys these are.
    Q_PROPERTY(QQuickItem* target READ target WRITE setTarget NOTIFY targetChanged)
    // For a list: its selection keys, which know the selected row; none for a row or card.
    Q_PROPERTY(tanvo::ListSelectionKeys* selection READ selection WRITE setSelection NOTIFY selectionChanged)
    // The menu that `requested` opens (a Menu); none until it is made.
    Q_PROPERTY(QObject* menu READ menu WRITE setMenu NOTIFY menuChanged)

public:
    explicit RowMenuKeys(QObject* parent = nullptr);

    QQuickItem* target() const { return m_target; }
    void setTarget(QQuickItem* target);
    ListSelectionKeys* selection() const { return m_selection; }
    void setSelection(ListSelectionKeys* selection);
    QObject* menu() const { return m_menu; }
    void setMenu(QObject* menu);

    // Whether `event` is the Menu key or Shift+F10.
    static bool isMenuKey(const QKeyEvent& event);
    // Gives the focus to the first item of an open `menu` that can be chosen (shown, enabled,
    // not a separator); whether there was one.
    static bool focusFirstItem(QObject* menu);

signals:
    void targetChanged();
    void selectionChanged();
    void menuChanged();
    // Open the menu of `row` at (`x`, `y`), in the row's coordinates.
    void requested(QQuickItem* row, qreal x, qreal y);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The row the keys mean: the target, or the list's delegate of its selected row.
    QQuickItem* row() const;

    QPointer<QQuickItem> m_target;
    QPointer<ListSelectionKeys> m_selection;
    QPointer<QObject> m_menu;
};

}  // namespace tanvo
