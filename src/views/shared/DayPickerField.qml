import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views

// A titled day picker: the chosen day as the caller formats it; a click opens a month
// calendar to pick another day. Days the caller refuses are drawn faint and cannot be picked.
RowLayout {
    id: field
    property string title
    property string dateText
    property date value
    // function(day) -> bool; every day is selectable without one.
    property var isSelectable: null
    signal picked(date day)

    spacing: Theme.spacingMedium

    function selectable(day) {
        return typeof field.isSelectable !== "function" || field.isSelectable(day)
    }

    Text {
        textFormat: Text.PlainText
        text: field.title
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontBody
        color: Theme.label
    }
    Item { Layout.fillWidth: true }
    AbstractButton {
        id: button
        objectName: "dateButton"
        hoverEnabled: true
        leftPadding: Theme.spacingMedium
        rightPadding: Theme.spacingMedium
        topPadding: Theme.spacingSmall
        bottomPadding: Theme.spacingSmall
        onClicked: {
            calendar.month = field.value.getMonth()
            calendar.year = field.value.getFullYear()
            popup.open()
        }
        contentItem: Text {
            objectName: "dateText"
            textFormat: Text.PlainText
            text: field.dateText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            color: Theme.label
        }
        background: Rectangle {
            radius: Theme.radiusSmall
            color: Theme.alpha(Theme.label, button.hovered ? 0.1 : 0.06)
            border.width: 0.5
            border.color: Theme.border
        }

        Popup {
            id: popup
            objectName: "calendarPopup"
            y: button.height + 4
            x: button.width - width
            // It takes the keyboard: Escape closes the calendar alone, not the sheet it opened from.
            focus: true
            padding: Theme.spacingMedium
            background: Rectangle {
                radius: Theme.radiusMedium
                color: Theme.cardBackground
                border.width: 0.5
                border.color: Theme.border
            }
            contentItem: ColumnLayout {
                id: calendar
                property int month: 0
                property int year: 2000
                spacing: Theme.spacingSmall
                RowLayout {
                    Layout.fillWidth: true
                    AbstractButton {
                        implicitWidth: 22
                        implicitHeight: 22
                        contentItem: Icon { name: "chevron.left"; size: 12; color: Theme.secondaryLabel }
                        onClicked: {
                            if (calendar.month === 0) { calendar.month = 11; calendar.year -= 1 }
                            else calendar.month -= 1
                        }
                    }
                    Text {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        textFormat: Text.PlainText
                        text: grid.title
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBody
                        font.weight: Font.DemiBold
                        color: Theme.label
                    }
                    AbstractButton {
                        implicitWidth: 22
                        implicitHeight: 22
                        contentItem: Icon { name: "chevron.right"; size: 12; color: Theme.secondaryLabel }
                        onClicked: {
                            if (calendar.month === 11) { calendar.month = 0; calendar.year += 1 }
                            else calendar.month += 1
                        }
                    }
                }
                DayOfWeekRow {
                    Layout.fillWidth: true
                    locale: grid.locale
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                }
                MonthGrid {
                    id: grid
                    objectName: "monthGrid"
                    Layout.preferredWidth: 210
                    month: calendar.month
                    year: calendar.year
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCallout
                    onClicked: function(day) {
                        if (!field.selectable(day))
                            return
                        field.picked(day)
                        popup.close()
                    }
                    delegate: Text {
                        id: dayCell
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        textFormat: Text.PlainText
                        text: model.day
                        font: grid.font
                        color: model.month === grid.month ? Theme.label : Theme.tertiaryLabel
                        opacity: field.selectable(model.date) ? 1 : 0.3
                    }
                }
            }
        }
    }
}
