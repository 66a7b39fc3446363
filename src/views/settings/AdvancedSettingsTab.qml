import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Settings

// The Advanced tab: calendar duplicates, cloud sync, onboarding reset, clearing the chat history
// and the AI index, erasing everything, and the version.
Rectangle {
    id: tab
    objectName: "advancedSettingsTab"
    property alias viewModel: viewModel
    function shown() {}

    color: Theme.windowBackground

    AdvancedSettingsTabModel { id: viewModel }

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
                header: "Calendar Cleanup"
                footer: "Tanvo sometimes imports the same calendar event twice when your calendar files give it different identifiers (e.g. the same Google event exported into two ICS files). Use this tool to merge duplicates while keeping the copy with the most data attached."
                ThemedButton {
                    objectName: "findDuplicatesButton"
                    style: "borderless"
                    systemImage: "rectangle.stack.fill.badge.minus"
                    label: "Find Calendar Duplicates…"
                    tint: Theme.label
                    toolTip: "Scans every meeting for duplicate calendar imports — same title, same start time. Lets you preview each cluster before merging."
                    onClicked: {
                        viewModel.prepareDuplicatesSheet()
                        duplicatesSheet.open()
                    }
                }
            }

            GroupedFormSection {
                header: "Data"
                RowLayout {
                    Layout.fillWidth: true
                    Icon { name: "icloud.fill"; color: Theme.secondaryLabel }
                    Text {
                        text: "Cloud Sync"
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBody
                        color: Theme.label
                    }
                    Item { Layout.fillWidth: true }
                    Text {
                        objectName: "cloudSyncState"
                        textFormat: Text.PlainText
                        text: viewModel.cloudSyncText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBody
                        color: Theme.secondaryLabel
                    }
                }
                ThemedButton {
                    objectName: "resetOnboardingButton"
                    style: "borderless"
                    tint: Theme.label
                    label: "Reset Onboarding"
                    onClicked: viewModel.resetOnboarding()
                }
                ThemedButton {
                    objectName: "clearChatButton"
                    style: "borderless"
                    destructive: true
                    label: "Clear Chat History & AI Index"
                    toolTip: "Wipes chat sessions, the RAG vector index, and per-model AI settings. Does not touch meetings, notes, projects, clients, or personas."
                    enabled: !viewModel.isClearing
                    onClicked: clearAlert.open()
                }
            }

            GroupedFormSection {
                header: "Danger Zone"
                footer: "Permanently deletes every meeting, note, project, client, contact, persona, template, commitment, chat, action item, and the AI search index. Optionally also removes downloaded model files. Cannot be undone."
                ThemedButton {
                    objectName: "eraseAllButton"
                    style: "borderless"
                    destructive: true
                    systemImage: "exclamationmark.triangle.fill"
                    label: "Erase All Tanvo Data…"
                    onClicked: eraseSheet.open()
                }
            }

            GroupedFormSection {
                header: "About"
                RowLayout {
                    Layout.fillWidth: true
                    Text {
                        text: "Version"
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBody
                        color: Theme.label
                    }
                    Item { Layout.fillWidth: true }
                    Text {
                        objectName: "versionText"
                        textFormat: Text.PlainText
                        text: viewModel.versionText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBody
                        color: Theme.secondaryLabel
                    }
                }
            }
            Item { implicitHeight: 8 }
        }
    }

    AlertDialog {
        id: clearAlert
        objectName: "clearChatAlert"
        width: 360
        titleText: "Clear chat history & AI index?"
        message: viewModel.clearConfirmationMessage
        acceptText: "Clear"
        destructive: true
        onAccepted: viewModel.startClearChatHistoryAndIndex()
    }

    component SheetPopup: Popup {
        id: sheet
        property Component content
        property int sheetWidth: 560
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        width: sheet.sheetWidth
        height: Math.min(implicitContentHeight, parent ? parent.height - 20 : 600)
        modal: true
        // The sheet takes the keyboard from the tab behind it: Tab moves through its controls
        // and Escape reaches it.
        focus: true
        padding: 0
        closePolicy: Popup.NoAutoClose
        background: Rectangle { radius: 12; color: Theme.windowBackground; border.width: 0.5; border.color: Theme.border }
        T.Overlay.modal: Rectangle { color: Theme.alpha("black", 0.25) }
        contentItem: Loader {
            focus: true
            active: sheet.visible
            sourceComponent: sheet.content
        }
    }

    SheetPopup {
        id: eraseSheet
        objectName: "eraseSheetPopup"
        sheetWidth: 560
        content: EraseEverythingSheet { onCloseRequested: eraseSheet.close() }
    }
    SheetPopup {
        id: duplicatesSheet
        objectName: "duplicatesSheetPopup"
        sheetWidth: 640
        content: CalendarDuplicatesSheet { onCloseRequested: duplicatesSheet.close() }
    }
}
