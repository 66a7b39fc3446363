import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Projects

// An open action item of a linked meeting: its check button, text, meeting and details, and a
// round button that opens the meeting it comes from.
Item {
    id: row
    property string itemDescription
    property string meetingTitle
    property string assignee
    property string dueText
    property string priorityText
    property string priorityColor
    property color accent: Theme.indigo
    signal toggle()
    signal openMeeting()

    implicitHeight: Math.max(card.implicitHeight, openButton.implicitHeight + 6)

    RowLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 8
        Rectangle {
            id: card
            Layout.fillWidth: true
            implicitHeight: content.implicitHeight + 20
            radius: 10
            color: Theme.cardBackground
            RowLayout {
                id: content
                x: 10
                y: 10
                width: card.width - 20
                spacing: 10
                AbstractButton {
                    objectName: "meetingTaskCheckButton"
                    Layout.alignment: Qt.AlignTop
                    onClicked: row.toggle()
                    contentItem: Icon { name: "circle"; size: Theme.fontSubheadline + 3; color: Theme.secondaryLabel }
                }
                Column {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        objectName: "meetingTaskText"
                        width: parent.width
                        text: row.itemDescription
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSubheadline + 1
                        color: Theme.label
                    }
                    Row {
                        spacing: 8
                        ProjectCountLabel {
                            symbol: "calendar"
                            title: row.meetingTitle
                            tint: Theme.tertiaryLabel
                        }
                        ProjectCountLabel {
                            visible: row.assignee.length > 0
                            symbol: "person.fill"
                            title: row.assignee
                            tint: Theme.tertiaryLabel
                        }
                        ProjectCountLabel {
                            visible: row.dueText.length > 0
                            symbol: "calendar"
                            title: row.dueText
                            tint: Theme.tertiaryLabel
                        }
                        Text {
                            text: row.priorityText
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption2
                            font.weight: Font.DemiBold
                            color: Theme.fromHex(row.priorityColor)
                        }
                    }
                }
            }
        }
        AbstractButton {
            id: openButton
            objectName: "openSourceMeetingButton"
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 6
            padding: 6
            hoverEnabled: true
            ToolTip.visible: openButton.hovered
            ToolTip.text: "Open source meeting"
            onClicked: row.openMeeting()
            contentItem: Icon {
                name: "arrow.up.right.square"
                size: 13
                font.weight: Font.Medium
                color: row.accent
            }
            background: Rectangle {
                radius: width / 2
                color: Theme.alpha(row.accent, 0.12)
            }
        }
    }
}
