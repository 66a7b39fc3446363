import QtQuick
import Tanvo.Views

// A tag of a row, "#" and the tag, on a faint capsule.
Rectangle {
    id: chip
    property string label

    implicitWidth: text.implicitWidth + 10
    implicitHeight: text.implicitHeight + 4
    radius: height / 2
    color: Theme.alpha(Theme.label, 0.06)
    Text {
        id: text
        objectName: "tagLabel"
        anchors.centerIn: parent
        text: "#" + chip.label
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: 9
        font.weight: Font.DemiBold
        color: Theme.secondaryLabel
    }
}
