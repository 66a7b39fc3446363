pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Models

// The "AI Models" sheet: the imported cloud models and the on-device catalogue, searchable, with
// download, load, use, delete and remove. "Done" (or Escape) closes it through `done`.
Rectangle {
    id: view
    objectName: "modelManagerView"
    signal done()
    property alias viewModel: viewModel

    implicitWidth: 560
    implicitHeight: 520
    color: Theme.windowBackground

    MacModelManagerViewModel { id: viewModel }

    Shortcut {
        sequences: [StandardKey.Cancel]
        onActivated: view.done()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: Theme.spacingXLarge
            spacing: Theme.spacingMedium
            ColumnLayout {
                spacing: 2
                Text {
                    text: "AI Models"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontTitle2
                    font.bold: true
                    color: Theme.label
                }
                Text {
                    objectName: "managerSubtitle"
                    textFormat: Text.PlainText
                    text: viewModel.headerSubtitle
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.secondaryLabel
                }
            }
            Item { Layout.fillWidth: true }
            MacColumnSearchField {
                objectName: "managerSearch"
                Layout.preferredWidth: 200
                placeholder: "Search models"
                onTextChanged: viewModel.searchText = text
            }
            ThemedButton {
                objectName: "doneButton"
                label: "Done"
                onClicked: view.done()
            }
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }

        ThemedScrollView {
            id: scroll
            Layout.fillWidth: true
            Layout.fillHeight: true
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn
            clip: true

            ColumnLayout {
                width: scroll.availableWidth
                spacing: 8

                Item { implicitHeight: 8 }
                SectionTitle {
                    visible: viewModel.showsCloudSection
                    Layout.leftMargin: Theme.spacingXLarge
                    title: "OpenRouter"
                }
                Repeater {
                    objectName: "cloudRows"
                    model: viewModel.cloudModels
                    delegate: MacOpenRouterModelRow {
                        Layout.fillWidth: true
                        Layout.leftMargin: Theme.spacingXLarge
                        Layout.rightMargin: Theme.spacingXLarge
                        onUseRequested: viewModel.useCloudModel(modelID)
                        onRemoveConfirmed: viewModel.removeCloudModel(modelID)
                    }
                }
                SectionTitle {
                    visible: viewModel.showsLocalSection
                    Layout.leftMargin: Theme.spacingXLarge
                    title: "On-Device"
                }
                Repeater {
                    objectName: "localRows"
                    model: viewModel.localModels
                    delegate: MacModelRow {
                        Layout.fillWidth: true
                        Layout.leftMargin: Theme.spacingXLarge
                        Layout.rightMargin: Theme.spacingXLarge
                        onDownloadRequested: viewModel.actions.startDownload(modelID)
                        onLoadRequested: viewModel.actions.startLoad(modelID)
                        onDeleteConfirmed: viewModel.actions.deleteModel(modelID)
                        onCancelRequested: viewModel.actions.cancel()
                    }
                }
                ColumnLayout {
                    objectName: "noModelsFound"
                    visible: viewModel.showsEmptyState
                    Layout.fillWidth: true
                    Layout.topMargin: 80
                    spacing: Theme.spacingMedium
                    Icon {
                        Layout.alignment: Qt.AlignHCenter
                        name: "magnifyingglass"
                        size: 40
                        color: Theme.tertiaryLabel
                    }
                    Text {
                        Layout.alignment: Qt.AlignHCenter
                        text: "No Models Found"
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontTitle3
                        font.bold: true
                        color: Theme.label
                    }
                    Text {
                        Layout.alignment: Qt.AlignHCenter
                        text: "Try a different search term."
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBody
                        color: Theme.secondaryLabel
                    }
                }
                Item { implicitHeight: 8 }
            }
        }
    }
}
