pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.MeetingDetail

// The Overview tab as far as the recording goes: the processing or "No Recording Yet" state of
// a meeting without transcript, the "AI Analysis Available" card, the last section error, and
// until the analysis sections exist a read-out of the summary and action items.
ColumnLayout {
    id: overview
    required property MacMeetingDetailViewModel viewModel
    spacing: 20

    readonly property bool hasNothingYet: !overview.viewModel.hasStoredTranscript && overview.viewModel.summary.length === 0
                                          && !overview.viewModel.isRecordingThisMeeting

    ColumnLayout {
        objectName: "processingState"
        Layout.fillWidth: true
        Layout.topMargin: 40
        visible: overview.hasNothingYet && overview.viewModel.isFinalizingThisMeeting
        spacing: 6
        BusyIndicator { Layout.alignment: Qt.AlignHCenter; running: parent.visible }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "Processing your recording…"
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontTitle3
            font.weight: Font.DemiBold
            color: Theme.label
        }
        Text {
            objectName: "processingStateStatus"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 360
            text: overview.viewModel.processingStateText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSubheadline
            color: Theme.secondaryLabel
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 360
            Layout.topMargin: 4
            text: "This runs entirely on-device. Long meetings can take a few minutes — feel free to switch tabs; we'll keep working in the background."
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            color: Theme.tertiaryLabel
        }
    }

    ColumnLayout {
        objectName: "noRecordingState"
        Layout.fillWidth: true
        Layout.topMargin: 40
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

    Text {
        objectName: "sectionError"
        Layout.fillWidth: true
        visible: overview.viewModel.sectionError.length > 0
        text: overview.viewModel.sectionError
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption
        color: Theme.systemRed
    }

    MacDetailCard {
        objectName: "summaryCard"
        visible: overview.viewModel.summary.length > 0
        title: "Summary"
        icon: "doc.text"
        Text {
            Layout.fillWidth: true
            text: overview.viewModel.summary
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            lineHeight: 1.2
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            color: Theme.label
        }
    }
    MacDetailCard {
        objectName: "actionItemsCard"
        visible: overview.viewModel.actionItemTexts.length > 0
        title: "Action Items"
        icon: "checklist"
        Repeater {
            model: overview.viewModel.actionItemTexts
            RowLayout {
                id: item
                required property string modelData
                Layout.fillWidth: true
                spacing: 8
                Icon { Layout.alignment: Qt.AlignTop; name: "checkmark.circle"; size: Theme.fontBody; color: Theme.indigo }
                Text {
                    Layout.fillWidth: true
                    text: item.modelData
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    color: Theme.label
                }
            }
        }
    }
    DetailSectionPlaceholder {
        objectName: "overviewPlaceholder"
        visible: !overview.hasNothingYet
        title: "Overview"
        subtitle: "Topics, decisions, sentiment and the rest of the analysis will show here."
    }
}
