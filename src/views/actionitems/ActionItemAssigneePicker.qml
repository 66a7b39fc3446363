pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.ActionItems

// The assignee picker of an action item row: the meeting's attendees to pick from (the current
// one marked; picking it again unassigns), or, for a meeting without attendees, a field for a
// typed name. "Unassign" shows while the item has an assignee.
Column {
    id: picker
    required property MacActionItemRowViewModel viewModel
    property color offeredColor: "#5856D6"

    spacing: 10

    // The typed-name field takes the keyboard while it shows (a meeting without attendees).
    function focusTypedName() {
        if (typedName.visible)
            typedName.forceActiveFocus()
    }

    Item {
        width: parent.width
        implicitHeight: title.implicitHeight
        Text {
            id: title
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: "Assign to"
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            font.weight: Font.DemiBold
            color: Theme.label
        }
        AbstractButton {
            objectName: "unassignButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: picker.viewModel.currentAssignee.length > 0
            hoverEnabled: true
            ToolTip.visible: hovered && Window.window !== null
            ToolTip.text: "Remove assignee"
            ToolTip.delay: 600
            onClicked: picker.viewModel.unassign()
            contentItem: Icon {
                name: "person.crop.circle.badge.xmark"
                size: 13
                font.weight: Font.Medium
                color: Theme.systemRed
            }
            background: Item {}
        }
    }

    Column {
        objectName: "noAttendees"
        visible: !picker.viewModel.hasAttendees
        width: parent.width
        spacing: 8
        Row {
            spacing: 6
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "person.2.slash"
                size: Theme.fontCaption
                color: Theme.secondaryLabel
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "No attendees on this meeting yet."
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                color: Theme.secondaryLabel
            }
        }
        Text {
            width: parent.width
            text: "Add attendees in the Attendees tab to assign tasks to them."
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption2
            color: Theme.tertiaryLabel
        }
        ThemedTextField {
            id: typedName
            objectName: "typedAssigneeField"
            width: parent.width
            placeholderText: "Or type a name"
            text: picker.viewModel.draftAssignee
            onTextEdited: picker.viewModel.draftAssignee = text
        }
        Item {
            width: parent.width
            implicitHeight: saveTyped.implicitHeight
            ThemedButton {
                id: saveTyped
                objectName: "saveTypedAssigneeButton"
                anchors.right: parent.right
                label: "Save"
                // Return in the field saves the typed name, as the default button.
                isDefault: true
                enabled: picker.viewModel.canSaveTypedAssignee
                onClicked: picker.viewModel.commitTypedAssignee()
            }
        }
    }

    // Only the rows in view are made: a meeting may list thousands of attendees. Tab reaches the
    // rows made; Up and Down move to the row before or after, which the list scrolls into view.
    ListView {
        id: attendeeList
        objectName: "attendeeList"
        visible: picker.viewModel.hasAttendees
        width: parent.width
        height: Math.min(contentHeight, 220)
        clip: true
        spacing: 2
        boundsBehavior: Flickable.StopAtBounds
        model: picker.viewModel.attendees
        ScrollBar.vertical: ThemedScrollBar {}

        function focusRow(row) {
            if (row < 0 || row >= attendeeList.count)
                return
            attendeeList.positionViewAtIndex(row, ListView.Contain)
            const next = attendeeList.itemAtIndex(row)
            if (next)
                next.forceActiveFocus(Qt.TabFocusReason)
        }

        delegate: AbstractButton {
            id: attendee
            required property string name
            required property string email
            required property bool isCurrent
            required property int index
            objectName: "attendeeRow"
            width: ListView.view.width
            leftPadding: 6
            rightPadding: 6
            topPadding: 5
            bottomPadding: 5
            onClicked: picker.viewModel.chooseAttendee(attendee.index)
            Keys.onUpPressed: attendeeList.focusRow(attendee.index - 1)
            Keys.onDownPressed: attendeeList.focusRow(attendee.index + 1)
            contentItem: Row {
                spacing: 8
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: attendee.isCurrent ? "checkmark.circle.fill" : "person.crop.circle"
                    size: 14
                    color: attendee.isCurrent ? picker.offeredColor : Theme.secondaryLabel
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 1
                    Text {
                        objectName: "attendeeName"
                        text: attendee.name
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        font.weight: attendee.isCurrent ? Font.DemiBold : Font.Normal
                        color: Theme.label
                    }
                    Text {
                        visible: attendee.email.length > 0
                        text: attendee.email
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption2
                        color: Theme.secondaryLabel
                    }
                }
            }
            background: Rectangle {
                radius: 6
                color: attendee.isCurrent ? Theme.alpha(picker.offeredColor, 0.12) : "transparent"
            }
        }
    }
}
