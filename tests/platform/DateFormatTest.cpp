// Fixed patterns, skeletons and the short date style, in the local zone (UTC in tests) and an
// explicit locale.
#include "platform/DateFormat.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace tanvo;

TEST(DateFormat, PatternsSkeletonsAndStyles)
{
    const QDateTime time(QDate(2025, 6, 3), QTime(14, 5), QTimeZone::utc());
    struct Case {
        const char* pattern;
        const char* text;
    };
    const Case cases[] = {
        {"h:mm a", "2:05 PM"},
        {"EEE, h:mm a", "Tue, 2:05 PM"},
        {"MMM d, yyyy", "Jun 3, 2025"},
        {"EEE, MMM d \u2022 h:mm a", "Tue, Jun 3 \u2022 2:05 PM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(DateFormat::withPattern(time, QString::fromUtf8(c.pattern), QStringLiteral("en-US")), QString::fromUtf8(c.text));
    }
    EXPECT_EQ(DateFormat::withSkeleton(time, QStringLiteral("yMMMd"), QStringLiteral("en-US")), QStringLiteral("Jun 3, 2025"));
    EXPECT_EQ(DateFormat::shortDate(QDateTime(QDate(2025, 1, 5), QTime(23, 0), QTimeZone::utc()), QStringLiteral("en-US")),
              QStringLiteral("1/5/25"));
    EXPECT_EQ(DateFormat::shortDate(time, QStringLiteral("de-DE")), QStringLiteral("03.06.25"));
}
