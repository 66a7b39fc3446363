#include "views/shared/DelegateLayout.h"

#include <QQuickItem>

#include <functional>

namespace tanvo {

namespace {

constexpr int maximumRounds = 4;

// The width that tells whether `item` changed size. A text's implicit width is its text laid out
// on one line, worked out only once asked for and then again at each change of the text: a
// wrapped paragraph or table cell of thousands of characters would be laid out twice every time.
// A text whose width follows its implicit width shows the change in its width; one given its
// width changes nothing around it by its implicit width unless a binding or a layout reads it,
// and those lay out again themselves.
qreal settlingWidth(QQuickItem* item)
{
    return item->inherits("QQuickTextEdit") || item->inherits("QQuickText") ? item->width() : item->implicitWidth();
}

// Polishes the items below `item` that wait for it, children first; true when any did.
bool polishInnermostFirst(QQuickItem* item)
{
    bool polished = false;
    for (QQuickItem* child : item->childItems())
        polished = polishInnermostFirst(child) || polished;
    const qreal width = settlingWidth(item);
    const qreal height = item->implicitHeight();
    item->ensurePolished();
    return polished || width != settlingWidth(item) || height != item->implicitHeight();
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
