#pragma once

// GitHub-flavoured Markdown (cmark-gfm with its table, strikethrough, autolink and task-list
// extensions) turned into a flat list of blocks that a view lays out one under the other:
// paragraphs, headings, code blocks, tables and rules, each carrying how deep it sits in lists
// and quotes. Inline content becomes a small rich-text fragment built from escaped source text
// and the renderer's own tags only: bold, italic, strikethrough, inline code and links, where a
// link is made only for http, https and mailto addresses. Images show their alternative text;
// raw HTML shows as the text it is. Nesting past `maximumNestingDepth` shows as plain text, and
// runs too long to wrap get break opportunities, so no text can exhaust the stack or the layout.
//
// `MarkdownStreamParser` serves a text that grows at its end (a streamed answer): the blocks
// before the last top-level block are final once the line that starts that block is complete,
// so each update parses only the text from there on; of a table at the end, only the rows after
// its last complete row line, under its header and delimiter lines.

#include "views/shared/MarkdownRenderer.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace tanvo {

// How inline content is tagged. `themed`, for the block view: semibold spans, sized inline code
// on its background, coloured links to openable addresses, bare addresses made links. `plain`,
// for light rich text: <b>, <i>, <s>, <code>, link text underlined without its address.
enum class MarkdownInlineTags { themed, plain };

// What the rich-text fragments depend on: the size of the surrounding text (inline code is 0.92
// of it), the background of inline code and the colour of links (`borderColor`, the lines of
// tables, is drawn by the view); and the theme's changes to the elements' looks.
struct MarkdownStyle {
    int baseFontSize = 13;
    QColor codeBackground = QColor(Qt::white);
    QColor linkColor = QColor(0x58, 0x56, 0xD6);
    QColor borderColor = QColor(0xE8, 0xE8, 0xEB);
    MarkdownDocumentStyle theme;

    bool operator==(const MarkdownStyle&) const = default;
};

struct MarkdownBlock {
    enum class Kind { paragraph, heading, code, table, rule };

    Kind kind = Kind::paragraph;
    // Paragraphs and headings: the inline rich-text fragment (empty for tables, whose cells
    // carry theirs).
    QString html;
    int headingLevel = 0;  // 1 to 6 for headings
    // How many lists the block sits in (0: none) and the marker of the list item it opens
    // ("•", "◦", "▪" by depth, or "3." / "3)"); empty for a later block of the same item.
    int listDepth = 0;
    QString marker;
    // Task-list items: -1 none, 0 open, 1 done (on the item's first block).
    int taskState = -1;
    int quoteDepth = 0;
    // Code blocks: the literal text (without its final line feed) and the fence's info word.
    QString code;
    QString language;
    // Tables: one list of cell fragments per row, the header row first; the alignment of each
    // column ("left", "center", "right", or "" for none).
    QList<QStringList> rows;
    QStringList alignments;
    // Space wanted above and below, in pixels (paragraph 0 and 8, headings 1 and 2 8 and 4,
    // heading 3 6 and 2, list items 2 and 2, code blocks and quotes 6 and 6); between two blocks
    // the larger of the two applies.
    double marginTop = 0;
    double marginBottom = 0;
    // A theme's look of the block's text: size in em of the view's text size and CSS weight (0:
    // the view's default for the kind of block), extra space between lines in em (0: none).
    double fontScale = 0;
    int fontWeight = 0;
    double lineSpacing = 0;

    bool operator==(const MarkdownBlock&) const = default;
};

namespace MarkdownBlocks {

// How deeply quotes and lists nest, and inline spans (emphasis, strikethrough, links, images)
// inside each other, before the rest of that branch shows as its plain text. Outside text may
// nest thousands of levels: walking each one would exhaust the stack, and a view would lay out
// a quote bar or an indent per level.
constexpr int maximumNestingDepth = 16;

// The blocks of a whole Markdown text.
QList<MarkdownBlock> parse(QStringView markdown, const MarkdownStyle& style = {});

// The inline fragment of a text that parses as exactly one paragraph; nothing for any other
// text (a heading, a list, two paragraphs, nothing at all).
std::optional<QString> singleParagraphHtml(QStringView markdown, MarkdownInlineTags tags, const MarkdownStyle& style = {});

// Whether a link address may be opened: http, https and mailto only (any letter case).
bool isOpenableLink(QStringView address);
// The address a link opens, or nothing when it may not be opened. A mailto link keeps only its
// recipients and the subject, body, cc and bcc fields, rebuilt with every value encoded: other
// fields ("attach=/etc/passwd") make some mail programs attach local files, and a recipient
// that carries characters no plain address needs is dropped.
std::optional<QUrl> openableUrl(QStringView address);

}  // namespace MarkdownBlocks

class MarkdownStreamParser {
public:
    explicit MarkdownStreamParser(MarkdownStyle style = {}) : m_style(style) {}

    // The blocks of `text`. When `text` extends the previous text, the blocks already final are
    // kept and only the rest is parsed again; any other text is parsed whole.
    const QList<MarkdownBlock>& update(const QString& text);
    void setStyle(const MarkdownStyle& style);

    const QList<MarkdownBlock>& blocks() const { return m_blocks; }
    // How many leading blocks are final (they stay as they are whatever text is appended).
    qsizetype stableBlockCount() const { return m_stable.size(); }
    // Where in the text the part still parsed on every update begins (UTF-16 offset; a table
    // open at the end has its header and delimiter lines parsed with it).
    qsizetype stableOffset() const { return m_table ? m_table->rowsOffset : m_stableOffset; }
    // How many UTF-16 units an update to a text of `length` that extends the current one parses:
    // the text from `stableOffset` on, and an open table's header and delimiter lines.
    qsizetype tailLength(qsizetype length) const { return length - stableOffset() + (m_table ? m_table->head.size() : 0); }

private:
    void reparseTail();

    // A top-level table that ends the text so far.
    struct OpenTable {
        // Its header and delimiter lines, each with a line feed.
        QString head;
        // Its header row and the rows on complete lines: final.
        QList<QStringList> finishedRows;
        // Where the rows after those begin in the text.
        qsizetype rowsOffset = 0;
    };

    MarkdownStyle m_style;
    QString m_text;
    // Where the blocks that are not final begin in the text (an open table's header line).
    qsizetype m_stableOffset = 0;
    QList<MarkdownBlock> m_stable;
    std::optional<OpenTable> m_table;
    QList<MarkdownBlock> m_blocks;
};

}  // namespace tanvo
