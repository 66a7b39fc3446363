import QtQuick
import Tanvo.Views

// A content badge of a row (transcript, summary, tasks): symbol and label in the tint.
Rectangle {
    id: badge
    property string icon
    property string label
    property color tint: Theme.sky

    implicitWidth: row.implicitWidth + 10
    implicitHeight: row.implicitHeight + 4
    radius: height / 2
    color: Theme.alpha(badge.tint, 0.13)
    border.width: 0.5
    border.color: Theme.alpha(badge.tint, 0.2)
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 3
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: badge.icon
            size: 8
            color: badge.tint
        }
        Text {
            objectName: "badgeLabel"
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: badge.label
            font.family: Theme.fontFamily
            font.pixelSize: 9
            font.weight: Font.DemiBold
            color: badge.tint
        }
    }
}
