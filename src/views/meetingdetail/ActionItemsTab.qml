pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.MeetingDetail
import Tanvo.Views.ActionItems

// The Action Items tab: the section's AI row (with a transcript), then either an empty state and
// the composer, or the Send to Reminders bar and the card of tasks in stored order with the
// composer below them.
ColumnLayout {
    id: actionItems
    required property MacMeetingDetailViewModel viewModel
    // The page's scrolling area, which the list of tasks follows.
    property Flickable flickable
    readonly property ActionItemsTabModel tab: actionItems.viewModel.actionItemsTab
    readonly property color tint: Theme.amber
    spacing: 16

    SectionAIHeader {
        objectName: "actionItemsRunRow"
        visible: actionItems.tab.hasTranscript
        viewModel: actionItems.viewModel
        section: MacMeetingDetailViewModel.Section.actionItems
        title: "Action Items"
        emptyDescription: "Extract every task, to-do, and follow-up from the transcript."
        resultsDescription: "Re-extract action items with your latest Analysis settings."
        hasResults: actionItems.tab.hasActionItems
        tint: actionItems.tint
    }
    SectionErrorLine {
        objectName: "actionItemsError"
        text: actionItems.tab.runError
    }

    MacEmptyStateView {
        objectName: "actionItemsEmptyState"
        Layout.fillWidth: true
        Layout.preferredHeight: 300
        visible: actionItems.tab.body === "emptyWithoutTranscript"
        icon: "checklist"
        title: "No Action Items"
        subtitle: "Action items will appear here after AI analysis."
        accentColor: Theme.indigo
    }
    SectionEmptyState {
        objectName: "actionItemsNotFoundState"
        Layout.fillWidth: true
        Layout.topMargin: 40
        Layout.bottomMargin: 40
        visible: actionItems.tab.body === "emptyWithTranscript"
        icon: "checklist"
        title: "No Action Items Found"
        message: "The initial analysis didn't extract action items. Try reanalyzing or add one manually below."
    }
    ActionItemComposer {
        visible: !actionItems.tab.hasActionItems
        tab: actionItems.tab
    }

    Rectangle {
        objectName: "remindersBar"
        Layout.fillWidth: true
        visible: actionItems.tab.hasActionItems
        implicitHeight: remindersRow.implicitHeight + 20
        radius: 10
        color: Theme.alpha(actionItems.tint, 0.08)
        border.width: 0.5
        border.color: Theme.alpha(actionItems.tint, 0.25)
        RowLayout {
            id: remindersRow
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            anchors.topMargin: 10
            anchors.bottomMargin: 10
            spacing: 12
            Icon { name: "list.bullet.rectangle.portrait"; size: Theme.fontBody; color: actionItems.tint }
            Column {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    text: "Send to Reminders"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSubheadline
                    font.weight: Font.Medium
                    color: Theme.label
                }
                Text {
                    objectName: "remindersCaption"
                    width: parent.width
                    text: actionItems.tab.remindersCaption
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: actionItems.tab.remindersSyncIsError ? Theme.systemRed : Theme.secondaryLabel
                }
            }
            BusyIndicator {
                objectName: "remindersProgress"
                visible: actionItems.tab.isSyncingReminders
                running: visible
                implicitWidth: 16
                implicitHeight: 16
            }
            ThemedButton {
                objectName: "remindersSyncButton"
                label: "Sync"
                systemImage: "arrow.up.right.square"
                small: true
                enabled: actionItems.tab.canSync
                onClicked: actionItems.tab.syncToReminders()
            }
            ThemedButton {
                objectName: "openRemindersButton"
                label: "Open Reminders"
                systemImage: "app.badge"
                small: true
                onClicked: actionItems.tab.openReminders()
            }
        }
    }
    MacDetailCard {
        objectName: "actionItemsCard"
        visible: actionItems.tab.hasActionItems
        title: "Action Items"
        icon: "checklist"
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            // Only the rows in the page's view exist: a meeting may hold many thousands of tasks.
            NestedListView {
                objectName: "actionItemsList"
                Layout.fillWidth: true
                Layout.preferredHeight: implicitHeight
                // Kept at the top of its cell, as the rows in view would otherwise be made again
                // while the card follows a change of the list's height.
                Layout.alignment: Qt.AlignTop
                flickable: actionItems.flickable
                spacing: 6
                model: actionItems.tab.items
                // The shared editable row: it reads and writes the item in the meeting itself.
                delegate: MacActionItemRow {
                    required property string rowID
                    objectName: "actionItemRow"
                    width: ListView.view.width
                    meetingID: actionItems.viewModel.meetingID
                    itemID: rowID
                    showMeetingContext: false
                    accent: Theme.indigo
                }
            }
            ActionItemComposer {
                Layout.fillWidth: true
                tab: actionItems.tab
            }
        }
    }
}
