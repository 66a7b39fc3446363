import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.Ledger

// A capsule chip of the ledger's filter bar: an optional symbol, the label and, for a menu, a
// chevron. Active, it is drawn in its accent: filled solid with white text (`solidWhenActive`,
// the range chips) or tinted at 12% with text in the accent (the menus and the person chip).
// Reached by Tab, it shows a ring in its accent and Space or Return presses it.
AbstractButton {
    id: chip
    property string label
    property string symbol
    property bool showsChevron: false
    property bool isActive: false
    property bool solidWhenActive: false
    property color accent: Theme.sky
    readonly property color foreground: !chip.isActive ? Theme.label : chip.solidWhenActive ? Theme.white : chip.accent

    leftPadding: 10
    rightPadding: 10
    topPadding: 5
    bottomPadding: 5
    hoverEnabled: true

    contentItem: Row {
        spacing: 4
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: chip.symbol.length > 0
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
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: chip.showsChevron
            name: "chevron.down"
            size: Theme.fontCaption2 - 2
            color: chip.foreground
        }
    }
    background: Rectangle {
        objectName: "chipFill"
        radius: height / 2
        color: !chip.isActive ? Theme.alpha(Theme.cardBackground, 0.6)
             : chip.solidWhenActive ? chip.accent : Theme.alpha(chip.accent, 0.12)
        border.width: chip.visualFocus ? 2 : chip.isActive ? 0 : 0.5
        border.color: !chip.visualFocus ? Theme.alpha(Theme.border, 0.6)
                    : chip.isActive && chip.solidWhenActive ? Theme.alpha(Theme.white, 0.85) : Theme.alpha(chip.accent, 0.9)
    }
}
