import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// One button of the detail's tab strip: the tab's title, a red live dot while its tab records,
// an indigo fill when selected and a soft fill under the pointer.
AbstractButton {
    id: button
    property string title
    property bool isSelected: false
    property bool showLiveBadge: false

    hoverEnabled: true
    leftPadding: 16
    rightPadding: 16
    topPadding: 7
    bottomPadding: 7

    contentItem: Row {
        spacing: 4
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.title
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSubheadline
            font.weight: button.isSelected ? Font.DemiBold : Font.Normal
            color: button.isSelected ? Theme.label : Theme.secondaryLabel
        }
        Rectangle {
            objectName: "tabLiveDot"
            anchors.verticalCenter: parent.verticalCenter
            visible: button.showLiveBadge
            width: 5
            height: 5
            radius: 2.5
            color: Theme.systemRed
        }
    }
    background: Rectangle {
        radius: 7
        color: button.isSelected ? Theme.alpha(Theme.indigo, 0.12)
             : button.hovered ? Theme.alpha(Theme.cardBackground, 0.5)
             : "transparent"
        Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.OutQuad } }
    }
}
