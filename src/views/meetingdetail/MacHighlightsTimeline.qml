pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.MeetingDetail

// The meeting's highlights as a vertical timeline in time order: a rail of kind markers joined by
// a thin line, and a card per highlight. A click plays the recording from the moment; the card's
// menu shares the moment as a clip or deletes the highlight. Every effect goes to the tab's model.
// Only the moments in the page's view (`flickable`) are made, and a card's menu when it is first
// asked for: a meeting may hold thousands of highlights.
NestedListView {
    id: timeline
    required property HighlightsTabModel tab
    property bool canShareClips: true
    spacing: 0
    model: timeline.tab.highlights
    delegate: Item {
        id: row
        required property string rowID
        required property string timeText
        required property string text
        required property string note
        required property string kindLabel
        required property string kindSymbol
        required property string kindColor
        required property bool isFirst
        required property bool isLast
        readonly property color tint: "#" + row.kindColor
        readonly property bool canSeek: timeline.tab.canSeek
        readonly property bool isHovering: hover.hovered

        objectName: "highlightRow"
        width: ListView.view.width
        // Laid out before the list places it: its height is final (see DelegateLayout).
        Component.onCompleted: DelegateLayout.settle(row)
        implicitHeight: Math.max(card.implicitHeight, 8 + 22 + 24) + 4

        HoverHandler { id: hover }

        Column {
            id: rail
            x: 0
            y: 2
            width: 22
            height: row.height - 4
            Rectangle {
                objectName: "upperConnector"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 1.5
                height: 8
                color: row.isFirst ? "transparent" : Theme.alpha(Theme.border, 0.5)
            }
            Rectangle {
                width: 22
                height: 22
                radius: 11
                color: Theme.alpha(row.tint, 0.18)
                Icon {
                    anchors.centerIn: parent
                    name: row.kindSymbol
                    size: Theme.fontCaption2
                    font.weight: Font.DemiBold
                    color: row.tint
                }
            }
            Rectangle {
                objectName: "lowerConnector"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 1.5
                height: Math.max(24, rail.height - 30)
                color: row.isLast ? "transparent" : Theme.alpha(Theme.border, 0.5)
            }
        }

        // Without a recording a click plays nothing, yet the card still takes the focus so that
        // the keys reach its menu.
        AbstractButton {
            id: card
            objectName: "highlightCard"
            x: 34
            y: 2
            width: row.width - 34
            padding: 12
            implicitHeight: cardColumn.implicitHeight + 24
            onClicked: if (row.canSeek) timeline.tab.seekToHighlight(row.rowID)

            background: Rectangle {
                radius: 10
                color: row.isHovering ? Theme.cardBackground : Theme.alpha(Theme.cardBackground, 0.6)
                border.width: row.isHovering ? 1 : 0.5
                border.color: row.isHovering ? Theme.alpha(row.tint, 0.5) : Theme.alpha(Theme.border, 0.4)
                Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutQuad } }
            }
            contentItem: Column {
                id: cardColumn
                spacing: 6
                Row {
                    width: parent.width
                    spacing: 8
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: timeLabel.implicitWidth + 12
                        height: timeLabel.implicitHeight + 4
                        radius: height / 2
                        color: Theme.alpha(row.tint, 0.12)
                        Text {
                            id: timeLabel
                            objectName: "highlightTime"
                            anchors.centerIn: parent
                            text: row.timeText
                            textFormat: Text.PlainText
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption
                            font.weight: Font.DemiBold
                            color: row.tint
                        }
                    }
                    CardSmallLabel {
                        objectName: "highlightKind"
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.kindLabel
                    }
                }
                TextEdit {
                    objectName: "highlightText"
                    width: parent.width
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    text: row.text
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    color: Theme.label
                }
                Text {
                    objectName: "highlightNote"
                    visible: row.note.length > 0
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: row.note
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.secondaryLabel
                }
            }
        }
        Icon {
            objectName: "highlightPlaySymbol"
            visible: row.canSeek
            anchors.right: card.right
            anchors.rightMargin: 12
            y: card.y + 14
            name: "play.fill"
            size: Theme.fontCaption2
            color: Theme.secondaryLabel
            opacity: row.isHovering ? 1.0 : 0.5
        }
        // The tool tip, the menu and the hover stay when the card ignores clicks.
        PlainToolTip {
            objectName: "highlightToolTip"
            visible: hover.hovered
            delay: 600
            text: row.canSeek ? "Jump to " + row.timeText + " in the recording"
                              : "Recording not available — playback disabled"
        }
        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: row.openMenu()
        }
        // The Menu key and Shift+F10 on the card open the menu at it.
        RowMenuKeys {
            target: card
            menu: row.menu
            onRequested: function(menuRow, x, y) { row.openMenu(menuRow.mapToItem(row, x, y)) }
        }
        // The menu at the pointer, or at `point` of the row when the keys open it.
        function openMenu(point) {
            if (!row.menu)
                row.menu = menuComponent.createObject(row)
            if (point)
                row.menu.popup(row, point.x, point.y)
            else
                row.menu.popup()
        }
        // Made the first time the card is right-clicked, then kept while the row lives.
        property MacMenu menu: null
        Component {
            id: menuComponent
            MacMenu {
                objectName: "highlightMenu"
                DetailMenuItem {
                    objectName: "shareClipItem"
                    visible: timeline.canShareClips
                    height: visible ? implicitHeight : 0
                    text: "Share as clip…"
                    symbol: "scissors"
                    onTriggered: timeline.tab.shareHighlightClip(row.rowID)
                }
                MenuSeparator {
                    visible: timeline.canShareClips
                    height: visible ? implicitHeight : 0
                }
                DetailMenuItem {
                    objectName: "deleteHighlightItem"
                    text: "Delete highlight"
                    symbol: "trash"
                    isDestructive: true
                    onTriggered: timeline.tab.deleteHighlight(row.rowID)
                }
            }
        }
    }
}
