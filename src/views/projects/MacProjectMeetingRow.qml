import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Projects

// One linked meeting: date badge, title, length, open items, decisions and summary. A click
// opens it; the ellipsis menu opens it or unlinks it from the project.
AbstractButton {
    id: row
    property string title
    property string dayText
    property string monthText
    property string durationText
    property string openText
    property string decisionsText
    property string summary
    property color accent: Theme.indigo
    readonly property bool isHovering: row.hovered
    signal unlink()

    hoverEnabled: true
    padding: 12
    contentItem: RowLayout {
        spacing: 12
        Rectangle {
            objectName: "dateBadge"
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 44
            Layout.preferredHeight: badge.implicitHeight + 12
            radius: 8
            color: Theme.alpha(row.accent, 0.12)
            Column {
                id: badge
                anchors.centerIn: parent
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: row.dayText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontTitle3
                    font.weight: Font.Bold
                    color: Theme.label
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: row.monthText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption2
                    font.weight: Font.DemiBold
                    color: Theme.secondaryLabel
                }
            }
        }
        Column {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 4
            Text {
                objectName: "meetingTitle"
                width: parent.width
                text: row.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSubheadline + 1
                font.weight: Font.Medium
                color: Theme.label
            }
            Row {
                spacing: 8
                ProjectCountLabel {
                    objectName: "durationLabel"
                    visible: row.durationText.length > 0
                    symbol: "waveform"
                    title: row.durationText
                    tint: Theme.tertiaryLabel
                }
                ProjectCountLabel {
                    objectName: "openItemsLabel"
                    visible: row.openText.length > 0
                    symbol: "checklist"
                    title: row.openText
                    tint: Theme.indigo
                }
                ProjectCountLabel {
                    objectName: "decisionsLabel"
                    visible: row.decisionsText.length > 0
                    symbol: "checkmark.seal"
                    title: row.decisionsText
                    tint: Theme.tertiaryLabel
                }
            }
            Text {
                objectName: "meetingSummary"
                width: parent.width
                visible: row.summary.length > 0
                text: row.summary
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                color: Theme.secondaryLabel
            }
        }
        Icon {
            name: "chevron.right"
            size: Theme.fontCaption
            color: Theme.tertiaryLabel
        }
        AbstractButton {
            id: menuButton
            objectName: "meetingRowMenuButton"
            padding: 6
            onClicked: rowMenu.popup(menuButton, 0, menuButton.height + 2)
            contentItem: Icon { name: "ellipsis"; color: Theme.secondaryLabel }
            MacMenu {
                id: rowMenu
                objectName: "meetingRowMenu"
                ProjectMenuItem {
                    objectName: "openMeetingItem"
                    text: "Open Meeting"
                    symbol: "arrow.up.right.square"
                    onTriggered: row.clicked()
                }
                MenuSeparator {}
                ProjectMenuItem {
                    objectName: "unlinkMeetingItem"
                    text: "Unlink from Project"
                    symbol: "link.badge.minus"
                    isDestructive: true
                    onTriggered: row.unlink()
                }
            }
        }
    }
    background: Rectangle {
        radius: 10
        color: row.isHovering ? Theme.alpha(row.accent, 0.08) : Theme.cardBackground
        border.width: 0.5
        border.color: row.isHovering ? Theme.alpha(row.accent, 0.3) : "transparent"
        Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.InOutQuad } }
    }
}
