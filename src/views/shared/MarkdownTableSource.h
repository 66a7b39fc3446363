#pragma once

// Markdown tables read line by line, as cmark-gfm's table extension reads them, for tables too
// wide for it: the extension keeps a row's cells in a list it walks to the end for every cell
// it adds, so a row of n cells costs n² steps and a table of 3,000 columns holds the window for
// a second. A table wider than `sliceColumns` is given to cmark-gfm with its wide lines cut
// after that many cells (which still decides where the table begins and ends, and nothing
// else), and its cells are split here and handed to cmark-gfm again as narrow tables of at most
// `sliceColumns` columns side by side, whose cells parse exactly as the wide table's would.
//
// Pure functions of the text; any thread.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

namespace tanvo::MarkdownTableSource {

// The most columns a table is parsed with at once.
constexpr int sliceColumns = 64;

// A text's lines, each without its line end ("\r\n", "\r" or "\n", as cmark-gfm counts them).
class Lines {
public:
    explicit Lines(QStringView text);

    int count() const { return int(m_starts.size()); }
    // Line `index` (from 0) without its line end.
    QStringView at(int index) const;
    // Where line `index` starts in the text (UTF-16 offset); the text's length past the last.
    qsizetype start(int index) const { return index < count() ? m_starts.at(index) : m_text.size(); }
    QStringView text() const { return m_text; }

private:
    QStringView m_text;
    QList<qsizetype> m_starts;
};

// The cells of a table row line as the table extension splits them, each as its raw source
// (spaces, backslashes and inline markup kept): after the line's indentation an optional
// leading pipe, then cells that each end at a pipe not escaped as "\|"; spaces after a pipe go
// with it, so nothing but spaces after the last pipe makes no cell. A line of no cells is no
// table row.
QList<QStringView> rowCells(QStringView line);

// Whether `cells` are the cells of a delimiter row: each an optional colon, hyphens, an optional
// colon, between spaces.
bool isDelimiterRow(const QList<QStringView>& cells);

// Lines that may hold a table wider than `sliceColumns`: a header line of more cells than that
// followed by a delimiter row of as many, and the lines under them up to a blank line (where
// cmark-gfm may end the table sooner). A header line that opens a quote or a list item is
// left out: its marker would be read as part of the first cell.
struct Range {
    int headerLine = 0;  // from 0
    int lastLine = 0;    // the last line that may be a row, included

    bool operator==(const Range&) const = default;
};
QList<Range> wideTableCandidates(const Lines& lines);

// The text as UTF-8 with every line of `ranges` that has more than `sliceColumns` cells cut
// after its last of them (the pipe that ends it kept), all else as it is.
QByteArray withWideRowsCut(const Lines& lines, const QList<Range>& ranges);
// Whether line `index` is one `withWideRowsCut` cuts.
bool isCut(const Lines& lines, int index);

// The cells of each line of `range` (a header line, its delimiter row and the rows under them,
// as cmark-gfm found them).
QList<QList<QStringView>> tableRows(const Lines& lines, Range range);

// Whether a cell's inline content is its text as it stands, spaces around it aside: letters,
// digits, spaces and hyphens only, so no markup, entity, escape or address an autolink takes.
bool isPlainCell(QStringView cell);
// A plain cell's text without the spaces around it.
QStringView plainCellText(QStringView cell);

// The table of `rows` (from `tableRows`) as narrow tables one after the other, separated by
// blank lines: the first `sliceColumns` columns of every row, then the next ones, up to the
// header's number of columns. Every line starts with a pipe, so each is a row of its narrow
// table; a row with no cell in a slice gets one empty cell there. Plain cells of the header and
// the rows are left empty: their content is their text.
QString narrowTables(const QList<QList<QStringView>>& rows);

}  // namespace tanvo::MarkdownTableSource
