#pragma once

// Shows where keyboard focus is. The views' controls draw their own looks (and most have no
// focused look), so one ring, laid over the window above its popups, goes around the item that
// has the focus whenever the keyboard moved it there (Tab or Shift+Tab), and leaves when the
// pointer is used. It follows the item every frame (scrolling, layouts, animations) and keeps to
// the part of it that its clipping ancestors show (a list's row half scrolled away). Editable
// text fields get none: their caret and their highlighted border show the focus already.
// A control that the keyboard brings the focus to (Tab, or any key whose handling moves the
// focus) is also scrolled into view in the scrolling views it lies in (ScrollIntoView); one the
// pointer focuses stays where it is, under the pointer.
//
// Put one in each window, on the scene's root above the popups: FocusRing { parent:
// Window.contentItem; z: 2000000 } (KeyboardFocusRing.qml draws it so). The item has
// the ring's frame (`margin` outside the control) and `ringRadius`; what it draws is given in QML.
// Main thread.

#include <QPointer>
#include <QQuickItem>
#include <QRectF>

namespace tanvo {

class FocusRing : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

    // How far outside the control the ring's frame lies, in pixels.
    Q_PROPERTY(qreal margin READ margin WRITE setMargin NOTIFY marginChanged)
    // The corner radius for the frame: the control's background's (or its own) radius plus the
    // margin.
    Q_PROPERTY(qreal ringRadius READ ringRadius NOTIFY ringRadiusChanged)
    // The item the ring is around, or none while it is hidden.
    Q_PROPERTY(QQuickItem* target READ target NOTIFY targetChanged)

public:
    explicit FocusRing(QQuickItem* parent = nullptr);

    qreal margin() const { return m_margin; }
    void setMargin(qreal margin);
    qreal ringRadius() const { return m_ringRadius; }
    QQuickItem* target() const { return m_shownTarget; }

    // Whether the ring goes around `item` when the keyboard brings the focus to it: an item
    // that takes focus from Tab, other than an editable text field.
    static bool isRinged(const QQuickItem* item);

signals:
    void marginChanged();
    void ringRadiusChanged();
    void targetChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QQuickWindow* window);
    // Places the ring on the focused item, or hides it.
    void follow();
    // A newly focused item, scrolled into view when a key moved the focus there.
    void focusMoved();

    QPointer<QQuickWindow> m_window;
    QPointer<QQuickItem> m_shownTarget;
    QList<QMetaObject::Connection> m_connections;
    bool m_isKeyboardNavigating = false;
    // The last input was a key press (not the pointer or the wheel).
    bool m_isKeyDriven = false;
    qreal m_margin = 2;
    qreal m_ringRadius = 0;
};

}  // namespace tanvo
