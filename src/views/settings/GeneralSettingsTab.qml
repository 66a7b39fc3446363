pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Settings

// The General tab: appearance, notifications, the calendar source (with the calendar files and
// address cards Tanvo reads), meeting automation and reminders.
Rectangle {
    id: tab
    objectName: "generalSettingsTab"
    property alias viewModel: viewModel
    function shown() { viewModel.shown() }

    color: Theme.windowBackground

    GeneralSettingsTabModel { id: viewModel }

    ThemedScrollView {
        id: scroll
        anchors.fill: parent
        clip: true

        ColumnLayout {
            width: scroll.availableWidth - 40
            x: 20
            spacing: 18

            Item { implicitHeight: 2 }
            GroupedFormSection {
                header: "Appearance"
                LabeledRow {
                    label: "Your Name"
                    ThemedTextField {
                        objectName: "userNameField"
                        Layout.preferredWidth: 240
                        text: viewModel.userName
                        onTextEdited: viewModel.userName = text
                    }
                }
                LabeledRow {
                    label: "Dark Mode"
                    ThemedSwitch {
                        objectName: "darkModeSwitch"
                        checked: viewModel.useDarkMode
                        onToggled: viewModel.useDarkMode = checked
                    }
                }
                LabeledRow {
                    label: "Show in tray"
                    ThemedSwitch {
                        objectName: "menuBarSwitch"
                        checked: viewModel.menuBarExtraEnabled
                        onToggled: viewModel.menuBarExtraEnabled = checked
                    }
                }
                SettingsRow {
                    title: "Close to tray"
                    caption: "Closing the window keeps Tanvo running in the tray so background recording, calendar reminders, and conferencing detection stay active. On a desktop without tray icons closing quits. Ctrl+Q, File ▸ Quit and the tray's “Quit Tanvo” item always fully exit."
                    textOpacity: viewModel.menuBarExtraEnabled ? 1 : 0.5
                    controlAtTop: true
                    ThemedSwitch {
                        objectName: "keepRunningSwitch"
                        enabled: viewModel.menuBarExtraEnabled
                        checked: viewModel.keepRunningInBackground
                        onToggled: viewModel.keepRunningInBackground = checked
                        ToolTip.visible: hovered && Window.window !== null
                        ToolTip.text: viewModel.keepRunningHelp
                        hoverEnabled: true
                    }
                }
            }

            GroupedFormSection {
                header: "Notifications"
                footer: "Posts a banner before each upcoming meeting in your library. Requires notifications to be on for Tanvo in your desktop's notification settings."
                LabeledRow {
                    label: "Meeting Reminders"
                    ThemedSwitch {
                        objectName: "remindersSwitch"
                        checked: viewModel.notificationsEnabled
                        onToggled: viewModel.notificationsEnabled = checked
                    }
                }
                SettingsRow {
                    objectName: "notificationStatusRow"
                    Layout.topMargin: 4
                    Layout.bottomMargin: 4
                    spacing: 10
                    controlAtTop: true
                    symbol: viewModel.notificationSymbol
                    symbolSize: 20
                    symbolColor: viewModel.notificationTone === "green" ? Theme.systemGreen
                                 : viewModel.notificationTone === "orange" ? Theme.systemOrange : Theme.secondaryLabel
                    title: "System Status: " + viewModel.notificationStatusLabel
                    titleSize: Theme.fontSubheadline + 1
                    titleWeight: Font.Medium
                    titleItem.objectName: "notificationStatusLabel"
                    caption: viewModel.notificationMessage
                    detail: viewModel.notificationSettingsProblem
                    detailItem.objectName: "notificationSettingsProblem"
                    ThemedButton {
                        visible: viewModel.showsOpenNotificationSettings
                        small: true
                        label: "Open Notification Settings"
                        onClicked: viewModel.openNotificationSettings()
                    }
                }
                LabeledRow {
                    visible: viewModel.notificationsEnabled
                    label: "Remind Before"
                    ThemedComboBox {
                        objectName: "remindBeforePicker"
                        Layout.preferredWidth: 160
                        model: viewModel.reminderOptions
                        currentIndex: viewModel.reminderIndex
                        onActivated: index => viewModel.chooseReminderOption(index)
                    }
                }
            }

            GroupedFormSection {
                header: "Calendar Source"
                footer: "Limits calendar imports, Today, tray events, reminders, and Smart Prep pre-generation to the selected calendar."
                Text {
                    text: "Calendar files"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    font.weight: Font.Medium
                    color: Theme.label
                }
                SourceListEditor {
                    objectName: "calendarSourcesEditor"
                    sources: viewModel.calendarSources
                    emptyText: "Tanvo reads your calendars from ICS files or folders of them (exported or synced by your calendar application). Add one to import its events."
                    addFilesText: "Add Calendar Files…"
                    nameFilters: ["Calendar files (*.ics)", "All files (*)"]
                }
                Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }
                Text {
                    objectName: "calendarMessage"
                    visible: viewModel.calendarMessage.length > 0
                    textFormat: Text.PlainText
                    text: viewModel.calendarMessage
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    color: Theme.secondaryLabel
                }
                LabeledRow {
                    visible: viewModel.calendarMessage.length === 0
                    label: "Source calendar"
                    ThemedComboBox {
                        objectName: "sourceCalendarPicker"
                        Layout.preferredWidth: 240
                        model: viewModel.calendarOptions
                        currentIndex: viewModel.calendarIndex
                        onActivated: index => viewModel.chooseCalendar(index)
                    }
                }
                Text {
                    objectName: "calendarReadNotice"
                    visible: viewModel.calendarReadNotice.length > 0
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    text: viewModel.calendarReadNotice
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.warningLabel
                }
            }

            GroupedFormSection {
                header: "Contacts"
                footer: "People in these address cards are matched to meeting participants by name and e-mail address."
                SourceListEditor {
                    objectName: "contactSourcesEditor"
                    sources: viewModel.contactSources
                    emptyText: "Tanvo reads your contacts from vCard files or folders of them. Add one so people in meetings are recognised."
                    addFilesText: "Add vCard Files…"
                    nameFilters: ["vCard files (*.vcf)", "All files (*)"]
                }
            }

            GroupedFormSection {
                LabeledRow {
                    label: "Pre-generate Smart Prep before meetings"
                    ThemedSwitch {
                        objectName: "smartPrepSwitch"
                        checked: viewModel.proactivePrepEnabled
                        onToggled: viewModel.proactivePrepEnabled = checked
                    }
                }
                CaptionText { text: "Generates an AI briefing 30 minutes before each meeting using past conversations with the same participants, so the Smart Prep tab opens instantly." }
                Rectangle { Layout.fillWidth: true; Layout.topMargin: 2; Layout.bottomMargin: 2; implicitHeight: 1; color: Theme.divider }
                LabeledRow {
                    label: "Prompt to record active conferencing calls"
                    ThemedSwitch {
                        objectName: "conferencingSwitch"
                        checked: viewModel.conferencingPromptEnabled
                        onToggled: viewModel.conferencingPromptEnabled = checked
                    }
                }
                CaptionText { text: "When Zoom or Microsoft Teams appears to be in an active call, Tanvo shows an in-app prompt offering to take notes. Nothing is captured until you tap Take Notes." }
                Rectangle { Layout.fillWidth: true; Layout.topMargin: 2; Layout.bottomMargin: 2; implicitHeight: 1; color: Theme.divider }
                LabeledRow {
                    label: "Auto-end meetings at scheduled end time"
                    ThemedSwitch {
                        objectName: "autoEndSwitch"
                        checked: viewModel.autoEndMeetingsAtScheduledEnd
                        onToggled: viewModel.autoEndMeetingsAtScheduledEnd = checked
                    }
                }
                CaptionText { text: "When a recorded calendar meeting reaches its scheduled end time, Tanvo automatically stops recording and starts processing the transcript." }
            }

            GroupedFormSection {
                header: "Reminders"
                PermissionRow {
                    objectName: "remindersStatusRow"
                    isGranted: viewModel.hasRemindersAccess
                    symbol: "list.bullet.rectangle.portrait"
                    title: viewModel.remindersTitle
                    caption: viewModel.remindersDetail
                    buttonText: "Check Again"
                    onButtonClicked: viewModel.requestRemindersAccess()
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Icon { name: "folder.fill"; color: Theme.secondaryLabel }
                    Text {
                        objectName: "remindersFolder"
                        Layout.fillWidth: true
                        text: viewModel.remindersFolder
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        color: Theme.secondaryLabel
                    }
                    ThemedButton {
                        objectName: "chooseRemindersFolder"
                        small: true
                        label: "Choose Folder…"
                        onClicked: remindersFolderDialog.open()
                    }
                }
                LabeledRow {
                    visible: viewModel.reminderListOptions.length > 0
                    label: "Default list"
                    ThemedComboBox {
                        objectName: "defaultListPicker"
                        Layout.preferredWidth: 240
                        model: viewModel.reminderListOptions
                        currentIndex: viewModel.reminderListIndex
                        onActivated: index => viewModel.chooseReminderList(index)
                    }
                }
            }
            Item { implicitHeight: 8 }
        }
    }

    FolderDialog {
        id: remindersFolderDialog
        title: "Choose Reminders Folder"
        onAccepted: viewModel.chooseRemindersFolder(selectedFolder)
    }
}
