import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.Projects

// A pill button of the project workspace: symbol and title in caption size on a capsule of the
// tint at `fillOpacity`, padded 10 by 5.
AbstractButton {
    id: pill
    property string symbol
    property string title
    property color tint: Theme.indigo
    property color foreground: pill.tint
    property real fillOpacity: 0.18
    property int weight: Font.Medium
    property string toolTip

    hoverEnabled: true
    leftPadding: 10
    rightPadding: 10
    topPadding: 5
    bottomPadding: 5
    ToolTip.visible: pill.toolTip.length > 0 && pill.hovered && Window.window !== null
    ToolTip.text: pill.toolTip
    ToolTip.delay: 600
    contentItem: Row {
        spacing: 4
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: pill.symbol
            size: Theme.fontCaption + 1
            color: pill.foreground
        }
        Text {
            objectName: "pillTitle"
            anchors.verticalCenter: parent.verticalCenter
            text: pill.title
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption + 1
            font.weight: pill.weight
            color: pill.foreground
        }
    }
    background: Rectangle {
        radius: height / 2
        color: Theme.alpha(pill.tint, pill.hovered ? pill.fillOpacity + 0.06 : pill.fillOpacity)
    }
}
