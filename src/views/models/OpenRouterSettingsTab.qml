pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Models

// The OpenRouter tab of the settings window: the API key (kept in the keychain only), the model
// list fetch, the browser of the service's models, the default cloud model and the imported
// models.
Rectangle {
    id: tab
    objectName: "openRouterSettingsTab"
    property alias viewModel: viewModel
    function shown() {}
    readonly property color cloudColor: Qt.rgba(0.42, 0.28, 0.90, 1)

    color: Theme.windowBackground

    OpenRouterSettingsTabModel { id: viewModel }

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
                header: "OpenRouter"
                footer: "Your API key is stored locally and sent only to OpenRouter's servers."
                rowSpacing: 8
                RowLayout {
                    spacing: 6
                    Icon { name: "key.fill"; color: Theme.systemPurple }
                    Text {
                        text: "API Key"
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBody
                        font.weight: Font.Medium
                        color: Theme.label
                    }
                }
                CaptionText {
                    text: "Enter your OpenRouter API key to access cloud models from OpenAI, Anthropic, Google, Meta, and more."
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: Theme.spacingMedium
                    ThemedTextField {
                        id: keyField
                        objectName: "apiKeyField"
                        Layout.fillWidth: true
                        text: viewModel.keyDraft
                        echoMode: viewModel.apiKeyVisible ? TextInput.Normal : TextInput.Password
                        placeholderText: viewModel.keyPlaceholder
                        inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                        onTextEdited: viewModel.keyDraft = text
                        onEditingFinished: viewModel.finishKeyEditing()
                    }
                    ThemedButton {
                        objectName: "toggleKeyVisible"
                        style: "borderless"
                        systemImage: viewModel.apiKeyVisible ? "eye.slash" : "eye"
                        labelColor: Theme.secondaryLabel
                        onClicked: viewModel.toggleKeyVisible()
                    }
                    ThemedButton {
                        objectName: "removeKeyButton"
                        visible: viewModel.showsRemoveKey
                        small: true
                        destructive: true
                        label: "Remove Key"
                        onClicked: viewModel.removeKey()
                    }
                }
                RowLayout {
                    objectName: "prefixWarning"
                    visible: viewModel.showsPrefixWarning
                    spacing: 4
                    Icon { name: "exclamationmark.triangle.fill"; size: Theme.fontCaption; color: Theme.systemOrange }
                    Text {
                        textFormat: Text.PlainText
                        text: viewModel.prefixWarningText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        color: Theme.systemOrange
                    }
                }
                CaptionText {
                    objectName: "keyStatusLine"
                    visible: text.length > 0
                    text: viewModel.keyStatusText
                }
                ThemedButton {
                    objectName: "keyPageLink"
                    style: "plain"
                    systemImage: "arrow.up.right.square"
                    label: "Get an API key at openrouter.ai"
                    small: true
                    tint: Theme.indigo
                    onClicked: viewModel.openKeyPage()
                }
            }

            GroupedFormSection {
                header: "Models"
                RowLayout {
                    Layout.fillWidth: true
                    ColumnLayout {
                        spacing: 4
                        RowLayout {
                            spacing: 8
                            Rectangle {
                                objectName: "connectionDot"
                                width: 8
                                height: 8
                                radius: 4
                                color: viewModel.isConnected ? Theme.systemGreen : Theme.alpha("gray", 0.5)
                            }
                            Text {
                                objectName: "connectionStatus"
                                textFormat: Text.PlainText
                                text: viewModel.statusText
                                font.family: Theme.fontFamily
                                font.pixelSize: 13
                                color: Theme.label
                            }
                        }
                        Text {
                            objectName: "fetchError"
                            visible: viewModel.errorText.length > 0
                            Layout.maximumWidth: 420
                            text: viewModel.errorText
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption
                            color: Theme.systemRed
                        }
                        Text {
                            objectName: "addressProblem"
                            visible: viewModel.addressProblemText.length > 0
                            Layout.maximumWidth: 420
                            text: viewModel.addressProblemText
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption
                            color: Theme.systemRed
                        }
                    }
                    Item { Layout.fillWidth: true }
                    BusyIndicator {
                        visible: viewModel.isFetching
                        running: visible
                        implicitWidth: 18
                        implicitHeight: 18
                    }
                    ThemedButton {
                        objectName: "fetchButton"
                        visible: !viewModel.isFetching
                        label: "Fetch Models"
                        enabled: viewModel.canFetch
                        onClicked: viewModel.startFetch()
                    }
                }
                AbstractButton {
                    objectName: "browseButton"
                    visible: viewModel.showsBrowseButton
                    Layout.fillWidth: true
                    implicitHeight: browseRow.implicitHeight + 8
                    onClicked: browser.open()
                    contentItem: RowLayout {
                        id: browseRow
                        spacing: 6
                        Icon { name: "plus.circle.fill"; color: Theme.systemPurple }
                        Text {
                            textFormat: Text.PlainText
                            text: "Browse & Import Models"
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontBody
                            color: Theme.label
                        }
                        Item { Layout.fillWidth: true }
                        Text {
                            textFormat: Text.PlainText
                            text: viewModel.availableCountText
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption
                            color: Theme.secondaryLabel
                        }
                        Icon { name: "chevron.right"; size: Theme.fontCaption; color: Theme.tertiaryLabel }
                    }
                }
            }

            GroupedFormSection {
                objectName: "defaultModelSection"
                visible: viewModel.showsImportedSections
                header: "Default Model"
                RowLayout {
                    Layout.fillWidth: true
                    Text {
                        text: "Default OpenRouter model"
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBody
                        color: Theme.label
                    }
                    Item { Layout.fillWidth: true }
                    ThemedComboBox {
                        objectName: "defaultModelPicker"
                        Layout.preferredWidth: 240
                        model: viewModel.defaultOptions
                        currentIndex: viewModel.defaultIndex
                        onActivated: index => viewModel.chooseDefault(index)
                    }
                }
                ColumnLayout {
                    visible: viewModel.hasDefaultDetail
                    spacing: 3
                    Text {
                        objectName: "defaultDetailName"
                        text: viewModel.defaultDetailName
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        font.weight: Font.Medium
                        color: Theme.label
                    }
                    CaptionText { text: viewModel.defaultDetailLine }
                }
                CaptionText {
                    objectName: "defaultHint"
                    visible: !viewModel.hasDefaultDetail
                    text: viewModel.defaultDetailLine
                }
            }

            GroupedFormSection {
                objectName: "importedModelsSection"
                visible: viewModel.showsImportedSections
                header: "Imported Models"
                rowSpacing: 0
                Repeater {
                    model: viewModel.importedModels
                    delegate: RowLayout {
                        id: importedRow
                        objectName: "importedModelRow"
                        required property string modelID
                        required property string displayName
                        required property string provider
                        required property string contextShortText
                        required property bool supportsVision
                        Layout.fillWidth: true
                        Layout.topMargin: 4
                        Layout.bottomMargin: 4
                        spacing: 10
                        Icon { Layout.preferredWidth: 20; name: "cloud.fill"; color: tab.cloudColor }
                        ColumnLayout {
                            spacing: 2
                            Text {
                                text: importedRow.displayName
                                textFormat: Text.PlainText
                                font.family: Theme.fontFamily
                                font.pixelSize: 13
                                font.weight: Font.Medium
                                color: Theme.label
                            }
                            RowLayout {
                                spacing: 8
                                Text {
                                    text: importedRow.provider
                                    textFormat: Text.PlainText
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontCaption
                                    color: Theme.secondaryLabel
                                }
                                Text {
                                    visible: importedRow.contextShortText.length > 0
                                    textFormat: Text.PlainText
                                    text: importedRow.contextShortText
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontCaption
                                    color: Theme.tertiaryLabel
                                }
                            }
                        }
                        Item { Layout.fillWidth: true }
                        Icon { visible: importedRow.supportsVision; name: "eye.fill"; size: Theme.fontCaption; color: Theme.systemOrange }
                        ThemedButton {
                            objectName: "removeImportedButton"
                            style: "borderless"
                            systemImage: "xmark.circle.fill"
                            labelColor: Theme.secondaryLabel
                            onClicked: viewModel.requestRemove(importedRow.modelID)
                        }
                    }
                }
            }
            Item { implicitHeight: 8 }
        }
    }

    AlertDialog {
        id: removeAlert
        objectName: "removeModelAlert"
        titleText: "Remove Model"
        message: "This model will be removed from your imported list. You can re-import it at any time."
        acceptText: "Remove"
        destructive: true
        onAccepted: viewModel.confirmRemove()
        onRejected: viewModel.cancelRemove()
    }
    Connections {
        target: viewModel
        function onRemoveStateChanged() {
            if (viewModel.showRemoveConfirm)
                removeAlert.open()
        }
    }

    OpenRouterModelBrowserSheet { id: browser }
}
