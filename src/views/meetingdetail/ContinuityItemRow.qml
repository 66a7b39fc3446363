import QtQuick
import Tanvo.Views

// An action item of a continuity card: a check mark (done) or an empty circle in the tint, the
// description (struck through when done) and the assignee under it. Done is the card's flag, not
// the item's own state.
Row {
    id: row
    required property string description
    required property string assignee
    property bool isDone: false
    property color tint: Theme.indigo
    spacing: 8

    Icon {
        name: row.isDone ? "checkmark.circle.fill" : "circle"
        size: Theme.fontCaption
        color: row.tint
    }
    Column {
        width: row.width - 8 - Theme.fontCaption
        spacing: 2
        Text {
            objectName: "continuityItemText"
            width: parent.width
            wrapMode: Text.Wrap
            text: row.description
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSubheadline
            font.strikeout: row.isDone
            color: row.isDone ? Theme.secondaryLabel : Theme.label
        }
        Text {
            visible: row.assignee.length > 0
            width: parent.width
            wrapMode: Text.Wrap
            text: row.assignee
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption2
            color: Theme.tertiaryLabel
        }
    }
}
