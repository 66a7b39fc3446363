// Fixed patterns, skeletons and the short date style, in the local zone (UTC in tests) and an
// explicit locale.
#include "platform/DateFormat.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace tanvo;

TEST(DateFormat, PatternsSkeletonsAndStyles)
{
    // A Tuesday with a one-digit day and month and an afternoon hour, so padding, weekday and the
    // 12-hour clock all show in the results.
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
        // Both texts are decoded as UTF-8 because the bullet in the last row takes several bytes
        // in a narrow literal.
        EXPECT_EQ(DateFormat::withPattern(time, QString::fromUtf8(c.pattern), QStringLiteral("en-US")), QString::fromUtf8(c.text));
    }
    // A skeleton only names the fields; the locale sets order and punctuation, so the year comes
    // last here although it is first in "yMMMd".
    EXPECT_EQ(DateFormat::withSkeleton(time, QStringLiteral("yMMMd"), QStringLiteral("en-US")), QStringLiteral("Jun 3, 2025"));
    EXPECT_EQ(DateFormat::shortDate(QDateTime(QDate(2025, 1, 5), QTime(23, 0), QTimeZone::utc()), QStringLiteral("en-US")),
              QStringLiteral("1/5/25"));
    // The German style pads day and month to two digits, while the English one above does not.
    EXPECT_EQ(DateFormat::shortDate(time, QStringLiteral("de-DE")), QStringLiteral("03.06.25"));
}

TEST(DateFormat, ReusedFormattersAndTheAbbreviatedStyles)
{
    const QDateTime time(QDate(2025, 6, 3), QTime(14, 5), QTimeZone::utc());
    const auto month = DateFormat::Formatter::withPattern(QStringLiteral("MMMM yyyy"), QStringLiteral("en-US"));
    EXPECT_EQ(month.format(time), QStringLiteral("June 2025"));
    // The same formatter serves a second date: June plus seven months is month 13, so January of
    // the next year.
    EXPECT_EQ(month.format(time.addMonths(7)), QStringLiteral("January 2026"));
    EXPECT_EQ(DateFormat::Formatter::abbreviatedDate(false, QStringLiteral("en-US")).format(time), QStringLiteral("Jun 3, 2025"));
    const QString withTime = DateFormat::abbreviatedDateShortTime(time, QStringLiteral("en-US"));
    EXPECT_TRUE(withTime.startsWith(QStringLiteral("Jun 3, 2025"))) << withTime.toStdString();
    // Locale data differ in the space before PM, either a narrow no-break space (U+202F) or a
    // plain one, so both are accepted.
    EXPECT_TRUE(withTime.endsWith(QStringLiteral("2:05\u202FPM")) || withTime.endsWith(QStringLiteral("2:05 PM"))) << withTime.toStdString();
}

// The styles' formats are kept per locale and style: asked in turn, each gives its own text.
TEST(DateFormat, KeptStylesStayApartByLocaleAndStyle)
{
    const QDateTime time(QDate(2025, 6, 3), QTime(14, 5), QTimeZone::utc());
    // The second round repeats every request after the other locales and styles have been used, so
    // a kept format handed out for the wrong locale or style would show.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const QString english = DateFormat::longDateShortTime(time, QStringLiteral("en-US"));
        EXPECT_TRUE(english.startsWith(QStringLiteral("June 3, 2025"))) << english.toStdString();
        const QString german = DateFormat::longDateShortTime(time, QStringLiteral("de-DE"));
        EXPECT_TRUE(german.startsWith(QStringLiteral("3. Juni 2025")) && german.endsWith(QStringLiteral("14:05"))) << german.toStdString();
        EXPECT_EQ(DateFormat::shortDate(time, QStringLiteral("en-US")), QStringLiteral("6/3/25"));
        const QString medium = DateFormat::abbreviatedDateShortTime(time, QStringLiteral("de-DE"));
        EXPECT_TRUE(medium.startsWith(QStringLiteral("03.06.2025"))) << medium.toStdString();
    }
}

TEST(DateFormat, RelativeTimeInTheLargestWholeUnit)
{
    // The reference time is passed in, so the results do not depend on the clock.
    const QDateTime now(QDate(2025, 6, 3), QTime(12, 0), QTimeZone::utc());
    // The remainder is dropped, not rounded: 7259 seconds are 2 hours, 90 seconds are 1 minute,
    // and 13 days are 1 week although nearly 2. The largest unit that fits at least once is
    // chosen, so 3 days stay days and 400 days become 1 year. The sign picks "ago" or "in".
    struct Case {
        qint64 secondsFromNow;
        const char* text;
    } cases[] = {
        {-3 * 86400, "3 days ago"},
        {-2 * 3600 - 59, "2 hr. ago"},
        {-90, "1 min. ago"},
        {5 * 60, "in 5 min."},
        {-13 * 86400, "1 wk. ago"},
        {400 * 86400, "in 1 yr."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DateFormat::relativeAbbreviated(now.addSecs(c.secondsFromNow), now, QStringLiteral("en-US")), QString::fromUtf8(c.text));
    }
}
