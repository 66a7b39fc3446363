pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.MeetingDetail

// The Overview tab, top to bottom: the User Context card, the summary's run row and card, the
// decisions' run row and the Key Decisions card, the Deadlines card, the last failed section
// run, and while nothing is analysed the invitation to analyse, the processing panel or the
// prompt to record.
ColumnLayout {
    id: overview
    required property MacMeetingDetailViewModel viewModel
    // The page's scrolling area, which the lists of decisions and deadlines follow.
    property Flickable flickable
    readonly property OverviewTabModel tab: overview.viewModel.overviewTab
    spacing: 20

    // No transcript and no summary, and this meeting is not being recorded.
    readonly property bool hasNothingYet: !overview.tab.hasTranscript && !overview.tab.hasSummary
                                          && !overview.viewModel.isRecordingThisMeeting

    MacDetailCard {
        objectName: "userContextCard"
        visible: !overview.viewModel.isAwaitingFirstRecording
        title: "User Context"
        icon: "text.bubble"
        UserContextCardContent { viewModel: overview.viewModel }
    }

    SectionAIHeader {
        objectName: "summaryRunRow"
        visible: overview.tab.hasTranscript
        viewModel: overview.viewModel
        section: MacMeetingDetailViewModel.Section.summary
        title: "Summary"
        emptyDescription: "Generate the summary only using your Analysis settings."
        resultsDescription: "Regenerate the summary only with your latest Analysis settings."
        hasResults: overview.tab.hasSummary
        tint: Theme.indigo
    }
    MacDetailCard {
        objectName: "summaryCard"
        visible: overview.tab.hasSummary
        title: "Summary"
        icon: "sparkles"
        MarkdownTextView {
            objectName: "summaryText"
            Layout.fillWidth: true
            markdownText: overview.viewModel.summary
        }
    }

    SectionAIHeader {
        objectName: "decisionsRunRow"
        visible: overview.tab.hasTranscript
        viewModel: overview.viewModel
        section: MacMeetingDetailViewModel.Section.decisions
        title: "Key Decisions"
        emptyDescription: "Extract decisions and agreements made in this meeting."
        resultsDescription: "Re-extract decisions only with your latest Analysis settings."
        hasResults: overview.tab.hasDecisions
        tint: Theme.systemGreen
    }
    MacDetailCard {
        objectName: "keyDecisionsCard"
        visible: overview.tab.showsKeyDecisionsCard
        title: "Key Decisions"
        icon: "checkmark.seal"
        DecisionsCardContent { tab: overview.tab; flickable: overview.flickable }
    }

    MacDetailCard {
        objectName: "deadlinesCard"
        visible: overview.tab.hasDeadlines
        title: "Deadlines"
        icon: "calendar.badge.clock"
        DeadlinesCardContent { tab: overview.tab; flickable: overview.flickable }
    }

    SectionErrorLine {
        objectName: "sectionError"
        text: overview.viewModel.sectionError
    }

    Rectangle {
        objectName: "analysisAvailableCard"
        Layout.fillWidth: true
        visible: overview.viewModel.showAnalysisAvailableCard
        implicitHeight: analysisRow.implicitHeight + 32
        radius: 12
        color: Theme.alpha(Theme.indigo, 0.06)
        border.width: 0.5
        border.color: Theme.alpha(Theme.indigo, 0.2)
        RowLayout {
            id: analysisRow
            anchors.fill: parent
            anchors.margins: 16
            spacing: 14
            Icon { name: "sparkles"; size: Theme.fontTitle3; color: Theme.indigo }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    text: "AI Analysis Available"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSubheadline
                    font.weight: Font.DemiBold
                    color: Theme.label
                }
                Text {
                    Layout.fillWidth: true
                    text: "Extract action items, decisions, key topics, and a summary."
                    wrapMode: Text.Wrap
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.secondaryLabel
                }
            }
            AbstractButton {
                objectName: "analyzeCardButton"
                enabled: !overview.viewModel.isReanalyzing
                leftPadding: 14
                rightPadding: 14
                topPadding: 8
                bottomPadding: 8
                onClicked: overview.viewModel.startReanalysis()
                contentItem: Row {
                    spacing: 6
                    BusyIndicator {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: overview.viewModel.isReanalyzing
                        running: visible
                        implicitWidth: 14
                        implicitHeight: 14
                    }
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: !overview.viewModel.isReanalyzing
                        name: "sparkles"
                        size: Theme.fontCaption
                        color: Theme.white
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: overview.viewModel.isReanalyzing ? overview.viewModel.analyzingText : "Analyze"
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        font.weight: Font.Medium
                        color: Theme.white
                    }
                }
                background: Rectangle { radius: 8; color: Theme.indigo }
            }
        }
    }

    // The recording has stopped and is being transcribed.
    Rectangle {
        objectName: "processingState"
        Layout.fillWidth: true
        visible: overview.hasNothingYet && overview.viewModel.isFinalizingThisMeeting
        implicitHeight: processingColumn.implicitHeight + 80
        radius: 16
        color: Theme.alpha(Theme.cardBackground, 0.4)
        Column {
            id: processingColumn
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 24
            anchors.rightMargin: 24
            spacing: 20
            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 64
                height: 64
                Rectangle {
                    anchors.fill: parent
                    radius: 32
                    color: "transparent"
                    border.width: 3
                    border.color: Theme.alpha(Theme.indigo, 0.18)
                }
                BusyIndicator { anchors.centerIn: parent; running: overview.viewModel.isFinalizingThisMeeting }
            }
            Column {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 6
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Processing your recording…"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontTitle3
                    font.weight: Font.DemiBold
                    color: Theme.label
                }
                Text {
                    objectName: "processingStateStatus"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(360, implicitWidth)
                    text: overview.viewModel.processingStateText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSubheadline
                    color: Theme.secondaryLabel
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 360
                    topPadding: 4
                    text: "This runs entirely on-device. Long meetings can take a few minutes — feel free to switch tabs; we'll keep working in the background."
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.tertiaryLabel
                }
            }
        }
    }

    ColumnLayout {
        objectName: "noRecordingState"
        Layout.fillWidth: true
        Layout.topMargin: 40
        Layout.bottomMargin: 40
        visible: overview.hasNothingYet && !overview.viewModel.isFinalizingThisMeeting
        spacing: 20
        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: "waveform.circle"
            size: 48
            color: Theme.alpha(Theme.indigo, 0.6)
        }
        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 6
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: "No Recording Yet"
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontTitle3
                font.weight: Font.DemiBold
                color: Theme.label
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: 340
                text: "Record this meeting to get a transcript, summary, and action items."
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSubheadline
                color: Theme.secondaryLabel
            }
        }
        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 8
            AbstractButton {
                objectName: "startRecordingButton"
                Layout.alignment: Qt.AlignHCenter
                leftPadding: 24
                rightPadding: 24
                topPadding: 10
                bottomPadding: 10
                onClicked: overview.viewModel.startRecording()
                contentItem: Row {
                    spacing: 6
                    Icon { anchors.verticalCenter: parent.verticalCenter; name: "record.circle"; size: Theme.fontSubheadline; color: Theme.white }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Start Recording"
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSubheadline
                        font.weight: Font.Medium
                        color: Theme.white
                    }
                }
                background: Rectangle { radius: 10; color: Theme.systemRed }
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: "Records system audio (Zoom, Meet, etc.) + microphone"
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                color: Theme.tertiaryLabel
            }
        }
    }
}
