// The Notes section's QML views, loaded offscreen over a real store with no QML warning: the list
// with its badge, rows and chips, the editor of the clicked note, the context menu, the empty and
// no-match states, and a failed enhancement shown in the editor; written to the build folder's
// screenshots in light and dark.
#include "NotesFixture.h"
#include "meetings/MeetingViewFixture.h"

#include "platform/Ids.h"
#include "platform/SqliteDatabase.h"
#include "store/ModelContainer.h"
#include "views/notes/MacNoteDetailViewModel.h"
#include "views/notes/MacNoteListViewModel.h"
#include "views/shared/MacRichTextEditorModel.h"
#include "views/shared/SpellingService.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlExtensionPlugin>
#include <QQuickTextDocument>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>

Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_MeetingsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_NotesPlugin)

using namespace tanvo;
using namespace tanvo::test;

namespace {

struct ViewsFixture : NotesFixture {
    ViewsFixture() { boundTheme(); }
    void addNotes()
    {
        auto acme = client(QStringLiteral("Acme Industries"));
        auto launch = project(QStringLiteral("Q3 Launch"), acme);
        auto kickoff = note(QStringLiteral("Launch kickoff"),
                            QStringLiteral("Agreed the beta ships on the 14th.\nMarketing owns the announcement; engineering "
                                           "owns the release checklist and the rollback plan."),
                            0, {QStringLiteral("launch"), QStringLiteral("beta"), QStringLiteral("q3"), QStringLiteral("extra")});
        kickoff->assignProject(launch.get());
        kickoff->setIsFavorite(true);
        kickoff->setAudioData(QByteArray("RIFF"));
        kickoff->setAudioDuration(754);
        kickoff->setUpdatedAt(Dates::now().addSecs(-300));
        auto call = note(QStringLiteral("Call with Acme"), QStringLiteral("Pricing questions"), 90);
        call->assignClient(acme.get());
        call->setUpdatedAt(Dates::now().addDays(-1));
        note(QString(), QStringLiteral("   \n  "), 60 * 24 * 3);
        note(QStringLiteral("A very long title that goes on well past the width of the list column"), QString(), 60 * 24 * 30);
        context().save();
    }
};

void screenshot(QmlViewFixture& qml, const QString& name)
{
    // The pointer rests in an empty corner, so no tooltip of the last clicked button covers the picture.
    QTest::mouseMove(&qml.window, QPoint(qml.window.width() - 2, qml.window.height() - 2));
    QTest::qWait(700);
    const QImage image = qml.window.grabWindow();
    ASSERT_FALSE(image.isNull());
    const QString folder = qEnvironmentVariable("TANVO_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(folder + QStringLiteral("/notes-") + name + QStringLiteral(".png")));
}

void waitForFrame(QmlViewFixture& qml)
{
    qml.waitForFrame();
}

// The list over the fixture's four notes, laid out and drawn.
QQuickItem* loadList(QmlViewFixture& qml)
{
    QQuickItem* view = qml.load("import Tanvo.Views.Notes\nMacNoteListView {}");
    if (view && !waitUntil([&] { return visibleItems(view, "noteRow").size() == 4; }))
        return nullptr;
    qml.waitForFrame();
    return view;
}

// Opens the menu of a note menu button and answers its options once they take clicks.
QList<QQuickItem*> openMenuOptions(QmlViewFixture& qml, QQuickItem* button)
{
    qml.click(button);
    qml.waitForMenu(button, QStringLiteral("noteMenu"));
    QList<QQuickItem*> options;
    waitUntil([&] { return !(options = visibleItems(qml.window.contentItem(), "optionMenuItem")).isEmpty(); });
    return options;
}

MacNoteListViewModel* listModel(QQuickItem* view)
{
    return qvariant_cast<MacNoteListViewModel*>(view->property("viewModel"));
}

// The rows as the list draws them, top to bottom.
QList<QQuickItem*> rowsInOrder(QQuickItem* view)
{
    QList<QQuickItem*> rows = visibleItems(view, QStringLiteral("noteRow"));
    std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) { return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y(); });
    return rows;
}

QStringList rowTitles(QQuickItem* view)
{
    QStringList titles;
    for (QQuickItem* row : rowsInOrder(view))
        titles.append(visibleItem(row, QStringLiteral("rowTitle"))->property("text").toString());
    return titles;
}

QString textOf(QQuickItem* root, const char* name)
{
    QQuickItem* item = visibleItem(root, QString::fromLatin1(name));
    return item ? item->property("text").toString() : QStringLiteral("<absent>");
}

// A note of `words` words in paragraphs of 20 to 120 of them.
QString longNote(int words)
{
    static const char* const vocabulary[] = {"the", "team", "reviewed", "budget", "launch", "plan", "and", "agreed",
                                             "to", "follow", "up", "with", "customer", "about", "contract", "quarter"};
    QRandomGenerator random(11);
    QString text;
    int left = 20 + int(random.bounded(100));
    for (int i = 0; i < words; ++i) {
        text += QLatin1String(vocabulary[random.bounded(int(std::size(vocabulary)))]);
        text += --left == 0 ? QStringLiteral(".\n") : QStringLiteral(" ");
        if (left == 0)
            left = 20 + int(random.bounded(100));
    }
    return text;
}

// A note editor of `note`.
QByteArray editorSource(const MosswickNote& note)
{
    return "import Tanvo.Views.Notes\nMacNoteDetailView { noteID: \"" + uuidText(note.id()).toUtf8() + "\" }";
}

// The body editor of a note editor, as the user meets it.
struct NoteBody {
    QQuickItem* editor = nullptr;
    QQuickItem* area = nullptr;
    MacRichTextEditorModel* model = nullptr;

    explicit NoteBody(QQuickItem* view)
        : editor(visibleItem(view, "noteBodyEditor")), area(editor ? visibleItem(editor, "editorArea") : nullptr),
          model(editor ? editor->property("model").value<MacRichTextEditorModel*>() : nullptr)
    {
    }
    QString shownText() const { return area->property("textDocument").value<QQuickTextDocument*>()->textDocument()->toPlainText(); }
    // Whether the editor shows `text` whole and takes typing.
    bool shows(const QString& text) const { return !model->isLoading() && shownText() == text && !area->property("readOnly").toBool(); }
    // Its window made active and its text area focused, to take the keys typed (false: the
    // window did not become active).
    bool takeKeys(QQuickWindow& window) const
    {
        window.requestActivate();
        if (!QTest::qWaitForWindowActive(&window, 2000))
            return false;
        area->forceActiveFocus();
        return true;
    }
};

// The body of the note titled `title` as stored in the store file.
QString storedContent(NotesFixture& fixture, const QString& title)
{
    auto stored = fixture.controller->container().database().prepare(
        QStringLiteral("SELECT ") + ModelContainer::columnName(QStringLiteral("content")) + QStringLiteral(" FROM ")
        + ModelContainer::tableName(MosswickNote::schema()) + QStringLiteral(" WHERE ")
        + ModelContainer::columnName(QStringLiteral("title")) + QStringLiteral(" = ?"));
    stored.bindText(1, title);
    return stored.step() ? stored.columnText(0) : QStringLiteral("<absent>");
}

}  // namespace

TEST(NoteDetailView, ALongNoteOpensInPiecesAndIsEditedUndoneSavedAndReopenedExactly)
{
    // A note of 20,000 words goes into the editor a piece a frame, nothing written back while
    // it does; then a character typed in its middle, undone, another typed, saved: the note
    // opened again shows exactly that text. The same text pasted into an empty note goes in in
    // pieces too and is one step of undo.
    ViewsFixture fixture;
    const QString text = longNote(20'000);
    auto record = fixture.note(QStringLiteral("Long"), text, 60);
    const QDateTime changed = record->updatedAt();
    const QByteArray source = editorSource(*record);
    QString expected = text;
    {
        QmlViewFixture qml;
        QQuickItem* view = qml.load(source);
        ASSERT_TRUE(view);
        NoteBody body(view);
        ASSERT_TRUE(body.model);
        EXPECT_TRUE(body.model->isLoading()) << "a long note goes in in pieces";
        EXPECT_LT(body.shownText().size(), text.size());
        ASSERT_TRUE(waitUntil([&] { return body.shows(text); }, 60000));
        EXPECT_EQ(record->updatedAt(), changed) << "opening a note is no change of it";
        EXPECT_EQ(storedContent(fixture, QStringLiteral("Long")), text);

        ASSERT_TRUE(body.takeKeys(qml.window));
        const int middle = int(text.indexOf(u' ', text.size() / 2)) + 1;
        body.area->setProperty("cursorPosition", middle);
        typeText(qml.window, QStringLiteral("X"));
        ASSERT_TRUE(waitUntil([&] { return body.editor->property("text").toString() == QString(text).insert(middle, u'X'); }));
        QTest::keyClick(&qml.window, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(waitUntil([&] { return body.editor->property("text").toString() == text; })) << "undone";
        typeText(qml.window, QStringLiteral("Y"));
        expected.insert(middle, u'Y');
        ASSERT_TRUE(waitUntil([&] { return storedContent(fixture, QStringLiteral("Long")) == expected; })) << "saved";
        EXPECT_GT(record->updatedAt(), changed);
        delete view;
    }
    {
        QmlViewFixture qml;
        QQuickItem* view = qml.load(source);
        ASSERT_TRUE(view);
        NoteBody body(view);
        ASSERT_TRUE(body.model);
        ASSERT_TRUE(waitUntil([&] { return body.shows(expected); }, 60000)) << "reopened exactly";
        delete view;
    }

    auto empty = fixture.note(QStringLiteral("Pasted"), QString(), 30);
    QmlViewFixture qml;
    QQuickItem* view = qml.load(editorSource(*empty));
    ASSERT_TRUE(view);
    NoteBody body(view);
    ASSERT_TRUE(body.model);
    ASSERT_TRUE(body.takeKeys(qml.window));
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(&qml.window, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(body.model->isLoading()) << "a long paste goes in in pieces";
    EXPECT_TRUE(body.area->property("readOnly").toBool()) << "and takes no typing meanwhile";
    ASSERT_TRUE(waitUntil([&] { return body.shows(text); }, 60000));
    EXPECT_EQ(body.area->property("cursorPosition").toInt(), text.size()) << "the caret after the paste";
    ASSERT_TRUE(waitUntil([&] { return storedContent(fixture, QStringLiteral("Pasted")) == text; }));
    QTest::keyClick(&qml.window, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return body.shows(QString()); })) << "the paste is one step of undo";
    ASSERT_TRUE(waitUntil([&] { return storedContent(fixture, QStringLiteral("Pasted")).isEmpty(); }));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
    delete view;
}

// The whole of a long note typed over (Ctrl+A, a word) and undone with one Ctrl+Z: the note
// is saved with its whole text again, its misspelt words marked. Left right after an edit (before
// typing pauses), the editor keeps the edit: the note reopened shows it, its words marked.
TEST(NoteDetailView, ALongNoteTypedOverUndoneAndLeftKeepsItsTextAndMarks)
{
    ViewsFixture fixture;
    const QString text = QStringLiteral("We recieve it.\n") + longNote(20'000);
    auto record = fixture.note(QStringLiteral("Long"), text, 60);
    const QByteArray source = editorSource(*record);
    const int misspelt = 4;
    QString expected = text;
    {
        QmlViewFixture qml;
        QQuickItem* view = qml.load(source);
        ASSERT_TRUE(view);
        NoteBody body(view);
        ASSERT_TRUE(body.model);
        ASSERT_TRUE(waitUntil([&] { return body.shows(text); }, 60000));
        ASSERT_TRUE(waitUntil([] { return SpellingService::shared().isReady(); }, 10000));
        ASSERT_TRUE(body.takeKeys(qml.window));

        QTest::keyClick(&qml.window, Qt::Key_A, Qt::ControlModifier);
        typeText(qml.window, QStringLiteral("word"));
        ASSERT_TRUE(waitUntil([&] { return storedContent(fixture, QStringLiteral("Long")) == QStringLiteral("word"); })) << "saved";
        QTest::keyClick(&qml.window, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(waitUntil([&] { return body.shows(text); }, 60000)) << "one Ctrl+Z brings the whole note back";
        ASSERT_TRUE(waitUntil([&] { return storedContent(fixture, QStringLiteral("Long")) == text; })) << "and it is saved";
        body.area->setProperty("cursorPosition", 0);
        EXPECT_TRUE(waitUntil([&] { return body.model->isMisspeltAt(misspelt); }));
        EXPECT_TRUE(waitUntil([&] { return !body.model->misspeltMarks().isEmpty(); })) << "its misspelt word is marked";

        // An edit, then the editor goes at once.
        const int middle = int(text.indexOf(u' ', text.size() / 2)) + 1;
        body.area->setProperty("cursorPosition", middle);
        typeText(qml.window, QStringLiteral("Z"));
        expected.insert(middle, u'Z');
        ASSERT_TRUE(waitUntil([&] { return body.editor->property("text").toString() == expected; }));
        delete view;
    }
    // The editor's last save goes to the store's writer thread as the editor goes.
    EXPECT_TRUE(waitUntil([&] { return storedContent(fixture, QStringLiteral("Long")) == expected; })) << "saved as the editor went";
    QmlViewFixture qml;
    QQuickItem* view = qml.load(source);
    ASSERT_TRUE(view);
    NoteBody body(view);
    ASSERT_TRUE(body.model);
    ASSERT_TRUE(waitUntil([&] { return body.shows(expected); }, 60000)) << "reopened with the edit";
    EXPECT_TRUE(waitUntil([&] { return !body.model->misspeltMarks().isEmpty(); })) << "and its marks";
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
    delete view;
}

TEST(NoteListView, RowsChipsAndTheEditorOfTheClickedNote)
{
    ViewsFixture fixture;
    fixture.addNotes();
    QmlViewFixture qml;
    QQuickItem* view = qml.load("import Tanvo.Views.Notes\nMacNoteListView {}");
    ASSERT_TRUE(view);
    ASSERT_TRUE(waitUntil([&] { return visibleItems(view, "noteRow").size() == 4; }));
    waitForFrame(qml);

    EXPECT_EQ(textOf(view, "notesTitle"), QStringLiteral("Notes"));
    EXPECT_EQ(textOf(view, "noteCount"), QStringLiteral("4"));
    EXPECT_EQ(rowTitles(view).mid(0, 3),
              (QStringList{"Launch kickoff", "Call with Acme", "Untitled Note"}));
    QQuickItem* first = rowsInOrder(view).value(0);
    EXPECT_TRUE(visibleItem(first, "favoriteStar"));
    EXPECT_TRUE(visibleItem(first, "voiceMark"));
    EXPECT_EQ(textOf(first, "rowDuration"), QStringLiteral("12m"));
    EXPECT_EQ(texts(visibleItems(first, "chipText")), (QStringList{"Acme Industries", "Q3 Launch", "#launch", "#beta", "#q3"}));
    EXPECT_TRUE(textOf(first, "rowPreview").startsWith(QStringLiteral("Agreed the beta ships on the 14th. Marketing")));
    // A body of blanks has no preview line; a note without chips has no chip line.
    QQuickItem* blank = rowsInOrder(view).value(2);
    EXPECT_FALSE(visibleItem(blank, "rowPreview"));
    EXPECT_FALSE(visibleItem(blank, "chipRow"));
    EXPECT_TRUE(visibleItem(view, "noNoteSelected"));
    EXPECT_EQ(textOf(view, "unavailableTitle"), QStringLiteral("No Note Selected"));

    qml.click(first);
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, "noteDetailView") != nullptr; }));
    EXPECT_EQ(textOf(view, "noteTitleField"), QStringLiteral("Launch kickoff"));
    EXPECT_EQ(textOf(view, "wordCountText"), QStringLiteral("19 words"));
    EXPECT_TRUE(visibleItem(view, "voiceNoteLabel"));
    EXPECT_EQ(textOf(visibleItem(view, "clientLinkMenu"), "menuButtonLabel"), QStringLiteral("Acme Industries"));
    EXPECT_EQ(textOf(visibleItem(view, "projectLinkMenu"), "menuButtonLabel"), QStringLiteral("Q3 Launch"));
    EXPECT_TRUE(visibleItem(view, "clearLinksButton"));
    EXPECT_TRUE(first->property("isSelected").toBool());
    screenshot(qml, QStringLiteral("list-and-editor"));
    boundTheme().setSystemColorScheme(1);
    screenshot(qml, QStringLiteral("list-and-editor-dark"));
    boundTheme().setSystemColorScheme(0);

    // Typing in the body goes into the note; choosing another note saves it and builds a new editor.
    QQuickItem* area = visibleItem(view, "editorArea");
    ASSERT_TRUE(area);
    area->setProperty("text", QStringLiteral("Rewritten body"));
    auto* model = listModel(view);
    const auto typedInto = fixture.context().fetch<MosswickNote>(FetchDescriptor().whereEqual(QStringLiteral("id"), model->notes().value(0).id));
    ASSERT_EQ(typedInto.size(), 1);
    EXPECT_EQ(typedInto.first()->content(), QStringLiteral("Rewritten body"));
    QQuickItem* editor = visibleItem(view, "noteDetailView");
    QSignalSpy gone(editor, &QObject::destroyed);
    qml.click(rowsInOrder(view).value(1));
    ASSERT_TRUE(waitUntil([&] { return gone.count() == 1; }));
    // Written on the store's writer thread.
    EXPECT_TRUE(waitUntil([&] { return !fixture.context().hasChanges(); }));
    EXPECT_EQ(textOf(view, "noteTitleField"), QStringLiteral("Call with Acme"));
    EXPECT_FALSE(visibleItem(view, "voiceNoteLabel"));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
    delete view;
}

TEST(NoteListView, ContextMenuFiltersAndNoMatches)
{
    ViewsFixture fixture;
    fixture.addNotes();
    QmlViewFixture qml;
    QQuickItem* view = loadList(qml);
    ASSERT_TRUE(view);
    auto* model = listModel(view);
    EXPECT_FALSE(visibleItem(view, "clearNoteFilters"));

    qml.click(rowsInOrder(view).value(1), Qt::RightButton);
    QQuickItem* duplicate = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (duplicate = visibleItem(qml.window.contentItem(), "duplicateMenuItem")) != nullptr; }));
    EXPECT_EQ(visibleItem(qml.window.contentItem(), "favoriteMenuItem")->property("text").toString(), QStringLiteral("Favorite"));
    screenshot(qml, QStringLiteral("row-menu"));
    qml.click(duplicate);
    ASSERT_TRUE(waitUntil([&] { return model->noteCount() == 5; }));
    ASSERT_TRUE(waitUntil([&] { return rowTitles(view).value(0) == QStringLiteral("Call with Acme (Copy)"); }));

    // The client menu lists the one client with notes; choosing it filters and shows the clear button.
    QQuickItem* clientMenu = visibleItem(view, "clientFilterMenu");
    ASSERT_TRUE(clientMenu);
    const QList<QQuickItem*> options = openMenuOptions(qml, clientMenu);
    EXPECT_EQ(options.size(), 1);
    qml.click(options.value(0));
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, "clearNoteFilters") != nullptr; }));
    EXPECT_EQ(textOf(visibleItem(view, "clientFilterMenu"), "menuButtonLabel"), QStringLiteral("Acme Industries"));
    EXPECT_EQ(visibleItems(view, "noteRow").size(), 3);

    QQuickItem* search = visibleItem(view, "searchInput");
    ASSERT_TRUE(search);
    search->setProperty("text", QStringLiteral("zebra"));
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, "noMatchesState") != nullptr; }));
    EXPECT_TRUE(visibleItems(view, "noteRow").isEmpty());
    screenshot(qml, QStringLiteral("no-matches"));
    qml.click(visibleItem(view, "clearNoteFilters"));
    EXPECT_FALSE(model->hasFilter());
    EXPECT_EQ(model->searchText(), QStringLiteral("zebra"));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
    delete view;
}

TEST(NoteListView, EmptyStoreOffersTheFirstNoteAndAFailedEnhancementSaysSo)
{
    ViewsFixture fixture;
    QmlViewFixture qml;
    QQuickItem* view = qml.load("import Tanvo.Views.Notes\nMacNoteListView {}");
    ASSERT_TRUE(view);
    EXPECT_FALSE(visibleItem(view, "noteCountBadge"));
    QQuickItem* empty = visibleItem(view, "noNotesState");
    ASSERT_TRUE(empty);
    EXPECT_EQ(textOf(empty, "emptyStateTitle"), QStringLiteral("No Notes Yet"));
    ASSERT_TRUE(waitUntil([&] { return empty->property("appeared").toBool(); }));
    screenshot(qml, QStringLiteral("empty"));

    qml.click(visibleItem(empty, "emptyStateButton"));
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, "noteDetailView") != nullptr; }));
    EXPECT_EQ(fixture.storedNoteCount(), 1);
    EXPECT_EQ(textOf(view, "noteTitleField"), QStringLiteral("Untitled Note"));
    EXPECT_FALSE(visibleItem(view, "enhanceButton")->isEnabled());
    EXPECT_FALSE(visibleItem(view, "clearLinksButton"));

    // No model on this machine: the enhancement fails and the editor says why.
    auto* editor = qvariant_cast<MacNoteDetailViewModel*>(visibleItem(view, "noteDetailView")->property("viewModel"));
    ASSERT_TRUE(editor);
    editor->setContent(QStringLiteral("draft of the plan"));
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, "enhanceButton")->isEnabled(); }));
    qml.click(visibleItem(view, "enhanceButton"));
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, "enhanceErrorBanner") != nullptr; }, 20000));
    EXPECT_TRUE(textOf(view, "enhanceErrorText").startsWith(QStringLiteral("AI enhancement failed: ")));
    EXPECT_EQ(editor->content(), QStringLiteral("draft of the plan"));
    screenshot(qml, QStringLiteral("enhancement-failed"));
    qml.click(visibleItem(view, "dismissEnhanceError"));
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, "enhanceErrorBanner") == nullptr; }));

    qml.click(visibleItem(view, "exportButton"));
    ASSERT_TRUE(waitUntil([&] { return visibleItem(qml.window.contentItem(), "shareItem") != nullptr; }));
    EXPECT_EQ(texts(visibleItems(qml.window.contentItem(), "menuItemText")),
              (QStringList{"Export as PDF", "Export as Markdown", "Share..."}));
    QTest::keyClick(&qml.window, Qt::Key_Escape);
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
    delete view;
}

// Linking a note to a client from the editor's menu closes the menu with the choice (the choice
// moves the checkmark, which rebuilds the menu's items).
TEST(NoteDetailView, TheLinkClientMenuClosesWithTheChoice)
{
    ViewsFixture fixture;
    fixture.addNotes();
    QmlViewFixture qml;
    QQuickItem* view = loadList(qml);
    ASSERT_TRUE(view);
    qml.click(rowsInOrder(view).value(2));
    QQuickItem* linkMenu = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (linkMenu = visibleItem(view, "clientLinkMenu")) != nullptr; }));
    waitForFrame(qml);
    const QList<QQuickItem*> options = openMenuOptions(qml, linkMenu);
    ASSERT_FALSE(options.isEmpty());
    qml.click(options.value(0));
    ASSERT_TRUE(waitUntil([&] { return textOf(visibleItem(view, "clientLinkMenu"), "menuButtonLabel") == QStringLiteral("Acme Industries"); }));
    EXPECT_TRUE(waitUntil([&] { return visibleItems(qml.window.contentItem(), "optionMenuItem").isEmpty(); })) << "the menu closed";
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
    delete view;
}

// The top note of the list, open in the editor with a change not yet saved: its context menu
// takes the mouse (the save that the editor's losing focus to the menu brings rebuilds the
// row under the menu), and Delete removes that note.
TEST(NoteListView, TheTopNotesMenuTakesTheMouseWhileItsEditorSaves)
{
    ViewsFixture fixture;
    fixture.addNotes();
    QmlViewFixture qml;
    QQuickItem* view = loadList(qml);
    ASSERT_TRUE(view);
    auto* model = listModel(view);
    QQuickItem* top = rowsInOrder(view).value(0);
    qml.click(top);
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, "editorArea") != nullptr; }));
    QQuickItem* area = visibleItem(view, "editorArea");
    area->forceActiveFocus();
    area->setProperty("text", QStringLiteral("A change the editor saves when it loses the focus"));
    waitForFrame(qml);

    qml.click(rowsInOrder(view).value(0), Qt::RightButton);
    QQuickItem* remove = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        QObject* menu = view->findChild<QObject*>(QStringLiteral("noteRowMenu"));
        return menu && menu->property("opened").toBool() && (remove = visibleItem(qml.window.contentItem(), "deleteMenuItem")) != nullptr;
    }));
    ASSERT_TRUE(waitUntil([&] { return !fixture.context().hasChanges(); })) << "the editor saved its change";
    waitForFrame(qml);
    qml.click(remove);
    ASSERT_TRUE(waitUntil([&] { return model->noteCount() == 3; }));
    EXPECT_FALSE(rowTitles(view).contains(QStringLiteral("Launch kickoff")));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
    delete view;
}

TEST(NoteDetailView, AFullDiskIsNamedWhereTheUserTypesAndTheTextIsSavedOnceThereIsRoom)
{
    ViewsFixture fixture;
    // The application saves on its own, on the store's writer thread too: a store that refuses
    // every change of a note, whichever connection writes it, stands for a full disk.
    fixture.context().setAutosaveEnabled(true);
    auto plan = fixture.note(QStringLiteral("Plan"), QStringLiteral("first line"));
    SqliteDatabase& database = fixture.controller->container().database();
    database.execute(QStringLiteral("CREATE TRIGGER full_disk BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, 'the disk is full'); END")
                         .arg(ModelContainer::tableName(MosswickNote::schema())));

    QmlViewFixture qml;
    QQuickItem* view = qml.load(editorSource(*plan));
    ASSERT_TRUE(view);
    auto* editor = qvariant_cast<MacNoteDetailViewModel*>(view->property("viewModel"));
    ASSERT_TRUE(editor);
    QQuickItem* body = visibleItem(view, "noteBodyEditor");
    ASSERT_TRUE(body);
    const QString typed = QStringLiteral("first line\n") + QString(QStringLiteral("the rest of the plan ")).repeated(4000);
    body->setProperty("text", typed);
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, "saveErrorBanner") != nullptr; }, 5000));
    EXPECT_EQ(textOf(view, "saveErrorText"),
              QStringLiteral("Your latest changes could not be saved: the disk is full. They stay here, and Tanvo saves "
                             "them as soon as it can."));
    EXPECT_EQ(body->property("text").toString(), typed) << "the editor keeps what was typed";
    screenshot(qml, QStringLiteral("save-failed"));

    // Room again: saved without another keystroke, and the banner goes.
    database.execute(QStringLiteral("DROP TRIGGER full_disk"));
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, "saveErrorBanner") == nullptr; }, 4 * DataContext::saveRetryIntervalMs));
    EXPECT_FALSE(fixture.context().hasChanges());
    auto stored = database.prepare(QStringLiteral("SELECT count(*) FROM ") + ModelContainer::tableName(MosswickNote::schema())
                                   + QStringLiteral(" WHERE ") + ModelContainer::columnName(QStringLiteral("content")) + QStringLiteral(" = ?"));
    stored.bindText(1, typed);
    ASSERT_TRUE(stored.step());
    EXPECT_EQ(stored.columnInt(0), 1);
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
    delete view;
}
