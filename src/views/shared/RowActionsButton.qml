import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// The "…" button of a row that opens its actions menu. The menu (`menu`, a component making a
// MacMenu) is made the first time the button is pressed and kept while the row lives: a list
// shows thousands of rows, and a menu with its items in every one of them was most of what the
// list cost to make.
AbstractButton {
    id: button
    property Component menu
    property int side: 22
    property int symbolSize: Theme.fontCaption
    property color symbolColor: Theme.secondaryLabel
    // The menu once made (null until the first press).
    property Menu madeMenu: null

    implicitWidth: button.side
    implicitHeight: button.side
    onClicked: {
        if (!button.madeMenu && button.menu)
            button.madeMenu = button.menu.createObject(button)
        if (button.madeMenu)
            button.madeMenu.popup(button, 0, button.height)
    }
    contentItem: Icon {
        name: "ellipsis.circle"
        size: button.symbolSize
        color: button.symbolColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Item {}
}
