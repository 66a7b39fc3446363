pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.ActionItems

// The add-task composer: what needs to happen, the meeting or the inbox it goes to, a due date,
// a priority and, for meetings with people, an assignee. "Add task" stores it and closes the
// composer; "Cancel" and Escape only close it.
FocusScope {
    id: composer
    objectName: "addActionItemComposer"
    required property MacActionItemsViewModel page
    property color accent: Theme.amber
    signal dismissed()

    AddActionItemComposerViewModel {
        id: composerModel
        page: composer.page
        onCommitted: composer.dismissed()
    }
    property alias viewModel: composerModel

    implicitWidth: 360
    implicitHeight: content.implicitHeight + 32

    Component.onCompleted: descriptionField.forceTextFocus()

    Keys.onEscapePressed: composer.dismissed()

    Column {
        id: content
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 14

        Row {
            spacing: 8
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "checklist"
                size: 14
                font.weight: Font.DemiBold
                color: composer.accent
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "New action item"
                font.family: Theme.fontFamily
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: Theme.label
            }
        }

        // Two lines high, growing to four with a long description; Return adds the task.
        ThemedGrowingTextField {
            id: descriptionField
            objectName: "descriptionField"
            width: parent.width
            minimumLines: 2
            maximumLines: 4
            placeholderText: "What needs to happen?"
            text: composerModel.description
            onTextChanged: composerModel.description = text
            onAccepted: composerModel.submit()
        }

        Section {
            caption: "Attach to"
            captionSymbol: "calendar.badge.plus"
            AbstractButton {
                id: attachButton
                objectName: "attachToMenuButton"
                width: content.width
                leftPadding: 10
                rightPadding: 10
                topPadding: 7
                bottomPadding: 7
                onClicked: composer.openAttachMenu()
                contentItem: Item {
                    implicitHeight: attachLabel.implicitHeight
                    Icon {
                        id: attachSymbol
                        anchors.verticalCenter: parent.verticalCenter
                        name: composerModel.selectedSymbol
                        size: Theme.fontBody
                        color: composer.accent
                    }
                    Text {
                        id: attachLabel
                        objectName: "attachToLabel"
                        anchors.left: attachSymbol.right
                        anchors.leftMargin: 6
                        anchors.right: attachChevron.left
                        anchors.rightMargin: 6
                        anchors.verticalCenter: parent.verticalCenter
                        text: composerModel.selectedDisplayName
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBody
                        color: Theme.label
                    }
                    Icon {
                        id: attachChevron
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        name: "chevron.up.chevron.down"
                        size: 9
                        color: Theme.secondaryLabel
                    }
                }
                background: Rectangle {
                    radius: 8
                    color: Theme.alpha(Theme.label, 0.05)
                }
            }
        }

        Section {
            caption: "Due date"
            captionSymbol: "calendar"
            Row {
                spacing: 6
                Repeater {
                    model: composerModel.dueChips
                    delegate: AbstractButton {
                        id: dueChip
                        required property var modelData
                        objectName: "dueChip"
                        leftPadding: 9
                        rightPadding: 9
                        topPadding: 4
                        bottomPadding: 4
                        onClicked: composerModel.chooseDueChip(dueChip.modelData.title)
                        contentItem: Text {
                            objectName: "dueChipTitle"
                            text: dueChip.modelData.title
                            font.family: Theme.fontFamily
                            font.pixelSize: 11
                            font.weight: Font.Medium
                            color: dueChip.modelData.isSelected ? composer.accent : Theme.secondaryLabel
                        }
                        background: Rectangle {
                            radius: height / 2
                            color: dueChip.modelData.isSelected ? Theme.alpha(composer.accent, 0.18) : Theme.alpha(Theme.label, 0.05)
                        }
                    }
                }
            }
            AbstractButton {
                id: pickerButton
                objectName: "duePickerButton"
                leftPadding: 8
                rightPadding: 8
                topPadding: 3
                bottomPadding: 3
                onClicked: {
                    pickerCalendar.showSelectedMonth()
                    pickerPopup.open()
                }
                contentItem: Text {
                    objectName: "duePickerText"
                    text: composerModel.pickerDateText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    color: Theme.label
                }
                background: Rectangle {
                    radius: Theme.radiusSmall
                    color: Theme.alpha(Theme.label, 0.06)
                    border.width: 0.5
                    border.color: Theme.border
                }
                Popup {
                    id: pickerPopup
                    objectName: "duePickerPopup"
                    y: pickerButton.height + 4
                    // It takes the keyboard: Escape closes the calendar alone, and the composer
                    // keeps what was typed.
                    focus: true
                    margins: 8
                    padding: Theme.spacingMedium
                    background: Rectangle {
                        radius: Theme.radiusMedium
                        color: Theme.cardBackground
                        border.width: 0.5
                        border.color: Theme.border
                    }
                    contentItem: MacMonthCalendar {
                        id: pickerCalendar
                        accent: composer.accent
                        selectedYear: composerModel.pickerYear
                        selectedMonth: composerModel.pickerMonth
                        selectedDay: composerModel.pickerDay
                        onDayPicked: function(year, month, day) {
                            composerModel.pickDueDay(year, month, day)
                            pickerPopup.close()
                        }
                    }
                }
            }
        }

        Row {
            spacing: 12
            Section {
                caption: "Priority"
                captionSymbol: "flag"
                AbstractButton {
                    id: priorityButton
                    objectName: "priorityMenuButton"
                    leftPadding: 10
                    rightPadding: 10
                    topPadding: 5
                    bottomPadding: 5
                    onClicked: priorityMenu.popup(priorityButton, 0, priorityButton.height)
                    contentItem: Row {
                        spacing: 6
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: composerModel.priority === "low" ? "arrow.down.circle"
                                  : composerModel.priority === "high" ? "exclamationmark.circle.fill" : "circle"
                            size: 11
                            color: Theme.secondaryLabel
                        }
                        Text {
                            objectName: "priorityLabel"
                            anchors.verticalCenter: parent.verticalCenter
                            text: composerModel.priority === "low" ? "Low" : composerModel.priority === "high" ? "High" : "Normal"
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontBody
                            color: Theme.label
                        }
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "chevron.up.chevron.down"
                            size: 9
                            color: Theme.secondaryLabel
                        }
                    }
                    background: Rectangle {
                        radius: 7
                        color: Theme.alpha(Theme.label, 0.05)
                    }
                }
            }
            Section {
                objectName: "assignSection"
                visible: composerModel.showsAssignSection
                caption: "Assign to"
                captionSymbol: "person"
                AbstractButton {
                    id: assignButton
                    objectName: "assignMenuButton"
                    width: 170
                    leftPadding: 10
                    rightPadding: 10
                    topPadding: 5
                    bottomPadding: 5
                    onClicked: composer.openAssignMenu()
                    contentItem: Item {
                        implicitHeight: assignLabel.implicitHeight
                        Text {
                            id: assignLabel
                            objectName: "assignLabel"
                            anchors.left: parent.left
                            anchors.right: assignChevron.left
                            anchors.rightMargin: 6
                            anchors.verticalCenter: parent.verticalCenter
                            text: composerModel.assignee.length > 0 ? composerModel.assignee : "Unassigned"
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontBody
                            color: composerModel.assignee.length > 0 ? Theme.label : Theme.secondaryLabel
                        }
                        Icon {
                            id: assignChevron
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            name: "chevron.up.chevron.down"
                            size: 9
                            color: Theme.secondaryLabel
                        }
                    }
                    background: Rectangle {
                        radius: 7
                        color: Theme.alpha(Theme.label, 0.05)
                    }
                }
            }
        }

        Text {
            objectName: "composerError"
            visible: composerModel.errorMessage.length > 0
            width: parent.width
            text: composerModel.errorMessage
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            color: Theme.systemRed
        }

        Rectangle {
            width: parent.width
            height: Theme.hairline
            color: Theme.divider
        }

        Item {
            width: parent.width
            implicitHeight: addButton.implicitHeight
            ThemedButton {
                objectName: "cancelComposerButton"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                label: "Cancel"
                onClicked: composer.dismissed()
            }
            ThemedButton {
                id: addButton
                objectName: "addTaskButton"
                anchors.right: parent.right
                label: "Add task"
                style: "prominent"
                isDefault: true
                tint: composer.accent
                enabled: composerModel.canSubmit
                onClicked: composerModel.submit()
            }
        }
    }

    // A labelled block: the caption with its symbol, then the control.
    component Section: Column {
        id: section
        property string caption
        property string captionSymbol
        spacing: 4
        Row {
            spacing: 4
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: section.captionSymbol
                size: Theme.fontCaption
                color: Theme.secondaryLabel
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: section.caption
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                font.weight: Font.Medium
                color: Theme.secondaryLabel
            }
        }
    }

    // The menus of the meetings and of a meeting's people, made when first opened and listing
    // their entries in a view that makes the rows in sight: a store may hold thousands of
    // meetings, and a meeting thousands of people.
    property Menu attachMenu: null
    property Menu assignMenu: null
    function openAttachMenu() {
        if (!composer.attachMenu)
            composer.attachMenu = attachMenuComponent.createObject(composer)
        composer.attachMenu.popup(attachButton, 0, attachButton.height)
    }
    function openAssignMenu() {
        if (!composer.assignMenu)
            composer.assignMenu = assignMenuComponent.createObject(composer)
        composer.assignMenu.popup(assignButton, 0, assignButton.height)
    }
    Component {
        id: attachMenuComponent
        MacMenu {
            id: attachMenu
            objectName: "attachToMenu"
            function choose(index) {
                composerModel.chooseMeeting(index)
                attachMenu.dismiss()
            }
            MenuListEntry {
                id: meetingChoices
                implicitWidth: 340
                model: composerModel.choices
                onChosen: function(index) { attachMenu.choose(index) }
                delegate: MacMenuItem {
                    id: meetingChoice
                    required property var modelData
                    required property int index
                    objectName: "attachToMenuItem"
                    width: ListView.view.width
                    text: meetingChoice.modelData.displayName
                    symbol: meetingChoice.modelData.symbol
                    symbolColor: composer.accent
                    detail: meetingChoice.modelData.dateText
                    isCurrent: meetingChoice.index === composerModel.selectedIndex
                    highlighted: meetingChoice.hovered || meetingChoices.isKeyboardRow(meetingChoice.index)
                    onTriggered: attachMenu.choose(meetingChoice.index)
                }
            }
        }
    }

    MacMenu {
        id: priorityMenu
        objectName: "composerPriorityMenu"
        MacMenuItem {
            text: "Low"
            symbol: "arrow.down.circle"
            isCurrent: composerModel.priority === "low"
            onTriggered: composerModel.priority = "low"
        }
        MacMenuItem {
            text: "Normal"
            symbol: "circle"
            isCurrent: composerModel.priority === "normal"
            onTriggered: composerModel.priority = "normal"
        }
        MacMenuItem {
            text: "High"
            symbol: "exclamationmark.circle.fill"
            isCurrent: composerModel.priority === "high"
            onTriggered: composerModel.priority = "high"
        }
    }

    Component {
        id: assignMenuComponent
        MacMenu {
            id: assignMenu
            objectName: "assignMenu"
            function choose(index) {
                composerModel.chooseAssignee(index)
                assignMenu.dismiss()
            }
            MacMenuItem {
                text: "Unassigned"
                isCurrent: composerModel.assignee.length === 0
                onTriggered: composerModel.chooseAssignee(-1)
            }
            MenuListEntry {
                id: personChoices
                model: composerModel.people
                onChosen: function(index) { assignMenu.choose(index) }
                delegate: MacMenuItem {
                    id: personChoice
                    required property var modelData
                    required property int index
                    objectName: "assignMenuItem"
                    width: ListView.view.width
                    text: personChoice.modelData.name
                    isCurrent: composerModel.assignee === personChoice.modelData.name
                    highlighted: personChoice.hovered || personChoices.isKeyboardRow(personChoice.index)
                    onTriggered: assignMenu.choose(personChoice.index)
                }
            }
        }
    }
}
