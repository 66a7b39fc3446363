pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Models
import Tanvo.Views.Settings

// The AI Models tab: the active model, where the models are stored, every catalogue model with
// download, load and delete, and the response length.
Rectangle {
    id: tab
    objectName: "aiSettingsTab"
    property alias viewModel: viewModel
    function shown() {}

    color: Theme.windowBackground

    AISettingsTabModel { id: viewModel }

    ThemedScrollView {
        id: scroll
        anchors.fill: parent
        clip: true

        ColumnLayout {
            width: scroll.availableWidth - 40
            x: 20
            spacing: 18

            Item { implicitHeight: 2 }
            SettingsSection {
                title: "Active Model"
                cardPadding: 12
                RowLayout {
                    spacing: 12
                    Icon {
                        objectName: "activeModelIcon"
                        Layout.preferredWidth: 28
                        name: viewModel.activeModelIcon
                        size: Theme.fontTitle2
                        color: viewModel.hasActiveModel ? Theme.systemGreen : Theme.secondaryLabel
                    }
                    ColumnLayout {
                        spacing: 2
                        Text {
                            objectName: "activeModelName"
                            text: viewModel.hasActiveModel ? viewModel.activeModelName : "No model loaded"
                            textFormat: Text.PlainText
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontBody
                            font.bold: true
                            color: Theme.label
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: viewModel.activeModelDetail
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption
                            color: Theme.secondaryLabel
                        }
                    }
                    Item { Layout.fillWidth: true }
                }
            }

            SettingsSection {
                title: "Storage Location"
                caption: "Where downloaded models live on disk. Models survive app updates and can be moved to an external drive."
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    Icon {
                        objectName: "storageIcon"
                        Layout.alignment: Qt.AlignTop
                        Layout.preferredWidth: 28
                        name: viewModel.storageSymbol
                        size: Theme.fontTitle2
                        color: Theme.sky
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        Text {
                            objectName: "storagePath"
                            Layout.fillWidth: true
                            text: viewModel.storagePath
                            textFormat: Text.PlainText
                            elide: Text.ElideMiddle
                            font.family: "monospace"
                            font.pixelSize: Theme.fontCallout
                            color: Theme.label
                        }
                        RowLayout {
                            spacing: 8
                            Text {
                                objectName: "storageKind"
                                textFormat: Text.PlainText
                                text: viewModel.storageKindText
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontCaption
                                color: Theme.secondaryLabel
                            }
                            Text { text: "•"; font.pixelSize: Theme.fontCaption; color: Theme.secondaryLabel }
                            Text {
                                objectName: "spaceUsed"
                                textFormat: Text.PlainText
                                text: viewModel.spaceUsedText
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontCaption
                                color: Theme.secondaryLabel
                            }
                        }
                    }
                }
                RowLayout {
                    objectName: "storageStatus"
                    visible: viewModel.storageStatusMessage.length > 0
                    spacing: 6
                    Icon { name: "checkmark.circle.fill"; color: Theme.systemGreen }
                    Text {
                        textFormat: Text.PlainText
                        text: viewModel.storageStatusMessage
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        color: Theme.secondaryLabel
                    }
                }
                RowLayout {
                    spacing: 8
                    ThemedButton {
                        objectName: "showInFileManager"
                        small: true
                        label: "Show in Files"
                        systemImage: "folder"
                        enabled: !viewModel.isMigratingStorage
                        onClicked: viewModel.showStorageInFileManager()
                    }
                    ThemedButton {
                        objectName: "changeLocation"
                        small: true
                        style: "prominent"
                        tint: Theme.sky
                        label: "Change Location…"
                        systemImage: "arrow.up.right.square"
                        enabled: viewModel.canChangeStorage
                        onClicked: folderDialog.open()
                    }
                    ThemedButton {
                        objectName: "resetLocation"
                        visible: viewModel.isUsingCustomDirectory
                        small: true
                        label: "Reset to Default"
                        systemImage: "arrow.counterclockwise"
                        enabled: viewModel.canChangeStorage
                        onClicked: viewModel.startResetStorageLocation()
                    }
                    Item { Layout.fillWidth: true }
                    BusyIndicator {
                        visible: viewModel.isMigratingStorage
                        running: visible
                        implicitWidth: 16
                        implicitHeight: 16
                    }
                    Text {
                        visible: viewModel.isMigratingStorage
                        text: "Moving…"
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        color: Theme.secondaryLabel
                    }
                }
            }

            SettingsSection {
                title: "All Models"
                caption: "Every model in the built-in catalogue, sorted by size."
                cardPadding: 8
                cardSpacing: 6
                Repeater {
                    objectName: "catalogueRows"
                    model: viewModel.models
                    delegate: ColumnLayout {
                        id: entry
                        required property string modelID
                        required property string name
                        required property string sizeText
                        required property bool isDownloaded
                        required property bool isLoaded
                        required property bool isActive
                        required property bool isDownloading
                        required property double progressFraction
                        required property string percentText
                        required property string progressText
                        required property bool showsRecommended
                        required property bool showsVision
                        required property string deleteHelp
                        required property string deleteTitle
                        required property string deleteMessage
                        required property string memoryWarning
                        required property string failureText
                        Layout.fillWidth: true
                        spacing: 6
                        MacModelRow {
                            Layout.fillWidth: true
                            modelID: entry.modelID
                            name: entry.name
                            sizeText: entry.sizeText
                            isDownloaded: entry.isDownloaded
                            isLoaded: entry.isLoaded
                            isActive: entry.isActive
                            isDownloading: entry.isDownloading
                            progressFraction: entry.progressFraction
                            percentText: entry.percentText
                            progressText: entry.progressText
                            showsRecommended: entry.showsRecommended
                            showsVision: entry.showsVision
                            deleteHelp: entry.deleteHelp
                            deleteTitle: entry.deleteTitle
                            deleteMessage: entry.deleteMessage
                            failureText: entry.failureText
                            onDownloadRequested: viewModel.actions.startDownload(entry.modelID)
                            onLoadRequested: viewModel.actions.startLoad(entry.modelID)
                            onDeleteConfirmed: viewModel.actions.deleteModel(entry.modelID)
                            onCancelRequested: viewModel.actions.cancel()
                        }
                        Rectangle {
                            objectName: "memoryWarning"
                            visible: entry.memoryWarning.length > 0
                            Layout.fillWidth: true
                            implicitHeight: warningRow.implicitHeight + 16
                            radius: 8
                            color: Theme.alpha(Theme.systemOrange, 0.08)
                            border.width: 0.5
                            border.color: Theme.alpha(Theme.systemOrange, 0.25)
                            RowLayout {
                                id: warningRow
                                anchors.fill: parent
                                anchors.leftMargin: 12
                                anchors.rightMargin: 12
                                anchors.topMargin: 8
                                anchors.bottomMargin: 8
                                spacing: 8
                                Icon {
                                    Layout.alignment: Qt.AlignTop
                                    Layout.preferredWidth: 16
                                    name: "exclamationmark.triangle.fill"
                                    size: Theme.fontCaption
                                    color: Theme.systemOrange
                                }
                                CaptionText { text: entry.memoryWarning }
                            }
                        }
                    }
                }
            }

            SettingsSection {
                title: "Response Length"
                caption: "How long the model's replies and meeting analyses can be. Bigger values use more memory."
                cardSpacing: 16
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        Icon { name: "text.alignleft"; size: 12; color: Theme.sky }
                        Text {
                            text: "Max response tokens"
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSubheadline + 1
                            font.weight: Font.Medium
                            color: Theme.label
                        }
                        Item { Layout.fillWidth: true }
                        ThemedTextField {
                            id: tokensField
                            objectName: "tokensField"
                            Layout.preferredWidth: 86
                            horizontalAlignment: TextInput.AlignRight
                            text: viewModel.tokensText
                            onEditingFinished: {
                                viewModel.setTokensText(text)
                                text = Qt.binding(() => viewModel.tokensText)
                            }
                        }
                        Text {
                            text: "tokens"
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption
                            color: Theme.secondaryLabel
                        }
                    }
                    ThemedSlider {
                        objectName: "tokensSlider"
                        Layout.fillWidth: true
                        from: 256
                        to: 65536
                        stepSize: 256
                        tint: Theme.sky
                        value: viewModel.sliderValue
                        onMoved: viewModel.setSliderValue(value)
                    }
                    RowLayout {
                        spacing: 6
                        Repeater {
                            model: viewModel.presets
                            delegate: AbstractButton {
                                id: chip
                                objectName: "tokenPreset"
                                required property var modelData
                                implicitWidth: chipText.implicitWidth + 16
                                implicitHeight: chipText.implicitHeight + 6
                                onClicked: viewModel.maxGenerationTokens = chip.modelData.value
                                background: Rectangle {
                                    radius: height / 2
                                    color: chip.modelData.isSelected ? Theme.alpha(Theme.sky, 0.2) : Theme.alpha(Theme.label, 0.06)
                                }
                                contentItem: Text {
                                    id: chipText
                                    textFormat: Text.PlainText
                                    text: chip.modelData.label
                                    horizontalAlignment: Text.AlignHCenter
                                    font.family: Theme.fontFamily
                                    font.pixelSize: 11
                                    font.weight: Font.Medium
                                    color: chip.modelData.isSelected ? Theme.sky : Theme.secondaryLabel
                                }
                            }
                        }
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Item { Layout.fillWidth: true }
                    ThemedButton {
                        objectName: "resetTokens"
                        style: "plain"
                        small: true
                        labelColor: Theme.secondaryLabel
                        label: "Reset to default"
                        systemImage: "arrow.counterclockwise"
                        onClicked: viewModel.resetMaxGenerationTokens()
                    }
                }
                CaptionText {
                    text: "Device memory still applies a ceiling — 8 GB caps responses around 1 K tokens, 16 GB around 8 K, 32 GB around 16 K, and 48 GB+ can stream up to 65 K tokens."
                }
            }
            Item { implicitHeight: 8 }
        }
    }

    FolderDialog {
        id: folderDialog
        title: "Choose Model Storage Location"
        acceptLabel: "Use This Folder"
        currentFolder: viewModel.storageFolderAddress()
        onAccepted: viewModel.chooseStorageLocation(selectedFolder)
    }

    AlertDialog {
        id: storageAlert
        objectName: "storageErrorAlert"
        titleText: "Couldn't move models"
        message: viewModel.storageErrorMessage
        acceptText: "OK"
        showsCancel: false
        onAccepted: viewModel.dismissStorageError()
        onRejected: viewModel.dismissStorageError()
    }
    Connections {
        target: viewModel
        function onStorageChanged() {
            if (viewModel.storageErrorMessage.length > 0 && !storageAlert.visible)
                storageAlert.open()
        }
    }
}
