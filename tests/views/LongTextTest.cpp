// Outside text of megabytes (a model that loops on a hash, a pasted file) through the views that
// show it: every Markdown renderer puts break opportunities into runs too long to wrap, a view
// lays out only the start of a long text and names the rest under it, "Show more" opens more up
// to a maximum, and a text that only grows (a streamed answer) keeps what was opened. The QML
// views load offscreen with no warning and write screenshots. Add a row to a table for a case.
#include "BoundTheme.h"
#include "views/ViewTestSupport.h"

#include "views/shared/MarkdownBlockModel.h"
#include "views/shared/MarkdownBlocks.h"
#include "views/shared/MarkdownRenderer.h"
#include "views/shared/TextBound.h"

#include <QQmlExtensionPlugin>
#include <QSignalSpy>
#include <QTextDocument>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)

using namespace tanvo;
using namespace tanvo::test;

namespace {

const QChar zeroWidthSpace(0x200B);

// A hash printed over and over: no space, no break anywhere.
QString hexRun(qsizetype length)
{
    QString text(length, u'0');
    for (qsizetype i = 0; i < length; ++i)
        text[i] = QLatin1Char("0123456789abcdef"[(i * 7) % 16]);
    return text;
}

// The longest stretch of what a rich-text view shows of `html` without a place to break a line.
qsizetype longestUnbreakable(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    qsizetype run = 0;
    qsizetype longest = 0;
    for (const QChar c : document.toPlainText()) {
        run = c.isSpace() || c == zeroWidthSpace ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

}  // namespace

TEST(LongText, EveryRendererBreaksRunsTooLongToWrap)
{
    const QString run = hexRun(100'000);
    struct Case {
        const char* name;
        QString markdown;
    };
    const Case cases[] = {
        {"paragraph", run},
        {"heading", QStringLiteral("# ") + run},
        {"list item", QStringLiteral("- ") + run},
        {"quote", QStringLiteral("> ") + run},
        {"table cell", QStringLiteral("| a |\n|---|\n| ") + run + QStringLiteral(" |")},
        {"inline code", u'`' + run + u'`'},
        {"emphasis", u'*' + run + u'*'},
        {"raw HTML", QStringLiteral("<div>") + run + QStringLiteral("</div>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString blocks;
        for (const MarkdownBlock& block : MarkdownBlocks::parse(c.markdown))
            blocks += block.html;
        EXPECT_LE(longestUnbreakable(blocks), 200);
        EXPECT_LE(longestUnbreakable(MarkdownRenderer::lightDocumentHtml(c.markdown)), 200);
        EXPECT_LE(longestUnbreakable(MarkdownRenderer::documentHtml(c.markdown, {}, 13)), 200);
    }
}

TEST(LongText, TheBoundShowsTheStartThenMoreUpToItsMaximum)
{
    LongTextBound bound;
    bound.setShownLength(1000);
    bound.setMaximumLength(2500);
    QSignalSpy more(&bound, &LongTextBound::moreChanged);

    bound.setText(QStringLiteral("Short answer."));
    EXPECT_EQ(bound.shownText(), QStringLiteral("Short answer."));
    EXPECT_FALSE(bound.isTruncated());
    EXPECT_TRUE(bound.moreText().isEmpty());

    // A streamed answer grows past the bound: its start stays, the rest is named.
    const QString answer = hexRun(10'000);
    bound.setText(answer.left(5000));
    EXPECT_EQ(bound.shownText(), answer.left(1000));
    EXPECT_EQ(bound.moreText(), QStringLiteral("… 4,000 more characters are not shown."));
    EXPECT_TRUE(bound.canShowMore());
    bound.showMore();
    EXPECT_EQ(bound.shownText().size(), 2000);
    bound.setText(answer);
    EXPECT_EQ(bound.shownText().size(), 2000) << "growing keeps what was opened";
    bound.showMore();
    EXPECT_EQ(bound.shownText().size(), 2500);
    EXPECT_FALSE(bound.canShowMore());
    EXPECT_EQ(bound.moreText(), QStringLiteral("… 7,500 more characters are too many to show here."));
    EXPECT_TRUE(bound.displayText().endsWith(QStringLiteral("\n\n… 7,500 more characters are too many to show here.")));
    EXPECT_FALSE(bound.displayText().contains(QString(201, u'0')));

    // Another text starts from the first part again.
    bound.setText(hexRun(3000).replace(0, 1, u'x'));
    EXPECT_EQ(bound.shownText().size(), 1000);
    EXPECT_GE(more.count(), 4);
}

TEST(LongText, AChatAnswerOfMegabytesParsesOnlyItsStart)
{
    // The streaming bubble's model as 2 MB arrive piece by piece: never more than its bound is
    // parsed, and the rows stop changing once the bound is reached.
    MarkdownBlockModel model;
    const QString answer = QStringLiteral("Here is the hash:\n\n") + hexRun(2 << 20);
    QSignalSpy rows(&model, &QAbstractItemModel::dataChanged);
    qsizetype changesAtBound = -1;
    for (qsizetype length = 4096; length <= answer.size(); length += 4096) {
        model.setMarkdown(answer.left(length));
        if (changesAtBound < 0 && length > TextBound::defaultShownLength)
            changesAtBound = rows.count();
    }
    model.setMarkdown(answer);
    EXPECT_LE(rows.count(), changesAtBound + 1) << "rows change no more once the bound is reached";
    ASSERT_EQ(model.count(), 2);
    EXPECT_TRUE(model.isTruncated());
    EXPECT_TRUE(model.canShowMore());
    EXPECT_EQ(model.moreText(), TextBound::notShownNotice(answer.size() - TextBound::defaultShownLength));
    EXPECT_LT(model.blocks().at(1).html.size(), TextBound::defaultShownLength + TextBound::defaultShownLength / 100);
    model.showMore();
    EXPECT_GT(model.blocks().at(1).html.size(), TextBound::defaultShownLength);
    model.setMarkdown(QStringLiteral("A new answer"));
    EXPECT_FALSE(model.isTruncated());
    EXPECT_EQ(model.count(), 1);
}

TEST(LongText, ViewsLayOutTheStartAndShowMoreOnRequest)
{
    boundTheme().setSystemColorScheme(0);
    QmlFixture fixture(700, 760);
    QQuickItem* root = fixture.load("import QtQuick\nimport Tanvo.Views",
                                    "Rectangle { color: Theme.windowBackground\n"
                                    "  property alias answer: answer\n"
                                    "  property alias transcript: transcript\n"
                                    "  Column { x: 20; y: 20; width: 660; spacing: 20\n"
                                    "    MarkdownView { id: answer; width: parent.width }\n"
                                    "    MarkdownTextView { id: transcript; width: parent.width } } }");
    ASSERT_NE(root, nullptr);
    auto* answer = qvariant_cast<QQuickItem*>(root->property("answer"));
    auto* transcript = qvariant_cast<QQuickItem*>(root->property("transcript"));
    ASSERT_TRUE(answer && transcript);
    const QString hash = hexRun(2 << 20);
    answer->setProperty("markdown", hash);
    transcript->setProperty("markdownText", QString(QStringLiteral("**You:** the hash is ")) + hash);
    fixture.show();

    // The answer: its start, then the line that names the rest with "Show more".
    ASSERT_TRUE(waitUntil([&] { return findItem(answer, QStringLiteral("markdownMore")) && findItem(answer, QStringLiteral("markdownMore"))->isVisible(); }));
    QQuickItem* text = visibleItems(answer, QStringLiteral("markdownText")).value(0);
    ASSERT_TRUE(text);
    const qsizetype shown = text->property("length").toInt();
    EXPECT_GT(shown, TextBound::defaultShownLength / 2);
    EXPECT_LT(shown, TextBound::defaultShownLength + TextBound::defaultShownLength / 50);
    EXPECT_EQ(textOf(findItem(answer, QStringLiteral("markdownMoreText"))),
              TextBound::notShownNotice(hash.size() - TextBound::defaultShownLength));
    QMetaObject::invokeMethod(findItem(answer, QStringLiteral("markdownShowMore")), "clicked");
    EXPECT_TRUE(waitUntil([&] { return text->property("length").toInt() > shown + TextBound::defaultShownLength / 2; }));

    // The light Markdown view: the same, as the last line of its text with a link.
    QObject* bound = qvariant_cast<QObject*>(transcript->property("bound"));
    ASSERT_TRUE(bound);
    EXPECT_TRUE(bound->property("isTruncated").toBool());
    EXPECT_TRUE(transcript->property("text").toString().contains(QStringLiteral("href=\"tanvo:show-more\"")));
    const int before = bound->property("shownText").toString().size();
    QMetaObject::invokeMethod(transcript, "linkActivated", Q_ARG(QString, QStringLiteral("tanvo:show-more")));
    EXPECT_GT(bound->property("shownText").toString().size(), before);
    EXPECT_TRUE(writeScreenshot(fixture.window, QStringLiteral("long-text-light")));
    boundTheme().setSystemColorScheme(1);
    EXPECT_TRUE(writeScreenshot(fixture.window, QStringLiteral("long-text-dark")));
    boundTheme().setSystemColorScheme(0);
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
    delete root;
}
