pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.Chat

// The Chat page before its first message: a glow with the persona's emoji (or the chat symbol),
// the persona's name and description (or the assistant's title and line), and four questions
// that are sent at once. It grows and fades in the first time the page appears.
Item {
    id: empty
    objectName: "chatEmptyState"
    property MacChatViewModel viewModel

    readonly property bool appeared: empty.viewModel.appeared
    readonly property bool hasPersona: empty.viewModel.personaCapsule.hasPersona === true

    Column {
        anchors.centerIn: parent
        width: Math.max(0, parent.width - 48)
        spacing: 28

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 120
            height: 120
            ChatGlow {
                anchors.centerIn: parent
                accent: empty.viewModel.accentColor
                scale: empty.appeared ? 1 : 0.8
                Behavior on scale { NumberAnimation { duration: 500; easing.type: Easing.OutQuad } }
            }
            Icon {
                objectName: "emptySymbol"
                anchors.centerIn: parent
                visible: !empty.hasPersona
                name: "bubble.left.and.bubble.right.fill"
                size: 44
                color: Theme.indigo
                scale: empty.appeared ? 1 : 0.7
                opacity: empty.appeared ? 1 : 0
                Behavior on scale { NumberAnimation { duration: 500; easing.type: Easing.OutQuad } }
                Behavior on opacity { NumberAnimation { duration: 500; easing.type: Easing.OutQuad } }
            }
            Text {
                objectName: "emptyEmoji"
                anchors.centerIn: parent
                visible: empty.hasPersona
                text: empty.viewModel.emptyEmoji
                textFormat: Text.PlainText
                font.pixelSize: 56
                scale: empty.appeared ? 1 : 0.7
                opacity: empty.appeared ? 1 : 0
                Behavior on scale { NumberAnimation { duration: 500; easing.type: Easing.OutQuad } }
                Behavior on opacity { NumberAnimation { duration: 500; easing.type: Easing.OutQuad } }
            }
        }

        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width
            spacing: 10
            opacity: empty.appeared ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 500; easing.type: Easing.OutQuad } }
            Text {
                objectName: "emptyTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: empty.viewModel.emptyTitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: 28
                font.weight: Font.Bold
                color: Theme.label
            }
            Text {
                objectName: "emptySubtitle"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(380, parent.width)
                horizontalAlignment: Text.AlignHCenter
                text: empty.viewModel.emptySubtitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBody
                color: Theme.secondaryLabel
            }
        }

        Column {
            objectName: "emptySuggestions"
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10
            opacity: empty.appeared ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 500; easing.type: Easing.OutQuad } }
            Repeater {
                // Two rows of two.
                model: 2
                delegate: Row {
                    id: suggestionRow
                    required property int index
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 10
                    Repeater {
                        model: empty.viewModel.suggestions.slice(suggestionRow.index * 2, suggestionRow.index * 2 + 2)
                        delegate: SuggestionChip {
                            required property var modelData
                            text: modelData.text
                            symbol: modelData.icon
                            onClicked: empty.viewModel.sendSuggestion(modelData.text)
                        }
                    }
                }
            }
        }
    }
}
