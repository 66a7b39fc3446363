pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Projects

// The status, client and sort menus of the project list, each drawn as its chip. The choices
// write the list's state at once. Each menu is made the first time its chip is clicked, so that
// opening the page makes none of their items (one per client among them).
RowLayout {
    id: bar
    required property MacProjectListViewModel viewModel
    property MacMenu statusMenu: null
    property MacMenu clientMenu: null
    property MacMenu sortMenu: null
    spacing: 6

    ProjectFilterChip {
        id: statusChip
        objectName: "statusChip"
        symbol: bar.viewModel.statusChipSymbol
        title: bar.viewModel.statusChipTitle
        tintHex: bar.viewModel.statusChipTint
        onClicked: {
            bar.statusMenu = bar.statusMenu ?? statusMenuComponent.createObject(bar)
            bar.statusMenu.popup(statusChip, 0, statusChip.height + 2)
        }
    }
    ProjectFilterChip {
        id: clientChip
        objectName: "clientChip"
        Layout.maximumWidth: 120
        symbol: "briefcase"
        title: bar.viewModel.clientChipTitle
        onClicked: {
            bar.clientMenu = bar.clientMenu ?? clientMenuComponent.createObject(bar)
            bar.clientMenu.popup(clientChip, 0, clientChip.height + 2)
        }
    }
    Item { Layout.fillWidth: true }
    ProjectFilterChip {
        id: sortChip
        objectName: "sortChip"
        symbol: bar.viewModel.sortChipSymbol
        title: bar.viewModel.sortChipTitle
        onClicked: {
            bar.sortMenu = bar.sortMenu ?? sortMenuComponent.createObject(bar)
            bar.sortMenu.popup(sortChip, 0, sortChip.height + 2)
        }
    }

    Component {
        id: statusMenuComponent
        MacMenu {
            id: statusMenuPopup
            objectName: "statusMenu"
            ProjectMenuItem {
                objectName: "allStatusesItem"
                text: "All Statuses"
                symbol: bar.viewModel.allStatusesSymbol
                onTriggered: bar.viewModel.statusFilter = ""
            }
            MenuSeparator {}
            Instantiator {
                model: bar.viewModel.statusOptions
                delegate: ProjectMenuItem {
                    required property var modelData
                    objectName: "statusItem"
                    text: modelData.title
                    symbol: modelData.symbol
                    onTriggered: bar.viewModel.statusFilter = modelData.raw
                }
                onObjectAdded: function(index, object) { statusMenuPopup.insertItem(index + 2, object) }
                onObjectRemoved: function(index, object) { statusMenuPopup.removeItem(object) }
            }
            MenuSeparator {}
            MenuItem {
                objectName: "hideArchivedItem"
                text: "Hide Archived"
                checkable: true
                checked: bar.viewModel.hideArchived
                onTriggered: bar.viewModel.hideArchived = !bar.viewModel.hideArchived
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBody
            }
        }
    }

    Component {
        id: clientMenuComponent
        MacMenu {
            id: clientMenuPopup
            objectName: "clientMenu"
            ProjectMenuItem {
                objectName: "allClientsItem"
                text: "All Clients"
                onTriggered: bar.viewModel.clientFilter = ""
            }
            MenuSeparator {
                visible: bar.viewModel.hasClients
                height: visible ? implicitHeight : 0
            }
            Instantiator {
                model: bar.viewModel.clientOptions
                delegate: ProjectMenuItem {
                    required property var modelData
                    objectName: "clientItem"
                    text: modelData.title
                    symbol: modelData.symbol
                    onTriggered: bar.viewModel.clientFilter = modelData.id
                }
                onObjectAdded: function(index, object) { clientMenuPopup.insertItem(index + 2, object) }
                onObjectRemoved: function(index, object) { clientMenuPopup.removeItem(object) }
            }
        }
    }

    Component {
        id: sortMenuComponent
        MacMenu {
            id: sortMenuPopup
            objectName: "sortMenu"
            Instantiator {
                model: bar.viewModel.sortOptions
                delegate: ProjectMenuItem {
                    required property var modelData
                    objectName: "sortItem"
                    text: modelData.title
                    symbol: modelData.symbol
                    onTriggered: bar.viewModel.sortMode = modelData.raw
                }
                onObjectAdded: function(index, object) { sortMenuPopup.insertItem(index, object) }
                onObjectRemoved: function(index, object) { sortMenuPopup.removeItem(object) }
            }
        }
    }
}
