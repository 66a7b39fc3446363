import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views

// A full-width row of the tray panel's footer: symbol, title, and the shortcut at its end.
AbstractButton {
    id: row
    property string symbol
    property string title
    property string hint

    Layout.fillWidth: true
    leftPadding: Theme.spacingLarge
    rightPadding: Theme.spacingLarge
    topPadding: Theme.spacingCompact
    bottomPadding: Theme.spacingCompact
    hoverEnabled: true
    background: Rectangle {
        color: row.hovered ? Theme.hoverFill : "transparent"
    }
    contentItem: RowLayout {
        spacing: Theme.spacingMedium
        Icon {
            name: row.symbol
            size: Theme.fontBody
            color: Theme.label
        }
        Text {
            textFormat: Text.PlainText
            text: row.title
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            color: Theme.label
        }
        Item { Layout.fillWidth: true }
        Text {
            visible: row.hint.length > 0
            textFormat: Text.PlainText
            text: row.hint
            font.family: "monospace"
            font.pixelSize: Theme.fontCaption
            color: Theme.secondaryText
        }
    }
}
