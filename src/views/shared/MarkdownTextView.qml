import QtQuick
import Tanvo.Views

// A text shown as light Markdown line by line (bold speaker labels, inline emphasis, bullets),
// rendered by the shared Markdown renderer and selectable.
TextEdit {
    id: markdown
    property string markdownText

    readOnly: true
    selectByMouse: true
    wrapMode: TextEdit.Wrap
    textFormat: TextEdit.RichText
    text: MarkdownRenderer.lightDocumentHtml(markdown.markdownText)
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontBody
    color: Theme.label
    selectionColor: Theme.alpha(Theme.indigo, 0.3)
    selectedTextColor: Theme.label
}
