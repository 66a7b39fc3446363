import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views

// The label of a filter menu: symbol, text on one line and a small chevron, on a capsule that
// takes the tint while the filter is active. A click opens the menu it labels.
AbstractButton {
    id: chip
    property string symbol
    property string label
    property bool isActive: false
    property color tint: Theme.sky
    readonly property color foreground: chip.isActive ? chip.tint : Theme.secondaryLabel

    hoverEnabled: true
    leftPadding: 9
    rightPadding: 9
    topPadding: 5
    bottomPadding: 5

    contentItem: RowLayout {
        spacing: 5
        Icon {
            name: chip.symbol
            size: 10
            color: chip.foreground
        }
        Text {
            objectName: "chipLabel"
            // Shortened at the end when the row has no room for all of it.
            Layout.fillWidth: true
            text: chip.label
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: 11
            font.weight: Font.Medium
            color: chip.foreground
        }
        Icon {
            name: "chevron.down"
            size: 8
            opacity: 0.6
            color: chip.foreground
        }
    }
    background: Rectangle {
        radius: height / 2
        color: chip.isActive ? Theme.alpha(chip.tint, chip.hovered ? 0.22 : 0.15)
                             : Theme.alpha(Theme.label, chip.hovered ? 0.08 : 0.05)
        border.width: chip.isActive ? 0.6 : 0
        border.color: Theme.alpha(chip.tint, 0.4)
        Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.OutQuad } }
    }
}
