#include "views/shared/ScrollIntoView.h"

#include <QQuickItem>

#include <algorithm>

namespace tanvo::ScrollIntoView {

double shiftFor(double start, double end, double extent, double margin)
{
    const double size = end - start;
    if (size <= extent) {
        // Only as much margin as the viewport has room for.
        const double room = std::clamp((extent - size) / 2, 0.0, margin);
        if (start - room < 0)
            return start - room;
        if (end + room > extent)
            return end + room - extent;
        return 0;
    }
    if (start > 0)
        return start;
    if (end < extent)
        return end - extent;
    return 0;
}

namespace {

// Moves the flickable's content position `position` ("contentY" or "contentX") by `shift`, kept
// between the ends of its content (its margins included).
void scroll(QQuickItem* flickable, const char* position, double shift, bool vertical)
{
    if (shift == 0)
        return;
    const double origin = flickable->property(vertical ? "originY" : "originX").toDouble();
    const double content = flickable->property(vertical ? "contentHeight" : "contentWidth").toDouble();
    const double leading = flickable->property(vertical ? "topMargin" : "leftMargin").toDouble();
    const double trailing = flickable->property(vertical ? "bottomMargin" : "rightMargin").toDouble();
    const double extent = vertical ? flickable->height() : flickable->width();
    const double first = origin - leading;
    const double last = std::max(first, origin + content + trailing - extent);
    const double now = flickable->property(position).toDouble();
    const double target = std::clamp(now + shift, first, last);
    if (target != now)
        flickable->setProperty(position, target);
}

}  // namespace

void reveal(QQuickItem* item, double margin)
{
    if (!item)
        return;
    // The part of the item to bring into view, in its own coordinates: all of it at first, then
    // what the inner viewports show of it (an editor taller than its own scroll view is brought
    // into the page as far as that view shows it, not as tall as its text).
    QRectF part(0, 0, item->width(), item->height());
    const QQuickItem* below = item;
    for (QQuickItem* ancestor = item->parentItem(); ancestor; below = ancestor, ancestor = ancestor->parentItem()) {
        if (!ancestor->inherits("QQuickFlickable") || ancestor->width() <= 0 || ancestor->height() <= 0)
            continue;
        // A list whose position follows the page around it (NestedListView's) moves when the
        // page does: the page is scrolled instead.
        if (ancestor->property("followsPage").toBool())
            continue;
        // What the flickable lays over its content (a scroll bar, a pinned header) does not move.
        if (below != ancestor->property("contentItem").value<QQuickItem*>())
            continue;
        // Where it lies in this viewport now, after the inner ones moved.
        QRectF box = item->mapRectToItem(ancestor, part);
        scroll(ancestor, "contentY", shiftFor(box.top(), box.bottom(), ancestor->height(), margin), true);
        scroll(ancestor, "contentX", shiftFor(box.left(), box.right(), ancestor->width(), margin), false);
        box = item->mapRectToItem(ancestor, part) & QRectF(0, 0, ancestor->width(), ancestor->height());
        if (box.isEmpty())
            return;
        part = ancestor->mapRectToItem(item, box);
    }
}

}  // namespace tanvo::ScrollIntoView
