#include "views/shared/MarkdownBlocks.h"

#include "platform/Text.h"
#include "views/shared/MarkdownTableSource.h"
#include "views/shared/MarkdownTree.h"

#include <QHash>
#include <QUrl>
#include <QUrlQuery>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace tanvo {

namespace {

struct ParserDeleter {
    void operator()(cmark_parser* parser) const { cmark_parser_free(parser); }
};
struct NodeDeleter {
    void operator()(cmark_node* node) const { cmark_node_free(node); }
};
using Document = std::unique_ptr<cmark_node, NodeDeleter>;

bool hasTypeName(cmark_node* node, const char* name)
{
    const char* type = cmark_node_get_type_string(node);
    return type && std::strcmp(type, name) == 0;
}

// Light rich text reads only strikethrough beyond CommonMark; the block view all of GFM.
Document parseUtf8(const QByteArray& source, MarkdownInlineTags tags = MarkdownInlineTags::themed)
{
    MarkdownTree::registerExtensions();
    std::unique_ptr<cmark_parser, ParserDeleter> parser(cmark_parser_new(CMARK_OPT_DEFAULT));
    static const char* const themed[] = {"table", "strikethrough", "autolink", "tasklist"};
    static const char* const plain[] = {"strikethrough"};
    const auto attach = [&](const auto& names) {
        for (const char* name : names) {
            if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name))
                cmark_parser_attach_syntax_extension(parser.get(), extension);
        }
    };
    if (tags == MarkdownInlineTags::themed)
        attach(themed);
    else
        attach(plain);
    cmark_parser_feed(parser.get(), source.constData(), std::size_t(source.size()));
    return Document(cmark_parser_finish(parser.get()));
}

// Where a table's lines are (from 0): its header line, its delimiter row under it and one line
// per row after that, the last one its end line. (The table's own start line is that of the
// paragraph its header ended, not the header's.)
MarkdownTableSource::Range tableLines(cmark_node* table)
{
    int bodyRows = 0;
    for (cmark_node* row = cmark_node_first_child(table); row; row = cmark_node_next(row))
        ++bodyRows;
    const int lastLine = cmark_node_get_end_line(table) - 1;
    return {lastLine - std::max(0, bodyRows - 1) - 1, lastLine};
}

// A text parsed with the block view's extensions, its wide tables (see `MarkdownTableSource`)
// given with their wide lines cut: where each of them is, by header line.
struct ParsedText {
    explicit ParsedText(QStringView markdown) : lines(markdown) {}

    MarkdownTableSource::Lines lines;
    Document document;
    QHash<int, MarkdownTableSource::Range> wideTables;
};

void parseText(ParsedText& text)
{
    using namespace MarkdownTableSource;
    const Lines& lines = text.lines;
    QList<Range> candidates = wideTableCandidates(lines);
    // A candidate may be no table at all (its lines inside a code block, say) or end sooner
    // than its lines run: what was cut there is not a row. It is then parsed again, those lines
    // whole; should that still not hold, the text is parsed as it is.
    for (int attempt = 0; attempt < 3 && !candidates.isEmpty(); ++attempt) {
        Document document = parseUtf8(attempt < 2 ? withWideRowsCut(lines, candidates) : lines.text().toUtf8());
        if (!document || attempt == 2) {
            text.document = std::move(document);
            return;
        }
        QHash<int, Range> tables;
        cmark_iter* iterator = cmark_iter_new(document.get());
        for (cmark_event_type event; (event = cmark_iter_next(iterator)) != CMARK_EVENT_DONE;) {
            cmark_node* node = cmark_iter_get_node(iterator);
            if (event == CMARK_EVENT_ENTER && hasTypeName(node, "table")) {
                const Range range = tableLines(node);
                tables.insert(range.headerLine, range);
            }
        }
        cmark_iter_free(iterator);
        QList<Range> found;
        bool holds = true;
        for (const Range& candidate : std::as_const(candidates)) {
            const auto table = tables.constFind(candidate.headerLine);
            if (table == tables.constEnd()) {
                holds = false;
                continue;
            }
            for (int line = table->lastLine + 1; line <= candidate.lastLine && holds; ++line)
                holds = !isCut(lines, line);
            found.append(*table);
        }
        if (holds) {
            text.document = std::move(document);
            for (const Range& range : std::as_const(found))
                text.wideTables.insert(range.headerLine, range);
            return;
        }
        candidates = found;
    }
    text.document = parseUtf8(lines.text().toUtf8());
}


// A colour as rich text's style sheets read it, keeping its opacity.
QString cssColor(const QColor& color)
{
    if (color.alpha() == 255)
        return color.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4%)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(qRound(color.alphaF() * 100));
}

// Source text as rich text: escaped, with break opportunities in runs too long to wrap.
QString escaped(const char* text)
{
    return Text::withBreakOpportunities(QString::fromUtf8(text ? text : "")).toHtmlEscaped();
}

struct InlineTarget {
    QString& out;
    const MarkdownStyle& style;
    MarkdownInlineTags tags = MarkdownInlineTags::themed;
    // How many spans the node being rendered sits in.
    int depth = 0;
    bool isPlain() const { return tags == MarkdownInlineTags::plain; }
};

void renderInlineChildren(cmark_node* node, InlineTarget& target);

void renderInline(cmark_node* node, InlineTarget& target)
{
    QString& out = target.out;
    const MarkdownStyle& style = target.style;
    switch (cmark_node_get_type(node)) {
    case CMARK_NODE_TEXT:
    case CMARK_NODE_HTML_INLINE:
        // Raw HTML is shown as the text it is.
        out += escaped(cmark_node_get_literal(node));
        return;
    case CMARK_NODE_SOFTBREAK:
        out += QLatin1Char(' ');
        return;
    case CMARK_NODE_LINEBREAK:
        out += QStringLiteral("<br>");
        return;
    case CMARK_NODE_CODE:
        if (target.isPlain()) {
            out += QStringLiteral("<code>") + escaped(cmark_node_get_literal(node)) + QStringLiteral("</code>");
            return;
        }
        out += QStringLiteral("<span style=\"font-family:'monospace'; font-size:%1px; background-color:%2;\">")
                   .arg(std::max(1, int(std::lround(style.baseFontSize * 0.92))))
                   .arg(cssColor(style.codeBackground))
               + escaped(cmark_node_get_literal(node)) + QStringLiteral("</span>");
        return;
    case CMARK_NODE_EMPH:
        out += QStringLiteral("<i>");
        renderInlineChildren(node, target);
        out += QStringLiteral("</i>");
        return;
    case CMARK_NODE_STRONG:
        out += target.isPlain() ? QStringLiteral("<b>")
                                : QStringLiteral("<span style=\"font-weight:%1;\">").arg(style.theme.strong.weight.value_or(600));
        renderInlineChildren(node, target);
        out += target.isPlain() ? QStringLiteral("</b>") : QStringLiteral("</span>");
        return;
    case CMARK_NODE_LINK: {
        if (target.isPlain()) {
            out += QStringLiteral("<u>");
            renderInlineChildren(node, target);
            out += QStringLiteral("</u>");
            return;
        }
        const QString address = QString::fromUtf8(cmark_node_get_url(node));
        if (!MarkdownBlocks::isOpenableLink(address)) {
            renderInlineChildren(node, target);
            return;
        }
        out += QStringLiteral("<a href=\"") + address.toHtmlEscaped() + QStringLiteral("\" style=\"color:")
               + cssColor(style.linkColor) + QStringLiteral("; text-decoration:none;\">");
        renderInlineChildren(node, target);
        out += QStringLiteral("</a>");
        return;
    }
    default:
        break;
    }
    if (hasTypeName(node, "strikethrough")) {
        out += QStringLiteral("<s>");
        renderInlineChildren(node, target);
        out += QStringLiteral("</s>");
        return;
    }
    // Images (their alternative text) and anything else: the children only.
    renderInlineChildren(node, target);
}

void renderInlineChildren(cmark_node* node, InlineTarget& target)
{
    // Spans nested deeper than the limit show as their text, so the recursion stays shallow.
    if (target.depth >= MarkdownBlocks::maximumNestingDepth) {
        for (cmark_node* child = cmark_node_first_child(node); child; child = cmark_node_next(child))
            target.out += MarkdownTree::plainTextHtml(child);
        return;
    }
    ++target.depth;
    for (cmark_node* child = cmark_node_first_child(node); child; child = cmark_node_next(child))
        renderInline(child, target);
    --target.depth;
}

QString inlineFragment(cmark_node* node, const MarkdownStyle& style, MarkdownInlineTags tags = MarkdownInlineTags::themed)
{
    QString out;
    // A block's own children are not nested in a span.
    InlineTarget target{out, style, tags, -1};
    renderInlineChildren(node, target);
    return out;
}

QString bulletFor(int depth)
{
    switch (depth) {
    case 1: return QStringLiteral("•");
    case 2: return QStringLiteral("◦");
    default: return QStringLiteral("▪");
    }
}

// Walks the block tree in document order, flattening lists and quotes into depths.
class BlockWalker {
public:
    // `text`: the parse the nodes come from, for the tables it gave with their wide lines cut.
    BlockWalker(const MarkdownStyle& style, const ParsedText* text) : m_style(style), m_text(text) {}

    QList<MarkdownBlock> blocks;

    void walk(cmark_node* node)
    {
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_DOCUMENT:
            walkChildren(node);
            return;
        case CMARK_NODE_PARAGRAPH: {
            MarkdownBlock block;
            block.html = inlineFragment(node, m_style);
            add(std::move(block), 0, 8);
            return;
        }
        case CMARK_NODE_HEADING: {
            MarkdownBlock block;
            block.kind = MarkdownBlock::Kind::heading;
            block.headingLevel = std::clamp(cmark_node_get_heading_level(node), 1, 6);
            block.html = inlineFragment(node, m_style);
            const bool large = block.headingLevel <= 2;
            add(std::move(block), large ? 8 : 6, large ? 4 : 2);
            return;
        }
        case CMARK_NODE_CODE_BLOCK: {
            MarkdownBlock block;
            block.kind = MarkdownBlock::Kind::code;
            block.code = QString::fromUtf8(cmark_node_get_literal(node));
            if (block.code.endsWith(QLatin1Char('\n')))
                block.code.chop(1);
            block.language = QString::fromUtf8(cmark_node_get_fence_info(node)).trimmed().section(QLatin1Char(' '), 0, 0);
            add(std::move(block), 6, 6);
            return;
        }
        case CMARK_NODE_HTML_BLOCK: {
            // Shown as the text it is, line for line.
            MarkdownBlock block;
            QString literal = QString::fromUtf8(cmark_node_get_literal(node));
            while (literal.endsWith(QLatin1Char('\n')))
                literal.chop(1);
            block.html = Text::withBreakOpportunities(literal).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
            add(std::move(block), 0, 8);
            return;
        }
        case CMARK_NODE_THEMATIC_BREAK: {
            MarkdownBlock block;
            block.kind = MarkdownBlock::Kind::rule;
            add(std::move(block), 8, 8);
            return;
        }
        case CMARK_NODE_BLOCK_QUOTE: {
            if (isAtDepthLimit()) {
                addPlainText(node);
                return;
            }
            ++m_quoteDepth;
            const qsizetype first = blocks.size();
            m_quoteStarts = true;
            walkChildren(node);
            m_quoteStarts = false;
            if (blocks.size() > first)
                blocks.last().marginBottom = std::max(blocks.last().marginBottom, 6.0);
            --m_quoteDepth;
            return;
        }
        case CMARK_NODE_LIST:
            if (isAtDepthLimit()) {
                addPlainText(node);
                return;
            }
            walkList(node);
            return;
        default:
            break;
        }
        if (hasTypeName(node, "table")) {
            walkTable(node);
            return;
        }
        walkChildren(node);
    }

private:
    // Quotes and lists deeper than the limit become one paragraph of their text, at the limit's
    // depth: the walk recurses once per level.
    bool isAtDepthLimit() const { return m_quoteDepth + m_listDepth >= MarkdownBlocks::maximumNestingDepth; }

    void addPlainText(cmark_node* node)
    {
        MarkdownBlock block;
        block.html = MarkdownTree::plainTextHtml(node);
        add(std::move(block), 0, 8);
    }

    void walkChildren(cmark_node* node)
    {
        for (cmark_node* child = cmark_node_first_child(node); child; child = cmark_node_next(child))
            walk(child);
    }

    void walkList(cmark_node* list)
    {
        ++m_listDepth;
        const bool ordered = cmark_node_get_list_type(list) == CMARK_ORDERED_LIST;
        const QChar delimiter = cmark_node_get_list_delim(list) == CMARK_PAREN_DELIM ? QLatin1Char(')') : QLatin1Char('.');
        int number = cmark_node_get_list_start(list);
        for (cmark_node* item = cmark_node_first_child(list); item; item = cmark_node_next(item), ++number) {
            m_pendingMarker = ordered ? QString::number(number) + delimiter : bulletFor(m_listDepth);
            m_pendingTask = hasTypeName(item, "tasklist") ? (cmark_gfm_extensions_get_tasklist_item_checked(item) ? 1 : 0) : -1;
            walkChildren(item);
            if (!m_pendingMarker.isNull()) {
                // An empty item still shows its marker.
                add(MarkdownBlock(), 0, 8);
            }
        }
        --m_listDepth;
    }

    static QString alignmentName(uint8_t alignment)
    {
        return alignment == 'l'   ? QStringLiteral("left")
               : alignment == 'c' ? QStringLiteral("center")
               : alignment == 'r' ? QStringLiteral("right")
                                  : QString();
    }

    void walkTable(cmark_node* table)
    {
        if (m_text) {
            if (const auto wide = m_text->wideTables.constFind(tableLines(table).headerLine); wide != m_text->wideTables.constEnd()) {
                add(wideTable(*wide), 6, 6);
                return;
            }
        }
        MarkdownBlock block;
        block.kind = MarkdownBlock::Kind::table;
        const int columns = cmark_gfm_extensions_get_table_columns(table);
        const uint8_t* alignments = cmark_gfm_extensions_get_table_alignments(table);
        for (int column = 0; column < columns; ++column)
            block.alignments.append(alignmentName(alignments ? alignments[column] : 0));
        for (cmark_node* row = cmark_node_first_child(table); row; row = cmark_node_next(row)) {
            QStringList cells;
            for (cmark_node* cell = cmark_node_first_child(row); cell; cell = cmark_node_next(cell))
                cells.append(inlineFragment(cell, m_style));
            while (cells.size() < columns)
                cells.append(QString());
            block.rows.append(cells);
        }
        add(std::move(block), 6, 6);
    }

    // A table of more than `sliceColumns` columns: its cells split from the source lines, their
    // fragments parsed from narrow tables of its columns side by side.
    MarkdownBlock wideTable(MarkdownTableSource::Range range) const
    {
        using namespace MarkdownTableSource;
        QList<QList<QStringView>> source = tableRows(m_text->lines, range);
        MarkdownBlock block;
        block.kind = MarkdownBlock::Kind::table;
        const int columns = int(source.first().size());
        // The header and the rows under the delimiter row.
        const int rows = int(source.size()) - 1;
        block.rows = QList<QStringList>(rows, QStringList(columns));
        block.alignments = QStringList(columns);
        const Document slices = parseUtf8(narrowTables(source).toUtf8());
        source.remove(1);
        for (int row = 0; row < rows; ++row) {
            const QList<QStringView>& cells = source.at(row);
            QStringList& fragments = block.rows[row];
            for (int column = 0; column < std::min(columns, int(cells.size())); ++column) {
                if (isPlainCell(cells.at(column)))
                    fragments[column] = Text::withBreakOpportunities(plainCellText(cells.at(column))).toHtmlEscaped();
            }
        }
        int first = 0;
        for (cmark_node* slice = slices ? cmark_node_first_child(slices.get()) : nullptr;
             slice && hasTypeName(slice, "table") && first < columns; slice = cmark_node_next(slice), first += sliceColumns) {
            const int width = std::min(sliceColumns, columns - first);
            const uint8_t* alignments = cmark_gfm_extensions_get_table_alignments(slice);
            for (int column = 0; column < width; ++column)
                block.alignments[first + column] = alignmentName(alignments ? alignments[column] : 0);
            int row = 0;
            for (cmark_node* line = cmark_node_first_child(slice); line && row < rows; line = cmark_node_next(line), ++row) {
                QStringList& fragments = block.rows[row];
                const QList<QStringView>& cells = source.at(row);
                int column = 0;
                for (cmark_node* cell = cmark_node_first_child(line); cell && column < width; cell = cmark_node_next(cell), ++column) {
                    if (first + column >= cells.size() || !isPlainCell(cells.at(first + column)))
                        fragments[first + column] = inlineFragment(cell, m_style);
                }
            }
        }
        if (first < columns) {
            // Not parsed as tables (never expected): the remaining cells show as their text.
            for (int row = 0; row < rows; ++row) {
                const QList<QStringView>& cells = source.at(row);
                for (int column = first; column < std::min(columns, int(cells.size())); ++column)
                    block.rows[row][column] = Text::withBreakOpportunities(cells.at(column).trimmed()).toHtmlEscaped();
            }
        }
        return block;
    }

    void add(MarkdownBlock block, double top, double bottom)
    {
        block.listDepth = m_listDepth;
        block.quoteDepth = m_quoteDepth;
        if (m_listDepth > 0 && block.kind == MarkdownBlock::Kind::paragraph) {
            top = 2;
            bottom = 2;
        }
        if (!m_pendingMarker.isNull()) {
            block.marker = m_pendingMarker;
            block.taskState = m_pendingTask;
            m_pendingMarker = QString();
            m_pendingTask = -1;
        }
        themeBlock(block, top, bottom);
        if (m_quoteStarts) {
            top = std::max(top, 6.0);
            m_quoteStarts = false;
        }
        block.marginTop = top;
        block.marginBottom = bottom;
        blocks.append(std::move(block));
    }

    // The theme's changes to a heading, a paragraph or a list item's paragraph.
    void themeBlock(MarkdownBlock& block, double& top, double& bottom) const
    {
        const MarkdownDocumentStyle& theme = m_style.theme;
        const MarkdownElementStyle* element = nullptr;
        if (block.kind == MarkdownBlock::Kind::heading)
            element = &theme.headings[std::size_t(block.headingLevel - 1)];
        else if (block.kind == MarkdownBlock::Kind::paragraph)
            element = m_listDepth > 0 ? &theme.listItem : &theme.paragraph;
        if (!element)
            return;
        top = element->marginTop.value_or(top);
        bottom = element->marginBottom.value_or(bottom);
        block.fontScale = element->fontScale.value_or(0);
        block.fontWeight = element->weight.value_or(0);
        block.lineSpacing = element->lineSpacing.value_or(block.kind == MarkdownBlock::Kind::paragraph
                                                              ? theme.paragraph.lineSpacing.value_or(0)
                                                              : 0);
    }

    const MarkdownStyle& m_style;
    const ParsedText* m_text = nullptr;
    int m_listDepth = 0;
    int m_quoteDepth = 0;
    bool m_quoteStarts = false;
    QString m_pendingMarker;
    int m_pendingTask = -1;
};

// One parse of a text: its blocks and, for each top-level node, the line it starts on
// (1-based), the index of its first block and, for a table, its lines.
struct TopLevelParse {
    QList<MarkdownBlock> blocks;
    struct Top {
        int startLine = 1;
        qsizetype firstBlock = 0;
        std::optional<MarkdownTableSource::Range> table;
    };
    QList<Top> tops;
};

TopLevelParse parseTopLevel(const ParsedText& text, const MarkdownStyle& style)
{
    TopLevelParse result;
    if (!text.document)
        return result;
    BlockWalker walker(style, &text);
    for (cmark_node* node = cmark_node_first_child(text.document.get()); node; node = cmark_node_next(node)) {
        TopLevelParse::Top top{cmark_node_get_start_line(node), walker.blocks.size(), std::nullopt};
        if (hasTypeName(node, "table"))
            top.table = tableLines(node);
        result.tops.append(top);
        walker.walk(node);
    }
    result.blocks = std::move(walker.blocks);
    return result;
}

// Whether line `index` (from 0) of `lines` is complete: a line end follows it that cannot still
// grow into "\r\n".
bool isCompleteLine(const MarkdownTableSource::Lines& lines, int index)
{
    if (index + 1 >= lines.count())
        return false;
    const qsizetype next = lines.start(index + 1);
    return next < lines.text().size() || lines.text().at(next - 1) == u'\n';
}

}  // namespace

namespace MarkdownBlocks {

QList<MarkdownBlock> parse(QStringView markdown, const MarkdownStyle& style)
{
    ParsedText text(markdown);
    parseText(text);
    if (!text.document)
        return {};
    BlockWalker walker(style, &text);
    walker.walk(text.document.get());
    return std::move(walker.blocks);
}

std::optional<QString> singleParagraphHtml(QStringView markdown, MarkdownInlineTags tags, const MarkdownStyle& style)
{
    ParsedText text(markdown);
    if (tags == MarkdownInlineTags::themed)
        parseText(text);
    else
        text.document = parseUtf8(markdown.toUtf8(), tags);
    cmark_node* paragraph = text.document ? cmark_node_first_child(text.document.get()) : nullptr;
    if (!paragraph || cmark_node_get_type(paragraph) != CMARK_NODE_PARAGRAPH || cmark_node_next(paragraph))
        return std::nullopt;
    return inlineFragment(paragraph, style, tags);
}

bool isOpenableLink(QStringView address)
{
    const QString scheme = QUrl(address.trimmed().toString()).scheme().toLower();
    return scheme == u"http" || scheme == u"https" || scheme == u"mailto";
}

std::optional<QUrl> openableUrl(QStringView address)
{
    if (!isOpenableLink(address))
        return std::nullopt;
    const QUrl url(address.trimmed().toString());
    if (url.scheme().toLower() != u"mailto")
        return url;
    // Recipients as plain addresses: letters, digits and the few marks addresses use.
    const auto recipients = [](const QString& list) {
        QStringList kept;
        for (const QString& part : list.split(u',')) {
            const QString recipient = part.trimmed();
            const bool plain = !recipient.isEmpty() && std::all_of(recipient.begin(), recipient.end(), [](QChar c) {
                return c.isLetterOrNumber() || QStringView(u"@.-_+'").contains(c);
            });
            if (plain)
                kept.append(QString::fromLatin1(QUrl::toPercentEncoding(recipient, "@'")));
        }
        return kept.join(u',');
    };
    QByteArray rebuilt = "mailto:" + recipients(url.path(QUrl::FullyDecoded)).toLatin1();
    QStringList fields;
    for (const auto& [name, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        const QString key = name.toLower();
        if (key == u"subject" || key == u"body")
            fields.append(key + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(value)));
        else if ((key == u"cc" || key == u"bcc") && !recipients(value).isEmpty())
            fields.append(key + u'=' + recipients(value));
    }
    if (!fields.isEmpty())
        rebuilt += '?' + fields.join(u'&').toLatin1();
    return QUrl::fromEncoded(rebuilt, QUrl::StrictMode);
}

}  // namespace MarkdownBlocks

const QList<MarkdownBlock>& MarkdownStreamParser::update(const QString& text)
{
    if (text == m_text)
        return m_blocks;
    if (!text.startsWith(m_text)) {
        m_stable.clear();
        m_stableOffset = 0;
        m_table.reset();
    }
    m_text = text;
    reparseTail();
    return m_blocks;
}

void MarkdownStreamParser::setStyle(const MarkdownStyle& style)
{
    if (style == m_style)
        return;
    m_style = style;
    m_stable.clear();
    m_stableOffset = 0;
    m_table.reset();
    reparseTail();
}

void MarkdownStreamParser::reparseTail()
{
    // With a table open at the end, its header and delimiter lines stand in for everything from
    // the header to its last finished row.
    const qsizetype from = m_table ? m_table->rowsOffset : m_stableOffset;
    const qsizetype headLength = m_table ? m_table->head.size() : 0;
    const QString source = m_table ? m_table->head + QStringView(m_text).mid(from).toString() : QString();
    ParsedText text(m_table ? QStringView(source) : QStringView(m_text).mid(from));
    parseText(text);
    TopLevelParse parsed = parseTopLevel(text, m_style);
    const MarkdownTableSource::Lines& lines = text.lines;
    // Where a place of the parsed text is in the whole text (past the stand-in lines).
    const auto offsetOf = [&](qsizetype at) { return from + at - headLength; };
    if (m_table) {
        if (parsed.tops.isEmpty() || !parsed.tops.first().table || parsed.blocks.isEmpty()) {
            // Never expected: the table is parsed again from its header.
            m_table.reset();
            reparseTail();
            return;
        }
        QList<QStringList> rows = m_table->finishedRows;
        rows.append(parsed.blocks.first().rows.mid(1));
        parsed.blocks.first().rows = std::move(rows);
    }
    // Everything before the last top-level block is final once the line that starts that block
    // is complete: a block is never reopened by a later line, and a complete line decides how
    // it starts a block. (A partial line can still change its mind: "```" starts a fence, but
    // "```x`" is text that continues the paragraph above.)
    if (parsed.tops.size() >= 2) {
        const TopLevelParse::Top last = parsed.tops.last();
        if (last.startLine >= 2 && isCompleteLine(lines, last.startLine - 1)) {
            const qsizetype lineStart = lines.start(last.startLine - 1);
            if (lineStart > headLength) {
                m_stable.append(parsed.blocks.mid(0, last.firstBlock));
                m_stableOffset = offsetOf(lineStart);
                m_table.reset();
                parsed.blocks.remove(0, last.firstBlock);
                const qsizetype removed = last.firstBlock;
                parsed.tops = {last};
                parsed.tops.first().firstBlock -= removed;
            }
        }
    }
    // A table at the end: its rows on complete lines are final (a later line may end the table,
    // never change a row), so the next parse reads only the rows after them, under the table's
    // header and delimiter lines.
    const TopLevelParse::Top* last = parsed.tops.isEmpty() ? nullptr : &parsed.tops.last();
    if (last && last->table && last->firstBlock == parsed.blocks.size() - 1 && isCompleteLine(lines, last->table->headerLine + 1)) {
        const MarkdownTableSource::Range range = *last->table;
        int finished = 0;
        while (range.headerLine + 2 + finished <= range.lastLine && isCompleteLine(lines, range.headerLine + 2 + finished))
            ++finished;
        const MarkdownBlock& table = parsed.blocks.last();
        // The finished rows of an open table above the ones of this parse.
        const qsizetype earlier = m_table ? m_table->finishedRows.size() - 1 : 0;
        if (!m_table) {
            // What stands before the table's header (a paragraph it ended, say) is final.
            m_stable.append(parsed.blocks.mid(0, last->firstBlock));
            parsed.blocks.remove(0, last->firstBlock);
            m_stableOffset = offsetOf(lines.start(range.headerLine));
            m_table = OpenTable{lines.at(range.headerLine).toString() + u'\n' + lines.at(range.headerLine + 1).toString() + u'\n', {}, 0};
        }
        m_table->finishedRows = table.rows.mid(0, 1 + earlier + finished);
        m_table->rowsOffset = offsetOf(lines.start(range.headerLine + 2 + finished));
    } else {
        m_table.reset();
    }
    m_blocks = m_stable;
    m_blocks.append(parsed.blocks);
}

}  // namespace tanvo
