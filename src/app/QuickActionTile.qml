import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views

// One quick action of the tray panel: the symbol above the title on a tinted tile.
AbstractButton {
    id: tile
    property string title
    property string symbol
    property color tint: Theme.indigo

    Layout.fillWidth: true
    Layout.preferredWidth: 1
    topPadding: Theme.spacingMedium
    bottomPadding: Theme.spacingMedium
    background: Rectangle {
        radius: Theme.radiusMedium
        color: Theme.alpha(tile.tint, 0.1)
    }
    contentItem: Column {
        spacing: Theme.spacingSmall
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: tile.symbol
            size: 16
            font.weight: Font.Medium
            color: tile.tint
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.PlainText
            text: tile.title
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            font.weight: Font.Medium
            color: Theme.primaryText
        }
    }
}
