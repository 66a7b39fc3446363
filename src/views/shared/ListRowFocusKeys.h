#pragma once

// A list without a selection whose rows hold controls of their own (a card that opens, a
// checkbox, a menu button), worked from the keyboard: Up and Down take the focus from the
// control that has it to the first control of the row before or after (rows without one, such as
// section headers, are passed over), Home and End to the first and the last row's; the row the
// focus goes to is scrolled into view. The list's own key navigation is turned off: it moved a
// current item that nothing shows, scrolling the focused control out of sight (and a current
// row took the focus itself, which left no ring anywhere).
//
//   ListView {
//       id: list
//       ListRowFocusKeys { view: list }
//   }
//
// The keys reach the list from a control inside it that leaves them (a text field keeps its own
// Up and Down). Main thread.

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace tanvo {

class ListRowFocusKeys : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // The list (a ListView) whose keys these are.
    Q_PROPERTY(QQuickItem* view READ view WRITE setView NOTIFY viewChanged)

public:
    explicit ListRowFocusKeys(QObject* parent = nullptr);

    QQuickItem* view() const { return m_view; }
    void setView(QQuickItem* view);

    // Handles a key as the list does (the view's key presses come here by themselves); whether
    // it was the list's.
    Q_INVOKABLE bool press(int key, int modifiers);

signals:
    void viewChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int rowCount() const;
    // Gives the first control of `row` the focus, once the list made and placed the row;
    // whether the row had one.
    bool focusRow(int row);

    QPointer<QQuickItem> m_view;
};

}  // namespace tanvo
