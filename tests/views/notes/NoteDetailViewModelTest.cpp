// The note editor over real parts (a SQLite store, the model service over a scripted engine, a
// vector store): the word count and meta texts, edits kept in the record and saved after a pause
// or when the editor goes, an emptied body leaving the search index, the client and project
// links, and the model's rewrite of the body with its failures shown and no typed text lost.
#include "AnalysisTestSupport.h"

#include "models/Client.h"
#include "models/MosswickNote.h"
#include "models/Project.h"
#include "models/VectorDocument.h"
#include "platform/Ids.h"
#include "platform/Log.h"
#include "platform/SqliteDatabase.h"
#include "store/ModelContainer.h"
#include "store/NoteService.h"
#include "store/SentenceEmbedder.h"
#include "store/VectorDBService.h"
#include "views/notes/MacNoteDetailViewModel.h"
#include "views/notes/NoteEnhancer.h"
#include "views/notes/NotePresentation.h"

#include "support/FullStore.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace tanvo;
using namespace tanvo::test;

namespace {

// Members are built top to bottom and destroyed in reverse, so the vector store exists before the
// note service is constructed from it, and the database in models outlives everything that works
// on it. An editor made from the fixture has to go before the fixture does.
struct EditorFixture {
    ModelFixture models;
    VectorDBService vectorDB{std::make_shared<SentenceEmbedder>()};
    NoteService noteService{vectorDB};
    // Shared by the editors of one test, which is how a second editor can see a run that the first
    // one started.
    NoteEnhancer enhancer;

    // Only a raw pointer is handed over, so ownership stays with models. The destructor body
    // clears it before any member is destroyed, so the shared pointer never refers to a dead
    // store.
    EditorFixture() { DataController::setSharedForTesting(models.store.get()); }
    ~EditorFixture() { DataController::setSharedForTesting(nullptr); }

    DataContext& context() { return models.context(); }
    // The note is already saved when it is returned, so a test starts with no pending changes and
    // hasChanges reports only what the test did itself.
    std::shared_ptr<MosswickNote> note(const QString& title, const QString& content)
    {
        // An hour in the past, so that a later edit gives a strictly greater updatedAt even on a
        // coarse clock.
        const QDateTime time = Dates::now().addSecs(-3600);
        auto record = MosswickNote::make(QUuid::createUuid(), title, content, time, time, {}, false);
        context().insert(record);
        context().save();
        return record;
    }
    template <typename T>
    std::shared_ptr<T> saved(std::shared_ptr<T> record)
    {
        context().insert(record);
        context().save();
        return record;
    }
    // Each call gives a new view model over the same context, services and enhancer. Two editors
    // of one note therefore share the record, but each has its own lifetime, ended by the caller.
    std::unique_ptr<MacNoteDetailViewModel> editor(const MosswickNote& note)
    {
        auto model = std::make_unique<MacNoteDetailViewModel>(context(), *models.mlx, noteService, enhancer);
        model->setNoteID(uuidText(note.id()));
        return model;
    }
    // Reads the index entries back from the store by the note's category, so an empty list means
    // that nothing of this note can be found there.
    QStringList documentsOf(const MosswickNote& note)
    {
        QStringList texts;
        for (const auto& document : context().fetch<VectorDocument>(
                 FetchDescriptor().whereEqual(QStringLiteral("category"), note.vectorCategory())))
            texts.append(document->text());
        return texts;
    }
};

}  // namespace

TEST(NotePresentation, WordsAreSeparatedBySpacesOnly)
{
    // Only the space character separates words: a line feed or a tab joins its neighbours, so
    // "two\nlines" counts as 1. Runs of spaces and spaces at the ends add no empty words.
    const struct {
        const char* content;
        qsizetype words;
    } cases[] = {
        {"", 0}, {"one two  three", 3}, {"two\nlines", 1}, {"   ", 0}, {" lead and trail ", 3}, {"tab\tseparated", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        EXPECT_EQ(NotePresentation::wordCount(QString::fromUtf8(c.content)), c.words);
    }
    EXPECT_EQ(NotePresentation::wordCountText(QStringLiteral("one")), QStringLiteral("1 word"));
}

TEST(NotePresentation, RowTextsFollowTheNote)
{
    EXPECT_EQ(NotePresentation::rowTitle(QString()), QStringLiteral("Untitled Note"));
    // Only a title that is really empty gets the placeholder; one made of spaces is shown as it
    // is.
    EXPECT_EQ(NotePresentation::rowTitle(QStringLiteral("  ")), QStringLiteral("  "));
    // Outer whitespace is dropped and the line break between the two lines becomes one space.
    EXPECT_EQ(NotePresentation::previewText(QStringLiteral(" \n First.\nSecond \n\n")), QStringLiteral("First. Second"));
    EXPECT_EQ(NotePresentation::previewText(QStringLiteral(" \n\t")), QString());
    // A body of megabytes without a break (an enhancement that looped): the row gets its start.
    const QString run(2'000'000, u'f');
    // The leading line feed and space do not use up the limit: the result is the first
    // previewLength characters of the run itself.
    EXPECT_EQ(NotePresentation::previewText(QStringLiteral("\n ") + run), run.left(NotePresentation::previewLength));
    // Missing, zero and negative lengths give no text, while 0.4 is a real length and rounds down
    // to "0s". From a minute on the seconds are dropped: 754 is 12 minutes 34 seconds and reads
    // "12m". From an hour on the minutes stay even when they are zero, as in "1h 0m".
    const struct {
        std::optional<double> seconds;
        const char* text;
    } durations[] = {{std::nullopt, ""}, {0.0, ""}, {-3.0, ""}, {0.4, "0s"}, {45.0, "45s"}, {754.0, "12m"},
                     {3725.0, "1h 2m"}, {3600.0, "1h 0m"}};
    for (const auto& d : durations) {
        SCOPED_TRACE(d.text);
        EXPECT_EQ(NotePresentation::durationText(d.seconds), QString::fromLatin1(d.text));
    }
    // The limit of three is applied to the list as stored, so the empty tag takes a place and "d"
    // is cut.
    EXPECT_EQ(NotePresentation::shownTags({"a", "", "c", "d"}), (QStringList{"a", "", "c"}));
}

TEST(NotePresentation, RelativeDatesByDayWeekAndYear)
{
    const ListCalendar calendar = ListCalendar::current();
    // Builds the moment from local wall-clock time but passes it as UTC, so the formatter has to
    // convert it back for the expected hours to appear on a machine in another time zone.
    const auto at = [](int year, int month, int day, int hour, int minute) {
        return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime).toUTC();
    };
    // A Wednesday, which the weekday names below depend on.
    const QDateTime now = at(2026, 3, 18, 15, 5);
    // The weekday form covers days on both sides of now, so two days ahead reads "Fri". It ends at
    // seven days: March 11 at the very same minute already takes the month form, since "Wed" would
    // be mistaken for today. The year appears only when it differs from the current one.
    const struct {
        const char* name;
        QDateTime date;
        const char* text;
    } cases[] = {
        {"today", at(2026, 3, 18, 15, 5), "3:05 PM"},
        {"yesterday", at(2026, 3, 17, 9, 0), "Yesterday, 9:00 AM"},
        {"three days ago", at(2026, 3, 15, 9, 0), "Sun, 9:00 AM"},
        {"two days ahead", at(2026, 3, 20, 9, 0), "Fri, 9:00 AM"},
        {"exactly seven days", at(2026, 3, 11, 15, 5), "Mar 11"},
        {"an earlier year", at(2024, 3, 4, 9, 0), "Mar 4, 2024"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NotePresentation::relativeDateText(c.date, now, calendar, QStringLiteral("en-US")), QString::fromUtf8(c.text));
    }
    // Across the new year within a week: the weekday form.
    EXPECT_EQ(NotePresentation::relativeDateText(at(2026, 12, 30, 10, 0), at(2027, 1, 2, 10, 0), calendar, QStringLiteral("en-US")),
              QStringLiteral("Wed, 10:00 AM"));
}

TEST(NoteEditor, EditsStayInTheRecordAndAreSavedAfterAPauseOrWhenTheEditorGoes)
{
    EditorFixture fixture;
    auto note = fixture.note(QStringLiteral("Plan"), QStringLiteral("Draft"));
    // Marked as indexed and saved beforehand, so that the false expected below can only come from
    // the edit.
    note->setIsIndexed(true);
    fixture.context().save();
    const QDateTime before = note->updatedAt();
    auto editor = fixture.editor(*note);
    // Created after the setup saves, so it counts only what the editor causes.
    QSignalSpy saves(&fixture.context(), &DataContext::didSave);

    editor->setTitle(QStringLiteral("Plan v2"));
    editor->setContent(QStringLiteral("Draft one two"));
    EXPECT_EQ(note->title(), QStringLiteral("Plan v2"));
    EXPECT_GT(note->updatedAt(), before);
    // The index still holds the old text, so an edit has to withdraw the mark.
    EXPECT_FALSE(note->isIndexed());
    EXPECT_EQ(editor->wordCountText(), QStringLiteral("3 words"));
    EXPECT_TRUE(fixture.context().hasChanges());
    // Both setters have changed the record by now, yet nothing is written until the pause has
    // passed.
    EXPECT_EQ(saves.count(), 0);
    ASSERT_TRUE(waitUntil([&] { return !fixture.context().hasChanges(); }, 5000));
    // The title and the body went out together: two edits within one pause cost one save.
    EXPECT_EQ(saves.count(), 1);

    // Typing and then leaving the note at once keeps the last keystroke, written on the store's
    // writer thread: the click that leaves does not wait for the disk.
    editor->setContent(QStringLiteral("Draft one two three"));
    ASSERT_TRUE(editor->hasPendingSave());
    editor.reset();
    EXPECT_TRUE(fixture.context().isSavingInBackground());
    ASSERT_TRUE(waitUntil([&] { return !fixture.context().hasChanges(); }, 30'000));
    // Rolling back drops whatever was held only in memory, so the text that is still there
    // afterwards is the saved one.
    fixture.context().rollback();
    EXPECT_EQ(note->content(), QStringLiteral("Draft one two three"));
}

// What the editor wrote on the writer thread, and what it left pending, is in the store file
// once the store has closed for the quit: a long note still being written when the user quits
// is waited for, and so is an edit whose pause had not come yet.
TEST(NoteEditor, WritesStillRunningOrPendingAtQuitAreInTheStoreFile)
{
    EditorFixture fixture;
    auto left = fixture.note(QStringLiteral("Left"), QStringLiteral("short"));
    auto typed = fixture.note(QStringLiteral("Typed"), QStringLiteral("short"));
    // Megabytes, so that its write still runs when the quit comes.
    const QString longText = QString(QStringLiteral("a long line of the plan\n")).repeated(300'000);
    auto editor = fixture.editor(*left);
    editor->setContent(longText);
    // Pointing the editor at another note counts as leaving the first: its pending text goes to
    // the writer thread at once, as it does when the editor is destroyed.
    editor->setNoteID(uuidText(typed->id()));
    // Without a write in progress here, the quit below would have nothing to wait for and the test
    // would prove less than it says.
    ASSERT_TRUE(fixture.context().isSavingInBackground());
    // This edit is still inside its pause, so the quit meets one write that is running and one
    // that has not begun.
    editor->setContent(QStringLiteral("typed just before quitting"));
    ASSERT_TRUE(editor->hasPendingSave());

    fixture.models.store->closeForQuit();
    // A separate read-only connection, opened after the close, sees only what reached the file and
    // nothing the context still holds in memory.
    SqliteDatabase reader(fixture.models.store->container().path(), SqliteDatabase::Mode::ReadOnly);
    // The column and table names are asked of the container, so the query follows the way it maps
    // the schema.
    auto stored = reader.prepare(QStringLiteral("SELECT ") + ModelContainer::columnName(QStringLiteral("title")) + u',' +
                                 ModelContainer::columnName(QStringLiteral("content")) + QStringLiteral(" FROM ") +
                                 ModelContainer::tableName(MosswickNote::schema()));
    QHash<QString, QString> contents;
    while (stored.step())
        contents.insert(stored.columnText(0), stored.columnText(1));
    // The sizes are compared first because they print as two short numbers. The text itself is
    // compared inside EXPECT_TRUE, since EXPECT_EQ would print megabytes on a mismatch.
    EXPECT_EQ(contents.value(QStringLiteral("Left")).size(), longText.size());
    EXPECT_TRUE(contents.value(QStringLiteral("Left")) == longText);
    EXPECT_EQ(contents.value(QStringLiteral("Typed")), QStringLiteral("typed just before quitting"));
}

// On a full disk the editor of a note whose edits wait for room says so, also when another
// record's save failed first (the store's reason is the same, "the disk is full", and its text
// does not change); the editor of a note never edited says nothing. Once there is room the
// words go.
TEST(NoteEditor, AFullDiskIsNamedByTheEditorOfEachNoteWhoseEditsWaitAndNoOther)
{
    EditorFixture fixture;
    auto plan = fixture.note(QStringLiteral("Plan"), QStringLiteral("first line"));
    auto ideas = fixture.note(QStringLiteral("Ideas"), QStringLiteral("a few"));
    auto untouched = fixture.note(QStringLiteral("Untouched"), QStringLiteral("as it was"));
    const auto planEditor = fixture.editor(*plan);
    const auto untouchedEditor = fixture.editor(*untouched);
    // The edit of the ideas note goes straight to its record with no editor to schedule a save, so
    // the context's autosave has to pick it up.
    fixture.context().setAutosaveEnabled(true);
    FullStore full(fixture.models.store->container());
    // 84,000 characters, since a short edit might still fit into pages the database file already
    // has.
    const QString pasted = QStringLiteral("the rest of the plan ").repeated(4000);

    // Another record's edit fails first.
    QSignalSpy autosaveFailed(&fixture.context(), &DataContext::autosaveFailed);
    ideas->setContent(pasted);
    ASSERT_TRUE(autosaveFailed.wait(20000));
    ASSERT_EQ(fixture.context().saveError(), QStringLiteral("the disk is full"));
    // The context already reports an error, but nothing of the plan note is waiting, so its editor
    // stays silent.
    EXPECT_EQ(planEditor->saveErrorText(), QString());

    // The wait below asks for the signal as well as the text. The store's error reads the same
    // before and after this edit, so an editor that only followed changes of that text would never
    // tell its view to read again.
    QSignalSpy planShown(planEditor.get(), &MacNoteDetailViewModel::saveErrorChanged);
    planEditor->setContent(QStringLiteral("first line\n") + pasted);
    ASSERT_TRUE(waitUntil([&] { return planShown.count() > 0 && !planEditor->saveErrorText().isEmpty(); }, 20000))
        << "told after the save that followed the typing failed";
    EXPECT_EQ(planEditor->saveErrorText(), QStringLiteral("Your latest changes could not be saved: the disk is full. They "
                                                          "stay here, and Tanvo saves them as soon as it can."));
    EXPECT_EQ(untouchedEditor->saveErrorText(), QString()) << "nothing of this note waits";

    full.makeRoom();
    // Nothing in the test asks for another save; the context's own retry has to come round, and it
    // gets ten intervals to do so.
    ASSERT_TRUE(waitUntil([&] { return planEditor->saveErrorText().isEmpty(); }, 10 * DataContext::saveRetryIntervalMs));
    // The ideas note's edit has been written too, not only the one whose editor was watched.
    EXPECT_FALSE(fixture.context().hasChanges());
}

TEST(NoteEditor, AnEmptiedBodyLeavesTheSearchIndex)
{
    EditorFixture fixture;
    auto note = fixture.note(QStringLiteral("Salary"), QStringLiteral("Raise to 95k in March."));
    QCoro::waitFor(fixture.noteService.indexNote(note));
    // Makes sure there is something to remove, as the final check would otherwise pass for a note
    // that was never indexed.
    ASSERT_FALSE(fixture.documentsOf(*note).isEmpty());
    auto editor = fixture.editor(*note);
    editor->setContent(QString());
    // Saves without the pause. The index is checked straight after with no wait, so the entries
    // have to be gone by the time this returns.
    editor->saveNow();
    EXPECT_TRUE(fixture.documentsOf(*note).isEmpty());
}

TEST(NoteEditor, MetaRowShowsTheVoiceMarkAlsoForTheOlderSingleRecording)
{
    EditorFixture fixture;
    auto legacy = fixture.note(QStringLiteral("Voice"), QString());
    // The recording sits in the record's own audio field, and that alone has to be enough for the
    // voice mark.
    legacy->setAudioData(QByteArray("RIFF"));
    fixture.context().save();
    auto plain = fixture.note(QStringLiteral("Plain"), QString());
    EXPECT_TRUE(fixture.editor(*legacy)->hasVoiceNote());
    EXPECT_FALSE(fixture.editor(*plain)->hasVoiceNote());
    EXPECT_EQ(fixture.editor(*plain)->wordCountText(), QStringLiteral("0 words"));
    EXPECT_FALSE(fixture.editor(*plain)->lastChangedText().isEmpty());
}

TEST(NoteEditor, LinksAreAClientAloneOrAProjectWithItsClient)
{
    EditorFixture fixture;
    auto acme = fixture.saved(Client::create(QStringLiteral("Acme"), QString(), QString(), QString()));
    // A client without a name, which the menus have to show by its address.
    auto mailOnly = fixture.saved(Client::create(QString(), QStringLiteral("ops@example.com"), QString(), QString()));
    // The project keeps its own copy of the client's name, here "Acme Corp" against "Acme" in the
    // client record. The difference lets the checks below tell which of the two was copied into
    // the note.
    auto launch = fixture.saved(Project::make(QUuid::createUuid(), QStringLiteral("Launch"), acme->id(), QStringLiteral("Acme Corp"),
                                              QStringLiteral("5856D6"), QStringLiteral("folder")));
    // Neither a name nor a client, for the cases where linking has nothing to copy.
    auto loose = fixture.saved(Project::make(QUuid::createUuid(), QString(), std::nullopt, QString(), QStringLiteral("5856D6"),
                                             QStringLiteral("folder")));
    auto note = fixture.note(QStringLiteral("Kickoff"), QStringLiteral("Agenda"));
    auto editor = fixture.editor(*note);
    EXPECT_FALSE(editor->hasLinks());
    EXPECT_EQ(editor->clientMenuLabel(), QStringLiteral("Link Client"));

    const auto optionNames = [](const QVariantList& options) {
        QStringList names;
        for (const QVariant& option : options)
            names.append(option.toMap().value("name").toString());
        return names;
    };
    // The records without a name come first, shown under the address or the placeholder. The look
    // at option 0 further down relies on this order.
    EXPECT_EQ(optionNames(editor->clientOptions()), (QStringList{"ops@example.com", "Acme"}));
    EXPECT_EQ(optionNames(editor->projectOptions()), (QStringList{"Untitled Project", "Launch"}));

    struct Expected {
        std::optional<QUuid> projectId;
        QString projectName;
        std::optional<QUuid> clientId;
        QString clientName;
    };
    // Compares all four link fields after each step, so a value left over from the previous link
    // shows up. It also requires that nothing is pending: unlike typed text, a link is saved at
    // once.
    const auto check = [&](const char* step, const Expected& expected) {
        SCOPED_TRACE(step);
        EXPECT_EQ(note->projectId(), expected.projectId);
        EXPECT_EQ(note->projectName(), expected.projectName);
        EXPECT_EQ(note->clientId(), expected.clientId);
        EXPECT_EQ(note->clientName(), expected.clientName);
        EXPECT_FALSE(fixture.context().hasChanges());
    };
    editor->selectProject(uuidText(launch->id()));
    // The client comes along with the project, under the name the project holds.
    check("project with a client", {launch->id(), "Launch", acme->id(), "Acme Corp"});
    EXPECT_TRUE(editor->hasLinks());
    // Re-indexed with the new links.
    EXPECT_TRUE(note->isIndexed());
    editor->selectClient(uuidText(acme->id()));
    // Chosen directly, the client is stored under the name in its own record, so "Acme Corp" turns
    // into "Acme".
    check("a client drops the project, also the project's own client", {std::nullopt, "", acme->id(), "Acme"});
    editor->selectProject(uuidText(launch->id()));
    // An empty id means no project. The client that came with the project stays, still under the
    // project's name for it.
    editor->selectProject(QString());
    check("no project keeps the client", {std::nullopt, "", acme->id(), "Acme Corp"});
    editor->selectProject(uuidText(loose->id()));
    // The note stores the empty project name as it is, not the "Untitled Project" shown in the
    // menu.
    check("a project without a client clears the client", {loose->id(), "", std::nullopt, ""});
    // With an empty stored name the label falls back to the text for no link, so the checkmark in
    // the options is what shows the project as chosen.
    EXPECT_EQ(editor->projectMenuLabel(), QStringLiteral("Link Project"));
    EXPECT_EQ(editor->projectOptions().value(0).toMap().value("symbol").toString(), QStringLiteral("checkmark"));
    editor->selectClient(uuidText(mailOnly->id()));
    check("a client shown by its address stores that text", {std::nullopt, "", mailOnly->id(), "ops@example.com"});
    EXPECT_EQ(editor->clientMenuLabel(), QStringLiteral("ops@example.com"));
    editor->clearLinks();
    check("clear links", {std::nullopt, "", std::nullopt, ""});
    EXPECT_FALSE(editor->hasLinks());
}

TEST(NoteEnhancement, TheAnswerWithoutItsReasoningReplacesTheBody)
{
    EditorFixture fixture;
    auto note = fixture.note(QStringLiteral("Standup"), QStringLiteral("  we ship friday maybe"));
    auto editor = fixture.editor(*note);
    EXPECT_TRUE(editor->canEnhance());
    // The scripted answer is queued before the run starts. It carries a reasoning block and loose
    // whitespace, neither of which may reach the note.
    fixture.models.script->push(QStringLiteral("<think>Fix the grammar.</think>\n  We ship on Friday, probably.  \n"));

    editor->enhance();
    // enhance() returns while the run is still going, so the state can be checked before any
    // answer has been applied.
    EXPECT_TRUE(editor->isEnhancing());
    EXPECT_FALSE(editor->canEnhance());
    // The run belongs to the note: a second editor sees it too and cannot start another.
    auto second = fixture.editor(*note);
    EXPECT_TRUE(second->isEnhancing());
    ASSERT_TRUE(waitUntil([&] { return !editor->isEnhancing(); }, 20000));
    EXPECT_EQ(note->content(), QStringLiteral("We ship on Friday, probably."));
    EXPECT_EQ(editor->content(), note->content());
    EXPECT_TRUE(editor->enhanceError().isEmpty());
    // By the time the run reports its end, the new body has been saved and indexed as well; none
    // of these checks waits any further.
    EXPECT_FALSE(fixture.context().hasChanges());
    EXPECT_TRUE(note->isIndexed());
    EXPECT_FALSE(fixture.documentsOf(*note).isEmpty());

    // One user message: the fixed instruction, two line feeds and the body as it was.
    const auto calls = fixture.models.script->calls();
    // Exactly one request was made, although two editors were open on the note.
    ASSERT_EQ(calls.size(), 1);
    ASSERT_EQ(calls[0].size(), 1);
    EXPECT_EQ(calls[0][0].role, LMMessage::Role::user);
    EXPECT_EQ(calls[0][0].content,
              QStringLiteral("Improve the following note. Fix grammar, improve clarity, and organize the content. Keep the same "
                             "meaning and tone. Return only the improved text:\n\n  we ship friday maybe"));
}

TEST(NoteEnhancement, FailuresLeaveTheBodyAndSaySoInTheEditor)
{
    EditorFixture fixture;
    auto note = fixture.note(QStringLiteral("Notes"), QStringLiteral("Original text"));
    auto editor = fixture.editor(*note);
    const QDateTime before = note->updatedAt();
    // Set up before the first run, so that each failure is found in the log as well as in the
    // editor.
    LogCapture log;

    // An answer starting with "!error:" makes the scripted engine fail with the rest as its
    // message. A reasoning block that is never closed swallows the whole answer and leaves no
    // text. The case that types during the run comes last because it changes the body and
    // updatedAt, which the other two compare with their starting values.
    const struct {
        const char* name;
        QString answer;
        bool editDuringRun;
        QString error;
    } cases[] = {
        {"the model fails", QStringLiteral("!error:cloud unreachable"), false, QStringLiteral("AI enhancement failed: cloud unreachable")},
        {"nothing visible", QStringLiteral("<think>only reasoning"), false,
         QStringLiteral("AI enhancement failed: the model returned no text.")},
        {"typed during the run", QStringLiteral("Rewritten"), true,
         QStringLiteral("The note changed while it was being enhanced, so the improved text was not applied.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.models.script->push(c.answer);
        const QString expectedBody = c.editDuringRun ? QStringLiteral("Original text, and more") : note->content();
        editor->enhance();
        // The edit follows enhance() directly, with no wait between them, so it lands while the
        // run is still open and the typed text has to win over the answer.
        if (c.editDuringRun)
            editor->setContent(expectedBody);
        ASSERT_TRUE(waitUntil([&] { return !editor->isEnhancing(); }, 20000));
        EXPECT_EQ(note->content(), expectedBody);
        EXPECT_EQ(editor->enhanceError(), c.error);
        EXPECT_TRUE(log.contains(c.error));
        // A failed run must not make the note look freshly edited. Typing does move the time, so
        // that case is left out.
        if (!c.editDuringRun)
            EXPECT_EQ(note->updatedAt(), before);
        // Clears the message so that the next case starts without one and cannot pass on an old
        // error.
        editor->dismissEnhanceError();
        EXPECT_TRUE(editor->enhanceError().isEmpty());
    }
}

// The test for an empty body is on its length, not its words: three spaces count as 0 words in the
// meta row but can still be enhanced.
TEST(NoteEnhancement, AnEmptyBodyCannotBeEnhancedButSpacesAre)
{
    EditorFixture fixture;
    auto empty = fixture.note(QStringLiteral("Empty"), QString());
    EXPECT_FALSE(fixture.editor(*empty)->canEnhance());
    auto spaces = fixture.note(QStringLiteral("Spaces"), QStringLiteral("   "));
    EXPECT_TRUE(fixture.editor(*spaces)->canEnhance());
}
