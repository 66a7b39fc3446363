pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.App
import Tanvo.Views

// Today's calendar in the tray panel: the remaining events (at most five) while the calendar
// service can read a calendar, otherwise a line saying no calendar file can be read and Check Again.
ColumnLayout {
    id: section
    objectName: "panelCalendar"
    required property MenuBarViewModel viewModel
    spacing: 0

    ColumnLayout {
        objectName: "calendarAccessPrompt"
        visible: !section.viewModel.isCalendarAuthorized
        Layout.fillWidth: true
        Layout.margins: Theme.spacingLarge
        spacing: Theme.spacingCompact
        RowLayout {
            spacing: Theme.spacingCompact
            Icon {
                name: "calendar.badge.exclamationmark"
                size: Theme.fontBody
                color: Theme.amber
            }
            Text {
                objectName: "calendarAccessText"
                text: "No readable calendar files"
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                font.weight: Font.Medium
                color: Theme.primaryText
            }
        }
        Button {
            objectName: "grantAccessButton"
            text: "Check Again"
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            onClicked: section.viewModel.grantCalendarAccess()
        }
    }

    ColumnLayout {
        objectName: "calendarEvents"
        visible: section.viewModel.isCalendarAuthorized
        Layout.fillWidth: true
        spacing: Theme.spacingSmall
        Text {
            objectName: "calendarHeader"
            Layout.leftMargin: Theme.spacingLarge
            Layout.rightMargin: Theme.spacingLarge
            Layout.topMargin: Theme.spacingSmall
            Layout.bottomMargin: Theme.spacingTiny
            text: "Today's Calendar"
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption2
            font.weight: Font.DemiBold
            font.capitalization: Font.AllUppercase
            color: Theme.secondaryText
        }
        Text {
            objectName: "noUpcomingMeetings"
            visible: section.viewModel.calendarRows.count === 0
            Layout.leftMargin: Theme.spacingLarge
            Layout.rightMargin: Theme.spacingLarge
            Layout.bottomMargin: Theme.spacingCompact
            text: "No upcoming meetings."
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            color: Theme.secondaryText
        }
        Repeater {
            model: section.viewModel.calendarRows
            delegate: AbstractButton {
                id: row
                required property string eventIdentifier
                required property string title
                required property string timeText
                required property string accent
                objectName: "calendarRow"
                Layout.fillWidth: true
                leftPadding: Theme.spacingLarge
                rightPadding: Theme.spacingLarge
                topPadding: Theme.spacingCompact
                bottomPadding: Theme.spacingCompact
                hoverEnabled: true
                onClicked: section.viewModel.openCalendarEvent(row.eventIdentifier)
                background: Rectangle {
                    color: row.hovered ? Theme.hoverFill : "transparent"
                }
                contentItem: RowLayout {
                    spacing: Theme.spacingRegular
                    Rectangle {
                        objectName: "eventBar"
                        Layout.fillHeight: true
                        implicitWidth: 3
                        radius: 1.5
                        color: row.accent === "live" ? Theme.systemRed
                             : row.accent === "soon" ? Theme.amber
                             : row.accent === "later" ? Theme.sky
                             : Theme.secondaryText
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: Theme.spacingTiny
                        Text {
                            objectName: "eventTitle"
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: row.title
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCallout
                            font.weight: Font.Medium
                            color: Theme.primaryText
                        }
                        Text {
                            objectName: "eventTime"
                            textFormat: Text.PlainText
                            text: row.timeText
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption
                            color: Theme.secondaryText
                        }
                    }
                    MacColumnIconButton {
                        objectName: "recordEventButton"
                        Layout.alignment: Qt.AlignTop
                        systemImage: "record.circle"
                        tint: Theme.systemRed
                        isActive: true
                        help: "Start recording"
                        onClicked: section.viewModel.startRecordingCalendarEvent(row.eventIdentifier)
                    }
                }
            }
        }
    }
}
