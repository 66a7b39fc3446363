import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.Projects

// The face of a filter menu of the project list: symbol and title on one line on a capsule. A
// neutral chip (no tint) draws in the primary colour on a faint secondary fill; a tinted one
// draws in its tint on the tint at 15%.
AbstractButton {
    id: chip
    property string symbol
    property string title
    // Hex text, empty for neutral.
    property string tintHex
    readonly property color foreground: chip.tintHex.length > 0 ? Theme.fromHex(chip.tintHex) : Theme.label

    leftPadding: 8
    rightPadding: 8
    topPadding: 4
    bottomPadding: 4

    // The title is shortened at its end when the bar gives the chip less than its full width
    // (a long client name), so the chip never runs over its neighbours.
    contentItem: Item {
        implicitWidth: chipSymbol.implicitWidth + 4 + chipTitle.implicitWidth
        implicitHeight: Math.max(chipSymbol.implicitHeight, chipTitle.implicitHeight)
        Icon {
            id: chipSymbol
            objectName: "chipSymbol"
            anchors.verticalCenter: parent.verticalCenter
            name: chip.symbol
            size: Theme.fontCaption
            color: chip.foreground
        }
        Text {
            id: chipTitle
            objectName: "chipTitle"
            anchors.left: chipSymbol.right
            anchors.leftMargin: 4
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: chip.title
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            font.weight: Font.Medium
            color: chip.foreground
        }
    }
    background: Rectangle {
        radius: height / 2
        color: chip.tintHex.length > 0 ? Theme.alpha(chip.foreground, 0.15) : Theme.alpha(Theme.secondaryLabel, 0.10)
    }
}
