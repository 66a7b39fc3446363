import QtQuick
import Tanvo.Views

// A decision of a continuity card: the seal, the description and who made it.
Row {
    id: row
    required property string description
    required property string madeBy
    spacing: 8

    Icon {
        name: "checkmark.seal.fill"
        size: Theme.fontCaption
        color: Theme.sky
    }
    Column {
        width: row.width - 8 - Theme.fontCaption
        spacing: 2
        Text {
            objectName: "continuityDecisionText"
            width: parent.width
            wrapMode: Text.Wrap
            text: row.description
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSubheadline
            color: Theme.label
        }
        Text {
            objectName: "continuityDecisionMadeBy"
            visible: row.madeBy.length > 0
            text: "by " + row.madeBy
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption2
            color: Theme.tertiaryLabel
        }
    }
}
