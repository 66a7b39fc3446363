import QtQuick
import Tanvo.Views
import Tanvo.Views.Today

// The one place where the weekly digest card renders Markdown (the finished and the streaming
// digest): the application's Markdown view with the card's theme, its body text a little smaller
// than the card's. Of a very long digest only the start is laid out, with "Show more".
MarkdownView {
    id: digest
    objectName: "digestMarkdown"
    property alias markdownText: digest.markdown

    theme: WeeklyDigestMarkdownTheme
    fontSize: WeeklyDigestMarkdownTheme.bodyPixelSize(Theme.fontBody)
}
