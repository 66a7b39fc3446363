// What one log line may hold: a line over the bound keeps its start, never half a character,
// and says how much of it was left out; shorter lines are logged as they are.

#include "platform/Log.h"

#include <gtest/gtest.h>

using namespace tanvo;

TEST(LogLines, ALineOverTheBoundKeepsItsStartAndSaysWhatWasLeftOut)
{
    const qsizetype bound = Log::maximumLineLength;
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    const QString emoji = QString::fromUtf8("\U0001F600");
    struct Case {
        const char* name;
        QString line;
        qsizetype keptLength;  // -1: logged as it is
    } cases[] = {
        {"a short line", QStringLiteral("📝 Parsed title: Weekly sync"), -1},
        {"a line of exactly the bound", QString(bound, u'x'), -1},
        {"one unit more", QString(bound + 1, u'x'), bound},
        {"an answer of megabytes", QString(5'000'000, u'y'), bound},
        // The cut would fall inside the surrogate pair that ends at bound + 1.
        {"never inside a surrogate pair", QString(bound - 1, u'x') + emoji + QStringLiteral("tail"), bound - 1},
        // A family is eleven units: cut inside one, the line ends before it.
        {"never inside an emoji sequence", QString(bound - 5, u'x') + family + QStringLiteral("tail"), bound - 5},
        {"a letter under thousands of marks is cut at the bound", QStringLiteral("a") + QString(20'000, QChar(0x0301)), bound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        Log::writeLine(c.line);
        ASSERT_EQ(capture.lines().size(), 1);
        const QString logged = capture.lines().first();
        EXPECT_EQ(logged, Log::boundedLine(c.line));
        if (c.keptLength < 0) {
            EXPECT_EQ(logged, c.line);
            continue;
        }
        EXPECT_EQ(logged, c.line.first(c.keptLength) + Log::cutLineMarker(c.line.size() - c.keptLength));
        EXPECT_TRUE(logged.endsWith(QStringLiteral(" more characters not logged]")));
    }
}
