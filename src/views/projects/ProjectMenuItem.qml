import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Projects

// An item of the project menus: an optional leading symbol (the checkmark for the current
// choice), its title, in the destructive red when asked, an optional detail in the secondary
// colour after it ("· Acme") and, when checked, a trailing checkmark.
MenuItem {
    id: item
    property string symbol
    property bool isDestructive: false
    property string detail
    property bool isChecked: false
    // Section headers and informational entries: drawn in the secondary colour.
    property bool isSecondary: false
    readonly property color foreground: item.isDestructive ? Theme.systemRed : item.isSecondary ? Theme.secondaryLabel : Theme.label

    implicitHeight: 26
    contentItem: RowLayout {
        spacing: 6
        Icon {
            objectName: "menuItemSymbol"
            Layout.preferredWidth: 14
            name: item.symbol
            visible: item.symbol.length > 0
            size: 12
            color: item.foreground
        }
        Text {
            objectName: "menuItemText"
            // A name of any length stays on one line within the menu's width.
            Layout.maximumWidth: 320
            text: item.text
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            color: item.foreground
        }
        Text {
            objectName: "menuItemDetail"
            visible: item.detail.length > 0
            Layout.maximumWidth: 240
            text: "· " + item.detail
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            color: Theme.secondaryLabel
        }
        Item { Layout.fillWidth: true }
        Icon {
            objectName: "menuItemCheckmark"
            visible: item.isChecked
            name: "checkmark"
            size: 11
            color: item.foreground
        }
    }
}
