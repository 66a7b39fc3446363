import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Projects

// The owner chip of the item editors and its "Assign To" popover: the project team, all
// contacts, a row that creates a contact from the typed name, and Unassign.
AbstractButton {
    id: picker
    objectName: "assigneePicker"
    property alias assignee: pickerModel.assignee
    property var teamMemberIDs: []
    property color accent: Theme.indigo
    readonly property bool isAssigned: pickerModel.assignee.length > 0

    MacAssigneePickerViewModel {
        id: pickerModel
        teamMemberIDs: picker.teamMemberIDs
        onDone: popover.close()
    }
    property alias viewModel: pickerModel

    leftPadding: 10
    rightPadding: 10
    topPadding: 6
    bottomPadding: 6
    onClicked: popover.open()
    contentItem: Row {
        spacing: 6
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: picker.isAssigned ? "person.crop.circle.fill" : "person.crop.circle.badge.plus"
            size: 14
            color: picker.isAssigned ? picker.accent : Theme.secondaryLabel
        }
        Text {
            objectName: "assigneeLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: picker.isAssigned ? pickerModel.assignee : "Unassigned"
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 13
            font.weight: picker.isAssigned ? Font.Medium : Font.Normal
            color: picker.isAssigned ? Theme.label : Theme.secondaryLabel
        }
        Icon { anchors.verticalCenter: parent.verticalCenter; name: "chevron.down"; size: 9; color: Theme.tertiaryLabel }
    }
    background: Rectangle {
        radius: 8
        color: picker.isAssigned ? Theme.alpha(picker.accent, 0.12) : Theme.alpha(Theme.secondaryLabel, 0.08)
        border.width: 0.5
        border.color: Theme.alpha(Theme.secondaryLabel, 0.18)
    }

    Popup {
        id: popover
        objectName: "assigneePopover"
        y: picker.height + 4
        width: 300
        padding: 14
        // Kept inside the window: moved up when there is no room below the chip, and the list
        // gets no taller than the window leaves it, so its last contacts can be scrolled to.
        margins: 12
        // Typing goes to the search field, never to the field of the sheet underneath.
        focus: true
        onOpened: searchField.focusInput()
        readonly property real listRoom: (picker.Window.height > 0 ? picker.Window.height : 10000) - 2 * popover.margins
                                         - popover.topPadding - popover.bottomPadding - headerRow.height
                                         - searchField.height - 2 * popoverContent.spacing
        background: Rectangle {
            objectName: "assigneePopoverFrame"
            radius: Theme.radiusMedium
            color: Theme.cardBackground
            border.width: 0.5
            border.color: Theme.border
        }
        contentItem: Column {
            id: popoverContent
            spacing: 10
            RowLayout {
                id: headerRow
                width: parent.width
                Text {
                    Layout.fillWidth: true
                    text: "Assign To"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    font.weight: Font.DemiBold
                    color: Theme.label
                }
                AbstractButton {
                    id: unassign
                    objectName: "unassignButton"
                    visible: picker.isAssigned
                    hoverEnabled: true
                    ToolTip.visible: unassign.hovered && Window.window !== null
                    ToolTip.text: "Remove assignee"
                    onClicked: {
                        pickerModel.unassign()
                        popover.close()
                    }
                    contentItem: Icon { name: "person.crop.circle.badge.xmark"; size: 13; color: Theme.systemRed }
                }
            }
            MacColumnSearchField {
                id: searchField
                objectName: "assigneeSearch"
                width: parent.width
                placeholder: "Search or add new…"
                accent: picker.accent
                text: pickerModel.searchText
                onTextChanged: pickerModel.searchText = text
                Keys.onReturnPressed: pickerModel.createFromSearch()
            }
            ListView {
                objectName: "assigneeList"
                width: parent.width
                height: Math.max(0, Math.min(280, contentHeight, popover.listRoom))
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                spacing: 2
                model: pickerModel.rows
                delegate: AbstractButton {
                    id: entry
                    // Laid out before the list places it: its height is final (see DelegateLayout).
                    Component.onCompleted: DelegateLayout.settle(entry)
                    required property string kind
                    required property string label
                    required property string contactID
                    required property string name
                    required property string email
                    required property bool isSelected
                    objectName: "assigneeRow_" + entry.kind
                    width: ListView.view.width
                    enabled: entry.kind === "contact" || entry.kind === "create"
                    padding: 6
                    onClicked: entry.kind === "create" ? pickerModel.createFromSearch() : pickerModel.choose(entry.contactID)
                    contentItem: Column {
                        spacing: 1
                        Text {
                            visible: entry.kind === "header"
                            text: entry.label
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption2
                            font.weight: Font.Bold
                            color: Theme.tertiaryLabel
                        }
                        Row {
                            visible: entry.kind === "contact" || entry.kind === "create"
                            spacing: 8
                            Icon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: entry.kind === "create" ? "person.crop.circle.badge.plus" : entry.isSelected ? "checkmark.circle.fill" : "person.crop.circle"
                                size: 14
                                color: entry.kind === "create" || entry.isSelected ? picker.accent : Theme.secondaryLabel
                            }
                            Column {
                                spacing: 1
                                Text {
                                    text: entry.kind === "create" ? entry.label : entry.name
                                    textFormat: Text.PlainText
                                    font.family: Theme.fontFamily
                                    font.pixelSize: 13
                                    font.weight: entry.isSelected || entry.kind === "create" ? Font.DemiBold : Font.Normal
                                    color: Theme.label
                                }
                                Text {
                                    visible: entry.kind === "create" || entry.email.length > 0
                                    text: entry.kind === "create" ? "Adds a new contact and assigns" : entry.email
                                    textFormat: Text.PlainText
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontCaption2
                                    color: Theme.secondaryLabel
                                }
                            }
                        }
                        Column {
                            visible: entry.kind === "empty"
                            width: parent.width
                            topPadding: 20
                            bottomPadding: 20
                            spacing: 6
                            Icon { anchors.horizontalCenter: parent.horizontalCenter; name: "person.2.slash"; size: 22; color: Theme.tertiaryLabel }
                            Text { anchors.horizontalCenter: parent.horizontalCenter; text: "No matches"; font.family: Theme.fontFamily; font.pixelSize: Theme.fontCaption; color: Theme.secondaryLabel }
                            Text { anchors.horizontalCenter: parent.horizontalCenter; text: "Type a name and press Return to add"; font.family: Theme.fontFamily; font.pixelSize: Theme.fontCaption2; color: Theme.tertiaryLabel }
                        }
                    }
                    background: Rectangle {
                        radius: 6
                        color: entry.kind === "create" ? Theme.alpha(picker.accent, 0.1) : entry.isSelected ? Theme.alpha(picker.accent, 0.12) : "transparent"
                    }
                }
            }
        }
    }
}
