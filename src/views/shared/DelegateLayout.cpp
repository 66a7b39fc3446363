#include "views/shared/DelegateLayout.h"

#include <QQuickItem>

#include <functional>

namespace tanvo {

namespace {

constexpr int maximumRounds = 4;

// Polishes the items below `item` that wait for it, children first; true when any did.
bool polishInnermostFirst(QQuickItem* item)
{
    bool polished = false;
    for (QQuickItem* child : item->childItems())
        polished = polishInnermostFirst(child) || polished;
    const qreal width = item->implicitWidth();
    const qreal height = item->implicitHeight();
    item->ensurePolished();
    return polished || width != item->implicitWidth() || height != item->implicitHeight();
}

}  // namespace

void DelegateLayout::settle(QQuickItem* row)
{
    if (!row)
        return;
    for (int round = 0; round < maximumRounds; ++round) {
        if (!polishInnermostFirst(row))
            return;
    }
}

}  // namespace tanvo
