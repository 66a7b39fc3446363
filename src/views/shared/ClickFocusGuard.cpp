#include "views/shared/ClickFocusGuard.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QMetaObject>
#include <QQuickItem>
#include <QQuickWindow>

#include <utility>

namespace tanvo {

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
    // The press goes on as usual; the focus moves back once it has been delivered, before the
    // release runs the button's action (which may move the focus on purpose).
    item->setProperty("focusPolicy", int(Qt::TabFocus));
    const QPointer<QQuickItem> button(item);
    const QPointer<QQuickItem> previous = std::exchange(m_lostToPress, nullptr);
    QMetaObject::invokeMethod(
        this,
        [button, previous] {
            if (!button || !button->hasActiveFocus())
                return;
            // The button first lets go of the focus within its scope, or a scope around it given
            // the focus back would hand it straight on to the button.
            button->setFocus(false);
            if (previous && previous != button && previous->window() == button->window() && previous->isVisible()
                && previous->isEnabled())
                previous->forceActiveFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
    return false;
}

}  // namespace tanvo
