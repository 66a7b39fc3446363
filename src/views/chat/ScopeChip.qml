pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.Chat

// One chip of the Chat page's scope bar: the kind's symbol and label (the chosen item's name
// while it is the active scope, tinted), a chevron, a clear button while active, and below it
// the popover with the kind's searchable picker.
Row {
    id: chip
    objectName: "scopeChip"

    property MacChatViewModel viewModel
    // "kind", "label", "icon", "isActive", "tooltip", "pickerTitle", "isPickerShown".
    property var chipData: ({})
    readonly property bool isActive: chip.chipData.isActive === true
    readonly property bool isPickerShown: chip.chipData.isPickerShown === true

    spacing: 4

    onIsPickerShownChanged: {
        if (chip.isPickerShown)
            popover.open()
        else
            popover.close()
    }

    ChatCapsule {
        id: capsule
        objectName: "scopeChipButton"
        anchors.verticalCenter: parent.verticalCenter
        symbol: chip.chipData.icon ?? ""
        label: chip.chipData.label ?? ""
        itemSpacing: 5
        showsChevron: true
        maximumLabelWidth: 160
        foreground: chip.isActive ? Theme.indigo : Theme.secondaryLabel
        fill: chip.isActive ? Theme.alpha(Theme.indigo, 0.18) : Theme.alpha(Theme.cardBackground, 0.6)
        tooltip: chip.chipData.tooltip ?? ""
        onClicked: chip.viewModel.toggleScopePicker(chip.chipData.kind)

        Popup {
            id: popover
            objectName: "scopePopover"
            y: capsule.height + 6
            padding: 0
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
            onOpened: picker.focusSearch()
            onClosed: {
                if (chip.isPickerShown)
                    chip.viewModel.toggleScopePicker(chip.chipData.kind)
            }
            background: Rectangle {
                radius: 10
                color: Theme.windowBackground
                border.width: 0.5
                border.color: Theme.border
            }
            contentItem: MacChatScopePicker {
                id: picker
                width: 320
                title: chip.chipData.pickerTitle ?? ""
                // Built anew whenever the picker shows, so it lists the records as they are.
                options: popover.visible ? chip.viewModel.scopeOptions(chip.chipData.kind) : []
                selectedID: chip.viewModel.selectedScopeID(chip.chipData.kind)
                onSelected: function(id) { chip.viewModel.selectScope(chip.chipData.kind, id) }
            }
        }
    }
    AbstractButton {
        objectName: "scopeClearButton"
        anchors.verticalCenter: parent.verticalCenter
        visible: chip.isActive
        focusPolicy: Qt.StrongFocus
        hoverEnabled: true
        ToolTip.visible: hovered && Window.window !== null
        ToolTip.text: "Clear filter"
        ToolTip.delay: 600
        onClicked: chip.viewModel.clearScope()
        contentItem: Icon {
            name: "xmark.circle.fill"
            size: Theme.fontCaption2
            color: Theme.tertiaryLabel
        }
        background: null
    }
}
