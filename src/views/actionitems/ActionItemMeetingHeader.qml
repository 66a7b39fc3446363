import QtQuick
import Tanvo.Views

// The header of one meeting block inside a client section: a bar in the section's colour, the
// meeting's title and date, and the count of its listed items.
Item {
    id: header
    property string title
    property string dateText
    property int itemCount: 0
    property color accent: Theme.secondaryLabel

    implicitHeight: titleColumn.implicitHeight

    Rectangle {
        id: bar
        x: 2
        width: 2
        height: parent.height
        color: Theme.alpha(header.accent, 0.4)
    }
    Column {
        id: titleColumn
        anchors.left: bar.right
        anchors.leftMargin: 8
        anchors.right: count.left
        anchors.rightMargin: 8
        spacing: 1
        Text {
            objectName: "meetingTitle"
            width: parent.width
            text: header.title
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: Theme.label
        }
        Text {
            objectName: "meetingDate"
            visible: header.dateText.length > 0
            text: header.dateText
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 10
            color: Theme.secondaryLabel
        }
    }
    Text {
        id: count
        objectName: "meetingItemCount"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: header.itemCount
        font.family: Theme.fontFamily
        font.pixelSize: 10
        font.weight: Font.DemiBold
        color: Theme.secondaryLabel
    }
}
