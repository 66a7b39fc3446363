import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// A small capsule of the chat headers: an optional dot, emoji or symbol, a one-line label cut at
// its end, an optional chevron, on a fill clipped to a capsule; a tooltip on hover. A click
// reaches `clicked` when it acts as a button; one that does not takes no focus either
// (`focusPolicy: Qt.NoFocus`).
AbstractButton {
    id: capsule
    property string symbol
    property string emoji
    property int symbolSize: Theme.fontCaption2
    property string label
    property int labelSize: Theme.fontCaption
    property int labelWeight: Font.Normal
    property real maximumLabelWidth: 220
    property color foreground: Theme.secondaryLabel
    property color fill: Theme.alpha(Theme.cardBackground, 0.6)
    property bool showsDot: false
    property color dotColor: Theme.systemGreen
    property bool showsChevron: false
    property int itemSpacing: 4
    property string tooltip

    hoverEnabled: true
    // A stop of Tab (the ring shows it), pressed with Space.
    focusPolicy: Qt.StrongFocus
    leftPadding: 8
    rightPadding: 8
    topPadding: 3
    bottomPadding: 3

    ToolTip.visible: capsule.tooltip.length > 0 && capsule.hovered && Window.window !== null
    ToolTip.text: capsule.tooltip
    ToolTip.delay: 600

    contentItem: Row {
        spacing: capsule.itemSpacing
        Rectangle {
            objectName: "capsuleDot"
            anchors.verticalCenter: parent.verticalCenter
            visible: capsule.showsDot
            width: 6
            height: 6
            radius: 3
            color: capsule.dotColor
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: capsule.emoji.length > 0
            text: capsule.emoji
            textFormat: Text.PlainText
            font.pixelSize: capsule.labelSize
        }
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: capsule.emoji.length === 0 && capsule.symbol.length > 0
            name: capsule.symbol
            size: capsule.symbolSize
            color: capsule.foreground
        }
        Text {
            id: labelText
            objectName: "capsuleLabel"
            anchors.verticalCenter: parent.verticalCenter
            visible: capsule.label.length > 0
            width: Math.min(implicitWidth, capsule.maximumLabelWidth)
            text: capsule.label
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: capsule.labelSize
            font.weight: capsule.labelWeight
            color: capsule.foreground
        }
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: capsule.showsChevron
            name: "chevron.down"
            size: 8
            font.weight: Font.DemiBold
            opacity: 0.6
            color: capsule.foreground
        }
    }
    background: Rectangle {
        radius: height / 2
        color: capsule.fill
    }
}
