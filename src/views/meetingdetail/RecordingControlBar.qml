import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.MeetingDetail

// While this meeting records: status, elapsed time, microphone meter, pause or resume and stop,
// then the notices about how microphone and system audio are captured, and the last error.
ColumnLayout {
    id: bar
    required property MacMeetingDetailViewModel viewModel
    spacing: 10

    RowLayout {
        objectName: "recordingControlRow"
        Layout.fillWidth: true
        spacing: 14
        RecordingPulse {
            isPaused: bar.viewModel.isPaused
        }
        Text {
            objectName: "recordingStatus"
            textFormat: Text.PlainText
            text: bar.viewModel.isPaused ? "Paused" : "Recording"
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSubheadline
            font.weight: Font.DemiBold
            color: bar.viewModel.isPaused ? Theme.secondaryLabel : Theme.systemRed
        }
        Text {
            objectName: "elapsedTime"
            textFormat: Text.PlainText
            text: bar.viewModel.elapsedText
            font.family: "monospace"
            font.pixelSize: Theme.fontBody
            color: Theme.secondaryLabel
        }
        Item { Layout.fillWidth: true }
        MicLevelIndicator {
            objectName: "micLevel"
            // Sized by the layout too: a meter shown after the bar was laid out gets its place.
            Layout.preferredWidth: bar.viewModel.isMicActive ? implicitWidth : 0
            visible: bar.viewModel.isMicActive
            barHeights: bar.viewModel.micBarHeights
        }
        MacColumnIconButton {
            objectName: "pauseResumeButton"
            implicitWidth: 28
            implicitHeight: 28
            systemImage: bar.viewModel.isPaused ? "play.fill" : "pause.fill"
            tint: Theme.label
            isActive: true
            help: bar.viewModel.isPaused ? "Resume" : "Pause"
            onClicked: bar.viewModel.togglePauseResume()
        }
        MacColumnIconButton {
            objectName: "stopButton"
            implicitWidth: 28
            implicitHeight: 28
            systemImage: "stop.fill"
            tint: Theme.systemRed
            isActive: true
            help: "Stop Recording"
            onClicked: bar.viewModel.stopRecording()
        }
    }

    RowLayout {
        objectName: "micNotice"
        Layout.fillWidth: true
        visible: bar.viewModel.micNoticeText.length > 0
        spacing: 6
        Icon {
            name: bar.viewModel.micNoticeIcon
            size: Theme.fontCaption
            color: bar.viewModel.micNoticeIsWarning ? Theme.systemOrange : Theme.secondaryLabel
        }
        Text {
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: bar.viewModel.micNoticeText
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            color: bar.viewModel.micNoticeIsWarning ? Theme.systemOrange : Theme.secondaryLabel
        }
    }

    ColumnLayout {
        objectName: "systemAudioNotice"
        Layout.fillWidth: true
        visible: bar.viewModel.showSystemAudioNotice
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Icon {
                Layout.alignment: Qt.AlignTop
                name: "speaker.slash"
                size: Theme.fontCaption
                font.weight: Font.DemiBold
                color: Theme.systemOrange
            }
            Text {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: bar.viewModel.systemAudioNoticeText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                color: Theme.systemOrange
            }
        }
        Button {
            objectName: "useLegacyButton"
            visible: bar.viewModel.showUseLegacyButton
            text: "Use Legacy Next Time"
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            leftPadding: 10
            rightPadding: 10
            topPadding: 4
            bottomPadding: 4
            onClicked: bar.viewModel.useLegacyNextTime()
            contentItem: Text {
                text: "Use Legacy Next Time"
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                font.weight: Font.DemiBold
                color: Theme.textOn(Theme.systemOrange)
            }
            background: Rectangle {
                radius: 6
                color: Theme.systemOrange
            }
        }
    }

    Text {
        objectName: "recordingErrorLine"
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: bar.width
        visible: bar.viewModel.recordingError.length > 0
        text: bar.viewModel.recordingError
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption
        color: Theme.systemOrange
    }
}
