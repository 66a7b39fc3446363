import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// A follow-up suggestion: the reason's symbol in the priority's colour, the meeting's title, the
// reason, the counts of related items and deadlines, the suggested date and a chevron.
AbstractButton {
    id: row
    objectName: "suggestionRow"
    property string title
    property string reasonTitle
    property string reasonSymbol
    // "high", "medium" or "low".
    property string priority: "low"
    property string actionsText
    property string deadlinesText
    property string dateText
    readonly property color priorityColor: row.priority === "high" ? Theme.systemRed
                                          : row.priority === "medium" ? Theme.systemOrange : Theme.systemBlue

    padding: 0
    topPadding: 4
    bottomPadding: 4
    implicitWidth: 360
    implicitHeight: texts.implicitHeight + 8
    background: Item {}
    contentItem: Item {
        Icon {
            id: reason
            objectName: "suggestionReasonIcon"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: 32
            name: row.reasonSymbol
            size: Theme.fontTitle3 + 2
            color: row.priorityColor
        }
        Column {
            id: texts
            anchors.left: reason.right
            anchors.leftMargin: 12
            anchors.right: date.visible ? date.left : chevron.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Text {
                objectName: "suggestionTitle"
                width: parent.width
                text: row.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBody
                font.weight: Font.Medium
                color: Theme.label
            }
            Text {
                text: row.reasonTitle
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                color: Theme.secondaryLabel
            }
            Row {
                spacing: 8
                Row {
                    visible: row.actionsText.length > 0
                    spacing: 3
                    Icon { anchors.verticalCenter: parent.verticalCenter; name: "checklist"; size: Theme.fontCaption2; color: Theme.systemOrange }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.actionsText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption2
                        color: Theme.systemOrange
                    }
                }
                Row {
                    visible: row.deadlinesText.length > 0
                    spacing: 3
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "calendar.badge.exclamationmark"
                        size: Theme.fontCaption2
                        color: Theme.systemRed
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.deadlinesText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption2
                        color: Theme.systemRed
                    }
                }
            }
        }
        Column {
            id: date
            objectName: "suggestionDate"
            anchors.right: chevron.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            visible: row.dateText.length > 0
            spacing: 2
            Text {
                anchors.right: parent.right
                text: row.dateText
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                font.weight: Font.Medium
                color: row.priorityColor
            }
            Text {
                anchors.right: parent.right
                text: "suggested"
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption2
                color: Theme.secondaryLabel
            }
        }
        Icon {
            id: chevron
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron.right"
            size: Theme.fontCaption
            color: Theme.secondaryLabel
        }
    }
}
