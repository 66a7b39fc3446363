// Text from models, transcripts and files nested thousands of levels deep (quotes, lists,
// emphasis, images, links inside each other) through every Markdown renderer: the block walker
// behind chat answers, its inline fragments, the line renderer of summaries and transcripts, the
// whole-document renderer of digests, and Qt's rich-text reader that shows their output. None
// may overflow the stack, every word of the text stays shown, and the depth that reaches the
// view is bounded. Add a row to the table for a new kind of nesting.

#include "views/shared/MarkdownBlocks.h"
#include "views/shared/MarkdownRenderer.h"

#include <QTextDocument>

#include <gtest/gtest.h>

using namespace tanvo;

namespace {

QString repeated(const QString& piece, int count)
{
    QString text;
    text.reserve(piece.size() * count);
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

struct Nesting {
    const char* name;
    QString markdown;
};

// Each nests its syntax around the word "deepest": blocks 20,000 levels deep, inline spans (whose
// rendering takes less stack per level) 50,000.
QList<Nesting> hostileNestings()
{
    constexpr int blocks = 20000;
    constexpr int spans = 50000;
    return {
        {"quote markers", QString(blocks, u'>') + QStringLiteral(" deepest")},
        {"spaced quote markers", repeated(QStringLiteral("> "), blocks) + QStringLiteral("deepest")},
        {"bullets", repeated(QStringLiteral("- "), blocks) + QStringLiteral("deepest")},
        {"numbered items", repeated(QStringLiteral("1. "), blocks) + QStringLiteral("deepest")},
        {"quotes in lists", repeated(QStringLiteral("> - "), blocks / 2) + QStringLiteral("deepest")},
        {"emphasis", QString(2 * spans, u'*') + QStringLiteral("deepest") + QString(2 * spans, u'*')},
        {"underscores", QStringLiteral("a ") + QString(2 * spans, u'_') + QStringLiteral("deepest") + QString(2 * spans, u'_')},
        {"strikethrough", repeated(QStringLiteral("~~a "), spans) + QStringLiteral("deepest") + repeated(QStringLiteral(" b~~"), spans)},
        {"images", repeated(QStringLiteral("!["), spans) + QStringLiteral("deepest") + repeated(QStringLiteral("](u)"), spans)},
        {"emphasis in links", repeated(QStringLiteral("[*"), spans) + QStringLiteral("deepest") + repeated(QStringLiteral("*](https://e.com)"), spans)},
    };
}

// The deepest nesting of one tag in rich text.
int deepestNesting(const QString& html, const QString& open, const QString& close)
{
    int depth = 0;
    int deepest = 0;
    for (qsizetype at = 0; at < html.size();) {
        if (QStringView(html).mid(at).startsWith(open)) {
            deepest = std::max(deepest, ++depth);
            at += open.size();
        } else if (QStringView(html).mid(at).startsWith(close)) {
            --depth;
            at += close.size();
        } else {
            ++at;
        }
    }
    return deepest;
}

// What a rich-text view shows of `html`.
QString shownText(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

}  // namespace

TEST(MarkdownNesting, TheBlockWalkerFlattensAnyDepthAndKeepsTheText)
{
    for (const Nesting& row : hostileNestings()) {
        SCOPED_TRACE(row.name);
        const QList<MarkdownBlock> blocks = MarkdownBlocks::parse(row.markdown);
        ASSERT_FALSE(blocks.isEmpty());
        QString html;
        for (const MarkdownBlock& block : blocks) {
            EXPECT_LE(block.quoteDepth + block.listDepth, MarkdownBlocks::maximumNestingDepth);
            html += block.html;
        }
        EXPECT_TRUE(shownText(html).contains(QStringLiteral("deepest")));
        EXPECT_LE(deepestNesting(html, QStringLiteral("<i>"), QStringLiteral("</i>")), MarkdownBlocks::maximumNestingDepth);
    }
}

TEST(MarkdownNesting, TheStreamingParserGrowsThroughAnyDepth)
{
    // A streamed answer re-parses its unfinished end with every piece.
    const QString markdown = QStringLiteral("Intro\n\n") + repeated(QStringLiteral("> "), 20000) + QStringLiteral("deepest\n");
    MarkdownStreamParser parser;
    for (qsizetype length = 0; length <= markdown.size(); length += 4096)
        parser.update(markdown.left(length));
    const QList<MarkdownBlock>& blocks = parser.update(markdown);
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks.at(1).quoteDepth, MarkdownBlocks::maximumNestingDepth);
    EXPECT_TRUE(shownText(blocks.at(1).html).contains(QStringLiteral("deepest")));
}

TEST(MarkdownNesting, InlineFragmentsAndTheLineRendererStopNestingTagsAtTheLimit)
{
    for (const Nesting& row : hostileNestings()) {
        SCOPED_TRACE(row.name);
        for (const MarkdownInlineTags tags : {MarkdownInlineTags::themed, MarkdownInlineTags::plain}) {
            if (const auto html = MarkdownBlocks::singleParagraphHtml(row.markdown, tags)) {
                EXPECT_TRUE(shownText(*html).contains(QStringLiteral("deepest")));
                EXPECT_LE(deepestNesting(*html, QStringLiteral("<i>"), QStringLiteral("</i>")), MarkdownBlocks::maximumNestingDepth);
            }
        }
        const QString line = MarkdownRenderer::inlineHtml(row.markdown);
        EXPECT_TRUE(shownText(line).contains(QStringLiteral("deepest")));
        const QString lines = MarkdownRenderer::lightDocumentHtml(QStringLiteral("**You:** hello\n") + row.markdown);
        EXPECT_TRUE(shownText(lines).contains(QStringLiteral("deepest")));
        EXPECT_LE(deepestNesting(lines, QStringLiteral("<i>"), QStringLiteral("</i>")), MarkdownBlocks::maximumNestingDepth);
    }
}

TEST(MarkdownNesting, TheDocumentRendererBoundsListsAndQuotes)
{
    for (const Nesting& row : hostileNestings()) {
        SCOPED_TRACE(row.name);
        const QString html = MarkdownRenderer::documentHtml(row.markdown, {}, 13);
        EXPECT_TRUE(shownText(html).contains(QStringLiteral("deepest")));
        EXPECT_LE(deepestNesting(html, QStringLiteral("<ul"), QStringLiteral("</ul>"))
                      + deepestNesting(html, QStringLiteral("<ol"), QStringLiteral("</ol>")),
                  MarkdownBlocks::maximumNestingDepth);
        EXPECT_LE(deepestNesting(html, QStringLiteral("<i>"), QStringLiteral("</i>")), MarkdownBlocks::maximumNestingDepth);
        // Quotes indent by margins: the deepest stays on the page.
        EXPECT_FALSE(html.contains(QStringLiteral("margin-left:%1px").arg(16 * (MarkdownBlocks::maximumNestingDepth + 1))));
    }
}

TEST(MarkdownNesting, NestingWithinTheLimitRendersAsBefore)
{
    // Twelve levels of quotes and emphasis stay structure, not text.
    const QString quotes = repeated(QStringLiteral("> "), 12) + QStringLiteral("inside");
    const QList<MarkdownBlock> blocks = MarkdownBlocks::parse(quotes);
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_EQ(blocks.first().quoteDepth, 12);
    EXPECT_EQ(blocks.first().html, QStringLiteral("inside"));
    const QString bullets = repeated(QStringLiteral("- "), 6) + QStringLiteral("item");
    EXPECT_EQ(MarkdownBlocks::parse(bullets).first().listDepth, 6);
    EXPECT_EQ(MarkdownRenderer::inlineHtml(QStringLiteral("*a **b *c* b** a*")),
              QStringLiteral("<i>a <b>b <i>c</i> b</b> a</i>"));
}
