#pragma once

#include <QList>
#include <QQuickItem>

namespace tanvo::test {

// Layouts place their items when the window polishes them before its next frame: this polishes
// the item's ancestors and the item, outermost first, so that a click sent now lands where the
// item will be drawn and not where a layout had it before (a grid's new cards all start at its
// corner).
inline void polishWithAncestors(QQuickItem* item)
{
    QList<QQuickItem*> chain;
    for (QQuickItem* ancestor = item; ancestor; ancestor = ancestor->parentItem())
        chain.prepend(ancestor);
    for (QQuickItem* ancestor : chain)
        ancestor->ensurePolished();
}

}  // namespace tanvo::test
