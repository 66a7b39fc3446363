import QtQuick
import Tanvo.Views

// A model's Markdown (a draft body, a change narrative) as formatted, selectable text through the
// shared renderer. The one place of this module that renders Markdown.
TextEdit {
    id: markdown
    property string markdownText

    readOnly: true
    selectByMouse: true
    wrapMode: TextEdit.Wrap
    textFormat: TextEdit.RichText
    text: MarkdownRenderer.boundedLightDocumentHtml(bound.shownText, bound.moreText, bound.canShowMore)
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontBody
    color: Theme.label
    selectionColor: Theme.alpha(Theme.violet, 0.3)
    selectedTextColor: Theme.label
    onLinkActivated: function(link) {
        if (MarkdownRenderer.isShowMoreLink(link))
            bound.showMore()
    }

    // A model's text of megabytes is laid out only in part.
    LongTextBound {
        id: bound
        text: markdown.markdownText
    }
}
