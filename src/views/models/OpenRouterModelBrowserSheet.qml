import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Models

// The sheet that imports models from the cloud service's full list: search, provider filter,
// sort, ticks, and "Import Selected". Every opening starts afresh (empty search, nothing ticked,
// "All", "Name").
Popup {
    id: sheet
    objectName: "modelBrowserSheet"
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: 600
    height: 500
    modal: true
    // It takes the keyboard from the tab that opened it: Escape closes it at once.
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape
    background: Rectangle {
        radius: 12
        color: Theme.windowBackground
        border.width: 0.5
        border.color: Theme.border
    }
    T.Overlay.modal: Rectangle { color: Theme.alpha("black", 0.25) }

    contentItem: Loader {
        active: sheet.opened || sheet.visible
        sourceComponent: browserContent
    }

    Component {
        id: browserContent
        ColumnLayout {
            spacing: 0
            OpenRouterModelBrowserModel {
                id: browser
                onCloseRequested: sheet.close()
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.margins: Theme.spacingXLarge
                Text {
                    text: "Import OpenRouter Models"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    font.bold: true
                    color: Theme.label
                }
                Item { Layout.fillWidth: true }
                ThemedButton {
                    objectName: "browserCancel"
                    label: "Cancel"
                    onClicked: browser.cancel()
                }
            }
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: Theme.spacingXLarge
                Layout.rightMargin: Theme.spacingXLarge
                Layout.topMargin: 8
                Layout.bottomMargin: 8
                spacing: 12
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: searchRow.implicitHeight + 12
                    radius: 6
                    color: Theme.cardBackground
                    RowLayout {
                        id: searchRow
                        anchors.fill: parent
                        anchors.margins: 6
                        Icon { name: "magnifyingglass"; color: Theme.secondaryLabel }
                        TextField {
                            objectName: "browserSearch"
                            Layout.fillWidth: true
                            placeholderText: "Search"
                            placeholderTextColor: Theme.tertiaryLabel
                            color: Theme.label
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontBody
                            padding: 0
                            background: null
                            onTextChanged: browser.searchText = text
                        }
                    }
                }
                ThemedComboBox {
                    objectName: "providerPicker"
                    Layout.preferredWidth: 140
                    textRole: ""
                    model: browser.providers
                    onActivated: index => browser.filterProvider = browser.providers[index]
                }
                ThemedComboBox {
                    objectName: "sortPicker"
                    Layout.preferredWidth: 100
                    textRole: ""
                    model: browser.sortOptions
                    onActivated: index => browser.sortOption = browser.sortOptions[index]
                }
            }
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }
            ListView {
                objectName: "browserList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: browser
                ScrollBar.vertical: ScrollBar {}
                delegate: AbstractButton {
                    id: entry
                    // Laid out before the list places it: its height is final (see DelegateLayout).
                    Component.onCompleted: DelegateLayout.settle(entry)
                    objectName: "browserRow"
                    required property string modelID
                    required property string displayName
                    required property string provider
                    required property string contextText
                    required property string priceText
                    required property bool supportsVision
                    required property bool isImported
                    required property bool isSelected
                    width: ListView.view.width
                    implicitHeight: entryRow.implicitHeight + 8
                    onClicked: browser.toggleSelection(entry.modelID)
                    background: Rectangle { color: entry.isSelected ? Theme.selectionFill : "transparent" }
                    contentItem: RowLayout {
                        id: entryRow
                        spacing: 10
                        Item { implicitWidth: Theme.spacingXLarge - 10 }
                        Icon {
                            name: entry.isSelected ? "checkmark.circle.fill" : "circle"
                            size: 16
                            color: entry.isSelected ? Theme.systemPurple : Theme.secondaryLabel
                        }
                        ColumnLayout {
                            spacing: 2
                            RowLayout {
                                spacing: 6
                                Text {
                                    text: entry.displayName
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    Layout.maximumWidth: 380
                                    font.family: Theme.fontFamily
                                    font.pixelSize: 13
                                    font.weight: Font.Medium
                                    color: Theme.label
                                }
                                Badge {
                                    objectName: "importedBadge"
                                    visible: entry.isImported
                                    text: "Imported"
                                    fill: Theme.systemGreen
                                    verticalInset: 1
                                }
                                Icon { visible: entry.supportsVision; name: "eye.fill"; size: 10; color: Theme.systemOrange }
                            }
                            RowLayout {
                                spacing: 8
                                Text {
                                    text: entry.provider
                                    textFormat: Text.PlainText
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontCaption
                                    color: Theme.secondaryLabel
                                }
                                Text {
                                    visible: entry.contextText.length > 0
                                    textFormat: Text.PlainText
                                    text: entry.contextText
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontCaption
                                    color: Theme.tertiaryLabel
                                }
                                Text {
                                    visible: entry.priceText.length > 0
                                    textFormat: Text.PlainText
                                    text: entry.priceText
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontCaption
                                    color: Theme.tertiaryLabel
                                }
                            }
                        }
                        Item { Layout.fillWidth: true }
                    }
                }
            }
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }
            RowLayout {
                Layout.fillWidth: true
                Layout.margins: Theme.spacingXLarge
                Text {
                    objectName: "selectionCount"
                    textFormat: Text.PlainText
                    text: browser.footerText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.secondaryLabel
                }
                Item { Layout.fillWidth: true }
                ThemedButton {
                    objectName: "importSelected"
                    label: "Import Selected"
                    style: "prominent"
                    tint: Theme.systemPurple
                    enabled: browser.newSelectionCount > 0
                    onClicked: browser.importSelected()
                }
            }
        }
    }
}
