// Related meetings: which candidates belong with a meeting and in what order.
#include "models/Meeting.h"
#include "models/RelatedMeetingKey.h"

#include "platform/Dates.h"

#include <gtest/gtest.h>

using namespace tanvo;

namespace {

using MeetingList = QList<std::shared_ptr<Meeting>>;

// Without a start the meeting is ordered by its creation time, so tests that depend on order pass
// a start or set createdAt.
std::shared_ptr<Meeting> meeting(const QString& title, std::optional<QDateTime> start = std::nullopt)
{
    return Meeting::create(QUuid::createUuid(), title, start, std::nullopt, MeetingStatus::scheduled, {}, QString(), {});
}

QDateTime day(int d)
{
    // The day is padded to two digits, so 3 becomes "2026-03-03T09:00:00Z"; d has to be a day of
    // March, as the result is dereferenced unchecked.
    return *Dates::fromIso8601(QStringLiteral("2026-03-%1T09:00:00Z").arg(d, 2, 10, QLatin1Char('0')));
}

}  // namespace

TEST(RelatedMeetings, NormalizedTitle)
{
    // Outer white space is dropped, inner runs become one space and letters are lowercased. A
    // hyphen is not white space, so "Weekly-Sync" stays a different title, while an em space
    // followed by a newline collapses like ordinary spaces.
    EXPECT_EQ(meeting(QStringLiteral("  Weekly   Sync "))->normalizedTitle(), QStringLiteral("weekly sync"));
    EXPECT_EQ(meeting(QStringLiteral("Weekly-Sync"))->normalizedTitle(), QStringLiteral("weekly-sync"));
    EXPECT_EQ(meeting(QStringLiteral("Weekly\u2003\nSync"))->normalizedTitle(), QStringLiteral("weekly sync"));
    EXPECT_TRUE(meeting(QStringLiteral(" \t "))->normalizedTitle().isEmpty());
}

TEST(RelatedMeetings, MatchesProjectClientOrTitle)
{
    // The subject carries all three grounds for a match, and each candidate below shares just one
    // of them, so a ground that stopped working would drop exactly one meeting from the result.
    const auto subject = meeting(QStringLiteral("Weekly Sync"));
    const QUuid project = QUuid::createUuid();
    const QUuid client = QUuid::createUuid();
    subject->setProjectId(project);
    subject->setClientId(client);

    const auto sameProject = meeting(QStringLiteral("Other"), day(1));
    sameProject->setProjectId(project);
    const auto sameClient = meeting(QStringLiteral("Other"), day(2));
    // A project of its own, different from the subject's, shows that a mismatch there does not
    // rule out a match by client.
    sameClient->setProjectId(QUuid::createUuid());
    sameClient->setClientId(client);
    const auto sameTitle = meeting(QStringLiteral("WEEKLY  sync"), day(3));
    const auto composedTitle = meeting(QStringLiteral("Caf\u00e9"), day(4));
    const auto unrelated = meeting(QStringLiteral("Retro"), day(5));
    // Shares title, project and id with the subject; the id has to exclude it although the other
    // grounds match.
    const auto itself = meeting(QStringLiteral("Weekly Sync"));
    itself->setId(subject->id());
    itself->setProjectId(project);

    // The candidates go in oldest first and come back newest first: days 3, 2, 1. The meeting of
    // day 5 is the newest but shares nothing, so it is left out.
    const MeetingList related = subject->relatedMeetings({sameProject, sameClient, sameTitle, unrelated, itself});
    EXPECT_EQ(related, (MeetingList{sameTitle, sameClient, sameProject}));

    // Canonically equivalent titles match: "é" precomposed and as e + combining accent.
    const auto decomposed = meeting(QStringLiteral("Cafe\u0301"));
    EXPECT_EQ(decomposed->relatedMeetings({composedTitle}), MeetingList{composedTitle});
}

TEST(RelatedMeetings, NothingToMatchOn)
{
    const auto blank = meeting(QStringLiteral("   "));
    // Blank titles normalize to an empty key, and two empty keys do not count as the same title;
    // otherwise all untitled meetings would be related.
    EXPECT_TRUE(blank->relatedMeetings({meeting(QStringLiteral("   ")), meeting(QString())}).isEmpty());
    EXPECT_TRUE(meeting(QStringLiteral("Sync"))->relatedMeetings({}).isEmpty());

    const auto projectOnly = meeting(QString());
    projectOnly->setProjectId(QUuid::createUuid());
    // Like the subject it has no title and no client; values missing on both sides are not a
    // match.
    const auto untitled = meeting(QString());
    const auto sameProject = meeting(QString());
    sameProject->setProjectId(projectOnly->projectId());
    EXPECT_EQ(projectOnly->relatedMeetings({untitled, sameProject}), MeetingList{sameProject});
}

TEST(RelatedMeetings, NewestFirstByStartElseCreation)
{
    const auto subject = meeting(QStringLiteral("Sync"));
    const auto first = meeting(QStringLiteral("Sync"), day(1));
    const auto third = meeting(QStringLiteral("Sync"));
    // With no start, the creation time of day 3 places this one ahead of the meetings that started
    // on days 1 and 2.
    third->setCreatedAt(day(3));
    const auto second = meeting(QStringLiteral("Sync"), day(2));
    const auto secondToo = meeting(QStringLiteral("sync"), day(2));
    // Equal starts keep the order of the input, so second stays before secondToo. A candidate
    // passed twice is returned twice: the list is not reduced to distinct meetings.
    EXPECT_EQ(subject->relatedMeetings({first, third, second, secondToo, first}),
              (MeetingList{third, second, secondToo, first, first}));
}

// Ordinary titles keep the key of the whole title; a hostile one is matched on a bounded start.
TEST(RelatedMeetings, TitleKeyIsBounded)
{
    // The reference result, computed over the full title with no limit on length.
    const auto wholeTitleKey = [](const QString& title) {
        return collapsedLowercaseText(title).normalized(QString::NormalizationForm_C);
    };
    const QString ordinary[] = {
        QStringLiteral("Weekly Sync"),
        QStringLiteral("  WEEKLY \t sync  "),
        QStringLiteral("Cafe\u0301 planning"),
        QStringLiteral("\u1100\u1161\u11a8 review"),  // Hangul jamo that compose
        QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467 family day"),
        QStringLiteral("\u03a3\u039f\u03a3 final sigma"),
        QString(relatedTitleLength, QLatin1Char('x')),  // exactly as long as what is kept
    };
    for (const QString& title : ordinary)
        EXPECT_EQ(relatedTitleKey(title), wholeTitleKey(title)) << title.toStdString();

    // A million combining marks over letters.
    QString hostile;
    // Each round adds one letter and 20 marks from U+0300 to U+036F, 21 units in all, so the loop
    // ends at 1,000,020 units, just past the limit.
    for (int i = 0; hostile.size() < 1'000'000; ++i) {
        hostile += QChar(u'a' + i % 26);
        for (int mark = 0; mark < 20; ++mark)
            hostile += QChar(0x0300 + (i + mark) % 0x70);
    }
    const QString key = relatedTitleKey(hostile);
    EXPECT_FALSE(key.isEmpty());
    EXPECT_LE(key.size(), relatedTitleLength);
    // The title is cut first and then collapsed, lowercased and composed, so the work depends on
    // the bound and not on the length of the title.
    EXPECT_EQ(key, wholeTitleKey(hostile.left(relatedTitleLength)));

    // A meeting with that title still finds the other meeting of the same title, and not one whose
    // title is only its start.
    const auto subject = meeting(hostile);
    const auto sameTitle = meeting(hostile, day(1));
    const auto shortStart = meeting(hostile.left(40), day(2));
    EXPECT_EQ(subject->relatedMeetings({sameTitle, shortStart}), MeetingList{sameTitle});

    // A surrogate pair across the cut is left out whole, not split.
    const QString emojiAtCut = QString(relatedTitleLength - 1, QLatin1Char('y')) + QString::fromUtf8("\U0001F600") + QStringLiteral("tail");
    // The first half of the emoji would be the last unit kept, so the key ends one unit short of
    // the limit.
    EXPECT_EQ(relatedTitleKey(emojiAtCut), QString(relatedTitleLength - 1, QLatin1Char('y')));
}
