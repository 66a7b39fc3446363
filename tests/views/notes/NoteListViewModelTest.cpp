// The Notes section's state over a real store: which notes the list shows for a search text and
// the client and project filters, the menus and their labels, the selection and when it is
// dropped, note creation from the button and the app commands, the context menu's actions (the
// deleted note leaving the search index), and the rows following the records in place.
#include "NotesFixture.h"

#include "platform/Ids.h"
#include "store/BackgroundRead.h"
#include "views/notes/MacNoteListViewModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace tanvo;
using namespace tanvo::test;

namespace {

// The base NotesFixture is built first and torn down last, so the store, the notification center
// and the note service outlive the model that refers to them.
struct ListFixture : NotesFixture {
    MacNoteListViewModel model{context(), center, noteService};

    // Reads the titles through the rows model, not from notes(), so the tests see what a row
    // displays: a note stored without a title comes back as "Untitled Note".
    QStringList listedTitles()
    {
        QStringList titles;
        for (int row = 0; row < model.rows()->rowCount(); ++row)
            titles.append(model.rows()->index(row).data(MacNoteListRows::TitleRole).toString());
        return titles;
    }
    QString id(const std::shared_ptr<MosswickNote>& note) { return uuidText(note->id()); }
    QString id(const NoteListEntry& note) { return uuidText(note.id); }
    // The record of a listed note.
    std::shared_ptr<MosswickNote> record(const NoteListEntry& note)
    {
        // value(0) gives a null pointer when no stored note has the id, so a caller asserts on the
        // result before using it.
        return context().fetch<MosswickNote>(FetchDescriptor().whereEqual(QStringLiteral("id"), note.id)).value(0);
    }
};

QStringList names(const QVariantList& options)
{
    QStringList list;
    for (const QVariant& option : options)
        list.append(option.toMap().value(QStringLiteral("name")).toString());
    return list;
}

}  // namespace

TEST(NoteList, SearchIsOneCaseInsensitiveRunOfTheNotesText)
{
    ListFixture fixture;
    auto acme = fixture.client(QStringLiteral("Acme Industries"));
    auto roadmap = fixture.note(QStringLiteral("Roadmap"), QStringLiteral("Ship the beta"), 30, {QStringLiteral("planning")});
    auto budget = fixture.note(QStringLiteral("budget review"), QStringLiteral("Numbers"), 20);
    budget->assignClient(acme.get());
    // Linking the client renews the change time, which would lift this note to the top. 1200
    // seconds puts it back at the 20 minutes it was made with, between Groceries (10) and Roadmap
    // (30).
    budget->setUpdatedAt(Dates::now().addSecs(-1200));
    fixture.context().save();
    fixture.note(QStringLiteral("Groceries"), QString(), 10);

    // The cases run in order on one model, each search replacing the one before. The search text
    // is neither split nor trimmed: "ship beta" misses "Ship the beta", and " review" needs its
    // leading space. A single space finds even Groceries, which has one word and no body, so the
    // text searched is more than the title alone.
    const struct {
        const char* name;
        QString search;
        QStringList titles;
    } cases[] = {
        {"empty lists all, newest first", QString(), {"Groceries", "budget review", "Roadmap"}},
        {"capitals find lower case", QStringLiteral("BUDGET"), {"budget review"}},
        {"a tag", QStringLiteral("planning"), {"Roadmap"}},
        {"part of the client's name", QStringLiteral("acme ind"), {"budget review"}},
        {"words apart do not match", QStringLiteral("ship beta"), {}},
        {"one space matches every note", QStringLiteral(" "), {"Groceries", "budget review", "Roadmap"}},
        {"a space around a word is kept", QStringLiteral(" review"), {"budget review"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.model.setSearchText(c.search);
        EXPECT_EQ(fixture.listedTitles(), c.titles);
        // With three notes in the store an empty result is "noMatches"; the "empty" state is kept
        // for a store without notes.
        EXPECT_EQ(fixture.model.listState(), c.titles.isEmpty() ? QStringLiteral("noMatches") : QStringLiteral("rows"));
        // The badge counts every note.
        EXPECT_EQ(fixture.model.noteCount(), 3);
    }
}

TEST(NoteList, ClientAndProjectFiltersCombineAndOfferOnlyLinkedRecords)
{
    ListFixture fixture;
    auto zeta = fixture.client(QStringLiteral("Zeta"));
    auto alpha = fixture.client(QStringLiteral("alpha"));
    // Has no note linked to it, so it must be missing from the client menu below.
    fixture.client(QStringLiteral("Beta without notes"));
    auto launch = fixture.project(QStringLiteral("Launch"), alpha);
    auto unnamed = fixture.project(QString());
    auto linked = fixture.note(QStringLiteral("Both"), QStringLiteral("x"), 30);
    // Only the project is assigned, yet the filter on alpha finds this note further down: the
    // project's client counts for the note too.
    linked->assignProject(launch.get());
    auto clientOnly = fixture.note(QStringLiteral("Client only"), QStringLiteral("x"), 20);
    clientOnly->assignClient(zeta.get());
    auto unnamedProject = fixture.note(QStringLiteral("Unnamed project"), QStringLiteral("x"), 10);
    unnamedProject->assignProject(unnamed.get());
    fixture.note(QStringLiteral("Loose"), QStringLiteral("x"), 5);
    // Linking renews the change time: back to the order the notes were made in.
    linked->setUpdatedAt(Dates::now().addSecs(-1800));
    clientOnly->setUpdatedAt(Dates::now().addSecs(-1200));
    unnamedProject->setUpdatedAt(Dates::now().addSecs(-600));
    fixture.context().save();

    // The order ignores case: compared by character code, "Zeta" would come before "alpha".
    EXPECT_EQ(names(fixture.model.clientOptions()), (QStringList{"alpha", "Zeta"}));
    // The unnamed project comes first though its label would sort after "Launch": its place comes
    // from the empty stored name, and the label is put in only for display.
    EXPECT_EQ(names(fixture.model.projectOptions()), (QStringList{"Untitled Project", "Launch"}));
    EXPECT_EQ(fixture.model.clientFilterTitle(), QStringLiteral("All Clients"));
    EXPECT_FALSE(fixture.model.hasFilter());

    fixture.model.chooseClient(uuidText(alpha->id()));
    EXPECT_EQ(fixture.listedTitles(), QStringList{"Both"});
    EXPECT_EQ(fixture.model.clientFilterTitle(), QStringLiteral("alpha"));
    // The options hold no entry for "all", so index 0 is alpha itself, and the checkmark marks the
    // chosen one.
    EXPECT_EQ(fixture.model.clientOptions().value(0).toMap().value("symbol").toString(), QStringLiteral("checkmark"));
    EXPECT_TRUE(fixture.model.hasFilter());

    // The client filter on alpha is still on. The only note of the unnamed project has no client,
    // so requiring both filters leaves nothing.
    fixture.model.chooseProject(uuidText(unnamed->id()));
    EXPECT_TRUE(fixture.listedTitles().isEmpty());
    EXPECT_EQ(fixture.model.listState(), QStringLiteral("noMatches"));
    EXPECT_EQ(fixture.model.projectFilterTitle(), QStringLiteral("Untitled Project"));

    // Each of the four titles contains an "o", so the search that survives clearFilters() hides
    // nothing and the full list shows that both filters are gone.
    fixture.model.setSearchText(QStringLiteral("o"));
    fixture.model.clearFilters();
    EXPECT_FALSE(fixture.model.hasFilter());
    EXPECT_EQ(fixture.model.searchText(), QStringLiteral("o"));
    EXPECT_EQ(fixture.listedTitles(), (QStringList{"Loose", "Unnamed project", "Client only", "Both"}));
}

TEST(NoteList, AFilterOnADeletedClientStillAppliesUnderTheAllLabel)
{
    ListFixture fixture;
    auto gone = fixture.client(QStringLiteral("Gone Ltd"));
    auto note = fixture.note(QStringLiteral("Linked"), QStringLiteral("x"));
    note->assignClient(gone.get());
    fixture.note(QStringLiteral("Other"), QStringLiteral("x"), 5);
    fixture.context().save();
    // The filter is chosen while the client still exists; the model keeps its id, which stays in
    // force after the record is removed.
    fixture.model.chooseClient(uuidText(gone->id()));
    fixture.context().remove(gone);
    fixture.context().save();

    EXPECT_EQ(fixture.model.clientFilterTitle(), QStringLiteral("All Clients"));
    // The note keeps the deleted client's id, so the filter still matches it and still hides
    // "Other". Only the title and the menu, which need the client's record, lose it.
    EXPECT_EQ(fixture.listedTitles(), QStringList{"Linked"});
    EXPECT_TRUE(fixture.model.hasFilter());
    EXPECT_TRUE(fixture.model.clientOptions().isEmpty());
}

TEST(NoteList, TheSelectionGoesOnlyWhenTheSearchOrAFilterHidesIt)
{
    ListFixture fixture;
    auto plan = fixture.note(QStringLiteral("Plan"), QStringLiteral("q3 goals"), 10);
    auto other = fixture.note(QStringLiteral("Other"), QStringLiteral("misc"), 5);
    fixture.model.selectNote(fixture.id(plan));
    // Selecting the same note again is no toggle: it stays selected.
    fixture.model.selectNote(fixture.id(plan));
    EXPECT_EQ(fixture.model.selectedNoteID(), fixture.id(plan));
    EXPECT_TRUE(fixture.model.rows()->index(fixture.model.rows()->rowOfNote(plan->id())).data(MacNoteListRows::IsSelectedRole).toBool());

    fixture.model.setSearchText(QStringLiteral("q3"));
    EXPECT_TRUE(fixture.model.hasSelection());
    // An edit that no longer matches keeps the note selected until the search changes.
    plan->setContent(QStringLiteral("targets"));
    fixture.context().save();
    EXPECT_TRUE(fixture.model.hasSelection());
    // The trailing space makes this a new search, and a new search checks the selection again. The
    // body is now "targets", so the note is hidden and the selection dropped.
    fixture.model.setSearchText(QStringLiteral("q3 "));
    EXPECT_FALSE(fixture.model.hasSelection());
    Q_UNUSED(other);
}

TEST(NoteList, NewNotesAreSelectedWhateverTheFiltersAndEachCommandMakesOne)
{
    ListFixture fixture;
    auto acme = fixture.client(QStringLiteral("Acme"));
    auto linked = fixture.note(QStringLiteral("Acme call"), QStringLiteral("x"));
    linked->assignClient(acme.get());
    // Five minutes back, so that the notes made below sort above this one.
    linked->setUpdatedAt(Dates::now().addSecs(-300));
    fixture.context().save();
    fixture.model.chooseClient(uuidText(acme->id()));

    fixture.model.createNote();
    ASSERT_TRUE(fixture.model.hasSelection());
    EXPECT_EQ(fixture.storedNoteCount(), 2);
    // Selected but not listed: it has no client link.
    EXPECT_EQ(fixture.listedTitles(), QStringList{"Acme call"});
    fixture.model.clearFilters();
    // The new note is listed first once the filter is gone. Its client stays unset: the filter
    // that was on when it was made is not taken over as a link.
    EXPECT_EQ(fixture.listedTitles().first(), QStringLiteral("Untitled Note"));
    EXPECT_EQ(fixture.model.notes().first().content, QString());
    EXPECT_FALSE(fixture.model.notes().first().clientId);

    const QString first = fixture.model.selectedNoteID();
    // The clock moves a second before each command, so the three new notes have different change
    // times and newest-first order is certain. With equal times, the first entry need not be the
    // last note made.
    Dates::setNowForTesting(Dates::now().addSecs(1));
    fixture.center.post(QString::fromLatin1(AppNotificationCenter::macNewNote));
    Dates::setNowForTesting(Dates::now().addSecs(1));
    fixture.center.post(QString::fromLatin1(AppNotificationCenter::macPerformQuickNote));
    // One linked note, one from createNote() and one from each command. The count is read straight
    // after the posts, so the commands must have done their work before post() returns.
    EXPECT_EQ(fixture.storedNoteCount(), 4);
    EXPECT_NE(fixture.model.selectedNoteID(), first);
    EXPECT_EQ(fixture.model.selectedNoteID(), fixture.id(fixture.model.notes().first()));
}

TEST(NoteList, TheEmptyStoreShowsItsOwnStateWhateverTheSearch)
{
    ListFixture fixture;
    fixture.model.setSearchText(QStringLiteral("zzz"));
    // An empty store takes precedence over the search: "zzz" matches nothing, but the state is
    // "empty", not "noMatches".
    EXPECT_EQ(fixture.model.listState(), QStringLiteral("empty"));
    EXPECT_EQ(fixture.model.noteCount(), 0);
    // Now the store has a note, which "zzz" hides, so the state changes to "noMatches" while the
    // new note is selected all the same.
    fixture.model.createNote();
    EXPECT_EQ(fixture.model.listState(), QStringLiteral("noMatches"));
    EXPECT_TRUE(fixture.model.hasSelection());
}

TEST(NoteContextMenu, FavouriteKeepsThePlaceDuplicateCopiesWhatItShould)
{
    ListFixture fixture;
    auto voice = fixture.note(QStringLiteral("Plan"), QStringLiteral("Body"), 10);
    // Untidy on purpose: the copy's tags are checked below as "a,b,,c", with the blanks around
    // each tag gone but the empty tag between the two commas kept.
    voice->setTagsString(QStringLiteral(" a , b ,, c"));
    voice->setIsFavorite(true);
    voice->setAudioData(QByteArray("RIFF"));
    voice->setAudioDuration(42);
    auto acme = fixture.client(QStringLiteral("Acme"));
    voice->assignClient(acme.get());
    voice->setUpdatedAt(Dates::now().addSecs(-600));
    // Taken after the last change made here, because linking the client renews the time. The
    // favourite toggle must leave exactly this value.
    const QDateTime changed = voice->updatedAt();
    fixture.context().save();
    auto empty = fixture.note(QString(), QString(), 20);
    auto newest = fixture.note(QStringLiteral("Newest"), QString(), 1);
    fixture.model.selectNote(fixture.id(newest));

    fixture.model.toggleFavorite(fixture.id(voice));
    EXPECT_FALSE(voice->isFavorite());
    EXPECT_EQ(voice->updatedAt(), changed);
    // Plan stays between the notes of 1 and 20 minutes ago; a renewed change time would have put
    // it first.
    EXPECT_EQ(fixture.listedTitles(), (QStringList{"Newest", "Plan", "Untitled Note"}));

    fixture.model.duplicateNote(fixture.id(voice));
    // A second apart, so the copy of the empty note sorts above the copy of Plan and the indexes
    // used below are certain.
    Dates::setNowForTesting(Dates::now().addSecs(1));
    fixture.model.duplicateNote(fixture.id(empty));
    // The suffix goes onto the stored title, not the displayed one: the untitled note becomes "
    // (Copy)", with its leading space, and not "Untitled Note (Copy)".
    EXPECT_EQ(fixture.listedTitles().mid(0, 2), (QStringList{" (Copy)", "Plan (Copy)"}));
    const auto copy = fixture.record(fixture.model.notes().at(1));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->content(), QStringLiteral("Body"));
    EXPECT_EQ(copy->tagsString(), QStringLiteral("a,b,,c"));
    EXPECT_EQ(copy->clientId(), acme->id());
    EXPECT_EQ(copy->clientName(), QStringLiteral("Acme"));
    EXPECT_FALSE(copy->isFavorite());
    // The copy takes the text, tags and client link but no recording, neither the audio nor its
    // duration of 42.
    EXPECT_TRUE(copy->allAudioRecordings().isEmpty());
    EXPECT_FALSE(copy->audioDuration());
    // Unlike createNote(), duplicating leaves the selection where it was.
    EXPECT_EQ(fixture.model.selectedNoteID(), fixture.id(newest));
}

TEST(NoteContextMenu, DeletingTakesTheNoteOutOfTheStoreTheSelectionAndTheSearchIndex)
{
    ListFixture fixture;
    auto secret = fixture.note(QStringLiteral("Offsite"), QStringLiteral("The offsite moves to Lisbon."), 10);
    auto other = fixture.note(QStringLiteral("Other"), QStringLiteral("Stays."), 5);
    // Indexing is a coroutine, so the test waits for it. The assertion below then makes sure there
    // are documents to remove; without them, the check for none after the deletion would prove
    // nothing.
    QCoro::waitFor(fixture.noteService.indexNote(secret));
    QCoro::waitFor(fixture.noteService.indexNote(other));
    ASSERT_FALSE(fixture.documentsOf(*secret).isEmpty());

    fixture.model.selectNote(fixture.id(other));
    // Deletes a note that is not the selected one, so the selection must stay. The shared pointer
    // keeps the record's object alive, so its documents can still be looked up afterwards.
    fixture.model.deleteNote(fixture.id(secret));
    EXPECT_EQ(fixture.model.selectedNoteID(), fixture.id(other));
    EXPECT_EQ(fixture.storedNoteCount(), 1);
    EXPECT_TRUE(fixture.documentsOf(*secret).isEmpty());
    EXPECT_FALSE(fixture.documentsOf(*other).isEmpty());

    fixture.model.deleteNote(fixture.id(other));
    EXPECT_FALSE(fixture.model.hasSelection());
    EXPECT_EQ(fixture.model.listState(), QStringLiteral("empty"));
}

TEST(NoteListRows, ChangesMoveAndUpdateRowsInPlace)
{
    ListFixture fixture;
    auto older = fixture.note(QStringLiteral("Older"), QStringLiteral("a"), 30);
    fixture.note(QStringLiteral("Middle"), QStringLiteral("b"), 20);
    fixture.note(QStringLiteral("Newer"), QStringLiteral("c"), 10);
    // Checks the row signals against the item model's contract at each change and aborts on the
    // first breach. It and the spies are attached after the three notes are made, so the counts
    // begin at zero.
    QAbstractItemModelTester tester(fixture.model.rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(fixture.model.rows(), &QAbstractItemModel::modelReset);
    QSignalSpy moves(fixture.model.rows(), &QAbstractItemModel::rowsMoved);
    QSignalSpy inserts(fixture.model.rows(), &QAbstractItemModel::rowsInserted);

    older->setTitle(QStringLiteral("Older, edited"));
    // The new time takes the note from the last row to the first: one move, with the other two
    // rows left alone.
    older->setUpdatedAt(Dates::now());
    fixture.context().save();
    EXPECT_EQ(fixture.listedTitles(), (QStringList{"Older, edited", "Newer", "Middle"}));
    EXPECT_EQ(moves.count(), 1);
    fixture.model.createNote();
    EXPECT_EQ(inserts.count(), 1);
    EXPECT_EQ(resets.count(), 0);

    // A new search is a new query.
    fixture.model.setSearchText(QStringLiteral("e"));
    EXPECT_EQ(resets.count(), 1);
}

namespace {

// A store of more notes than the list reads at once: some changed at the same moment (their
// order is the store's), favourites, linked ones, tagged ones, and notes with and without
// recordings (a list of them, the older single one, an emptied list).
struct ManyNotesFixture : NotesFixture {
    // Declared before launch, whose initializer uses it: members are built in the order they are
    // declared.
    std::shared_ptr<Client> acme = client(QStringLiteral("Acme"));
    std::shared_ptr<Project> launch = project(QStringLiteral("Launch"), acme);
    QList<std::shared_ptr<MosswickNote>> notes;

    ManyNotesFixture()
    {
        // 200 above the threshold, so the list reads these notes on the worker and not at once.
        const qsizetype count = BackgroundRead::minimumRecords + 200;
        for (qsizetype i = 0; i < count; ++i) {
            // Three notes a minute.
            const QDateTime time = Dates::now().addSecs(-60 * (i / 3));
            // The remainders mix the traits: note 35 gets the tags "plan" and "q3" (35 % 4 is 3)
            // and is a favourite, note 36 has neither.
            auto note = MosswickNote::make(QUuid::createUuid(), QStringLiteral("Note %1").arg(i),
                                           QStringLiteral("Line %1 of the notes\nand more").arg(i), time, time,
                                           i % 7 == 0 ? QStringList{QStringLiteral("plan"), QStringLiteral("q%1").arg(i % 4)} : QStringList{},
                                           i % 5 == 0);
            // A note gets one kind of link at most: 143 divides by both 11 and 13 and goes to the
            // project.
            if (i % 11 == 0)
                note->assignProject(launch.get());
            else if (i % 13 == 0)
                note->assignClient(acme.get());
            // Linking renews the change time; without this the linked notes would lose their place
            // among the others.
            note->setUpdatedAt(time);
            if (i % 17 == 0)
                note->setAudioRecordings(QList<QByteArray>{QByteArray("voice"), QByteArray("more voice")});
            if (i % 19 == 0) {
                note->setAudioData(QByteArray("older voice"));
                note->setAudioDuration(12.5);
            }
            // Comes after the first recordings are set, so where 17 and 23 both divide, as for
            // notes 0 and 391, the emptied list replaces the full one.
            if (i % 23 == 0)
                note->setAudioRecordings(QList<QByteArray>{});
            context().insert(note);
            notes.append(note);
        }
        context().save();
    }

    // What the list held when it read its notes through the context, as it always did.
    QList<NoteListEntry> listedByTheContext()
    {
        QList<NoteListEntry> entries;
        // false asks for descending order, newest first.
        for (const auto& note : context().fetch<MosswickNote>(FetchDescriptor().orderBy(QStringLiteral("updatedAt"), false)))
            entries.append(NoteListEntry::of(*note));
        return entries;
    }
};

// Where two lists of entries first differ, for the failure's message.
std::string firstDifference(const QList<NoteListEntry>& listed, const QList<NoteListEntry>& expected)
{
    // Compares only the rows both lists have; if those agree, the message gives the two lengths.
    // Entries can differ in more than the title, so a message may name the same title twice.
    for (qsizetype i = 0; i < std::min(listed.size(), expected.size()); ++i) {
        if (!(listed[i] == expected[i]))
            return "row " + std::to_string(i) + ": " + listed[i].title.toStdString() + " where " + expected[i].title.toStdString();
    }
    return std::to_string(listed.size()) + " rows where " + std::to_string(expected.size());
}

}  // namespace

// Thousands of notes are read on a worker and listed when the read is in: in the order and with
// what the list showed when it read them through the context, and with every note saved,
// added or deleted while the read ran.
TEST(NoteList, ManyNotesAreReadOnAWorkerAndListedAsTheContextListsThem)
{
    // Each change runs on the test's own thread after the model has started its read and before
    // the test waits for it.
    const struct {
        const char* name;
        std::function<void(ManyNotesFixture&)> meanwhile;
    } cases[] = {
        {"as stored", [](ManyNotesFixture&) {}},
        {"saved, added and deleted while read",
         [](ManyNotesFixture& fixture) {
             auto& edited = fixture.notes[40];
             edited->setTitle(QStringLiteral("Edited while read"));
             // Half a minute ahead of the clock, so the edited note must become the first row.
             edited->setUpdatedAt(Dates::now().addSecs(30));
             fixture.context().save();
             fixture.notes[41]->setIsFavorite(true);
             fixture.notes[41]->setAudioRecordings(QList<QByteArray>{QByteArray("new voice")});
             // Written on the writer thread, as the note editor's saves are.
             fixture.context().saveInBackground({});
             fixture.note(QStringLiteral("Added while read"), QStringLiteral("new"), 5);
             // One note added and one removed leave the total as it was, so a missed change shows
             // in the comparison of the entries, not in the count.
             fixture.context().remove(fixture.notes[2]);
             fixture.context().save();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each case, so the changes made in one do not reach the next.
        ManyNotesFixture fixture;
        // Built only now, when the store already holds its notes: the model decides how to read
        // them as it starts.
        MacNoteListViewModel model{fixture.context(), fixture.center, fixture.noteService};
        // Until the read is in, the list has no rows, but its state is "loading" and not "empty",
        // so a full store is not taken for one without notes.
        EXPECT_TRUE(model.isLoading());
        EXPECT_EQ(model.listState(), QStringLiteral("loading"));
        EXPECT_EQ(model.rows()->rowCount(), 0);
        QSignalSpy stateChanged(&model, &MacNoteListViewModel::listStateChanged);
        c.meanwhile(fixture);
        // Waits for the background save as well as the read, since the comparison below fetches
        // through the context and needs both finished. The limit is a minute.
        ASSERT_TRUE(waitUntil([&] { return !model.isLoading() && !fixture.context().isSavingInBackground(); }, 60'000));
        EXPECT_FALSE(fixture.context().hasChanges());

        const QList<NoteListEntry> expected = fixture.listedByTheContext();
        // A plain truth check with its own message: a failure names the first row that differs
        // instead of printing thousands of entries.
        EXPECT_TRUE(model.notes() == expected) << firstDifference(model.notes(), expected);
        EXPECT_EQ(model.listState(), QStringLiteral("rows"));
        EXPECT_GE(stateChanged.count(), 1);
        EXPECT_EQ(model.noteCount(), expected.size());
        // Stops the case here on a mismatch, as the first and last rows are read by index next.
        ASSERT_EQ(model.rows()->rowCount(), expected.size());
        const auto rowTitle = [&](int row) { return model.rows()->index(row).data(MacNoteListRows::TitleRole).toString(); };
        EXPECT_EQ(rowTitle(0), expected.first().title);
        EXPECT_EQ(rowTitle(int(expected.size()) - 1), expected.last().title);
        // The filters and the search work on what was read.
        model.chooseProject(uuidText(fixture.launch->id()));
        // Counted from the entries fetched through the context, so the expected number follows the
        // records.
        EXPECT_EQ(model.rows()->rowCount(), std::count_if(expected.begin(), expected.end(), [&](const NoteListEntry& entry) {
                      return entry.projectId == fixture.launch->id();
                  }));
        // Needed before the search: 1000 does not divide by 11, so note 1000 is not in the project
        // and the filter would hide it.
        model.clearFilters();
        model.setSearchText(QStringLiteral("LINE 1000 "));
        ASSERT_EQ(model.rows()->rowCount(), 1);
        EXPECT_EQ(rowTitle(0), QStringLiteral("Note 1000"));
    }
}
