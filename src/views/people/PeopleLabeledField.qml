import QtQuick
import Tanvo.Views

// A field of the add sheets: the title in upper case above a bordered one-line text field.
Column {
    id: field
    property string title
    property string placeholder
    property alias text: input.text
    property alias input: input
    signal accepted()
    spacing: 4

    Text {
        text: field.title.toUpperCase()
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption2
        font.weight: Font.DemiBold
        font.letterSpacing: 0.6
        color: Theme.secondaryLabel
    }
    ThemedTextField {
        id: input
        objectName: "fieldInput"
        width: field.width
        placeholderText: field.placeholder
        onAccepted: field.accepted()
    }
}
