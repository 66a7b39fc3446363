import QtQuick
import Tanvo.Views

// A text shown as light Markdown line by line (bold speaker labels, inline emphasis, bullets),
// rendered by the shared Markdown renderer and selectable. Of a very long text (a transcript of
// megabytes) only the start is laid out; its last line names the rest, with "Show more".
TextEdit {
    id: markdown
    property string markdownText
    readonly property alias bound: bound

    readOnly: true
    selectByMouse: true
    wrapMode: TextEdit.Wrap
    textFormat: TextEdit.RichText
    text: MarkdownRenderer.boundedLightDocumentHtml(bound.shownText, bound.moreText, bound.canShowMore)
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontBody
    color: Theme.label
    selectionColor: Theme.alpha(Theme.indigo, 0.3)
    selectedTextColor: Theme.label
    onLinkActivated: function(link) {
        if (MarkdownRenderer.isShowMoreLink(link))
            bound.showMore()
    }

    LongTextBound {
        id: bound
        text: markdown.markdownText
        shownLength: 100000
        maximumLength: 400000
    }
    HoverHandler {
        cursorShape: markdown.hoveredLink !== "" ? Qt.PointingHandCursor : (markdown.selectByMouse ? Qt.IBeamCursor : Qt.ArrowCursor)
    }
}
