import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// A symbol and a title in black on a white rounded plate, dimmed while disabled: the voice
// step's record and stop buttons and the calendar step's "Add Calendar Files…". Tab, Space,
// Return and Enter work it as the pointer does.
AbstractButton {
    id: button
    property string symbol
    property string title
    property int symbolSize: Theme.fontBody + 3

    horizontalPadding: 24
    verticalPadding: 10
    opacity: enabled ? 1.0 : 0.5

    background: Rectangle {
        radius: 10
        color: Theme.white
    }
    contentItem: Item {
        implicitWidth: content.implicitWidth
        implicitHeight: content.implicitHeight
        Row {
            id: content
            anchors.centerIn: parent
            spacing: 6
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: button.symbol
                size: button.symbolSize
                color: Theme.black
            }
            Text {
                objectName: "plateButtonTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: button.title
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBody
                font.weight: Font.DemiBold
                color: Theme.black
            }
        }
    }
    HoverHandler {
        enabled: button.enabled
        cursorShape: Qt.PointingHandCursor
    }
}
