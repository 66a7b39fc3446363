import QtQuick
import Tanvo.Views
import Tanvo.Views.Today

// The one place where the weekly digest card renders Markdown (the finished and the streaming
// digest), with the card's theme, through the shared renderer (escaped source, no remote
// images, links not followed); the body text is in the primary colour. Of a very long digest
// only the start is laid out, with "Show more".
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
    text: WeeklyDigestMarkdownTheme.boundedHtml(bound.shownText, bound.moreText, bound.canShowMore, markdown.baseFontSize)
    font.family: Theme.fontFamily
    font.pixelSize: WeeklyDigestMarkdownTheme.bodyPixelSize(markdown.baseFontSize)
    color: Theme.label
    selectionColor: Theme.alpha(Theme.indigo, 0.3)
    selectedTextColor: Theme.label
    onLinkActivated: function(link) {
        if (MarkdownRenderer.isShowMoreLink(link))
            bound.showMore()
    }

    // A digest of megabytes (a model that would not stop) is laid out only in part.
    LongTextBound {
        id: bound
        text: markdown.markdownText
    }
}
