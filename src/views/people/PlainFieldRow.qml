import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// A labelled borderless one-line field of a detail page: a symbol, the label above the text.
// `edited` runs at every change the user makes, `submitted` on Return.
Row {
    id: fieldRow
    property string symbol
    property string label
    property string placeholder
    property string text
    property int symbolWidth: 18
    property int symbolSize: Theme.fontBody
    property bool upperCaseLabel: false
    signal edited(string text)
    signal submitted()
    spacing: fieldRow.symbolWidth > 18 ? 12 : 10

    Item {
        width: fieldRow.symbolWidth
        height: column.height
        Icon {
            anchors.centerIn: parent
            name: fieldRow.symbol
            size: fieldRow.symbolSize
            color: Theme.secondaryLabel
        }
    }
    Column {
        id: column
        width: fieldRow.width - fieldRow.symbolWidth - fieldRow.spacing
        spacing: 2
        Text {
            text: fieldRow.upperCaseLabel ? fieldRow.label.toUpperCase() : fieldRow.label
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: fieldRow.upperCaseLabel ? 9 : Theme.fontCaption
            font.weight: Font.DemiBold
            font.letterSpacing: fieldRow.upperCaseLabel ? 0.6 : 0
            color: fieldRow.upperCaseLabel ? Theme.tertiaryLabel : Theme.secondaryLabel
        }
        TextField {
            id: input
            objectName: "fieldInput"
            width: parent.width
            padding: 0
            leftPadding: 0
            rightPadding: 0
            background: null
            text: fieldRow.text
            placeholderText: fieldRow.placeholder
            placeholderTextColor: Theme.tertiaryLabel
            color: Theme.label
            font.family: Theme.fontFamily
            font.pixelSize: fieldRow.upperCaseLabel ? Theme.fontSubheadline : Theme.fontBody
            onTextEdited: fieldRow.edited(input.text)
            onAccepted: fieldRow.submitted()
        }
    }
}
