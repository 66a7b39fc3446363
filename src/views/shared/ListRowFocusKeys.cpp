#include "views/shared/ListRowFocusKeys.h"

#include "views/shared/ListSelectionKeys.h"

#include <QQuickWindow>

namespace tanvo {

namespace {
// ListView.Contain: the row shows whole, the list moving as little as it can.
constexpr int containPosition = 4;
// Rows passed over in search of one with a control: a list of headers alone stops the search
// here rather than making every row.
constexpr int searchedRows = 64;
}  // namespace

ListRowFocusKeys::ListRowFocusKeys(QObject* parent) : QObject(parent) {}

void ListRowFocusKeys::setView(QQuickItem* view)
{
    if (view == m_view)
        return;
    if (m_view)
        m_view->removeEventFilter(this);
    m_view = view;
    if (m_view) {
        m_view->installEventFilter(this);
        m_view->setProperty("keyNavigationEnabled", false);
    }
    emit viewChanged();
}

int ListRowFocusKeys::rowCount() const
{
    return m_view ? m_view->property("count").toInt() : 0;
}

bool ListRowFocusKeys::focusRow(int row)
{
    QMetaObject::invokeMethod(m_view, "positionViewAtIndex", Q_ARG(int, row), Q_ARG(int, containPosition));
    QQuickItem* item = nullptr;
    QMetaObject::invokeMethod(m_view, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, row));
    return item && ListSelectionKeys::focusFirstControl(item);
}

bool ListRowFocusKeys::press(int key, int modifiers)
{
    if (!m_view || (modifiers & ~Qt::KeypadModifier))
        return false;
    if (key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_Home && key != Qt::Key_End)
        return false;
    QQuickItem* focused = m_view->window() ? m_view->window()->activeFocusItem() : nullptr;
    if (!focused || focused == m_view || !m_view->isAncestorOf(focused))
        return false;
    const int from = ListSelectionKeys::rowHolding(m_view, focused);
    const int count = rowCount();
    if (from < 0 || count == 0)
        return false;
    // The rows searched, from `row` by `step` up to `end` (not included).
    int row = from + 1;
    int step = 1;
    int end = count;
    if (key == Qt::Key_Up) {
        row = from - 1;
        step = -1;
        end = -1;
    } else if (key == Qt::Key_Home) {
        row = 0;
        end = from;
    } else if (key == Qt::Key_End) {
        row = count - 1;
        step = -1;
        end = from;
    }
    for (int searched = 0; row != end && searched < searchedRows; row += step, ++searched) {
        if (focusRow(row))
            return true;
    }
    // At an end the focus stays where it is, and in sight: the key is the list's all the same.
    return true;
}

bool ListRowFocusKeys::eventFilter(QObject* watched, QEvent* event)
{
    return ListSelectionKeys::takeKeyPress(watched, m_view, event, [this](int key, int modifiers) { return press(key, modifiers); })
           || QObject::eventFilter(watched, event);
}

}  // namespace tanvo
