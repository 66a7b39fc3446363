// The favourites page's and the follow-ups page's view models over a real store: which meetings
// are favourites and in which order, the search, counts and states, the unfavourite action and
// the selection; the follow-up summary, sections, filter, card texts, dismissal and opening.
#include "LedgerFixture.h"

#include "analysis/FollowUpService.h"
#include "audio/MacAudioCaptureService.h"
#include "platform/AppNotificationCenter.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "store/BackgroundRead.h"
#include "views/ledger/FollowUpRows.h"
#include "views/ledger/MacFavoritesViewModel.h"
#include "views/ledger/MacFollowUpsViewModel.h"
#include "views/shared/FollowUpDateText.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

using namespace tanvo;
using namespace tanvo::test;

namespace {

// Pairs the store inherited from LedgerStore with the favourites view model under test. The base
// outlives the derived members, so the view model is destroyed before the store it was opened on.
struct FavoritesFixture : LedgerStore {
    std::unique_ptr<MacFavoritesViewModel> model;
    // Stars the meeting before running the caller's edit, so an edit sees a favourite and could
    // still undo the star. The returned pointer lets a test change the same meeting after the page
    // is open.
    std::shared_ptr<Meeting> favorite(const QString& title, const std::optional<QDateTime>& start,
                                      const std::function<void(Meeting&)>& edit = {})
    {
        return addMeeting(title, start, {}, [&](Meeting& m) {
            m.setIsFavorite(true);
            if (edit)
                edit(m);
        });
    }
    // Builds a view model over whatever the store holds at that moment. A second call replaces the
    // first model, so references and row models taken from the earlier one dangle from then on.
    MacFavoritesViewModel& open()
    {
        model = std::make_unique<MacFavoritesViewModel>(context(), MacAudioCaptureService::shared());
        return *model;
    }
    // Reads the titles through the item model's role, in row order, so it sees what a view would
    // see, with search and sorting applied. open() must have run, since the model pointer is null
    // until then.
    QStringList shownTitles()
    {
        QStringList titles;
        auto* rows = model->rows();
        for (int row = 0; row < rows->rowCount(); ++row)
            titles.append(rows->data(rows->index(row), MacMeetingListRows::TitleRole).toString());
        return titles;
    }
};

}  // namespace

// Opens the page twice: once over an empty store for the empty state, then over a filled one. The
// reference `empty` belongs to the first model and must not be used after the second open().
TEST(FavoritesPage, StarredMeetingsNewestStartFirstWithCounts)
{
    FavoritesFixture fixture;
    auto& empty = fixture.open();
    EXPECT_EQ(empty.listState(), QStringLiteral("empty"));
    EXPECT_EQ(empty.footerText(), QStringLiteral("0 favorites"));

    const QDateTime day = utc(2025, 4, 2);
    fixture.addMeeting(QStringLiteral("Not starred"), day);
    fixture.favorite(QStringLiteral("Older"), day.addDays(-3));
    // Two favourites share one start, so only the creation date can order them: created 8 days
    // back comes before created 9 days back. They are added in the opposite order, so insertion
    // order cannot produce the expected list.
    auto sameFirst = fixture.favorite(QStringLiteral("Same start, created first"), day, [&](Meeting& m) { m.setCreatedAt(day.addDays(-9)); });
    fixture.favorite(QStringLiteral("Same start, created later"), day, [&](Meeting& m) { m.setCreatedAt(day.addDays(-8)); });
    auto& model = fixture.open();
    // The tester watches the row signals for the rest of the test and aborts the run on an
    // inconsistent one. It is declared after the fixture, so it goes away before the model it
    // watches.
    QAbstractItemModelTester tester(model.rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(fixture.shownTitles(), (QStringList{"Same start, created later", "Same start, created first", "Older"}));
    EXPECT_EQ(model.favoriteCount(), 3);
    EXPECT_EQ(model.footerText(), QStringLiteral("3 favorites"));
    EXPECT_EQ(model.listState(), QStringLiteral("rows"));

    // Starring elsewhere shows up at once.
    auto starred = fixture.addMeeting(QStringLiteral("Starred later"), day.addDays(1));
    // Only the flag changes here, after the page is open; the save is what makes the model take
    // the meeting in. Its start is a day after the others, hence row 0.
    starred->setIsFavorite(true);
    fixture.context().save();
    EXPECT_EQ(fixture.shownTitles().value(0), QStringLiteral("Starred later"));
    EXPECT_EQ(model.footerText(), QStringLiteral("4 favorites"));
    (void)sameFirst;
}

// Gives three favourites one distinctive word each in a different field, and a fourth all of the
// words in its transcript alone, so a hit on "One" would mean that transcripts are searched.
TEST(FavoritesPage, SearchLowerCasesTitleSummaryClientAndTags)
{
    FavoritesFixture fixture;
    fixture.favorite(QStringLiteral("Kickoff"), utc(2025, 4, 1), [](Meeting& m) { m.setClientName(QStringLiteral("Acme Corp")); });
    fixture.favorite(QStringLiteral("Retro"), utc(2025, 3, 1), [](Meeting& m) { m.setSummary(QStringLiteral("Velocity dipped")); });
    fixture.favorite(QStringLiteral("Sync"), utc(2025, 2, 1), [](Meeting& m) { m.setTagsString(QStringLiteral("q3, budget")); });
    fixture.favorite(QStringLiteral("One"), utc(2025, 1, 1), [](Meeting& m) { m.setTranscript(QStringLiteral("acme velocity budget")); });
    auto& model = fixture.open();
    struct Case {
        QString search;
        QStringList shown;
    } cases[] = {
        {QStringLiteral("ACME"), {"Kickoff"}},
        {QStringLiteral("velocity"), {"Retro"}},
        {QStringLiteral("BUDGET"), {"Sync"}},
        {QStringLiteral(" "), {"Kickoff", "Retro", "Sync"}},  // a blank is a search term; transcripts are not searched
        {QString(), {"Kickoff", "Retro", "Sync", "One"}},
    };
    // The blank matches the spaces in "Acme Corp", "Velocity dipped" and "q3, budget"; "One" has a
    // space only in its transcript and stays out. The last, empty term lifts the filter and brings
    // all four back.
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.search));
        model.setSearchText(c.search);
        EXPECT_EQ(fixture.shownTitles(), c.shown);
    }
    // With favourites present but none matching, the state is "noMatches" rather than "empty", and
    // the count still covers all four favourites, not the matches.
    model.setSearchText(QStringLiteral("nothing"));
    EXPECT_EQ(model.listState(), QStringLiteral("noMatches"));
    EXPECT_EQ(model.favoriteCount(), 4);
}

// The cases build on each other: each edit works on the store the previous one left behind, so
// reordering or removing one changes what the later ones must expect.
TEST(FavoritesPage, SavesOfListedFavoritesChangeTheirRowsInPlaceOrReadTheListAgain)
{
    FavoritesFixture fixture;
    const QDateTime day = utc(2025, 4, 2);
    auto kickoff = fixture.favorite(QStringLiteral("Kickoff"), day);
    auto retro = fixture.favorite(QStringLiteral("Retro"), day.addDays(-1));
    auto other = fixture.addMeeting(QStringLiteral("Not starred"), day.addDays(-2));
    auto& model = fixture.open();
    QAbstractItemModelTester tester(model.rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // `what` labels a failure, `edit` changes a meeting, and `shown` is the list expected once the
    // edit is saved and `search` applied. For example, moving Retro from a day before Kickoff to a
    // day after it swaps the two rows.
    struct Case {
        const char* what;
        std::function<void()> edit;
        QString search;
        QStringList shown;
    } cases[] = {
        {"a new summary is searched", [&] { retro->setSummary(QStringLiteral("Velocity dipped")); }, QStringLiteral("velocity"), {"Retro"}},
        {"a new title shows", [&] { kickoff->setTitle(QStringLiteral("Kickoff call")); }, QString(), {"Kickoff call", "Retro"}},
        {"a new start moves the row", [&] { retro->setStartTime(day.addDays(1)); }, QString(), {"Retro", "Kickoff call"}},
        {"an unstarred meeting leaves", [&] { kickoff->setIsFavorite(false); }, QString(), {"Retro"}},
        {"another meeting's save changes nothing", [&] { other->setSummary(QStringLiteral("Notes")); }, QString(), {"Retro"}},
        {"a starred one comes in", [&] { other->setIsFavorite(true); }, QString(), {"Retro", "Not starred"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The edit reaches the open model through the save, and the search is set only afterwards,
        // so a new summary has to be searchable without reopening the page.
        c.edit();
        fixture.context().save();
        model.setSearchText(c.search);
        EXPECT_EQ(fixture.shownTitles(), c.shown);
        // Lifts the search again, so that the next case's save meets an unfiltered list.
        model.setSearchText(QString());
    }
    // Retro and the meeting starred by the last case remain; Kickoff was unstarred on the way.
    EXPECT_EQ(model.footerText(), QStringLiteral("2 favorites"));
}

// Contrasts the two ways a favourite can leave the list: through the page's own unfavourite
// action, which clears a selection on that meeting, and through a change made in the store, which
// clears it only when the meeting is deleted.
TEST(FavoritesPage, UnfavoriteAndTheSelection)
{
    FavoritesFixture fixture;
    auto first = fixture.favorite(QStringLiteral("First"), utc(2025, 4, 2));
    auto second = fixture.favorite(QStringLiteral("Second"), utc(2025, 4, 1));
    auto third = fixture.favorite(QStringLiteral("Third"), utc(2025, 3, 1));
    auto& model = fixture.open();

    model.select(uuidText(first->id()));
    EXPECT_EQ(model.selectedMeetingID(), uuidText(first->id()));
    // Unfavouriting another meeting keeps the selection; the selected one clears it.
    model.unfavorite(uuidText(second->id()));
    // The action writes through to the meeting object itself, so the pointer held here shows the
    // change as well as the list.
    EXPECT_FALSE(second->isFavorite());
    EXPECT_EQ(fixture.shownTitles(), (QStringList{"First", "Third"}));
    EXPECT_TRUE(model.hasSelection());
    model.unfavorite(uuidText(first->id()));
    EXPECT_FALSE(model.hasSelection());
    EXPECT_EQ(model.footerText(), QStringLiteral("1 favorite"));

    // Unstarred elsewhere: the row goes, the selection stays; deleted elsewhere: both go.
    model.select(uuidText(third->id()));
    // The star is removed on the meeting directly, not through the model. The list empties, yet
    // the selected meeting still exists, so the selection holds until the removal below.
    third->setIsFavorite(false);
    fixture.context().save();
    EXPECT_TRUE(fixture.shownTitles().isEmpty());
    EXPECT_TRUE(model.hasSelection());
    fixture.context().remove(third);
    fixture.context().save();
    EXPECT_FALSE(model.hasSelection());
    EXPECT_EQ(model.listState(), QStringLiteral("empty"));
}

// Follows a background read from the loading state to the rows, with saves arriving before the
// result is taken in, then a pair of overlapping reads, and finally an unfavourite that needs no
// read.
TEST(FavoritesPage, ALargeStoreIsReadOnAWorkerTheLatestReadWinningAndTheSavesMadeMeanwhileKept)
{
    FavoritesFixture fixture;
    // Meeting i starts i hours back; every seventh is starred, and so is one without a start
    // (listed last) and one starting with meeting 7 but created before it.
    const QDateTime day = utc(2025, 4, 2);
    // Twenty records above the background threshold, so the read leaves the main thread even if
    // that constant changes.
    const int stored = int(BackgroundRead::minimumRecords) + 20;
    QList<std::shared_ptr<Meeting>> meetings;
    for (int i = 0; i < stored; ++i) {
        // Each start is one hour before the previous one, so a lower index sorts higher. The LL
        // suffix keeps the multiplication out of int range trouble.
        auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Meeting %1").arg(i), day.addSecs(-3600LL * i),
                                       std::nullopt, MeetingStatus::completed, {}, {}, {});
        // Creation times are set explicitly because they break ties: meeting 7 was created 7 hours
        // back and "Created first" 30 days back, so meeting 7 is listed ahead of it at the same
        // start.
        meeting->setCreatedAt(day.addSecs(-3600LL * i));
        meeting->setIsFavorite(i % 7 == 0);
        meeting->setTranscript(QStringLiteral("a transcript that is not searched"));
        // 14 is a multiple of 7, so this meeting is a favourite and the later search for its
        // summary can find it.
        if (i == 14)
            meeting->setSummary(QStringLiteral("Velocity dipped"));
        fixture.context().insert(meeting);
        meetings.append(meeting);
    }
    auto noStart = Meeting::create(QUuid::createUuid(), QStringLiteral("No start"), std::nullopt, std::nullopt,
                                   MeetingStatus::completed, {}, {}, {});
    noStart->setIsFavorite(true);
    fixture.context().insert(noStart);
    auto createdFirst = Meeting::create(QUuid::createUuid(), QStringLiteral("Created first"), day.addSecs(-3600LL * 7),
                                        std::nullopt, MeetingStatus::completed, {}, {}, {});
    createdFirst->setCreatedAt(day.addDays(-30));
    createdFirst->setIsFavorite(true);
    fixture.context().insert(createdFirst);
    fixture.context().save();
    QStringList expected;
    // Builds the expected order by hand: Meeting 0, Meeting 7, Created first, Meeting 14 and so
    // on, with the meeting without a start added last.
    for (int i = 0; i < stored; i += 7) {
        expected.append(QStringLiteral("Meeting %1").arg(i));
        if (i == 7)
            expected.append(QStringLiteral("Created first"));
    }
    expected.append(QStringLiteral("No start"));

    auto& model = fixture.open();
    QAbstractItemModelTester tester(model.rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // These checks come straight after open(), before the test waits for anything, so they see the
    // page while its first read is still pending: no rows, and a loading text instead of a count.
    EXPECT_TRUE(model.isLoading());
    EXPECT_TRUE(fixture.shownTitles().isEmpty()) << "the favourites were read on the main thread";
    EXPECT_EQ(model.listState(), QStringLiteral("loading"));
    EXPECT_EQ(model.footerText(), QStringLiteral("Loading\u2026"));
    // Saved while the worker reads: a listed favourite's new title, and a meeting starred.
    meetings[7]->setTitle(QStringLiteral("Renamed"));
    fixture.context().save();
    meetings[1]->setIsFavorite(true);
    fixture.context().save();
    // The rename must come before the insertion: index 1 is Meeting 7 now, but moves to 2 once
    // Meeting 1, which starts only an hour back, is put in front of it.
    expected[1] = QStringLiteral("Renamed");
    expected.insert(1, QStringLiteral("Meeting 1"));
    // Waits for both the end of loading and the full list, since the two saves above may be taken
    // in after the first result. It asserts rather than expects because the later steps build on
    // this list.
    ASSERT_TRUE(waitUntil([&] { return !model.isLoading() && fixture.shownTitles() == expected; }))
        << fixture.shownTitles().join(u',').toStdString();
    EXPECT_EQ(model.listState(), QStringLiteral("rows"));
    EXPECT_EQ(model.favoriteCount(), expected.size());
    EXPECT_EQ(model.footerText(), QStringLiteral("%1 favorites").arg(expected.size()));
    // The summary the worker read is searched, the transcript not.
    model.setSearchText(QStringLiteral("VELOCITY"));
    EXPECT_EQ(fixture.shownTitles(), QStringList{QStringLiteral("Meeting 14")});
    // The word occurs in the transcript of each meeting made in the loop, so finding no match
    // shows that transcripts stay out of the search on this path too.
    model.setSearchText(QStringLiteral("transcript"));
    EXPECT_EQ(model.listState(), QStringLiteral("noMatches"));
    model.setSearchText(QString());

    // Two meetings starred one after the other: the rows stay as they were until the later read
    // is in, which shows both.
    meetings[2]->setIsFavorite(true);
    fixture.context().save();
    meetings[3]->setIsFavorite(true);
    fixture.context().save();
    // Right after the saves the old rows are still shown and the state stays "rows": a repeated
    // read does not fall back to "loading" the way the first one does.
    EXPECT_EQ(fixture.shownTitles(), expected);
    EXPECT_EQ(model.listState(), QStringLiteral("rows"));
    expected.insert(2, QStringLiteral("Meeting 2"));
    expected.insert(3, QStringLiteral("Meeting 3"));
    ASSERT_TRUE(waitUntil([&] { return fixture.shownTitles() == expected; })) << fixture.shownTitles().join(u',').toStdString();

    // Unfavouriting a row read from the columns unstars its meeting in the store; the row
    // leaves at once, without a read.
    model.unfavorite(uuidText(meetings[0]->id()));
    EXPECT_FALSE(meetings[0]->isFavorite());
    // No unsaved change is left, although the test did not save: the action saves for itself.
    EXPECT_FALSE(fixture.context().hasChanges());
    // No wait here: the row has to be gone as soon as the action returns.
    expected.removeFirst();
    EXPECT_EQ(fixture.shownTitles(), expected);
    EXPECT_EQ(model.favoriteCount(), expected.size());
}

// --- Follow-ups ----------------------------------------------------------------------------

namespace {

// Owns the service and notification centre that the view model is given. The model is declared
// last and so is destroyed first, while both of them and the inherited store are still alive.
struct FollowUpsFixture : LedgerStore {
    FollowUpService service;
    AppNotificationCenter center;
    std::unique_ptr<MacFollowUpsViewModel> model;

    // Pins the application's clock to noon on 10 June 2025, so "overdue" and "stale" do not depend
    // on the day of the run. Tests must create the fixture before calling Dates::now() for their
    // own data.
    FollowUpsFixture() { Dates::setNowForTesting(utc(2025, 6, 10, 12)); }
    // Gives the clock back, since the pinned time is not tied to this object and would otherwise
    // carry over into later tests.
    ~FollowUpsFixture() { Dates::setNowForTesting(std::nullopt); }

    // A meeting with an overdue deadline (high priority).
    std::shared_ptr<Meeting> overdue(const QString& title)
    {
        // With the pinned clock the meeting starts on 5 June and its deadline falls on 9 June, one
        // day before "now".
        return addMeeting(title, Dates::now().addDays(-5), {}, [&](Meeting& m) {
            m.setDeadlines({Deadline{QUuid::createUuid(), QStringLiteral("Report"), Dates::now().addDays(-1), std::nullopt, false,
                                     Dates::now().addDays(-5)}});
        });
    }
    MacFollowUpsViewModel& open()
    {
        // The model is handed the service without any analysis being run; suggestions appear only
        // once a test calls appear() or reanalyze().
        model = std::make_unique<MacFollowUpsViewModel>(service, context(), center);
        return *model;
    }
    // Flattens headers and cards into one list in row order. Headers get a leading '#', so one
    // assertion covers both the grouping and the order, and a header cannot be mistaken for a
    // meeting title.
    QStringList shown()
    {
        QStringList list;
        auto* rows = model->rows();
        for (int row = 0; row < rows->rowCount(); ++row) {
            const QModelIndex index = rows->index(row);
            list.append(rows->data(index, FollowUpRows::KindRole).toString() == u"header"
                            ? u'#' + rows->data(index, FollowUpRows::LabelRole).toString()
                            : rows->data(index, FollowUpRows::TitleRole).toString());
        }
        return list;
    }
};

}  // namespace

// Checks the text functions directly with plain values, so it needs no store, service or pinned
// clock; the date function receives its "now" as an argument.
TEST(FollowUpsPage, PresentationTexts)
{
    using Reason = FollowUpSuggestion::SuggestionReason;
    EXPECT_EQ(FollowUpPresentation::summaryText(0, 0), QStringLiteral("No suggestions right now"));
    // The high-priority part is left out at zero, and the noun is singular only for one
    // suggestion.
    EXPECT_EQ(FollowUpPresentation::summaryText(1, 0), QStringLiteral("1 suggestion"));
    EXPECT_EQ(FollowUpPresentation::summaryText(1, 1), QStringLiteral("1 suggestion \u2022 1 high priority"));
    EXPECT_EQ(FollowUpPresentation::summaryText(3, 2), QStringLiteral("3 suggestions \u2022 2 high priority"));
    EXPECT_EQ(FollowUpPresentation::displayTitle(QString()), QStringLiteral("Untitled Meeting"));
    // Only an empty title is replaced by the placeholder; a single space counts as a title and is
    // kept.
    EXPECT_EQ(FollowUpPresentation::displayTitle(QStringLiteral(" ")), QStringLiteral(" "));
    EXPECT_EQ(FollowUpPresentation::reasonIcon(Reason::overdueDeadlines), QStringLiteral("exclamationmark.triangle"));
    EXPECT_EQ(FollowUpPresentation::reasonText(Reason::noRecentActivity), QStringLiteral("No updates in a while, consider checking in"));

    // Collects just the badge labels. The cases show that actions come before deadlines, that a
    // zero count yields no badge, and that each label has its own singular.
    const auto labels = [](qsizetype items, qsizetype deadlines) {
        QStringList list;
        for (const QVariant& badge : FollowUpPresentation::badges(items, deadlines))
            list.append(badge.toMap().value(QStringLiteral("label")).toString());
        return list;
    };
    EXPECT_EQ(labels(1, 0), (QStringList{"1 action"}));
    EXPECT_EQ(labels(2, 1), (QStringList{"2 actions", "1 deadline"}));
    EXPECT_EQ(labels(0, 2), (QStringList{"2 deadlines"}));
    EXPECT_TRUE(labels(0, 0).isEmpty());

    // Days are compared by calendar date in the given time zone, not by elapsed hours: from noon,
    // 23:59 is still "Today" and 00:00, one minute later, is "Tomorrow".
    const QDateTime now = utc(2025, 3, 4, 12);
    EXPECT_EQ(followUpDateText(utc(2025, 3, 4, 23, 59), now, QTimeZone::utc()), QStringLiteral("Today"));
    EXPECT_EQ(followUpDateText(utc(2025, 3, 5, 0, 0), now, QTimeZone::utc()), QStringLiteral("Tomorrow"));
    // The locale is passed in so that the month name does not depend on the machine. Two days
    // ahead and one day back both fall through to a plain date; yesterday has no word of its own.
    EXPECT_EQ(followUpDateText(utc(2025, 3, 6), now, QTimeZone::utc(), QStringLiteral("en-US")), QStringLiteral("Mar 6"));
    EXPECT_EQ(followUpDateText(utc(2025, 3, 3), now, QTimeZone::utc(), QStringLiteral("en-US")), QStringLiteral("Mar 3"));
}

// Sets up one meeting for each priority, so each section holds exactly one card and a filter or a
// dismissal can be checked by what disappears.
TEST(FollowUpsPage, AnalysesOnceOnAppearanceAndShowsSectionsByFilter)
{
    FollowUpsFixture fixture;
    fixture.overdue(QStringLiteral("Board review"));
    fixture.addMeeting(QStringLiteral("Planning"), Dates::now().addDays(-2), {}, [](Meeting& m) {
        QList<ActionItem> items;
        // Four action items and no deadline put this meeting in the medium section, while the
        // single item of "Stale", last updated 20 days ago, leads to the low one.
        for (int i = 0; i < 4; ++i)
            items.append(ActionItem::make(QStringLiteral("Task %1").arg(i)));
        m.setActionItems(items);
    });
    fixture.addMeeting(QStringLiteral("Stale"), Dates::now().addDays(-30), {}, [](Meeting& m) {
        m.setActionItems({ActionItem::make(QStringLiteral("Call back"))});
        m.setUpdatedAt(Dates::now().addDays(-20));
    });
    auto& model = fixture.open();
    // Opening the page is not enough to get suggestions; appear() hands the store's context to the
    // service and analyses, and the results are there when it returns.
    EXPECT_EQ(model.contentState(), QStringLiteral("empty"));
    EXPECT_EQ(model.summaryText(), QStringLiteral("No suggestions right now"));
    model.appear();
    EXPECT_EQ(fixture.service.modelContext(), &fixture.context());
    EXPECT_EQ(model.contentState(), QStringLiteral("list"));
    EXPECT_EQ(fixture.shown(), (QStringList{"#High Priority", "Board review", "#Medium Priority", "Planning", "#Suggestions", "Stale"}));
    EXPECT_EQ(model.summaryText(), QStringLiteral("3 suggestions \u2022 1 high priority"));

    // Appearing again with suggestions present starts no analysis: the ids stay.
    const QUuid firstID = fixture.service.suggestions().front().id;
    model.appear();
    EXPECT_EQ(fixture.service.suggestions().front().id, firstID);

    // The filter goes by the priority's raw value, which differs from the header: "Low" selects
    // the section titled "Suggestions".
    model.setPriorityFilter(QStringLiteral("Low"));
    EXPECT_EQ(fixture.shown(), (QStringList{"#Suggestions", "Stale"}));
    model.setPriorityFilter(QStringLiteral("high"));  // not a raw value
    // An unknown value is ignored and leaves the previous filter in place; it does not fall back
    // to "All".
    EXPECT_EQ(model.priorityFilter(), QStringLiteral("Low"));
    model.setPriorityFilter(QStringLiteral("High"));
    EXPECT_EQ(model.filterTint(), QColor(0xEF, 0x44, 0x44));
    // A filter whose section is empty shows nothing; the summary still counts every suggestion.
    model.dismiss(uuidText(firstID));
    EXPECT_TRUE(fixture.shown().isEmpty());
    // The content state follows the suggestions, not the filtered rows, so it stays "list" with
    // nothing shown. Three minus the dismissed one gives 2, and with no high-priority one left
    // that part of the summary goes.
    EXPECT_EQ(model.contentState(), QStringLiteral("list"));
    EXPECT_EQ(model.summaryText(), QStringLiteral("2 suggestions"));
    model.setPriorityFilter(QStringLiteral("All"));

    // A renamed meeting shows its new title in its card.
    auto meeting = fixture.service.meetingOf(fixture.service.suggestions().front());
    ASSERT_TRUE(meeting);
    meeting->setTitle(QString());
    fixture.context().save();
    // Row 0 is the section header, so the first suggestion's card is row 1; its emptied title now
    // shows the placeholder.
    EXPECT_EQ(fixture.shown().value(1), QStringLiteral("Untitled Meeting"));
}

// Walks one suggestion through opening, dismissal and a new analysis, then through the deletion of
// its meeting. Ids are read again after each analysis because the old ones no longer name
// anything.
TEST(FollowUpsPage, DismissAndOpen)
{
    FollowUpsFixture fixture;
    auto meeting = fixture.overdue(QStringLiteral("Board review"));
    auto& model = fixture.open();
    model.appear();
    ASSERT_EQ(fixture.service.suggestions().size(), 1);
    const QString id = uuidText(fixture.service.suggestions().front().id);
    EXPECT_EQ(model.summaryText(), QStringLiteral("1 suggestion \u2022 1 high priority"));

    QVariantMap posted;
    fixture.center.addObserver(QString::fromLatin1(AppNotificationCenter::macNavigateToMeeting), nullptr,
                               [&](const QVariantMap& info) { posted = info; });
    model.open(id);
    // Compares the whole map, so the notification must carry the meeting's id and nothing else.
    // The id is the meeting's, not the suggestion's, and opening leaves the suggestion in the
    // list.
    EXPECT_EQ(posted, (QVariantMap{{QStringLiteral("meetingID"), uuidText(meeting->id())}}));
    EXPECT_EQ(fixture.service.suggestions().size(), 1);

    model.dismiss(id);
    EXPECT_TRUE(fixture.service.suggestions().isEmpty());
    EXPECT_EQ(model.contentState(), QStringLiteral("empty"));
    EXPECT_EQ(model.summaryText(), QStringLiteral("No suggestions right now"));
    // Dismissing again removes nothing; re-analysing brings the suggestion back.
    model.dismiss(id);
    // Dismissal does not outlast a new analysis: the meeting still has its overdue deadline, so it
    // is suggested again, under a new id.
    model.reanalyze();
    EXPECT_EQ(fixture.service.suggestions().size(), 1);
    EXPECT_NE(uuidText(fixture.service.suggestions().front().id), id);
    EXPECT_EQ(model.reanalyzeTitle(), QStringLiteral("Re-analyze"));

    // Opened, a suggestion reads its meeting afresh: one deleted since has nothing to open.
    const QString again = uuidText(fixture.service.suggestions().front().id);
    fixture.context().remove(meeting);
    fixture.context().save();
    // Drops the test's own reference, so that it does not keep the deleted meeting object alive
    // while the suggestion is opened.
    meeting.reset();
    // Empties what the earlier opening left behind; otherwise the check below could not tell that
    // nothing was posted.
    posted.clear();
    model.open(again);
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_EQ(fixture.service.suggestions().size(), 1) << "the list stays until the next analysis";
}

TEST(FollowUpsPage, TheMeetingsOfOneSeriesAreToldApartByTheirDates)
{
    // A weekly series: three meetings of one title, each with an overdue deadline.
    FollowUpsFixture fixture;
    // The starts fall on 3 June, 27 May and 20 May, while title, deadline text and due date are
    // the same, so the meeting's date is what tells the cards apart.
    for (const int weeksAgo : {1, 2, 3}) {
        fixture.addMeeting(QStringLiteral("Weekly sync"), Dates::now().addDays(-7 * weeksAgo), {}, [&](Meeting& m) {
            m.setDeadlines({Deadline{QUuid::createUuid(), QStringLiteral("Report"), Dates::now().addDays(-1), std::nullopt, false,
                                     Dates::now().addDays(-7 * weeksAgo)}});
        });
    }
    auto& model = fixture.open();
    model.appear();
    EXPECT_EQ(fixture.shown(), (QStringList{"#High Priority", "Weekly sync", "Weekly sync", "Weekly sync"}));
    QSet<QString> dates;
    auto* rows = model.rows();
    // Starts at row 1 to skip the section header, which belongs to no single meeting.
    for (int row = 1; row < rows->rowCount(); ++row) {
        const QString date = rows->data(rows->index(row), FollowUpRows::MeetingDateTextRole).toString();
        EXPECT_TRUE(date.contains(QStringLiteral("2025"))) << date.toStdString();
        dates.insert(date);
    }
    // The set drops duplicates, so two cards with the same date text would bring the size down to
    // 2.
    EXPECT_EQ(dates.size(), 3) << "each row names its own meeting's date";
}
