import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Tanvo.Views
import Tanvo.Views.Chat
import Tanvo.Views.MeetingDetail

// The detail of one meeting: the toolbar, the header, the card of the recording state
// (recording bar, processing card, or playback and speaker identification), the tab bar and the
// selected tab, with the re-record confirmation, the recording-error alert and the chat sheet.
Rectangle {
    id: view
    objectName: "meetingDetailView"
    // The meeting's UUID in canonical upper-case text.
    required property string meetingID

    color: Theme.windowBackground

    MacMeetingDetailViewModel {
        id: detailModel
        meetingID: view.meetingID
    }
    property alias viewModel: detailModel

    Component.onDestruction: detailModel.handleDetailDisappear()

    // Ctrl+R records this meeting while its Record item is shown; a host with a Ctrl+R of its
    // own leaves the keys to this view meanwhile.
    readonly property bool recordsOnRecordShortcut: detailModel.recordItem === "record"
    Shortcut {
        sequence: "Ctrl+R"
        enabled: view.recordsOnRecordShortcut
        onActivated: detailModel.startRecording()
    }
    Shortcut {
        sequence: "Ctrl+Shift+F"
        onActivated: detailModel.toggleFavorite()
    }

    // The one table from a tab to its view; Smart Prep and Continuity show their titled
    // placeholder until their views exist.
    readonly property var tabViews: ({
        "Smart Prep": smartPrepTab,
        "Overview": overviewTab,
        "Transcript": transcriptTab,
        "Action Items": actionItemsTab,
        "Risks": risksTab,
        "Insights": insightsTab,
        "Highlights": highlightsTab,
        "Fact Checks": factChecksTab,
        "Drafts": draftsTab,
        "Continuity": continuityTab,
        "Attendees": attendeesTab
    })

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        MeetingDetailToolbar {
            id: toolbar
            objectName: "detailToolbar"
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spacingXLarge
            Layout.rightMargin: Theme.spacingXLarge
            Layout.topMargin: Theme.spacingMedium
            Layout.bottomMargin: Theme.spacingMedium
            visible: detailModel.hasMeeting
            viewModel: detailModel
            onExportRequested: function(format) { view.askExport(format) }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: Theme.hairline
            visible: detailModel.hasMeeting
            color: Theme.divider
        }

        Text {
            objectName: "missingMeeting"
            Layout.margins: Theme.spacingHuge
            visible: !detailModel.hasMeeting
            text: "This meeting is no longer available."
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            color: Theme.secondaryLabel
        }

        ThemedScrollView {
            id: scroll
            objectName: "detailScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: detailModel.hasMeeting
            ScrollBar.vertical.policy: ScrollBar.AsNeeded
            // Page Up and Page Down scroll the page by most of its height, Home and End to its
            // ends, while the focus is on something inside it that leaves those keys alone (the
            // transcript's text after a click, a tab's button).
            Keys.onPressed: function(event) {
                const page = scroll.contentItem
                const bottom = Math.max(0, page.contentHeight - page.height)
                const step = Math.max(40, page.height * 0.9)
                if (event.key === Qt.Key_PageDown)
                    page.contentY = Math.min(bottom, page.contentY + step)
                else if (event.key === Qt.Key_PageUp)
                    page.contentY = Math.max(0, page.contentY - step)
                else if (event.key === Qt.Key_End && event.modifiers === Qt.NoModifier)
                    page.contentY = bottom
                else if (event.key === Qt.Key_Home && event.modifiers === Qt.NoModifier)
                    page.contentY = 0
                else
                    return
                event.accepted = true
            }

            ColumnLayout {
                id: mainColumn
                width: scroll.availableWidth
                spacing: 0

                MeetingHeader {
                    objectName: "meetingHeader"
                    Layout.fillWidth: true
                    Layout.leftMargin: Theme.spacingXLarge + 8
                    Layout.rightMargin: Theme.spacingXLarge + 8
                    Layout.topMargin: 20
                    Layout.bottomMargin: detailModel.saveError.length > 0 ? 6 : 16
                    viewModel: detailModel
                }
                Text {
                    objectName: "saveErrorLine"
                    Layout.fillWidth: true
                    Layout.leftMargin: Theme.spacingXLarge + 8
                    Layout.rightMargin: Theme.spacingXLarge + 8
                    Layout.bottomMargin: 12
                    visible: detailModel.saveError.length > 0
                    text: detailModel.saveError
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.systemRed
                }

                // The recording bar spans the column; the other cards are inset by 8.
                Rectangle {
                    objectName: "recordingBarCard"
                    // The co-pilot window, opened over the main window, leaves Pause and Stop in view.
                    readonly property bool staysUncovered: true
                    Layout.fillWidth: true
                    Layout.leftMargin: Theme.spacingXLarge
                    Layout.rightMargin: Theme.spacingXLarge
                    visible: detailModel.recordingCard === "recording"
                    implicitHeight: recordingBar.implicitHeight + 20
                    radius: 10
                    color: Theme.alpha(Theme.systemRed, 0.06)
                    border.width: 0.5
                    border.color: Theme.alpha(Theme.systemRed, 0.15)
                    RecordingControlBar {
                        id: recordingBar
                        anchors.fill: parent
                        anchors.leftMargin: 14
                        anchors.rightMargin: 14
                        anchors.topMargin: 10
                        anchors.bottomMargin: 10
                        viewModel: detailModel
                    }
                }
                Rectangle {
                    objectName: "processingCard"
                    Layout.fillWidth: true
                    Layout.leftMargin: Theme.spacingXLarge + 8
                    Layout.rightMargin: Theme.spacingXLarge + 8
                    Layout.bottomMargin: 12
                    visible: detailModel.recordingCard === "processing"
                    implicitHeight: processingRow.implicitHeight + 20
                    radius: 10
                    color: Theme.alpha(Theme.indigo, 0.06)
                    border.width: 0.5
                    border.color: Theme.alpha(Theme.indigo, 0.15)
                    RowLayout {
                        id: processingRow
                        anchors.fill: parent
                        anchors.leftMargin: 14
                        anchors.rightMargin: 14
                        anchors.topMargin: 10
                        anchors.bottomMargin: 10
                        spacing: 12
                        BusyIndicator { running: parent.visible; implicitWidth: 18; implicitHeight: 18 }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Text {
                                text: "Processing recording"
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontSubheadline
                                font.weight: Font.DemiBold
                                color: Theme.label
                            }
                            Text {
                                objectName: "processingStatus"
                                Layout.fillWidth: true
                                text: detailModel.processingStatusText
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontCaption
                                color: Theme.secondaryLabel
                            }
                        }
                        Text {
                            text: "Runs in background"
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption
                            color: Theme.secondaryLabel
                        }
                    }
                }
                Rectangle {
                    objectName: "playbackCard"
                    Layout.fillWidth: true
                    Layout.leftMargin: Theme.spacingXLarge + 8
                    Layout.rightMargin: Theme.spacingXLarge + 8
                    Layout.bottomMargin: 12
                    visible: detailModel.recordingCard === "playback"
                    implicitHeight: playbackControls.implicitHeight + 20
                    radius: 10
                    color: Theme.alpha(Theme.cardBackground, 0.5)
                    border.width: 0.5
                    border.color: Theme.alpha(Theme.border, 0.3)
                    // Made while shown: a meeting that records or waits for its first recording
                    // has no playback, and the view is built anew for every meeting chosen.
                    Loader {
                        id: playbackControls
                        anchors.fill: parent
                        anchors.leftMargin: 14
                        anchors.rightMargin: 14
                        anchors.topMargin: 10
                        anchors.bottomMargin: 10
                        active: parent.visible
                        sourceComponent: PlaybackControls { viewModel: detailModel }
                    }
                }
                Rectangle {
                    objectName: "speakersCard"
                    Layout.fillWidth: true
                    Layout.leftMargin: Theme.spacingXLarge + 8
                    Layout.rightMargin: Theme.spacingXLarge + 8
                    Layout.bottomMargin: 12
                    visible: detailModel.recordingCard === "playback"
                    implicitHeight: speakerControls.implicitHeight + 16
                    radius: 10
                    color: Theme.alpha(Theme.cardBackground, 0.3)
                    border.width: 0.5
                    border.color: Theme.alpha(Theme.border, 0.2)
                    Loader {
                        id: speakerControls
                        anchors.fill: parent
                        anchors.leftMargin: 14
                        anchors.rightMargin: 14
                        anchors.topMargin: 8
                        anchors.bottomMargin: 8
                        active: parent.visible
                        sourceComponent: SpeakerIdentificationControls { viewModel: detailModel }
                    }
                }

                Rectangle {
                    objectName: "tabBar"
                    Layout.fillWidth: true
                    Layout.leftMargin: Theme.spacingXLarge + 8
                    Layout.rightMargin: Theme.spacingXLarge + 8
                    Layout.topMargin: detailModel.recordingCard === "recording" ? 0 : 0
                    Layout.bottomMargin: 16
                    implicitHeight: tabRow.implicitHeight + 8
                    radius: 10
                    color: Theme.alpha(Theme.cardBackground, 0.5)
                    clip: true
                    // Past the right edge at narrow widths: the row says it goes on, scrolls
                    // with the wheel, and keeps the chosen tab in view.
                    HorizontalScrollRow {
                        id: tabStrip
                        objectName: "tabStrip"
                        anchors.fill: parent
                        anchors.margins: 4
                        contentWidth: tabRow.implicitWidth
                        fadeColor: Qt.tint(Theme.windowBackground, Theme.alpha(Theme.cardBackground, 0.5))
                        Row {
                            id: tabRow
                            spacing: 2
                            Repeater {
                                model: detailModel.availableTabs
                                DetailTabButton {
                                    id: tabButton
                                    required property string modelData
                                    objectName: "tab_" + modelData
                                    title: modelData
                                    isSelected: detailModel.selectedTab === modelData
                                    showLiveBadge: modelData === "Transcript" && detailModel.isRecordingThisMeeting
                                    onClicked: detailModel.selectTab(modelData)
                                    onIsSelectedChanged: if (isSelected) tabStrip.ensureVisible(tabButton)
                                }
                            }
                        }
                    }
                }

                Loader {
                    id: tabContent
                    objectName: "tabContent"
                    Layout.fillWidth: true
                    Layout.leftMargin: Theme.spacingXLarge + 8
                    Layout.rightMargin: Theme.spacingXLarge + 8
                    Layout.bottomMargin: 24
                    sourceComponent: view.tabViews[detailModel.selectedTab] ?? overviewTab
                }
            }
        }
    }

    Component {
        id: smartPrepTab
        MacSmartPrepView { objectName: "smartPrepTab"; detail: detailModel; flickable: scroll.contentItem }
    }
    Component {
        id: overviewTab
        OverviewTab { objectName: "overviewTab"; viewModel: detailModel; flickable: scroll.contentItem }
    }
    Component {
        id: transcriptTab
        TranscriptTab { objectName: "transcriptTab"; viewModel: detailModel; flickable: scroll.contentItem }
    }
    Component {
        id: actionItemsTab
        ActionItemsTab { objectName: "actionItemsTab"; viewModel: detailModel; flickable: scroll.contentItem }
    }
    Component {
        id: risksTab
        RisksTab { objectName: "risksTab"; viewModel: detailModel; flickable: scroll.contentItem }
    }
    Component {
        id: insightsTab
        InsightsTab { objectName: "insightsTab"; viewModel: detailModel; flickable: scroll.contentItem }
    }
    Component {
        id: highlightsTab
        HighlightsTab { objectName: "highlightsTab"; viewModel: detailModel; flickable: scroll.contentItem }
    }
    Component {
        id: factChecksTab
        FactChecksTab { objectName: "factChecksTab"; viewModel: detailModel; flickable: scroll.contentItem }
    }
    Component {
        id: draftsTab
        DraftsTab { objectName: "draftsTab"; viewModel: detailModel }
    }
    Component {
        id: continuityTab
        MacMeetingContinuityTab { objectName: "continuityTab"; detail: detailModel; flickable: scroll.contentItem }
    }
    Component {
        id: attendeesTab
        AttendeesTab { objectName: "attendeesTab"; viewModel: detailModel; flickable: scroll.contentItem }
    }

    DetailAlert {
        objectName: "reRecordConfirmation"
        presented: detailModel.showReRecordConfirm
        title: "Re-record meeting?"
        message: "This will replace the existing audio and transcript. Action items, insights, and other AI analysis for this meeting will also be cleared. This cannot be undone."
        buttons: ["Cancel", "Re-record"]
        destructiveIndex: 1
        onButtonClicked: function(index) {
            if (index === 1)
                detailModel.confirmReRecord()
            else
                detailModel.showReRecordConfirm = false
        }
        onDismissed: detailModel.showReRecordConfirm = false
    }
    DetailAlert {
        objectName: "recordingErrorAlert"
        presented: detailModel.isRecordingErrorAlertPresented
        title: detailModel.recordingErrorAlertTitle
        message: detailModel.recordingError
        buttons: detailModel.isScreenPermissionError ? ["Later", "Open Sound Settings"] : ["OK"]
        onButtonClicked: function(index) {
            if (detailModel.isScreenPermissionError && index === 1)
                detailModel.openPrivacySettings()
            else
                detailModel.dismissRecordingErrorAlert()
        }
        onDismissed: detailModel.dismissRecordingErrorAlert()
    }
    DetailAlert {
        objectName: "modelNeededAlert"
        presented: detailModel.showModelNeeded
        title: detailModel.modelNeededTitle
        message: detailModel.modelNeededMessage
        buttons: ["Not Now", detailModel.openModelSettingsTitle]
        onButtonClicked: function(index) {
            if (index === 1)
                detailModel.openModelSettings()
            else
                detailModel.dismissModelNeeded()
        }
        onDismissed: detailModel.dismissModelNeeded()
    }
    DetailAlert {
        objectName: "noticeAlert"
        presented: detailModel.noticeTitle.length > 0
        title: detailModel.noticeTitle
        message: detailModel.noticeText
        onButtonClicked: detailModel.dismissNotice()
        onDismissed: detailModel.dismissNotice()
    }
    // The chat about this meeting: a fresh sheet (and conversation) each time it is opened;
    // closing it stops its answer and lets it go.
    Loader {
        active: detailModel.showChat
        sourceComponent: MacMeetingScopedChatSheet {
            objectName: "chatSheet"
            meetingId: detailModel.meetingID
            onClosed: detailModel.showChat = false
            Component.onCompleted: open()
        }
    }

    // A clip of a highlight waits for its location; the panel lives with the screen, so a clip
    // asked for on the Highlights tab is saved even after another tab was chosen. The two save
    // panels are made the first time one is wanted: a detail view is built for every meeting
    // opened, and few of them are exported.
    property SavePanel clipDialog: null
    property SavePanel exportDialog: null
    function askExport(format) {
        view.exportDialog = view.exportDialog ?? exportDialogComponent.createObject(view)
        view.exportDialog.ask(format)
    }
    Connections {
        target: detailModel.highlightsTab
        function onClipSaveRequested() {
            view.clipDialog = view.clipDialog ?? clipDialogComponent.createObject(view)
            view.clipDialog.selectedFile = detailModel.highlightsTab.proposedClipLocation()
            view.clipDialog.open()
        }
    }
    Component {
        id: clipDialogComponent
        SavePanel {
            id: clipDialog
            objectName: "clipSaveDialog"
            title: "Export smart clip"
            message: "Choose where to save the .meetingclip file"
            extension: "meetingclip"
            fileTypeName: "Meeting clip"
            onAccepted: detailModel.highlightsTab.saveClip(clipDialog.selectedFile)
            onRejected: detailModel.highlightsTab.cancelClip()
        }
    }
    Component {
        id: exportDialogComponent
        SavePanel {
            id: exportDialog
            objectName: "exportDialog"
            property int format: 0
            function ask(chosen) {
                exportDialog.format = chosen
                exportDialog.selectedFile = detailModel.proposedExportLocation(chosen)
                exportDialog.extension = detailModel.exportFileExtension(chosen)
                exportDialog.open()
            }
            title: "Export Meeting"
            onAccepted: detailModel.exportToLocation(exportDialog.format, exportDialog.selectedFile)
        }
    }
}
