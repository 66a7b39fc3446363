pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.Onboarding

// Step 6: the user reads the prompt aloud; the recording, with its live meter and elapsed time,
// becomes the voice profile that labels their speech "You".
Column {
    id: step
    required property OnboardingVoiceProfile voice
    width: parent ? parent.width : 640
    spacing: 24

    StepHeader {
        width: parent.width
        icon: step.voice.iconName
        iconSize: 44
        iconColor: step.voice.hasSucceeded ? Theme.systemGreen : Theme.alpha(Theme.white, 0.85)
        glowColor: step.voice.hasSucceeded ? Theme.alpha(Theme.systemGreen, 0.3) : Theme.alpha(Theme.white, 0.3)
        glowRadius: 18
        title: step.voice.title
        titleSize: 28
        subtitle: step.voice.explanation
        subtitleFormat: Text.StyledText
        subtitleOpacity: 0.7
        subtitleExtraLineSpacing: 3
        subtitleMaximumWidth: 520
    }

    Column {
        objectName: "promptCard"
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(560, parent.width)
        visible: !step.voice.hasSucceeded
        spacing: 8
        OnboardingLabel {
            text: "READ ALOUD:"
            opacityLevel: 0.5
            font.pixelSize: Theme.fontCaption + 1
            font.weight: Font.DemiBold
        }
        Rectangle {
            width: parent.width
            height: promptText.height + 32
            radius: 12
            color: Theme.alpha(Theme.white, 0.06)
            OnboardingLabel {
                id: promptText
                objectName: "promptText"
                x: 16
                y: 16
                width: parent.width - 32
                text: "Hi, this is my voice. I'm setting up Tanvo so it can recognize me in meetings. I usually talk about projects, customers, and follow-ups, and I'd like Tanvo to label me as “You” whenever I speak."
                opacityLevel: 0.85
                font.pixelSize: Theme.fontCallout + 1
                wrapMode: Text.Wrap
                lineHeightMode: Text.FixedHeight
                lineHeight: font.pixelSize * 1.3 + 4
            }
        }
    }

    Column {
        width: parent.width
        spacing: 14
        Row {
            objectName: "levelMeter"
            anchors.horizontalCenter: parent.horizontalCenter
            height: 36
            spacing: 4
            Repeater {
                objectName: "meterBars"
                model: 24
                Rectangle {
                    required property int index
                    readonly property bool isLit: index < step.voice.litBarCount
                    anchors.verticalCenter: parent.verticalCenter
                    width: 6
                    height: 22 + 0.6 * index
                    radius: 2
                    color: isLit ? Theme.alpha(Theme.systemGreen, 0.85) : Theme.alpha(Theme.white, 0.12)
                }
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 14
            OnboardingPlateButton {
                objectName: "stopAndSaveButton"
                anchors.verticalCenter: parent.verticalCenter
                visible: step.voice.isRecording
                enabled: !step.voice.isEnrolling
                symbol: "stop.circle.fill"
                title: "Stop & Save"
                horizontalPadding: 20
                onClicked: step.voice.stopAndEnroll()
            }
            OnboardingLabel {
                objectName: "elapsedTime"
                anchors.verticalCenter: parent.verticalCenter
                visible: step.voice.isRecording
                text: step.voice.elapsedText
                color: step.voice.hasReachedMinimum ? Theme.systemGreen : Theme.alpha(Theme.white, 0.7)
                font.family: "monospace"
                font.pixelSize: Theme.fontTitle3
            }
            OnboardingPlateButton {
                objectName: "recordButton"
                anchors.verticalCenter: parent.verticalCenter
                visible: !step.voice.isRecording
                enabled: !step.voice.isEnrolling
                symbol: "mic.circle.fill"
                title: step.voice.recordButtonTitle
                horizontalPadding: 24
                onClicked: step.voice.startVoiceRecording()
            }
            BusyIndicator {
                objectName: "enrollingSpinner"
                anchors.verticalCenter: parent.verticalCenter
                visible: step.voice.isEnrolling
                running: visible
                implicitWidth: 20
                implicitHeight: 20
                palette.dark: Theme.white
            }
        }
        OnboardingLabel {
            objectName: "voiceTip"
            anchors.horizontalCenter: parent.horizontalCenter
            text: step.voice.tipText
            opacityLevel: 0.5
            font.pixelSize: Theme.fontCaption + 1
        }
    }

    OnboardingLabel {
        objectName: "voiceError"
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(480, parent.width)
        visible: step.voice.errorText.length > 0
        horizontalAlignment: Text.AlignHCenter
        text: step.voice.errorText
        color: Theme.alpha(Theme.systemRed, 0.85)
        font.pixelSize: Theme.fontCaption + 1
        wrapMode: Text.Wrap
    }

    OnboardingLabel {
        objectName: "privacyNote"
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Stored only on this computer — never uploaded. Privacy details in Settings → Speech."
        opacityLevel: 0.4
        font.pixelSize: Theme.fontCaption2
    }
}
