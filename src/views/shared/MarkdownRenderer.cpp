/*
 * Turns Markdown into HTML that Qt's rich text can show, along three paths. A whole document goes
 * through cmark into a node tree that BlockRenderer walks once, appending to a single output
 * string and tracking the current indent and nesting depth as it goes. Light text is split at line
 * feeds, and each line passes through inlineHtml, which reads inline syntax only and falls back to
 * the verbatim line. The remaining functions build and recognise the "Show more" line, escape
 * plain text for use in Markdown, and open links after the address check in MarkdownBlocks.
 */
#include "views/shared/MarkdownRenderer.h"

#include "platform/Text.h"
#include "views/shared/MarkdownBlocks.h"
#include "views/shared/MarkdownTree.h"

#include <QDesktopServices>
#include <QRegularExpression>
#include <QtGlobal>
#include <QStringList>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <array>
#include <cstring>
#include <memory>
#include <QUrl>

namespace tanvo {

namespace {

// Source text as rich text: escaped, with break opportunities in runs too long to wrap.
QString escaped(const char* text)
{
    // A null literal becomes empty text. The break opportunities go in before escaping; the other
    // way round, one could land inside an entity such as &amp; and split it.
    return Text::withBreakOpportunities(QString::fromUtf8(text ? text : "")).toHtmlEscaped();
}

// The tags that open and close strong text: plain bold unless a document style asks for
// another weight.
struct InlineTags {
    // The two strings are always changed as a pair, so the closing tag matches the opening one.
    QString strongOpen = QStringLiteral("<b>");
    QString strongClose = QStringLiteral("</b>");
};

// `depth`: how many spans the children sit in; past the limit they show as their text.
void renderChildren(cmark_node* node, QString& out, const InlineTags& tags, int depth = 0);

// Calls itself through renderChildren. Only branches that descend raise the depth, so a chain of
// nested spans recurses a bounded number of times whatever the source holds.
void renderNode(cmark_node* node, QString& out, const InlineTags& tags, int depth)
{
    switch (cmark_node_get_type(node)) {
    case CMARK_NODE_TEXT:
    case CMARK_NODE_HTML_INLINE:
        // Raw HTML is shown as the text it is.
        out += escaped(cmark_node_get_literal(node));
        return;
    case CMARK_NODE_CODE:
        out += QStringLiteral("<code>") + escaped(cmark_node_get_literal(node)) + QStringLiteral("</code>");
        return;
    // A line end inside a paragraph is only a space between words; a hard break, below, is what
    // starts a new line.
    case CMARK_NODE_SOFTBREAK:
        out += QLatin1Char(' ');
        return;
    case CMARK_NODE_LINEBREAK:
        out += QStringLiteral("<br>");
        return;
    case CMARK_NODE_EMPH:
        out += QStringLiteral("<i>");
        renderChildren(node, out, tags, depth + 1);
        out += QStringLiteral("</i>");
        return;
    case CMARK_NODE_STRONG:
        out += tags.strongOpen;
        renderChildren(node, out, tags, depth + 1);
        out += tags.strongClose;
        return;
    // Underlined text only: the address is left out, so nothing rendered here can be clicked.
    case CMARK_NODE_LINK:
        out += QStringLiteral("<u>");
        renderChildren(node, out, tags, depth + 1);
        out += QStringLiteral("</u>");
        return;
    default:
        break;
    }
    // An extension's node type gets its value when the extension is registered, not at compile
    // time, so it can't be a case label and is recognised by name.
    if (std::strcmp(cmark_node_get_type_string(node), "strikethrough") == 0) {
        out += QStringLiteral("<s>");
        renderChildren(node, out, tags, depth + 1);
        out += QStringLiteral("</s>");
        return;
    }
    // Images (their alternative text), paragraphs and anything else: the children only.
    renderChildren(node, out, tags, depth + 1);
}

void renderChildren(cmark_node* node, QString& out, const InlineTags& tags, int depth)
{
    for (cmark_node* child = cmark_node_first_child(node); child; child = cmark_node_next(child)) {
        // The top call passes depth 0 and each enclosing node adds one. With a limit of 16, the
        // contents of the sixteenth nested span are handed over as plain text, and the recursion
        // ends there.
        if (depth >= MarkdownBlocks::maximumNestingDepth)
            out += MarkdownTree::plainTextHtml(child);
        else
            renderNode(child, out, tags, depth);
    }
}

// A line whose start would make a block (heading, quote, list, rule, fence) gets that start
// escaped, so only inline syntax is read.
QString withoutBlockStart(const QString& text)
{
    // Group by group: "# " to "###### ", a quote mark with or without a space, a bullet followed
    // by a space or the line's end, and a fence. The required space keeps "#tag" and "*word*" out,
    // so they reach the inline parser unchanged.
    static const QRegularExpression listOrHeading(QStringLiteral("^(#{1,6}(\\s|$)|>|[-+*](\\s|$)|(`{3,}|~{3,}))"));
    static const QRegularExpression numbered(QStringLiteral("^(\\d{1,9})([.)])(\\s|$)"));
    // The back reference demands the same character three times or more with only spaces between:
    // "***" and "_ _ _" match, "**bold**" doesn't.
    static const QRegularExpression rule(QStringLiteral("^([-*_])(\\s*\\1){2,}\\s*$"));
    static const QRegularExpression setext(QStringLiteral("^=+\\s*$"));
    if (listOrHeading.match(text).hasMatch() || rule.match(text).hasMatch() || setext.match(text).hasMatch())
        return QLatin1Char('\\') + text;
    // The backslash has to go after the digits, because only punctuation can be escaped: "3. x"
    // becomes "3\. x", while "\3. x" would show its backslash and still not escape the point.
    if (const auto match = numbered.match(text); match.hasMatch())
        return match.captured(1) + QLatin1Char('\\') + text.mid(match.captured(1).size());
    return text;
}

struct ParserDeleter {
    // Frees the parser only. The tree returned by cmark_parser_finish belongs to the caller and
    // has its own deleter.
    void operator()(cmark_parser* parser) const { cmark_parser_free(parser); }
};
struct NodeDeleter {
    // Frees the node with everything under it, so it is meant for the document root and not for
    // nodes met while walking.
    void operator()(cmark_node* node) const { cmark_node_free(node); }
};

// The renderer's own look of each styled element, before a document style changes it.
struct ResolvedStyle {
    // Factor of the surrounding text size, not of the enclosing element.
    double fontScale = 1.0;
    int weight = 400;
    int marginTop = 0;
    int marginBottom = 0;
    // In em of the surrounding text size; 0 adds no line spacing.
    double lineSpacing = 0.0;
};

// Each field is replaced on its own. A style that sets only the weight of heading 1 to 600 keeps
// the scale 1.5 and the margins 12 and 6.
ResolvedStyle resolved(ResolvedStyle base, const MarkdownElementStyle& style)
{
    base.fontScale = style.fontScale.value_or(base.fontScale);
    base.weight = style.weight.value_or(base.weight);
    base.marginTop = style.marginTop.value_or(base.marginTop);
    base.marginBottom = style.marginBottom.value_or(base.marginBottom);
    base.lineSpacing = style.lineSpacing.value_or(base.lineSpacing);
    return base;
}

// Index 0 is heading level 1. The fields are scale, weight, top margin, bottom margin and line
// spacing, in the order ResolvedStyle declares them.
constexpr std::array<ResolvedStyle, 6> defaultHeadings{{
    {1.5, 700, 12, 6, 0.0},
    {1.3, 700, 10, 4, 0.0},
    {1.15, 700, 8, 4, 0.0},
    {1.05, 700, 6, 2, 0.0},
    {1.0, 700, 6, 2, 0.0},
    {0.95, 700, 6, 2, 0.0},
}};
constexpr ResolvedStyle defaultParagraph{1.0, 400, 0, 8, 0.0};
constexpr ResolvedStyle defaultListItem{1.0, 400, 0, 3, 0.0};
constexpr int defaultStrongWeight = 700;
constexpr int quoteIndentPixels = 16;

bool hasTypeString(cmark_node* node, const char* name)
{
    return std::strcmp(cmark_node_get_type_string(node), name) == 0;
}

// Renders the blocks of a parsed document as rich text (the subset of HTML and CSS that Qt's
// text documents read), each styled block with explicit sizes so it needs no style sheet.
class BlockRenderer {
public:
    // Resolves the whole style once, so the walk only reads finished values. The surrounding size
    // is raised to at least 1 because every font size is a multiple of it.
    BlockRenderer(const MarkdownDocumentStyle& style, int surroundingPixelSize)
        : m_surrounding(qMax(1, surroundingPixelSize))
        , m_bodyScale(style.body.fontScale.value_or(1.0))
        , m_paragraph(resolved(withBodyScale(defaultParagraph), style.paragraph))
        , m_listItem(resolved(withBodyScale(defaultListItem), style.listItem))
    {
        // Headings start from their own defaults without the body scale, so a larger body leaves
        // them as they are: heading 1 at a surrounding size of 14 is 21 pixels for any body scale.
        for (std::size_t level = 0; level < defaultHeadings.size(); ++level)
            m_headings[level] = resolved(defaultHeadings[level], style.headings[level]);
        const int strongWeight = style.strong.weight.value_or(defaultStrongWeight);
        // At the default weight the short <b> tags stay; any other weight needs a span, as <b>
        // can't carry a number.
        if (strongWeight != defaultStrongWeight) {
            m_tags.strongOpen = QStringLiteral("<span style=\"font-weight:%1;\">").arg(strongWeight);
            m_tags.strongClose = QStringLiteral("</span>");
        }
    }

    // Serves one document per renderer: the output is not cleared, so a second call would return
    // the first document's HTML followed by the second's.
    QString render(cmark_node* document)
    {
        renderBlocks(document);
        return m_out;
    }

private:
    // Gives the base that an element's own style then overrides. The two scales don't multiply:
    // with body 1.1 and paragraph 1.2, paragraphs use 1.2, not 1.32.
    ResolvedStyle withBodyScale(ResolvedStyle base) const
    {
        base.fontScale = m_bodyScale;
        return base;
    }
    // Rounds to whole pixels and keeps at least 1, so a tiny scale can't produce a font size of 0.
    int pixels(double em) const { return qMax(1, qRound(m_surrounding * em)); }

    // Reads m_indent at the time of the call, so the indent must be set before the opening tag is
    // written. Only headings ask for the weight.
    QString css(const ResolvedStyle& style, bool withWeight) const
    {
        QString text = QStringLiteral("margin-top:%1px; margin-bottom:%2px; margin-left:%3px; font-size:%4px;")
                           .arg(style.marginTop)
                           .arg(style.marginBottom)
                           .arg(m_indent)
                           .arg(pixels(style.fontScale));
        if (withWeight)
            text += QStringLiteral(" font-weight:%1;").arg(style.weight);
        // Measured against the surrounding size, not the block's own: 0.3 em at 14 gives 4.2, so 4
        // pixels. The line-distance type makes Qt add this between lines instead of taking it as
        // the line's height. Anything that rounds to 0 is left out.
        if (const int spacing = qRound(m_surrounding * style.lineSpacing); spacing > 0)
            text += QStringLiteral(" line-height:%1px; -qt-line-height-type:line-distance;").arg(spacing);
        return text;
    }

    void inlineContent(cmark_node* node) { renderChildren(node, m_out, m_tags); }

    // Lists and quotes deeper than the limit show as their text: the rendering recurses once per
    // level, and Qt lays out an indent per level.
    bool isAtDepthLimit() const { return m_quoteDepth + m_listDepth >= MarkdownBlocks::maximumNestingDepth; }

    void renderBlocks(cmark_node* parent)
    {
        for (cmark_node* node = cmark_node_first_child(parent); node; node = cmark_node_next(node))
            renderBlock(node);
    }

    void renderBlock(cmark_node* node)
    {
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_PARAGRAPH:
            m_out += QStringLiteral("<p style=\"") + css(m_paragraph, false) + QStringLiteral("\">");
            inlineContent(node);
            m_out += QStringLiteral("</p>");
            return;
        case CMARK_NODE_HEADING: {
            // The level indexes a six-element array just below, hence the bounds.
            const int level = qBound(1, cmark_node_get_heading_level(node), 6);
            m_out += QStringLiteral("<p style=\"") + css(m_headings[std::size_t(level - 1)], true) + QStringLiteral("\">");
            inlineContent(node);
            m_out += QStringLiteral("</p>");
            return;
        }
        case CMARK_NODE_LIST:
        case CMARK_NODE_BLOCK_QUOTE:
            // Tested before the depth is raised, and quotes and lists share one count: ten quotes
            // around six lists already reach 16, and the next quote or list becomes one paragraph
            // of text.
            if (isAtDepthLimit()) {
                m_out += QStringLiteral("<p style=\"") + css(m_paragraph, false) + QStringLiteral("\">")
                       + MarkdownTree::plainTextHtml(node) + QStringLiteral("</p>");
                return;
            }
            if (cmark_node_get_type(node) == CMARK_NODE_LIST) {
                renderList(node);
                return;
            }
            // A quote has no element of its own. Its blocks are written as usual with 16 pixels
            // more left margin, so two nested quotes indent by 32. Indent and depth must be
            // restored afterwards, or every later block would stay shifted.
            m_indent += quoteIndentPixels;
            ++m_quoteDepth;
            renderBlocks(node);
            --m_quoteDepth;
            m_indent -= quoteIndentPixels;
            return;
        case CMARK_NODE_CODE_BLOCK:
        case CMARK_NODE_HTML_BLOCK: {
            // Code and raw HTML are shown as their text, line by line.
            QString literal = escaped(cmark_node_get_literal(node));
            // The literal ends with a line feed, which would show as an empty last line.
            while (literal.endsWith(QLatin1Char('\n')))
                literal.chop(1);
            const bool code = cmark_node_get_type(node) == CMARK_NODE_CODE_BLOCK;
            // Both forms keep spaces and line ends. The paragraph form opens its style attribute
            // with white-space, and css() continues inside the same quotes.
            m_out += QLatin1String(code ? "<pre style=\"" : "<p style=\"white-space:pre-wrap; ") + css(m_paragraph, false)
                   + QStringLiteral("\">") + literal + QLatin1String(code ? "</pre>" : "</p>");
            return;
        }
        case CMARK_NODE_THEMATIC_BREAK:
            m_out += QStringLiteral("<hr>");
            return;
        default:
            break;
        }
        // Tables come from an extension, so they too are told apart by name after the switch.
        if (hasTypeString(node, "table")) {
            renderTable(node);
            return;
        }
        // Anything else keeps its text.
        m_out += QStringLiteral("<p style=\"") + css(m_paragraph, false) + QStringLiteral("\">");
        inlineContent(node);
        m_out += QStringLiteral("</p>");
    }

    void renderList(cmark_node* list)
    {
        const bool ordered = cmark_node_get_list_type(list) == CMARK_ORDERED_LIST;
        // Built before the depth is raised, so 0 means an outermost list. Only that one gets the
        // paragraph's bottom margin; a nested list would otherwise leave a gap in the middle of
        // its parent.
        const QString margins = QStringLiteral("margin-top:0px; margin-bottom:%1px; margin-left:%2px;")
                                    .arg(m_listDepth == 0 ? m_paragraph.marginBottom : 0)
                                    .arg(m_indent);
        // The start number is kept, so a list that begins at 3 shows 3.
        m_out += ordered ? QStringLiteral("<ol start=\"%1\" style=\"%2\">").arg(cmark_node_get_list_start(list)).arg(margins)
                         : QStringLiteral("<ul style=\"%1\">").arg(margins);
        ++m_listDepth;
        for (cmark_node* item = cmark_node_first_child(list); item; item = cmark_node_next(item))
            renderItem(item);
        --m_listDepth;
        m_out += ordered ? QStringLiteral("</ol>") : QStringLiteral("</ul>");
    }

    // A list item's paragraphs run on in the item (a line break between two); a nested list
    // follows inside it; other blocks show their text.
    void renderItem(cmark_node* item)
    {
        const int savedIndent = m_indent;
        // The enclosing <ol> or <ul> already carries the indent, so the item and lists nested in
        // it start from 0; adding it again would push them further right at each level. The saved
        // value is put back at the end for the blocks after the list.
        m_indent = 0;
        m_out += QStringLiteral("<li style=\"") + css(m_listItem, false) + QStringLiteral("\">");
        if (hasTypeString(item, "tasklist"))
            m_out += cmark_gfm_extensions_get_tasklist_item_checked(item) ? QStringLiteral("\u2611 ") : QStringLiteral("\u2610 ");
        bool first = true;
        for (cmark_node* child = cmark_node_first_child(item); child; child = cmark_node_next(child)) {
            // A nested list starts its own lines, so it takes no break and leaves `first` alone.
            // At the depth limit the same node falls through and is treated like a text block,
            // with a break before it.
            if (cmark_node_get_type(child) == CMARK_NODE_LIST && !isAtDepthLimit()) {
                renderList(child);
                continue;
            }
            if (!first)
                m_out += QStringLiteral("<br>");
            first = false;
            // The line ends are replaced after escaping; replaced earlier, the <br> tags would
            // themselves be escaped and show as text.
            if (cmark_node_get_type(child) == CMARK_NODE_CODE_BLOCK || cmark_node_get_type(child) == CMARK_NODE_HTML_BLOCK)
                m_out += escaped(cmark_node_get_literal(child)).trimmed().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
            else if (cmark_node_get_type(child) == CMARK_NODE_LIST)
                m_out += MarkdownTree::plainTextHtml(child);  // nested past the limit
            else
                inlineContent(child);
        }
        m_out += QStringLiteral("</li>");
        m_indent = savedIndent;
    }

    void renderTable(cmark_node* table)
    {
        // The font size is set on the table itself, from the paragraph's scale, since its cells
        // are written without any style.
        m_out += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\" style=\"border-collapse:collapse; margin-top:0px; "
                                "margin-bottom:%1px; margin-left:%2px; font-size:%3px;\">")
                     .arg(m_paragraph.marginBottom)
                     .arg(m_indent)
                     .arg(pixels(m_paragraph.fontScale));
        for (cmark_node* row = cmark_node_first_child(table); row; row = cmark_node_next(row)) {
            const bool header = cmark_gfm_extensions_get_table_row_is_header(row);
            m_out += QStringLiteral("<tr>");
            for (cmark_node* cell = cmark_node_first_child(row); cell; cell = cmark_node_next(cell)) {
                m_out += header ? QStringLiteral("<th>") : QStringLiteral("<td>");
                inlineContent(cell);
                m_out += header ? QStringLiteral("</th>") : QStringLiteral("</td>");
            }
            m_out += QStringLiteral("</tr>");
        }
        m_out += QStringLiteral("</table>");
    }

    int m_surrounding;
    // Must stay declared before m_paragraph and m_listItem: members are initialised in declaration
    // order, and both call withBodyScale, which reads it.
    double m_bodyScale;
    ResolvedStyle m_paragraph;
    ResolvedStyle m_listItem;
    std::array<ResolvedStyle, 6> m_headings;
    InlineTags m_tags;
    QString m_out;
    // Left margin in pixels for the next block: 16 for each open quote, and 0 inside a list item.
    int m_indent = 0;
    int m_listDepth = 0;
    int m_quoteDepth = 0;
};

}  // namespace

QString MarkdownRenderer::inlineHtml(const QString& line)
{
    // Leading blanks are cut off first and put back in front of the result. Left in place, four
    // spaces would make the line a code block, and withoutBlockStart, whose patterns are anchored
    // at the start, would miss a marker behind them.
    qsizetype start = 0;
    while (start < line.size() && (line.at(start) == QLatin1Char(' ') || line.at(start) == QLatin1Char('\t')))
        ++start;
    const QString leading = Text::withBreakOpportunities(line.left(start)).toHtmlEscaped();
    const QString rest = line.mid(start);
    if (rest.isEmpty())
        return leading;

    // Anything but one paragraph means the parse did not read the line as inline text: shown
    // verbatim, so no line is ever lost.
    const std::optional<QString> html = MarkdownBlocks::singleParagraphHtml(withoutBlockStart(rest), MarkdownInlineTags::plain);
    if (!html)
        return Text::withBreakOpportunities(line).toHtmlEscaped();
    return leading + *html;
}

// Every line stands alone, so syntax that spans lines, such as a fence, has no effect. Empty text
// still gives one line, and so one small spacer paragraph.
QString MarkdownRenderer::lightDocumentHtml(const QString& text)
{
    QString html;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        // Trimming also removes a carriage return, so a line that holds one is excluded here and
        // goes through inlineHtml like any other text.
        if (line.trimmed().isEmpty() && !line.contains(QLatin1Char('\r')))
            html += QStringLiteral("<p style=\"margin-top:0; margin-bottom:0; font-size:6px;\">&nbsp;</p>");
        else if (line.startsWith(QStringLiteral("- ")))
            html += QStringLiteral("<ul style=\"margin-top:0; margin-bottom:4px; margin-left:4px; -qt-list-indent:1;\"><li style=\"white-space:pre-wrap;\">")
                  + inlineHtml(line.mid(2)) + QStringLiteral("</li></ul>");
        else
            html += QStringLiteral("<p style=\"margin-top:0; margin-bottom:4px; white-space:pre-wrap;\">") + inlineHtml(line)
                  + QStringLiteral("</p>");
    }
    return html;
}

namespace {
// An address for the view alone. Its scheme is not among those that openLink accepts, so the view
// has to recognise it with isShowMoreLink.
const QString showMoreAddress = QStringLiteral("tanvo:show-more");
}

QString MarkdownRenderer::boundedLightDocumentHtml(const QString& shownText, const QString& moreText, bool canShowMore)
{
    return lightDocumentHtml(shownText) + moreLineHtml(moreText, canShowMore);
}

// An empty text gives no line at all, even when more could be shown. The text is escaped, not read
// as Markdown.
QString MarkdownRenderer::moreLineHtml(const QString& moreText, bool canShowMore)
{
    if (moreText.isEmpty())
        return QString();
    QString html = QStringLiteral("<p style=\"margin-top:4px; margin-bottom:0;\"><i>") + moreText.toHtmlEscaped() + QStringLiteral("</i>");
    if (canShowMore)
        html += QStringLiteral(" <a href=\"") + showMoreAddress + QStringLiteral("\">Show more</a>");
    return html + QStringLiteral("</p>");
}

bool MarkdownRenderer::isShowMoreLink(const QString& address)
{
    return address == showMoreAddress;
}

// The same clamping and rounding as BlockRenderer applies to the body scale: 13 with a scale of
// 1.1 is 14.3, so 14. A scale set on paragraphs alone doesn't count here.
int MarkdownRenderer::bodyPixelSize(const MarkdownDocumentStyle& style, int surroundingPixelSize)
{
    return qMax(1, qRound(qMax(1, surroundingPixelSize) * style.body.fontScale.value_or(1.0)));
}

QString MarkdownRenderer::documentHtml(const QString& markdown, const MarkdownDocumentStyle& style, int surroundingPixelSize)
{
    // Has to come before the lookups below: an extension that isn't registered isn't found and is
    // skipped silently, and its syntax would then show as ordinary text. Attaching in turn has to
    // precede feeding.
    MarkdownTree::registerExtensions();
    std::unique_ptr<cmark_parser, ParserDeleter> parser(cmark_parser_new(CMARK_OPT_DEFAULT));
    for (const char* name : {"strikethrough", "table", "tasklist"})
        if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser.get(), extension);
    // The parser takes bytes, so the length passed on is that of the UTF-8 form, which differs
    // from the QString's size as soon as the text leaves ASCII.
    const QByteArray source = markdown.toUtf8();
    cmark_parser_feed(parser.get(), source.constData(), std::size_t(source.size()));
    std::unique_ptr<cmark_node, NodeDeleter> document(cmark_parser_finish(parser.get()));
    // Without a tree the source is shown escaped, with its line ends kept.
    if (!document)
        return QStringLiteral("<p style=\"white-space:pre-wrap;\">") + markdown.toHtmlEscaped() + QStringLiteral("</p>");
    return BlockRenderer(style, surroundingPixelSize).render(document.get());
}

QString MarkdownRenderer::escapedMarkdown(const QString& text)
{
    QString out;
    // Room for the worst case, where every character is punctuation and doubles.
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
        const ushort code = c.unicode();
        // The four runs of ASCII punctuation, between which lie the digits and letters. Markdown
        // lets exactly these be escaped, and a backslash before anything else would itself show.
        // "a*b" becomes "a\*b"; spaces, line ends and non-ASCII characters pass unchanged.
        const bool punctuation = (code >= 0x21 && code <= 0x2F) || (code >= 0x3A && code <= 0x40) || (code >= 0x5B && code <= 0x60)
                                 || (code >= 0x7B && code <= 0x7E);
        if (punctuation)
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

bool MarkdownRenderer::isOpenableLink(const QString& address)
{
    return MarkdownBlocks::isOpenableLink(address);
}

bool MarkdownRenderer::openLink(const QString& address)
{
    // Opens the address that openableUrl returns, not the one passed in, since a mailto link is
    // rebuilt there. The result is false both for a refused address and when the desktop fails to
    // open it.
    const std::optional<QUrl> url = MarkdownBlocks::openableUrl(address);
    return url && QDesktopServices::openUrl(*url);
}

}  // namespace tanvo
