pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.Chat

// A chat sheet before its first message: a glow with the persona's emoji or the sheet's symbol,
// a title and a line that say what the chat reads and who answers, and the sheet's questions,
// each sent at once.
Item {
    id: empty
    objectName: "scopedChatEmptyState"
    property ScopedChatSheetViewModel viewModel
    property real chipWidth: 460
    property color chipHoverBorder: Theme.alpha(Theme.border, 0.8)

    readonly property bool hasPersona: empty.viewModel.personaCapsule.hasPersona === true

    Column {
        anchors.centerIn: parent
        width: Math.max(0, parent.width - 48)
        spacing: 24

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 120
            height: 120
            ChatGlow {
                anchors.centerIn: parent
                accent: empty.viewModel.emptyAccent
                strength: 0.18
            }
            Text {
                objectName: "sheetEmptyEmoji"
                anchors.centerIn: parent
                visible: empty.hasPersona
                text: empty.viewModel.emptyEmoji
                textFormat: Text.PlainText
                font.pixelSize: 44
            }
            Icon {
                objectName: "sheetEmptySymbol"
                anchors.centerIn: parent
                visible: !empty.hasPersona
                name: empty.viewModel.emptySymbol
                size: 36
                font.weight: empty.viewModel.emptySymbolWeight
                color: empty.viewModel.tint
            }
        }

        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width
            spacing: 8
            Text {
                objectName: "sheetEmptyTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: empty.viewModel.emptyTitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: 20
                font.weight: Font.DemiBold
                color: Theme.label
            }
            Text {
                objectName: "sheetEmptySubtitle"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(empty.viewModel.emptySubtitleWidth, parent.width)
                horizontalAlignment: Text.AlignHCenter
                // Light Markdown through the shared renderer (a document's title in bold).
                text: MarkdownRenderer.lightDocumentHtml(empty.viewModel.emptySubtitle)
                textFormat: Text.RichText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCallout
                color: Theme.secondaryLabel
            }
        }

        Column {
            objectName: "sheetSuggestions"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(empty.chipWidth, parent.width)
            topPadding: 4
            spacing: 10
            Repeater {
                model: empty.viewModel.suggestions
                delegate: SuggestionChip {
                    required property string modelData
                    width: parent.width
                    maximumWidth: empty.chipWidth
                    text: modelData
                    symbol: "sparkles"
                    tint: empty.viewModel.tint
                    textSize: Theme.fontCallout
                    textColor: Theme.label
                    hoverScale: 1.02
                    hoverBorder: empty.chipHoverBorder
                    hasShadow: false
                    onClicked: empty.viewModel.sendSuggestion(modelData)
                }
            }
        }
    }
}
