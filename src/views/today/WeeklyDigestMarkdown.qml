import QtQuick
import Tanvo.Views
import Tanvo.Views.Today

// The one place where the weekly digest card renders Markdown (the finished and the streaming
// digest), with the card's theme: body text at 0.95 of the surrounding size in the primary
// colour, through the shared renderer (escaped source, no remote images).
TextEdit {
    id: markdown
    objectName: "digestMarkdown"
    property string markdownText
    property int baseFontSize: Theme.fontBody
    property bool selectable: true

    readOnly: true
    selectByMouse: markdown.selectable
    activeFocusOnPress: markdown.selectable
    wrapMode: TextEdit.Wrap
    textFormat: TextEdit.RichText
    text: MarkdownRenderer.lightDocumentHtml(markdown.markdownText)
    font.family: Theme.fontFamily
    font.pixelSize: Math.round(markdown.baseFontSize * WeeklyDigestMarkdownTheme.bodyScale)
    color: Theme.label
    selectionColor: Theme.alpha(Theme.indigo, 0.3)
    selectedTextColor: Theme.label
}
