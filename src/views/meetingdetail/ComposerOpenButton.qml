import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views

// The collapsed form of a manual composer: a plus, what it adds, and "Survives regeneration".
AbstractButton {
    id: button
    property string title
    property string toolTip
    property color tint: Theme.indigo
    property int symbolSize: 14
    property int cornerRadius: 10

    Layout.fillWidth: true
    hoverEnabled: true
    leftPadding: 12
    rightPadding: 12
    topPadding: 10
    bottomPadding: 10
    ToolTip.visible: button.hovered && Window.window !== null
    ToolTip.text: button.toolTip
    contentItem: RowLayout {
        spacing: 8
        Icon {
            name: "plus.circle"
            size: button.symbolSize
            color: button.tint
        }
        Text {
            Layout.fillWidth: true
            text: button.title
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSubheadline
            font.weight: Font.Medium
            color: Theme.label
        }
        Text {
            text: "Survives regeneration"
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption2
            color: Theme.secondaryLabel
        }
    }
    background: Rectangle {
        radius: button.cornerRadius
        color: Theme.alpha(Theme.cardBackground, 0.25)
    }
}
