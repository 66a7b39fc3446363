/*
 * Serves one Markdown table to a view, with the header row as entry 0 of the stored rows and model
 * row r as entry r + 1. New rows are compared with the stored ones: a changed header or column
 * count resets the model and reveals its rows in timed steps, while anything else becomes
 * removals, one changed span and insertions. Column widths are measured when first asked for,
 * cached per column and carried over from one set of rows to the next. Long cells are cut to a
 * layout budget kept per cell. Cutting and measuring both rest on the same plain-text count of a
 * fragment, so the two scans must agree.
 */
#include "views/shared/MarkdownTableModel.h"

#include "platform/Text.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace tanvo {

MarkdownTableModel::MarkdownTableModel(QObject* parent) : QAbstractTableModel(parent)
{
    m_font.setPixelSize(13);
    m_reveal.setInterval(revealIntervalMs);
    connect(&m_reveal, &QTimer::timeout, this, &MarkdownTableModel::revealMore);
}

// Wide tables get fewer rows per step: 3 columns give 48 / 3 = 16 rows, 12 or more give 4. The
// clamp also keeps a table of no columns from dividing by zero.
int MarkdownTableModel::revealStepRows() const
{
    return std::max(1, revealStepCells / std::clamp(m_columns, 1, revealedColumns));
}

// Called only when the rows start over. A table that fits in one step stops the timer at once, so
// its height is unlimited from the start.
void MarkdownTableModel::startReveal()
{
    m_shownRows = std::min(rowCount(), revealStepRows());
    if (m_shownRows < rowCount())
        m_reveal.start();
    else
        m_reveal.stop();
    emit shownHeightChanged();
}

void MarkdownTableModel::revealMore()
{
    m_shownRows = std::min(rowCount(), m_shownRows + revealStepRows());
    // The timer stops before the signal, because `shownHeight` reads the timer's state: handlers
    // of the last step then get infinity rather than a row estimate.
    if (m_shownRows >= rowCount())
        m_reveal.stop();
    emit shownHeightChanged();
}

double MarkdownTableModel::shownHeight() const
{
    if (!m_reveal.isActive())
        return std::numeric_limits<double>::infinity();
    // A row of one line; taller rows show fewer of them until the step after.
    const double row = QFontMetricsF(m_font).lineSpacing() + 2 * cellPadding + 1;
    return m_shownRows * row;
}

int MarkdownTableModel::rowCount(const QModelIndex& parent) const
{
    // The header is not counted, so five stored rows give 4 and a header alone gives 0. The empty
    // check keeps a table without rows from reporting -1.
    return parent.isValid() || m_rows.isEmpty() ? 0 : int(m_rows.size() - 1);
}

int MarkdownTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QHash<int, QByteArray> MarkdownTableModel::roleNames() const
{
    return {{Qt::DisplayRole, "display"}, {htmlRole, "html"}, {alignmentRole, "alignment"},
            {isCutRole, "isCut"}, {moreTextRole, "moreText"}, {canShowMoreRole, "canShowMore"}};
}

TextBound MarkdownTableModel::cellBound(int row, int column) const
{
    // Only cells opened further have an entry; others get a fresh bound with the default budget.
    // Rows are numbered as in `m_rows`, so callers holding a model row add 1.
    return m_cellBounds.value(cellKey(row, column), TextBound(cellShownCost, cellMaximumCost));
}

QString MarkdownTableModel::cell(int row, int column) const
{
    if (row < 0 || row >= m_rows.size())
        return QString();
    // A row shorter than the table gives an empty string for its missing columns.
    return m_rows.at(row).value(column);
}

QVariant MarkdownTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= m_columns)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case htmlRole:
        return shownCell(cell(index.row() + 1, index.column()), cellBound(index.row() + 1, index.column()).shownLength()).html;
    case alignmentRole:
        return alignment(index.column());
    case isCutRole:
    case moreTextRole:
    case canShowMoreRole: {
        const TextBound bound = cellBound(index.row() + 1, index.column());
        const qsizetype hidden = shownCell(cell(index.row() + 1, index.column()), bound.shownLength()).hiddenLength;
        if (role == isCutRole)
            return hidden > 0;
        // Once the bound has reached `cellMaximumCost` the rest stays hidden: the cell still
        // counts as cut and names what is left, but offers no further step.
        if (role == canShowMoreRole)
            return hidden > 0 && bound.shownLength() < cellMaximumCost;
        return bound.moreTextForHidden(hidden);
    }
    default:
        return {};
    }
}

void MarkdownTableModel::showMoreOfCell(int row, int column)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns)
        return;
    const QString html = cell(row + 1, column);
    TextBound bound = cellBound(row + 1, column);
    if (shownCell(html, bound.shownLength()).hiddenLength == 0 || bound.shownLength() >= cellMaximumCost)
        return;
    // The bound is a copy, so the larger budget takes effect only when it is stored again under
    // the cell's key.
    bound.showMoreOfCutText();
    m_cellBounds.insert(cellKey(row + 1, column), bound);
    const QModelIndex changed = index(row, column);
    emit dataChanged(changed, changed, {Qt::DisplayRole, htmlRole, isCutRole, moreTextRole, canShowMoreRole});
}

// Cuts by plain-text units but copies markup. For "<b>ab</b>c" with one character to keep, the
// result is "<b>a</b>" and a hidden length of 2. A fragment that fits comes back unchanged.
MarkdownTableModel::ShownCell MarkdownTableModel::shownCell(QStringView html, qsizetype budget)
{
    const QString plain = plainText(html);
    qsizetype keep = Text::startWithinLayoutCost(plain, budget).size();
    // The first character always shows, so a cell of one joined emoji is not shown empty.
    if (keep == 0 && !plain.isEmpty())
        keep = Text::graphemeOffset(Text::startWithin(plain, 32), 1);
    if (keep >= plain.size())
        return {html.toString(), 0};
    // The fragment is copied until `keep` characters of its plain text (as `plainText` counts
    // them) are in, then the tags still open are closed.
    QString out;
    QList<QStringView> open;
    qsizetype units = 0;
    for (qsizetype i = 0; i < html.size() && units < keep;) {
        const QChar c = html[i];
        if (c == u'<') {
            const qsizetype end = html.indexOf(u'>', i);
            if (end < 0)
                break;
            const QStringView tag = html.mid(i, end - i + 1);
            out += tag;
            if (tag == u"<br>") {
                // `plainText` turns a line break into one space, so it uses up one unit here; it
                // is never put on the open list, as it has no closing tag.
                ++units;
            } else if (tag.startsWith(u"</")) {
                if (!open.isEmpty())
                    open.removeLast();
            } else {
                // Only the name is kept, up to a space or the bracket, so that a tag with
                // attributes is closed by its name alone.
                qsizetype nameEnd = 1;
                while (nameEnd < tag.size() && tag[nameEnd] != u' ' && tag[nameEnd] != u'>')
                    ++nameEnd;
                open.append(tag.mid(1, nameEnd - 1));
            }
            i = end + 1;
            continue;
        }
        qsizetype length = 1;
        // An escape is copied whole and counts as one unit, as it stands for one character;
        // cutting inside it would show its letters as text.
        if (c == u'&') {
            for (const char16_t* escape : {u"&amp;", u"&lt;", u"&gt;", u"&quot;", u"&#39;"}) {
                if (html.mid(i).startsWith(QStringView(escape))) {
                    length = QStringView(escape).size();
                    break;
                }
            }
        }
        out += html.mid(i, length);
        // Zero-width spaces are copied, so long runs can still wrap, but not counted, because
        // `plainText` drops them.
        if (c != QChar(0x200B))
            ++units;
        i += length;
    }
    // Tags close from the innermost outwards, which keeps the fragment properly nested.
    for (auto tag = open.crbegin(); tag != open.crend(); ++tag)
        out += QStringLiteral("</") + tag->toString() + u'>';
    return {out, plain.size() - keep};
}

int MarkdownTableModel::alignment(int column) const
{
    const QString name = m_alignments.value(column);
    // An empty name, or a column beyond the list, aligns left.
    return int(name == u"center" ? Qt::AlignHCenter : name == u"right" ? Qt::AlignRight : Qt::AlignLeft);
}

QVariant MarkdownTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section < 0 || section >= (orientation == Qt::Horizontal ? m_columns : rowCount()))
        return {};
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(QString::number(section + 1)) : QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case htmlRole: {
        // The header passes on only this role: a cut header cell names the rest in its text.
        const ShownCell shown = shownCell(cell(0, section), cellShownCost);
        if (shown.hiddenLength == 0)
            return shown.html;
        return shown.html + QStringLiteral(" <i>") + TextBound::notShownNotice(shown.hiddenLength).toHtmlEscaped()
               + QStringLiteral("</i>");
    }
    case alignmentRole:
        return alignment(section);
    default:
        return {};
    }
}

int MarkdownTableModel::measuredRowCount(qsizetype rows) const
{
    // Counts the header as a row: 4 columns allow 4000 / 4 = 1000 rows, while 5000 columns give 0,
    // which is raised to 1 so the header is still measured.
    return int(std::min<qsizetype>(rows, std::max(1, measuredCellBudget / std::max(1, m_columns))));
}

void MarkdownTableModel::setRows(const QList<QStringList>& rows)
{
    if (rows == m_rows)
        return;
    // The alignments decide the column count when there are any; otherwise the longest row does.
    int columns = int(m_alignments.size());
    if (columns == 0) {
        for (const QStringList& row : rows)
            columns = std::max(columns, int(row.size()));
    }
    const int before = rowCount();
    const int after = rows.isEmpty() ? 0 : int(rows.size() - 1);
    if (columns != m_columns || rows.isEmpty() || m_rows.isEmpty() || rows.first() != m_rows.first()) {
        // A new header (or the first one): the table starts over.
        beginResetModel();
        m_rows = rows;
        m_cellBounds.clear();
        m_columns = columns;
        clearWidths();
        endResetModel();
        emit rowsChanged();
        emit columnWidthsChanged();
        startReveal();
        return;
    }
    // The widths asked for so far follow the measured rows; the view asks again only when one
    // of them changed.
    const QHash<int, double> widest = widestAfter(rows);
    bool widthsChange = false;
    // Final widths are compared, not raw measurements: a widest text growing from 300 to 400
    // pixels leaves the column at 260, so the view is not told.
    for (auto column = widest.begin(); column != widest.end() && !widthsChange; ++column)
        widthsChange = widthFor(column.value()) != widthFor(m_widest.value(column.key()));
    const int common = std::min(before, after);
    // Changes are gathered into one span from the first to the last changed row. If rows 2 and 5
    // differ, rows 2 to 5 are announced together.
    int firstChanged = -1;
    int lastChanged = -1;
    for (int row = 0; row < common; ++row) {
        if (rows.at(row + 1) != m_rows.at(row + 1)) {
            if (firstChanged < 0)
                firstChanged = row;
            lastChanged = row;
        }
    }
    if (after < before) {
        // With 5 body rows going to 3, model rows 2 + 1 = 3 to 4 go. Removal comes before the copy
        // below, and the span found above lies within the rows that remain.
        beginRemoveRows({}, after, before - 1);
        m_rows.resize(rows.size());
        // The upper half of a key is the stored row, header included, so with 3 body rows left the
        // keys of rows 1 to 3 stay. A cell whose text merely changes also keeps its opened bound.
        m_cellBounds.removeIf([after](const auto& bound) { return int(bound.key() >> 32) > after; });
        endRemoveRows();
    }
    for (int row = std::max(0, firstChanged); row <= lastChanged; ++row)
        m_rows[row + 1] = rows.at(row + 1);
    if (firstChanged >= 0)
        emit dataChanged(index(firstChanged, 0), index(lastChanged, m_columns - 1));
    if (after > before) {
        beginInsertRows({}, before, after - 1);
        // The header sits at index 0, so the first new body row is at `before + 1`.
        m_rows.append(rows.mid(before + 1));
        endInsertRows();
    }
    emit rowsChanged();
    m_widest = widest;
    if (widthsChange) {
        // The cached sum can stay when no width changed: computing it asks for every column, so
        // each one had an entry to compare.
        m_naturalWidth = -1;
        emit columnWidthsChanged();
    }
}

// Must run while `m_rows` still holds the old rows, since it compares them with the new ones. It
// covers only columns already asked for, and starts at row 1 because the header is the same.
QHash<int, double> MarkdownTableModel::widestAfter(const QList<QStringList>& rows) const
{
    QHash<int, double> widest = m_widest;
    const int measured = measuredRowCount(rows.size());
    // Rows that went may have held the widest cells.
    const bool shorter = rows.size() < m_rows.size();
    for (auto column = widest.begin(); column != widest.end(); ++column) {
        const int index = column.key();
        const double before = column.value();
        double now = before;
        bool remeasure = shorter;
        for (int row = 1; row < measured && !remeasure; ++row) {
            const QString cell = rows.at(row).value(index);
            if (row >= m_rows.size()) {
                now = std::max(now, advance(cell, row));
                continue;
            }
            const QString previous = m_rows.at(row).value(index);
            if (cell == previous)
                continue;
            const double width = advance(cell, row);
            // With a widest text of 100, a cell going from 70 to 60 changes nothing, but one going
            // from 100 to 60 forces a full measurement, as another cell may now be the widest.
            if (width >= now)
                now = width;
            else
                remeasure = advance(previous, row) >= before;  // the widest cell may have narrowed
        }
        if (remeasure) {
            now = 0;
            // Measuring stops at the first text as wide as the widest column, since wider ones
            // would be clamped to the same width.
            for (int row = 0; row < measured && now < maximumColumnWidth; ++row)
                now = std::max(now, advance(rows.at(row).value(index), row));
        }
        column.value() = now;
    }
    return widest;
}

namespace {

// The widths measured so far of cells' texts (their start), by font: a table made again (a
// streamed answer stored, a chat reopened) or one that starts over measures each text once.
// Main thread only.
std::shared_ptr<QHash<QString, double>> measuredWidths(const QFont& font)
{
    static QHash<QString, std::shared_ptr<QHash<QString, double>>> widths;
    // The static map holds its own pointer, so a font's widths outlive the tables that used them.
    std::shared_ptr<QHash<QString, double>>& found = widths[font.key()];
    if (!found)
        found = std::make_shared<QHash<QString, double>>();
    return found;
}

// How many widths one font keeps at most: past that it starts again.
constexpr qsizetype maximumMeasuredWidths = 100'000;

}  // namespace

double MarkdownTableModel::advance(const QString& cell, int row) const
{
    if (cell.isEmpty())
        return 0;
    // Metrics are built on first use and kept until `clearWidths`. The header has its own metrics
    // and widths because its heavier weight makes the same text wider.
    if (!m_metrics) {
        QFont bold = m_font;
        bold.setWeight(QFont::DemiBold);
        m_metrics.emplace(m_font);
        m_headerMetrics.emplace(bold);
        m_widths = measuredWidths(m_font);
        m_headerWidths = measuredWidths(bold);
    }
    // The start of a cell is enough: it wraps at the widest column anyway. Kept by the text
    // measured (at most 200 units), so the widths kept stay small whatever the cells hold.
    const QString text = plainText(QStringView(cell).left(1000)).left(200);
    if (text.isEmpty())
        return 0;
    QHash<QString, double>& widths = row == 0 ? *m_headerWidths : *m_widths;
    if (const auto found = widths.constFind(text); found != widths.constEnd())
        return found.value();
    const double width = (row == 0 ? *m_headerMetrics : *m_metrics).horizontalAdvance(text);
    // Clearing empties the map in place for every table sharing it; their pointers stay valid and
    // texts are measured again when needed.
    if (widths.size() >= maximumMeasuredWidths)
        widths.clear();
    widths.insert(text, width);
    return width;
}

// A measured 100.2 becomes 101 + 10 + 1 + 2 = 114. An empty column gets the minimum of 40, and
// texts wider than 246 pixels reach the maximum of 260.
double MarkdownTableModel::widthFor(double widest)
{
    // A pixel either side of the measured text: laid out in its cell, a text may take a fraction
    // more than its measured advance (the glyphs placed on whole pixels), and would wrap.
    return std::clamp(std::ceil(widest) + 2 * cellPadding + 1 + 2, double(minimumColumnWidth), double(maximumColumnWidth));
}

void MarkdownTableModel::setAlignments(const QStringList& alignments)
{
    if (alignments == m_alignments)
        return;
    m_alignments = alignments;
    if (!m_rows.isEmpty() && int(alignments.size()) != m_columns) {
        // The rows are set aside and cleared because `setRows` returns early for equal rows;
        // against an empty table it takes the reset path and counts the columns anew.
        const QList<QStringList> rows = m_rows;
        m_rows.clear();
        setRows(rows);
    } else if (rowCount() > 0 && m_columns > 0) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, m_columns - 1), {alignmentRole});
    }
}

void MarkdownTableModel::setFontFamily(const QString& family)
{
    if (family == m_font.family())
        return;
    m_font.setFamily(family);
    // Widths are cleared before the signals, so handlers that ask again are measured in the new
    // font.
    clearWidths();
    emit fontChanged();
    emit columnWidthsChanged();
}

void MarkdownTableModel::setFontPixelSize(int size)
{
    if (size <= 0 || size == m_font.pixelSize())
        return;
    m_font.setPixelSize(size);
    clearWidths();
    emit fontChanged();
    emit columnWidthsChanged();
}

double MarkdownTableModel::columnWidth(int column) const
{
    if (column < 0 || column >= m_columns)
        return minimumColumnWidth;
    if (const auto found = m_widest.constFind(column); found != m_widest.constEnd())
        return widthFor(found.value());
    double widest = 0;
    const int measured = measuredRowCount(m_rows.size());
    for (int row = 0; row < measured && widest < maximumColumnWidth; ++row)
        widest = std::max(widest, advance(cell(row, column), row));
    // Storing the result also enters the column among those `widestAfter` keeps up to date.
    m_widest.insert(column, widest);
    return widthFor(widest);
}

double MarkdownTableModel::naturalWidth() const
{
    if (m_naturalWidth < 0) {
        m_naturalWidth = 0;
        for (int column = 0; column < m_columns; ++column)
            m_naturalWidth += columnWidth(column);
    }
    return m_naturalWidth;
}

// Needed whenever the font or the header changes. Dropping the pointers leaves the shared widths
// intact for other tables.
void MarkdownTableModel::clearWidths()
{
    m_metrics.reset();
    m_headerMetrics.reset();
    m_widths.reset();
    m_headerWidths.reset();
    m_widest.clear();
    m_naturalWidth = -1;
}

// Must count characters exactly as `shownCell` does, or cuts would fall in the wrong place. An
// unclosed tag ends the text in both.
QString MarkdownTableModel::plainText(QStringView html)
{
    QString text;
    text.reserve(html.size());
    for (qsizetype i = 0; i < html.size(); ++i) {
        const QChar c = html[i];
        if (c == u'<') {
            const qsizetype end = html.indexOf(u'>', i);
            if (end < 0)
                break;
            if (html.mid(i, end - i + 1) == u"<br>")
                text += u' ';
            i = end;
        } else if (c == u'&') {
            static const std::pair<const char16_t*, char16_t> escapes[] = {
                {u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}, {u"&#39;", u'\''}};
            bool decoded = false;
            for (const auto& [escape, character] : escapes) {
                const QStringView sequence(escape);
                if (html.mid(i).startsWith(sequence)) {
                    text += QChar(character);
                    // The loop's own increment adds the last step. Decoded text is not scanned
                    // again, so "&amp;lt;" gives "&lt;" and not "<".
                    i += sequence.size() - 1;
                    decoded = true;
                    break;
                }
            }
            if (!decoded)
                text += c;
        } else if (c != QChar(0x200B)) {
            text += c;
        }
    }
    return text;
}

}  // namespace tanvo
