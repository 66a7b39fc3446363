pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.MeetingDetail

// One follow-up draft: its kind, copy and (for the e-mail) open-in-mail buttons, and, while open,
// its subject, recipients and body. Every card starts open; the chevron closes and reopens it.
Item {
    id: card
    required property DraftsTabModel tab
    required property string rowID
    required property string subject
    required property string body
    required property string recipientsHint
    required property string kindTitle
    required property string kindSymbol
    required property string kindColor
    required property bool isEmail
    required property bool hasBody
    property bool isExpanded: true
    readonly property color tint: "#" + card.kindColor

    objectName: "draftCard_" + card.rowID
    visible: card.hasBody
    height: card.hasBody ? column.implicitHeight : 0
    implicitHeight: column.implicitHeight

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Theme.alpha(Theme.cardBackground, 0.6)
        border.width: 0.5
        border.color: Theme.alpha(card.tint, 0.18)
    }
    Column {
        id: column
        width: parent.width

        Item {
            width: parent.width
            implicitHeight: header.implicitHeight + 20
            Row {
                id: header
                x: 10
                y: 10
                width: parent.width - 20
                spacing: 10
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 28
                    height: 28
                    radius: 8
                    color: Theme.alpha(card.tint, 0.18)
                    Icon {
                        anchors.centerIn: parent
                        name: card.kindSymbol
                        size: Theme.fontCaption
                        font.weight: Font.DemiBold
                        color: card.tint
                    }
                }
                Text {
                    objectName: "draftKindTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    width: header.width - 38 - buttons.width - 20
                    elide: Text.ElideRight
                    text: card.kindTitle
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSubheadline
                    font.weight: Font.DemiBold
                    color: Theme.label
                }
                Row {
                    id: buttons
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    FilledLabelButton {
                        objectName: "draftCopyButton"
                        visible: card.isEmail
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: "doc.on.doc"
                        label: "Copy"
                        fill: Theme.cardBackground
                        foreground: Theme.secondaryLabel
                        onClicked: card.tab.copyDraft(card.subject, card.body)
                    }
                    FilledLabelButton {
                        objectName: "draftPrimaryButton"
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: card.isEmail ? "envelope.fill" : "doc.on.doc"
                        label: card.isEmail ? "Open in Mail" : "Copy"
                        fill: card.tint
                        foreground: Theme.white
                        sidePadding: 10
                        onClicked: card.isEmail ? card.tab.sendDraftEmail(card.subject, card.body)
                                                : card.tab.copyDraft(card.subject, card.body)
                    }
                    AbstractButton {
                        objectName: "draftExpandButton"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 22
                        height: 22
                        contentItem: Icon {
                            name: "chevron.right"
                            size: Theme.fontCaption2
                            font.weight: Font.DemiBold
                            color: Theme.secondaryLabel
                            rotation: card.isExpanded ? 90 : 0
                            Behavior on rotation { NumberAnimation { duration: 150; easing.type: Easing.InOutQuad } }
                        }
                        onClicked: card.isExpanded = !card.isExpanded
                    }
                }
            }
        }

        Rectangle {
            visible: card.isExpanded
            x: 14
            width: parent.width - 28
            height: 1
            color: Theme.divider
        }
        Column {
            objectName: "draftDetails"
            visible: card.isExpanded
            x: 14
            width: parent.width - 28
            topPadding: 12
            bottomPadding: 12
            spacing: 10

            Column {
                visible: card.subject.length > 0
                width: parent.width
                spacing: 2
                CardSmallLabel {
                    objectName: "draftSubjectLabel"
                    text: card.isEmail ? "Subject" : "Headline"
                }
                TextEdit {
                    objectName: "draftSubject"
                    width: parent.width
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    text: card.subject
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSubheadline
                    font.weight: Font.DemiBold
                    color: Theme.label
                }
            }
            Column {
                objectName: "draftRecipients"
                visible: card.isEmail && card.recipientsHint.length > 0
                width: parent.width
                spacing: 2
                CardSmallLabel { text: "To" }
                Text {
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: card.recipientsHint
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.label
                }
            }
            TextEdit {
                objectName: "draftPlainBody"
                visible: card.isEmail
                width: parent.width
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                text: card.body
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBody
                color: Theme.label
            }
            MarkdownTextView {
                objectName: "draftMarkdownBody"
                visible: !card.isEmail
                width: parent.width
                markdownText: card.isEmail ? "" : card.body
            }
        }
    }
}
