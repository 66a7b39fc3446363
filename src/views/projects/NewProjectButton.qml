import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.Projects

// The New Project button: plus symbol and title in white on an indigo capsule. The bottom bar
// uses the compact padding, the empty list the larger one.
AbstractButton {
    id: button
    property bool large: false

    leftPadding: button.large ? 14 : 12
    rightPadding: button.large ? 14 : 12
    topPadding: button.large ? 7 : 6
    bottomPadding: button.large ? 7 : 6
    contentItem: Row {
        spacing: 6
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: "plus.circle.fill"
            size: Theme.fontSubheadline
            color: Theme.white
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "New Project"
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSubheadline
            font.weight: Font.Medium
            color: Theme.white
        }
    }
    background: Rectangle {
        radius: height / 2
        color: button.down ? Qt.darker(Theme.indigo, 1.1) : Theme.indigo
    }
}
