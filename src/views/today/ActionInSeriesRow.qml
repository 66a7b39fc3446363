import QtQuick
import Tanvo.Views

// An action item of one meeting of a recurring series, read-only: its completion mark, its text
// (struck through when done), the meeting's place in the series and the assignee.
Item {
    id: row
    objectName: "actionInSeriesRow"
    property string itemDescription
    property bool isCompleted: false
    property string seriesText
    property string assignee

    implicitWidth: 320
    implicitHeight: Math.max(mark.implicitHeight, texts.implicitHeight)
    Icon {
        id: mark
        name: row.isCompleted ? "checkmark.circle.fill" : "circle"
        color: row.isCompleted ? Theme.systemGreen : Theme.secondaryLabel
    }
    Column {
        id: texts
        anchors.left: mark.right
        anchors.leftMargin: 8
        anchors.right: parent.right
        spacing: 2
        Text {
            objectName: "seriesItemText"
            width: parent.width
            text: row.itemDescription
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            font.strikeout: row.isCompleted
            color: Theme.label
        }
        Row {
            spacing: 6
            Text {
                text: row.seriesText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption2
                color: Theme.systemBlue
            }
            Text {
                visible: row.assignee.length > 0
                text: row.assignee
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption2
                color: Theme.secondaryLabel
            }
        }
    }
}
