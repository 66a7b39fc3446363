#include "views/shared/DelegateLayout.h"

#include <QQuickItem>

#include <functional>

namespace tanvo {

namespace {

constexpr int maximumRounds = 4;

// The width that tells whether `item` changed size: its implicit width, but for a text that
// says it is given its width and that nothing reads its one-line width (`settlesByWidth`, as a
// Markdown text's paragraphs and cells do). A text's implicit width is its text laid out on one
// line, worked out only once asked for: asking would lay out a paragraph of thousands of
// characters a second time. A text sized by its implicit width (a chat question) keeps it.
qreal settlingWidth(QQuickItem* item)
{
    return item->inherits("QQuickTextEdit") && item->property("settlesByWidth").toBool() ? item->width() : item->implicitWidth();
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
