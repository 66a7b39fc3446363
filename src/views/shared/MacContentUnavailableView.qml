import QtQuick
import Tanvo.Views

// The standard "nothing here" placeholder: a large muted symbol, a bold title and a description.
Item {
    id: placeholder
    property string icon
    property string title
    property string description

    implicitWidth: 360
    implicitHeight: column.implicitHeight

    Column {
        id: column
        anchors.centerIn: parent
        width: Math.min(parent.width - 2 * Theme.spacingHuge, 420)
        spacing: Theme.spacingMedium
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: placeholder.icon
            size: 40
            color: Theme.secondaryText
        }
        Text {
            objectName: "unavailableTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: placeholder.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontTitle2
            font.weight: Font.Bold
            color: Theme.primaryText
        }
        Text {
            objectName: "unavailableDescription"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: placeholder.description
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            color: Theme.secondaryText
        }
    }
}
