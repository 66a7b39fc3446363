pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.ActionItems

// The editable row of one action item of one meeting: the completion control, the item's text
// (double-click to edit it in place), the meeting line when asked for, the chips of its assignee,
// due date and priority, and, while the pointer is over it, the bar that sets the due date, the
// assignee and the priority, edits the text and deletes the item after a confirmation. The row
// takes no space once its meeting no longer holds the item.
Item {
    id: row
    property string meetingID
    property string itemID
    property bool showMeetingContext: false
    // The colour of the due-date chip of an item that is not overdue.
    property color accent: Theme.indigo
    readonly property color offeredColor: "#5856D6"

    MacActionItemRowViewModel {
        id: rowModel
        meetingID: row.meetingID
        itemID: row.itemID
        showMeetingContext: row.showMeetingContext
        accent: row.accent
    }
    property alias viewModel: rowModel

    visible: rowModel.exists
    // Set once the row is made: what it shows at first is no change.
    property bool isMade: false
    Component.onCompleted: row.isMade = true
    implicitHeight: rowModel.exists ? card.height : 0

    Rectangle {
        id: card
        objectName: "actionItemCard"
        width: parent.width
        height: body.implicitHeight + 20
        radius: 10
        color: rowModel.cardState === "completed" ? Theme.alpha(Theme.cardBackground, 0.25)
             : rowModel.cardState === "overdue" ? Theme.alpha(Theme.systemRed, 0.06)
             : Theme.alpha(Theme.cardBackground, 0.4)
        border.width: 0.5
        border.color: rowModel.cardState === "overdue" ? Theme.alpha(Theme.systemRed, 0.25) : "transparent"

        HoverHandler {
            onHoveredChanged: rowModel.isHovering = hovered
        }

        AbstractButton {
            id: completion
            objectName: "completionButton"
            x: 12
            y: 11
            hoverEnabled: true
            ToolTip.visible: hovered && Window.window !== null
            ToolTip.text: rowModel.completionToolTip
            ToolTip.delay: 600
            // The window's one tip takes its text as it is asked to show: a click while it waits
            // to come up changes the item, and the tip would come up naming the old action.
            ToolTip.onTextChanged: if (completion.ToolTip.toolTip.parent === completion) completion.ToolTip.toolTip.text = completion.ToolTip.text
            onClicked: rowModel.toggleCompletion()
            contentItem: Icon {
                objectName: "completionSymbol"
                name: rowModel.completionSymbol
                size: 17
                color: rowModel.cardState === "completed" ? Theme.systemGreen
                     : rowModel.cardState === "overdue" ? Theme.systemRed : Theme.secondaryLabel
                // A bounce each time the completion changes (not as the row is made).
                onNameChanged: if (row.isMade) bounce.restart()
                SequentialAnimation {
                    id: bounce
                    NumberAnimation { target: completion.contentItem; property: "scale"; to: 1.25; duration: 90 }
                    NumberAnimation { target: completion.contentItem; property: "scale"; to: 1; duration: 160; easing.type: Easing.OutBack }
                }
            }
            background: Item {}
        }

        Column {
            id: body
            anchors.left: completion.right
            anchors.leftMargin: 10
            anchors.right: row.hoverBar && row.hoverBar.visible ? row.hoverBar.left : parent.right
            anchors.rightMargin: row.hoverBar && row.hoverBar.visible ? 10 : 12
            y: 10
            spacing: 4

            Row {
                objectName: "meetingContextLine"
                visible: rowModel.showMeetingContext
                spacing: 6
                Rectangle {
                    objectName: "contextClientTag"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: rowModel.contextClientName.length > 0
                    implicitWidth: clientTagText.implicitWidth + 12
                    implicitHeight: clientTagText.implicitHeight + 2
                    radius: height / 2
                    color: Theme.alpha(rowModel.contextClientColor, 0.12)
                    Text {
                        id: clientTagText
                        anchors.centerIn: parent
                        text: rowModel.contextClientName
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: 10
                        font.weight: Font.DemiBold
                        color: rowModel.contextClientColor
                    }
                }
                Text {
                    objectName: "contextMeetingLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, body.width - 80)
                    text: rowModel.contextMeetingLabel
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption2
                    color: Theme.secondaryLabel
                }
            }

            // The item's text, laid out bounded: a task of megabytes (a pasted file, a model that
            // looped) shows its first part, the line naming the rest and "Show more".
            TextEdit {
                id: descriptionText
                objectName: "itemDescription"
                visible: !rowModel.isEditing
                width: body.width
                text: descriptionBound.displayText
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBody
                font.strikeout: rowModel.isCompleted
                color: rowModel.isCompleted ? Theme.secondaryLabel : Theme.label
                selectionColor: Theme.alpha(Theme.indigo, 0.35)
                selectedTextColor: color
                TapHandler {
                    onDoubleTapped: rowModel.beginEditing()
                }
                LongTextBound {
                    id: descriptionBound
                    text: rowModel.itemDescription
                    shownLength: 2000
                    maximumLength: 20000
                }
            }
            ThemedButton {
                objectName: "descriptionShowMore"
                visible: !rowModel.isEditing && descriptionBound.canShowMore
                label: "Show more"
                style: "borderless"
                small: true
                onClicked: descriptionBound.showMore()
            }

            // Made while the text is edited: a text field and two buttons in every row were much
            // of what a row costs to build.
            Loader {
                active: rowModel.isEditing
                visible: active
                width: body.width
                Component.onCompleted: setSource(Qt.resolvedUrl("ActionItemInlineEditor.qml"), { viewModel: rowModel })
                // Typing goes into the text as soon as editing begins.
                onLoaded: item.focusText()
            }

            Flow {
                objectName: "chipStrip"
                visible: rowModel.chips.length > 0
                width: body.width
                spacing: 6
                Repeater {
                    model: rowModel.chips
                    delegate: Rectangle {
                        id: chip
                        required property var modelData
                        objectName: "itemChip"
                        implicitWidth: chipRow.implicitWidth + 12
                        implicitHeight: chipRow.implicitHeight + 4
                        radius: height / 2
                        color: Theme.alpha(chip.modelData.color, 0.12)
                        Row {
                            id: chipRow
                            anchors.centerIn: parent
                            spacing: 3
                            Icon {
                                objectName: "chipIcon"
                                anchors.verticalCenter: parent.verticalCenter
                                name: chip.modelData.icon
                                size: 9
                                font.weight: Font.DemiBold
                                color: chip.modelData.color
                            }
                            Text {
                                objectName: "chipText"
                                anchors.verticalCenter: parent.verticalCenter
                                text: chip.modelData.text
                                textFormat: Text.PlainText
                                font.family: Theme.fontFamily
                                font.pixelSize: 10
                                font.weight: Font.Medium
                                color: chip.modelData.color
                            }
                        }
                    }
                }
            }
        }
    }

    // The hover bar is made the first time it shows (the pointer over the row, or a popover that
    // sits on one of its buttons asked for), then kept: its five buttons in every row were much
    // of what a screen of rows cost to make.
    property Item hoverBar: null
    Component {
        id: hoverBarComponent
        Row {
            objectName: "hoverBar"
            property alias dateButton: dateButton
            property alias assigneeButton: assigneeButton
            anchors.right: parent.right
            anchors.rightMargin: 12
            y: 10
            spacing: 4
            visible: rowModel.showsHoverBar
            // Made as it first shows: it fades in from nothing, as it does later.
            opacity: 0
            Component.onCompleted: opacity = Qt.binding(() => rowModel.showsHoverBar ? 1 : 0)
            Behavior on opacity { NumberAnimation { duration: 120; easing.type: Easing.InOutQuad } }

            HoverBarButton {
                id: dateButton
                objectName: "dueDateButton"
                symbol: "calendar"
                toolTip: "Set due date"
                onClicked: rowModel.showDatePopover = true
            }
            HoverBarButton {
                id: assigneeButton
                objectName: "assigneeButton"
                symbol: "person.fill"
                toolTip: "Assign to attendee"
                onClicked: rowModel.openAssigneePicker()
            }
            HoverBarButton {
                id: priorityButton
                objectName: "priorityButton"
                symbol: "flag"
                toolTip: "Set priority"
                onClicked: row.made("priorityMenu").popup(priorityButton, 0, priorityButton.height)
            }
            HoverBarButton {
                objectName: "editButton"
                symbol: "pencil"
                toolTip: "Edit text"
                onClicked: rowModel.beginEditing()
            }
            HoverBarButton {
                objectName: "deleteButton"
                symbol: "trash"
                toolTip: "Delete"
                tint: Theme.alpha(Theme.systemRed, 0.8)
                onClicked: rowModel.showDeleteConfirm = true
            }
        }
    }
    function madeHoverBar() {
        if (!row.hoverBar)
            row.hoverBar = hoverBarComponent.createObject(card)
        return row.hoverBar
    }

    component HoverBarButton: AbstractButton {
        id: barButton
        property string symbol
        property string toolTip
        property color tint: Theme.secondaryLabel
        implicitWidth: 22
        implicitHeight: 22
        hoverEnabled: true
        ToolTip.visible: hovered && Window.window !== null
        ToolTip.text: barButton.toolTip
        ToolTip.delay: 600
        contentItem: Icon {
            name: barButton.symbol
            size: 11
            font.weight: Font.Medium
            color: barButton.tint
        }
        background: Rectangle {
            radius: 5
            color: barButton.hovered ? Theme.alpha(Theme.label, 0.06) : "transparent"
        }
    }

    // The priority menu, the popovers and the alerts are made the first time each is needed and
    // then kept: made with every row, they were most of what a row costs to build while the list
    // fills, filters or scrolls. (Made from their components rather than by a Loader, whose own
    // context a bound component refuses.)
    property QtObject priorityMenu: null
    property QtObject datePopover: null
    property QtObject assigneePopover: null
    property QtObject deleteAlert: null
    property QtObject errorAlert: null

    Component {
        id: priorityMenuComponent
        MacMenu {
            objectName: "priorityMenu"
            MacMenuItem {
                objectName: "lowPriorityItem"
                text: "Low"
                symbol: "arrow.down.circle"
                isCurrent: rowModel.priority === "low"
                onTriggered: rowModel.setPriority("low")
            }
            MacMenuItem {
                objectName: "normalPriorityItem"
                text: "Normal"
                symbol: "circle"
                isCurrent: rowModel.priority === "normal"
                onTriggered: rowModel.setPriority("normal")
            }
            MacMenuItem {
                objectName: "highPriorityItem"
                text: "High"
                symbol: "exclamationmark.circle.fill"
                isCurrent: rowModel.priority === "high"
                onTriggered: rowModel.setPriority("high")
            }
        }
    }

    Component {
        id: datePopoverComponent
        Popup {
            id: popover
            objectName: "dueDatePopover"
            parent: row.hoverBar.dateButton
            x: parent.width - width
            y: parent.height + 4
            // Kept inside the window: a row near the bottom gets its popover above it.
            margins: 8
            onAboutToShow: y = row.popoverY(popover.parent, popover)
            width: 320
            padding: 16
            onClosed: rowModel.showDatePopover = false
            onOpened: picker.showSelectedMonth()
            background: PopoverBackground {}
            contentItem: ActionItemDueDatePicker {
                id: picker
                viewModel: rowModel
                offeredColor: row.offeredColor
            }
        }
    }

    Component {
        id: assigneePopoverComponent
        Popup {
            id: popover
            objectName: "assigneePopover"
            parent: row.hoverBar.assigneeButton
            x: parent.width - width
            y: parent.height + 4
            margins: 8
            onAboutToShow: y = row.popoverY(popover.parent, popover)
            width: 280
            padding: 14
            onClosed: rowModel.showAssigneePopover = false
            // Typing goes to the popover's name field, never to the field under it.
            focus: true
            onOpened: assigneeChoices.focusTypedName()
            background: PopoverBackground {}
            contentItem: ActionItemAssigneePicker {
                id: assigneeChoices
                viewModel: rowModel
                offeredColor: row.offeredColor
            }
        }
    }

    component PopoverBackground: Rectangle {
        radius: Theme.radiusLarge
        color: Theme.cardBackground
        border.width: 0.5
        border.color: Theme.border
    }

    Component {
        id: deleteAlertComponent
        AlertDialog {
            objectName: "deleteConfirmation"
            titleText: "Delete this action item?"
            message: rowModel.itemDescription
            acceptText: "Delete"
            destructive: true
            onAccepted: rowModel.deleteItem()
            onClosed: rowModel.showDeleteConfirm = false
        }
    }

    Component {
        id: errorAlertComponent
        AlertDialog {
            objectName: "rowErrorAlert"
            titleText: "Couldn't save the change"
            message: rowModel.errorMessage
            showsCancel: false
            onClosed: rowModel.dismissError()
        }
    }

    // Below its button, or above it when the window has no room below.
    function popoverY(button, popup) {
        const below = button.height + 4
        const bottom = button.mapToItem(null, 0, below).y + popup.implicitHeight + 8
        return bottom > row.Window.height ? -popup.implicitHeight - 4 : below
    }

    // The row's popup of that name, made from its component the first time it is asked for.
    function made(name) {
        if (!row[name]) {
            if (name === "priorityMenu" || name === "datePopover" || name === "assigneePopover")
                row.madeHoverBar()
            const component = name === "priorityMenu" ? priorityMenuComponent
                            : name === "datePopover" ? datePopoverComponent
                            : name === "assigneePopover" ? assigneePopoverComponent
                            : name === "deleteAlert" ? deleteAlertComponent : errorAlertComponent
            row[name] = component.createObject(row)
        }
        return row[name]
    }

    // The popovers and alerts follow the row's state (a popup closed by a click outside it
    // reports back through its closed handler); one never shown is not made to be closed.
    function show(name, shown) {
        const popup = shown ? row.made(name) : row[name]
        if (!popup)
            return
        if (shown && !popup.visible)
            popup.open()
        else if (!shown && popup.visible)
            popup.close()
    }
    Connections {
        target: rowModel
        function onViewStateChanged() {
            if (rowModel.showsHoverBar)
                row.madeHoverBar()
            row.show("datePopover", rowModel.showDatePopover)
            row.show("assigneePopover", rowModel.showAssigneePopover)
            row.show("deleteAlert", rowModel.showDeleteConfirm)
        }
        function onErrorMessageChanged() { row.show("errorAlert", rowModel.errorMessage.length > 0) }
    }
}
