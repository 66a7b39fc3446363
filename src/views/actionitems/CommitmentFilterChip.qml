import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// One filter chip of the Commitments page: the filter's symbol, label and count, filled with
// the filter's colour while selected.
AbstractButton {
    id: chip
    property string label
    property string symbol
    property color tint: Theme.violet
    property int count: 0
    property bool isSelected: false
    readonly property color foreground: chip.isSelected ? Theme.white : Theme.label

    leftPadding: 10
    rightPadding: 10
    topPadding: 5
    bottomPadding: 5

    contentItem: Row {
        spacing: 5
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: chip.symbol
            size: Theme.fontCaption2
            color: chip.foreground
        }
        Text {
            objectName: "chipLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: chip.label
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            font.weight: Font.Medium
            color: chip.foreground
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: countText.implicitWidth + 10
            implicitHeight: countText.implicitHeight + 2
            radius: height / 2
            color: chip.isSelected ? Theme.alpha(Theme.white, 0.25) : Theme.alpha(Theme.border, 0.4)
            Text {
                id: countText
                objectName: "chipCount"
                anchors.centerIn: parent
                text: chip.count
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption2
                font.weight: Font.DemiBold
                color: chip.foreground
            }
        }
    }
    background: Rectangle {
        radius: height / 2
        color: chip.isSelected ? chip.tint : Theme.alpha(Theme.cardBackground, 0.6)
    }
}
