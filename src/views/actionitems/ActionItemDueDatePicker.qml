pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.ActionItems

// The due-date popover of an action item row: its month calendar, the quick choices "Today",
// "Tomorrow" and "Next Week", and the clear and done buttons.
Column {
    id: picker
    required property MacActionItemRowViewModel viewModel
    property color offeredColor: "#5856D6"
    spacing: 12

    // Back to the selected day's month, for a popover shown again.
    function showSelectedMonth() {
        dueCalendar.showSelectedMonth()
    }

    Text {
        text: "Due Date"
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontBody
        font.weight: Font.DemiBold
        color: Theme.label
    }
    MacMonthCalendar {
        id: dueCalendar
        objectName: "dueCalendar"
        width: parent.width
        accent: picker.offeredColor
        selectedYear: picker.viewModel.pickerYear
        selectedMonth: picker.viewModel.pickerMonth
        selectedDay: picker.viewModel.pickerDay
        onDayPicked: function(year, month, day) { picker.viewModel.pickDueDay(year, month, day) }
    }
    Row {
        spacing: 8
        Repeater {
            model: [{ title: "Today", days: 0 }, { title: "Tomorrow", days: 1 }, { title: "Next Week", days: 7 }]
            delegate: AbstractButton {
                id: quick
                required property var modelData
                objectName: "quickDueButton"
                leftPadding: 10
                rightPadding: 10
                topPadding: 4
                bottomPadding: 4
                onClicked: picker.viewModel.setDueInDays(quick.modelData.days)
                contentItem: Text {
                    text: quick.modelData.title
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    font.weight: Font.Medium
                    color: picker.offeredColor
                }
                background: Rectangle {
                    radius: height / 2
                    color: Theme.alpha(picker.offeredColor, 0.15)
                }
            }
        }
    }
    Rectangle {
        width: parent.width
        height: Theme.hairline
        color: Theme.divider
    }
    Item {
        width: parent.width
        implicitHeight: doneButton.implicitHeight
        ThemedButton {
            objectName: "clearDateButton"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            visible: picker.viewModel.hasDueDate
            style: "plain"
            destructive: true
            systemImage: "xmark.circle"
            label: "Clear date"
            onClicked: picker.viewModel.clearDueDate()
        }
        ThemedButton {
            id: doneButton
            objectName: "doneDateButton"
            anchors.right: parent.right
            label: "Done"
            isDefault: true
            onClicked: picker.viewModel.showDatePopover = false
        }
    }
}
