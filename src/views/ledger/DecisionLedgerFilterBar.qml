pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.Ledger
import Tanvo.Views.Meetings

// One row of filters that scrolls sideways when the pane is narrow: the five range chips, a
// divider, the project and client menus and, while set, the person chip with its clear button.
HorizontalScrollRow {
    id: bar
    required property MacDecisionLedgerViewModel viewModel
    // The project and client menus, each made the first time its chip is clicked: opening the
    // page makes none of their items (one per project and per client).
    property MacMenu projectMenu: null
    property MacMenu clientMenu: null

    implicitHeight: row.implicitHeight

    // A newly set person filter scrolls into view at the end of the row; a shorter row never
    // leaves the view scrolled past its end.
    onContentWidthChanged: {
        const end = Math.max(0, bar.contentWidth - bar.width)
        bar.contentX = bar.viewModel.hasPersonFilter ? end : Math.min(bar.contentX, end)
    }
    contentWidth: row.implicitWidth

    function chooseRange(index) {
        const chip = rangeChips.itemAt(index)
        if (!chip)
            return
        chip.clicked()
        chip.forceActiveFocus(Qt.TabFocusReason)
    }

    Row {
        id: row
        spacing: 6

        // The range chips choose one range: the Left and Right arrows choose the one beside.
        Repeater {
            id: rangeChips
            model: bar.viewModel.rangeOptions
            delegate: LedgerChip {
                id: rangeChip
                required property var modelData
                required property int index
                objectName: "rangeChip_" + modelData.raw
                label: modelData.label
                isActive: bar.viewModel.rangeRaw === modelData.raw
                solidWhenActive: true
                accent: Theme.sky
                onClicked: bar.viewModel.rangeRaw = modelData.raw
                onActiveFocusChanged: if (rangeChip.activeFocus) bar.ensureVisible(rangeChip)
                Keys.onLeftPressed: bar.chooseRange(rangeChip.index - 1)
                Keys.onRightPressed: bar.chooseRange(rangeChip.index + 1)
            }
        }
        Item {
            anchors.verticalCenter: parent.verticalCenter
            width: 9
            height: 14
            Rectangle {
                anchors.centerIn: parent
                width: Theme.hairline
                height: 14
                color: Theme.divider
            }
        }
        LedgerChip {
            id: projectChip
            objectName: "projectChip"
            onActiveFocusChanged: if (projectChip.activeFocus) bar.ensureVisible(projectChip)
            anchors.verticalCenter: parent.verticalCenter
            symbol: "folder.fill"
            label: bar.viewModel.projectChipTitle
            showsChevron: true
            isActive: bar.viewModel.isProjectFilterActive
            accent: Theme.emerald
            onClicked: {
                bar.projectMenu = bar.projectMenu ?? projectMenuComponent.createObject(bar)
                bar.projectMenu.popup(projectChip, 0, projectChip.height + 2)
            }
        }
        LedgerChip {
            id: clientChip
            objectName: "clientChip"
            onActiveFocusChanged: if (clientChip.activeFocus) bar.ensureVisible(clientChip)
            anchors.verticalCenter: parent.verticalCenter
            symbol: "person.crop.rectangle"
            label: bar.viewModel.clientChipTitle
            showsChevron: true
            isActive: bar.viewModel.isClientFilterActive
            accent: Theme.amber
            onClicked: {
                bar.clientMenu = bar.clientMenu ?? clientMenuComponent.createObject(bar)
                bar.clientMenu.popup(clientChip, 0, clientChip.height + 2)
            }
        }
        Rectangle {
            id: personChip
            objectName: "personChip"
            anchors.verticalCenter: parent.verticalCenter
            visible: bar.viewModel.hasPersonFilter
            implicitWidth: personRow.implicitWidth + 16
            implicitHeight: personRow.implicitHeight + 8
            radius: height / 2
            color: Theme.alpha(Theme.violet, 0.12)
            Row {
                id: personRow
                anchors.centerIn: parent
                spacing: 6
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "person.fill"
                    size: Theme.fontCaption2
                    color: Theme.violet
                }
                Text {
                    objectName: "personChipName"
                    anchors.verticalCenter: parent.verticalCenter
                    text: bar.viewModel.personFilter
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    font.weight: Font.Medium
                    color: Theme.violet
                }
                AbstractButton {
                    objectName: "personChipClear"
                    anchors.verticalCenter: parent.verticalCenter
                    onClicked: bar.viewModel.clearPersonFilter()
                    contentItem: Icon {
                        name: "xmark"
                        size: Theme.fontCaption2
                        font.weight: Font.Bold
                        color: Theme.violet
                    }
                }
            }
        }
    }

    Component {
        id: projectMenuComponent
        MacMenu {
            id: projectMenuPopup
            objectName: "projectMenu"
            MacMenuItem {
                objectName: "allProjectsItem"
                text: "All projects"
                onTriggered: bar.viewModel.chooseProject("")
            }
            MenuSeparator {}
            Instantiator {
                model: bar.viewModel.projectOptions
                delegate: MacMenuItem {
                    required property var modelData
                    objectName: "projectMenuItem"
                    text: modelData.name
                    symbol: "folder.fill"
                    onTriggered: bar.viewModel.chooseProject(modelData.id)
                }
                onObjectAdded: function(index, object) { projectMenuPopup.insertItem(index + 2, object) }
                onObjectRemoved: function(index, object) { projectMenuPopup.removeItem(object) }
            }
        }
    }

    Component {
        id: clientMenuComponent
        MacMenu {
            id: clientMenuPopup
            objectName: "clientMenu"
            MacMenuItem {
                objectName: "allClientsItem"
                text: "All clients"
                onTriggered: bar.viewModel.chooseClient("")
            }
            MenuSeparator {}
            Instantiator {
                model: bar.viewModel.clientOptions
                delegate: MacMenuItem {
                    required property var modelData
                    objectName: "clientMenuItem"
                    text: modelData.name
                    symbol: "person.crop.rectangle"
                    onTriggered: bar.viewModel.chooseClient(modelData.id)
                }
                onObjectAdded: function(index, object) { clientMenuPopup.insertItem(index + 2, object) }
                onObjectRemoved: function(index, object) { clientMenuPopup.removeItem(object) }
            }
        }
    }
}
