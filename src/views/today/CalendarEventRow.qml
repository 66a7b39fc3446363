import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// A calendar event to select: the check circle, a bar in the calendar's colour, the title, the
// start time with the duration and the attendee count, and the place. A click asks the owner to
// toggle the selection.
AbstractButton {
    id: row
    objectName: "calendarEventRow"
    property string title
    property string startText
    // Empty when the event lacks a start or an end.
    property string durationText
    property int attendeeCount: 0
    property string location
    // The calendar's colour; transparent when it has none.
    property color calendarColor: "transparent"
    property bool isSelected: false
    signal toggled()

    padding: 0
    topPadding: 4
    bottomPadding: 4
    implicitWidth: 360
    implicitHeight: Math.max(40, texts.implicitHeight) + 8
    onClicked: row.toggled()
    background: Item {}
    contentItem: Item {
        Icon {
            id: check
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            name: row.isSelected ? "checkmark.circle.fill" : "circle"
            size: Theme.fontTitle3 + 2
            color: row.isSelected ? Theme.systemBlue : Theme.secondaryLabel
        }
        Rectangle {
            id: bar
            anchors.left: check.right
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 4
            height: 40
            radius: 2
            color: row.calendarColor
        }
        Column {
            id: texts
            anchors.left: bar.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Text {
                objectName: "eventRowTitle"
                width: parent.width
                text: row.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBody
                font.weight: Font.Medium
                color: Theme.label
            }
            Row {
                spacing: 8
                Text {
                    objectName: "eventRowStart"
                    text: row.startText
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.secondaryLabel
                }
                Text {
                    visible: row.durationText.length > 0
                    text: "•"
                    color: Theme.secondaryLabel
                }
                Text {
                    objectName: "eventRowDuration"
                    visible: row.durationText.length > 0
                    text: row.durationText
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.secondaryLabel
                }
                Text {
                    visible: row.attendeeCount > 0
                    text: "•"
                    color: Theme.secondaryLabel
                }
                Row {
                    objectName: "eventRowAttendees"
                    visible: row.attendeeCount > 0
                    spacing: 3
                    Icon { anchors.verticalCenter: parent.verticalCenter; name: "person.2"; size: Theme.fontCaption; color: Theme.secondaryLabel }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.attendeeCount
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        color: Theme.secondaryLabel
                    }
                }
            }
            Row {
                objectName: "eventRowLocation"
                visible: row.location.length > 0
                width: parent.width
                spacing: 3
                Icon { id: pin; anchors.verticalCenter: parent.verticalCenter; name: "location"; size: Theme.fontCaption; color: Theme.secondaryLabel }
                Text {
                    width: parent.width - pin.width - 3
                    text: row.location
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.secondaryLabel
                }
            }
        }
    }
}
