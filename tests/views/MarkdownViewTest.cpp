// The shared Markdown block renderer: the blocks cmark-gfm's tree becomes (headings, lists with
// their markers and depths, task items, quotes, code, tables, rules), the inline fragments
// (escaped source, openable links only, no images), the streaming parser giving the same blocks
// as a whole parse at every length of a growing text while keeping its finished blocks, the
// list model announcing only the rows that changed, a theme's changes to headings, paragraphs,
// list items and strong text, and the QML view loaded offscreen with no warning, with
// screenshots in light and dark. Add a row to a table for a new case.
#include "views/ViewTestSupport.h"

#include "platform/UserDefaults.h"
#include "views/shared/MarkdownBlockModel.h"
#include "views/shared/MarkdownBlocks.h"
#include "views/shared/MarkdownRenderer.h"
#include "views/shared/MarkdownTheme.h"
#include "views/shared/MarkdownTableModel.h"
#include "views/shared/Theme.h"

#include <QAbstractItemModelTester>
#include <QAbstractTextDocumentLayout>
#include <QQmlExtensionPlugin>
#include <QQuickTextDocument>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)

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

// A model's answer with every kind of block, as a chat shows them.
const QString sampleAnswer = QStringLiteral(
    "# Weekly sync recap\n"
    "\n"
    "The team agreed on **three** priorities and one *open* question [#1].\n"
    "\n"
    "## Decisions\n"
    "\n"
    "1. Ship the beta on `Friday`\n"
    "2. Move the audit to Q3\n"
    "   - owner: Dana\n"
    "   - check with [legal](https://example.com/legal)\n"
    "\n"
    "- [x] Draft the notes\n"
    "- [ ] Send the follow-up\n"
    "\n"
    "> Risks raised by Sam:\n"
    ">\n"
    "> the vendor may slip\n"
    "\n"
    "| Owner | Task | Due |\n"
    "|:------|:----:|----:|\n"
    "| Dana | Beta | Fri |\n"
    "| Sam | Audit | Q3 |\n"
    "\n"
    "```swift\n"
    "let x = 1 < 2\n"
    "```\n"
    "\n"
    "---\n"
    "\n"
    "That's all.\n");

QList<Kind> kinds(const QList<MarkdownBlock>& blocks)
{
    QList<Kind> list;
    for (const MarkdownBlock& block : blocks)
        list.append(block.kind);
    return list;
}

Theme& theme()
{
    static Theme* shared = [] {
        static UserDefaults defaults(makeTemporaryFolder(QStringLiteral("theme")) + QStringLiteral("/defaults.sqlite"));
        UserDefaults::setStandardForTesting(&defaults);
        Theme* instance = &Theme::shared();
        UserDefaults::setStandardForTesting(nullptr);
        return instance;
    }();
    return *shared;
}

}  // namespace

TEST(MarkdownBlocks, BlocksOfEveryKindWithTheirDepthsAndMarkers)
{
    const QList<MarkdownBlock> blocks = MarkdownBlocks::parse(sampleAnswer);
    ASSERT_EQ(kinds(blocks), (QList<Kind>{Kind::heading, Kind::paragraph, Kind::heading, Kind::paragraph, Kind::paragraph,
                                         Kind::paragraph, Kind::paragraph, Kind::paragraph, Kind::paragraph, Kind::paragraph,
                                         Kind::paragraph, Kind::table, Kind::code, Kind::rule, Kind::paragraph}));
    struct Expect {
        int row;
        int listDepth;
        const char* marker;
        int taskState;
        int quoteDepth;
    };
    const Expect rows[] = {
        {3, 1, "1.", -1, 0}, {4, 1, "2.", -1, 0}, {5, 2, "◦", -1, 0}, {6, 2, "◦", -1, 0},
        {7, 1, "•", 1, 0},   {8, 1, "•", 0, 0},   {9, 0, "", -1, 1},  {10, 0, "", -1, 1},
    };
    for (const Expect& row : rows) {
        SCOPED_TRACE(row.row);
        const MarkdownBlock& block = blocks.at(row.row);
        EXPECT_EQ(block.listDepth, row.listDepth);
        EXPECT_EQ(block.marker, QString::fromUtf8(row.marker));
        EXPECT_EQ(block.taskState, row.taskState);
        EXPECT_EQ(block.quoteDepth, row.quoteDepth);
    }
    EXPECT_EQ(blocks.at(0).headingLevel, 1);
    EXPECT_EQ(blocks.at(2).headingLevel, 2);
    EXPECT_EQ(blocks.at(12).language, QStringLiteral("swift"));
    EXPECT_EQ(blocks.at(12).code, QStringLiteral("let x = 1 < 2")) << "code keeps its text as written";
    const MarkdownBlock& table = blocks.at(11);
    ASSERT_EQ(table.rows.size(), 3);
    EXPECT_EQ(table.rows.at(0), (QStringList{QStringLiteral("Owner"), QStringLiteral("Task"), QStringLiteral("Due")}));
    EXPECT_EQ(table.alignments, (QStringList{QStringLiteral("left"), QStringLiteral("center"), QStringLiteral("right")}));
    EXPECT_EQ(table.rows.at(1).at(2), QStringLiteral("Fri"));
    // The theme's margins: a heading 8 above and 4 below, list items 2 and 2, code 6 and 6.
    EXPECT_EQ(blocks.at(2).marginTop, 8);
    EXPECT_EQ(blocks.at(2).marginBottom, 4);
    EXPECT_EQ(blocks.at(3).marginTop, 2);
    EXPECT_EQ(blocks.at(12).marginBottom, 6);
    EXPECT_EQ(blocks.at(9).marginTop, 6) << "a quote starts 6 below what is above it";
}

namespace {

// A theme as the weekly digest's: semibold strong text, compact level-2 and level-3 headings,
// tight paragraphs with open lines, tight list items.
MarkdownDocumentStyle compactTheme()
{
    MarkdownDocumentStyle theme;
    theme.strong.weight = 500;
    theme.headings[1] = {1.05, 600, 8, 2, std::nullopt};
    theme.headings[2] = {1.0, 600, 6, 2, std::nullopt};
    theme.paragraph = {std::nullopt, std::nullopt, 0, 6, 0.18};
    theme.listItem.marginTop = 1;
    theme.listItem.marginBottom = 1;
    return theme;
}

}  // namespace

// A theme changes the headings, paragraphs, list items and strong text it names; every other
// block (a level-1 heading, quotes' starts, code, tables, rules) stays as without a theme.
TEST(MarkdownBlocks, AThemeChangesOnlyTheElementsItNames)
{
    MarkdownStyle themed;
    themed.theme = compactTheme();
    const QList<MarkdownBlock> plain = MarkdownBlocks::parse(sampleAnswer);
    const QList<MarkdownBlock> blocks = MarkdownBlocks::parse(sampleAnswer, themed);
    ASSERT_EQ(kinds(blocks), kinds(plain));
    struct Expect {
        const char* name;
        int row;
        double fontScale;
        int fontWeight;
        double marginTop;
        double marginBottom;
        double lineSpacing;
    };
    const Expect rows[] = {
        {"level-2 heading", 2, 1.05, 600, 8, 2, 0},
        {"paragraph", 1, 0, 0, 0, 6, 0.18},
        {"list item", 3, 0, 0, 1, 1, 0.18},
        {"nested list item", 5, 0, 0, 1, 1, 0.18},
    };
    for (const Expect& row : rows) {
        SCOPED_TRACE(row.name);
        const MarkdownBlock& block = blocks.at(row.row);
        EXPECT_EQ(block.fontScale, row.fontScale);
        EXPECT_EQ(block.fontWeight, row.fontWeight);
        EXPECT_EQ(block.marginTop, row.marginTop);
        EXPECT_EQ(block.marginBottom, row.marginBottom);
        EXPECT_EQ(block.lineSpacing, row.lineSpacing);
    }
    EXPECT_TRUE(blocks.at(1).html.contains(QStringLiteral("<span style=\"font-weight:500;\">three</span>")));
    EXPECT_TRUE(plain.at(1).html.contains(QStringLiteral("<span style=\"font-weight:600;\">three</span>")));
    for (const int row : {0, 11, 12, 13}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(blocks.at(row), plain.at(row)) << "untouched by the theme";
    }
    EXPECT_EQ(blocks.at(9).marginTop, 6) << "a quote still starts 6 below what is above it";
    const QList<MarkdownBlock> third = MarkdownBlocks::parse(QStringLiteral("### Risks"), themed);
    ASSERT_EQ(third.size(), 1);
    EXPECT_EQ(third.at(0).fontScale, 1.0);
    EXPECT_EQ(third.at(0).fontWeight, 600);
    EXPECT_EQ(third.at(0).marginTop, 6);
}

TEST(MarkdownBlocks, OrderedListsKeepTheirStartAndDelimiterAndEmptyItemsTheirMarker)
{
    const QList<MarkdownBlock> blocks = MarkdownBlocks::parse(QStringLiteral("3) three\n4) four\n\n- \n- b\n"));
    ASSERT_EQ(blocks.size(), 4);
    EXPECT_EQ(blocks.at(0).marker, QStringLiteral("3)"));
    EXPECT_EQ(blocks.at(1).marker, QStringLiteral("4)"));
    EXPECT_EQ(blocks.at(2).marker, QStringLiteral("•"));
    EXPECT_EQ(blocks.at(2).html, QString());
}

TEST(MarkdownBlocks, InlineFragmentsEscapeEverythingAndLinkOnlyOpenableAddresses)
{
    struct Case {
        const char* name;
        QString markdown;
        QString html;
    } cases[] = {
        {"raw HTML stays text", QStringLiteral("see <script>alert(1)</script> & <b>x</b>"),
         QStringLiteral("see &lt;script&gt;alert(1)&lt;/script&gt; &amp; &lt;b&gt;x&lt;/b&gt;")},
        {"https link", QStringLiteral("[docs](https://example.com/a?b=1&c=\"2\")"),
         QStringLiteral("<a href=\"https://example.com/a?b=1&amp;c=&quot;2&quot;\" style=\"color:#5856d6; text-decoration:none;\">docs</a>")},
        {"mailto link", QStringLiteral("[mail](mailto:dana@example.com)"),
         QStringLiteral("<a href=\"mailto:dana@example.com\" style=\"color:#5856d6; text-decoration:none;\">mail</a>")},
        {"script link is text", QStringLiteral("[click](javascript:alert(1))"), QStringLiteral("click")},
        {"file link is text", QStringLiteral("[secret](file:///etc/passwd)"), QStringLiteral("secret")},
        {"bare address", QStringLiteral("see www.example.com now"),
         QStringLiteral("see <a href=\"http://www.example.com\" style=\"color:#5856d6; text-decoration:none;\">www.example.com</a> now")},
        {"image shows its text", QStringLiteral("![the chart](https://example.com/c.png)"), QStringLiteral("the chart")},
        {"bold is semibold", QStringLiteral("**You:** hi"), QStringLiteral("<span style=\"font-weight:600;\">You:</span> hi")},
        {"emphasis and strikethrough", QStringLiteral("*a* ~~b~~"), QStringLiteral("<i>a</i> <s>b</s>")},
        {"inline code is escaped and smaller", QStringLiteral("`a<b`"),
         QStringLiteral("<span style=\"font-family:'monospace'; font-size:12px; background-color:#ffffff;\">a&lt;b</span>")},
        {"hard break", QStringLiteral("one  \ntwo"), QStringLiteral("one<br>two")},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MarkdownBlocks::singleParagraphHtml(row.markdown, MarkdownInlineTags::themed).value_or(QStringLiteral("(none)")), row.html);
    }
}

TEST(MarkdownBlocks, OnlyHttpHttpsAndMailtoOpen)
{
    struct Case {
        const char* address;
        bool openable;
    } cases[] = {
        {"https://example.com", true}, {"HTTP://EXAMPLE.COM", true}, {"mailto:a@b.c", true},
        {"javascript:alert(1)", false}, {"file:///etc/passwd", false}, {"ftp://x", false},
        {"relative/path", false},       {"", false},                  {"data:text/html,x", false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.address);
        EXPECT_EQ(MarkdownRenderer::isOpenableLink(QString::fromUtf8(row.address)), row.openable);
    }
    EXPECT_FALSE(MarkdownRenderer::openLink(QStringLiteral("javascript:alert(1)")));
}

TEST(MarkdownBlocks, AMailtoLinkKeepsOnlyItsRecipientsAndMessageFields)
{
    // Other fields ("attach") make some mail programs attach local files.
    struct Case {
        const char* address;
        const char* opened;
    } cases[] = {
        {"https://example.com/a?b=c#d", "https://example.com/a?b=c#d"},
        {"mailto:a@b.example", "mailto:a@b.example"},
        {"mailto:a@b.example?attach=/etc/passwd", "mailto:a@b.example"},
        {"MAILTO:a@b.example?Subject=Hi%20there&ATTACHMENT=%2Fetc%2Fshadow&Body=Line%0Atwo",
         "mailto:a@b.example?subject=Hi%20there&body=Line%0Atwo"},
        {"mailto:a@b.example,c@d.example?cc=e@f.example&bcc=g@h.example&to=x@evil.example",
         "mailto:a@b.example,c@d.example?cc=e@f.example&bcc=g@h.example"},
        // A value cannot smuggle a field of its own in.
        {"mailto:a@b.example?subject=x%26attach%3D%2Fetc%2Fpasswd", "mailto:a@b.example?subject=x%26attach%3D%2Fetc%2Fpasswd"},
        // Recipients that are no plain address are dropped.
        {"mailto:a%3Fattach=%2Fetc%2Fpasswd@b.example,ok@b.example", "mailto:ok@b.example"},
        {"mailto:?body=Only%20a%20body", "mailto:?body=Only%20a%20body"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.address);
        const std::optional<QUrl> url = MarkdownBlocks::openableUrl(QString::fromUtf8(row.address));
        ASSERT_TRUE(url);
        EXPECT_EQ(url->toString(QUrl::FullyEncoded), QString::fromUtf8(row.opened));
    }
    EXPECT_FALSE(MarkdownBlocks::openableUrl(QStringLiteral("file:///etc/passwd")));
}

TEST(MarkdownTableModel, AGrowingTableAnnouncesOnlyItsNewAndChangedRows)
{
    MarkdownTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QStringList header{QStringLiteral("Owner"), QStringLiteral("Task")};
    model.setAlignments({QStringLiteral("left"), QStringLiteral("right")});
    model.setRows({header, {QStringLiteral("Dana"), QStringLiteral("No")}});
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, MarkdownTableModel::htmlRole).toString(), QStringLiteral("Owner"));
    EXPECT_EQ(model.data(model.index(0, 1), MarkdownTableModel::alignmentRole).toInt(), int(Qt::AlignRight));

    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // The last row grows, then a row begins.
    model.setRows({header, {QStringLiteral("Dana"), QStringLiteral("Notes")}});
    model.setRows({header, {QStringLiteral("Dana"), QStringLiteral("Notes")}, {QStringLiteral("Lee"), QString()}});
    EXPECT_EQ(reset.count(), 0);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 0);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 1);
    EXPECT_EQ(model.data(model.index(1, 0), MarkdownTableModel::htmlRole).toString(), QStringLiteral("Lee"));
    // Another header starts the table over.
    model.setRows({{QStringLiteral("Who"), QStringLiteral("What")}});
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.rowCount(), 0);

    // Widths follow the text of the cells, within their bounds.
    model.setRows({{QStringLiteral("a"), QString(400, u'w')}, {QStringLiteral("b"), QStringLiteral("x")}});
    EXPECT_EQ(model.columnWidth(0), MarkdownTableModel::minimumColumnWidth);
    EXPECT_EQ(model.columnWidth(1), MarkdownTableModel::maximumColumnWidth);
    EXPECT_EQ(MarkdownTableModel::plainText(QStringLiteral("<span style=\"font-weight:600;\">A &amp; B</span> &lt;x&gt;")),
              QStringLiteral("A & B <x>"));
}

TEST(MarkdownBlocks, AnHtmlBlockShowsAsItsTextLineForLine)
{
    const QList<MarkdownBlock> blocks = MarkdownBlocks::parse(QStringLiteral("<script>\nalert(1)\n</script>\n"));
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_EQ(blocks.at(0).kind, Kind::paragraph);
    EXPECT_EQ(blocks.at(0).html, QStringLiteral("&lt;script&gt;<br>alert(1)<br>&lt;/script&gt;"));
    EXPECT_FALSE(MarkdownBlocks::singleParagraphHtml(QStringLiteral("# A heading"), MarkdownInlineTags::themed));
}

TEST(MarkdownStreamParser, EveryLengthOfAGrowingTextGivesTheWholeParsesBlocks)
{
    // The text as a stream delivers it: every length, character by character, then in pieces
    // that cut markers, fences and table rows in the middle.
    MarkdownStreamParser parser;
    qsizetype reparsedTotal = 0;
    for (qsizetype length = 0; length <= sampleAnswer.size(); ++length) {
        const QString prefix = sampleAnswer.left(length);
        const QList<MarkdownBlock> streamed = parser.update(prefix);
        const QList<MarkdownBlock> whole = MarkdownBlocks::parse(prefix);
        ASSERT_EQ(streamed, whole) << "differs at length " << length << ": " << prefix.toStdString();
        reparsedTotal += prefix.size() - parser.stableOffset();
    }
    EXPECT_GE(parser.stableBlockCount(), 12) << "the finished blocks are kept, not parsed again";
    EXPECT_LT(reparsedTotal, sampleAnswer.size() * sampleAnswer.size() / 6) << "only the end is parsed again";

    // A text that does not continue the previous one is parsed whole.
    EXPECT_EQ(parser.update(QStringLiteral("# New")), MarkdownBlocks::parse(QStringLiteral("# New")));
    EXPECT_EQ(parser.stableBlockCount(), 0);
}

TEST(MarkdownStreamParser, APartialLineThatLaterStopsBeingAFenceStaysInItsParagraph)
{
    const QStringList growth{QStringLiteral("text\n```"), QStringLiteral("text\n```x`"), QStringLiteral("text\n```x` more\n\nnext")};
    MarkdownStreamParser parser;
    for (const QString& text : growth) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(parser.update(text), MarkdownBlocks::parse(text));
    }
    // Line ends of every kind count as the parser counts them.
    MarkdownStreamParser crlf;
    const QString windows = QStringLiteral("one\r\n\r\ntwo\r\n\r\n- three\r");
    for (qsizetype length = 0; length <= windows.size(); ++length)
        ASSERT_EQ(crlf.update(windows.left(length)), MarkdownBlocks::parse(windows.left(length))) << length;
}

TEST(MarkdownBlockModel, AGrowingTextChangesOnlyItsLastRows)
{
    MarkdownBlockModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QString firstHalf = sampleAnswer.left(sampleAnswer.indexOf(QStringLiteral("> Risks")) + 9);
    model.setMarkdown(firstHalf);
    const int rowsBefore = model.rowCount();
    ASSERT_GE(rowsBefore, 9);

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.setMarkdown(firstHalf + QStringLiteral(" raised"));
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(inserted.count(), 0);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), rowsBefore - 1) << "only the growing quote is rebuilt";

    model.setMarkdown(sampleAnswer);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(model.rowCount(), 15);
    for (const QList<QVariant>& signal : changed)
        EXPECT_GE(signal.at(0).toModelIndex().row(), rowsBefore - 1);
    EXPECT_EQ(model.data(model.index(0), MarkdownBlockModel::topSpacingRole).toDouble(), 0);
    EXPECT_EQ(model.data(model.index(1), MarkdownBlockModel::topSpacingRole).toDouble(), 4) << "below a heading 1";
    EXPECT_TRUE(model.data(model.index(10), MarkdownBlockModel::continuesQuoteRole).toBool());
    EXPECT_FALSE(model.data(model.index(9), MarkdownBlockModel::continuesQuoteRole).toBool());

    // A new style rebuilds the fragments; a shorter text removes rows.
    QSignalSpy styled(&model, &MarkdownBlockModel::styleChanged);
    model.setCodeBackground(QColor(QStringLiteral("#202022")));
    EXPECT_EQ(styled.count(), 1);
    EXPECT_TRUE(model.data(model.index(3), MarkdownBlockModel::htmlRole).toString().contains(QStringLiteral("#202022")));
    model.setMarkdown(QStringLiteral("Only this"));
    EXPECT_EQ(model.rowCount(), 1);
}

// A long answer of many paragraphs, as a model writes one: more rows than one batch adds.
QString longAnswer(int parts)
{
    QString text;
    for (int part = 0; part < parts; ++part)
        text += QStringLiteral("## Part %1\n\nThe team reviewed the budget, the launch plan and the hiring for the next quarter, "
                               "and agreed to follow up with the customer about the contract.\n\n").arg(part);
    return text;
}

QStringList htmlOfBlocks(const QList<MarkdownBlock>& blocks)
{
    QStringList html;
    for (const MarkdownBlock& block : blocks)
        html.append(block.html);
    return html;
}

// A Markdown view 600 pixels wide on the window's light background (the view's parent, which
// owns it); null when it did not load.
QQuickItem* loadView(QmlFixture& fixture)
{
    theme().setSystemColorScheme(0);
    QQuickItem* root = fixture.load("import QtQuick\nimport Tanvo.Views",
                                    "Rectangle { color: Theme.windowBackground\n"
                                    "  property alias view: view\n"
                                    "  MarkdownView { id: view; x: 20; y: 20; width: 600 } }");
    return root ? qvariant_cast<QQuickItem*>(root->property("view")) : nullptr;
}

// The rows of a long text are added a batch at a time, always at the end and in order, until
// every block is a row; a text that grows meanwhile (a streamed answer) ends with its own
// blocks, the growing last one included; a short text's rows come at once.
TEST(MarkdownBlockModel, ALongTextsRowsArriveInOrderABatchAtATime)
{
    const struct {
        const char* name;
        qsizetype budget;
    } cases[] = {
        {"the default budget", MarkdownBlockModel::defaultInsertionBudget},
        {"a row at a time", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MarkdownBlockModel model;
        model.setInsertionBudget(c.budget);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        const QString text = longAnswer(80);
        const QList<MarkdownBlock> blocks = MarkdownBlocks::parse(text);
        ASSERT_EQ(blocks.size(), 160);
        model.setMarkdown(text);
        EXPECT_GT(model.rowCount(), 0);
        EXPECT_LT(model.rowCount(), 40) << "only the first rows at once";
        EXPECT_TRUE(model.isInserting());

        // It grows while its rows are still being added: its last paragraph too.
        const QString grown = text + QStringLiteral("One more paragraph, still being");
        model.setMarkdown(grown);
        model.setMarkdown(grown + QStringLiteral(" written."));
        ASSERT_TRUE(waitUntil([&] { return !model.isInserting(); }, 20000));
        EXPECT_EQ(htmlOfBlocks(model.blocks()), htmlOfBlocks(MarkdownBlocks::parse(grown + QStringLiteral(" written."))));
        EXPECT_EQ(model.count(), 161);
        EXPECT_GT(inserted.count(), 2) << "in several batches";
        int rows = 0;
        for (const QList<QVariant>& signal : inserted) {
            EXPECT_EQ(signal.at(1).toInt(), rows) << "each batch follows the rows before it";
            rows = signal.at(2).toInt() + 1;
        }
        EXPECT_EQ(rows, 161);
        EXPECT_EQ(removed.count(), 0);

        // A shorter text, while rows of a longer one still wait, keeps only its own.
        model.setMarkdown(QStringLiteral("Another answer"));
        ASSERT_EQ(model.rowCount(), 1);
        model.setMarkdown(longAnswer(60));
        ASSERT_TRUE(model.isInserting());
        model.setMarkdown(QStringLiteral("# Title\n\nOnly this"));
        EXPECT_EQ(htmlOfBlocks(model.blocks()), htmlOfBlocks(MarkdownBlocks::parse(QStringLiteral("# Title\n\nOnly this"))));
        QTest::qWait(3 * MarkdownBlockModel::insertionIntervalMs);  // for rows of the longer one that must not come
        EXPECT_TRUE(waitUntil([&] { return !model.isInserting(); }, 10000));
        EXPECT_EQ(model.rowCount(), 2);
        EXPECT_FALSE(model.isInserting());
    }
}

// The view builds the rows of a long answer as they are added, every block in its place.
TEST(MarkdownView, ALongTextShowsEveryBlockInOrder)
{
    QmlFixture fixture(640, 760);
    QQuickItem* view = loadView(fixture);
    ASSERT_NE(view, nullptr);
    QQuickItem* root = view->parentItem();
    const QString text = longAnswer(60);
    view->setProperty("markdown", text);
    fixture.show();
    // Before its blocks are all built the view is about as tall as it ends, so that a list row
    // holding it does not grow for frames on end.
    auto* model = qobject_cast<MarkdownBlockModel*>(view->property("blockModel").value<QObject*>());
    ASSERT_TRUE(model);
    ASSERT_TRUE(model->isInserting());
    const qreal early = view->height();
    ASSERT_TRUE(waitUntil([&] { return visibleItems(view, QStringLiteral("markdownBlock")).size() == 120; }, 20000));
    const QList<QQuickItem*> blocks = visibleItems(view, QStringLiteral("markdownBlock"));
    // One under the other once the view has placed them.
    EXPECT_TRUE(waitUntil([&] {
        qreal bottom = 0;
        for (QQuickItem* block : blocks) {
            if (block->y() < bottom)
                return false;
            bottom = block->y() + block->height();
        }
        return bottom > 120 * 20;
    }));
    EXPECT_EQ(model->pendingHeight(), 0);
    EXPECT_NEAR(early / view->height(), 1.0, 0.15) << early << " then " << view->height();
    QStringList shown;
    for (QQuickItem* block : blocks)
        shown.append(block->property("richText").toString());
    QStringList expected;
    for (int row = 0; row < model->rowCount(); ++row)
        expected.append(model->data(model->index(row), MarkdownBlockModel::richTextRole).toString());
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(shown.last().contains(QStringLiteral("follow up with the customer")));
    EXPECT_TRUE(shown.at(118).contains(QStringLiteral("Part 59")));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
    delete root;
}

TEST(MarkdownView, LaysOutEveryBlockWithoutWarningsInLightAndDark)
{
    QmlFixture fixture(640, 760);
    QQuickItem* view = loadView(fixture);
    ASSERT_NE(view, nullptr);
    QQuickItem* root = view->parentItem();
    view->setProperty("markdown", sampleAnswer);
    fixture.show();
    EXPECT_TRUE(waitUntil([&] { return visibleItems(root, QStringLiteral("markdownBlock")).size() == 15; }));
    EXPECT_EQ(visibleItems(root, QStringLiteral("markdownCodeBlock")).size(), 1);
    EXPECT_EQ(visibleItems(root, QStringLiteral("markdownRule")).size(), 1);
    EXPECT_EQ(visibleItems(root, QStringLiteral("markdownTaskBox")).size(), 2);
    EXPECT_EQ(visibleItems(root, QStringLiteral("markdownQuoteBar")).size(), 2);
    EXPECT_GT(view->height(), 300);
    EXPECT_LT(view->height(), 740) << "everything fits the window";
    EXPECT_TRUE(writeScreenshot(fixture.window, QStringLiteral("markdown-view-light")));
    theme().setSystemColorScheme(1);
    EXPECT_TRUE(writeScreenshot(fixture.window, QStringLiteral("markdown-view-dark")));
    theme().setSystemColorScheme(0);
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
    delete root;
}

// A view given a theme lays its blocks out in it: sizes and weights of the headings, the open
// lines of paragraphs, the space between blocks; taking the theme away brings the defaults back.
TEST(MarkdownView, AThemedViewSizesHeadingsAndSpacesParagraphs)
{
    theme().setSystemColorScheme(0);
    MarkdownTheme compact(compactTheme());
    QmlFixture fixture(520, 400);
    QQuickItem* root = fixture.load("import QtQuick\nimport Tanvo.Views",
                                    "Rectangle { color: Theme.windowBackground\n"
                                    "  property alias view: view\n"
                                    "  MarkdownView { id: view; x: 10; y: 10; width: 500; fontSize: 20 } }");
    ASSERT_NE(root, nullptr);
    QQuickItem* view = qvariant_cast<QQuickItem*>(root->property("view"));
    view->setProperty("theme", QVariant::fromValue(static_cast<QObject*>(&compact)));
    view->setProperty("markdown", QStringLiteral("# Title\n\n## Themes\n\nShipping on **Friday**, as agreed with the whole team last week.\n\n- one\n"));
    fixture.show();
    ASSERT_TRUE(waitUntil([&] { return visibleItems(root, QStringLiteral("markdownBlock")).size() == 4; }));
    const auto font = [&](int row) {
        return findItem(visibleItems(root, QStringLiteral("markdownBlock")).at(row), QStringLiteral("markdownText"))->property("font").value<QFont>();
    };
    const auto spacing = [&](int row) { return visibleItems(root, QStringLiteral("markdownBlock")).at(row)->property("topSpacing").toReal(); };
    EXPECT_EQ(font(0).pixelSize(), 28) << "the level-1 heading keeps the view's size";
    EXPECT_EQ(font(0).weight(), QFont::Bold);
    EXPECT_EQ(font(1).pixelSize(), 21);
    EXPECT_EQ(font(1).weight(), QFont::DemiBold);
    EXPECT_EQ(font(2).pixelSize(), 20);
    EXPECT_EQ(spacing(2), 2);
    EXPECT_EQ(spacing(3), 6) << "the paragraph's 6 below outweighs the item's 1 above";
    QQuickItem* paragraph = findItem(visibleItems(root, QStringLiteral("markdownBlock")).at(2), QStringLiteral("markdownText"));
    // 0.18 of the 20-pixel text between its lines.
    const QTextBlockFormat lines = paragraph->property("textDocument").value<QQuickTextDocument*>()->textDocument()->begin().blockFormat();
    EXPECT_EQ(lines.lineHeightType(), int(QTextBlockFormat::LineDistanceHeight));
    EXPECT_EQ(lines.lineHeight(), 4);
    EXPECT_TRUE(writeScreenshot(fixture.window, QStringLiteral("markdown-view-themed")));

    view->setProperty("theme", QVariant::fromValue(static_cast<MarkdownTheme*>(nullptr)));
    EXPECT_FALSE(view->property("theme").value<QObject*>());
    ASSERT_TRUE(waitUntil([&] { return font(1).weight() == QFont::Bold; }));
    EXPECT_EQ(spacing(2), 4);
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
    delete root;
}

// A table in a light chat bubble: its lines show against the bubble, and its header row is no
// brighter than the bubble (no white patches behind the header cells). Checked on the pixels.
TEST(MarkdownView, TableLinesShowAndHeaderCellsKeepTheBubbleLightInLightMode)
{
    theme().setSystemColorScheme(0);
    QmlFixture fixture(520, 300);
    QQuickItem* root = fixture.load("import QtQuick\nimport Tanvo.Views",
                                    "Rectangle { color: Theme.windowBackground\n"
                                    "  property alias view: view\n"
                                    "  Rectangle { id: bubble; x: 10; y: 10; width: 500; height: 280; radius: 12; color: Theme.assistantBubble\n"
                                    "    MarkdownView { id: view; x: 14; y: 10; width: 472 } } }");
    ASSERT_NE(root, nullptr);
    QQuickItem* view = qvariant_cast<QQuickItem*>(root->property("view"));
    view->setProperty("markdown", QStringLiteral("| Owner | Task | Due |\n|:------|:----:|----:|\n| Dana | Beta | Fri |\n| Sam | Audit | Q3 |\n"));
    fixture.show();
    ASSERT_TRUE(waitUntil([&] { return visibleItems(root, QStringLiteral("markdownTableCellText")).size() == 9; }));
    QTest::qWait(100);
    QQuickItem* table = visibleItems(root, QStringLiteral("markdownTable")).first();
    const QRect shown = table->mapRectToScene(QRectF(0, 0, table->width(), table->height())).toAlignedRect();
    const QImage image = fixture.window.grabWindow();
    ASSERT_FALSE(image.isNull());
    const qreal ratio = image.devicePixelRatio();
    const auto lightness = [&](int x, int y) { return double(QColor(image.pixel(int(x * ratio), int(y * ratio))).lightnessF()); };
    const double bubble = lightness(shown.left() - 6, shown.top() + 4);
    // Down the first column's padding the line crosses the table's horizontal lines; anywhere in
    // the table nothing is lighter than the bubble (the text is dark, the header fill a tint).
    double darkest = 1.0;
    for (int y = shown.top(); y < shown.bottom(); ++y)
        darkest = std::min(darkest, lightness(shown.left() + 3, y));
    double brightest = 0.0;
    for (int y = shown.top(); y < shown.bottom(); ++y)
        for (int x = shown.left(); x < shown.right(); ++x)
            brightest = std::max(brightest, lightness(x, y));
    EXPECT_GT(bubble - darkest, 0.1) << "the table's lines are visible on the bubble";
    EXPECT_LE(brightest, bubble + 0.01) << "no cell is lighter than the bubble";
    EXPECT_TRUE(writeScreenshot(fixture.window, QStringLiteral("markdown-table-light")));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
    delete root;
}

TEST(MarkdownView, ALongTableCellShowsItsStartAndMoreOnAClick)
{
    // A cell of 200,000 characters among short ones: its cell lays out only its start, with the
    // line naming the rest and Show more under it; a click shows as much again, and the row
    // grows with it; the short cells show no such line.
    QmlFixture fixture(700, 700);
    QQuickItem* view = loadView(fixture);
    ASSERT_NE(view, nullptr);
    const QString longCell = QString(QStringLiteral("word ")).repeated(40'000);
    view->setProperty("markdown", QStringLiteral("| Name | Notes |\n|---|---|\n| Dana | ") + longCell + QStringLiteral(" |\n| Sam | short |\n"));
    fixture.show();
    ASSERT_TRUE(waitUntil([&] { return visibleItems(view, QStringLiteral("markdownTableCellShowMore")).size() == 1; }));
    const auto cellOf = [&](const QString& start) -> QQuickItem* {
        for (QQuickItem* cell : visibleItems(view, QStringLiteral("markdownTableCell")))
            if (MarkdownTableModel::plainText(cell->property("html").toString()).startsWith(start))
                return cell;
        return nullptr;
    };
    const auto laidOut = [&](QQuickItem* cell) {
        QQuickItem* text = visibleItem(cell, QStringLiteral("markdownTableCellText"));
        return text->property("textDocument").value<QQuickTextDocument*>()->textDocument()->characterCount();
    };
    QQuickItem* cell = cellOf(QStringLiteral("word"));
    ASSERT_TRUE(cell);
    EXPECT_LE(laidOut(cell), MarkdownTableModel::cellShownCost + 10);
    QQuickItem* moreText = visibleItem(cell, QStringLiteral("markdownTableCellMoreText"));
    ASSERT_TRUE(moreText);
    EXPECT_EQ(moreText->property("text").toString(), TextBound::notShownNotice(longCell.size() - 1 - MarkdownTableModel::cellShownCost));
    EXPECT_EQ(visibleItem(cellOf(QStringLiteral("short")), QStringLiteral("markdownTableCellMore")), nullptr);
    const double height = cell->height();

    // The rows scrolled to the end of the long cell, where its Show more is.
    QQuickItem* rows = visibleItem(view, QStringLiteral("markdownTableCells"));
    QQuickItem* showMore = visibleItem(cell, QStringLiteral("markdownTableCellShowMore"));
    ASSERT_TRUE(showMore);
    const QQuickItem* content = rows->property("contentItem").value<QQuickItem*>();
    rows->setProperty("contentY", std::max(0.0, showMore->mapToItem(content, QPointF(0, 0)).y() - rows->height() / 2));
    ASSERT_TRUE(waitUntil([&] {
        const QPointF centre = showMore->mapToItem(rows, QPointF(showMore->width() / 2, showMore->height() / 2));
        return centre.y() > 0 && centre.y() < rows->height();
    }));
    clickItem(fixture.window, showMore);
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* grown = cellOf(QStringLiteral("word"));
        return grown && laidOut(grown) > MarkdownTableModel::cellShownCost + 10 && grown->height() > height + 20;
    }));
    cell = cellOf(QStringLiteral("word"));
    EXPECT_LE(laidOut(cell), 2 * MarkdownTableModel::cellShownCost + 10);
    EXPECT_EQ(visibleItem(cell, QStringLiteral("markdownTableCellMoreText"))->property("text").toString(),
              TextBound::notShownNotice(longCell.size() - 1 - 2 * MarkdownTableModel::cellShownCost));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
    delete view->parentItem();
}

TEST(MarkdownView, EmojiJoinedOnAndOnWrapInsideANarrowView)
{
    // Families joined to each other by zero-width joiners are one cluster, wider than the view,
    // that text layout cannot wrap of itself; every line stays within the view's width, for the
    // chain alone and after words.
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    const QString chain = QStringList(9, family).join(QStringLiteral("\u200D"));
    struct Case {
        const char* name;
        QString markdown;
    } cases[] = {
        {"the chain alone", chain},
        {"after words", QStringLiteral("The family: ") + chain + QStringLiteral(" and more")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QmlFixture fixture(400, 400);
        QQuickItem* view = loadView(fixture);
        ASSERT_NE(view, nullptr);
        view->setWidth(60);
        view->setProperty("markdown", c.markdown);
        fixture.show();
        QQuickItem* text = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (text = visibleItem(view, QStringLiteral("markdownText"))) != nullptr; }));
        const QTextDocument* document = text->property("textDocument").value<QQuickTextDocument*>()->textDocument();
        ASSERT_TRUE(waitUntil([&] { return document->documentLayout()->documentSize().height() > 0; }));
        int lines = 0;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            const QTextLayout* layout = block.layout();
            for (int i = 0; layout && i < layout->lineCount(); ++i, ++lines)
                EXPECT_LE(layout->lineAt(i).naturalTextWidth(), text->width() + 1) << "line " << i << " runs out of the view";
        }
        EXPECT_GT(lines, 1) << "the chain wraps";
        EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
        delete view->parentItem();
    }
}
