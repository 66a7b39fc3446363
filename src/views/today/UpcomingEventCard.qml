import QtQuick
import Tanvo.Views

// One of today's calendar events: a bar in the colour of its timing (under way, within the hour,
// later), the time range with a mark for recurring events, the title and the location. It
// follows the pointer but takes no clicks.
Rectangle {
    id: card
    property string title
    property string timeText
    property color barColor: Theme.sky
    property string location
    property bool isRecurring: false
    readonly property bool isHovering: hover.hovered

    implicitWidth: 340
    implicitHeight: column.implicitHeight + 20
    radius: 10
    color: Theme.alpha(Theme.cardBackground, card.isHovering ? 0.9 : 0.6)
    border.width: 0.5
    border.color: Theme.alpha(Theme.border, 0.3)
    Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.OutQuad } }

    HoverHandler { id: hover }

    Rectangle {
        objectName: "eventBar"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 3
        radius: 1.5
        color: card.barColor
    }
    Column {
        id: column
        x: 3 + 12
        y: 10
        width: card.width - 3 - 24
        spacing: 4
        Row {
            spacing: 6
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "calendar"
                size: Theme.fontCaption2
                color: Theme.secondaryLabel
            }
            Text {
                objectName: "eventTime"
                anchors.verticalCenter: parent.verticalCenter
                text: card.timeText
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                font.weight: Font.Medium
                color: Theme.secondaryLabel
            }
            Icon {
                objectName: "recurringMark"
                anchors.verticalCenter: parent.verticalCenter
                visible: card.isRecurring
                name: "repeat"
                size: Theme.fontCaption2
                color: Theme.tertiaryLabel
            }
        }
        Text {
            objectName: "eventTitle"
            width: parent.width
            text: card.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            font.weight: Font.Medium
            color: Theme.label
        }
        Text {
            objectName: "eventLocation"
            width: parent.width
            visible: card.location.length > 0
            text: card.location
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            color: Theme.secondaryLabel
        }
    }
}
