import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.Chat

// The composer of a conversation: a borderless text field that grows from one to six lines
// (Return sends, Shift+Return starts a new line), and one button that sends, or stops the
// answer being produced.
Item {
    id: composer
    objectName: "chatComposer"

    property ChatConversation conversation
    property string placeholder: "Ask anything..."
    property color accent: Theme.indigo
    readonly property alias field: area

    implicitHeight: Math.max(scroll.height, sendButton.implicitHeight)

    function focusField() { area.forceActiveFocus() }
    // Return sends; with Shift held it is the field's own new line.
    function submitKey(event) {
        if (event.modifiers & Qt.ShiftModifier) {
            event.accepted = false
            return
        }
        event.accepted = true
        if (composer.conversation)
            composer.conversation.submitMessage()
    }

    ScrollView {
        id: scroll
        anchors.left: parent.left
        anchors.right: sendButton.left
        anchors.rightMargin: 12
        anchors.bottom: parent.bottom
        readonly property real lineHeight: fontMetrics.height
        height: Math.min(area.implicitHeight, lineHeight * 6 + area.topPadding + area.bottomPadding)
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

        TextArea {
            id: area
            objectName: "composerField"
            placeholderText: composer.placeholder
            placeholderTextColor: Theme.tertiaryLabel
            wrapMode: TextArea.Wrap
            textFormat: TextArea.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            color: Theme.label
            selectionColor: Theme.alpha(Theme.indigo, 0.35)
            selectedTextColor: color
            background: null
            leftPadding: 0
            rightPadding: 0
            topPadding: 4
            bottomPadding: 4
            onTextChanged: if (composer.conversation && composer.conversation.messageText !== area.text) composer.conversation.messageText = area.text
            // Tab and Shift+Tab go on to the Send button and the controls above instead of typing
            // a tab; a pasted tab becomes a space. Line breaks stay (Shift+Return).
            TextEntry.mode: TextEntry.Lines
            Keys.onReturnPressed: function(event) { composer.submitKey(event) }
            Keys.onEnterPressed: function(event) { composer.submitKey(event) }
            Component.onCompleted: if (composer.conversation) area.text = composer.conversation.messageText
        }
    }
    FontMetrics {
        id: fontMetrics
        font: area.font
    }
    Connections {
        target: composer.conversation
        function onMessageTextChanged() {
            if (area.text !== composer.conversation.messageText)
                area.text = composer.conversation.messageText
        }
    }

    AbstractButton {
        id: sendButton
        objectName: "sendButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        // The stop of Tab after the field while there is something to send or stop.
        focusPolicy: Qt.StrongFocus
        enabled: composer.conversation && composer.conversation.isSendEnabled
        onClicked: composer.conversation.sendOrStop()
        contentItem: Icon {
            objectName: "sendSymbol"
            name: composer.conversation ? composer.conversation.sendSymbol : "arrow.up.circle.fill"
            size: Theme.fontTitle2 + 5
            color: composer.conversation && composer.conversation.isSendHighlighted ? composer.accent : Theme.alpha(Theme.secondaryLabel, 0.4)
        }
        background: null
    }
}
