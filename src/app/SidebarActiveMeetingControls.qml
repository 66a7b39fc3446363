import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.App
import Tanvo.Views

// The running recording at the top of the sidebar's bottom bar; absent while nothing is
// recorded or finalized.
ColumnLayout {
    id: controls
    objectName: "sidebarRecordingControls"
    property alias viewModel: status
    visible: status.isVisible
    spacing: 0

    RecordingStatusViewModel {
        id: status
        placement: RecordingStatusViewModel.Sidebar
    }

    Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: Theme.hairline
        color: Theme.divider
    }
    ColumnLayout {
        Layout.fillWidth: true
        Layout.leftMargin: Theme.spacingLarge
        Layout.rightMargin: Theme.spacingLarge
        Layout.topMargin: Theme.spacingRegular
        Layout.bottomMargin: Theme.spacingRegular
        spacing: Theme.spacingRegular
        RowLayout {
            spacing: Theme.spacingMedium
            Rectangle {
                objectName: "recordingDot"
                implicitWidth: 8
                implicitHeight: 8
                radius: 4
                color: status.isPaused ? Theme.systemOrange : Theme.systemRed
            }
            Text {
                objectName: "recordingStatusText"
                textFormat: Text.PlainText
                text: status.statusText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                font.weight: Font.DemiBold
                color: status.isPaused ? Theme.secondaryText : Theme.primaryText
            }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "recordingElapsed"
                visible: status.showsElapsed
                textFormat: Text.PlainText
                text: status.elapsedText
                font.family: "monospace"
                font.pixelSize: Theme.fontCaption
                color: Theme.secondaryText
            }
        }
        Text {
            objectName: "recordingMeetingTitle"
            Layout.fillWidth: true
            visible: status.hasMeetingTitle
            textFormat: Text.PlainText
            text: status.meetingTitle
            maximumLineCount: 2
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            color: Theme.secondaryText
        }
        RowLayout {
            spacing: Theme.spacingMedium
            Button {
                objectName: "pauseResumeButton"
                Layout.fillWidth: true
                enabled: status.controlsEnabled
                text: status.pauseResumeTitle
                font.pixelSize: Theme.fontCaption
                onClicked: status.togglePauseResume()
            }
            Button {
                objectName: "stopButton"
                Layout.fillWidth: true
                enabled: status.controlsEnabled
                text: "Stop"
                font.pixelSize: Theme.fontCaption
                palette.buttonText: Theme.systemRed
                onClicked: status.stop()
            }
        }
    }
}
