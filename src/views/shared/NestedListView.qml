import QtQuick

// A list inside a page that scrolls as a whole (`flickable`, somewhere around it): it is as
// tall as all its rows, yet only the rows in the page's view (and `cacheBuffer` pixels either
// side) exist, as in a ListView with a viewport of its own. A page that shows thousands of rows
// (a transcript's turns, a week of events) is then built and scrolled in time; a Column or a
// Repeater would make every row at once. The rows are laid out by an inner ListView that
// covers the part of this item in view and shows the rows of that part; wheel and drag scroll
// the page. Rows should know their height before their content is loaded (an estimate).
Item {
    id: nested
    // The page's Flickable (a ScrollView's contentItem).
    property Flickable flickable
    property alias model: list.model
    property alias delegate: list.delegate
    property alias spacing: list.spacing
    property alias cacheBuffer: list.cacheBuffer
    readonly property alias count: list.count
    readonly property alias listView: list

    // The height of all rows, as the list last estimated it: taken on the turn after each change,
    // since the list estimates anew as it makes rows and the layout around it would otherwise lay
    // out again within the same frame (a polish loop).
    implicitHeight: contentHeight
    property real contentHeight: 0
    Timer {
        id: takeHeight
        interval: 0
        onTriggered: nested.contentHeight = list.contentHeight
    }

    // The top of this item in the page's content: found again whenever the page scrolls or its
    // content changes height (as anything above this list growing or shrinking does).
    property real topInContent: 0
    function place() {
        if (!nested.flickable || !nested.flickable.contentItem)
            return
        nested.topInContent = nested.mapToItem(nested.flickable.contentItem, 0, 0).y
    }
    // The part of this item in the page's view, from its top: where it starts and how tall it is
    // (1 while the item is out of view: a list of no height makes no row, and without a row it
    // knows no height of its own).
    readonly property real viewTop: {
        if (!nested.flickable)
            return 0
        return Math.max(0, Math.min(nested.height, nested.flickable.contentY - nested.topInContent))
    }
    readonly property real viewHeight: {
        if (!nested.flickable)
            return nested.height
        const bottom = Math.min(nested.height, nested.flickable.contentY + nested.flickable.height - nested.topInContent)
        return Math.max(1, bottom - nested.viewTop)
    }
    // The inner list moves with the part in view. Its own estimate of where its rows start and
    // end changes with every change of its average row height (by hundreds of pixels thousands of
    // rows down), so its position is not derived from that estimate, which would move the rows in
    // view and make them again on every frame: the list goes the share of its remaining way that
    // the part in view goes of the page's remaining way (upwards to its first row, downwards to
    // its last), and it reaches either end exactly when the page does.
    property real followedTop: 0
    function follow() {
        const top = nested.viewTop
        const scrollable = nested.height - nested.viewHeight
        const start = list.originY
        const end = list.originY + Math.max(0, list.contentHeight - nested.viewHeight)
        const at = Math.max(start, Math.min(end, list.contentY))
        const last = nested.followedTop
        nested.followedTop = top
        if (top <= 0)
            list.contentY = start
        else if (top >= scrollable - 0.5)
            list.contentY = end
        else if (top < last)
            list.contentY = start + (at - start) * top / last
        else if (top > last)
            list.contentY = at + (end - at) * (top - last) / (scrollable - last)
    }
    onViewTopChanged: follow()
    onViewHeightChanged: follow()
    onYChanged: place()
    onHeightChanged: place()
    Component.onCompleted: place()
    Connections {
        target: nested.flickable
        function onContentYChanged() { nested.place() }
        function onContentHeightChanged() { nested.place() }
        function onHeightChanged() { nested.place() }
    }

    // Gives the keyboard to the row at `row`, or, when that row takes none (a header), to the next
    // one on in the direction of `step` (1 or -1); for the Up and Down keys of a row. A row takes
    // it through its `takeFocus()`, true when it took it. The rows next to the one the keyboard is
    // on are made already (they are within `cacheBuffer`), and the row reached is scrolled into
    // view as a control that takes the keyboard is. False when no row took it.
    function focusRow(row, step) {
        for (let at = row; at >= 0 && at < list.count; at += step) {
            const item = list.itemAtIndex(at)
            if (!item)
                return false
            if (item.takeFocus && item.takeFocus())
                return true
        }
        return false
    }

    ListView {
        id: list
        y: nested.viewTop
        width: nested.width
        height: nested.viewHeight
        interactive: false
        boundsBehavior: Flickable.StopAtBounds
        cacheBuffer: 200
        // A row brought into view (one the keyboard reaches) is brought there by scrolling the
        // page, which this list follows (ScrollIntoView).
        readonly property bool followsPage: true
        onOriginYChanged: nested.follow()
        onContentHeightChanged: {
            nested.follow()
            takeHeight.restart()
        }
        Component.onCompleted: nested.contentHeight = list.contentHeight
    }
}
