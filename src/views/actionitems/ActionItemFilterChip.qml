import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// One filter chip of the Action Items page: the filter's symbol and title and, from one item on,
// its count; filled with the page's accent while selected.
AbstractButton {
    id: chip
    property string raw
    property string symbol
    property int count: 0
    property bool isSelected: false
    property color accent: Theme.amber
    readonly property color foreground: chip.isSelected ? Theme.white : Theme.secondaryLabel

    hoverEnabled: true
    leftPadding: 10
    rightPadding: 10
    topPadding: 5
    bottomPadding: 5

    contentItem: Row {
        spacing: 5
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: chip.symbol
            size: 10
            font.weight: Font.DemiBold
            color: chip.foreground
        }
        Text {
            objectName: "chipTitle"
            anchors.verticalCenter: parent.verticalCenter
            text: chip.raw
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 12
            font.weight: Font.Medium
            color: chip.foreground
        }
        Rectangle {
            objectName: "chipCountBadge"
            anchors.verticalCenter: parent.verticalCenter
            visible: chip.count >= 1
            implicitWidth: countText.implicitWidth + 10
            implicitHeight: countText.implicitHeight + 2
            radius: height / 2
            color: chip.isSelected ? Theme.alpha(Theme.white, 0.25) : Theme.alpha(Theme.secondaryLabel, 0.15)
            Text {
                id: countText
                objectName: "chipCount"
                anchors.centerIn: parent
                text: chip.count
                font.family: Theme.fontFamily
                font.pixelSize: 10
                font.weight: Font.DemiBold
                color: chip.foreground
            }
        }
    }
    background: Rectangle {
        radius: height / 2
        color: chip.isSelected ? chip.accent : Theme.alpha(Theme.cardBackground, 0.5)
        Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.InOutQuad } }
    }
}
