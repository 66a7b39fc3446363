pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Copilot
import Tanvo.Views

// Ask: questions about past meetings and their streamed answers, with the input row below.
Item {
    id: tab
    required property MacCopilotWindowModel shell

    CopilotAskTabModel {
        id: ask
        onNewestExchangeChanged: row => list.positionViewAtIndex(row, ListView.End)
    }
    property alias viewModel: ask

    function sendQuestion() {
        if (ask.send(tab.shell.askText))
            tab.shell.askText = ""
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ListView {
            id: list
            objectName: "askList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: Theme.spacingMedium
            topMargin: Theme.spacingRegular
            bottomMargin: Theme.spacingRegular
            model: ask.exchanges
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            CopilotEmptyState {
                objectName: "askEmptyState"
                parent: list
                anchors.topMargin: 32
                visible: ask.exchanges.count === 0
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                symbol: "questionmark.bubble"
                title: "Ask anything from past meetings"
                subtitle: "e.g. \"What did Sarah commit to last call?\" or \"Summarise the last call with Acme.\""
            }
            delegate: AskExchangeCard {
                id: listRow
                // Laid out before the list places it: its height is final (see DelegateLayout).
                Component.onCompleted: DelegateLayout.settle(listRow)
                width: ListView.view.width - 2 * Theme.spacingRegular
                x: Theme.spacingRegular
                onRerunRequested: ask.rerun(rowId)
                onSourceOpened: meetingID => ask.openSource(meetingID)
            }
        }

        Rectangle {
            Layout.fillWidth: true
            height: Theme.hairline
            color: Theme.divider
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: Theme.spacingMedium
            spacing: Theme.spacingMedium

            ScrollView {
                Layout.fillWidth: true
                Layout.maximumHeight: 3 * (Theme.fontBody + 6) + 12
                TextArea {
                    id: field
                    objectName: "askField"
                    placeholderText: "Ask anything from past meetings…"
                    placeholderTextColor: Theme.placeholderText
                    textFormat: TextEdit.PlainText
                    text: tab.shell.askText
                    onTextChanged: if (text !== tab.shell.askText) tab.shell.askText = text
                    wrapMode: TextEdit.Wrap
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    color: Theme.label
                    background: Rectangle { radius: Theme.radiusSmall; color: Theme.hoverFill }
                    // A question of one or more lines (Shift+Return starts one): Tab goes on
                    // to the Send button instead of typing a tab.
                    TextEntry.mode: TextEntry.Lines
                    Keys.onReturnPressed: event => {
                        if (event.modifiers & Qt.ShiftModifier) {
                            event.accepted = false
                            return
                        }
                        tab.sendQuestion()
                    }
                }
            }
            Button {
                id: sendButton
                objectName: "sendButton"
                flat: true
                enabled: ask.canSend(tab.shell.askText)
                hoverEnabled: true
                ToolTip.visible: hovered && Window.window !== null
                ToolTip.text: ask.sendHelp
                onClicked: tab.sendQuestion()
                contentItem: Icon {
                    name: ask.sendSymbol
                    size: Theme.fontTitle3
                    color: sendButton.enabled ? Theme.indigo : Theme.secondaryLabel
                }
                background: Item {}
            }
            Shortcut {
                sequence: ask.sendShortcut
                enabled: sendButton.enabled && tab.visible
                onActivated: tab.sendQuestion()
            }
        }
    }
}
