#include "views/shared/RowMenuKeys.h"

#include "views/shared/ListSelectionKeys.h"

#include <QKeyEvent>
#include <QQuickWindow>

#include <algorithm>

namespace tanvo {

namespace {
// How far in from the row's leading edge the menu opens.
constexpr qreal leadingInset = 16;
}  // namespace

RowMenuKeys::RowMenuKeys(QObject* parent) : QObject(parent) {}

void RowMenuKeys::setTarget(QQuickItem* target)
{
    if (target == m_target)
        return;
    if (m_target)
        m_target->removeEventFilter(this);
    m_target = target;
    if (m_target)
        m_target->installEventFilter(this);
    emit targetChanged();
}

void RowMenuKeys::setSelection(ListSelectionKeys* selection)
{
    if (selection == m_selection)
        return;
    m_selection = selection;
    emit selectionChanged();
}

void RowMenuKeys::setMenu(QObject* menu)
{
    if (menu == m_menu)
        return;
    m_menu = menu;
    emit menuChanged();
}

bool RowMenuKeys::isMenuKey(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    return (event.key() == Qt::Key_Menu && modifiers == Qt::NoModifier)
           || (event.key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier);
}

bool RowMenuKeys::focusFirstItem(QObject* menu)
{
    if (!menu || !menu->property("visible").toBool())
        return false;
    const int count = menu->property("count").toInt();
    for (int index = 0; index < count; ++index) {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, index));
        if (item && item->inherits("QQuickMenuItem") && item->isVisible() && item->isEnabled()) {
            // The menu's own current item: it takes the focus, and the arrows go on from it.
            menu->setProperty("currentIndex", index);
            return true;
        }
    }
    return false;
}

QQuickItem* RowMenuKeys::row() const
{
    if (!m_selection)
        return m_target;
    // The selected row is meant while the list itself has the focus, not a control inside it
    // (a section header's button).
    const int selected = m_selection->selectedIndex();
    if (selected < 0 || !m_target || !m_target->window() || m_target->window()->activeFocusItem() != m_target)
        return nullptr;
    QQuickItem* delegate = nullptr;
    QMetaObject::invokeMethod(m_target, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, delegate), Q_ARG(int, selected));
    return delegate;
}

bool RowMenuKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_target.data() || event->type() != QEvent::KeyPress || !isMenuKey(static_cast<QKeyEvent&>(*event)))
        return QObject::eventFilter(watched, event);
    QQuickItem* menuRow = row();
    if (!menuRow)
        return QObject::eventFilter(watched, event);
    event->accept();
    // Opening may make the menu (and `menu` with it) or rebuild what holds the row.
    const QPointer<RowMenuKeys> alive(this);
    emit requested(menuRow, std::min(leadingInset, menuRow->width() / 2), menuRow->height());
    if (alive)
        focusFirstItem(m_menu);
    return true;
}

}  // namespace tanvo
