#pragma once

// Keeps keyboard focus where it is when a button is clicked. Qt Quick's buttons take the focus on
// a mouse press, so a Space typed afterwards presses the button again (a note typed after
// clicking New Note became a new note per space). The views are designed for buttons that take
// focus from the Tab key only: installed on the application, the guard gives back the focus to
// the item that lost it to a clicked button (or takes it from the button when nothing had it),
// and from then on that button takes focus from Tab only. Main thread only.

#include <QObject>
#include <QPointer>

class QQuickItem;

namespace tanvo {

class ClickFocusGuard : public QObject {
public:
    // Filters the focus events of every item of the application.
    static void install();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;

    // The item that last lost the focus to a mouse press, and the button that took it, until
    // the mouse is released.
    QPointer<QQuickItem> m_lostToPress;
    QPointer<QQuickItem> m_pressedButton;
};

}  // namespace tanvo
