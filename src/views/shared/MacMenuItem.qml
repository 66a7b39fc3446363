import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views

// An item of a menu: an optional symbol, the text, an optional secondary detail (a date, a
// shortcut) and a checkmark after the text when it is the current choice.
MenuItem {
    id: item
    property string symbol
    property color symbolColor: Theme.label
    property string detail
    property bool isCurrent: false
    property bool isDestructive: false

    implicitHeight: 26
    contentItem: RowLayout {
        spacing: 6
        Icon {
            visible: item.symbol.length > 0
            name: item.symbol
            size: 12
            color: item.enabled ? item.symbolColor : Theme.tertiaryLabel
        }
        Text {
            objectName: "menuItemText"
            Layout.fillWidth: true
            text: item.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            color: !item.enabled ? Theme.secondaryLabel : item.isDestructive ? Theme.systemRed : Theme.label
        }
        Text {
            objectName: "menuItemDetail"
            Layout.leftMargin: Theme.spacingLarge
            visible: item.detail.length > 0
            text: item.detail
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            color: Theme.secondaryLabel
        }
        Icon {
            objectName: "menuItemCheckmark"
            visible: item.isCurrent
            name: "checkmark"
            size: 12
            color: Theme.label
        }
    }
}
