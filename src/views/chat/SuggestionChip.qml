import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// A ready-made question on a card: a symbol and the text (wrapping, shown as written); a click
// asks it. Hovering lifts the card: a little larger, a deeper shadow, a stronger border.
AbstractButton {
    id: chip
    objectName: "suggestionChip"
    property string symbol: "sparkles"
    property color tint: Theme.indigo
    property int textSize: Theme.fontCaption
    property color textColor: Theme.secondaryLabel
    // The chat page's chips: no width limit, 1.03 on hover, the card border on hover. The
    // sheets' chips: at most 420 or 460 wide, 1.02, and the document and project sheets' hovered
    // border in the tint.
    property real maximumWidth: Number.POSITIVE_INFINITY
    property real hoverScale: 1.03
    property color hoverBorder: Theme.alpha(Theme.border, 0.8)
    property bool hasShadow: true

    hoverEnabled: true
    // A stop of Tab (the ring shows it), asked with Space.
    focusPolicy: Qt.StrongFocus
    leftPadding: 14
    rightPadding: 14
    topPadding: 10
    bottomPadding: 10
    implicitWidth: Math.min(chip.maximumWidth, symbolIcon.implicitWidth + 8 + label.implicitWidth + leftPadding + rightPadding)
    scale: chip.hovered ? chip.hoverScale : 1
    Behavior on scale { NumberAnimation { duration: 180; easing.type: Easing.OutBack } }

    contentItem: Item {
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width)
            spacing: 8
            Icon {
                id: symbolIcon
                anchors.verticalCenter: parent.verticalCenter
                name: chip.symbol
                size: Theme.fontCaption
                color: Theme.alpha(chip.tint, 0.8)
            }
            Text {
                id: label
                objectName: "suggestionText"
                anchors.verticalCenter: parent.verticalCenter
                width: Number.isFinite(chip.maximumWidth) ? Math.min(implicitWidth, chip.availableWidth - symbolIcon.width - 8) : implicitWidth
                text: chip.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: chip.textSize
                color: chip.textColor
            }
        }
    }
    background: Item {
        Rectangle {
            visible: chip.hasShadow
            anchors.fill: parent
            anchors.topMargin: chip.hovered ? 2 : 1
            anchors.bottomMargin: chip.hovered ? -2 : -1
            radius: 10
            color: Theme.alpha(Theme.black, chip.hovered ? 0.08 : 0.03)
        }
        Rectangle {
            anchors.fill: parent
            radius: 10
            color: Theme.cardBackground
            border.width: 0.5
            border.color: chip.hovered ? chip.hoverBorder : Theme.alpha(Theme.border, 0.4)
            Behavior on border.color { ColorAnimation { duration: 150 } }
        }
    }
}
