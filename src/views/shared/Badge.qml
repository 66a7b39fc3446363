import QtQuick
import Tanvo.Views

// A small label on a coloured fill: caption-2 semibold white text, inset 5 by 2, radius 3.
Rectangle {
    id: badge
    property string text
    property string systemImage
    property color fill: Theme.systemPurple
    property color textColor: Theme.white
    property int horizontalInset: 5
    property int verticalInset: 2

    implicitWidth: row.implicitWidth + 2 * badge.horizontalInset
    implicitHeight: row.implicitHeight + 2 * badge.verticalInset
    radius: 3
    color: badge.fill
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 3
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: badge.systemImage.length > 0
            name: badge.systemImage
            size: Theme.fontCaption2
            color: badge.textColor
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: badge.text
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption2
            font.weight: Font.DemiBold
            color: badge.textColor
        }
    }
}
