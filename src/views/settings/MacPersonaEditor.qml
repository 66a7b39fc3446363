pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Settings

// The persona editor sheet: identity, description and welcome message, system prompt and the
// auto-select phrases. `finished(saved)` closes it: saved is false for Cancel.
Rectangle {
    id: editor
    objectName: "personaEditor"
    required property MacPersonaEditorModel editorModel
    signal finished(bool saved)

    implicitWidth: 580
    implicitHeight: 600
    radius: 12
    color: Theme.windowBackground

    component SectionHeading: Text {
        property string title
        textFormat: Text.PlainText
        text: title.toUpperCase()
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption
        font.weight: Font.DemiBold
        font.letterSpacing: 0.6
        color: Theme.secondaryLabel
    }
    component FieldLabel: Text {
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption
        color: Theme.secondaryLabel
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 12
            Rectangle {
                Layout.preferredWidth: 44
                Layout.preferredHeight: 44
                radius: 22
                color: Theme.alpha(editor.editorModel.personaColor, 0.22)
                Text {
                    anchors.centerIn: parent
                    text: editor.editorModel.emoji
                    textFormat: Text.PlainText
                    font.family: "Noto Color Emoji"
                    font.pixelSize: Theme.fontTitle2
                }
            }
            ColumnLayout {
                spacing: 2
                Text {
                    objectName: "editorTitle"
                    textFormat: Text.PlainText
                    text: editor.editorModel.title
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    font.bold: true
                    color: Theme.label
                }
                Text {
                    visible: editor.editorModel.name.length > 0
                    text: editor.editorModel.name
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.secondaryLabel
                }
            }
            Item { Layout.fillWidth: true }
            ThemedSwitch {
                objectName: "enabledSwitch"
                text: "Enabled"
                checked: editor.editorModel.isEnabled
                onToggled: editor.editorModel.isEnabled = checked
            }
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }

        ThemedScrollView {
            id: scroll
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn
            ColumnLayout {
                width: scroll.availableWidth - 40
                x: 20
                spacing: 18
                Item { implicitHeight: 2 }

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    SectionHeading { title: "Identity" }
                    RowLayout {
                        spacing: 12
                        ColumnLayout {
                            spacing: 6
                            FieldLabel { text: "Emoji" }
                            AbstractButton {
                                objectName: "emojiMenuButton"
                                implicitWidth: 56
                                implicitHeight: 36
                                onClicked: emojiMenu.popup()
                                background: Rectangle { radius: 8; color: Theme.alpha(Theme.secondaryLabel, 0.1) }
                                contentItem: Text {
                                    text: editor.editorModel.emoji
                                    textFormat: Text.PlainText
                                    horizontalAlignment: Text.AlignHCenter
                                    verticalAlignment: Text.AlignVCenter
                                    font.family: "Noto Color Emoji"
                                    font.pixelSize: Theme.fontTitle2
                                }
                                MacMenu {
                                    id: emojiMenu
                                    objectName: "emojiMenu"
                                    Repeater {
                                        model: editor.editorModel.emojiOptions
                                        delegate: MenuItem {
                                            required property string modelData
                                            text: modelData
                                            font.family: "Noto Color Emoji"
                                            onTriggered: editor.editorModel.emoji = modelData
                                        }
                                    }
                                }
                            }
                        }
                        ColumnLayout {
                            spacing: 6
                            FieldLabel { text: "Color" }
                            Flow {
                                Layout.preferredWidth: 22 * 8 + 6 * 7
                                spacing: 6
                                Repeater {
                                    model: editor.editorModel.colorOptions
                                    delegate: AbstractButton {
                                        id: swatch
                                        objectName: "colorSwatch"
                                        required property var modelData
                                        width: 22
                                        height: 22
                                        hoverEnabled: true
                                        ToolTip.visible: hovered && Window.window !== null
                                        ToolTip.text: swatch.modelData.name
                                        onClicked: editor.editorModel.colorHex = swatch.modelData.hex
                                        background: Rectangle {
                                            radius: 11
                                            color: swatch.modelData.color
                                            Rectangle {
                                                anchors.fill: parent
                                                radius: 11
                                                color: "transparent"
                                                border.width: 2
                                                border.color: swatch.modelData.isSelected ? Theme.label : "transparent"
                                            }
                                        }
                                    }
                                }
                            }
                        }
                        Item { Layout.fillWidth: true }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 12
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 6
                            FieldLabel { text: "Name" }
                            ThemedTextField {
                                objectName: "personaNameField"
                                Layout.fillWidth: true
                                placeholderText: "e.g. Helpful Assistant"
                                text: editor.editorModel.name
                                onTextEdited: editor.editorModel.name = text
                            }
                        }
                        ColumnLayout {
                            spacing: 6
                            FieldLabel { text: "Short Name" }
                            ThemedTextField {
                                objectName: "personaShortNameField"
                                Layout.preferredWidth: 160
                                placeholderText: "Helper"
                                text: editor.editorModel.shortName
                                onTextEdited: editor.editorModel.shortName = text
                            }
                        }
                    }
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    SectionHeading { title: "Description" }
                    ThemedTextField {
                        objectName: "personaDescriptionField"
                        Layout.fillWidth: true
                        placeholderText: "A short tagline shown next to the persona's name."
                        text: editor.editorModel.personaDescription
                        onTextEdited: editor.editorModel.personaDescription = text
                    }
                    FieldLabel { Layout.topMargin: 6; text: "Welcome Message" }
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: Math.max(60, Math.min(80, welcome.implicitHeight + 12))
                        radius: 8
                        color: Theme.alpha(Theme.secondaryLabel, 0.06)
                        TextArea {
                            id: welcome
                            objectName: "welcomeMessageEditor"
                            anchors.fill: parent
                            anchors.margins: 6
                            padding: 0
                            background: null
                            wrapMode: TextEdit.Wrap
                            textFormat: TextEdit.PlainText
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontBody
                            color: Theme.label
                            text: editor.editorModel.welcomeMessage
                            onTextChanged: if (text !== editor.editorModel.welcomeMessage) editor.editorModel.welcomeMessage = text
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: "Use {name} as a placeholder for the user's name."
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption2
                        color: Theme.tertiaryLabel
                    }
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    SectionHeading { title: "System Prompt" }
                    CaptionText { text: "Defines how the persona thinks and responds. The model sees this on every turn." }
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: Math.max(160, prompt.implicitHeight + 12)
                        radius: 8
                        color: Theme.alpha(Theme.secondaryLabel, 0.06)
                        TextArea {
                            id: prompt
                            objectName: "systemPromptEditor"
                            anchors.fill: parent
                            anchors.margins: 6
                            padding: 0
                            background: null
                            wrapMode: TextEdit.Wrap
                            textFormat: TextEdit.PlainText
                            font.family: "monospace"
                            font.pixelSize: Theme.fontBody
                            color: Theme.label
                            text: editor.editorModel.systemPrompt
                            onTextChanged: if (text !== editor.editorModel.systemPrompt) editor.editorModel.systemPrompt = text
                        }
                    }
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    SectionHeading { title: "Auto-Select When Recording" }
                    CaptionText { text: "Comma-separated phrases. When a meeting's title, calendar event, client, or tags contain any of these, the Co-pilot auto-switches into this persona at recording start." }
                    ThemedTextField {
                        objectName: "triggerPatternField"
                        Layout.fillWidth: true
                        placeholderText: "e.g. 1:1, one on one, weekly sync"
                        text: editor.editorModel.triggerPattern
                        onTextEdited: editor.editorModel.triggerPattern = text
                    }
                    Text {
                        objectName: "optOutHint"
                        visible: editor.editorModel.previewChips.length === 0
                        text: "Leave empty to opt out of auto-selection."
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption2
                        color: Theme.tertiaryLabel
                    }
                    RowLayout {
                        visible: editor.editorModel.previewChips.length > 0
                        Layout.topMargin: 4
                        spacing: 6
                        Icon { name: "wand.and.stars"; size: Theme.fontCaption2; color: editor.editorModel.personaColor }
                        Repeater {
                            model: editor.editorModel.previewChips
                            delegate: Rectangle {
                                id: chip
                                objectName: "phraseChip"
                                required property string modelData
                                implicitWidth: chipLabel.implicitWidth + 12
                                implicitHeight: chipLabel.implicitHeight + 2
                                radius: height / 2
                                color: Theme.alpha(editor.editorModel.personaColor, 0.15)
                                Text {
                                    id: chipLabel
                                    anchors.centerIn: parent
                                    text: chip.modelData
                                    textFormat: Text.PlainText
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontCaption2
                                    font.weight: Font.Medium
                                    color: editor.editorModel.personaColor
                                }
                            }
                        }
                        Text {
                            objectName: "morePhrases"
                            visible: editor.editorModel.morePhrasesText.length > 0
                            textFormat: Text.PlainText
                            text: editor.editorModel.morePhrasesText
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption2
                            color: Theme.secondaryLabel
                        }
                    }
                }
                Item { implicitHeight: 8 }
            }
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 8
            Item { Layout.fillWidth: true }
            ThemedButton {
                objectName: "editorCancel"
                label: "Cancel"
                onClicked: editor.finished(false)
            }
            ThemedButton {
                objectName: "editorPrimary"
                style: "prominent"
                isDefault: true
                label: editor.editorModel.primaryButtonText
                enabled: editor.editorModel.canSave
                onClicked: if (editor.editorModel.commit()) editor.finished(true)
            }
        }
    }
}
