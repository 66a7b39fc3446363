/*
 * Keeps a ring item placed around the window's focused item, steered by two flags that an event
 * filter on the window sets. Any key press turns on the flag that lets a focus change scroll the
 * item into view, and only Tab or Backtab turns on the one that shows the ring. The filter runs
 * before the window handles the event, so both flags are current when the resulting focus change
 * arrives. follow() works everything out again from the current focus item, so it may run at any
 * time and repeatedly.
 */
#include "views/shared/FocusRing.h"

#include "views/shared/ScrollIntoView.h"

#include <QKeyEvent>
#include <QQuickWindow>

namespace tanvo {

FocusRing::FocusRing(QQuickItem* parent) : QQuickItem(parent)
{
    setVisible(false);
    // Never in the pointer's way.
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
}

void FocusRing::setMargin(qreal margin)
{
    if (qFuzzyCompare(margin, m_margin))
        return;
    m_margin = margin;
    emit marginChanged();
    follow();
}

bool FocusRing::isRinged(const QQuickItem* item)
{
    if (!item || !item->activeFocusOnTab() || !item->isVisible() || !item->isEnabled())
        return false;
    // Matched by class name, which also covers derived types such as the Controls' TextField. A
    // read-only text item still gets a ring.
    const bool isText = item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
    return !isText || item->property("readOnly").toBool();
}

void FocusRing::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    // The window is null when the item leaves its scene; watch() then only detaches from the old
    // one.
    if (change == ItemSceneChange)
        watch(value.window);
}

void FocusRing::watch(QQuickWindow* window)
{
    if (window == m_window)
        return;
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    m_isKeyboardNavigating = false;
    m_isKeyDriven = false;
    if (m_window) {
        m_window->installEventFilter(this);
        m_connections.append(connect(m_window, &QQuickWindow::activeFocusItemChanged, this, &FocusRing::focusMoved));
        // Every frame, before the scene is handed to the renderer, so that the ring moves with
        // a scrolled or animated control in the same frame; and once after each frame, for a
        // control that the frame's layouts moved (the ring then follows one frame later).
        m_connections.append(connect(m_window, &QQuickWindow::afterAnimating, this, &FocusRing::follow));
        // frameSwapped can come from the render thread; the queued connection brings follow() back
        // to this item's thread.
        m_connections.append(connect(m_window, &QQuickWindow::frameSwapped, this, &FocusRing::follow, Qt::QueuedConnection));
    }
    // The navigation flag was just cleared, so the ring stays hidden here until the next Tab.
    follow();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            m_isKeyDriven = true;
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
                m_isKeyboardNavigating = true;
                follow();  // also where Tab leaves the focus where it is
            }
            break;
        }
        case QEvent::Wheel:
            // Scrolling with the wheel leaves the ring showing; just the scrolling into view
            // stops.
            m_isKeyDriven = false;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
            m_isKeyDriven = false;
            if (m_isKeyboardNavigating) {
                m_isKeyboardNavigating = false;
                follow();
            }
            break;
        default:
            break;
        }
    }
    return QQuickItem::eventFilter(watched, event);
}

void FocusRing::focusMoved()
{
    QQuickItem* focused = m_window ? m_window->activeFocusItem() : nullptr;
    // With room for the ring around it.
    if (m_isKeyDriven && focused && focused != m_window->contentItem())
        ScrollIntoView::reveal(focused, m_margin + 6);
    follow();
}

void FocusRing::follow()
{
    QQuickItem* target = m_window ? m_window->activeFocusItem() : nullptr;
    // Stays empty when no ring is due, and then fails the size test below.
    QRectF frame;
    if (m_isKeyboardNavigating && isRinged(target) && parentItem()) {
        // A 100 by 30 control with margin 2 gives a frame of 104 by 34.
        frame = target->mapRectToScene(QRectF(-m_margin, -m_margin, target->width() + 2 * m_margin, target->height() + 2 * m_margin));
        // Only what the clipping ancestors let be seen of it.
        for (const QQuickItem* ancestor = target->parentItem(); ancestor; ancestor = ancestor->parentItem()) {
            if (ancestor->clip())
                frame &= ancestor->mapRectToScene(QRectF(0, 0, ancestor->width(), ancestor->height()));
        }
        // Clipping was done in scene coordinates, but the position set below is relative to the
        // parent.
        frame = parentItem()->mapRectFromScene(frame);
    }
    // What is left must exceed the margins: with margin 2, a strip 3 pixels high hides the ring.
    const bool shown = frame.width() > 2 * m_margin && frame.height() > 2 * m_margin;
    if (!shown) {
        target = nullptr;
        setVisible(false);
    } else {
        setPosition(frame.topLeft());
        setSize(frame.size());
        qreal radius = 0;
        if (const auto* background = target->property("background").value<QQuickItem*>())
            radius = background->property("radius").toReal();
        else
            radius = target->property("radius").toReal();
        // Radius 6 with margin 2 gives 8; a 104 by 34 frame caps it at 17.
        radius = std::min(radius + m_margin, std::min(frame.width(), frame.height()) / 2);
        if (!qFuzzyCompare(radius, m_ringRadius)) {
            m_ringRadius = radius;
            emit ringRadiusChanged();
        }
        setVisible(true);
    }
    // Announced last, so that handlers find the ring's frame and radius already up to date.
    if (target != m_shownTarget) {
        m_shownTarget = target;
        emit targetChanged();
    }
}

}  // namespace tanvo
