#pragma once

// Scrolls the views an item lies in so that it shows: every scrolling ancestor (a Flickable:
// scroll views, lists, horizontal rows), from the innermost out, moves by as little as brings the
// item inside its viewport, with `margin` pixels around it where there is room. An item larger
// than a viewport that already covers it stays where it is (a long text editor keeps its place);
// one that does not shows its leading edge. No ancestor scrolls past the ends of its content.
// A flickable whose `followsPage` property is true (the list of a NestedListView, placed by the
// page it lies in) is left to the page.
// Main thread.

class QQuickItem;

namespace tanvo::ScrollIntoView {

void reveal(QQuickItem* item, double margin = 0);

// The distance a viewport [0, extent) moves for the span [start, end) of its content to show in
// it (see above): positive toward the content's end, 0 when it shows already.
double shiftFor(double start, double end, double extent, double margin);

}  // namespace tanvo::ScrollIntoView
