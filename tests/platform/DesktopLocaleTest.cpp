// The desktop's locale as the environment names it, and the times of day and counts that follow
// it. Each case is one environment; add a row to the table for another.
#include "platform/DateFormat.h"
#include "platform/DesktopLocale.h"
#include "platform/Text.h"

#include <QHash>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace tanvo;

// Checks how environment variables decide the desktop's locale and paper size, and how times of
// day and counted nouns are then written. The environment tests pass a lookup function backed by
// each row's hash, so the variables of the real process play no part. For the locale, a C or POSIX
// value counts as an answer: LC_ALL=POSIX gives en_US even with a German LANG. The time test
// changes QLocale's process-wide default, so it sets en_US again before it ends.
TEST(DesktopLocale, TakesLcAllThenLcTimeThenLangAndReadsCAsEnglishUS)
{
    const struct {
        const char* name;
        QHash<QString, QString> environment;
        const char* locale;
    } cases[] = {
        {"nothing set", {}, "en_US"},
        {"C.UTF-8", {{"LANG", "C.UTF-8"}}, "en_US"},
        {"POSIX", {{"LC_ALL", "POSIX"}, {"LANG", "de_DE.UTF-8"}}, "en_US"},
        {"LANG alone", {{"LANG", "de_DE.UTF-8"}}, "de_DE"},
        {"LC_TIME before LANG", {{"LC_TIME", "en_GB.UTF-8"}, {"LANG", "en_US.UTF-8"}}, "en_GB"},
        {"LC_ALL before both", {{"LC_ALL", "fr_FR.UTF-8"}, {"LC_TIME", "en_GB"}, {"LANG", "de_DE"}}, "fr_FR"},
        {"a modifier", {{"LANG", "de_DE@euro"}}, "de_DE"},
        {"a name of no language", {{"LANG", "xx_YY.UTF-8"}}, "en_US"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A variable missing from the row comes back as a null QString, so unset and empty look
        // the same to the code under test.
        const QLocale locale = DesktopLocale::fromEnvironment(
            [&](const char* name) { return c.environment.value(QString::fromLatin1(name)); });
        EXPECT_EQ(locale.name(), QString::fromLatin1(c.locale));
    }
}

TEST(DesktopLocale, PaperIsLetterOnlyWhereTheTerritoryPrintsOnIt)
{
    using Paper = DesktopLocale::Paper;
    // The territory decides, not the language: es_MX prints on Letter and es_ES on A4, and fr_CA
    // on Letter. LC_PAPER takes the place LC_TIME has for the locale, between LC_ALL and LANG.
    const struct {
        const char* name;
        QHash<QString, QString> environment;
        Paper paper;
    } cases[] = {
        {"nothing set: en_US", {}, Paper::usLetter},
        {"C.UTF-8: en_US", {{"LANG", "C.UTF-8"}}, Paper::usLetter},
        {"the United States", {{"LANG", "en_US.UTF-8"}}, Paper::usLetter},
        {"Canada in French", {{"LANG", "fr_CA.UTF-8"}}, Paper::usLetter},
        {"Mexico", {{"LANG", "es_MX.UTF-8"}}, Paper::usLetter},
        {"the Philippines", {{"LANG", "en_PH.UTF-8"}}, Paper::usLetter},
        {"Chile", {{"LANG", "es_CL"}}, Paper::usLetter},
        {"Germany", {{"LANG", "de_DE.UTF-8"}}, Paper::a4},
        {"Britain", {{"LANG", "en_GB.UTF-8"}}, Paper::a4},
        {"Australia", {{"LANG", "en_AU.UTF-8"}}, Paper::a4},
        {"Brazil", {{"LANG", "pt_BR.UTF-8"}}, Paper::a4},
        {"Spain", {{"LANG", "es_ES.UTF-8"}}, Paper::a4},
        {"a bare language takes its likeliest territory", {{"LANG", "de"}}, Paper::a4},
        {"LC_PAPER before LANG", {{"LC_PAPER", "de_DE.UTF-8"}, {"LANG", "en_US.UTF-8"}}, Paper::a4},
        {"LC_TIME does not decide the paper", {{"LC_TIME", "de_DE.UTF-8"}, {"LANG", "en_US.UTF-8"}}, Paper::usLetter},
        {"LC_ALL before both", {{"LC_ALL", "en_US.UTF-8"}, {"LC_PAPER", "de_DE"}, {"LANG", "de_DE"}}, Paper::usLetter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DesktopLocale::paperFromEnvironment([&](const char* name) { return c.environment.value(QString::fromLatin1(name)); }),
                  c.paper);
    }
}

TEST(DesktopLocale, TheShortTimeIsTheLocalesOwn)
{
    // An hour after noon tells the two clocks apart: 3:00 PM against 15:00.
    const QDateTime afternoon(QDate(2026, 3, 14), QTime(15, 0), QTimeZone::utc());
    const struct {
        const char* locale;
        const char* time;
    } cases[] = {{"en_US", "3:00 PM"}, {"en_GB", "15:00"}, {"de_DE", "15:00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(DateFormat::shortTime(afternoon, QString::fromLatin1(c.locale)), QString::fromLatin1(c.time));
    }
    // Under the C locale Qt alone would say "15:00:00": the desktop's locale is never C.
    QLocale::setDefault(DesktopLocale::fromEnvironment([](const char*) { return QStringLiteral("C.UTF-8"); }));
    // Without a locale argument the text follows the default set just above, where C.UTF-8 has
    // been read as en_US.
    EXPECT_EQ(DateFormat::shortTime(afternoon), QStringLiteral("3:00 PM"));
    // The default outlives this test. The checks before it are EXPECTs, which carry on after a
    // failure, so this line is still reached.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST(TextCountedNoun, OneIsSingularEveryOtherCountPlural)
{
    // A null plural leaves the function to add an "s" to the singular, which suits "decision" but
    // not "copy", so that row supplies "copies". Zero takes the plural, and a count of one ignores
    // a plural that was given.
    const struct {
        qint64 count;
        const char* singular;
        const char* plural;
        const char* text;
    } cases[] = {
        {0, "decision", nullptr, "0 decisions"},
        {1, "decision", nullptr, "1 decision"},
        {2, "member", nullptr, "2 members"},
        {1, "copy", "copies", "1 copy"},
        {3, "copy", "copies", "3 copies"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Text::countedNoun(c.count, QString::fromLatin1(c.singular), c.plural ? QString::fromLatin1(c.plural) : QString()),
                  QString::fromLatin1(c.text));
    }
}
