import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// "Manual" on a grey capsule: the entry was typed by the user and survives re-runs.
Rectangle {
    id: badge
    // What hovering explains.
    property string toolTip

    implicitWidth: row.implicitWidth + 12
    implicitHeight: row.implicitHeight + 4
    radius: height / 2
    color: Theme.alpha(Theme.secondaryLabel, 0.15)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 3
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: "hand.raised.fill"
            size: 10
            color: Theme.secondaryLabel
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "Manual"
            font.family: Theme.fontFamily
            font.pixelSize: 10
            font.weight: Font.DemiBold
            color: Theme.secondaryLabel
        }
    }
    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered && Window.window !== null
    ToolTip.text: badge.toolTip
}
