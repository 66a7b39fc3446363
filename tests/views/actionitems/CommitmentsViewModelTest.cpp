// The Commitments section's view models over a real store: the page's filters under the user's
// own name and rows that follow saved changes (in the order and with the names a fresh read
// gives, also for saves made while the list loads); the detail, which writes nothing when shown and
// saves notes only when they really change, a moment after the last keystroke; status changes
// and failed saves rolled back; and the manual sheet, which reports a commitment only once it
// is stored. Stored state is read back from a fresh context.
#include "ActionItemsFixture.h"
#include "support/FullThreadPool.h"

#include "platform/Ids.h"
#include "store/BackgroundRead.h"
#include "views/actionitems/CommitmentDetailViewModel.h"
#include "views/actionitems/MacCommitmentsViewModel.h"
#include "views/actionitems/ManualCommitmentSheetViewModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tanvo;
using namespace tanvo::test;

namespace {

struct CommitmentsFixture : ActionItemsFixture {
    std::shared_ptr<Commitment> owedToMe, fromMe, theirs;
    CommitmentsFixture() : ActionItemsFixture(15)
    {
        defaults->setValue(QStringLiteral("userName"), QStringLiteral("Sarah Chen"));
        const QDateTime now = Dates::now();
        owedToMe = addCommitment(QStringLiteral("Send the statement of work"), QStringLiteral("Dev Patel"), QStringLiteral("me"),
                                 [&](Commitment& c) {
                                     c.setDueDate(now.addDays(-1));
                                     c.setUtteredAt(now.addDays(-4));
                                     c.setNotes(QStringLiteral("Chased once."));
                                 });
        fromMe = addCommitment(QStringLiteral("Share the pricing deck"), QStringLiteral("Sarah"), QStringLiteral("Tom Berg"),
                               [&](Commitment& c) { c.setUtteredAt(now.addDays(-3)); });
        // James, Amelia and Li Wei hold "me" and "i " inside their names, but are not the user.
        theirs = addCommitment(QStringLiteral("Introduce the data team"), QStringLiteral("James"), QStringLiteral("Amelia"),
                               [&](Commitment& c) { c.setUtteredAt(now.addDays(-2)); });
    }

    std::shared_ptr<Commitment> stored(const std::shared_ptr<Commitment>& commitment)
    {
        for (const auto& record : storedRecords<Commitment>())
            if (record->id() == commitment->id())
                return record;
        return nullptr;
    }
};

QStringList listedTexts(const MacCommitmentsViewModel& model)
{
    QStringList list;
    for (const auto& commitment : model.filteredCommitments())
        list.append(commitment->text());
    return list;
}

}  // namespace

TEST(CommitmentsPage, FiltersFollowTheUserAndRowsFollowSaves)
{
    CommitmentsFixture fixture;
    MacCommitmentsViewModel page;
    QAbstractItemModelTester tester(page.rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);

    const struct {
        const char* filter;
        QStringList texts;
    } cases[] = {
        {"overdue", {"Send the statement of work"}},
        {"owedToMe", {"Send the statement of work"}},
        {"fromMe", {"Share the pricing deck"}},
        {"all", {"Introduce the data team", "Share the pricing deck", "Send the statement of work"}},
        {"resolved", {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.filter);
        page.setFilterRaw(QString::fromLatin1(row.filter));
        ASSERT_EQ(page.filterRaw(), QString::fromLatin1(row.filter));
        EXPECT_EQ(listedTexts(page), row.texts);
        EXPECT_EQ(page.rows()->rowCount(), row.texts.size());
    }

    // A status saved elsewhere moves the record between filters and updates the header.
    page.setFilter(CommitmentFilter::all);
    fixture.theirs->setStatusRaw(QStringLiteral("fulfilled"));
    fixture.context().save();
    EXPECT_EQ(page.headerSubtitle(), QStringLiteral("3 total · 2 pending"));
    page.setFilterRaw(QStringLiteral("resolved"));
    EXPECT_EQ(listedTexts(page), QStringList{"Introduce the data team"});

    // A search narrows the list under its filter.
    page.setFilter(CommitmentFilter::all);
    page.setSearchText(QStringLiteral("PRICING"));
    EXPECT_EQ(listedTexts(page), QStringList{"Share the pricing deck"});
}

namespace {

// What the page lists under All, row by row as the rows show it.
QStringList shownRows(MacCommitmentsViewModel& page)
{
    QStringList shown;
    CommitmentRows& rows = *page.rows();
    for (int row = 0; row < rows.rowCount(); ++row) {
        const QModelIndex index = rows.index(row);
        shown.append(QStringList{rows.data(index, CommitmentRows::TextRole).toString(),
                                 rows.data(index, CommitmentRows::FromPersonRole).toString(),
                                 rows.data(index, CommitmentRows::StatusSymbolRole).toString(),
                                 rows.data(index, CommitmentRows::IsSelectedRole).toBool() ? QStringLiteral("selected") : QString()}
                         .join(u'|'));
    }
    return shown;
}

}  // namespace

// A page kept open while commitments are saved shows what a page opened afterwards reads: the
// saved ones at their places (the latest promise first, the earlier stored first among equals),
// deleted ones gone, the selection kept (until its commitment is deleted), and the promiser by
// the name the user gave the speaker in the commitment's meeting.
TEST(CommitmentsPage, SavesShowAsAFreshReadOfTheStore)
{
    CommitmentsFixture fixture;
    const QDateTime now = Dates::now();
    auto named = fixture.addMeeting(QStringLiteral("Named"), now.addDays(-5),
                                    [](Meeting& m) { m.setSpeakerLabel(QStringLiteral("Nora Quinn"), QStringLiteral("Speaker B")); });
    MacCommitmentsViewModel page;
    page.setFilter(CommitmentFilter::all);
    page.select(uuidText(fixture.fromMe->id()));
    QAbstractItemModelTester tester(page.rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    DataContext& context = fixture.context();
    const auto make = [&](const QString& text, const QDateTime& utteredAt) {
        auto commitment = Commitment::make(QUuid::createUuid(), text, QStringLiteral("Dev"), QStringLiteral("Tom"));
        commitment->setUtteredAt(utteredAt);
        return commitment;
    };
    std::shared_ptr<Commitment> tied;
    const struct {
        const char* what;
        std::function<void()> edit;
    } cases[] = {
        {"inserted between two", [&] { context.insert(make(QStringLiteral("Between"), now.addDays(-3).addSecs(-60))); context.save(); }},
        {"inserted at the time of another",
         [&] { context.insert(tied = make(QStringLiteral("Tied"), fixture.theirs->utteredAt())); context.save(); }},
        {"moved to the top", [&] { fixture.owedToMe->setUtteredAt(now.addSecs(-5)); context.save(); }},
        {"status changed", [&] { fixture.fromMe->setStatus(CommitmentStatus::fulfilled); context.save(); }},
        {"deleted", [&] { context.remove(tied); context.save(); }},
        {"in a meeting with named speakers",
         [&] {
             auto commitment = make(QStringLiteral("Named promise"), now.addDays(-1));
             commitment->setFromPerson(QStringLiteral("Speaker B"));
             commitment->setMeetingId(named->id());
             context.insert(commitment);
             context.save();
         }},
        {"saved quietly twice, announced once",
         [&] {
             context.insert(make(QStringLiteral("Quiet"), now.addDays(-10)));
             context.save(DataContext::Announcement::later);
             fixture.theirs->setStatus(CommitmentStatus::broken);
             context.save(DataContext::Announcement::later);
             context.announceSavedChanges();
         }},
        {"another one selected", [&] { page.select(uuidText(fixture.theirs->id())); }},
        {"the selected one deleted", [&] { context.remove(fixture.theirs); context.save(); }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        row.edit();
        MacCommitmentsViewModel fresh;
        fresh.setFilter(CommitmentFilter::all);
        if (page.hasSelection())
            fresh.select(page.selectedCommitmentID());
        EXPECT_EQ(listedTexts(page), listedTexts(fresh));
        EXPECT_EQ(shownRows(page), shownRows(fresh));
        EXPECT_EQ(page.headerSubtitle(), fresh.headerSubtitle());
        EXPECT_EQ(page.filterChips(), fresh.filterChips());
    }
    EXPECT_FALSE(page.hasSelection());
    EXPECT_TRUE(shownRows(page).contains(QStringLiteral("Named promise|Nora Quinn|hourglass|")))
        << shownRows(page).join(u',').toStdString();
}

// Commitments saved while a large store's list is still being read are in the list once it is
// in, at their places: saved before the read, or after it and before its rows are made.
TEST(CommitmentsPage, ASaveWhileTheListLoadsIsListed)
{
    for (const int turns : {0, 1}) {
        SCOPED_TRACE(turns);
        ActionItemsFixture fixture;
        const QDateTime now = Dates::now();
        for (int i = 0; i < int(BackgroundRead::minimumRecords) + 5; ++i) {
            auto commitment = Commitment::make(QUuid::createUuid(), QStringLiteral("Promise %1").arg(i), QStringLiteral("Dev"),
                                               QStringLiteral("Tom"));
            commitment->setUtteredAt(now.addSecs(-60 * (i + 1)));
            fixture.context().insert(commitment);
        }
        fixture.context().save();
        MacCommitmentsViewModel page;
        page.setFilter(CommitmentFilter::all);
        for (int turn = 0; turn < turns; ++turn)
            QCoreApplication::processEvents();
        ASSERT_TRUE(page.isLoading());
        ASSERT_EQ(page.allCommitments().isEmpty(), turns == 0);
        auto saved = Commitment::make(QUuid::createUuid(), QStringLiteral("Saved meanwhile"), QStringLiteral("Dev"), QStringLiteral("Tom"));
        saved->setUtteredAt(now.addSecs(-90));
        fixture.context().insert(saved);
        fixture.context().save();
        ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
        QCoreApplication::processEvents();
        const QStringList listed = listedTexts(page);
        ASSERT_EQ(listed.size(), int(BackgroundRead::minimumRecords) + 6);
        EXPECT_EQ(listed.mid(0, 3), (QStringList{"Promise 0", "Saved meanwhile", "Promise 1"}));
        EXPECT_EQ(page.rows()->rowCount(), listed.size());
    }
}

// The page opens on Overdue when something is overdue, else on All, so that pending promises
// are never hidden behind "Nothing overdue"; the choice is made once, not on every save.
TEST(CommitmentsPage, OpensOnAFilterThatListsSomething)
{
    {
        // Nothing stored at all: All, with its own empty message.
        ActionItemsFixture empty;
        MacCommitmentsViewModel page;
        EXPECT_EQ(page.filterRaw(), QStringLiteral("all"));
        EXPECT_EQ(page.emptyTitle(), QStringLiteral("No commitments yet"));
    }
    CommitmentsFixture fixture;
    {
        MacCommitmentsViewModel page;
        EXPECT_EQ(page.filterRaw(), QStringLiteral("overdue"));
        EXPECT_EQ(listedTexts(page), QStringList{"Send the statement of work"});
    }
    fixture.owedToMe->setDueDate(Dates::now().addDays(2));
    fixture.context().save();
    MacCommitmentsViewModel page;
    EXPECT_EQ(page.filterRaw(), QStringLiteral("all"));
    EXPECT_EQ(listedTexts(page).size(), 3);
    EXPECT_FALSE(page.isListEmpty());

    // Something falling overdue later leaves the page where it is.
    fixture.owedToMe->setDueDate(Dates::now().addDays(-2));
    fixture.context().save();
    EXPECT_EQ(page.filterRaw(), QStringLiteral("all"));
}

// Thousands of stored commitments are read on the turn after the page is made, so that making
// the page and reading them do not hold the window in one go; the page counts as loading (no
// empty state) until then. A few are read at once.
TEST(CommitmentsPage, ALargeStoreIsReadOnTheNextTurn)
{
    for (const int stored : {3, int(BackgroundRead::minimumRecords) + 5}) {
        SCOPED_TRACE(stored);
        ActionItemsFixture fixture;
        for (int i = 0; i < stored; ++i)
            fixture.context().insert(Commitment::make(QUuid::createUuid(), QStringLiteral("Promise %1").arg(i),
                                                      QStringLiteral("Dev"), QStringLiteral("Tom")));
        fixture.context().save();
        MacCommitmentsViewModel page;
        page.setFilter(CommitmentFilter::all);
        const bool later = stored >= BackgroundRead::minimumRecords;
        EXPECT_EQ(page.isLoading(), later);
        EXPECT_EQ(page.allCommitments().size(), later ? 0 : stored);
        QSignalSpy listed(&page, &MacCommitmentsViewModel::listChanged);
        QCoreApplication::processEvents();
        if (later) {
            // The read on that turn, the counts and rows on the next.
            EXPECT_TRUE(page.isLoading());
            EXPECT_EQ(page.rows()->rowCount(), 0);
            EXPECT_EQ(listed.size(), 0);
            QCoreApplication::processEvents();
        }
        EXPECT_FALSE(page.isLoading());
        EXPECT_EQ(page.allCommitments().size(), stored);
        EXPECT_EQ(page.rows()->rowCount(), stored);
        EXPECT_EQ(listed.size(), later ? 1 : 0);
    }
}

// Over thousands of meetings the names the user gave their speakers are read on a worker; the
// page loads until they are in, then counts and filters by them, and a speaker named in a
// meeting saved while they were read keeps the name it was given. A commitment saved later in a
// named meeting that held none shows that meeting's names too.
TEST(CommitmentsPage, SpeakerNamesOfManyMeetingsAreReadOnAWorker)
{
    ActionItemsFixture fixture(15);
    fixture.defaults->setValue(QStringLiteral("userName"), QStringLiteral("Priya Shah"));
    std::shared_ptr<Meeting> named;
    std::shared_ptr<Meeting> renamedLater;
    std::shared_ptr<Meeting> namedWithoutCommitment;
    for (int i = 0; i < int(BackgroundRead::minimumRecords) + 5; ++i) {
        auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Meeting %1").arg(i), std::nullopt, std::nullopt,
                                       MeetingStatus::completed, {}, {}, {});
        if (i == 10)
            (named = meeting)->setSpeakerLabel(QStringLiteral("Priya Shah"), QStringLiteral("Speaker A"));
        if (i == 30)
            (namedWithoutCommitment = meeting)->setSpeakerLabel(QStringLiteral("Priya Shah"), QStringLiteral("Speaker A"));
        if (i == 20)
            renamedLater = meeting;
        fixture.context().insert(meeting);
    }
    for (int i = 0; i < int(BackgroundRead::minimumRecords) + 5; ++i) {
        auto commitment = Commitment::make(QUuid::createUuid(), QStringLiteral("Promise %1").arg(i), QStringLiteral("Speaker A"),
                                           QStringLiteral("Tom"));
        commitment->setMeetingId(i == 0 ? named->id() : i == 1 ? renamedLater->id() : QUuid::createUuid());
        fixture.context().insert(commitment);
    }
    fixture.context().save();
    ASSERT_TRUE(BackgroundRead::isWorthwhile(fixture.context(), Meeting::schema()));

    // The worker pool held: the names cannot be in before the save below.
    std::optional<HeldThreadPool> held(std::in_place);
    MacCommitmentsViewModel page;
    page.setFilter(CommitmentFilter::fromMe);
    EXPECT_TRUE(page.isLoading());
    // The commitments are read on the next turn, the names on a worker after it; a meeting
    // saved in between gives its speaker the user's name too.
    ASSERT_TRUE(waitUntil([&] { return page.allCommitments().size() > 0; }));
    EXPECT_TRUE(page.isLoading());
    renamedLater->setSpeakerLabel(QStringLiteral("Priya Shah"), QStringLiteral("Speaker A"));
    fixture.context().save();
    EXPECT_TRUE(page.isLoading());
    held.reset();
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
    ASSERT_TRUE(waitUntil([&] { return listedTexts(page).size() == 2; })) << listedTexts(page).join(u',').toStdString();
    const QStringList listed = listedTexts(page);
    EXPECT_EQ(QSet<QString>(listed.cbegin(), listed.cend()), QSet<QString>({QStringLiteral("Promise 0"), QStringLiteral("Promise 1")}));

    auto later = Commitment::make(QUuid::createUuid(), QStringLiteral("Promise later"), QStringLiteral("Speaker A"), QStringLiteral("Tom"));
    later->setMeetingId(namedWithoutCommitment->id());
    fixture.context().insert(later);
    fixture.context().save();
    ASSERT_TRUE(waitUntil([&] { return listedTexts(page).contains(QStringLiteral("Promise later")); }))
        << listedTexts(page).join(u',').toStdString();
    EXPECT_EQ(listedTexts(page).size(), 3);
}

TEST(CommitmentDetail, ShowingWritesNothingAndNotesSaveOnceTheyChange)
{
    CommitmentsFixture fixture;
    QSignalSpy saves(&fixture.context(), &DataContext::didSave);
    const QDateTime updated = fixture.owedToMe->updatedAt();
    {
        CommitmentDetailViewModel detail;
        detail.setCommitmentID(uuidText(fixture.owedToMe->id()));
        ASSERT_TRUE(detail.exists());
        EXPECT_EQ(detail.notesDraft(), QStringLiteral("Chased once."));
        // Typing back to the stored text writes nothing.
        detail.setNotesDraft(QStringLiteral("Chased once!"));
        detail.setNotesDraft(QStringLiteral("Chased once."));
        QTest::qWait(CommitmentDetailViewModel::notesDelayMs * 2);
        EXPECT_EQ(saves.count(), 0);
        // Showing another commitment and back writes nothing either.
        detail.setCommitmentID(uuidText(fixture.fromMe->id()));
        detail.setCommitmentID(uuidText(fixture.owedToMe->id()));
    }
    EXPECT_EQ(saves.count(), 0);
    EXPECT_EQ(fixture.owedToMe->updatedAt(), updated);

    CommitmentDetailViewModel detail;
    detail.setCommitmentID(uuidText(fixture.owedToMe->id()));
    // Keystrokes in a row make one save, a moment after the last one.
    for (const char* text : {"Chased once. C", "Chased once. Ca", "Chased once. Called Monday."})
        detail.setNotesDraft(QString::fromLatin1(text));
    EXPECT_EQ(saves.count(), 0);
    ASSERT_TRUE(waitUntil([&] { return saves.count() == 1; }));
    EXPECT_EQ(fixture.stored(fixture.owedToMe)->notes(), QStringLiteral("Chased once. Called Monday."));
    QTest::qWait(CommitmentDetailViewModel::notesDelayMs * 2);
    EXPECT_EQ(saves.count(), 1);

    // Notes still waiting are written at once when another commitment shows.
    detail.setNotesDraft(QStringLiteral("Called Monday."));
    detail.setCommitmentID(uuidText(fixture.fromMe->id()));
    EXPECT_EQ(saves.count(), 2);
    EXPECT_EQ(fixture.stored(fixture.owedToMe)->notes(), QStringLiteral("Called Monday."));
    EXPECT_EQ(detail.notesDraft(), QString());
}

TEST(CommitmentDetail, StatusIsStoredAndAFailedSaveRollsBack)
{
    CommitmentsFixture fixture;
    CommitmentDetailViewModel detail;
    detail.setCommitmentID(uuidText(fixture.owedToMe->id()));
    EXPECT_TRUE(detail.isOverdue());

    fixture.refuseSaves(Commitment::schema());
    detail.setStatus(QStringLiteral("fulfilled"));
    EXPECT_TRUE(detail.errorMessage().contains(QStringLiteral("disk full"))) << detail.errorMessage().toStdString();
    EXPECT_EQ(fixture.owedToMe->statusRaw(), QStringLiteral("pending"));
    EXPECT_FALSE(fixture.context().hasChanges());
    EXPECT_TRUE(detail.isOverdue());
    detail.dismissError();
    EXPECT_TRUE(detail.errorMessage().isEmpty());

    // Notes that fail to save are kept in the draft, not lost, and written once saving works.
    detail.setNotesDraft(QStringLiteral("Waiting on legal."));
    detail.flushNotes();
    EXPECT_FALSE(detail.errorMessage().isEmpty());
    EXPECT_EQ(detail.notesDraft(), QStringLiteral("Waiting on legal."));
    EXPECT_EQ(fixture.stored(fixture.owedToMe)->notes(), QStringLiteral("Chased once."));
    detail.dismissError();
    fixture.allowSaves(Commitment::schema());
    detail.flushNotes();
    EXPECT_EQ(fixture.stored(fixture.owedToMe)->notes(), QStringLiteral("Waiting on legal."));

    detail.setStatus(QStringLiteral("fulfilled"));
    EXPECT_TRUE(detail.errorMessage().isEmpty());
    auto stored = fixture.stored(fixture.owedToMe);
    EXPECT_EQ(stored->statusRaw(), QStringLiteral("fulfilled"));
    EXPECT_EQ(stored->resolvedAt(), Dates::now());
    EXPECT_FALSE(detail.isOverdue());
    // Back to pending clears the resolution.
    detail.setStatus(QStringLiteral("pending"));
    stored = fixture.stored(fixture.owedToMe);
    EXPECT_EQ(stored->statusRaw(), QStringLiteral("pending"));
    EXPECT_EQ(stored->resolvedAt(), std::nullopt);
    // An unknown status changes nothing.
    detail.setStatus(QStringLiteral("maybe"));
    EXPECT_EQ(fixture.stored(fixture.owedToMe)->statusRaw(), QStringLiteral("pending"));
}

TEST(ManualCommitmentSheet, ReportsACommitmentOnlyOnceItIsStored)
{
    CommitmentsFixture fixture;
    ManualCommitmentSheetViewModel sheet;
    QSignalSpy created(&sheet, &ManualCommitmentSheetViewModel::created);
    sheet.setDefaultFromPerson(QStringLiteral("  Sarah Chen "));
    EXPECT_EQ(sheet.fromPerson(), QStringLiteral("Sarah Chen"));
    EXPECT_FALSE(sheet.canSave());
    sheet.setText(QStringLiteral(" \n "));
    EXPECT_FALSE(sheet.canSave());
    EXPECT_FALSE(sheet.save());
    sheet.setText(QStringLiteral("  Send Tom the Q3 numbers\n"));
    sheet.setToPerson(QStringLiteral("Tom Berg"));
    ASSERT_TRUE(sheet.canSave());

    fixture.refuseSaves(Commitment::schema());
    EXPECT_FALSE(sheet.save());
    EXPECT_EQ(created.count(), 0);
    EXPECT_TRUE(sheet.errorMessage().contains(QStringLiteral("disk full"))) << sheet.errorMessage().toStdString();
    EXPECT_FALSE(fixture.context().hasChanges());
    EXPECT_EQ(fixture.storedRecords<Commitment>().size(), 3);
    // The typed promise is still there to save again.
    EXPECT_EQ(sheet.text(), QStringLiteral("  Send Tom the Q3 numbers\n"));

    fixture.allowSaves(Commitment::schema());
    ASSERT_TRUE(sheet.save());
    ASSERT_EQ(created.count(), 1);
    EXPECT_TRUE(sheet.errorMessage().isEmpty());
    const QString id = created.front().front().toString();
    std::shared_ptr<Commitment> made;
    for (const auto& record : fixture.storedRecords<Commitment>())
        if (uuidText(record->id()) == id)
            made = record;
    ASSERT_TRUE(made);
    EXPECT_EQ(made->text(), QStringLiteral("Send Tom the Q3 numbers"));
    EXPECT_EQ(made->toPerson(), QStringLiteral("Tom Berg"));
    EXPECT_EQ(made->transcriptSnippet(), QStringLiteral("Manually recorded"));
}
