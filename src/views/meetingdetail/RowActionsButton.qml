import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// The "…" button of a row that opens its actions menu (the menu's items are its children).
AbstractButton {
    id: button
    default property alias items: menu.contentData
    property int side: 22
    property int symbolSize: Theme.fontCaption
    property color symbolColor: Theme.secondaryLabel

    implicitWidth: button.side
    implicitHeight: button.side
    onClicked: menu.popup(button, 0, button.height)
    contentItem: Icon {
        name: "ellipsis.circle"
        size: button.symbolSize
        color: button.symbolColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Item {}

    MacMenu {
        id: menu
        objectName: "rowActionsMenu"
    }
}
