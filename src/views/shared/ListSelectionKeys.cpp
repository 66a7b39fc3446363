/*
 * Turns key presses on a ListView into selection changes, without keeping a selection of its own
 * beyond the row it is told. An event filter on the view hands each press to press(), which reads
 * the current row from the model or from the row set, asks ListKeyMoves for the target and emits a
 * signal; the receiver does the selecting. The view is reached through its properties and
 * invokable methods by name. The static helpers for finding a row, focusing a control and taking a
 * key hold no state, and ListRowFocusKeys uses them too.
 */
#include "views/shared/ListSelectionKeys.h"

#include "views/shared/ListKeyMoves.h"

#include <QAbstractItemModel>
#include <QKeyEvent>
#include <QMetaProperty>
#include <QQuickWindow>

namespace tanvo {

namespace {
// ListView.Contain: the row shows whole, the list moving as little as it can.
constexpr int containPosition = 4;
}  // namespace

ListSelectionKeys::ListSelectionKeys(QObject* parent) : QObject(parent) {}

void ListSelectionKeys::setView(QQuickItem* view)
{
    if (view == m_view)
        return;
    if (m_view)
        m_view->removeEventFilter(this);
    // Without this the former view's index changes would go on calling clearCurrentRow(), which
    // acts on whichever view is set now.
    disconnect(m_currentRowWatch);
    m_view = view;
    if (m_view) {
        m_view->installEventFilter(this);
        m_view->setActiveFocusOnTab(true);
        m_view->setProperty("keyNavigationEnabled", false);
        // The signal is found by name at run time, so the receiver has to be a slot the
        // meta-object knows. A view without the property gives an invalid QMetaProperty, and
        // nothing is connected.
        const QMetaProperty current = m_view->metaObject()->property(m_view->metaObject()->indexOfProperty("currentIndex"));
        if (current.hasNotifySignal())
            m_currentRowWatch = connect(m_view, current.notifySignal(), this,
                                        metaObject()->method(metaObject()->indexOfSlot("clearCurrentRow()")));
        // The view may have a current row already, for which no change signal will come.
        clearCurrentRow();
    }
    emit viewChanged();
}

void ListSelectionKeys::clearCurrentRow()
{
    // Setting the index below fires the watched signal and enters this slot again; the second call
    // ends here.
    if (!m_view || m_view->property("currentIndex").toInt() == -1)
        return;
    // The row the list made current took the focus inside the list: it lets go of it too.
    QPointer<QQuickItem> row = m_view->property("currentItem").value<QQuickItem*>();
    m_view->setProperty("currentIndex", -1);
    if (row)
        row->setFocus(false);
}

void ListSelectionKeys::setSelectedRole(const QString& role)
{
    if (role == m_selectedRole)
        return;
    // Only the name is kept. Its number is looked up when a key needs it, so roles, view and model
    // can be set in any order.
    m_selectedRole = role;
    emit rolesChanged();
}

void ListSelectionKeys::setSelectedRow(int row)
{
    if (row == m_selectedRow)
        return;
    // Stored without a range check, since the model may still be filling; currentRow() answers -1
    // while the row is out of range, such as 7 in a model of 5.
    m_selectedRow = row;
    emit selectedRowChanged();
}

void ListSelectionKeys::setSelectableRole(const QString& role)
{
    if (role == m_selectableRole)
        return;
    m_selectableRole = role;
    emit rolesChanged();
}

void ListSelectionKeys::setSelectableValue(const QVariant& value)
{
    if (value == m_selectableValue)
        return;
    m_selectableValue = value;
    emit rolesChanged();
}

void ListSelectionKeys::setKeyRole(const QString& role)
{
    if (role == m_keyRole)
        return;
    m_keyRole = role;
    emit rolesChanged();
}

void ListSelectionKeys::setOpenFocusTarget(QQuickItem* target)
{
    if (target == m_openFocusTarget)
        return;
    m_openFocusTarget = target;
    emit openFocusTargetChanged();
}

QAbstractItemModel* ListSelectionKeys::model() const
{
    return m_view ? qobject_cast<QAbstractItemModel*>(m_view->property("model").value<QObject*>()) : nullptr;
}

int ListSelectionKeys::role(const QString& name) const
{
    const QAbstractItemModel* rows = model();
    return rows && !name.isEmpty() ? rows->roleNames().key(name.toUtf8(), -1) : -1;
}

int ListSelectionKeys::currentRow() const
{
    const QAbstractItemModel* rows = model();
    if (!rows)
        return -1;
    const int count = rows->rowCount();
    if (m_selectedRole.isEmpty())
        return m_selectedRow >= 0 && m_selectedRow < count ? m_selectedRow : -1;
    const int selected = role(m_selectedRole);
    // A role the model lacks means no selection; m_selectedRow is not consulted instead.
    if (selected < 0)
        return -1;
    // The first marked row wins if several are, and the search costs up to one data() call a row.
    for (int row = 0; row < count; ++row) {
        if (rows->data(rows->index(row, 0), selected).toBool())
            return row;
    }
    return -1;
}

int ListSelectionKeys::rowHolding(QQuickItem* view, QQuickItem* item)
{
    const auto* content = view ? view->property("contentItem").value<QQuickItem*>() : nullptr;
    // Climbs to the delegate, the direct child of the content item, whose position is in the
    // coordinates indexAt expects. An item outside the view runs out of parents and gives -1.
    while (item && item->parentItem() != content)
        item = item->parentItem();
    if (!item)
        return -1;
    int row = -1;
    QMetaObject::invokeMethod(view, "indexAt", Q_RETURN_ARG(int, row), Q_ARG(qreal, item->x() + item->width() / 2),
                              Q_ARG(qreal, item->y() + item->height() / 2));
    return row;
}

int ListSelectionKeys::rowsInView() const
{
    const qreal x = m_view->property("contentX").toReal() + 1;
    const qreal top = m_view->property("contentY").toReal();
    int first = -1;
    int last = -1;
    QMetaObject::invokeMethod(m_view, "indexAt", Q_RETURN_ARG(int, first), Q_ARG(qreal, x), Q_ARG(qreal, top + 1));
    QMetaObject::invokeMethod(m_view, "indexAt", Q_RETURN_ARG(int, last), Q_ARG(qreal, x), Q_ARG(qreal, top + m_view->height() - 1));
    // The difference leaves one row of overlap: ten rows of 48 filling a height of 480 from the
    // top give 9 - 0 = 9.
    if (first >= 0 && last > first)
        return last - first;
    // Reached when a probe hits no row or both hit the same one. A height below 48 would divide to
    // 0, hence the minimum of one.
    return std::max(1, int(m_view->height() / 48));
}

bool ListSelectionKeys::press(int key, int modifiers)
{
    QAbstractItemModel* rows = model();
    // A model implies a view, so m_view can be used unchecked from here until a signal is emitted.
    if (!rows || (modifiers & ~Qt::KeypadModifier))
        return false;
    const int current = currentRow();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (current < 0)
            return false;
        const int keyRoleNumber = role(m_keyRole);
        // A handler of the signal may destroy this object, so members are touched afterwards only
        // if it survived.
        const QPointer<ListSelectionKeys> alive(this);
        emit opened(current, keyRoleNumber >= 0 ? rows->data(rows->index(current, 0), keyRoleNumber) : QVariant());
        if (alive && m_openFocusTarget)
            focusFirstControl(m_openFocusTarget);
        return true;
    }
    // From a control inside the list (a header's button), the rows next to it; else next to the
    // selection. (The list hands its own focus to its current row, which is no control.)
    QQuickItem* focused = m_view->window() ? m_view->window()->activeFocusItem() : nullptr;
    const bool fromInside = focused && focused != m_view && m_view->isAncestorOf(focused) && focused->activeFocusOnTab();
    const int from = fromInside ? rowHolding(m_view, focused) : current;
    const int selectable = role(m_selectableRole);
    const auto isSelectable = [&](int row) {
        return selectable < 0 || rows->data(rows->index(row, 0), selectable) == m_selectableValue;
    };
    const int target = ListKeyMoves::targetRow(key, from, rows->rowCount(), rowsInView(), isSelectable);
    if (target < 0)
        return false;
    if (fromInside) {
        // The list as a whole takes the focus back: the control and the scopes around it inside
        // the list (a loader) let go of it, or the list would hand it on to them again.
        for (QQuickItem* item = focused; item && item != m_view; item = item->parentItem())
            item->setFocus(false);
        m_view->forceActiveFocus(Qt::OtherFocusReason);
    }
    // Selecting may rebuild what holds the list.
    const QPointer<ListSelectionKeys> alive(this);
    // A target already selected is not announced again, yet still scrolled into view: with row 3
    // selected, Down from a header's button in row 2 only moves focus and scrolls.
    if (target != current) {
        const int keyRoleNumber = role(m_keyRole);
        emit selected(target, keyRoleNumber >= 0 ? rows->data(rows->index(target, 0), keyRoleNumber) : QVariant());
    }
    if (alive && m_view)
        QMetaObject::invokeMethod(m_view, "positionViewAtIndex", Q_ARG(int, target), Q_ARG(int, containPosition));
    return true;
}

bool ListSelectionKeys::focusFirstControl(QQuickItem* container)
{
    if (!container || !container->isVisible())
        return false;
    // The focus chain runs through the item tree in order: what lies inside comes right after.
    QQuickItem* next = container->nextItemInFocusChain(true);
    // The chain can lead out of a container that has no control, or wrap round; focus must not
    // jump elsewhere then.
    if (!next || !container->isAncestorOf(next))
        return false;
    next->forceActiveFocus(Qt::TabFocusReason);
    return true;
}

bool ListSelectionKeys::takeKeyPress(QObject* watched, const QObject* view, QEvent* event, const std::function<bool(int, int)>& press)
{
    if (!view || watched != view || event->type() != QEvent::KeyPress)
        return false;
    const auto* keyEvent = static_cast<QKeyEvent*>(event);
    // A key not taken stays unaccepted and goes on to the view's own handling.
    if (!press(keyEvent->key(), int(keyEvent->modifiers())))
        return false;
    event->accept();
    return true;
}

bool ListSelectionKeys::eventFilter(QObject* watched, QEvent* event)
{
    return takeKeyPress(watched, m_view, event, [this](int key, int modifiers) { return press(key, modifiers); })
           || QObject::eventFilter(watched, event);
}

}  // namespace tanvo
