import QtQuick
import QtQuick.Layouts
import Tanvo.Views

// A centred empty state: the symbol in a soft circle of the accent, a title and a subtitle.
Item {
    id: empty
    property string icon
    property string title
    property string subtitle
    property color accentColor: Theme.indigo

    Layout.fillWidth: true
    implicitHeight: 300

    Column {
        anchors.centerIn: parent
        spacing: 12
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 72
            height: 72
            radius: 36
            color: Theme.alpha(empty.accentColor, 0.12)
            Icon {
                anchors.centerIn: parent
                name: empty.icon
                size: 32
                color: empty.accentColor
            }
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: empty.title
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontTitle3
            font.weight: Font.DemiBold
            color: Theme.label
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, 340)
            text: empty.subtitle
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            color: Theme.secondaryLabel
        }
    }
}
