import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// A plain-text writing surface kept in step with `text`: typing writes the whole text back at
// once; a change from outside replaces the text and keeps the selection within the new text.
ScrollView {
    id: editor
    property string text
    readonly property alias textArea: area

    TextArea {
        id: area
        objectName: "editorArea"
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        selectByMouse: true
        persistentSelection: true
        leftPadding: 20
        rightPadding: 20
        topPadding: 20
        bottomPadding: 20
        font.family: Theme.fontFamily
        font.pixelSize: 14
        color: Theme.label
        background: null
        Component.onCompleted: area.text = editor.text
        onTextChanged: {
            if (area.text !== editor.text)
                editor.text = area.text
        }
    }

    onTextChanged: {
        if (area.text === editor.text)
            return
        const start = area.selectionStart
        const end = area.selectionEnd
        area.text = editor.text
        area.select(Math.min(start, area.length), Math.min(end, area.length))
    }
}
