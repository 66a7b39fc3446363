import QtQuick
import Tanvo.Views

// A model's Markdown (a draft body, a change narrative) through the shared block renderer:
// headings, numbered and bulleted lists, task boxes, quotes, code and tables as formatted,
// selectable blocks. The one place of this module that renders Markdown.
MarkdownView {
    accentColor: Theme.violet
}
