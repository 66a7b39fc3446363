import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.Projects

// An item of the project menus: an optional leading symbol (the checkmark for the current
// choice), its title, in the destructive red when asked.
MenuItem {
    id: item
    property string symbol
    property bool isDestructive: false

    implicitHeight: 26
    // The menu closes on a choice even when the choice rebuilds the menu's items.
    onTriggered: if (item.menu) item.menu.dismiss()
    contentItem: Row {
        spacing: 6
        Icon {
            objectName: "menuItemSymbol"
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            name: item.symbol
            visible: item.symbol.length > 0
            size: 12
            color: item.isDestructive ? Theme.systemRed : Theme.label
        }
        Text {
            objectName: "menuItemText"
            anchors.verticalCenter: parent.verticalCenter
            text: item.text
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            color: item.isDestructive ? Theme.systemRed : Theme.label
        }
    }
}
