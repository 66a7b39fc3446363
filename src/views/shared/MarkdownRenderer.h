#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <array>
#include <optional>

namespace tanvo {

// How one kind of element of a whole Markdown document looks. Sizes are in em (a fraction of
// the surrounding text size), margins and weights in CSS terms (pixels; 400 regular, 600
// semibold, 700 bold); an unset field keeps the renderer's default for that element.
struct MarkdownElementStyle {
    std::optional<double> fontScale;
    std::optional<int> weight;
    std::optional<int> marginTop;
    std::optional<int> marginBottom;
    // Extra space between the lines of a block, in em.
    std::optional<double> lineSpacing;

    bool operator==(const MarkdownElementStyle&) const = default;
};

// The style of a whole document: body text, strong text, the six heading levels, paragraphs and
// list items. Elements not named here (emphasis, code, links, quotes, code blocks, tables, rules)
// always take the renderer's defaults.
struct MarkdownDocumentStyle {
    MarkdownElementStyle body;
    MarkdownElementStyle strong;
    std::array<MarkdownElementStyle, 6> headings;
    MarkdownElementStyle paragraph;
    MarkdownElementStyle listItem;

    bool operator==(const MarkdownDocumentStyle&) const = default;
};

// The application's one Markdown renderer (cmark-gfm), for texts that come from transcripts,
// models and users: every character of the source is escaped, and only the renderer's own tags
// come out (bold, italic, strikethrough, inline code, underlined link text). Images are never
// loaded: an image shows its alternative text. Lists, quotes and spans nested deeper than
// `MarkdownBlocks::maximumNestingDepth` show as their plain text, and runs too long to wrap get
// break opportunities. Whole documents (headings, lists, code, tables,
// quotes) are laid out by `MarkdownView` over `MarkdownBlockModel`, whose links open through
// `openLink`: http, https and mailto addresses only.
class MarkdownRenderer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // One line with inline syntax only (block markers such as "# ", "> ", "1. " stay text) as
    // an HTML fragment; white space is kept as it is.
    Q_INVOKABLE static QString inlineHtml(const QString& line);

    // A light Markdown text line by line, as one rich-text document: every line feed starts a
    // line, a blank line is a small gap, a line starting "- " is a bullet row, every other line is
    // rendered inline; lines are 4 pixels apart.
    Q_INVOKABLE static QString lightDocumentHtml(const QString& text);
    // The same of the shown start of a long text (`LongTextBound::shownText`), closed by a line
    // that names the rest (`moreText`, nothing when empty) and, when `canShowMore`, a
    // "Show more" link whose address `isShowMoreLink` recognises.
    Q_INVOKABLE static QString boundedLightDocumentHtml(const QString& shownText, const QString& moreText, bool canShowMore);
    Q_INVOKABLE static bool isShowMoreLink(const QString& address);
    // That closing line alone (empty for an empty `moreText`), for other renderings of a cut text.
    static QString moreLineHtml(const QString& moreText, bool canShowMore);

    // A whole Markdown document (CommonMark with strikethrough, tables and task lists) as one
    // rich-text document: headings, paragraphs, bulleted and numbered lists, quotes, code blocks,
    // rules and tables, each element styled by `style` over the renderer's defaults, sizes
    // resolved against `surroundingPixelSize` (the text size of the view around it; the body's
    // own size is `bodyPixelSize`). Raw HTML in the source is shown as text.
    static QString documentHtml(const QString& markdown, const MarkdownDocumentStyle& style, int surroundingPixelSize);
    // The body text size of `style` around text of `surroundingPixelSize`.
    static int bodyPixelSize(const MarkdownDocumentStyle& style, int surroundingPixelSize);

    // The text with every ASCII punctuation character escaped by a backslash, so that inside a
    // Markdown text it reads as written (a title or name put into a fixed Markdown sentence).
    Q_INVOKABLE static QString escapedMarkdown(const QString& text);

    // Whether `address` is an http, https or mailto address, the only links a view opens.
    Q_INVOKABLE static bool isOpenableLink(const QString& address);
    // Opens an openable link with the desktop's handler (a mailto link with only its recipients,
    // subject, body, cc and bcc: `MarkdownBlocks::openableUrl`); any other address is refused.
    // True when it was handed on.
    Q_INVOKABLE static bool openLink(const QString& address);
};

}  // namespace tanvo
