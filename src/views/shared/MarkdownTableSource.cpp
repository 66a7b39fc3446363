/*
 * Indexes a text's lines, splits table rows into cells and finds the tables too wide for one
 * parse, then writes two substitutes: the text with its wide rows shortened, and the full cells as
 * a run of narrow tables. Work starts from a Lines index; wideTableCandidates picks ranges from
 * it, withWideRowsCut takes those ranges, and tableRows feeds narrowTables. Lines and cells are
 * views into the caller's text, so that text must outlive them, and offsets are found by
 * subtracting their pointers.
 */
#include "views/shared/MarkdownTableSource.h"

#include <algorithm>

namespace tanvo::MarkdownTableSource {

namespace {

// The spaces that may follow a pipe or surround a delimiter.
bool isSpaceChar(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f';
}

qsizetype indentation(QStringView line)
{
    qsizetype at = 0;
    while (at < line.size() && (line[at] == u' ' || line[at] == u'\t'))
        ++at;
    return at;
}

bool isBlank(QStringView line)
{
    return std::all_of(line.begin(), line.end(), [](QChar c) { return isSpaceChar(c); });
}

// Whether the line opens a quote ("> ") or a list item ("- ", "+ ", "* ", "1. ", "1) ").
bool opensContainer(QStringView line)
{
    const QStringView rest = line.mid(indentation(line));
    if (rest.isEmpty())
        return false;
    if (rest[0] == u'>')
        return true;
    qsizetype marker = 0;
    if (rest[0] == u'-' || rest[0] == u'+' || rest[0] == u'*') {
        marker = 1;
    } else {
        // At most nine digits count, so "1234567890. a" stops at the tenth and is no list item.
        // The 0x80 test keeps out the non-ASCII digits that isDigit accepts.
        while (marker < rest.size() && marker < 9 && rest[marker].isDigit() && rest[marker].unicode() < 0x80)
            ++marker;
        if (marker == 0 || marker >= rest.size() || (rest[marker] != u'.' && rest[marker] != u')'))
            return false;
        ++marker;
    }
    // The marker must end the line or be followed by a space or tab: "-" and "- a" open a list,
    // "---" and "-a" do not.
    return marker == rest.size() || rest[marker] == u' ' || rest[marker] == u'\t';
}

// A line with more than `sliceColumns` cells has at least that many pipes: most lines are
// ruled out without splitting them.
bool mayBeWide(QStringView line)
{
    // 65 cells need 64 pipes between them. Escaped and outer pipes count too, so a pass proves
    // nothing and callers still count the cells.
    return line.count(u'|') >= sliceColumns;
}

}  // namespace

Lines::Lines(QStringView text) : m_text(text), m_starts{0}
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            m_starts.append(i + 1);
        } else if (c == u'\n') {
            m_starts.append(i + 1);
        }
    }
}

QStringView Lines::at(int index) const
{
    const qsizetype begin = start(index);
    qsizetype end = start(index + 1);
    // Feed first, then return: this order strips "\r\n" whole as well as either character alone.
    if (end > begin && m_text[end - 1] == u'\n')
        --end;
    if (end > begin && m_text[end - 1] == u'\r')
        --end;
    return m_text.mid(begin, end - begin);
}

QList<QStringView> rowCells(QStringView line)
{
    QList<QStringView> cells;
    // "| a | b |" gives "a " and "b ": spaces after a pipe are skipped, those before the next one
    // stay in the cell. "||" gives one empty cell, "|" none.
    qsizetype at = indentation(line);
    const auto passPipe = [&] {
        ++at;
        while (at < line.size() && isSpaceChar(line[at]))
            ++at;
    };
    if (at < line.size() && line[at] == u'|')
        passPipe();
    while (at < line.size()) {
        const qsizetype start = at;
        // A backslash directly before a pipe takes the pipe with it, even when another backslash
        // precedes it, so "a\\|b" is a single cell.
        while (at < line.size() && line[at] != u'|')
            at += line[at] == u'\\' && at + 1 < line.size() && line[at + 1] == u'|' ? 2 : 1;
        cells.append(line.mid(start, at - start));
        // The last cell ended without a pipe; passing one here would step beyond the line.
        if (at == line.size())
            break;
        passPipe();
    }
    return cells;
}

bool isDelimiterRow(const QList<QStringView>& cells)
{
    // The empty check is needed because all_of is true for an empty list.
    return !cells.isEmpty() && std::all_of(cells.begin(), cells.end(), [](QStringView cell) {
        qsizetype begin = 0;
        qsizetype end = cell.size();
        while (begin < end && isSpaceChar(cell[begin]))
            ++begin;
        while (end > begin && isSpaceChar(cell[end - 1]))
            --end;
        // A lone ":" is used up here and fails for want of a hyphen; ":-:" leaves one hyphen and
        // passes.
        if (begin < end && cell[begin] == u':')
            ++begin;
        if (end > begin && cell[end - 1] == u':')
            --end;
        return begin < end && std::all_of(cell.begin() + begin, cell.begin() + end, [](QChar c) { return c == u'-'; });
    });
}

QList<Range> wideTableCandidates(const Lines& lines)
{
    QList<Range> ranges;
    // Header and delimiter row need 64 pipes each, so a text with fewer than 128 is done after one
    // count.
    if (lines.text().count(u'|') < 2 * sliceColumns)
        return ranges;
    for (int line = 0; line + 1 < lines.count(); ++line) {
        const QStringView header = lines.at(line);
        if (!mayBeWide(header) || !mayBeWide(lines.at(line + 1)) || opensContainer(header))
            continue;
        const qsizetype columns = rowCells(header).size();
        // Reached by lines whose pipes outnumber their cells: 64 cells with outer pipes on both
        // sides have 65 pipes and stop here.
        if (columns <= sliceColumns)
            continue;
        const QList<QStringView> delimiter = rowCells(lines.at(line + 1));
        if (delimiter.size() != columns || !isDelimiterRow(delimiter))
            continue;
        Range range{line, line + 1};
        while (range.lastLine + 1 < lines.count() && !isBlank(lines.at(range.lastLine + 1)))
            ++range.lastLine;
        ranges.append(range);
        // Resuming after the range keeps the ranges ascending and free of overlap, which the
        // single forward copy in withWideRowsCut depends on.
        line = range.lastLine;
    }
    return ranges;
}

bool isCut(const Lines& lines, int index)
{
    const QStringView line = lines.at(index);
    // Must stay the same test as in withWideRowsCut, or callers would be told of the wrong lines.
    return mayBeWide(line) && rowCells(line).size() > sliceColumns;
}

QByteArray withWideRowsCut(const Lines& lines, const QList<Range>& ranges)
{
    QString cut;
    cut.reserve(lines.text().size());
    // Offset of the first character not yet dealt with; unchanged stretches between cuts are
    // copied in one piece.
    qsizetype copied = 0;
    for (const Range& range : ranges) {
        for (int index = range.headerLine; index <= range.lastLine && index < lines.count(); ++index) {
            const QStringView line = lines.at(index);
            if (!mayBeWide(line))
                continue;
            const QList<QStringView> cells = rowCells(line);
            if (cells.size() <= sliceColumns)
                continue;
            // Up to the pipe after the last cell kept; the line end stays.
            const QStringView last = cells.at(sliceColumns - 1);
            // The + 1 takes in the closing pipe, which must exist because another cell follows. A
            // row of 70 cells keeps 64 and that pipe.
            const qsizetype keptEnd = (last.data() - lines.text().data()) + last.size() + 1;
            const qsizetype lineEnd = (line.data() - lines.text().data()) + line.size();
            cut += lines.text().mid(copied, keptEnd - copied);
            // Skips the surplus cells but not the line end, so the line count and numbering stay
            // as they were.
            copied = lineEnd;
        }
    }
    cut += lines.text().mid(copied);
    return cut.toUtf8();
}

QList<QList<QStringView>> tableRows(const Lines& lines, Range range)
{
    QList<QList<QStringView>> rows;
    rows.reserve(range.lastLine - range.headerLine + 1);
    for (int index = range.headerLine; index <= range.lastLine; ++index)
        rows.append(rowCells(lines.at(index)));
    return rows;
}

bool isPlainCell(QStringView cell)
{
    // An empty cell counts as plain. Letters stored as surrogate pairs do not, since the test sees
    // one UTF-16 unit at a time.
    return std::all_of(cell.begin(), cell.end(), [](QChar c) { return c == u' ' || c == u'-' || c.isLetterOrNumber(); });
}

QStringView plainCellText(QStringView cell)
{
    qsizetype begin = 0;
    qsizetype end = cell.size();
    while (begin < end && cell[begin] == u' ')
        ++begin;
    while (end > begin && cell[end - 1] == u' ')
        --end;
    return cell.mid(begin, end - begin);
}

QString narrowTables(const QList<QList<QStringView>>& rows)
{
    // Row 0 must exist and be the header: its size sets the columns, and surplus cells in longer
    // rows are dropped.
    const int columns = int(rows.first().size());
    qsizetype length = 0;
    for (const QList<QStringView>& cells : rows)
        length += cells.isEmpty() ? 0 : (cells.last().data() + cells.last().size() - cells.first().data()) + 8;
    QString source;
    source.reserve(length + length / sliceColumns);
    // 150 columns make slices 0–63, 64–127 and 128–149. A row of 70 cells fills the first, puts
    // six in the second and gets an empty cell in the third.
    for (int first = 0; first < columns; first += sliceColumns) {
        const int end = std::min(columns, first + sliceColumns);
        for (qsizetype row = 0; row < rows.size(); ++row) {
            const QList<QStringView>& cells = rows.at(row);
            source += u'|';
            const int last = std::min(end, int(cells.size()));
            for (int column = first; column < last; ++column) {
                // A space before the pipe: a cell ending in a backslash does not escape it.
                source += u' ';
                // Row 1 is the delimiter row. Its "---" cells pass as plain, so without this
                // exception they would be left out and no table would be recognised.
                if (row == 1 || !isPlainCell(cells.at(column)))
                    source += cells.at(column);
                source += QStringView(u" |");
            }
            if (last <= first)
                source += QStringView(u" |");
            source += u'\n';
        }
        // The blank line ends this table; without it the next slice's header would be read as
        // another row.
        source += u'\n';
    }
    return source;
}

}  // namespace tanvo::MarkdownTableSource
