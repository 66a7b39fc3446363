pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Chat
import Tanvo.Views.Models

// The Chat page: a header (New Chat and Restore Chat, the context line, the scope bar, the
// persona menu and the model button), the empty state with its suggestions or the conversation,
// and the composer. The model button opens the model manager as a sheet.
MacThemedPane {
    id: page
    objectName: "chatView"

    MacChatViewModel { id: viewModel }
    property alias viewModel: viewModel
    readonly property ChatConversation conversation: viewModel.conversation

    Component.onCompleted: appearTimer.start()
    // The entrance starts a moment after the page shows. The page leaves the focus where it is
    // (on the sidebar, whose arrow keys go on to the next sections); a click or Tab puts it into
    // the composer.
    Timer {
        id: appearTimer
        interval: 100
        onTriggered: viewModel.handleAppear()
    }

    Connections {
        target: viewModel
        function onShowModelPickerChanged() {
            if (viewModel.showModelPicker)
                modelSheet.open()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            objectName: "chatHeader"
            Layout.fillWidth: true
            Layout.preferredHeight: header.implicitHeight + 20
            color: Theme.alpha(Theme.cardBackground, 0.7)

            RowLayout {
                id: header
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                anchors.topMargin: 10
                anchors.bottomMargin: 10
                spacing: 12

                ThemedButton {
                    objectName: "newChatButton"
                    label: "New Chat"
                    systemImage: "plus.bubble"
                    small: true
                    enabled: viewModel.isNewChatEnabled
                    toolTip: "New Chat (" + KeyHints.text("Ctrl+T") + ")"
                    onClicked: viewModel.startNewChat()
                }
                ThemedButton {
                    objectName: "restoreChatButton"
                    visible: viewModel.showsRestoreChat
                    label: "Restore Chat"
                    systemImage: "arrow.uturn.backward.circle"
                    small: true
                    toolTip: "Bring back the chat you just cleared"
                    onClicked: viewModel.restoreClearedConversation()
                }
                ChatCapsule {
                    objectName: "contextChip"
                    visible: viewModel.hasContextSummary
                    symbol: "doc.text.magnifyingglass"
                    // A line of what the chat sees, not a button.
                    focusPolicy: Qt.NoFocus
                    label: viewModel.contextSummary
                    maximumLabelWidth: 320
                    tooltip: "Chat has access to your meetings, summaries and open action items"
                }
                Row {
                    objectName: "scopeBar"
                    spacing: 6
                    Repeater {
                        model: viewModel.scopeChips
                        delegate: ScopeChip {
                            required property var modelData
                            viewModel: page.viewModel
                            chipData: modelData
                        }
                    }
                }
                Item { Layout.fillWidth: true }
                PersonaMenu {
                    visible: viewModel.hasPersonaMenu
                    capsule: viewModel.personaCapsule
                    entries: viewModel.personaMenuEntries
                    tooltip: viewModel.personaMenuTooltip
                    onDefaultChosen: viewModel.selectDefaultAssistant()
                    onPersonaChosen: function(id) { viewModel.selectPersona(id) }
                }
                ChatCapsule {
                    objectName: "modelButton"
                    showsDot: true
                    dotColor: viewModel.hasAvailableModel ? Theme.systemGreen : Theme.systemOrange
                    label: viewModel.modelButtonText
                    labelSize: Theme.fontSubheadline
                    itemSpacing: 6
                    showsChevron: true
                    leftPadding: 10
                    rightPadding: 10
                    topPadding: 5
                    bottomPadding: 5
                    tooltip: "Change AI Model"
                    onClicked: viewModel.showModelManager()
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: Theme.hairline
            color: Theme.divider
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            ChatEmptyState {
                anchors.fill: parent
                visible: opacity > 0
                opacity: page.conversation.isEmpty ? 1 : 0
                scale: page.conversation.isEmpty ? 1 : 0.98
                viewModel: page.viewModel
                Behavior on opacity { NumberAnimation { duration: 300; easing.type: Easing.OutQuad } }
                Behavior on scale { NumberAnimation { duration: 300; easing.type: Easing.OutQuad } }
            }
            // The list shows only while the conversation has messages.
            ChatMessageList {
                anchors.fill: parent
                visible: opacity > 0
                opacity: page.conversation.isEmpty ? 0 : 1
                Behavior on opacity { NumberAnimation { duration: 300 } }
                conversation: page.conversation
                showsSources: true
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: Theme.hairline
            color: Theme.divider
        }
        Rectangle {
            objectName: "composerBar"
            Layout.fillWidth: true
            Layout.preferredHeight: composer.implicitHeight + 32
            color: Theme.alpha(Theme.cardBackground, 0.7)
            ChatComposer {
                id: composer
                anchors.fill: parent
                anchors.margins: 16
                conversation: page.conversation
            }
        }
    }

    MacModelManagerSheet {
        id: modelSheet
        onClosed: viewModel.showModelPicker = false
    }
}
