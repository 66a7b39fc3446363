pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tanvo.AI
import Tanvo.Views
import Tanvo.Views.Chat

// One message of a conversation: the user's question at the right with its avatar, or the
// model's answer at the left with its avatar, its reasoning box, its text rendered as Markdown,
// and the excerpts it cites; a Copy action under it while the pointer is over it (not while the
// answer is still being written). Stored messages, the live answer and every chat surface use it.
Item {
    id: bubble
    objectName: "chatBubble"

    property string role
    property string content
    property bool isStreaming: false
    property string thinkingContent
    property bool isActivelyThinking: false
    property var sources: []
    property color accent: Theme.indigo
    readonly property alias state: bubbleState

    implicitHeight: row.implicitHeight

    MacChatBubbleState {
        id: bubbleState
        role: bubble.role
        content: bubble.content
        thinkingContent: bubble.thinkingContent
        isStreaming: bubble.isStreaming
        isActivelyThinking: bubble.isActivelyThinking
        sourceCount: bubble.sources ? bubble.sources.length : 0
        isHovering: hover.hovered
    }
    HoverHandler { id: hover }

    Row {
        id: row
        x: bubbleState.isUser ? bubble.width - width : 0
        spacing: 12
        layoutDirection: bubbleState.isUser ? Qt.RightToLeft : Qt.LeftToRight

        Rectangle {
            objectName: bubbleState.isUser ? "userAvatar" : "modelAvatar"
            width: 28
            height: 28
            radius: 14
            gradient: Gradient {
                orientation: Gradient.Vertical
                GradientStop { position: 0; color: Theme.alpha(bubbleState.isUser ? Theme.systemBlue : bubble.accent, 0.2) }
                GradientStop { position: 1; color: Theme.alpha(bubbleState.isUser ? Theme.systemBlue : bubble.accent, 0.1) }
            }
            Icon {
                anchors.centerIn: parent
                name: bubbleState.isUser ? "person.fill" : "sparkles"
                size: Theme.fontCaption
                color: bubbleState.isUser ? Theme.systemBlue : bubble.accent
            }
        }

        Column {
            id: column
            readonly property real maximumWidth: Math.max(120, Math.min(600, bubble.width - 40))
            width: bubbleState.isUser ? textBubble.width : column.maximumWidth
            spacing: 6

            MacThinkingDisclosureView {
                objectName: "bubbleThinking"
                visible: bubbleState.showsThinking
                width: column.maximumWidth
                thinkingContent: bubble.thinkingContent
                isActivelyThinking: bubble.isActivelyThinking
            }

            Item {
                id: textBubble
                objectName: "textBubble"
                visible: bubbleState.showsTextBubble
                x: bubbleState.isUser ? column.width - width : 0
                width: bubbleState.isUser ? Math.min(column.maximumWidth, userText.implicitWidth + 28) : column.maximumWidth
                height: (bubbleState.isUser ? userText.height : answer.height) + 20

                Rectangle {
                    anchors.fill: parent
                    anchors.topMargin: hover.hovered ? 2 : 1
                    anchors.bottomMargin: hover.hovered ? -2 : -1
                    radius: 14
                    color: Theme.alpha(Theme.black, hover.hovered ? 0.06 : 0.02)
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 14
                    color: bubbleState.isUser ? Theme.userBubble : Theme.assistantBubble
                }
                TextEdit {
                    id: userText
                    objectName: "userText"
                    visible: bubbleState.isUser
                    x: 14
                    y: 10
                    width: Math.min(implicitWidth, column.maximumWidth - 28)
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    text: userBound.displayText
                    LongTextBound {
                        id: userBound
                        text: bubbleState.isUser ? bubble.content : ""
                    }
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    color: Theme.label
                    selectionColor: Theme.alpha(Theme.indigo, 0.3)
                    selectedTextColor: Theme.label
                }
                MarkdownView {
                    id: answer
                    objectName: "answerText"
                    visible: !bubbleState.isUser
                    x: 14
                    y: 10
                    width: textBubble.width - 28
                    markdown: bubbleState.isUser ? "" : bubble.content
                    accentColor: bubble.accent
                }
            }

            MacChatSourcesView {
                objectName: "bubbleSources"
                visible: bubbleState.showsSources
                width: column.maximumWidth
                sources: bubbleState.showsSources ? bubble.sources : []
                accent: bubble.accent
            }

            Row {
                objectName: "bubbleActions"
                visible: bubbleState.showsActions
                x: bubbleState.isUser ? column.width - width : 0
                spacing: 8
                BubbleAction {
                    objectName: "copyAction"
                    symbol: "doc.on.clipboard"
                    tooltip: "Copy"
                    onClicked: ChatClipboard.copy(bubble.content)
                }
            }
        }
    }
}
