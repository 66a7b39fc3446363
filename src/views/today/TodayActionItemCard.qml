import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// One open action item: its completion control, the description, and a line with the due badge,
// the assignee and the meeting it comes from. The control completes or reopens the item; a click
// elsewhere runs the card's tap.
AbstractButton {
    id: card
    property string itemDescription
    property bool isCompleted: false
    property string dueText
    // "overdue", "today", "later", or empty without a badge.
    property string dueTint
    property string assignee
    property string meetingTitle
    readonly property bool isHovering: card.hovered
    signal toggleRequested()

    hoverEnabled: true
    padding: 0
    implicitWidth: 340
    implicitHeight: Math.max(toggle.implicitHeight, texts.implicitHeight) + 16

    background: Rectangle {
        radius: 8
        color: Theme.alpha(Theme.cardBackground, card.isHovering ? 1 : 0.55)
        Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.OutQuad } }
    }
    contentItem: Item {
        AbstractButton {
            id: toggle
            objectName: "completionToggle"
            x: 10
            y: 8
            implicitWidth: glyph.implicitWidth
            implicitHeight: glyph.implicitHeight
            hoverEnabled: true
            ToolTip.visible: toggle.hovered && Window.window !== null
            ToolTip.text: card.isCompleted ? "Mark incomplete" : "Mark complete"
            ToolTip.delay: 600
            onClicked: card.toggleRequested()
            contentItem: Icon {
                id: glyph
                name: card.isCompleted ? "checkmark.circle.fill" : "circle"
                size: Theme.fontTitle3 + 2
                color: card.isCompleted ? Theme.systemGreen : Theme.secondaryLabel
            }
            background: Item {}
        }
        Column {
            id: texts
            x: toggle.x + toggle.width + 10
            y: 8
            width: card.width - x - 10
            spacing: 3
            Text {
                objectName: "itemDescription"
                width: parent.width
                text: card.itemDescription
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBody
                font.strikeout: card.isCompleted
                color: card.isCompleted ? Theme.secondaryLabel : Theme.label
            }
            // The badge keeps its size; the assignee and the meeting share what is left and are
            // shortened, the assignee to at most a bit under half unless the meeting needs less,
            // so that a long name neither pushes the meeting out of the card nor runs out itself.
            // What shows follows the card's texts, never the parts' `visible`: that reads false
            // while the page is hidden, and a line bound to it stayed hidden once Today showed again.
            Row {
                id: meta
                objectName: "itemMeta"
                readonly property bool hasBadge: card.dueText.length > 0
                readonly property bool hasAssignee: card.assignee.length > 0
                readonly property bool hasMeeting: card.meetingTitle.length > 0
                readonly property real room: meta.width - (meta.hasBadge ? badge.width + meta.spacing : 0)
                readonly property real assigneeRoom: !meta.hasMeeting ? meta.room
                    : Math.max(meta.room * 0.45, meta.room - meetingText.implicitWidth - meta.spacing)
                width: parent.width
                spacing: 6
                visible: meta.hasBadge || meta.hasAssignee || meta.hasMeeting
                Rectangle {
                    id: badge
                    objectName: "dueBadge"
                    visible: meta.hasBadge
                    anchors.verticalCenter: parent.verticalCenter
                    implicitWidth: dueLabel.implicitWidth + 10
                    implicitHeight: dueLabel.implicitHeight + 2
                    radius: height / 2
                    color: card.dueTint === "overdue" ? Theme.rose : card.dueTint === "today" ? Theme.amber : Theme.secondaryLabel
                    Text {
                        id: dueLabel
                        objectName: "dueText"
                        anchors.centerIn: parent
                        text: card.dueText
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption2
                        font.weight: Font.DemiBold
                        color: Theme.white
                    }
                }
                Row {
                    id: assigneeRow
                    objectName: "itemAssignee"
                    visible: meta.hasAssignee
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(0, Math.min(personGlyph.implicitWidth + spacing + assigneeName.implicitWidth, meta.assigneeRoom))
                    spacing: 3
                    Icon {
                        id: personGlyph
                        anchors.verticalCenter: parent.verticalCenter
                        name: "person.fill"
                        size: Theme.fontCaption2
                        color: Theme.secondaryLabel
                    }
                    Text {
                        id: assigneeName
                        objectName: "itemAssigneeName"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.max(0, assigneeRow.width - personGlyph.width - assigneeRow.spacing)
                        text: card.assignee
                        textFormat: Text.PlainText
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        color: Theme.secondaryLabel
                    }
                }
                Text {
                    id: meetingText
                    objectName: "itemMeeting"
                    visible: meta.hasMeeting
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(0, Math.min(implicitWidth, meta.room - (meta.hasAssignee ? assigneeRow.width + meta.spacing : 0)))
                    text: "· " + card.meetingTitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.tertiaryLabel
                }
            }
        }
    }
}
