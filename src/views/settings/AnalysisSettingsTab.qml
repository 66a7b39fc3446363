pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Settings

// The Analysis tab: automation, summary depth, tone, sections to extract, bullet style, custom
// instructions and the reset of all of them.
Rectangle {
    id: tab
    objectName: "analysisSettingsTab"
    property alias viewModel: viewModel
    function shown() {}

    color: Theme.windowBackground

    AnalysisSettingsTabModel { id: viewModel }

    // A section's switch row: the symbol in the accent while on, the title over its caption, and
    // a small switch.
    component SwitchRow: SettingsRow {
        id: switchRow
        property bool isOn
        signal toggled(bool on)
        horizontalPadding: 12
        verticalPadding: 8
        symbolSize: 13
        symbolColor: switchRow.isOn ? Theme.sky : Theme.secondaryLabel
        titleSize: Theme.fontSubheadline + 1
        titleWeight: Font.Medium
        ThemedSwitch {
            objectName: "sectionSwitch"
            small: true
            tint: Theme.sky
            checked: switchRow.isOn
            onToggled: switchRow.toggled(checked)
        }
    }

    ThemedScrollView {
        id: scroll
        anchors.fill: parent
        clip: true

        ColumnLayout {
            width: scroll.availableWidth - 40
            x: 20
            spacing: 18

            Item { implicitHeight: 2 }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: headerRow.implicitHeight + 24
                radius: 10
                color: Theme.alpha(Theme.cardBackground, 0.4)
                border.width: 0.5
                border.color: Theme.alpha(Theme.border, 0.6)
                RowLayout {
                    id: headerRow
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 12
                    Icon { Layout.preferredWidth: 28; name: "sparkles"; size: Theme.fontTitle2; color: Theme.sky }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            text: "Customize Meeting Analysis"
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontBody
                            font.bold: true
                            color: Theme.label
                        }
                        CaptionText { text: "These preferences shape every summary, action item list, and re-analysis on this computer." }
                    }
                }
            }

            SettingsSection {
                title: "Automation"
                caption: "Choose what happens after a new recording finishes diarization."
                cardPadding: 4
                SwitchRow {
                    objectName: "automationRow"
                    symbol: "wand.and.sparkles"
                    title: "Auto-run analysis after recording"
                    caption: "After the final diarized transcript is saved, generate the summary, action items, decisions, topics, and people automatically."
                    isOn: viewModel.autoAnalyzeRecordings
                    onToggled: on => viewModel.autoAnalyzeRecordings = on
                }
            }

            SettingsSection {
                title: "Summary Depth"
                caption: "How much detail the model should pack into the summary."
                cardPadding: 8
                cardSpacing: 6
                Repeater {
                    model: viewModel.depthOptions
                    delegate: AbstractButton {
                        id: depthRow
                        objectName: "depthOption"
                        required property var modelData
                        Layout.fillWidth: true
                        implicitHeight: depthContent.implicitHeight + 12
                        onClicked: viewModel.depthRaw = depthRow.modelData.value
                        background: Rectangle {
                            radius: 8
                            color: depthRow.modelData.isSelected ? Theme.alpha(Theme.sky, 0.08) : "transparent"
                        }
                        contentItem: RowLayout {
                            id: depthContent
                            spacing: 12
                            Item { implicitWidth: 0 }
                            Icon {
                                Layout.preferredWidth: 24
                                name: depthRow.modelData.symbol
                                size: 14
                                color: depthRow.modelData.isSelected ? Theme.sky : Theme.secondaryLabel
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                Text {
                                    textFormat: Text.PlainText
                                    text: depthRow.modelData.label
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontSubheadline + 1
                                    font.weight: Font.Medium
                                    color: Theme.label
                                }
                                CaptionText { text: depthRow.modelData.description }
                            }
                            Icon {
                                name: depthRow.modelData.isSelected ? "checkmark.circle.fill" : "circle"
                                color: depthRow.modelData.isSelected ? Theme.sky : Theme.alpha(Theme.secondaryLabel, 0.5)
                            }
                            Item { implicitWidth: 0 }
                        }
                    }
                }
            }

            SettingsSection {
                title: "Tone"
                caption: "Voice the model writes in."
                cardPadding: 10
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    Repeater {
                        model: viewModel.toneOptions
                        delegate: AbstractButton {
                            id: toneChip
                            objectName: "toneOption"
                            required property var modelData
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            implicitHeight: toneText.implicitHeight + 14
                            onClicked: viewModel.toneRaw = toneChip.modelData.value
                            background: Rectangle {
                                radius: height / 2
                                color: toneChip.modelData.isSelected ? Theme.alpha(Theme.sky, 0.18) : Theme.alpha(Theme.label, 0.06)
                                border.width: 0.6
                                border.color: toneChip.modelData.isSelected ? Theme.alpha(Theme.sky, 0.5) : "transparent"
                            }
                            contentItem: Text {
                                id: toneText
                                textFormat: Text.PlainText
                                text: toneChip.modelData.label
                                horizontalAlignment: Text.AlignHCenter
                                font.family: Theme.fontFamily
                                font.pixelSize: 12
                                font.weight: Font.Medium
                                color: toneChip.modelData.isSelected ? Theme.sky : Theme.secondaryLabel
                            }
                        }
                    }
                }
            }

            SettingsSection {
                title: "Sections to Extract"
                caption: "Turn off anything you don't want appearing in the analysis output."
                cardPadding: 4
                cardSpacing: 0
                Repeater {
                    model: viewModel.sections
                    // A column (no layout nested in the card's): the row's height follows its
                    // wrapped caption at once.
                    delegate: Column {
                        id: sectionEntry
                        required property var modelData
                        required property int index
                        Layout.fillWidth: true
                        Rectangle {
                            visible: sectionEntry.index > 0
                            width: sectionEntry.width
                            height: 1
                            color: Theme.alpha(Theme.divider, 0.4)
                        }
                        SwitchRow {
                            objectName: "sectionRow"
                            width: sectionEntry.width
                            symbol: sectionEntry.modelData.symbol
                            title: sectionEntry.modelData.title
                            caption: sectionEntry.modelData.caption
                            isOn: sectionEntry.modelData.isOn
                            onToggled: on => viewModel.setSection(sectionEntry.modelData.key, on)
                        }
                    }
                }
            }

            SettingsSection {
                title: "Bullet Style"
                caption: "Terse one-liners or rich bullets with a sentence of context each."
                cardSpacing: 8
                ThemedSlider {
                    objectName: "bulletSlider"
                    Layout.fillWidth: true
                    from: 0
                    to: 1
                    tint: Theme.sky
                    value: viewModel.bulletDensity
                    onMoved: viewModel.bulletDensity = value
                }
                RowLayout {
                    Layout.fillWidth: true
                    Row {
                        spacing: 3
                        Icon { name: "minus.circle"; size: Theme.fontCaption; color: viewModel.terseHighlighted ? Theme.sky : Theme.secondaryLabel }
                        Text {
                            text: "Terse"
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption
                            color: viewModel.terseHighlighted ? Theme.sky : Theme.secondaryLabel
                        }
                    }
                    Item { Layout.fillWidth: true }
                    Text {
                        objectName: "bulletBand"
                        textFormat: Text.PlainText
                        text: viewModel.bulletBandText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        font.weight: Font.Medium
                        color: Theme.sky
                    }
                    Item { Layout.fillWidth: true }
                    Row {
                        spacing: 3
                        Icon { name: "plus.circle"; size: Theme.fontCaption; color: viewModel.richHighlighted ? Theme.sky : Theme.secondaryLabel }
                        Text {
                            text: "Rich"
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption
                            color: viewModel.richHighlighted ? Theme.sky : Theme.secondaryLabel
                        }
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 10
                ColumnLayout {
                    spacing: 2
                    Text {
                        text: "Custom Instructions"
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSubheadline + 2
                        font.weight: Font.DemiBold
                        color: Theme.label
                    }
                    CaptionText { text: "Power-user prompt addendum. Appended to every analysis verbatim." }
                }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: Math.max(90, Math.min(160, instructions.implicitHeight + 16))
                    radius: 10
                    color: Theme.alpha(Theme.cardBackground, 0.4)
                    border.width: 0.5
                    border.color: Theme.alpha(Theme.label, 0.08)
                    ScrollView {
                        anchors.fill: parent
                        anchors.margins: 8
                        TextArea {
                            id: instructions
                            objectName: "customInstructions"
                            text: viewModel.customInstructions
                            textFormat: TextEdit.PlainText
                            wrapMode: TextEdit.Wrap
                            font.family: "monospace"
                            font.pixelSize: Theme.fontBody
                            color: Theme.label
                            background: null
                            padding: 0
                            onTextChanged: if (text !== viewModel.customInstructions) viewModel.customInstructions = text
                        }
                    }
                    Text {
                        objectName: "instructionsPlaceholder"
                        visible: instructions.text.length === 0
                        x: 8
                        y: 8
                        textFormat: Text.PlainText
                        text: "e.g. \"Always tag risks with ⚠️ and group action items by owner.\""
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        color: Theme.secondaryLabel
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Icon { name: "info.circle"; size: Theme.fontCaption2; color: Theme.secondaryLabel }
                    Text {
                        Layout.fillWidth: true
                        text: "Keep it short. Long custom prompts eat into the model's context window."
                        elide: Text.ElideRight
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption2
                        color: Theme.secondaryLabel
                    }
                    Text {
                        objectName: "characterCount"
                        textFormat: Text.PlainText
                        text: viewModel.characterCountText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption2
                        color: Theme.secondaryLabel
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Item { Layout.fillWidth: true }
                ThemedButton {
                    objectName: "resetAnalysis"
                    style: "plain"
                    small: true
                    labelColor: Theme.secondaryLabel
                    label: "Reset to defaults"
                    systemImage: "arrow.counterclockwise"
                    onClicked: resetAlert.open()
                }
            }
            Item { implicitHeight: 8 }
        }
    }

    AlertDialog {
        id: resetAlert
        objectName: "resetAnalysisAlert"
        titleText: "Reset analysis preferences?"
        message: "This restores automation, depth, tone, section toggles, bullet density, and clears your custom instructions."
        acceptText: "Reset"
        destructive: true
        onAccepted: viewModel.resetToDefaults()
    }
}
