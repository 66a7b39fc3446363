pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Settings

// The Speech tab: the sound devices recordings capture, how they record, live transcription,
// diarization and the user's voice profile.
Rectangle {
    id: tab
    objectName: "speechSettingsTab"
    property alias viewModel: viewModel
    function shown() { viewModel.shown() }

    color: Theme.windowBackground

    SpeechSettingsTabModel { id: viewModel }

    ThemedScrollView {
        id: scroll
        anchors.fill: parent
        clip: true

        ColumnLayout {
            width: scroll.availableWidth - 40
            x: 20
            spacing: 18

            Item { implicitHeight: 2 }
            GroupedFormSection {
                header: "Sound Devices"
                footer: viewModel.devicesCaption
                PermissionRow {
                    objectName: "soundDevicesRow"
                    isGranted: viewModel.devicesReady
                    symbol: "rectangle.dashed.badge.record"
                    title: viewModel.devicesTitle
                    caption: viewModel.microphoneLine + "\n" + viewModel.systemAudioLine
                    buttonText: "Open Sound Settings"
                    onButtonClicked: viewModel.openSoundSettings()
                }
                CaptionText {
                    visible: viewModel.soundSettingsMessage.length > 0
                    text: viewModel.soundSettingsMessage
                }
            }

            GroupedFormSection {
                header: "Recording"
                LabeledRow {
                    label: "System Audio Capture"
                    ThemedComboBox {
                        objectName: "pipelinePicker"
                        Layout.preferredWidth: 270
                        model: viewModel.pipelineOptions
                        currentIndex: viewModel.pipelineIndex
                        onActivated: index => viewModel.choosePipeline(index)
                    }
                }
                CaptionText { objectName: "pipelineDescription"; text: viewModel.pipelineDescription }
                LabeledRow {
                    label: "Acoustic Echo Cancellation"
                    ThemedSwitch {
                        objectName: "aecSwitch"
                        enabled: viewModel.isEchoCancellationAvailable
                        checked: viewModel.aecEnabled
                        onToggled: viewModel.aecEnabled = checked
                    }
                }
                CaptionText { objectName: "aecCaption"; text: viewModel.echoCancellationCaption }
                // A column, not a layout nested in the card's: the caption's wrapping moves the
                // rows below at once.
                Column {
                    id: gainBlock
                    Layout.fillWidth: true
                    spacing: 4
                    RowLayout {
                        width: gainBlock.width
                        Text {
                            text: "Microphone Boost"
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontBody
                            color: Theme.label
                        }
                        Item { Layout.fillWidth: true }
                        Text {
                            objectName: "gainText"
                            textFormat: Text.PlainText
                            text: viewModel.gainText
                            font.family: "monospace"
                            font.pixelSize: Theme.fontBody
                            color: Theme.secondaryLabel
                        }
                        ThemedButton {
                            objectName: "resetGain"
                            style: "borderless"
                            small: true
                            label: "Reset"
                            onClicked: viewModel.resetMicGain()
                        }
                    }
                    ThemedSlider {
                        objectName: "gainSlider"
                        width: gainBlock.width
                        from: 1
                        to: 10
                        stepSize: 0.5
                        tint: Theme.indigo
                        value: viewModel.micGain
                        onMoved: viewModel.micGain = value
                    }
                    CaptionText { objectName: "gainCaption"; width: gainBlock.width; text: viewModel.gainCaption }
                }
                LabeledRow {
                    label: "Suppress Speaker Bleed in Microphone"
                    ThemedSwitch {
                        objectName: "bleedSwitch"
                        enabled: viewModel.isBleedSuppressionAvailable
                        checked: viewModel.micBleedSuppression
                        onToggled: viewModel.micBleedSuppression = checked
                    }
                }
                CaptionText { objectName: "bleedCaption"; text: viewModel.bleedCaption }
            }

            GroupedFormSection {
                header: "Live Transcription"
                LabeledRow {
                    label: "Engine"
                    ThemedComboBox {
                        objectName: "enginePicker"
                        Layout.preferredWidth: 270
                        model: viewModel.engineOptions
                        currentIndex: viewModel.engineIndex
                        onActivated: index => viewModel.chooseEngine(index)
                    }
                }
                Text {
                    objectName: "engineDescription"
                    Layout.fillWidth: true
                    text: viewModel.engineDescription
                    textFormat: Text.StyledText
                    wrapMode: Text.Wrap
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.secondaryLabel
                }
                RowLayout {
                    objectName: "engineModelRow"
                    visible: viewModel.modelRowState.length > 0
                    Layout.fillWidth: true
                    spacing: 8
                    Icon {
                        visible: viewModel.modelRowState !== "downloading"
                        name: viewModel.modelRowState === "ready" ? "checkmark.circle.fill"
                            : viewModel.modelRowState === "fallback" ? "exclamationmark.triangle.fill"
                            : viewModel.modelRowState === "preparing" ? "hourglass" : "arrow.down.circle"
                        color: viewModel.modelRowState === "ready" ? Theme.systemGreen
                            : viewModel.modelRowState === "fallback" ? Theme.systemOrange : Theme.secondaryLabel
                    }
                    Text {
                        objectName: "engineModelStatus"
                        Layout.fillWidth: true
                        visible: viewModel.modelRowState !== "downloading"
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        text: viewModel.modelStatusText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        color: viewModel.modelRowState === "ready" || viewModel.modelRowState === "fallback" ? Theme.label : Theme.secondaryLabel
                    }
                    ProgressBar {
                        visible: viewModel.modelRowState === "downloading"
                        Layout.maximumWidth: 180
                        Layout.fillWidth: true
                        from: 0
                        to: 1
                        value: viewModel.modelProgress
                    }
                    Text {
                        visible: viewModel.modelRowState === "downloading"
                        textFormat: Text.PlainText
                        text: viewModel.modelPercentText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        color: Theme.secondaryLabel
                    }
                    Item { Layout.fillWidth: true; visible: viewModel.modelRowState === "downloading" }
                    ThemedButton {
                        objectName: "downloadEngineModel"
                        visible: viewModel.modelRowState === "missing"
                        small: true
                        label: viewModel.prepareButtonTitle
                        onClicked: viewModel.downloadModel()
                    }
                }
            }

            GroupedFormSection {
                header: "Diarization"
                LabeledRow {
                    label: "Speaker Diarization Model"
                    ThemedComboBox {
                        objectName: "diarizationPicker"
                        Layout.preferredWidth: 300
                        model: viewModel.diarizationOptions
                        currentIndex: viewModel.diarizationIndex
                        onActivated: index => viewModel.chooseDiarization(index)
                    }
                }
                CaptionText {
                    objectName: "diarizationDescription"
                    visible: text.length > 0
                    text: viewModel.diarizationDescription
                }
            }

            GroupedFormSection {
                header: "Your Voice (“You” label)"
                VoiceEnrollmentSettingsView {}
                Text {
                    Layout.fillWidth: true
                    text: "Tanvo extracts a small voice fingerprint from a short recording and uses it to anchor the <b>You</b> label across every meeting transcript. Without an enrollment we fall back to per-session heuristics that can mislabel speakers when the call audio path changes (built-in mic vs. headset, Bluetooth vs. wired, etc.). The fingerprint stays on this computer and is never uploaded."
                    textFormat: Text.StyledText
                    wrapMode: Text.Wrap
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.secondaryLabel
                }
            }
            Item { implicitHeight: 8 }
        }
    }
}
