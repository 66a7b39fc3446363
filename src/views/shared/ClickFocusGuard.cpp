#include "views/shared/ClickFocusGuard.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QMetaObject>
#include <QQuickItem>
#include <QQuickWindow>

#include <utility>

namespace tanvo {

namespace {

// The button lets go of the focus first (within its scope, or a scope around it given the focus
// back would hand it straight on to the button), then the item that had it takes it again.
void giveBack(const QPointer<QQuickItem>& button, const QPointer<QQuickItem>& previous)
{
    if (!button || !button->hasActiveFocus())
        return;
    button->setFocus(false);
    if (previous && previous != button && previous->window() == button->window() && previous->isVisible()
        && previous->isEnabled())
        previous->forceActiveFocus(Qt::OtherFocusReason);
}

}  // namespace

void ClickFocusGuard::install()
{
    static ClickFocusGuard* guard = nullptr;
    if (guard || !QCoreApplication::instance())
        return;
    guard = new ClickFocusGuard(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(guard);
}

bool ClickFocusGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && m_pressedButton) {
        // Queued, so the focus moves once the release has run the button's action (which may
        // move the focus on purpose); moving it while the button is pressed cancels the click.
        QMetaObject::invokeMethod(
            this, [button = std::exchange(m_pressedButton, nullptr), previous = std::exchange(m_lostToPress, nullptr)] {
                giveBack(button, previous);
            },
            Qt::QueuedConnection);
        return false;
    }
    if (event->type() != QEvent::FocusOut && event->type() != QEvent::FocusIn)
        return false;
    auto* item = qobject_cast<QQuickItem*>(watched);
    if (!item || static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason)
        return false;
    if (event->type() == QEvent::FocusOut) {
        m_lostToPress = item;
        return false;
    }
    if (!item->inherits("QQuickAbstractButton")) {
        m_lostToPress.clear();
        return false;
    }
    item->setProperty("focusPolicy", int(Qt::TabFocus));
    m_pressedButton = item;
    return false;
}

}  // namespace tanvo
