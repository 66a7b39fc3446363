import QtQuick
import Tanvo.Views
import Tanvo.Views.Projects

// A circle of the colour at 25% with the initials over it in bold, 0.4 of the size.
Rectangle {
    id: avatar
    property string initials
    property color tint: Theme.indigo
    property int size: 30
    width: avatar.size
    height: avatar.size
    radius: avatar.size / 2
    color: Theme.alpha(avatar.tint, 0.25)
    Text {
        anchors.centerIn: parent
        text: avatar.initials
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: Math.round(avatar.size * 0.4)
        font.weight: Font.Bold
        color: avatar.tint
    }
}
