import QtQuick
import Tanvo.Views

// The initials of a client or contact on a diagonal gradient of its colour, with a soft shadow
// of the same colour: a rounded square for clients, a circle for contacts. Every measure is a
// fraction of `size`.
Item {
    id: avatar
    property string initials
    property color tint: Theme.indigo
    property real size: 36
    property bool isRound: false
    // The shadow's blur as a fraction of `size` (clients 0.18, contacts 0.2).
    property real shadowFraction: 0.18

    implicitWidth: avatar.size
    implicitHeight: avatar.size

    // The shadow: the same shape in the avatar's colour, a little lower and softened by two
    // widening rings of fading opacity.
    Repeater {
        model: 3
        Rectangle {
            required property int index
            readonly property real spread: avatar.size * avatar.shadowFraction * (index + 1) / 6
            x: -spread / 2
            y: avatar.size * 0.06 - spread / 2
            width: avatar.size + spread
            height: avatar.size + spread
            radius: avatar.isRound ? width / 2 : avatar.size * 0.28 + spread / 2
            color: Theme.alpha(avatar.tint, 0.35 / (index + 2))
        }
    }
    Rectangle {
        id: face
        anchors.fill: parent
        radius: avatar.isRound ? avatar.size / 2 : avatar.size * 0.28
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Theme.alpha(avatar.tint, 0.95) }
            GradientStop { position: 1; color: Theme.alpha(avatar.tint, 0.65) }
        }
    }
    Text {
        objectName: "avatarInitials"
        anchors.centerIn: parent
        text: avatar.initials
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: avatar.size * 0.4
        font.weight: Font.DemiBold
        color: Theme.white
    }
}
