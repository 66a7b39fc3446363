import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// One entry of a menu that holds a list of choices of any length (every meeting, every person of
// a meeting): a view at most `shownRows` rows tall that makes only the rows in sight, scrolling
// beyond. The menu's Up and Down come into it from the entry before or after and move through its
// rows, leaving it past its first or last; Return or Enter takes the row the keyboard is on
// (`chosen`). Rows are the `delegate`'s, each as wide as the list and `rowHeight` tall; a row
// shows itself highlighted while `isKeyboardRow(index)`.
MenuItem {
    id: entry
    property alias model: choices.model
    property alias delegate: choices.delegate
    property int shownRows: 14
    property int rowHeight: 26
    readonly property alias count: choices.count
    readonly property alias listView: choices
    signal chosen(int index)

    // True for the row the keyboard is on, while it is in this entry.
    function isKeyboardRow(index) {
        return entry.activeFocus && choices.currentIndex === index
    }

    function moveTo(index) {
        choices.currentIndex = index
        choices.positionViewAtIndex(index, ListView.Contain)
    }

    objectName: "menuListEntry"
    implicitWidth: 280
    implicitHeight: choices.height
    // The entry itself is no choice; its rows are.
    hoverEnabled: false
    background: Item {}
    onActiveFocusChanged: {
        if (entry.activeFocus && choices.count > 0 && (choices.currentIndex < 0 || choices.currentIndex >= choices.count))
            choices.currentIndex = 0
    }
    Keys.onDownPressed: function(event) {
        if (choices.currentIndex < choices.count - 1)
            entry.moveTo(choices.currentIndex + 1)
        else
            event.accepted = false
    }
    Keys.onUpPressed: function(event) {
        if (choices.currentIndex > 0)
            entry.moveTo(choices.currentIndex - 1)
        else
            event.accepted = false
    }
    Keys.onReturnPressed: entry.chosen(choices.currentIndex)
    Keys.onEnterPressed: entry.chosen(choices.currentIndex)
    Keys.onSpacePressed: entry.chosen(choices.currentIndex)

    contentItem: ListView {
        id: choices
        objectName: "menuListChoices"
        height: Math.min(choices.contentHeight, entry.rowHeight * entry.shownRows)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        keyNavigationEnabled: false
        ScrollBar.vertical: ThemedScrollBar { policy: ScrollBar.AsNeeded }
    }
}
