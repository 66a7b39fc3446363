// The shared Markdown renderer: inline syntax becomes the renderer's own tags, every source
// character is escaped, block markers stay text, images show their alternative text and links
// are not made clickable; a whole document's blocks take their style. Add a row to the table
// for a new case.

#include "views/shared/MarkdownRenderer.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <gtest/gtest.h>

#include <ostream>

// Google Test finds PrintTo by argument-dependent lookup, so the overload must sit in the
// namespace of QString. The macro opens that namespace when Qt is built with one and expands to
// nothing otherwise. Without the overload a failed comparison would list the string as a container
// of characters.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

using namespace tanvo;

TEST(MarkdownRenderer, InlineSyntaxAndEscaping)
{
    // Each `html` is the entire expected output, so a wrapping paragraph or a lost space fails the
    // row. The four-space row matters because block Markdown would read that indent as code, while
    // here the spaces stay and the bold inside still applies.
    struct Case {
        const char* name;
        QString line;
        QString html;
    } cases[] = {
        {"speaker label", QStringLiteral("**You:** hello"), QStringLiteral("<b>You:</b> hello")},
        {"emphasis and code", QStringLiteral("an *idea* and `x < y`"), QStringLiteral("an <i>idea</i> and <code>x &lt; y</code>")},
        {"strikethrough", QStringLiteral("~~old~~ new"), QStringLiteral("<s>old</s> new")},
        {"raw HTML stays text", QStringLiteral("<img src=\"http://x/y.png\"> & <b>"), QStringLiteral("&lt;img src=&quot;http://x/y.png&quot;&gt; &amp; &lt;b&gt;")},
        {"image shows its text", QStringLiteral("see ![the chart](http://example.com/c.png)"), QStringLiteral("see the chart")},
        {"link is underlined text", QStringLiteral("[docs](http://example.com)"), QStringLiteral("<u>docs</u>")},
        {"heading marker stays", QStringLiteral("# Not a heading"), QStringLiteral("# Not a heading")},
        {"quote marker stays", QStringLiteral("> quoted"), QStringLiteral("&gt; quoted")},
        {"numbered marker stays", QStringLiteral("1. first"), QStringLiteral("1. first")},
        {"rule stays", QStringLiteral("---"), QStringLiteral("---")},
        {"leading spaces kept", QStringLiteral("    indented **bold**"), QStringLiteral("    indented <b>bold</b>")},
        {"unclosed marker stays", QStringLiteral("**half"), QStringLiteral("**half")},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MarkdownRenderer::inlineHtml(row.line), row.html);
    }
}

TEST(MarkdownRenderer, LightDocumentKeepsEveryLine)
{
    const QString html = MarkdownRenderer::lightDocumentHtml(QStringLiteral("**You:** one\n\n- a bullet\n  - indented\nsame\nsame"));
    EXPECT_EQ(html.count(QStringLiteral("<li")), 1) << "only an unindented hyphen makes a bullet";
    // Matching up to the closing tag shows that each line ends its own paragraph; block Markdown
    // would join the two neighbours into one.
    EXPECT_EQ(html.count(QStringLiteral(">same</p>")), 2) << "equal lines are both kept";
    EXPECT_TRUE(html.contains(QStringLiteral("<b>You:</b> one")));
    EXPECT_TRUE(html.contains(QStringLiteral("font-size:6px")));
}

namespace {

// The first block of `document` whose text is `text`.
QTextBlock blockWithText(const QTextDocument& document, const QString& text)
{
    // The match is on the whole text of a block after Qt has removed the markup, so texts looked
    // up in one document need to differ from each other.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        if (block.text() == text)
            return block;
    // A default block is invalid and its textList() is null, which lets callers assert on a
    // missing text before they dereference anything.
    return {};
}

// The character format at the start of `word` in `block`.
QTextCharFormat formatOf(const QTextBlock& block, const QString& word)
{
    // A fragment is a run of characters with one format, so `word` must lie entirely within one
    // run. A word that is half bold would not be found.
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
        if (fragment.fragment().text().contains(word))
            return fragment.fragment().charFormat();
    return {};
}

}  // namespace

// A whole document as Qt's text document reads it: each styled block with its sizes resolved
// against the surrounding text size (20 px here), the unstyled ones with the defaults.
TEST(MarkdownRenderer, DocumentBlocksTakeTheirStyle)
{
    MarkdownDocumentStyle style;
    style.body.fontScale = 0.95;
    style.strong.weight = 600;
    // Index 1 is heading level 2. Its scale applies to the surrounding size, not to the scaled
    // body: 1.05 × 20 gives the 21 px expected below, where 1.05 × 19 would round to 20.
    style.headings[1] = {1.05, 600, 8, 2, std::nullopt};
    // An unset scale and weight fall back to the body, so paragraphs come out at 0.95 × 20 = 19 px
    // and weight 400. The last three values are the top margin, the bottom margin and the line
    // spacing in em.
    style.paragraph = {std::nullopt, std::nullopt, 0, 6, 0.18};
    style.listItem.marginTop = 1;
    style.listItem.marginBottom = 1;
    const QString markdown = QStringLiteral(
        "# Title\n\n## Themes\n\nShipping on **Friday** <img src=\"http://x/y.png\">.\n\n- one\n- two\n  - nested\n\n3. third\n\n"
        "> quoted\n\n```\ncode <x>\n```\n\n<div>raw</div>\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n- [x] done\n- [ ] open\n\n---\n");
    const QString html = MarkdownRenderer::documentHtml(markdown, style, 20);
    // The renderer's own markup has to avoid these two tags as well, since the search covers the
    // complete output.
    EXPECT_FALSE(html.contains(QStringLiteral("<img"))) << "raw HTML is text";
    EXPECT_FALSE(html.contains(QStringLiteral("<div"))) << "raw HTML is text";
    QTextDocument document;
    document.setHtml(html);

    struct Case {
        const char* name;
        QString text;
        int fontPixels;
        int weight;
        int marginTop;
        int marginBottom;
    } cases[] = {
        {"level-1 heading keeps the default", QStringLiteral("Title"), 30, 700, 12, 6},
        {"level-2 heading", QStringLiteral("Themes"), 21, 600, 8, 2},
        {"paragraph at the body size", QStringLiteral("Shipping on Friday <img src=\"http://x/y.png\">."), 19, 400, 0, 6},
        {"list item", QStringLiteral("one"), 19, 400, 1, 1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const QTextBlock block = blockWithText(document, row.text);
        // A failed assertion leaves the whole test, not just this row, so the later checks do not
        // run either.
        ASSERT_TRUE(block.isValid());
        EXPECT_EQ(block.blockFormat().topMargin(), row.marginTop);
        EXPECT_EQ(block.blockFormat().bottomMargin(), row.marginBottom);
        // Three letters are enough to pick the first fragment; the full paragraph text would match
        // none, because the bold word splits it.
        const QTextCharFormat format = formatOf(block, row.text.left(3));
        EXPECT_EQ(format.font().pixelSize(), row.fontPixels);
        EXPECT_EQ(format.fontWeight(), row.weight);
    }

    const QTextBlock paragraph = blockWithText(document, QStringLiteral("Shipping on Friday <img src=\"http://x/y.png\">."));
    EXPECT_EQ(paragraph.blockFormat().lineHeightType(), int(QTextBlockFormat::LineDistanceHeight));
    // 0.18 × 20 = 3.6 rounds to 4; taking the em from the 19 px body would give 3.
    EXPECT_EQ(paragraph.blockFormat().lineHeight(), 4);  // 0.18 em of 20 px
    // 600 comes from `style.strong` and differs from both the paragraph's 400 and the usual bold
    // of 700.
    EXPECT_EQ(formatOf(paragraph, QStringLiteral("Friday")).fontWeight(), 600);

    ASSERT_TRUE(blockWithText(document, QStringLiteral("two")).textList());
    EXPECT_EQ(blockWithText(document, QStringLiteral("two")).textList()->format().style(), QTextListFormat::ListDisc);
    ASSERT_TRUE(blockWithText(document, QStringLiteral("nested")).textList());
    // The nested item belongs to a list of its own, and its level shows as a larger indent.
    EXPECT_GT(blockWithText(document, QStringLiteral("nested")).textList()->format().indent(),
              blockWithText(document, QStringLiteral("two")).textList()->format().indent());
    ASSERT_TRUE(blockWithText(document, QStringLiteral("third")).textList());
    EXPECT_EQ(blockWithText(document, QStringLiteral("third")).textList()->format().style(), QTextListFormat::ListDecimal);
    // One quote level is a left margin of 16 px, the same step the nesting test multiplies to
    // check its limit.
    EXPECT_EQ(blockWithText(document, QStringLiteral("quoted")).blockFormat().leftMargin(), 16);
    EXPECT_TRUE(blockWithText(document, QStringLiteral("code <x>")).isValid());
    EXPECT_TRUE(blockWithText(document, QStringLiteral("<div>raw</div>")).isValid());
    // Each cell holds its own text block, and currentTable() is null for a cursor outside a table.
    EXPECT_TRUE(QTextCursor(blockWithText(document, QStringLiteral("1"))).currentTable());
    // The checkbox marker becomes a character in the item's text, so the lookup includes it.
    EXPECT_TRUE(blockWithText(document, QStringLiteral("\u2611 done")).isValid());
    EXPECT_TRUE(blockWithText(document, QStringLiteral("\u2610 open")).isValid());

    // Without a style every element takes the defaults; the level-1 heading is the same either way.
    const QString plain = MarkdownRenderer::documentHtml(QStringLiteral("# Title\n\n**bold**"), MarkdownDocumentStyle{}, 20);
    EXPECT_TRUE(plain.contains(QStringLiteral("<b>bold</b>")));
    // `style` changes the body scale and the level-2 heading, and neither may leak into level 1,
    // so the two outputs must be identical.
    EXPECT_EQ(MarkdownRenderer::documentHtml(QStringLiteral("# Title"), style, 20),
              MarkdownRenderer::documentHtml(QStringLiteral("# Title"), MarkdownDocumentStyle{}, 20));
}
