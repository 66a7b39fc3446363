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
        // The list can miss a change of a row's height (see the entrance below; an answer under
        // the pointer shows its Copy button once its row has settled, after the list landed at
        // its end): a list that keeps to the end lays its rows out again and follows the end.
        onHeightChanged: if (list.keepsToEnd) Qt.callLater(list.followRows)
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
        id: entrance
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 300; easing.type: Easing.OutQuad }
        NumberAnimation { property: "y"; from: list.height; duration: 300; easing.type: Easing.OutCubic }
        // While the first row the list keeps is moving in, the list ignores its changes of height
        // (the Copy button it shows under the pointer, its text settling) and places what
        // follows it, the content's end included, by its old height, until something makes it
        // lay its rows out again. Once the row is in, that is done.
        onRunningChanged: if (!entrance.running) list.layOutRowsAgain()
    }
    function followRows() {
        list.layOutRowsAgain()
        list.settle()
    }
    // A change of spacing is what makes the list lay out its rows anew (`forceLayout` does
    // nothing without a change the list has noted); the spacing itself stays as it was.
    function layOutRowsAgain() {
        const spacing = list.spacing
        list.spacing = spacing + 1
        list.spacing = spacing
    }

    // Whether the list keeps to the end of the conversation: from every scroll to the end until
    // the user moves it away, and again once the user brings it back to its end. Rows settle
    // after the scroll that aimed at their end (a tall answer's row is made, the live answer
    // gives way to it, the answer under the pointer shows its Copy button), so a list that keeps
    // to the end follows the end as the content grows or shrinks.
    property bool keepsToEnd: false
    // Where the list stood when it last reached its end: found anywhere else short of the end,
    // it was moved since (by its scroll bar or the keys) and no longer keeps to the end. A list
    // found at its end still keeps to it: when a row shrinks (an answer's text settling), the
    // list itself pulls its position back to the content's new end.
    property real endY: 0

    NumberAnimation {
        id: scroll
        target: list
        property: "contentY"
        easing.type: Easing.OutQuad
        onFinished: {
            list.endY = list.contentY
            list.settle()
        }
    }
    // The heights of rows not yet made are estimates, and made rows settle later: once a scroll
    // is over, a list that keeps to the end moves to where the end now is; any other list that
    // shows empty space past the content's end moves back to its end.
    function settle() {
        if (scroll.running || list.moving)
            return
        if (list.keepsToEnd && Math.abs(list.contentY - list.endY) > 1 && list.contentY < list.lowestY() - 1)
            list.keepsToEnd = false
        if (list.keepsToEnd) {
            list.placeAtEnd()
            list.endY = list.contentY
            return
        }
        const contentEnd = list.originY + list.contentHeight + list.bottomMargin
        if (list.contentY + list.height > contentEnd + 0.5)
            list.returnToBounds()
    }
    onContentHeightChanged: Qt.callLater(list.settle)
    onHeightChanged: Qt.callLater(list.settle)
    onMovementStarted: {
        list.keepsToEnd = false
        scroll.stop()
    }
    // The end: the last row and the margin under it at the bottom, or the top when everything fits.
    function lowestY() {
        return Math.max(list.originY - list.topMargin, list.originY + list.contentHeight + list.bottomMargin - list.height)
    }
    // `positionViewAtEnd` makes the last rows but leaves the bottom margin under the fold.
    function placeAtEnd() {
        list.positionViewAtEnd()
        list.contentY = list.lowestY()
    }
    onMovementEnded: {
        if (list.contentY >= list.lowestY() - 1) {
            list.keepsToEnd = true
            list.endY = list.contentY
        }
        list.settle()
    }
    function scrollToEnd(duration) {
        const from = list.contentY
        list.placeAtEnd()
        const to = list.contentY
        list.keepsToEnd = true
        list.endY = to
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
