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

// Polishes `item` and everything under it, parents first, twice (a row placed in the first pass
// can change the widths its children's bindings give the rows under them): the positioners and
// layouts under an item are then placed as the window's next frame would place them, without
// waiting for that frame, which a loaded machine can leave for long.
inline void polishTree(QQuickItem* item)
{
    const auto polish = [](const auto& self, QQuickItem* under) -> void {
        under->ensurePolished();
        for (QQuickItem* child : under->childItems())
            self(self, child);
    };
    for (int pass = 0; pass < 2; ++pass)
        polish(polish, item);
}

}  // namespace tanvo::test
