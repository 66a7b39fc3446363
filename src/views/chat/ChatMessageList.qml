// Not under "pragma ComponentBehavior: Bound": with it Qt 6.4 never creates a list's footer
// ("QQmlComponent: Component is not ready"), and the footer holds the live answer and the
// waiting indicator.
import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.Chat

// A conversation's messages, oldest first, built as they scroll into view; under them, while an
// answer is produced, the live answer (once any of its text or reasoning has arrived) or the
// waiting indicator. The list follows the conversation: an added message scrolls it to that
// message, every streamed piece to the bottom of the live answer (neither when it first shows).
ListView {
    id: list
    objectName: "chatMessageList"

    property ChatConversation conversation
    property bool showsSources: false
    property color accent: Theme.indigo
    // The waiting indicator's colour (a document or project sheet's tint).
    property color indicatorTint: Theme.indigo
    property real padding: 24
    // The waiting indicator's side padding (the sheets inset it by 20).
    property real indicatorPadding: 0
    property bool following: false

    spacing: 20
    leftMargin: list.padding
    rightMargin: list.padding
    topMargin: list.padding
    bottomMargin: list.padding
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    model: list.conversation ? list.conversation.messages : null
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    // Stored messages take their role, text, reasoning and sources from their row (the sheets'
    // messages have no sources).
    delegate: MacChatBubble {
        id: listRow
        // Laid out before the list places it: its height is final (see DelegateLayout).
        Component.onCompleted: DelegateLayout.settle(listRow)
        required property string messageId
        required role
        required content
        required thinkingContent
        required sources
        objectName: "messageBubble"
        width: list.width - list.leftMargin - list.rightMargin
        accent: list.accent
    }

    footer: Column {
        width: list.width - list.leftMargin - list.rightMargin
        topPadding: list.count > 0 && (streaming.visible || waiting.visible) ? list.spacing : 0
        MacChatBubble {
            id: streaming
            objectName: "streamingBubble"
            visible: list.conversation && list.conversation.showsStreamingRow
            width: parent.width
            role: "assistant"
            content: list.conversation ? list.conversation.streamedResponse : ""
            isStreaming: true
            thinkingContent: list.conversation ? list.conversation.streamedThinking : ""
            isActivelyThinking: list.conversation ? list.conversation.streamedIsThinking : false
            sources: list.showsSources && list.conversation ? list.conversation.streamedSources : []
            accent: list.accent
        }
        Item {
            id: waiting
            visible: list.conversation && list.conversation.showsWaitingRow
            width: parent.width
            height: indicator.implicitHeight
            ThinkingIndicator {
                id: indicator
                objectName: "waitingIndicator"
                x: list.indicatorPadding
                label: list.conversation ? list.conversation.waitingLabel : ""
                tint: list.indicatorTint
            }
        }
    }

    add: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 300; easing.type: Easing.OutQuad }
        NumberAnimation { property: "y"; from: list.height; duration: 300; easing.type: Easing.OutCubic }
    }

    NumberAnimation {
        id: scroll
        target: list
        property: "contentY"
        easing.type: Easing.OutQuad
        onRunningChanged: if (!scroll.running) list.keepInBounds()
    }
    // The heights of rows not yet made are estimates: once a tall answer's row is made, or the
    // live answer gives way to its row, the end a scroll aimed at can lie past the content's end.
    // The list then moves back to its end instead of showing empty space under the last message.
    function keepInBounds() {
        if (scroll.running || list.moving)
            return
        const contentEnd = list.originY + list.contentHeight + list.bottomMargin
        if (list.contentY + list.height > contentEnd + 0.5)
            list.returnToBounds()
    }
    onContentHeightChanged: Qt.callLater(list.keepInBounds)
    onMovementEnded: list.keepInBounds()
    function scrollToEnd(duration) {
        const from = list.contentY
        list.positionViewAtEnd()
        const to = list.contentY
        if (Math.abs(to - from) < 1)
            return
        list.contentY = from
        scroll.stop()
        scroll.from = from
        scroll.to = to
        scroll.duration = duration
        scroll.start()
    }

    Component.onCompleted: list.following = true
    onCountChanged: if (list.following) Qt.callLater(list.scrollToEnd, 300)
    Connections {
        target: list.conversation
        function onStreamedChanged() { if (list.following && list.conversation.showsStreamingRow) Qt.callLater(list.scrollToEnd, 100) }
    }
}
