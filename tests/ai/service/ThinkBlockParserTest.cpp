// The reasoning splitter and the LaTeX clean-up, each a table of inputs fed chunk by chunk.

#include "ai/ModelOutput.h"
#include "ai/ThinkBlockParser.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace tanvo;

// Each row feeds its chunks in order and then flushes, because a tail that could begin a marker
// stays held until more text or the flush settles it. After "text <thi" the flush turns the held
// "<thi" into plain visible text; after "<think>why</thi" the held "</thi" joins the thinking text
// instead.
TEST(ThinkBlockParser, SplitsStreamsAtAnyBoundary)
{
    // In these rows resolved differs from visible only when the parser starts inside a block and
    // no close marker comes: "only " and "reasoning" leave visible empty, yet resolve to "only
    // reasoning". A block opened by its own marker and left unclosed still resolves to nothing.
    struct Case {
        const char* name;
        bool startInside;
        QStringList chunks;
        const char* visible;
        const char* thinking;
        bool inside;
        bool closed;
        const char* resolved;
    } cases[] = {
        {"open marker cut", false, {"a<thi", "nk>b</think>c"}, "ac", "b", false, true, "ac"},
        {"close marker cut keeps leading breaks", false, {"<think>r</th", "ink>\n  x"}, "\n  x", "r", false, true, "\n  x"},
        {"lone angle bracket", false, {"1 <", " 2"}, "1 < 2", "", false, false, "1 < 2"},
        {"held tail outside at the end", false, {"text <thi"}, "text <thi", "", false, false, "text <thi"},
        {"held tail inside at the end", false, {"<think>why</thi"}, "", "why</thi", true, false, ""},
        {"two blocks", false, {"<think>a</think>x<think>b</think>y"}, "xy", "ab", false, true, "xy"},
        {"assumed inside with own marker", true, {"<think>plan</think>answer"}, "answer", "<think>plan", false, true, "answer"},
        {"assumed inside never closed", true, {"only ", "reasoning"}, "", "only reasoning", true, false, "only reasoning"},
        {"opened and never closed", false, {"<think>forever"}, "", "forever", true, false, ""},
        {"blank visible after close", true, {"r</think>  "}, "  ", "r", false, true, "  "},
        {"nothing", true, {""}, "", "", true, false, ""},
        {"a tag like the marker", false, {"<thinking", "> is a tag"}, "<thinking> is a tag", "", false, false, "<thinking> is a tag"},
        {"close marker outside is text", false, {"a</think>b"}, "a</think>b", "", false, false, "a</think>b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting inside means no open marker is expected, so one that does arrive is kept as
        // reasoning: "<think>plan</think>answer" gives the thinking text "<think>plan".
        ThinkBlockParser parser(c.startInside);
        for (const QString& chunk : c.chunks)
            parser.feed(chunk);
        parser.flush();
        EXPECT_EQ(parser.visible, QString::fromUtf8(c.visible));
        EXPECT_EQ(parser.thinking, QString::fromUtf8(c.thinking));
        EXPECT_EQ(parser.isInsideThinkBlock, c.inside);
        // Set only by a marker that ends a block; in "a</think>b" the marker is ordinary text and
        // this stays false.
        EXPECT_EQ(parser.didCloseThinkBlock, c.closed);
        EXPECT_EQ(parser.resolvedVisibleText(), QString::fromUtf8(c.resolved));
        EXPECT_TRUE(parser.pendingSuffix.isEmpty());
    }
}

// Looks between the chunks and never flushes, so the held tail itself can be checked.
TEST(ThinkBlockParser, HoldsBackOnlyPartialMarkers)
{
    ThinkBlockParser parser;
    parser.feed(QStringLiteral("a<thi"));
    EXPECT_EQ(parser.visible, QStringLiteral("a"));
    EXPECT_EQ(parser.pendingSuffix, QStringLiteral("<thi"));
    // An empty chunk must neither release nor drop the held tail.
    parser.feed(QString());
    EXPECT_EQ(parser.pendingSuffix, QStringLiteral("<thi"));
    parser.feed(QStringLiteral("nk>b"));
    EXPECT_TRUE(parser.isInsideThinkBlock);
    EXPECT_EQ(parser.thinking, QStringLiteral("b"));
    parser.feed(QStringLiteral("</"));
    EXPECT_EQ(parser.pendingSuffix, QStringLiteral("</"));
    parser.feed(QStringLiteral("think>c"));
    EXPECT_EQ(parser.visible, QStringLiteral("ac"));
    EXPECT_EQ(parser.thinking, QStringLiteral("b"));
}

// Dollar signs are removed in pairs within one line, so "$5 and $10" loses both, while a lone one
// or a pair split by a line break stays. A \textbf group ends at the first closing brace, which
// leaves "b}" of "a}b}" outside the bold text.
TEST(StripLaTeX, RewritesNotation)
{
    struct Case {
        const char* input;
        const char* output;
    } cases[] = {
        {R"(Growth \(x^2\) here)", "Growth x^2 here"},
        {R"(Display \[a+b\] end)", "Display a+b end"},
        {"Split \\(a\nb\\) stays", "Split \\(a\nb\\) stays"},
        {"Sum $$x+y$$ done", "Sum x+y done"},
        {"Costs $5 and $10 today", "Costs 5 and 10 today"},
        {"Only $5 here", "Only $5 here"},
        {"Price $5\nand $6", "Price $5\nand $6"},
        {R"(\Delta x rose)", "change of x rose"},
        {R"(\delta   y)", "change of y"},
        {"ΔRevenue and Δ cost", "change of Revenue and change of  cost"},
        {R"(10\% stays, 20\\% drops)", R"(10\% stays, 20% drops)"},
        {R"(\textbf{bold} and \emph{soft})", "**bold** and *soft*"},
        {R"(\textbf{a}b} rest)", "**a**b} rest"},
        {R"(\textbf{\(x\)})", "**x**"},
        {"\\textbf{split\nline}", "\\textbf{split\nline}"},
        {"plain text", "plain text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(stripLaTeX(QString::fromUtf8(c.input)), QString::fromUtf8(c.output));
    }
}

#include "ai/MLXService.h"

#include <QVariant>

// The handler writes its fields by property name, so a plain QObject can take the place of the
// service here.
TEST(PublishingChunkHandler, WritesTheServiceFieldsUntilTheServiceIsGone)
{
    auto service = std::make_unique<QObject>();
    service->setProperty("streamingMarkdown", QString());
    // Shared with the handler, so the test can still read the parser after the service is
    // destroyed.
    auto parser = std::make_shared<ThinkBlockParser>(true);
    const auto publish = MLXService::publishingChunkHandler(service.get(), parser, MLXService::PublishedText::visibleWithoutLaTeX);
    // The cut "</th" is held back, so only "weighing" is published and the block still counts as
    // open.
    publish(QStringLiteral("weighing</th"));
    EXPECT_EQ(service->property("streamingThinking").toString(), QStringLiteral("weighing"));
    EXPECT_TRUE(service->property("streamingIsThinking").toBool());
    publish(QStringLiteral("ink>Growth \\(x\\) rose"));
    EXPECT_EQ(service->property("streamingMarkdown").toString(), QStringLiteral("Growth x rose"));
    EXPECT_FALSE(service->property("streamingIsThinking").toBool());
    service.reset();
    publish(QStringLiteral(" more"));  // dropped, no crash
    // The parser keeps the LaTeX as it arrived, since the clean-up applies to the published text
    // alone. The missing " more" shows that a chunk arriving after the service is gone does not
    // reach the parser either.
    EXPECT_EQ(parser->visible, QStringLiteral("Growth \\(x\\) rose"));
}
