pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.MeetingDetail

// The Transcript tab: the live transcript while this meeting records, the offline
// transcription's progress, the stored transcript (read or edited as turns), or the empty state.
// The stored transcript is laid out a turn at a time in a list that makes only the turns in the
// page's view: a transcript of thousands of turns opens and scrolls in time.
ColumnLayout {
    id: tab
    required property MacMeetingDetailViewModel viewModel
    // The page's scrolling area, which the transcript's lists follow.
    property Flickable flickable
    spacing: 16

    // The editor's one speaker menu, made the first time a turn's speaker button is pressed.
    property TranscriptSpeakerMenu speakerMenu: null
    function openSpeakerMenu(button, turn, speaker) {
        if (!tab.speakerMenu)
            tab.speakerMenu = speakerMenuComponent.createObject(tab)
        tab.speakerMenu.show(button, turn, speaker)
    }
    Component {
        id: speakerMenuComponent
        TranscriptSpeakerMenu { viewModel: tab.viewModel }
    }

    MacDetailCard {
        objectName: "liveTranscriptCard"
        visible: tab.viewModel.transcriptState === "live"
        title: "Live Transcript"
        icon: "waveform"
        RowLayout {
            Layout.fillWidth: true
            visible: tab.viewModel.liveTranscriptForThisMeeting.length > 0
            Item { Layout.fillWidth: true }
            CapsuleButton {
                objectName: "copyLiveButton"
                readonly property bool isCopied: tab.viewModel.copiedTranscriptVersion === "Live Transcript"
                title: isCopied ? "Copied" : "Copy Live"
                symbol: isCopied ? "checkmark.circle.fill" : "doc.on.doc"
                tint: isCopied ? Theme.emerald : Theme.indigo
                enabled: tab.viewModel.canCopyLiveTranscript
                onClicked: tab.viewModel.copyTranscript("Live Transcript")
            }
        }
        MarkdownTextView {
            objectName: "liveTranscriptText"
            Layout.fillWidth: true
            visible: tab.viewModel.liveTranscriptForThisMeeting.length > 0
            markdownText: tab.viewModel.liveTranscriptForThisMeeting
        }
        RowLayout {
            objectName: "liveTranscriptPlaceholder"
            visible: tab.viewModel.liveTranscriptForThisMeeting.length === 0
            spacing: 8
            BusyIndicator { running: parent.visible; implicitWidth: 16; implicitHeight: 16 }
            Text {
                text: tab.viewModel.liveTranscriptPlaceholder
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSubheadline
                color: Theme.secondaryLabel
            }
        }
        RowLayout {
            objectName: "liveBadge"
            Layout.topMargin: 4
            spacing: 4
            Rectangle { width: 6; height: 6; radius: 3; color: Theme.systemRed }
            Text {
                text: "LIVE"
                font.family: Theme.fontFamily
                font.pixelSize: 10
                font.bold: true
                color: Theme.systemRed
            }
        }
    }

    MacDetailCard {
        objectName: "transcribingCard"
        visible: tab.viewModel.transcriptState === "transcribing"
        title: "Transcribing"
        icon: "waveform.badge.magnifyingglass"
        RowLayout {
            spacing: 10
            BusyIndicator { running: parent.visible; implicitWidth: 18; implicitHeight: 18 }
            ColumnLayout {
                spacing: 2
                Text {
                    objectName: "transcribeStage"
                    text: tab.viewModel.transcribeStageText
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSubheadline
                    color: Theme.label
                }
                Text {
                    text: "On-device transcription + speaker diarization"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.secondaryLabel
                }
            }
        }
        ProgressBar {
            Layout.fillWidth: true
            visible: tab.viewModel.showASRDownload
            from: 0
            to: 1
            value: tab.viewModel.asrDownloadProgress
        }
        Text {
            objectName: "asrDownloadText"
            visible: tab.viewModel.showASRDownload
            textFormat: Text.PlainText
            text: tab.viewModel.asrDownloadText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            color: Theme.secondaryLabel
        }
        Text {
            objectName: "recognizerNote"
            Layout.fillWidth: true
            visible: tab.viewModel.recognizerNote.length > 0
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            text: tab.viewModel.recognizerNote
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            color: Theme.secondaryLabel
        }
        Rectangle {
            Layout.fillWidth: true
            visible: tab.viewModel.hasStoredTranscript
            implicitHeight: 1
            color: Theme.divider
        }
        Text {
            visible: tab.viewModel.hasStoredTranscript
            text: "Preliminary transcript (will be replaced):"
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            color: Theme.secondaryLabel
        }
        MarkdownTextView {
            Layout.fillWidth: true
            visible: tab.viewModel.hasStoredTranscript
            markdownText: visible ? tab.viewModel.transcriptWithSpeakerNames : ""
        }
    }

    TranscriptEmptyState {
        objectName: "noTranscriptState"
        visible: tab.viewModel.transcriptState === "empty"
        icon: "text.alignleft"
        title: "No Transcript"
        subtitle: "Record a meeting to generate a transcript."
    }

    TranscriptEmptyState {
        objectName: "noSpeechState"
        visible: tab.viewModel.transcriptState === "noSpeech"
        icon: "waveform"
        title: "No Speech Detected"
        subtitle: "No speech was detected in this recording."
    }

    MacDetailCard {
        objectName: "fullTranscriptCard"
        visible: tab.viewModel.transcriptState === "full"
        title: "Transcript"
        icon: "text.alignleft"
        RowLayout {
            objectName: "transcriptHeaderRow"
            Layout.fillWidth: true
            RowLayout {
                spacing: 8
                CapsuleButton {
                    objectName: "copyFullButton"
                    visible: tab.viewModel.hasFullTranscript
                    readonly property bool isCopied: tab.viewModel.copiedTranscriptVersion === "Full Transcript"
                    title: isCopied ? "Copied" : "Copy Full"
                    symbol: isCopied ? "checkmark.circle.fill" : "doc.on.doc"
                    tint: isCopied ? Theme.emerald : Theme.indigo
                    enabled: tab.viewModel.canCopyFullTranscript
                    onClicked: tab.viewModel.copyTranscript("Full Transcript")
                }
                CapsuleButton {
                    objectName: "editFullButton"
                    visible: tab.viewModel.hasFullTranscript && !tab.viewModel.isEditingFullTranscript
                    title: "Edit Full"
                    symbol: "pencil"
                    enabled: !tab.viewModel.isTranscriptBusy
                    onClicked: tab.viewModel.beginFullTranscriptEdit()
                }
                CapsuleButton {
                    objectName: "saveTranscriptButton"
                    visible: tab.viewModel.hasFullTranscript && tab.viewModel.isEditingFullTranscript
                    title: "Save"
                    symbol: "checkmark"
                    tint: Theme.emerald
                    enabled: !tab.viewModel.isTranscriptBusy
                    onClicked: tab.viewModel.saveEditedTranscript()
                }
                CapsuleButton {
                    objectName: "cancelEditButton"
                    visible: tab.viewModel.hasFullTranscript && tab.viewModel.isEditingFullTranscript
                    title: "Cancel"
                    symbol: "xmark"
                    tint: Theme.secondaryLabel
                    enabled: !tab.viewModel.isTranscriptBusy
                    onClicked: tab.viewModel.cancelFullTranscriptEdit()
                }
                CapsuleButton {
                    objectName: "copyLiveHeaderButton"
                    visible: tab.viewModel.trimmedLiveTranscript.length > 0
                    readonly property bool isCopied: tab.viewModel.copiedTranscriptVersion === "Live Transcript"
                    title: isCopied ? "Copied" : "Copy Live"
                    symbol: isCopied ? "checkmark.circle.fill" : "doc.on.doc"
                    tint: isCopied ? Theme.emerald : Theme.indigo
                    enabled: tab.viewModel.canCopyLiveTranscript
                    onClicked: tab.viewModel.copyTranscript("Live Transcript")
                }
            }
            Item { Layout.fillWidth: true }
            Rectangle {
                objectName: "versionSwitcher"
                visible: tab.viewModel.availableTranscriptVersions.length >= 2
                implicitWidth: chips.implicitWidth + 8
                implicitHeight: chips.implicitHeight + 8
                radius: height / 2
                color: Theme.alpha(Theme.cardBackground, 0.7)
                border.width: 0.8
                border.color: Theme.alpha(Theme.border, 0.28)
                Row {
                    id: chips
                    anchors.centerIn: parent
                    spacing: 6
                    Repeater {
                        model: tab.viewModel.availableTranscriptVersions
                        AbstractButton {
                            id: chip
                            required property string modelData
                            readonly property bool isSelected: tab.viewModel.selectedTranscriptVersion === chip.modelData
                            leftPadding: 12
                            rightPadding: 12
                            topPadding: 7
                            bottomPadding: 7
                            onClicked: tab.viewModel.selectTranscriptVersion(chip.modelData)
                            contentItem: Text {
                                textFormat: Text.PlainText
                                text: chip.modelData
                                font.family: Theme.fontFamily
                                font.pixelSize: 12
                                font.weight: Font.DemiBold
                                color: chip.isSelected ? Theme.white : Theme.alpha(Theme.label, 0.78)
                            }
                            background: Rectangle {
                                radius: height / 2
                                color: chip.isSelected ? Theme.indigo : "transparent"
                            }
                        }
                    }
                }
            }
        }
        NestedListView {
            objectName: "turnEditor"
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            // Kept at the top of its cell: centred, it would stand lower for the moment between its
            // height changing and the card following, and the turns in view would be made again.
            Layout.alignment: Qt.AlignTop
            visible: tab.viewModel.isEditingFullTranscript
            flickable: tab.flickable
            spacing: 10
            model: tab.viewModel.isEditingFullTranscript ? tab.viewModel.turns : null
            delegate: TranscriptTurnRow {
                id: turnRow
                width: ListView.view.width
                viewModel: tab.viewModel
                onSpeakerMenuRequested: function(button) { tab.openSpeakerMenu(button, turnRow.index, turnRow.speaker) }
            }
        }
        NestedListView {
            objectName: "transcriptText"
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            // Kept at the top of its cell: centred, it would stand lower for the moment between its
            // height changing and the card following, and the turns in view would be made again.
            Layout.alignment: Qt.AlignTop
            visible: !tab.viewModel.isEditingFullTranscript && tab.viewModel.transcriptBody.length > 0
            flickable: tab.flickable
            // Turns stand 12 apart; the pieces a long turn is shown in follow each other with no
            // gap, as its lines would in one text.
            spacing: 0
            model: tab.viewModel.transcriptBlocks
            delegate: MarkdownTextView {
                required property int index
                required property string markdown
                required property bool continuesBlock
                objectName: "transcriptTurn"
                width: ListView.view.width
                topPadding: index > 0 && !continuesBlock ? 12 : 0
                markdownText: markdown
            }
        }
    }
}
