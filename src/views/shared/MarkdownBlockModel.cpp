#include "views/shared/MarkdownBlockModel.h"

#include "platform/LaterTurn.h"
#include "platform/Text.h"
#include "platform/WorkerPool.h"

#include <QFont>
#include <QFontMetricsF>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace tanvo {

namespace {

QString kindName(MarkdownBlock::Kind kind)
{
    switch (kind) {
    case MarkdownBlock::Kind::paragraph: return QStringLiteral("paragraph");
    case MarkdownBlock::Kind::heading: return QStringLiteral("heading");
    case MarkdownBlock::Kind::code: return QStringLiteral("code");
    case MarkdownBlock::Kind::table: return QStringLiteral("table");
    case MarkdownBlock::Kind::rule: break;
    }
    return QStringLiteral("rule");
}

qsizetype insertionCost(const MarkdownBlock& block)
{
    return MarkdownBlockModel::rowCost + Text::layoutCost(block.html) + Text::layoutCost(block.code);
}

// The characters a fragment shows: outside its tags, an entity counting as one.
qsizetype shownLength(QStringView html)
{
    qsizetype length = 0;
    bool inTag = false;
    bool inEntity = false;
    for (QChar c : html) {
        if (inTag) {
            inTag = c != u'>';
        } else if (c == u'<') {
            inTag = true;
        } else if (inEntity) {
            inEntity = c != u';';
        } else {
            inEntity = c == u'&';
            ++length;
        }
    }
    return length;
}

double headingScale(int level)
{
    switch (level) {
    case 1: return 1.4;
    case 2: return 1.2;
    case 3: return 1.05;
    case 4: return 1.0;
    default: return 0.92;
    }
}

// The line height and the width of a character of prose in the view's family at a pixel size;
// made once for all the blocks estimated together.
class TextMeasures {
public:
    explicit TextMeasures(const QString& family) : m_family(family) {}

    struct Measure {
        double lineSpacing = 0;
        double characterWidth = 0;
    };
    const Measure& at(int pixelSize)
    {
        auto found = m_measures.find(pixelSize);
        if (found == m_measures.end()) {
            QFont font(m_family);
            font.setPixelSize(std::max(1, pixelSize));
            const QFontMetricsF metrics(font);
            // The font's own average character is wider than prose's, whose spaces and small
            // letters are narrow: the width of a sentence says more.
            static const QString sample = QStringLiteral("The team reviewed the budget and agreed to follow up with the customer.");
            found = m_measures.insert(pixelSize, {metrics.lineSpacing(), metrics.horizontalAdvance(sample) / double(sample.size())});
        }
        return *found;
    }

private:
    QString m_family;
    QHash<int, Measure> m_measures;
};

// About how tall a table of `rows` rows lays out (its view scrolls past a bound).
double estimatedTableHeight(qsizetype rows, const MarkdownStyle& style, TextMeasures& measures)
{
    const int size = style.baseFontSize;
    const double row = measures.at(size).lineSpacing + 2 * MarkdownTableModel::cellPadding + 1;
    return std::min(double(std::lround(size * 32.0)), double(rows) * row + 1);
}

// About how tall `block` lays out `width` pixels wide in the view's sizes (see MarkdownView.qml):
// its lines of prose, as many as its text fills, without its top spacing.
double estimatedHeight(const MarkdownBlock& block, const MarkdownStyle& style, TextMeasures& measures, double width)
{
    const int size = style.baseFontSize;
    switch (block.kind) {
    case MarkdownBlock::Kind::rule: return 1;
    case MarkdownBlock::Kind::code: {
        QFont font(QStringLiteral("monospace"));
        font.setPixelSize(std::max(1, int(std::lround(size * 0.92))));
        return double(block.code.count(u'\n') + 1) * QFontMetricsF(font).lineSpacing() + 20;
    }
    case MarkdownBlock::Kind::table: return estimatedTableHeight(block.rows.size(), style, measures);
    case MarkdownBlock::Kind::paragraph:
    case MarkdownBlock::Kind::heading: break;
    }
    const double scale = block.fontScale > 0 ? block.fontScale : block.kind == MarkdownBlock::Kind::heading ? headingScale(block.headingLevel) : 1.0;
    const int pixelSize = std::max(1, int(std::lround(size * scale)));
    const TextMeasures::Measure& measure = measures.at(pixelSize);
    const double quoteStep = 3 + std::round(size * 0.5);
    const double listStep = std::round(size * 1.6);
    const double shownWidth = std::max(1.0, width - block.quoteDepth * quoteStep - block.listDepth * listStep);
    const double lines = std::max(1.0, std::ceil(double(shownLength(block.html)) * measure.characterWidth / shownWidth));
    const double line = block.lineSpacing > 0 ? measure.lineSpacing + std::lround(pixelSize * block.lineSpacing) : measure.lineSpacing * 1.15;
    return lines * line;
}

// About how tall a Markdown text not parsed yet lays out: each run of table lines as a table of
// that many rows, each other line as prose of its length, an empty line as a paragraph's space.
double estimatedSourceHeight(QStringView text, const MarkdownStyle& style, TextMeasures& measures, double width)
{
    const TextMeasures::Measure& measure = measures.at(style.baseFontSize);
    const double columns = std::max(1.0, std::max(1.0, width) / std::max(1.0, measure.characterWidth));
    double height = 0;
    qsizetype tableLines = 0;  // the table lines just passed
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        const QStringView line = text.mid(start, end - start).trimmed();
        if (line.startsWith(u'|')) {
            ++tableLines;
        } else {
            if (tableLines > 0)
                height += estimatedTableHeight(tableLines, style, measures) + 8;
            tableLines = 0;
            height += line.isEmpty() ? 8 : std::ceil(double(line.size()) / columns) * measure.lineSpacing * 1.15;
        }
        start = end + 1;
    }
    return height + (tableLines > 0 ? estimatedTableHeight(tableLines, style, measures) : 0);
}

}  // namespace

MarkdownBlockModel::MarkdownBlockModel(QObject* parent) : QAbstractListModel(parent), m_parser(m_style)
{
    m_insertion.setSingleShot(true);
    m_insertion.setInterval(insertionIntervalMs);
    connect(&m_insertion, &QTimer::timeout, this, &MarkdownBlockModel::insertPending);
}

void MarkdownBlockModel::classBegin()
{
    m_isBeingCreated = true;
}

void MarkdownBlockModel::componentComplete()
{
    m_isBeingCreated = false;
    m_parser.setStyle(m_style);
    showBoundedPart();
}

int MarkdownBlockModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QHash<int, QByteArray> MarkdownBlockModel::roleNames() const
{
    return {
        {kindRole, "kind"},
        {htmlRole, "html"},
        {richTextRole, "richText"},
        {headingLevelRole, "headingLevel"},
        {listDepthRole, "listDepth"},
        {markerRole, "marker"},
        {taskStateRole, "taskState"},
        {quoteDepthRole, "quoteDepth"},
        {continuesQuoteRole, "continuesQuote"},
        {codeRole, "code"},
        {languageRole, "language"},
        {topSpacingRole, "topSpacing"},
        {fontScaleRole, "fontScale"},
        {fontWeightRole, "fontWeight"},
        {tableRole, "table"},
    };
}

double MarkdownBlockModel::topSpacing(qsizetype row) const
{
    if (row <= 0)
        return 0;
    return std::max(m_blocks.at(row).marginTop, m_blocks.at(row - 1).marginBottom);
}

bool MarkdownBlockModel::continuesQuote(qsizetype row) const
{
    return row > 0 && m_blocks.at(row).quoteDepth > 0 && m_blocks.at(row - 1).quoteDepth >= m_blocks.at(row).quoteDepth;
}

QVariant MarkdownBlockModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const MarkdownBlock& block = m_blocks.at(index.row());
    switch (role) {
    case kindRole: return kindName(block.kind);
    case htmlRole: return block.html;
    case richTextRole:
        // Built here rather than in the view's binding: no script string per streamed piece.
        if (block.kind == MarkdownBlock::Kind::table)
            return QString();
        if (block.lineSpacing > 0) {
            // A theme's spacing: that much space between the lines of the block's own size.
            const double size = m_style.baseFontSize * (block.fontScale > 0 ? block.fontScale : 1.0);
            return QStringLiteral("<div style=\"line-height:%1px; -qt-line-height-type:line-distance;\">")
                       .arg(std::max(1L, std::lround(size * block.lineSpacing)))
                   + block.html + QStringLiteral("</div>");
        }
        return QStringLiteral("<div style=\"line-height:115%;\">") + block.html + QStringLiteral("</div>");
    case headingLevelRole: return block.headingLevel;
    case listDepthRole: return block.listDepth;
    case markerRole: return block.marker;
    case taskStateRole: return block.taskState;
    case quoteDepthRole: return block.quoteDepth;
    case continuesQuoteRole: return continuesQuote(index.row());
    case codeRole: return block.code;
    case languageRole: return block.language;
    case topSpacingRole: return topSpacing(index.row());
    case fontScaleRole: return block.fontScale;
    case fontWeightRole: return block.fontWeight;
    case tableRole: return QVariant::fromValue(static_cast<QObject*>(tableAt(index.row())));
    default: return {};
    }
}

MarkdownTableModel* MarkdownBlockModel::tableAt(qsizetype row) const
{
    const MarkdownBlock& block = m_blocks.at(row);
    if (block.kind != MarkdownBlock::Kind::table)
        return nullptr;
    MarkdownTableModel*& table = m_tables[row];
    if (!table) {
        table = new MarkdownTableModel(const_cast<MarkdownBlockModel*>(this));
        table->setFontFamily(m_fontFamily);
    }
    table->setFontPixelSize(m_style.baseFontSize);
    table->setAlignments(block.alignments);
    table->setRows(block.rows);
    return table;
}

void MarkdownBlockModel::setFontFamily(const QString& family)
{
    if (family == m_fontFamily)
        return;
    m_fontFamily = family;
    for (MarkdownTableModel* table : std::as_const(m_tables))
        table->setFontFamily(family);
    emit fontFamilyChanged();
    estimatePendingHeight();
}

void MarkdownBlockModel::setMarkdown(const QString& markdown)
{
    if (markdown == m_markdown)
        return;
    m_bound.follow(m_markdown, markdown);
    m_markdown = markdown;
    emit markdownChanged();
    showBoundedPart();
}

void MarkdownBlockModel::showMore()
{
    if (m_bound.showMore(m_markdown))
        showBoundedPart();
}

void MarkdownBlockModel::setBound(const TextBound& bound)
{
    m_bound = bound;
    showBoundedPart();
}

QStringView MarkdownBlockModel::shownPart() const
{
    const QStringView shown = m_bound.shown(m_markdown);
    if (shown.size() == m_markdown.size())
        return shown;
    // A table shows only the cells in sight, so the bound does not cut one: the part shown runs
    // on to the end of the table row lines the cut falls among (as far as a table may reach).
    const QStringView text(m_markdown);
    const qsizetype lineStart = text.lastIndexOf(u'\n', std::max<qsizetype>(0, shown.size() - 1)) + 1;
    const auto isTableLine = [&](qsizetype start) {
        qsizetype at = start;
        while (at < text.size() && (text[at] == u' ' || text[at] == u'\t') && at - start < 4)
            ++at;
        return at < text.size() && text[at] == u'|';
    };
    if (!isTableLine(lineStart))
        return shown;
    const qsizetype limit = std::min(text.size(), shown.size() + maximumTableLength);
    qsizetype end = lineStart;
    while (end < limit && isTableLine(end)) {
        const qsizetype lineEnd = text.indexOf(u'\n', end);
        if (lineEnd < 0 || lineEnd >= limit) {
            end = limit;
            break;
        }
        end = lineEnd + 1;
    }
    return Text::startWithin(text, std::max(end, shown.size()));
}

void MarkdownBlockModel::showBoundedPart()
{
    if (m_isBeingCreated)
        return;
    const QStringView shown = shownPart();
    if (shown != m_shown) {
        // The blocks the parser held final stay the same when the text only grew.
        const bool grew = shown.startsWith(m_shown) && !m_shown.isEmpty();
        const qsizetype unchanged = shown.startsWith(m_shown) ? m_parser.stableBlockCount() : 0;
        m_shown = shown.toString();
        if (grew && m_isFollowing) {
            // The parse under way goes on with the rest when it lands.
        } else if ((m_isParsing && !m_isFollowing) || (!grew && m_shown.size() > parsedOnWorkerLength)) {
            parseOnWorker();
        } else if (grew) {
            follow(unchanged);
        } else {
            // A short other text shows at once; a parse of the one before that is under way is
            // left behind.
            if (m_isFollowing) {
                ++m_parseGeneration;
                m_isParsing = false;
                m_isFollowing = false;
            }
            apply(m_parser.update(m_shown), unchanged);
        }
    }
    const bool truncated = shown.size() < m_markdown.size();
    const QString more = m_bound.moreText(m_markdown, shown.size());
    if (truncated != m_truncated || more != m_moreText) {
        m_truncated = truncated;
        m_moreText = more;
        emit truncationChanged();
    }
}

void MarkdownBlockModel::setStyle(const MarkdownStyle& style)
{
    if (style == m_style)
        return;
    m_style = style;
    emit styleChanged();
    if (m_isBeingCreated)
        return;
    if (m_isParsing) {
        parseOnWorker();
        return;
    }
    m_parser.setStyle(style);
    apply(m_parser.blocks(), 0);
}

void MarkdownBlockModel::follow(qsizetype unchanged)
{
    if (m_parser.tailLength(m_shown.size()) > parsedOnWorkerLength)
        parseOnWorker(true);
    else
        apply(m_parser.update(m_shown), unchanged);
}

void MarkdownBlockModel::parseOnWorker(bool following)
{
    m_isParsing = true;
    m_isFollowing = following;
    const quint64 generation = ++m_parseGeneration;
    QtConcurrent::run(WorkerPool::shared(), [parser = following ? m_parser : MarkdownStreamParser(m_style), text = m_shown]() mutable {
        parser.update(text);
        return parser;
    }).then(this, inLaterTurn<MarkdownStreamParser>(this, [this, generation, following, text = m_shown](MarkdownStreamParser parser) {
        // The blocks of a parse on a worker never land before the call that asked for it has
        // returned.
        if (generation != m_parseGeneration)
            return;
        m_isParsing = false;
        m_isFollowing = false;
        // Of a text that grew, the blocks final before stay final.
        const qsizetype unchanged = following ? m_parser.stableBlockCount() : 0;
        m_parser = std::move(parser);
        apply(m_parser.blocks(), unchanged);
        // Any change but growth of the text would have asked for another parse.
        if (m_shown != text)
            follow(m_parser.stableBlockCount());
    }));
    estimatePendingHeight();
}

void MarkdownBlockModel::setBaseFontSize(int size)
{
    MarkdownStyle style = m_style;
    style.baseFontSize = size;
    setStyle(style);
}

void MarkdownBlockModel::setCodeBackground(const QColor& color)
{
    MarkdownStyle style = m_style;
    style.codeBackground = color;
    setStyle(style);
}

void MarkdownBlockModel::setLinkColor(const QColor& color)
{
    MarkdownStyle style = m_style;
    style.linkColor = color;
    setStyle(style);
}

void MarkdownBlockModel::setBorderColor(const QColor& color)
{
    MarkdownStyle style = m_style;
    style.borderColor = color;
    setStyle(style);
}

void MarkdownBlockModel::setTheme(MarkdownTheme* theme)
{
    if (theme == m_theme)
        return;
    m_theme = theme;
    MarkdownStyle style = m_style;
    style.theme = theme ? theme->style() : MarkdownDocumentStyle();
    if (style == m_style) {
        emit styleChanged();
        return;
    }
    setStyle(style);
}

void MarkdownBlockModel::apply(const QList<MarkdownBlock>& blocks, qsizetype unchanged)
{
    const qsizetype before = m_blocks.size();
    const qsizetype common = std::min(before, blocks.size());
    // Only the rows whose block changed are announced, with the row after each (its spacing and
    // quote bar follow the block above it).
    qsizetype first = std::min(unchanged, common);
    while (first < common && m_blocks.at(first) == blocks.at(first))
        ++first;
    QList<qsizetype> changed;
    for (qsizetype row = first; row < common; ++row) {
        if (!(m_blocks.at(row) == blocks.at(row)))
            changed.append(row);
    }
    if (blocks.size() < before) {
        beginRemoveRows({}, int(blocks.size()), int(before - 1));
        m_blocks.resize(blocks.size());
        endRemoveRows();
    }
    // Tables of rows that went, or that are no table any more: their views have gone or rebind.
    for (auto table = m_tables.begin(); table != m_tables.end();) {
        if (table.key() >= blocks.size() || blocks.at(table.key()).kind != MarkdownBlock::Kind::table) {
            table.value()->deleteLater();
            table = m_tables.erase(table);
        } else {
            ++table;
        }
    }
    for (qsizetype row : changed)
        m_blocks[row] = blocks.at(row);
    qsizetype lastNotified = -1;
    for (qsizetype row : changed) {
        const qsizetype end = std::min(row + 1, common - 1);
        const qsizetype from = std::max(row, lastNotified + 1);
        if (from <= end)
            emit dataChanged(index(int(from)), index(int(end)));
        lastNotified = std::max(lastNotified, end);
    }
    if (blocks.size() < before)
        emit countChanged();
    // The rows to add wait for the next batch while one was just added: a streamed piece adds
    // no more rows than a frame's worth.
    m_pending = blocks.mid(std::min(blocks.size(), before));
    if (!m_insertion.isActive())
        insertPending();
    else
        estimatePendingHeight();
}

void MarkdownBlockModel::setLayoutWidth(qreal width)
{
    if (width == m_layoutWidth)
        return;
    m_layoutWidth = width;
    emit layoutWidthChanged();
    estimatePendingHeight();
}

void MarkdownBlockModel::estimatePendingHeight()
{
    double height = 0;
    if (m_layoutWidth > 0 && m_isParsing && m_blocks.isEmpty()) {
        TextMeasures measures(m_fontFamily);
        height = estimatedSourceHeight(m_shown, m_style, measures, m_layoutWidth);
    } else if (m_layoutWidth > 0) {
        TextMeasures measures(m_fontFamily);
        const MarkdownBlock* above = m_blocks.isEmpty() ? nullptr : &m_blocks.last();
        for (const MarkdownBlock& block : std::as_const(m_pending)) {
            if (above)
                height += std::max(block.marginTop, above->marginBottom);
            height += estimatedHeight(block, m_style, measures, m_layoutWidth);
            above = &block;
        }
    }
    if (height == m_pendingHeight)
        return;
    m_pendingHeight = height;
    emit pendingHeightChanged();
}

void MarkdownBlockModel::insertPending()
{
    if (m_pending.isEmpty()) {
        estimatePendingHeight();
        return;
    }
    // Rows go until their cost reaches the budget, the one that reaches it included: a short
    // line before a long block does not hold the block back.
    qsizetype taken = 0;
    for (qsizetype cost = 0; taken < m_pending.size() && (taken == 0 || cost < m_insertionBudget); ++taken)
        cost += insertionCost(m_pending.at(taken));
    const qsizetype before = m_blocks.size();
    beginInsertRows({}, int(before), int(before + taken - 1));
    m_blocks.append(m_pending.first(taken));
    m_pending.remove(0, taken);
    endInsertRows();
    emit countChanged();
    estimatePendingHeight();
    if (!m_pending.isEmpty())
        m_insertion.start();
}

}  // namespace tanvo
