import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.ActionItems
import Tanvo.Views.Projects

// An open action item of a linked meeting: the shared editable action item row, with the line
// that names the meeting it comes from, whose edits change the meeting's items directly, and a
// round button that opens that meeting.
Item {
    id: row
    property string meetingID
    property string itemID
    property color accent: Theme.indigo
    signal openMeeting()

    implicitHeight: Math.max(itemRow.implicitHeight, openButton.implicitHeight + 6)

    RowLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 8
        MacActionItemRow {
            id: itemRow
            objectName: "meetingTaskItemRow"
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            meetingID: row.meetingID
            itemID: row.itemID
            showMeetingContext: true
            accent: row.accent
        }
        AbstractButton {
            id: openButton
            objectName: "openSourceMeetingButton"
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 6
            padding: 6
            hoverEnabled: true
            ToolTip.visible: openButton.hovered && Window.window !== null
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
