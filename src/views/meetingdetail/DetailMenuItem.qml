import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views

// An item of a row's actions menu: a symbol and the text, red when destructive.
MenuItem {
    id: item
    property string symbol
    property bool isDestructive: false

    implicitHeight: 26
    contentItem: RowLayout {
        spacing: 6
        Icon {
            name: item.symbol
            size: 12
            color: item.isDestructive ? Theme.systemRed : Theme.label
        }
        Text {
            Layout.fillWidth: true
            text: item.text
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            color: item.isDestructive ? Theme.systemRed : Theme.label
        }
    }
}
