// The delta digest card over real parts: the header, tiles and change feed of a week's snapshot,
// the records it is built from (the week's, not every stored one), the refresh key that rebuilds it, the cached narrative shown while its facts hold, and the
// narrative's generation through the shared digest service and a scripted model: its busy state
// per scope, its fallbacks, and its failures shown also under an older narrative.
#include "ComposeFixture.h"

#include "models/Commitment.h"
#include "platform/Ids.h"
#include "platform/TimeSlice.h"
#include "analysis/reports/ReportCalendar.h"
#include "store/BackgroundRead.h"
#include "store/ActionItemsInbox.h"
#include "views/compose/DeltaDigestCardText.h"
#include "views/compose/MacDeltaDigestCardViewModel.h"

#include <QPointer>
#include <QSignalSpy>

#include <algorithm>

#include <gtest/gtest.h>

using namespace tanvo;
using namespace tanvo::test;

namespace {

// A Wednesday noon, so "this week" holds days on both sides of now.
QDateTime wednesdayNoon()
{
    return QDateTime(QDate(2026, 12, 16), QTime(12, 0), Qt::LocalTime).toUTC();
}

struct CardFixture : ComposeFixture {
    explicit CardFixture(bool withLocalModel = true) : ComposeFixture(withLocalModel) { Dates::setNowForTesting(wednesdayNoon()); }
    ~CardFixture() { Dates::setNowForTesting(std::nullopt); }

    std::unique_ptr<MacDeltaDigestCardViewModel> card(const std::shared_ptr<Project>& project = nullptr)
    {
        auto model = std::make_unique<MacDeltaDigestCardViewModel>(context(), digests, *models.mlx, *models.defaults);
        if (project)
            model->setProjectID(uuidText(project->id()));
        model->rebuildSnapshot();
        cards.append(model.get());
        return model;
    }
    // The cards read what a save announced on a later turn of the event loop, find the previous
    // meetings on a worker, and make their snapshot over the turns after. A turn may wait for a
    // pass of the loop after the one it was queued for (when other work held that one), so the
    // cards are followed until no turn waits and none of them reads, finds or builds.
    void follow()
    {
        QCoreApplication::sendPostedEvents();
        const auto built = [this] {
            return !NextTurn::anyWaiting() && std::none_of(cards.begin(), cards.end(), [](const auto& card) {
                return card && (card->isReadingWeekRecords() || card->isFindingPreviousMeetings() || card->isBuildingSnapshot());
            });
        };
        ASSERT_TRUE(waitUntil(built, 10000));
    }
    // Delivers what is queued now, the turns among it: a turn queued after long work (the saves
    // before it) waits for one pass of the loop more than one delivery of the queued events.
    static void takeQueued()
    {
        do
            QCoreApplication::sendPostedEvents();
        while (NextTurn::anyWaiting());
    }
    template <typename T>
    std::shared_ptr<T> saved(std::shared_ptr<T> record)
    {
        auto kept = ComposeFixture::saved(std::move(record));
        follow();
        return kept;
    }
    std::shared_ptr<Meeting> meeting(const QString& title, const QDateTime& start, const std::shared_ptr<Project>& project)
    {
        auto kept = ComposeFixture::meeting(title, start, project);
        follow();
        return kept;
    }
    QList<QPointer<MacDeltaDigestCardViewModel>> cards;
    void waitForTheEnd(MacDeltaDigestCardViewModel& card)
    {
        ASSERT_TRUE(waitUntil([&] { return !digests.isGenerating() && (card.digest() || !card.errorMessage().isEmpty()); }, 20000));
    }
};

QStringList feedTexts(const DeltaSnapshot& snapshot)
{
    QStringList texts;
    for (const auto& item : DeltaDigestCardText::feedItems(snapshot, QStringLiteral("en-US")))
        texts.append(item.text);
    return texts;
}

CommitmentRef promise(const QString& text, const QString& from, const QString& to)
{
    CommitmentRef ref;
    ref.id = QUuid::createUuid();
    ref.text = text;
    ref.fromPerson = from;
    ref.toPerson = to;
    return ref;
}

ProjectRisk risk(const QString& title, const QString& severity)
{
    ProjectRisk value;
    value.title = title;
    value.severityRaw = severity;
    return value;
}

}  // namespace

TEST(DeltaDigestCardText, FeedLinesInOrderUpToSix)
{
    DeltaSnapshot snapshot;
    snapshot.brokenCommitments = {promise("Send the revised budget", "Finance", ""), promise("Second", "", "")};
    snapshot.projectChanges.newRisks = {risk("Vendor slip", "high"), risk("Scope creep", "Critical"), risk("Third", "low")};
    RescheduledMeeting moved;
    moved.title = QStringLiteral("Board review");
    moved.newStart = QDateTime(QDate(2026, 12, 18), QTime(10, 0), Qt::LocalTime).toUTC();
    snapshot.rescheduled = {moved, moved};
    snapshot.newCommitments = {promise("Share the deck", "", "Design"), promise("Call back", "", "")};
    EXPECT_EQ(feedTexts(snapshot).mid(0, 6),
              (QStringList{"Broken: Send the revised budget — Finance", "New risk (high): Vendor slip",
                           "New risk (medium): Scope creep", "Rescheduled: Board review — now Dec 18, 2026",
                           "Rescheduled: Board review — now Dec 18, 2026", "Promised → Design: Share the deck"}));
    EXPECT_EQ(feedTexts(snapshot).value(6), QStringLiteral("Promised: Call back"));
    EXPECT_EQ(DeltaDigestCardText::statTiles(snapshot).value(2).value, QStringLiteral("2"));
    EXPECT_EQ(DeltaDigestCardText::statTiles(snapshot).value(3).value, QStringLiteral("3"));

    DeltaSnapshot series;
    SeriesDelta weekly;
    weekly.title = QStringLiteral("Weekly sync");
    weekly.resolved = {"a", "b"};
    weekly.newItems = {"c"};
    SeriesDelta quiet;
    quiet.title = QStringLiteral("Standup");
    series.seriesDeltas = {weekly, quiet};
    EXPECT_EQ(feedTexts(series), (QStringList{"Weekly sync — 2 closed, 1 new", "Standup"}));
}

TEST(DeltaDigestCardText, MeetingVolumeOnlyWhenNothingElseAndTheSubtitleCounts)
{
    const struct {
        qint64 meetings;
        const char* line;
    } cases[] = {{1, "1 more meeting than last week."}, {-3, "3 fewer meetings than last week."}, {0, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.meetings);
        DeltaSnapshot snapshot;
        snapshot.activity.meetings = c.meetings;
        EXPECT_EQ(feedTexts(snapshot), c.line ? QStringList{QString::fromUtf8(c.line)} : QStringList());
    }
    DeltaSnapshot withMove;
    withMove.activity.meetings = 2;
    withMove.rescheduled = {RescheduledMeeting{QUuid::createUuid(), QStringLiteral("Sync"), wednesdayNoon(), wednesdayNoon()}};
    EXPECT_EQ(feedTexts(withMove).size(), 1);
    EXPECT_TRUE(feedTexts(withMove).first().startsWith(QStringLiteral("Rescheduled: Sync")));

    EXPECT_EQ(DeltaDigestCardText::headerSubtitle(nullptr), QStringLiteral("Comparing the past 7 days to the prior week…"));
    DeltaSnapshot empty;
    EXPECT_EQ(DeltaDigestCardText::headerSubtitle(&empty), QStringLiteral("Comparing the past 7 days to the prior week."));
    EXPECT_EQ(DeltaDigestCardText::headerSubtitle(&withMove), QStringLiteral("3 changes this week vs. last."));
    DeltaSnapshot one;
    one.activity.meetings = -1;
    EXPECT_EQ(DeltaDigestCardText::headerSubtitle(&one), QStringLiteral("1 change this week vs. last."));
    // Not empty, yet nothing the header counts.
    DeltaSnapshot uncounted;
    uncounted.activity.actionItemsClosedThisWeek = 2;
    EXPECT_EQ(DeltaDigestCardText::headerSubtitle(&uncounted), QStringLiteral("0 changes this week vs. last."));
    EXPECT_TRUE(feedTexts(uncounted).isEmpty());
}

TEST(DeltaDigestCard, TheSnapshotFollowsTheRecordsOfItsScope)
{
    CardFixture fixture;
    auto card = fixture.card();
    ASSERT_TRUE(card->hasSnapshot());
    EXPECT_FALSE(card->hasChanges());
    EXPECT_FALSE(card->canGenerate());
    EXPECT_EQ(card->generateHelpText(), QStringLiteral("Nothing changed this week"));

    auto apollo = fixture.project(QStringLiteral("Apollo"));
    auto projectCard = fixture.card(apollo);
    QSignalSpy projectRebuilt(projectCard.get(), &MacDeltaDigestCardViewModel::snapshotChanged);

    // The inbox meeting never counts for the workspace.
    auto inbox = Meeting::create(QUuid::createUuid(), QStringLiteral("Personal Tasks"), wednesdayNoon(), std::nullopt,
                                 MeetingStatus::completed, {}, QString(), {});
    inbox->setLocation(QString::fromLatin1(ActionItemsInbox::locationMarker));
    fixture.saved(inbox);
    EXPECT_FALSE(card->hasChanges());
    EXPECT_EQ(card->snapshot()->activity.meetingsThisWeek, 0);

    // A meeting of another project changes the workspace card only.
    fixture.meeting(QStringLiteral("Elsewhere"), wednesdayNoon().addDays(1), nullptr);
    ASSERT_TRUE(card->hasChanges());
    EXPECT_EQ(card->headerSubtitle(), QStringLiteral("1 change this week vs. last."));
    EXPECT_EQ(projectRebuilt.count(), 0);
    EXPECT_FALSE(projectCard->hasChanges());
    EXPECT_TRUE(card->canGenerate());
    EXPECT_EQ(card->generateLabel(), QStringLiteral("Generate"));
    EXPECT_EQ(card->narrativeState(), QStringLiteral("invitation"));

    // The project's own meeting, then the project's deletion.
    fixture.meeting(QStringLiteral("Apollo sync"), wednesdayNoon(), apollo);
    EXPECT_TRUE(projectCard->hasChanges());
    EXPECT_EQ(projectCard->snapshot()->activity.meetingsThisWeek, 1);
    fixture.context().remove(apollo);
    fixture.context().save();
    fixture.follow();
    EXPECT_EQ(projectCard->snapshot()->activity.meetingsThisWeek, 1);
    EXPECT_TRUE(projectCard->snapshot()->projectChanges == ProjectDelta());
}

TEST(DeltaDigestCard, TheNarrativeIsWrittenStoredAndShownAgain)
{
    CardFixture fixture;
    auto apollo = fixture.project(QStringLiteral("Apollo"));
    fixture.meeting(QStringLiteral("Kickoff"), wednesdayNoon().addSecs(-3600), nullptr);
    // The local model is loaded before, so the stream starts with the press.
    ASSERT_FALSE(runToEnd(fixture.models.mlx->load(MLXService::availableModels().first(), false)));
    auto card = fixture.card();
    auto projectCard = fixture.card(apollo);
    fixture.models.script->push(QStringLiteral("A **busier** week: $\\Delta$ one meeting more.\n\n- **Meetings:** up one"));

    card->generate();
    EXPECT_TRUE(card->isBusy());
    EXPECT_EQ(card->generateLabel(), QStringLiteral("Generate"));
    EXPECT_FALSE(projectCard->isBusy());
    fixture.waitForTheEnd(*card);
    ASSERT_TRUE(card->digest());
    EXPECT_EQ(card->narrativeState(), QStringLiteral("finished"));
    // The LaTeX the model was told not to write is rewritten all the same.
    EXPECT_TRUE(card->narrativeMarkdown().startsWith(QStringLiteral("A **busier** week: change of")));
    EXPECT_FALSE(card->narrativeMarkdown().contains(u'$'));
    EXPECT_TRUE(card->narrativeMarkdown().endsWith(QStringLiteral("- **Meetings:** up one")));
    EXPECT_TRUE(card->generatedText().startsWith(QStringLiteral("Generated ")));
    EXPECT_EQ(card->generateLabel(), QStringLiteral("Refresh"));
    // The model was given the fixed instructions and the change sheet.
    const auto calls = fixture.models.script->calls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_TRUE(calls[0].first().content.startsWith(QStringLiteral("You are Tanvo's change-tracker.")));
    EXPECT_TRUE(calls[0].last().content.startsWith(QStringLiteral("Scope: your entire workspace")));

    // A new card for the same week shows the stored narrative until the facts change.
    auto again = fixture.card();
    EXPECT_EQ(again->narrativeMarkdown(), card->narrativeMarkdown());
    fixture.meeting(QStringLiteral("Another"), wednesdayNoon(), nullptr);
    EXPECT_FALSE(again->digest());
    EXPECT_EQ(again->narrativeState(), QStringLiteral("invitation"));
}

TEST(DeltaDigestCard, AFailedRefreshShowsItsErrorUnderTheOlderNarrative)
{
    CardFixture fixture;
    fixture.meeting(QStringLiteral("Kickoff"), wednesdayNoon(), nullptr);
    auto card = fixture.card();

    // A reasoning block never closed: the narrative is written without the model's words.
    fixture.models.script->push(QStringLiteral("<think>counting the meetings"));
    card->generate();
    fixture.waitForTheEnd(*card);
    ASSERT_TRUE(card->digest());
    const QString older = card->narrativeMarkdown();
    EXPECT_FALSE(older.isEmpty());
    EXPECT_FALSE(older.contains(QStringLiteral("counting")));

    fixture.models.script->push(QStringLiteral("!error:the cloud is down"));
    card->generate();
    ASSERT_TRUE(waitUntil([&] { return !card->errorMessage().isEmpty(); }, 20000));
    EXPECT_EQ(card->errorMessage(), QStringLiteral("Couldn't generate delta: the cloud is down"));
    EXPECT_EQ(card->narrativeState(), QStringLiteral("finished"));
    EXPECT_EQ(card->narrativeMarkdown(), older);
    EXPECT_TRUE(card->showsError());
}

TEST(DeltaDigestCard, WithoutAModelTheModelCheckFails)
{
    CardFixture fixture(false);
    fixture.meeting(QStringLiteral("Kickoff"), wednesdayNoon(), nullptr);
    auto card = fixture.card();
    card->generate();
    ASSERT_TRUE(waitUntil([&] { return !card->errorMessage().isEmpty(); }, 20000));
    EXPECT_EQ(card->errorMessage(), QStringLiteral("Couldn't generate delta: No downloaded model available."));
    EXPECT_EQ(card->narrativeState(), QStringLiteral("invitation"));
    EXPECT_TRUE(card->showsError());
}

namespace {

// A workspace of more stored meetings than a list reads on the main thread: months of older
// meetings under a few titles and people (some of a weekly series, some of one calendar event),
// the meetings of this week and the one before, one without a start, one rescheduled, and
// commitments old and new. Half the older meetings were edited this week, as a first start's
// contacts rebuild edits them.
void fillWorkspace(CardFixture& fixture, const std::shared_ptr<Project>& project)
{
    const QDateTime now = wednesdayNoon();
    const QStringList titles{QStringLiteral("Roadmap review"), QStringLiteral("Budget check"), QStringLiteral("Weekly"),
                             QStringLiteral("Hiring sync"), QStringLiteral("Vendor call")};
    const QStringList people{QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Cid"), QStringLiteral("Dan")};
    const QUuid series = QUuid::createUuid();
    const auto add = [&](int i, const QDateTime& start, bool hasStart = true) {
        auto meeting = Meeting::create(QUuid::createUuid(), titles[i % titles.size()],
                                       hasStart ? std::optional<QDateTime>(start) : std::nullopt, std::nullopt,
                                       MeetingStatus::completed, {people[i % 4], people[(i / 4) % 4]}, QString(), {});
        meeting->setCreatedAt(start.addSecs(-600));
        meeting->setUpdatedAt(start.addSecs(3600));
        if (i % 10 == 0) {
            meeting->setRecurringGroupId(series);
            meeting->setRecurringGroupName(QStringLiteral("Weekly"));
        }
        if (i % 17 == 0)
            meeting->setCalendarEventId(QStringLiteral("event-%1").arg(i % 3));
        if (i % 3 == 0 && project) {
            meeting->setProjectId(project->id());
            meeting->setProjectName(project->name());
        }
        ActionItem open = ActionItem::make(QStringLiteral("Ship step %1").arg(i % 7));
        ActionItem done = ActionItem::make(QStringLiteral("Ship step %1").arg((i + 1) % 7));
        done.isCompleted = i % 2 == 0;
        meeting->setActionItems({open, done});
        meeting->setDecisions({Decision::make(QStringLiteral("Decide %1").arg(i % 5), false)});
        fixture.context().insert(meeting);
        return meeting;
    };
    int i = 0;
    for (; i < 1100; ++i) {
        auto older = add(i, now.addDays(-15 - i % 300).addSecs(-60 * i));
        if (i % 2 == 0)
            older->setUpdatedAt(now.addSecs(-30 * i));
    }
    for (int day = 0; day < 12; ++day, ++i)
        add(i, now.addDays(-9 + day).addSecs(-1800 * day));
    add(i++, now.addDays(-1), false);
    auto moved = add(i++, now.addDays(20));
    moved->setCreatedAt(now.addDays(-1));
    moved->setUpdatedAt(now.addSecs(-3600));
    for (int c = 0; c < 12; ++c) {
        auto commitment = Commitment::make(QUuid::createUuid(), QStringLiteral("Send draft %1").arg(c), people[c % 4],
                                           people[(c + 1) % 4], std::nullopt, QString(), std::nullopt, QString(),
                                           c % 2 == 0 && project ? std::optional<QUuid>(project->id()) : std::nullopt,
                                           QString(), now.addDays(-c).addSecs(-60 * c));
        if (c % 4 == 1)
            commitment->setStatus(CommitmentStatus::broken);
        fixture.context().insert(commitment);
    }
    // A thousand older commitments, most untouched since: the card's worker finds the few
    // changed this week among them.
    for (int c = 0; c < 1000; ++c) {
        auto older = Commitment::make(QUuid::createUuid(), QStringLiteral("Old promise %1").arg(c), people[c % 4],
                                      people[(c + 2) % 4], std::nullopt, QString(), std::nullopt, QString(), std::nullopt,
                                      QString(), now.addDays(-20).addSecs(-3600 * c));
        older->setUpdatedAt(c % 100 == 0 ? now.addSecs(-600 * (c + 1)) : now.addDays(-20).addSecs(-3600 * c));
        if (c % 100 == 0)
            older->setStatus(CommitmentStatus::broken);
        fixture.context().insert(older);
    }
    fixture.context().save();
}

// The snapshot as it is built from every stored record.
DeltaSnapshot snapshotOfEverything(CardFixture& fixture, const DeltaScope& scope, const std::shared_ptr<Project>& project)
{
    auto meetings = fixture.context().fetch<Meeting>();
    sortByStartThenCreationNewestFirst(meetings);
    const auto commitments = fixture.context().fetch<Commitment>(FetchDescriptor().orderBy(QStringLiteral("utteredAt"), false));
    const auto projects = scope.isGlobal() ? fixture.context().fetch<Project>() : QList<std::shared_ptr<Project>>();
    return fixture.digests.buildSnapshot(Dates::now(), scope, meetings, commitments, project, projects, &meetings);
}

}  // namespace

// Over a store of a thousand older meetings the card reads (on a worker) a small index of them
// and then only the week's meetings with each one's previous instance: its snapshot is the one
// every stored record gives, for the workspace and for a project, also after saves.
TEST(DeltaDigestCard, TheWeeksMeetingsAndTheirPreviousOnesGiveTheWholeSnapshot)
{
    CardFixture fixture;
    auto apollo = fixture.project(QStringLiteral("Apollo"));
    fillWorkspace(fixture, apollo);
    ASSERT_TRUE(BackgroundRead::isWorthwhile(fixture.context(), Meeting::schema()));

    auto card = fixture.card();
    auto projectCard = fixture.card(apollo);
    ASSERT_TRUE(card->snapshot());
    const DeltaSnapshot everything = snapshotOfEverything(fixture, DeltaScope::global(), nullptr);
    EXPECT_FALSE(everything.seriesDeltas.isEmpty());
    EXPECT_FALSE(everything.rescheduled.isEmpty());
    EXPECT_FALSE(everything.brokenCommitments.isEmpty());
    EXPECT_EQ(*card->snapshot(), everything);
    EXPECT_EQ(*projectCard->snapshot(), snapshotOfEverything(fixture, projectCard->scope(), apollo));
    // The card holds facts, not records: a meeting of the week no one else holds is let go.
    std::weak_ptr<Meeting> weekMeeting;
    {
        const auto held = fixture.context().fetch<Meeting>(FetchDescriptor().orderBy(QStringLiteral("startTime"), false).limitTo(1));
        ASSERT_EQ(held.size(), 1);
        weekMeeting = held.front();
    }
    EXPECT_TRUE(weekMeeting.expired());

    // A new meeting today, and an older meeting edited so that it is today's previous instance.
    auto today = Meeting::create(QUuid::createUuid(), QStringLiteral("Vendor call"), wednesdayNoon().addSecs(-600), std::nullopt,
                                 MeetingStatus::completed, {QStringLiteral("Eve")}, QString(), {});
    today->setActionItems({ActionItem::make(QStringLiteral("Renew the contract"))});
    fixture.saved(today);
    auto older = fixture.context().fetch<Meeting>(FetchDescriptor().orderBy(QStringLiteral("startTime")).limitTo(1)).value(0);
    ASSERT_TRUE(older);
    older->setTitle(QStringLiteral("Vendor call"));
    older->setParticipantsString(QStringLiteral("Eve"));
    older->setActionItems({ActionItem::make(QStringLiteral("Renew the contract"))});
    fixture.context().save();
    fixture.follow();
    const DeltaSnapshot afterSaves = snapshotOfEverything(fixture, DeltaScope::global(), nullptr);
    EXPECT_NE(afterSaves, everything);
    EXPECT_EQ(*card->snapshot(), afterSaves);
    EXPECT_EQ(*projectCard->snapshot(), snapshotOfEverything(fixture, projectCard->scope(), apollo));
}

// One save of meetings, commitments and a project announces three record types: the card reads
// them and rebuilds its snapshot once, on later turns of the event loop, not within the save.
TEST(DeltaDigestCard, OneSaveOfSeveralTypesRebuildsTheSnapshotOnceLater)
{
    CardFixture fixture;
    auto card = fixture.card();
    // The card's own first turn.
    fixture.follow();
    QSignalSpy rebuilt(card.get(), &MacDeltaDigestCardViewModel::snapshotChanged);
    auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Kickoff"), wednesdayNoon(), std::nullopt,
                                   MeetingStatus::completed, {QStringLiteral("Ann")}, QString(), {});
    fixture.context().insert(meeting);
    auto commitment = Commitment::make(QUuid::createUuid(), QStringLiteral("Send the deck"), QStringLiteral("Ann"), QString(), std::nullopt);
    commitment->setUtteredAt(wednesdayNoon());
    fixture.context().insert(commitment);
    fixture.context().insert(
        Project::make(QUuid::createUuid(), QStringLiteral("Apollo"), std::nullopt, QString(), QStringLiteral("8B5CF6"), QStringLiteral("folder")));
    fixture.context().save();
    EXPECT_EQ(rebuilt.count(), 0);
    fixture.follow();
    EXPECT_EQ(rebuilt.count(), 1);
    EXPECT_EQ(card->snapshot()->activity.meetingsThisWeek, 1);
    ASSERT_EQ(card->snapshot()->newCommitments.size(), 1);
    EXPECT_EQ(card->snapshot()->newCommitments.front().id, commitment->id());
    EXPECT_TRUE(card->hasChanges());
}

// Saves announced one after the other within a turn are taken in by one job, and a save is
// never followed by a read of the week's meetings; a save while a job runs waits for the next
// one, and the snapshot ends as the one every stored record gives. Saves that are never
// announced (a rebuild's, which change nothing the card shows, or an import's slices) are taken
// in a moment after the first of them, with those made meanwhile, by one job: they are not kept
// waiting for an announcement.
TEST(DeltaDigestCard, SavesAreTakenInByOneJobAndNeverReadTheWeekAgain)
{
    CardFixture fixture;
    fillWorkspace(fixture, nullptr);
    auto card = fixture.card();
    fixture.follow();
    const qsizetype reads = card->weekReadCount();
    const qsizetype jobs = card->snapshotJobCount();

    const auto saveMeeting = [&](const QString& title, const QDateTime& start,
                                 DataContext::Announcement announcement = DataContext::Announcement::now) {
        auto meeting = Meeting::create(QUuid::createUuid(), title, start, std::nullopt, MeetingStatus::completed,
                                       {QStringLiteral("Ann")}, QString(), {});
        fixture.context().insert(meeting);
        fixture.context().save(announcement);
        return meeting;
    };
    for (int i = 0; i < 4; ++i)
        saveMeeting(QStringLiteral("Vendor call"), wednesdayNoon().addSecs(-600 * (i + 1)));
    fixture.takeQueued();
    EXPECT_EQ(card->snapshotJobCount(), jobs + 1);
    EXPECT_TRUE(card->isBuildingSnapshot() || card->isFindingPreviousMeetings());

    saveMeeting(QStringLiteral("Budget check"), wednesdayNoon().addSecs(-60));
    fixture.follow();
    EXPECT_LE(card->snapshotJobCount(), jobs + 3);
    EXPECT_EQ(card->weekReadCount(), reads);
    EXPECT_EQ(*card->snapshot(), snapshotOfEverything(fixture, DeltaScope::global(), nullptr));

    const qsizetype jobsBeforeQuietSaves = card->snapshotJobCount();
    for (int i = 0; i < 3; ++i)
        saveMeeting(QStringLiteral("Design review"), wednesdayNoon().addSecs(-900 * (i + 1)), DataContext::Announcement::later);
    fixture.takeQueued();
    EXPECT_EQ(card->snapshotJobCount(), jobsBeforeQuietSaves);
    ASSERT_TRUE(waitUntil([&] { return card->snapshotJobCount() > jobsBeforeQuietSaves; }, 10000));
    fixture.follow();
    // The previous instances they have, once read, take a second job.
    EXPECT_LE(card->snapshotJobCount(), jobsBeforeQuietSaves + 2);
    EXPECT_EQ(card->weekReadCount(), reads);
    EXPECT_EQ(*card->snapshot(), snapshotOfEverything(fixture, DeltaScope::global(), nullptr));
}

// A snapshot built at once while the previous instances of a save are still being found or read
// takes them in then; what the search and the reads bring later changes nothing of it.
TEST(DeltaDigestCard, ASnapshotBuiltAtOnceTakesInThePreviousMeetingsStillBeingRead)
{
    CardFixture fixture;
    fillWorkspace(fixture, nullptr);
    auto card = fixture.card();
    fixture.follow();

    auto today = Meeting::create(QUuid::createUuid(), QStringLiteral("Vendor call"), wednesdayNoon().addSecs(-300), std::nullopt,
                                 MeetingStatus::completed, {QStringLiteral("Ann")}, QString(), {});
    fixture.context().insert(today);
    fixture.context().save();
    fixture.takeQueued();
    ASSERT_TRUE(waitUntil([&] { return !card->isReadingWeekRecords(); }, 10000));
    card->rebuildSnapshot();
    EXPECT_FALSE(card->isFindingPreviousMeetings());
    const DeltaSnapshot everything = snapshotOfEverything(fixture, DeltaScope::global(), nullptr);
    EXPECT_EQ(*card->snapshot(), everything);

    QSignalSpy rebuilt(card.get(), &MacDeltaDigestCardViewModel::snapshotChanged);
    fixture.follow();
    EXPECT_EQ(*card->snapshot(), everything);
    EXPECT_EQ(rebuilt.count(), 0);
}

namespace {

// The first of the stored meetings `pick` chooses, newest start first.
std::shared_ptr<Meeting> storedMeeting(CardFixture& fixture, const std::function<bool(const Meeting&)>& pick)
{
    auto meetings = fixture.context().fetch<Meeting>();
    sortByStartThenCreationNewestFirst(meetings);
    for (const auto& meeting : meetings) {
        if (pick(*meeting))
            return meeting;
    }
    return nullptr;
}

bool isOlderThanTheTwoWeeks(const Meeting& meeting)
{
    return reports::meetingDate(meeting) < wednesdayNoon().addDays(-16);
}

}  // namespace

// The workspace and project cards follow each save by what its meetings changed; after every
// step of a series of saves each shows exactly what a card made fresh over the store shows (and
// what every stored record gives). To add a case, add a row: a name and the edit it saves.
TEST(DeltaDigestCard, AfterEverySaveItShowsWhatAFreshCardShows)
{
    CardFixture fixture;
    auto apollo = fixture.project(QStringLiteral("Apollo"));
    fillWorkspace(fixture, apollo);
    auto card = fixture.card();
    auto projectCard = fixture.card(apollo);
    fixture.follow();
    auto& context = fixture.context();
    const QDateTime now = wednesdayNoon();

    // The older meeting a new one of this week finds as its previous instance (of the weekly series).
    std::shared_ptr<Meeting> previous;
    struct Step {
        const char* name;
        std::function<void()> edit;
    };
    const Step steps[] = {
        {"a new meeting of a series this week, its previous instance weeks ago",
         [&] {
             previous = storedMeeting(fixture, [](const Meeting& m) { return !m.recurringGroupId() && isOlderThanTheTwoWeeks(m); });
             ASSERT_TRUE(previous);
             const QUuid series = QUuid::createUuid();
             previous->setRecurringGroupId(series);
             auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Planning"), now.addSecs(-900), std::nullopt,
                                            MeetingStatus::completed, {QStringLiteral("Eve"), QStringLiteral("Ann")}, QString(), {});
             meeting->setRecurringGroupId(series);
             ActionItem carried = ActionItem::make(previous->actionItems().value(0).description);
             carried.isCompleted = true;
             meeting->setActionItems({carried, ActionItem::make(QStringLiteral("Book the venue"))});
             meeting->setProjectId(apollo->id());
             context.insert(meeting);
         }},
        {"that previous instance edited: its items and people change the series line",
         [&] {
             previous->setParticipantsString(QStringLiteral("Ann,Zed"));
             previous->setActionItems({ActionItem::make(QStringLiteral("Book the venue")), ActionItem::make(QStringLiteral("Call Zed"))});
             previous->setUpdatedAt(now.addSecs(-60));
         }},
        {"an item of this week's meeting completed",
         [&] {
             auto meeting = storedMeeting(fixture, [&](const Meeting& m) {
                 return reports::isInWindow(reports::meetingDate(m), reports::isoWeekStart(now), now) && !m.actionItems().isEmpty();
             });
             ASSERT_TRUE(meeting);
             auto items = meeting->actionItems();
             items[0].isCompleted = !items[0].isCompleted;
             meeting->setActionItems(items);
             meeting->setUpdatedAt(now.addSecs(-30));
         }},
        {"a meeting of this week moved weeks back, an older one moved into this week",
         [&] {
             auto leaving = storedMeeting(fixture, [&](const Meeting& m) { return m.startTime() && *m.startTime() < now && *m.startTime() > now.addDays(-2); });
             auto coming = storedMeeting(fixture, [](const Meeting& m) { return isOlderThanTheTwoWeeks(m) && !m.projectId(); });
             ASSERT_TRUE(leaving && coming);
             leaving->setStartTime(now.addDays(-60));
             coming->setStartTime(now.addSecs(-7200));
             coming->setProjectId(apollo->id());
         }},
        {"a meeting rescheduled to next month, edited now",
         [&] {
             auto meeting = storedMeeting(fixture, [&](const Meeting& m) { return isOlderThanTheTwoWeeks(m) && m.id() != previous->id(); });
             ASSERT_TRUE(meeting);
             meeting->setStartTime(now.addDays(30));
             meeting->setUpdatedAt(now.addSecs(-10));
         }},
        {"the previous instance deleted, and a meeting of last week",
         [&] {
             auto lastWeek = storedMeeting(fixture, [&](const Meeting& m) {
                 return reports::isInWindow(reports::meetingDate(m), now.addDays(-9), reports::isoWeekStart(now));
             });
             ASSERT_TRUE(lastWeek);
             context.remove(previous);
             context.remove(lastWeek);
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.edit();
        context.save();
        fixture.follow();
        auto freshCard = fixture.card();
        auto freshProjectCard = fixture.card(apollo);
        EXPECT_EQ(*card->snapshot(), *freshCard->snapshot());
        EXPECT_EQ(*projectCard->snapshot(), *freshProjectCard->snapshot());
        EXPECT_EQ(*card->snapshot(), snapshotOfEverything(fixture, DeltaScope::global(), nullptr));
        EXPECT_EQ(*projectCard->snapshot(), snapshotOfEverything(fixture, projectCard->scope(), apollo));
    }
    EXPECT_FALSE(card->snapshot()->seriesDeltas.isEmpty());
    EXPECT_FALSE(card->snapshot()->rescheduled.isEmpty());
}
