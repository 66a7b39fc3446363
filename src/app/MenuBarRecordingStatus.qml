import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.App
import Tanvo.Views

// The running recording in the tray panel, with Open, Pause/Resume and Stop.
Rectangle {
    id: section
    objectName: "panelRecordingStatus"
    property alias viewModel: status
    visible: status.isVisible
    implicitHeight: visible ? column.implicitHeight : 0
    color: Theme.alpha(Theme.systemRed, 0.04)

    RecordingStatusViewModel {
        id: status
        placement: RecordingStatusViewModel.Panel
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 0
        Divider {}
        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spacingLarge
            Layout.rightMargin: Theme.spacingLarge
            Layout.topMargin: Theme.spacingRegular
            Layout.bottomMargin: Theme.spacingRegular
            spacing: 9
            RowLayout {
                spacing: Theme.spacingMedium
                Rectangle {
                    implicitWidth: 8
                    implicitHeight: 8
                    radius: 4
                    color: status.isPaused ? Theme.systemOrange : Theme.systemRed
                }
                Text {
                    objectName: "panelRecordingStatusText"
                    textFormat: Text.PlainText
                    text: status.statusText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    font.weight: Font.DemiBold
                    color: Theme.primaryText
                }
                Item { Layout.fillWidth: true }
                Text {
                    objectName: "panelRecordingElapsed"
                    visible: status.showsElapsed
                    textFormat: Text.PlainText
                    text: status.elapsedText
                    font.family: "monospace"
                    font.pixelSize: Theme.fontCaption
                    color: Theme.secondaryText
                }
            }
            Text {
                objectName: "panelRecordingMeetingTitle"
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
                    objectName: "panelOpenButton"
                    Layout.fillWidth: true
                    enabled: status.canOpen
                    text: "Open"
                    font.pixelSize: Theme.fontCaption
                    onClicked: status.openActiveMeeting()
                }
                Button {
                    objectName: "panelPauseResumeButton"
                    Layout.fillWidth: true
                    enabled: status.controlsEnabled
                    text: status.pauseResumeTitle
                    font.pixelSize: Theme.fontCaption
                    onClicked: status.togglePauseResume()
                }
                Button {
                    objectName: "panelStopButton"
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
}
