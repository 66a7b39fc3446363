pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Onboarding

// Step 3: how summaries are written. Each choice is stored the moment it is made, in the same
// settings the Analysis tab of the settings window shows.
Column {
    id: step
    required property MacOnboardingViewModel flow
    width: parent ? parent.width : 640
    spacing: 22

    StepHeader {
        width: parent.width
        icon: "sparkles"
        title: "Analysis Style"
        subtitle: "How should the AI write your meeting summaries? You can fine-tune everything later in Settings."
        subtitleExtraLineSpacing: 3
    }
    Column {
        width: parent.width
        spacing: 10
        OnboardingLabel {
            text: "DEPTH"
            opacityLevel: 0.5
            font.pixelSize: Theme.fontCaption2
            font.weight: Font.Bold
            font.letterSpacing: 1.2
        }
        RowLayout {
            width: parent.width
            spacing: 8
            Repeater {
                model: step.flow.depthOptions
                OnboardingDepthCard {
                    required property var modelData
                    objectName: "depthCard_" + modelData.raw
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.fillHeight: true
                    label: modelData.label
                    descriptionText: modelData.description
                    symbol: modelData.symbol
                    isSelected: step.flow.analysisDepthRaw === modelData.raw
                    onSelected: step.flow.analysisDepthRaw = modelData.raw
                }
            }
        }
    }
    Column {
        width: parent.width
        spacing: 10
        OnboardingLabel {
            text: "TONE"
            opacityLevel: 0.5
            font.pixelSize: Theme.fontCaption2
            font.weight: Font.Bold
            font.letterSpacing: 1.2
        }
        RowLayout {
            width: parent.width
            spacing: 8
            Repeater {
                model: step.flow.toneOptions
                OnboardingToneChip {
                    required property var modelData
                    objectName: "toneChip_" + modelData.raw
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: modelData.label
                    isSelected: step.flow.analysisToneRaw === modelData.raw
                    onSelected: step.flow.analysisToneRaw = modelData.raw
                }
            }
        }
    }
    Rectangle {
        width: parent.width
        height: implicitTexts.height + 28
        radius: 12
        color: Theme.alpha(Theme.white, 0.08)
        Column {
            id: implicitTexts
            x: 14
            y: 14
            width: parent.width - 28 - toggle.width - 12
            spacing: 2
            OnboardingLabel {
                text: "Infer implicit action items"
                font.weight: Font.Medium
            }
            OnboardingLabel {
                width: parent.width
                text: "Capture things like \"I'll look into that\" as tasks."
                opacityLevel: 0.5
                font.pixelSize: Theme.fontCaption + 1
                wrapMode: Text.Wrap
            }
        }
        Switch {
            id: toggle
            objectName: "inferImplicitToggle"
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            checked: step.flow.analysisInferImplicit
            onToggled: step.flow.analysisInferImplicit = checked
            indicator: Rectangle {
                implicitWidth: 38
                implicitHeight: 22
                x: toggle.leftPadding
                y: (toggle.height - height) / 2
                radius: height / 2
                color: toggle.checked ? Theme.indigo : Theme.alpha(Theme.white, 0.2)
                Rectangle {
                    x: toggle.checked ? parent.width - width - 2 : 2
                    y: 2
                    width: 18
                    height: 18
                    radius: 9
                    color: Theme.white
                    Behavior on x { NumberAnimation { duration: 120 } }
                }
            }
        }
    }
}
