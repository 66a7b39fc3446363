#include "views/shared/ButtonKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickWindow>

namespace tanvo {

namespace {

// Return or Enter without a modifier (the keypad's Enter carries the keypad modifier).
bool isReturnKey(const QEvent& event)
{
    if (event.type() != QEvent::KeyPress && event.type() != QEvent::KeyRelease)
        return false;
    const auto& key = static_cast<const QKeyEvent&>(event);
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Clicks the focused button on Return and Enter, for every item of the application.
class FocusedButtonKeys : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!isReturnKey(*event) || !watched->inherits("QQuickAbstractButton"))
            return false;
        // Only where the key was delivered first: a button around the focused control (a card
        // holding a field) gets the keys that control leaves, and is not what the user is on.
        auto* button = static_cast<QQuickItem*>(watched);
        if (!button->window() || button->window()->activeFocusItem() != button)
            return false;
        // Its release and a held key's repeats are taken too: one click per press.
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (key->type() == QEvent::KeyPress && !key->isAutoRepeat())
            ButtonKeys::click(button);
        event->accept();
        return true;
    }
};

}  // namespace

ButtonKeys::ButtonKeys(QObject* parent) : QObject(parent) {}

void ButtonKeys::install()
{
    static FocusedButtonKeys* filter = nullptr;
    if (filter || !QCoreApplication::instance())
        return;
    filter = new FocusedButtonKeys(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

void ButtonKeys::setDefaultButton(QQuickItem* button)
{
    if (button == m_button)
        return;
    disconnect(m_windowWatch);
    disconnect(m_parentWatch);
    m_button = button;
    if (m_button) {
        m_windowWatch = connect(m_button, &QQuickItem::windowChanged, this, &ButtonKeys::watchDialog);
        m_parentWatch = connect(m_button, &QQuickItem::parentChanged, this, &ButtonKeys::watchDialog);
    }
    watchDialog();
    emit defaultButtonChanged();
}

void ButtonKeys::watchDialog()
{
    QQuickItem* root = nullptr;
    if (m_button && m_button->window()) {
        root = popupHolding(m_button);
        if (!root)
            root = m_button->window()->contentItem();
    }
    if (root == m_dialogRoot)
        return;
    if (m_dialogRoot)
        m_dialogRoot->removeEventFilter(this);
    m_dialogRoot = root;
    if (m_dialogRoot)
        m_dialogRoot->installEventFilter(this);
}

bool ButtonKeys::click(QQuickItem* button)
{
    if (!button || !button->isVisible() || !button->isEnabled() || !button->window())
        return false;
    // The button's own Space handling: down on the press, the click (and the toggle of a
    // checkable button) on the release.
    const QPointer<QQuickItem> alive(button);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(button, &press);
    if (alive) {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(button, &release);
    }
    return true;
}

QQuickItem* ButtonKeys::popupHolding(const QQuickItem* item)
{
    for (QQuickItem* at = item ? item->parentItem() : nullptr; at; at = at->parentItem()) {
        if (at->inherits("QQuickPopupItem"))
            return at;
    }
    return nullptr;
}

bool ButtonKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_dialogRoot.data() || !m_button || event->type() != QEvent::KeyPress || !isReturnKey(*event)
        || static_cast<QKeyEvent*>(event)->isAutoRepeat())
        return QObject::eventFilter(watched, event);
    // A key nothing used, from where the focus is: the default button's when the focus is in
    // the button's own dialog.
    const QQuickItem* focused = m_button->window()->activeFocusItem();
    // A focused button's own key, which it clicks on (install).
    if (focused && focused != m_button && focused->inherits("QQuickAbstractButton"))
        return QObject::eventFilter(watched, event);
    const QQuickItem* focusedPopup = focused && focused->inherits("QQuickPopupItem") ? focused : popupHolding(focused);
    if (focusedPopup != popupHolding(m_button) || !click(m_button))
        return QObject::eventFilter(watched, event);
    event->accept();
    return true;
}

}  // namespace tanvo
