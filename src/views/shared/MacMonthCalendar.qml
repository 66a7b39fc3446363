import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views

// A month of days to pick one from: the month's title between previous and next buttons, the
// weekday row and the day grid, with the selected day on a filled circle. It opens on the
// selected day's month. Days are given and reported as numbers (month 1-12), so no time zone
// shifts a picked day.
ColumnLayout {
    id: calendar
    property int selectedYear: 2000
    property int selectedMonth: 1
    property int selectedDay: 1
    property color accent: Theme.indigo
    // The month shown (0-11, as the grid counts).
    property int shownMonth: calendar.selectedMonth - 1
    property int shownYear: calendar.selectedYear
    signal dayPicked(int year, int month, int day)

    spacing: Theme.spacingSmall

    // Back to the selected day's month (for a calendar shown again).
    function showSelectedMonth() {
        calendar.shownMonth = calendar.selectedMonth - 1
        calendar.shownYear = calendar.selectedYear
    }

    RowLayout {
        Layout.fillWidth: true
        AbstractButton {
            objectName: "previousMonth"
            implicitWidth: 22
            implicitHeight: 22
            contentItem: Icon { name: "chevron.left"; size: 12; color: Theme.secondaryLabel }
            onClicked: {
                if (calendar.shownMonth === 0) { calendar.shownMonth = 11; calendar.shownYear -= 1 }
                else calendar.shownMonth -= 1
            }
        }
        Text {
            objectName: "monthTitle"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: grid.title
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            font.weight: Font.DemiBold
            color: Theme.label
        }
        AbstractButton {
            objectName: "nextMonth"
            implicitWidth: 22
            implicitHeight: 22
            contentItem: Icon { name: "chevron.right"; size: 12; color: Theme.secondaryLabel }
            onClicked: {
                if (calendar.shownMonth === 11) { calendar.shownMonth = 0; calendar.shownYear += 1 }
                else calendar.shownMonth += 1
            }
        }
    }
    DayOfWeekRow {
        Layout.fillWidth: true
        locale: grid.locale
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption
        delegate: Text {
            required property string shortName
            horizontalAlignment: Text.AlignHCenter
            text: shortName
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            color: Theme.secondaryLabel
        }
    }
    MonthGrid {
        id: grid
        objectName: "monthGrid"
        Layout.fillWidth: true
        Layout.preferredWidth: 210
        month: calendar.shownMonth
        year: calendar.shownYear
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCallout
        delegate: Item {
            id: cell
            required property var model
            readonly property bool isSelected: cell.model.year === calendar.selectedYear
                                               && cell.model.month === calendar.selectedMonth - 1
                                               && cell.model.day === calendar.selectedDay
            objectName: "calendarDay"
            implicitWidth: 26
            implicitHeight: 24
            Rectangle {
                anchors.centerIn: parent
                width: 22
                height: 22
                radius: 11
                color: cell.isSelected ? calendar.accent : "transparent"
            }
            Text {
                anchors.centerIn: parent
                text: cell.model.day
                font: grid.font
                color: cell.isSelected ? Theme.textOn(calendar.accent)
                       : cell.model.month === grid.month ? Theme.label : Theme.tertiaryLabel
            }
            TapHandler {
                onTapped: calendar.dayPicked(cell.model.year, cell.model.month + 1, cell.model.day)
            }
        }
    }
}
