import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Tanvo.Views

// A menu of the views: as wide as its widest item, from 200 up to the window's width less its
// margins, so that long project, client and meeting names show whole; kept inside the window,
// and scrolling when it holds more items than the window has room for.
Menu {
    id: menu
    // The widest item's own width (hidden items left out).
    readonly property real widestItem: {
        let widest = 0
        for (let i = 0; i < menu.count; ++i) {
            const item = menu.itemAt(i)
            if (item && item.visible)
                widest = Math.max(widest, item.implicitWidth)
        }
        return widest
    }
    readonly property real maximumWidth: {
        const overlay = T.Overlay.overlay
        return Math.max(200, (overlay ? overlay.width : 480) - 2 * menu.margins)
    }

    margins: Theme.spacingMedium
    implicitWidth: Math.min(menu.maximumWidth, Math.max(200, menu.widestItem + menu.leftPadding + menu.rightPadding))
    contentItem: ListView {
        id: list
        objectName: "menuList"
        implicitHeight: contentHeight
        model: menu.contentModel
        // The popup is fitted into the window; whatever it cannot show scrolls.
        interactive: contentHeight > height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // Follows the menu's current item without a binding: hovering an item focuses it,
        // and the menu announces its index again from inside that change.
        currentIndex: -1
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
    }
    Connections {
        target: menu
        function onCurrentIndexChanged() {
            if (list.currentIndex !== menu.currentIndex)
                list.currentIndex = menu.currentIndex
        }
    }
}
