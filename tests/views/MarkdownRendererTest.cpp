// The shared Markdown renderer: inline syntax becomes the renderer's own tags, every source
// character is escaped, block markers stay text, images show their alternative text and links
// are not made clickable. Add a row to the table for a new case.

#include "views/shared/MarkdownRenderer.h"

#include <gtest/gtest.h>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

using namespace tanvo;

TEST(MarkdownRenderer, InlineSyntaxAndEscaping)
{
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
    EXPECT_EQ(html.count(QStringLiteral(">same</p>")), 2) << "equal lines are both kept";
    EXPECT_TRUE(html.contains(QStringLiteral("<b>You:</b> one")));
    EXPECT_TRUE(html.contains(QStringLiteral("font-size:6px")));
}
