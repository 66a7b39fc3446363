// The Notes section's state over a real store: which notes the list shows for a search text and
// the client and project filters, the menus and their labels, the selection and when it is
// dropped, note creation from the button and the app commands, the context menu's actions (the
// deleted note leaving the search index), and the rows following the records in place.
#include "NotesFixture.h"

#include "platform/Ids.h"
#include "views/notes/MacNoteListViewModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tanvo;
using namespace tanvo::test;

namespace {

struct ListFixture : NotesFixture {
    MacNoteListViewModel model{context(), center, noteService};

    QStringList listedTitles()
    {
        QStringList titles;
        for (int row = 0; row < model.rows()->rowCount(); ++row)
            titles.append(model.rows()->index(row).data(MacNoteListRows::TitleRole).toString());
        return titles;
    }
    QString id(const std::shared_ptr<MosswickNote>& note) { return uuidText(note->id()); }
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
    budget->setUpdatedAt(Dates::now().addSecs(-1200));
    fixture.context().save();
    fixture.note(QStringLiteral("Groceries"), QString(), 10);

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
    fixture.client(QStringLiteral("Beta without notes"));
    auto launch = fixture.project(QStringLiteral("Launch"), alpha);
    auto unnamed = fixture.project(QString());
    auto linked = fixture.note(QStringLiteral("Both"), QStringLiteral("x"), 30);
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

    EXPECT_EQ(names(fixture.model.clientOptions()), (QStringList{"alpha", "Zeta"}));
    EXPECT_EQ(names(fixture.model.projectOptions()), (QStringList{"Untitled Project", "Launch"}));
    EXPECT_EQ(fixture.model.clientFilterTitle(), QStringLiteral("All Clients"));
    EXPECT_FALSE(fixture.model.hasFilter());

    fixture.model.chooseClient(uuidText(alpha->id()));
    EXPECT_EQ(fixture.listedTitles(), QStringList{"Both"});
    EXPECT_EQ(fixture.model.clientFilterTitle(), QStringLiteral("alpha"));
    EXPECT_EQ(fixture.model.clientOptions().value(0).toMap().value("symbol").toString(), QStringLiteral("checkmark"));
    EXPECT_TRUE(fixture.model.hasFilter());

    fixture.model.chooseProject(uuidText(unnamed->id()));
    EXPECT_TRUE(fixture.listedTitles().isEmpty());
    EXPECT_EQ(fixture.model.listState(), QStringLiteral("noMatches"));
    EXPECT_EQ(fixture.model.projectFilterTitle(), QStringLiteral("Untitled Project"));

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
    fixture.model.chooseClient(uuidText(gone->id()));
    fixture.context().remove(gone);
    fixture.context().save();

    EXPECT_EQ(fixture.model.clientFilterTitle(), QStringLiteral("All Clients"));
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
    fixture.model.selectNote(fixture.id(plan));
    EXPECT_EQ(fixture.model.selectedNoteID(), fixture.id(plan));
    EXPECT_TRUE(fixture.model.rows()->index(fixture.model.rows()->rowOfNote(plan->id())).data(MacNoteListRows::IsSelectedRole).toBool());

    fixture.model.setSearchText(QStringLiteral("q3"));
    EXPECT_TRUE(fixture.model.hasSelection());
    // An edit that no longer matches keeps the note selected until the search changes.
    plan->setContent(QStringLiteral("targets"));
    fixture.context().save();
    EXPECT_TRUE(fixture.model.hasSelection());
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
    linked->setUpdatedAt(Dates::now().addSecs(-300));
    fixture.context().save();
    fixture.model.chooseClient(uuidText(acme->id()));

    fixture.model.createNote();
    ASSERT_TRUE(fixture.model.hasSelection());
    EXPECT_EQ(fixture.storedNoteCount(), 2);
    // Selected but not listed: it has no client link.
    EXPECT_EQ(fixture.listedTitles(), QStringList{"Acme call"});
    fixture.model.clearFilters();
    EXPECT_EQ(fixture.listedTitles().first(), QStringLiteral("Untitled Note"));
    EXPECT_EQ(fixture.model.notes().first()->content(), QString());
    EXPECT_FALSE(fixture.model.notes().first()->clientId());

    const QString first = fixture.model.selectedNoteID();
    Dates::setNowForTesting(Dates::now().addSecs(1));
    fixture.center.post(QString::fromLatin1(AppNotificationCenter::macNewNote));
    Dates::setNowForTesting(Dates::now().addSecs(1));
    fixture.center.post(QString::fromLatin1(AppNotificationCenter::macPerformQuickNote));
    EXPECT_EQ(fixture.storedNoteCount(), 4);
    EXPECT_NE(fixture.model.selectedNoteID(), first);
    EXPECT_EQ(fixture.model.selectedNoteID(), fixture.id(fixture.model.notes().first()));
}

TEST(NoteList, TheEmptyStoreShowsItsOwnStateWhateverTheSearch)
{
    ListFixture fixture;
    fixture.model.setSearchText(QStringLiteral("zzz"));
    EXPECT_EQ(fixture.model.listState(), QStringLiteral("empty"));
    EXPECT_EQ(fixture.model.noteCount(), 0);
    fixture.model.createNote();
    EXPECT_EQ(fixture.model.listState(), QStringLiteral("noMatches"));
    EXPECT_TRUE(fixture.model.hasSelection());
}

TEST(NoteContextMenu, FavouriteKeepsThePlaceDuplicateCopiesWhatItShould)
{
    ListFixture fixture;
    auto voice = fixture.note(QStringLiteral("Plan"), QStringLiteral("Body"), 10);
    voice->setTagsString(QStringLiteral(" a , b ,, c"));
    voice->setIsFavorite(true);
    voice->setAudioData(QByteArray("RIFF"));
    voice->setAudioDuration(42);
    auto acme = fixture.client(QStringLiteral("Acme"));
    voice->assignClient(acme.get());
    voice->setUpdatedAt(Dates::now().addSecs(-600));
    const QDateTime changed = voice->updatedAt();
    fixture.context().save();
    auto empty = fixture.note(QString(), QString(), 20);
    auto newest = fixture.note(QStringLiteral("Newest"), QString(), 1);
    fixture.model.selectNote(fixture.id(newest));

    fixture.model.toggleFavorite(fixture.id(voice));
    EXPECT_FALSE(voice->isFavorite());
    EXPECT_EQ(voice->updatedAt(), changed);
    EXPECT_EQ(fixture.listedTitles(), (QStringList{"Newest", "Plan", "Untitled Note"}));

    fixture.model.duplicateNote(fixture.id(voice));
    Dates::setNowForTesting(Dates::now().addSecs(1));
    fixture.model.duplicateNote(fixture.id(empty));
    EXPECT_EQ(fixture.listedTitles().mid(0, 2), (QStringList{" (Copy)", "Plan (Copy)"}));
    const auto copy = fixture.model.notes().at(1);
    EXPECT_EQ(copy->content(), QStringLiteral("Body"));
    EXPECT_EQ(copy->tagsString(), QStringLiteral("a,b,,c"));
    EXPECT_EQ(copy->clientId(), acme->id());
    EXPECT_EQ(copy->clientName(), QStringLiteral("Acme"));
    EXPECT_FALSE(copy->isFavorite());
    EXPECT_TRUE(copy->allAudioRecordings().isEmpty());
    EXPECT_FALSE(copy->audioDuration());
    EXPECT_EQ(fixture.model.selectedNoteID(), fixture.id(newest));
}

TEST(NoteContextMenu, DeletingTakesTheNoteOutOfTheStoreTheSelectionAndTheSearchIndex)
{
    ListFixture fixture;
    auto secret = fixture.note(QStringLiteral("Offsite"), QStringLiteral("The offsite moves to Lisbon."), 10);
    auto other = fixture.note(QStringLiteral("Other"), QStringLiteral("Stays."), 5);
    QCoro::waitFor(fixture.noteService.indexNote(secret));
    QCoro::waitFor(fixture.noteService.indexNote(other));
    ASSERT_FALSE(fixture.documentsOf(*secret).isEmpty());

    fixture.model.selectNote(fixture.id(other));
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
    QAbstractItemModelTester tester(fixture.model.rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(fixture.model.rows(), &QAbstractItemModel::modelReset);
    QSignalSpy moves(fixture.model.rows(), &QAbstractItemModel::rowsMoved);
    QSignalSpy inserts(fixture.model.rows(), &QAbstractItemModel::rowsInserted);

    older->setTitle(QStringLiteral("Older, edited"));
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
