import QtQuick
import Tanvo.Views

// One figure of a landing pane: a symbol on a tinted disc beside the figure over its label.
Rectangle {
    id: tile
    property string symbol
    property color tint: Theme.indigo
    property int figure: 0
    property string label

    implicitWidth: row.implicitWidth + 32
    implicitHeight: row.implicitHeight + 20
    radius: 12
    color: Theme.alpha(Theme.cardBackground, 0.7)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 10
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 32
            height: 32
            radius: 16
            color: Theme.alpha(tile.tint, 0.12)
            Icon {
                anchors.centerIn: parent
                name: tile.symbol
                size: 16
                color: tile.tint
            }
        }
        LandingStatText {
            anchors.verticalCenter: parent.verticalCenter
            figure: tile.figure
            label: tile.label
        }
    }
}
