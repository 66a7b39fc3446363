import QtQuick
import Tanvo.Views

// A participant's initials on a small circle of their colour, ringed in the window colour so that
// overlapping avatars stay apart.
Rectangle {
    id: avatar
    property string initials
    property color tint: Theme.sky

    width: 18
    height: 18
    radius: 9
    border.width: 1.5
    border.color: Theme.windowBackground
    gradient: Gradient {
        orientation: Gradient.Vertical
        GradientStop { position: 0; color: avatar.tint }
        GradientStop { position: 1; color: Theme.alpha(avatar.tint, 0.75) }
    }
    Text {
        objectName: "avatarInitials"
        anchors.centerIn: parent
        text: avatar.initials
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: 8
        font.weight: Font.Black
        color: Theme.white
    }
}
