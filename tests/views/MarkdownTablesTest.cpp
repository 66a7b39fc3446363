// Markdown tables of hostile sizes: a table wider than cmark-gfm parses at once gives every cell
// as a narrow table of the same cells does (escapes, code, links, short and long rows, no
// leading pipe), lines that only look like a wide table keep their whole text, a growing table
// gives the whole parse's blocks at every length, and its model asks the view for the column
// widths again only when one of them changed; a wide table shown anew is parsed on a worker,
// only the latest text's blocks taken, and one streamed so too as it grows; a table of many
// cells shown at once lays its rows out a step a frame. Add a case to a table of cases.
#include "platform/Text.h"
#include "support/TestEnvironment.h"
#include "views/shared/MarkdownBlockModel.h"
#include "views/shared/MarkdownBlocks.h"
#include "views/shared/MarkdownTableModel.h"
#include "views/shared/MarkdownTableSource.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

using namespace tanvo;
using namespace tanvo::test;
using Kind = MarkdownBlock::Kind;

namespace {

// One source line of a table: its raw cells and whether it starts with a pipe.
struct SourceRow {
    QStringList cells;
    bool leadingPipe = true;
};

QString line(const QStringList& cells, bool leadingPipe)
{
    return (leadingPipe ? QStringLiteral("| ") : QString()) + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |");
}

// Eight columns of every kind of cell, alignments of every kind, rows short, long and without
// their leading pipe.
const QStringList narrowHeader{QStringLiteral("Who"), QStringLiteral("**Bold** head"), QStringLiteral("`code`"), QStringLiteral("a \\| b"),
                               QStringLiteral("E"), QStringLiteral("F"), QStringLiteral("G"), QStringLiteral("H")};
const QStringList narrowDelimiter{QStringLiteral(":--"), QStringLiteral(":-:"), QStringLiteral("--:"), QStringLiteral("---"),
                                  QStringLiteral("-"), QStringLiteral(" :---: "), QStringLiteral("---"), QStringLiteral("--")};
const QList<SourceRow> narrowRows{
    {{QStringLiteral("Dana"), QStringLiteral("[site](https://example.com/a?b=1)"), QStringLiteral("`x \\| y`"), QString(),
      QStringLiteral("<b>raw</b>"), QStringLiteral("*it*"), QStringLiteral("~~gone~~"), QStringLiteral("end\\")}},
    {{QStringLiteral("short"), QStringLiteral("  Zoë  Ünal-Lee ")}},
    {{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
      QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("past"), QStringLiteral("the end")}},
    {{QStringLiteral("no"), QStringLiteral("leading"), QStringLiteral("pipe"), QStringLiteral("&amp;"), QStringLiteral("e"),
      QStringLiteral("f"), QStringLiteral("g"), QStringLiteral("h")},
     false},
};

// The table above, each line's cells `repeats` times side by side (short rows padded but in
// the last copy, long rows cut but in the last copy), so every copy reads as the narrow table.
QString repeatedTable(int repeats)
{
    const auto repeated = [&](QStringList cells) {
        QStringList out;
        QStringList padded = cells.mid(0, narrowHeader.size());
        while (padded.size() < narrowHeader.size())
            padded.append(QString());
        for (int copy = 0; copy + 1 < repeats; ++copy)
            out += padded;
        return out + cells;
    };
    QString text = line(repeated(narrowHeader), true) + u'\n' + line(repeated(narrowDelimiter), true) + u'\n';
    for (const SourceRow& row : narrowRows)
        text += line(repeated(row.cells), row.leadingPipe) + u'\n';
    return text;
}

const MarkdownBlock* onlyTable(const QList<MarkdownBlock>& blocks)
{
    const MarkdownBlock* table = nullptr;
    for (const MarkdownBlock& block : blocks) {
        if (block.kind == Kind::table) {
            if (table)
                return nullptr;
            table = &block;
        }
    }
    return table;
}

// A wide header line and its delimiter row, cells "H0" to "H<n-1>".
QString wideHead(int columns)
{
    QStringList header;
    QStringList delimiter;
    for (int column = 0; column < columns; ++column) {
        header.append(QStringLiteral("H%1").arg(column));
        delimiter.append(QStringLiteral("---"));
    }
    return line(header, true) + u'\n' + line(delimiter, true) + u'\n';
}

QString wideRow(int row, int columns)
{
    QStringList cells;
    for (int column = 0; column < columns; ++column)
        cells.append(QStringLiteral("r%1c%2").arg(row).arg(column));
    return line(cells, true) + u'\n';
}

}  // namespace

TEST(MarkdownTables, AWideTableGivesEveryCellAsTheNarrowTableOfTheSameCells)
{
    const QString context = QStringLiteral("Intro line\n%1\nAfter **it**\n");
    const QList<MarkdownBlock> narrow = MarkdownBlocks::parse(context.arg(repeatedTable(1)));
    const MarkdownBlock* narrowTable = onlyTable(narrow);
    ASSERT_TRUE(narrowTable);
    ASSERT_EQ(narrowTable->rows.size(), 5);
    EXPECT_EQ(narrowTable->rows.at(1).at(3), QString()) << "an empty cell";
    EXPECT_EQ(narrowTable->rows.at(0).at(3), QStringLiteral("a | b")) << "an escaped pipe";

    for (const int repeats : {9, 20, 60}) {
        SCOPED_TRACE(repeats);
        const int columns = repeats * int(narrowHeader.size());
        ASSERT_GT(columns, MarkdownTableSource::sliceColumns);
        const QList<MarkdownBlock> wide = MarkdownBlocks::parse(context.arg(repeatedTable(repeats)));
        ASSERT_EQ(wide.size(), narrow.size());
        const MarkdownBlock* table = onlyTable(wide);
        ASSERT_TRUE(table);
        ASSERT_EQ(table->rows.size(), narrowTable->rows.size());
        for (qsizetype row = 0; row < table->rows.size(); ++row) {
            ASSERT_EQ(table->rows.at(row).size(), columns) << "row " << row;
            for (int column = 0; column < columns; ++column)
                ASSERT_EQ(table->rows.at(row).at(column), narrowTable->rows.at(row).at(column % narrowHeader.size()))
                    << "row " << row << ", column " << column;
        }
        for (int column = 0; column < columns; ++column)
            ASSERT_EQ(table->alignments.at(column), narrowTable->alignments.at(column % narrowHeader.size())) << column;
        // The blocks around it are those of the narrow text.
        EXPECT_EQ(wide.first(), narrow.first());
        EXPECT_EQ(wide.last(), narrow.last());
    }
}

TEST(MarkdownTables, LinesThatOnlyLookLikeAWideTableKeepTheirWholeText)
{
    const int columns = 100;
    const QString head = wideHead(columns);
    const QString row = wideRow(0, columns);
    const QString pipes = QStringLiteral("x | ").repeated(columns) + QStringLiteral("last\n");
    struct Case {
        const char* name;
        QString text;
        QList<Kind> kinds;
        // Where the wide lines' last text must show: (block, text).
        QList<std::pair<int, QString>> holds;
        int tableColumns;  // the table's, when there is one
        int tableRows;
    } cases[] = {
        {"in a fenced code block", QStringLiteral("```\n") + head + row + QStringLiteral("```\n"), {Kind::code},
         {{0, QStringLiteral("r0c99 |")}}, 0, 0},
        {"a delimiter row of one cell fewer", head.left(head.indexOf(u'\n') + 1) + line(QStringList(columns - 1, QStringLiteral("-")), true) + u'\n',
         {Kind::paragraph}, {{0, QStringLiteral("H99 |")}}, 0, 0},
        {"a table a heading ends, then a paragraph of pipes",
         head + row + QStringLiteral("# Heading\n") + pipes, {Kind::table, Kind::heading, Kind::paragraph},
         {{2, QStringLiteral("x | last")}}, columns, 2},
        {"a table a quote ends", head + row + QStringLiteral("> ") + pipes, {Kind::table, Kind::paragraph},
         {{1, QStringLiteral("x | last")}}, columns, 2},
        {"in a list item", QStringLiteral("- item\n\n  ") + head.chopped(1).replace(u'\n', QStringLiteral("\n  ")) + QStringLiteral("\n  ") + row,
         {Kind::paragraph, Kind::table}, {}, columns, 2},
        {"in a quote", QStringLiteral("> ") + head.chopped(1).replace(u'\n', QStringLiteral("\n> ")) + QStringLiteral("\n> ") + row,
         {Kind::table}, {}, columns, 2},
        {"indented as code", QStringLiteral("    ") + head.chopped(1).replace(u'\n', QStringLiteral("\n    ")) + u'\n', {Kind::code},
         {{0, QStringLiteral("--- |")}}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<MarkdownBlock> blocks = MarkdownBlocks::parse(c.text);
        QList<Kind> kinds;
        for (const MarkdownBlock& block : blocks)
            kinds.append(block.kind);
        ASSERT_EQ(kinds, c.kinds);
        for (const auto& [index, text] : c.holds) {
            const MarkdownBlock& block = blocks.at(index);
            EXPECT_TRUE((block.kind == Kind::code ? block.code : block.html).contains(text))
                << (block.kind == Kind::code ? block.code : block.html).right(80).toStdString();
        }
        if (c.tableColumns > 0) {
            const MarkdownBlock* table = onlyTable(blocks);
            ASSERT_TRUE(table);
            ASSERT_EQ(table->rows.size(), c.tableRows);
            EXPECT_EQ(table->rows.first().size(), c.tableColumns);
            EXPECT_EQ(table->rows.first().last(), QStringLiteral("H%1").arg(columns - 1));
            EXPECT_EQ(table->rows.last().last(), QStringLiteral("r0c%1").arg(columns - 1));
        }
    }
}

TEST(MarkdownTables, AGrowingTableGivesTheWholeParsesBlocksAtEveryLength)
{
    struct Case {
        const char* name;
        QString text;
        qsizetype step;
    } cases[] = {
        {"narrow, then a heading and a paragraph",
         QStringLiteral("Intro\n\n| Owner | Task |\n|:--|--:|\n| Dana | Beta `x\\|y` |\n| Sam |\n| Lee | Audit | more |\n"
                        "# Next\n\nA paragraph.\n"),
         1},
        {"narrow, ended by a blank line, with line ends of every kind",
         QStringLiteral("| a | b |\r\n|---|---|\r\n| 1 | 2 |\r| 3 | 4 |\r\n\r\nafter\r\n"), 1},
        {"a paragraph that becomes its header", QStringLiteral("one\n| a | b |\n|--|--|\n| 1 | 2 |\n| 3 | 4 |\n"), 1},
        {"wide", QStringLiteral("Here:\n\n") + wideHead(90) + wideRow(0, 90) + wideRow(1, 90) + wideRow(2, 90) + QStringLiteral("\nDone.\n"),
         7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarkdownStreamParser parser;
        for (qsizetype length = 0;; length = std::min(c.text.size(), length + c.step)) {
            const QString prefix = c.text.left(length);
            ASSERT_EQ(parser.update(prefix), MarkdownBlocks::parse(prefix)) << "at length " << length << ": " << prefix.toStdString();
            if (length == c.text.size())
                break;
        }
    }
    // Of a long table only the rows after its last complete row line are read again.
    MarkdownStreamParser parser;
    QString text = QStringLiteral("Rows:\n\n| n | x |\n|---|---|\n");
    for (int row = 0; row < 400; ++row) {
        text += QStringLiteral("| %1 | x |\n").arg(row);
        parser.update(text + QStringLiteral("| par"));
    }
    const QList<MarkdownBlock> blocks = parser.update(text + QStringLiteral("| partial |"));
    EXPECT_EQ(parser.stableOffset(), text.size());
    ASSERT_EQ(blocks.size(), 2);
    ASSERT_EQ(blocks.last().rows.size(), 402);
    EXPECT_EQ(blocks.last().rows.last().first(), QStringLiteral("partial"));
    EXPECT_EQ(blocks, MarkdownBlocks::parse(text + QStringLiteral("| partial |")));
}

TEST(MarkdownTables, AGrowingTableAsksForItsWidthsAgainOnlyWhenOneChanged)
{
    MarkdownTableModel model;
    const QStringList header{QStringLiteral("Name"), QStringLiteral("Note")};
    const QStringList first{QStringLiteral("a"), QStringLiteral("b")};
    model.setRows({header, first});
    const double note = model.columnWidth(1);
    ASSERT_GT(model.columnWidth(0), 0);
    QSignalSpy widths(&model, &MarkdownTableModel::columnWidthsChanged);
    const QStringList wide{QStringLiteral("x"), QString(30, u'w')};
    struct Step {
        const char* name;
        QList<QStringList> rows;
        bool changes;
        double noteWidth;  // 0: wider than at first
    } steps[] = {
        {"a row of short cells", {header, first, {QStringLiteral("c"), QStringLiteral("d")}}, false, note},
        {"the last row grows within the width", {header, first, {QStringLiteral("c"), QStringLiteral("de")}}, false, note},
        {"a row wider than the column", {header, first, {QStringLiteral("c"), QStringLiteral("de")}, wide}, true, 0},
        {"a row under it", {header, first, {QStringLiteral("c"), QStringLiteral("de")}, wide, first}, false, 0},
        {"the widest cell narrows", {header, first, {QStringLiteral("c"), QStringLiteral("de")}, {QStringLiteral("x"), QStringLiteral("w")}},
         true, note},
        {"rows go", {header, first}, false, note},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        widths.clear();
        model.setRows(step.rows);
        EXPECT_EQ(widths.count() > 0, step.changes);
        if (step.noteWidth > 0)
            EXPECT_EQ(model.columnWidth(1), step.noteWidth);
        else
            EXPECT_GT(model.columnWidth(1), note);
        EXPECT_EQ(model.rowCount(), step.rows.size() - 1);
        EXPECT_EQ(model.data(model.index(model.rowCount() - 1, 1), MarkdownTableModel::htmlRole).toString(), step.rows.last().last());
    }
    // Rows that go may take the widest cell with them.
    model.setRows({header, first, wide});
    ASSERT_GT(model.columnWidth(1), note);
    widths.clear();
    model.setRows({header, first});
    EXPECT_EQ(widths.count(), 1);
    EXPECT_EQ(model.columnWidth(1), note);
}

// A wide table shown anew (a chat reopened on it) is parsed on a worker: no rows at first, the
// room it will take kept, then the blocks a whole parse gives. A text or style changed before
// that lands is parsed there too, and only the latest one's blocks become rows; a table that
// grows from a short start (a streamed answer) stays parsed in place.
TEST(MarkdownTables, AWideTableShownAnewIsParsedOnAWorkerTheLatestWinning)
{
    QString wide = QStringLiteral("Intro\n\n") + wideHead(600);
    for (int row = 0; row < 6; ++row)
        wide += wideRow(row, 600);
    QString other = QStringLiteral("Other\n\n") + wideHead(900) + wideRow(7, 900) + wideRow(8, 900) + wideRow(9, 900);
    other.replace(QStringLiteral("r7c3 "), QStringLiteral("`r7c3` "));
    ASSERT_GT(wide.size(), MarkdownBlockModel::parsedOnWorkerLength);
    ASSERT_GT(other.size(), MarkdownBlockModel::parsedOnWorkerLength);
    MarkdownStyle large;
    large.baseFontSize = 20;
    const QString shortText = QStringLiteral("# Short\n\nAfter all.");
    struct Case {
        const char* name;
        std::function<void(MarkdownBlockModel&)> change;  // while the first text is parsed
        QString text;
        MarkdownStyle style;
    } cases[] = {
        {"one text", [](MarkdownBlockModel&) {}, wide, {}},
        {"another wide text", [&](MarkdownBlockModel& model) { model.setMarkdown(other); }, other, {}},
        {"then a short one", [&](MarkdownBlockModel& model) { model.setMarkdown(other); model.setMarkdown(shortText); }, shortText, {}},
        {"another text and size", [&](MarkdownBlockModel& model) { model.setMarkdown(other); model.setBaseFontSize(20); }, other, large},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarkdownBlockModel model;
        model.setLayoutWidth(600);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        model.setMarkdown(wide);
        EXPECT_TRUE(model.isParsing());
        EXPECT_EQ(model.rowCount(), 0);
        EXPECT_GT(model.pendingHeight(), 100) << "the room of the intro and the table's rows";
        c.change(model);
        ASSERT_TRUE(waitUntil([&] { return !model.isParsing() && !model.isInserting(); }, 20000));
        EXPECT_EQ(model.blocks(), MarkdownBlocks::parse(c.text, c.style));
        EXPECT_EQ(model.pendingHeight(), 0);
        int rows = 0;
        for (const QList<QVariant>& signal : inserted)
            rows += signal.at(2).toInt() - signal.at(1).toInt() + 1;
        EXPECT_EQ(rows, model.rowCount()) << "no rows of an earlier text";
    }
    // Streamed: it starts short and grows past the length, parsed in place at each piece.
    MarkdownBlockModel model;
    for (qsizetype length = 100; length < wide.size(); length += 4000) {
        model.setMarkdown(wide.left(length));
        ASSERT_FALSE(model.isParsing());
    }
    model.setMarkdown(wide);
    EXPECT_FALSE(model.isParsing());
    ASSERT_TRUE(waitUntil([&] { return !model.isInserting(); }, 20000));
    EXPECT_EQ(model.blocks(), MarkdownBlocks::parse(wide));
}

// A streamed table whose header is read again with every piece of its rows (thousands of
// columns) is parsed on a worker from the parser as it stands: its rows show while the text
// still grows, and the blocks at the end are those of a whole parse. A text or style asked for
// while such a parse is under way wins over it.
TEST(MarkdownTables, AWideTableStreamedIsParsedOnAWorkerAsItGrows)
{
    QString wide = QStringLiteral("Intro\n\n") + wideHead(3000);
    for (int row = 0; row < 3; ++row)
        wide += wideRow(row, 3000);
    wide += QStringLiteral("\nDone.\n");
    const QString shortText = QStringLiteral("# Short\n\nAfter all.");
    MarkdownStyle large;
    large.baseFontSize = 20;
    struct Case {
        const char* name;
        std::function<void(MarkdownBlockModel&)> change;  // once a parse is under way
        QString text;
        MarkdownStyle style;
    } cases[] = {
        {"the whole text", [](MarkdownBlockModel&) {}, wide, {}},
        {"then a short one", [&](MarkdownBlockModel& model) { model.setMarkdown(shortText); }, shortText, {}},
        {"then another size", [&](MarkdownBlockModel& model) { model.setBaseFontSize(20); }, wide, large},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarkdownBlockModel model;
        model.setBound(TextBound(1'000'000, 1'000'000));
        bool parsedOnWorker = false;
        qsizetype rowsWhileGrowing = 0;
        for (qsizetype length = 100; length < wide.size(); length += 2'000) {
            model.setMarkdown(wide.left(length));
            if (model.isParsing() && !parsedOnWorker) {
                parsedOnWorker = true;
                c.change(model);
                if (c.text != wide)
                    break;
            }
            // Every other piece comes while the parse of the one before is under way.
            if (length % 4'000 == 100)
                ASSERT_TRUE(waitUntil([&] { return !model.isParsing() && !model.isInserting(); }, 20000));
            for (const MarkdownBlock& block : model.blocks())
                rowsWhileGrowing = std::max(rowsWhileGrowing, block.kind == Kind::table ? block.rows.size() - 1 : 0);
        }
        if (c.text == wide)
            model.setMarkdown(wide);
        EXPECT_TRUE(parsedOnWorker);
        ASSERT_TRUE(waitUntil([&] { return !model.isParsing() && !model.isInserting(); }, 20000));
        EXPECT_EQ(model.blocks(), MarkdownBlocks::parse(c.text, c.style));
        if (c.text == wide)
            EXPECT_GT(rowsWhileGrowing, 0) << "rows shown before the text ended";
    }
}

// A table that comes with many rows of many columns at once lays them out a step a frame: at
// first only the height of a few rows, then all; a narrow table, and rows added to a table
// already shown, show at once.
TEST(MarkdownTables, ATableShownWithManyCellsShowsItsRowsAStepAFrame)
{
    const auto rows = [](int count, int columns) {
        QList<QStringList> table;
        for (int row = 0; row <= count; ++row) {
            QStringList cells;
            for (int column = 0; column < columns; ++column)
                cells.append(QStringLiteral("r%1c%2").arg(row).arg(column));
            table.append(cells);
        }
        return table;
    };
    struct Case {
        const char* name;
        int rows;
        int columns;
        bool stepped;
    } cases[] = {
        {"3,000 columns", 20, 3000, true},
        {"a screenful of 3 columns", 16, 3, false},
        {"a row", 1, 3000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarkdownTableModel model;
        model.setRows(rows(c.rows, c.columns));
        EXPECT_EQ(model.isRevealing(), c.stepped);
        if (c.stepped) {
            EXPECT_GT(model.shownHeight(), 0);
            EXPECT_LT(model.shownHeight(), 10 * (13 + 2 * MarkdownTableModel::cellPadding)) << "a few rows at first";
            ASSERT_TRUE(waitUntil([&] { return !model.isRevealing(); }));
        }
        EXPECT_EQ(model.shownHeight(), std::numeric_limits<double>::infinity());
        model.setRows(rows(c.rows + 30, c.columns));
        EXPECT_FALSE(model.isRevealing()) << "rows added to a table shown show at once";
        EXPECT_EQ(model.shownHeight(), std::numeric_limits<double>::infinity());
    }
}

TEST(MarkdownTables, ALongCellShowsItsStartAndMoreAStepAtATime)
{
    // Cells as the renderer gives them: the start whose plain text costs at most the cell's
    // bound to lay out, the tags open there closed, no escape or character cut in two, and how
    // much is left out; a short cell and one joined emoji show whole.
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    const QString bold = QStringLiteral("<span style=\"font-weight:600;\">");
    struct Case {
        const char* name;
        QString html;
        qsizetype plainLength;
    } cases[] = {
        {"a megabyte of letters", QString(1 << 20, u'x'), 1 << 20},
        {"letters in nested spans", QStringLiteral("<i>") + bold + QString(50'000, u'y') + QStringLiteral("</span> after</i>"), 50'006},
        {"escapes", QStringLiteral("&amp;&lt;").repeated(5'000), 10'000},
        {"line breaks and break opportunities", (QStringLiteral("word\u200B") + QStringLiteral("<br>")).repeated(2'000), 10'000},
        {"joined emoji", family.repeated(400), 400 * family.size()},
        {"one joined emoji", family, family.size()},
        {"a short cell", QStringLiteral("<i>short</i> cell"), 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MarkdownTableModel::ShownCell shown = MarkdownTableModel::shownCell(c.html, MarkdownTableModel::cellShownCost);
        const QString plain = MarkdownTableModel::plainText(shown.html);
        EXPECT_EQ(MarkdownTableModel::plainText(c.html).size(), c.plainLength);
        EXPECT_EQ(plain.size() + shown.hiddenLength, c.plainLength) << "what shows and what is named add up";
        EXPECT_TRUE(MarkdownTableModel::plainText(c.html).startsWith(plain)) << "the start of the cell, nothing else";
        EXPECT_FALSE(plain.isEmpty());
        if (c.plainLength > 2 * MarkdownTableModel::cellShownCost || c.html.startsWith(family.repeated(2)))
            EXPECT_GT(shown.hiddenLength, 0);
        EXPECT_LE(Text::layoutCost(plain), std::max(MarkdownTableModel::cellShownCost, Text::layoutCost(family)));
        EXPECT_EQ(shown.html.count(QStringLiteral("<i>")), shown.html.count(QStringLiteral("</i>")));
        EXPECT_EQ(shown.html.count(QStringLiteral("<span")), shown.html.count(QStringLiteral("</span>")));
        EXPECT_FALSE(shown.html.endsWith(u'&')) << "an escape cut in two";
        EXPECT_FALSE(shown.html.back().isHighSurrogate());
        if (c.plainLength <= 10)
            EXPECT_EQ(shown.html, c.html);
    }

    // A cell of ten thousand nested emphasis marks and one of a megabyte, as an answer gives
    // them: the view gets a few spans and the start of the text, and "Show more" opens a cell
    // a step at a time, that cell alone, up to its maximum.
    const QString nested = QString(10'000, u'*') + QStringLiteral("deep") + QString(10'000, u'*');
    const QString table = QStringLiteral("| A | B |\n|---|---|\n| ") + nested + QStringLiteral(" | ") + QString(1 << 20, u'z')
                          + QStringLiteral(" |\n| small | cell |\n");
    const QList<MarkdownBlock> blocks = MarkdownBlocks::parse(table);
    ASSERT_EQ(blocks.size(), 1);
    ASSERT_EQ(blocks.first().kind, Kind::table);
    MarkdownTableModel model;
    model.setRows(blocks.first().rows);
    const auto shownHtml = [&](int row, int column) { return model.data(model.index(row, column), MarkdownTableModel::htmlRole).toString(); };
    const auto shownLength = [&](int row, int column) { return MarkdownTableModel::plainText(shownHtml(row, column)).size(); };
    const auto moreText = [&](int row, int column) { return model.data(model.index(row, column), MarkdownTableModel::moreTextRole).toString(); };
    const auto canShowMore = [&](int row, int column) {
        return model.data(model.index(row, column), MarkdownTableModel::canShowMoreRole).toBool();
    };
    EXPECT_LE(shownHtml(0, 0).count(QStringLiteral("<span")) + shownHtml(0, 0).count(QStringLiteral("<i>")),
              2 * MarkdownBlocks::maximumNestingDepth);
    EXPECT_LE(shownHtml(0, 0).size(), 4 * MarkdownTableModel::cellShownCost);
    EXPECT_EQ(shownLength(0, 1), MarkdownTableModel::cellShownCost);
    EXPECT_EQ(moreText(0, 1), TextBound::notShownNotice((1 << 20) - MarkdownTableModel::cellShownCost));
    EXPECT_TRUE(canShowMore(0, 1));
    EXPECT_EQ(shownHtml(1, 0), QStringLiteral("small"));
    EXPECT_TRUE(moreText(1, 0).isEmpty());
    EXPECT_FALSE(canShowMore(1, 0));

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.showMoreOfCell(0, 1);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.first().at(0).value<QModelIndex>(), model.index(0, 1));
    EXPECT_EQ(changed.first().at(1).value<QModelIndex>(), model.index(0, 1)) << "that cell alone";
    EXPECT_EQ(shownLength(0, 1), 2 * MarkdownTableModel::cellShownCost);
    for (int step = 0; step < 100 && canShowMore(0, 1); ++step)
        model.showMoreOfCell(0, 1);
    EXPECT_EQ(shownLength(0, 1), MarkdownTableModel::cellMaximumCost);
    EXPECT_FALSE(canShowMore(0, 1));
    EXPECT_TRUE(moreText(0, 1).contains(QStringLiteral("too many to show here")));
    const qsizetype before = changed.size();
    model.showMoreOfCell(0, 1);
    model.showMoreOfCell(1, 0);
    EXPECT_EQ(changed.size(), before) << "nothing more to show";
    // A header cell the view takes as one text names what it leaves out in it.
    const QString longHeader = QStringLiteral("| ") + QString(100'000, u'h') + QStringLiteral(" |\n|---|\n| a |\n");
    model.setRows(MarkdownBlocks::parse(longHeader).first().rows);
    const QString header = model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_LT(header.size(), 2 * MarkdownTableModel::cellShownCost);
    EXPECT_TRUE(header.contains(TextBound::notShownNotice(100'000 - MarkdownTableModel::cellShownCost)));
    model.setRows(blocks.first().rows);
    EXPECT_EQ(shownLength(0, 1), MarkdownTableModel::cellShownCost) << "a new table starts with every cell at its first step";
}
