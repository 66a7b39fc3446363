pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Settings

// The voice profile: whether one exists and since when, recording a sample with a level meter
// and the elapsed time, building the fingerprint, and deleting it. A column, not a layout
// nested in the section's: the wrapped detail line and prompt move what is under them at once.
Column {
    id: view
    objectName: "voiceEnrollmentView"
    property alias viewModel: viewModel

    Layout.fillWidth: true
    Layout.topMargin: 6
    Layout.bottomMargin: 6
    spacing: 12

    VoiceEnrollmentModel { id: viewModel }

    SettingsRow {
        width: view.width
        spacing: 10
        controlAtTop: true
        symbol: viewModel.hasProfile ? "checkmark.seal.fill" : "waveform.and.person.filled"
        symbolColor: viewModel.hasProfile ? Theme.systemGreen : Theme.secondaryLabel
        symbolWidth: 18
        title: viewModel.title
        titleSize: Theme.fontCallout + 1
        titleWeight: Font.Medium
        titleItem.objectName: "voiceTitle"
        caption: viewModel.detail
        captionItem.objectName: "voiceDetail"
    }

    RowLayout {
        width: view.width
        spacing: 10
        ThemedButton {
            objectName: "stopAndSaveButton"
            visible: viewModel.isRecording
            label: "Stop & Save"
            systemImage: "stop.circle.fill"
            enabled: !viewModel.isEnrolling
            onClicked: viewModel.startStopAndSave()
        }
        Text {
            objectName: "elapsedTime"
            visible: viewModel.isRecording
            textFormat: Text.PlainText
            text: viewModel.elapsedText
            font.family: "monospace"
            font.pixelSize: Theme.fontBody
            color: viewModel.hasEnoughSpeech ? Theme.systemGreen : Theme.secondaryLabel
        }
        ThemedButton {
            objectName: "recordButton"
            visible: !viewModel.isRecording
            label: viewModel.recordLabel
            systemImage: "mic.circle.fill"
            enabled: !viewModel.isEnrolling
            onClicked: viewModel.record()
        }
        ThemedButton {
            objectName: "deleteEnrollmentButton"
            visible: !viewModel.isRecording && viewModel.hasProfile
            label: "Delete enrollment"
            systemImage: "trash"
            destructive: true
            enabled: !viewModel.isEnrolling
            onClicked: viewModel.deleteEnrollment()
        }
        BusyIndicator {
            visible: viewModel.isEnrolling
            running: visible
            implicitWidth: 16
            implicitHeight: 16
        }
        Item { Layout.fillWidth: true }
    }

    Text {
        objectName: "voiceError"
        visible: viewModel.errorMessage.length > 0
        width: view.width
        text: viewModel.errorMessage
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption
        color: Theme.systemRed
    }

    Row {
        objectName: "levelMeter"
        visible: viewModel.isRecording
        height: 24
        spacing: 3
        Repeater {
            model: 28
            delegate: Rectangle {
                required property int index
                anchors.verticalCenter: parent.verticalCenter
                width: 4
                height: 14 + 0.4 * index
                radius: 1.5
                color: index < viewModel.litBars ? Theme.alpha(Theme.systemGreen, 0.85) : Theme.alpha(Theme.secondaryLabel, 0.18)
            }
        }
    }

    Column {
        width: view.width
        spacing: 4
        AbstractButton {
            id: disclosure
            objectName: "promptDisclosure"
            checkable: true
            contentItem: Row {
                spacing: 4
                Icon { name: disclosure.checked ? "chevron.down" : "chevron.right"; size: Theme.fontCaption; color: Theme.secondaryLabel }
                Text {
                    text: "Prompt to read aloud"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.label
                }
            }
        }
        Text {
            objectName: "promptText"
            visible: disclosure.checked
            width: parent.width
            topPadding: 4
            text: "Hi, this is my voice. I'm setting up Tanvo so it can recognize me in meetings. I usually talk about projects, customers, and follow-ups, and I'd like Tanvo to label me as “You” whenever I speak."
            wrapMode: Text.Wrap
            lineHeight: 1.25
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCallout
            color: Theme.secondaryLabel
        }
    }
}
