// The co-pilot window: the view models of the shell and of every tab over the real service,
// and every QML view loaded offscreen without a warning. A screenshot of the window with a live
// transcript, marks and a fact check is written to the build folder for review.

#include "CopilotTestSupport.h"

#include "integrations/copilot/CopilotTabModels.h"
#include "integrations/copilot/MacCopilotWindowModel.h"
#include "models/CustomPersona.h"
#include "models/Project.h"
#include "platform/AppNotificationCenter.h"

#include <QAbstractItemModelTester>
#include <QDesktopServices>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

// Statically linked QML plugins need a reference from the program. Without these lines the linker
// may drop them, and the QML imports of their modules would then fail when the window is loaded.
Q_IMPORT_QML_PLUGIN(Tanvo_CopilotPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)

using namespace tanvo;
using tanvo::test::CopilotFixture;
using tanvo::test::run;

namespace {

// A Qt message handler is a plain function and can carry no state of its own, so the list lives
// here, shared by the handler and the window tests. It outlasts a single test, which is why
// WindowFixture clears it.
QStringList& warnings()
{
    static QStringList list;
    return list;
}

// While installed, this takes the place of Qt's own output, so the kept messages are not printed.
// The window tests therefore stream the list into their failure text.
void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        warnings().append(message);
}

// A role that a row does not have reads as an empty string, so a mistyped role shows up as a list
// of the right length with blank values.
QStringList columnOf(const CopilotListModel& model, const char* role)
{
    QStringList values;
    for (const QVariantMap& row : model.rows())
        values << row.value(QString::fromLatin1(role)).toString();
    return values;
}

// Receives the URLs the views open.
class UrlSink : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices finds this by its name, "open", through the meta-object system, so it has
    // to remain a slot, and renaming it means changing the setUrlHandler calls as well.
    void open(const QUrl& url) { opened << url; }
};

// Runs the action and returns the meeting navigations posted meanwhile. Only posts delivered
// before the action returns are counted; one that arrived later through the event loop would be
// missed.
QList<QVariantMap> navigations(AppNotificationCenter& center, std::function<void()> action)
{
    QList<QVariantMap> posted;
    const auto token = center.addObserver(QString::fromLatin1(AppNotificationCenter::macNavigateToMeeting), &center,
                                          [&posted](const QVariantMap& info) { posted << info; });
    action();
    // The observer writes into a local list, so it has to go before this function returns, or a
    // later post would write to a list that no longer exists.
    center.removeObserver(token);
    return posted;
}

}  // namespace

// --- Shell ------------------------------------------------------------------------------------

TEST(CopilotWindowModel, StatusLineFollowsTheRecordingCopy)
{
    CopilotFixture fixture;
    MacCopilotWindowModel shell(*fixture.copilot, nullptr);
    EXPECT_EQ(shell.statusLine(), QStringLiteral("Idle — start a recording to wake the co-pilot"));
    EXPECT_EQ(shell.indicatorSymbol(), QStringLiteral("waveform.slash"));
    EXPECT_FALSE(shell.property("markEnabled").toBool());

    // These are plain fields of the fake capture and announce nothing, so the shell learns of the
    // change when its copy is next refreshed. That refresh needs the event loop, which runs inside
    // wait(), so the spy created two lines below cannot miss it.
    fixture.capture.capturing = true;
    fixture.capture.seconds = 3.7;
    QSignalSpy status(&shell, &MacCopilotWindowModel::statusLineChanged);
    ASSERT_TRUE(status.wait(10000));  // the copy refreshes every 0.5 s, later on a loaded machine
    EXPECT_EQ(shell.statusLine(), QStringLiteral("Recording · 0:03"));

    // Once a meeting is followed, its title takes the place of the word "Recording" in the status
    // line.
    fixture.copilot->start(fixture.models.insertMeeting(QStringLiteral("Weekly sync"), QString()));
    fixture.capture.seconds = 61 * 60 + 1;
    // Refreshes the copy at once instead of waiting for the timer. 61 * 60 + 1 seconds then reads
    // 61:01, with no hours part.
    shell.capture()->syncFromCapture();
    EXPECT_EQ(shell.statusLine(), QStringLiteral("Weekly sync · 61:01"));
    shell.addMark();
    ASSERT_EQ(fixture.copilot->marks().size(), 1);
    EXPECT_TRUE(fixture.copilot->marks().first().note.isEmpty());
}

TEST(CopilotWindowModel, PersonaPickerShowsTheActiveOrAutomaticChoice)
{
    CopilotFixture fixture;
    {
        // This shell lives in its own block, so it is gone before a persona is stored and shows
        // the picker's state with none.
        MacCopilotWindowModel empty(*fixture.copilot, nullptr);
        EXPECT_FALSE(empty.showsPersonaPicker());
    }
    auto sales = CustomPersona::make(QStringLiteral("Sales"), {}, QStringLiteral("💼"), QStringLiteral("#6366F1"), {}, {}, {},
                                     std::nullopt, true, 0, QStringLiteral("acme"));
    fixture.models.context().insert(sales);
    fixture.models.context().save();
    MacCopilotWindowModel shell(*fixture.copilot, nullptr);
    ASSERT_TRUE(shell.showsPersonaPicker());
    // A stored persona makes the picker appear but is not active yet. The general label stays
    // until a meeting is followed, and then the entry itself says "auto ✓".
    EXPECT_EQ(shell.personaLabel(), QStringLiteral("Persona"));
    EXPECT_EQ(shell.personaHelpText(), QStringLiteral("Put the co-pilot into a persona (Settings → Personas to add more)"));

    fixture.followNewMeeting(QStringLiteral("Acme renewal"));
    EXPECT_TRUE(shell.isPersonaAutoSelected());
    EXPECT_EQ(columnOf(*shell.personaEntries(), "label"), QStringList{QStringLiteral("💼 Sales auto ✓")});
    EXPECT_TRUE(shell.personaHelpText().startsWith(QStringLiteral("Auto-selected 'Sales'")));
    const QString salesID = shell.personaEntries()->rows().first().value(QStringLiteral("rowId")).toString();
    // Choosing the persona that was already selected automatically does not turn it into a manual
    // choice, so the flag stays true. An empty id, two lines below, clears the persona.
    shell.choosePersona(salesID);
    EXPECT_TRUE(shell.isPersonaAutoSelected());
    shell.choosePersona(QString());
    EXPECT_FALSE(shell.hasActivePersona());

    // Deleting the active persona clears it with its stored choice.
    shell.choosePersona(salesID);
    fixture.models.context().remove(sales);
    fixture.models.context().save();
    // Sales was the single persona in the store, so its removal empties three places: the
    // service's active persona, the picker and the id kept in the defaults.
    EXPECT_FALSE(fixture.copilot->activePersona());
    EXPECT_FALSE(shell.showsPersonaPicker());
    EXPECT_FALSE(fixture.models.defaults->contains(MacCopilotService::activePersonaIDKey));
}

// --- Tabs -------------------------------------------------------------------------------------

TEST(CopilotTabs, AskSendsTrimmedQuestionsOnlyWhenIdle)
{
    CopilotFixture fixture;
    CopilotAskTabModel ask(*fixture.copilot, nullptr);
    EXPECT_FALSE(ask.canSend(QStringLiteral(" \n ")));
    EXPECT_FALSE(ask.send(QStringLiteral(" \n ")));
    QSignalSpy newest(&ask, &CopilotAskTabModel::newestExchangeChanged);
    // The scripted answer has to be queued before send(), so that it is there when the request
    // asks the model for one.
    fixture.models.script->push(QStringLiteral("Answer **bold**"));
    ASSERT_TRUE(ask.send(QStringLiteral("  What now?  ")));
    EXPECT_EQ(newest.count(), 1);
    // The event loop has not run since send(), so the answer cannot have arrived and the exchange
    // still shows its first state. The refusals below depend on that too.
    EXPECT_EQ(columnOf(*ask.exchanges(), "answerState"), QStringList{QStringLiteral("searching")});
    EXPECT_EQ(ask.sendSymbol(), QStringLiteral("stop.fill"));
    EXPECT_FALSE(ask.canSend(QStringLiteral("Another")));
    EXPECT_FALSE(ask.send(QStringLiteral("Another")));
    // Created after send(), so the change to answering is already past and the first signal this
    // spy can see is the end of the answer.
    QSignalSpy answering(&ask, &CopilotAskTabModel::isAnsweringChanged);
    ASSERT_TRUE(answering.wait(5000));
    // One row proves two things: the question was trimmed before it was stored, and the refused
    // "Another" left no exchange behind.
    EXPECT_EQ(columnOf(*ask.exchanges(), "question"), QStringList{QStringLiteral("What now?")});
    EXPECT_EQ(columnOf(*ask.exchanges(), "answer"), QStringList{QStringLiteral("Answer **bold**")});
    EXPECT_TRUE(ask.canSend(QStringLiteral("Another")));
}

TEST(CopilotTabs, MarksEditAndDeleteKeepTheOtherRows)
{
    CopilotFixture fixture;
    fixture.followNewMeeting();
    // A mark takes the time the fake capture shows when it is added, so the seconds are set first.
    // The labels below cut the fraction: 65.9 reads 1:05.
    for (double seconds : {5.0, 65.9, 3725.0}) {
        fixture.capture.seconds = seconds;
        fixture.copilot->addMark(QString());
    }
    CopilotMarksTabModel marks(*fixture.copilot, nullptr);
    EXPECT_EQ(columnOf(*marks.marks(), "timeLabel"), (QStringList{QStringLiteral("0:05"), QStringLiteral("1:05"), QStringLiteral("62:05")}));
    const QStringList ids = columnOf(*marks.marks(), "rowId");
    // The model is already filled here, so the spies count nothing but the edits and the deletion
    // that follow.
    QSignalSpy removed(marks.marks(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(marks.marks(), &QAbstractItemModel::modelReset);
    // Three updates in a row stand for someone typing into the note. A model reset would make a
    // view rebuild its rows, and the field being typed in would lose its focus, so the reset count
    // must stay at 0.
    for (const QString& text : {QStringLiteral("B"), QStringLiteral("Bu"), QStringLiteral("Bud")})
        marks.updateNote(ids[0], text);
    marks.deleteMark(ids[1]);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(reset.count(), 0);
    // The mark at 1:05 has gone, so the rows left are those at 0:05 with its final note and 62:05
    // without one.
    EXPECT_EQ(columnOf(*marks.marks(), "note"), (QStringList{QStringLiteral("Bud"), QString()}));
    EXPECT_EQ(fixture.copilot->marks().first().note, QStringLiteral("Bud"));
}

// A new list of rows reaches the view as the rows that changed: each run of rows that went or
// came as one signal (a list view lays itself out at each), moves and edits in place.
TEST(CopilotListRows, ANewListArrivesAsRunsOfChangedRows)
{
    // The three numbers count signals, not rows: 300 rows inserted together are one insertion.
    struct Case {
        const char* name;
        QStringList before;
        QStringList after;
        int insertions;
        int removals;
        int moves;
    };
    const auto ids = [](const char* text) { return QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts); };
    QStringList many;
    for (int i = 0; i < 300; ++i)
        many << QStringLiteral("m%1").arg(i);
    // In the third case "a b" comes before c, "e f" between c and d, and "h i" at the end, hence
    // three insertions. In the fourth, c and f stay while "a b", "d e" and "g" leave, hence three
    // removals. In the fifth, c moves to the front and x is inserted after it. In the last, one a
    // is kept, and the second a and the b arrive as one run.
    const QList<Case> cases{
        {"a busy day's rows into an empty list", {}, many, 1, 0, 0},
        {"all of them leaving", many, {}, 0, 1, 0},
        {"runs at the start, middle and end", ids("c d g"), ids("a b c e f d g h i"), 3, 0, 0},
        {"runs leaving around the rows that stay", ids("a b c d e f g"), ids("c f"), 0, 3, 0},
        {"a row moved to the front and a new one beside it", ids("a b c"), ids("c x a b"), 1, 0, 1},
        {"the same rows again", ids("a b c"), ids("a b c"), 0, 0, 0},
        {"a repeated id keeps both rows", ids("a"), ids("a a b"), 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CopilotListModel model({"rowId", "text"});
        // Attached while the model is still empty, so it checks both setRows() calls. It follows
        // the begin and end signals and stops the test program when they do not match the rows.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        // The text carries a prefix besides the id, so the same id gives different content before
        // and after, and a row that stays still has something to update.
        const auto rowsOf = [](const QStringList& list, const QString& text) {
            QList<QVariantMap> rows;
            for (const QString& id : list)
                rows.append({{QStringLiteral("rowId"), id}, {QStringLiteral("text"), text + id}});
            return rows;
        };
        model.setRows(rowsOf(c.before, QStringLiteral("old ")));
        // The spies start after the first list is in, so they count the signals of the second
        // setRows() alone.
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy counted(&model, &CopilotListModel::countChanged);
        // The rows that stay change their text too: each one's edit is seen in place.
        model.setRows(rowsOf(c.after, QStringLiteral("new ")));
        EXPECT_EQ(columnOf(model, "rowId"), c.after);
        QStringList texts;
        for (const QString& id : c.after)
            texts << QStringLiteral("new ") + id;
        // A row that kept its place but not its new text would pass the id check above and fail
        // here.
        EXPECT_EQ(columnOf(model, "text"), texts);
        EXPECT_EQ(inserted.count(), c.insertions);
        EXPECT_EQ(removed.count(), c.removals);
        EXPECT_EQ(moved.count(), c.moves);
        EXPECT_EQ(reset.count(), 0);
        // The count is announced once for the whole update, however many runs it took, and not at
        // all when the size is unchanged. The third case goes from 3 rows to 9 with three
        // insertions and one count signal.
        EXPECT_EQ(counted.count(), c.before.size() == c.after.size() ? 0 : 1);
    }
}

TEST(CopilotTabs, SuggestionsStatusFollowsRecordingAndRefresh)
{
    CopilotFixture fixture;
    CopilotSuggestionsTabModel suggestions(*fixture.copilot, nullptr);
    EXPECT_EQ(suggestions.statusLine(), QStringLiteral("Inactive"));
    EXPECT_FALSE(suggestions.refreshEnabled());
    // Not "Listening…" under "Inactive".
    EXPECT_EQ(suggestions.emptyTitle(), QStringLiteral("No suggestions yet"));
    EXPECT_EQ(suggestions.emptySubtitle(), QStringLiteral("Start recording to enable live suggestions."));
    fixture.followNewMeeting();
    // The tab is told about the recording separately from the service. Following a meeting is not
    // enough for it to show the listening texts.
    suggestions.setIsCapturing(true);
    EXPECT_EQ(suggestions.statusLine(), QStringLiteral("Auto-refreshes every 45 s"));
    EXPECT_EQ(suggestions.emptyTitle(), QStringLiteral("Listening…"));
    fixture.capture.talk(50);
    fixture.models.script->push(QStringLiteral("{\"questions\": [\"Who decides?\"]}"));
    suggestions.refresh();
    // The status changes before refresh() returns, so it can be checked without running the event
    // loop, and the button is already disabled against a second request.
    EXPECT_EQ(suggestions.statusLine(), QStringLiteral("Reading transcript…"));
    EXPECT_FALSE(suggestions.refreshEnabled());
    QSignalSpy state(&suggestions, &CopilotSuggestionsTabModel::stateChanged);
    ASSERT_TRUE(state.wait(5000));
    // stateChanged can fire for a step in between, so the first signal does not prove that the
    // refresh is over. The loop waits for further signals until it is, and fails if none comes
    // within 5 seconds.
    while (suggestions.isRefreshing())
        ASSERT_TRUE(state.wait(5000));
    EXPECT_EQ(columnOf(*suggestions.suggestions(), "text"), QStringList{QStringLiteral("Who decides?")});
}

TEST(CopilotTabs, ActionsHideDismissedItemsAndCountPendingOnes)
{
    CopilotFixture fixture;
    fixture.followNewMeeting();
    fixture.capture.talk(300);
    fixture.models.script->push(QStringLiteral(
        "{\"items\": [{\"text\": \"Order apples\", \"assignee\": \"Ann\"}, {\"text\": \"Order pears\"}, {\"text\": \"Order plums\"}]}"));
    // The result is awaited before the tab model is created, so the model has to pick up items
    // that already exist, not just later changes.
    run(fixture.copilot->refreshLiveActions(true));
    CopilotActionsTabModel actions(*fixture.copilot, nullptr);
    EXPECT_EQ(actions.pendingCount(), 3);
    // An item without an assignee gets an empty line, not a lone "@".
    EXPECT_EQ(columnOf(*actions.items(), "assigneeLine"), (QStringList{QStringLiteral("@Ann"), QString(), QString()}));
    // The ids are read once at the start. Dismissing a row shifts the ones after it, but ids[2]
    // still means the plums.
    const QStringList ids = columnOf(*actions.items(), "rowId");
    actions.dismiss(ids[1]);
    actions.confirm(ids[0]);
    // The second confirm of the same item must not add another action to the meeting, which the
    // count of 1 below checks.
    actions.confirm(ids[0]);
    EXPECT_EQ(fixture.copilot->activeMeeting()->actionItems().size(), 1);
    EXPECT_EQ(columnOf(*actions.items(), "checkSymbol"), (QStringList{QStringLiteral("checkmark.circle.fill"), QStringLiteral("circle")}));
    // Of the three items, the pears are dismissed and the apples confirmed, so the plums are the
    // one left to keep.
    EXPECT_EQ(actions.keepAllLabel(), QStringLiteral("Keep all (1)"));
    actions.dismiss(ids[2]);
    // A confirmed item can be dismissed as well. It leaves this list, and with the plums gone too
    // the tab is empty.
    actions.dismiss(ids[0]);
    EXPECT_TRUE(actions.isEmpty());
    EXPECT_EQ(actions.emptyTitle(), QStringLiteral("Nothing here yet"));
    actions.setIsCapturing(true);
    EXPECT_EQ(actions.emptyTitle(), QStringLiteral("Listening for commitments…"));
    EXPECT_EQ(actions.statusLine(), QStringLiteral("Auto-detected · tap ✓ to keep"));
}

TEST(CopilotTabs, WatchStatesAndWhereSourcesOpen)
{
    MacCopilotService::Searches searches;
    // Stands in for the document search and returns the same excerpt for whatever is asked. It is
    // handed to the fixture's constructor, so it has to be set before the fixture is built.
    searches.documentExcerpts = [](const QString&, const QString&, int) { return QStringList{QStringLiteral("Pricing moved to Q2.")}; };
    CopilotFixture fixture(true, searches);
    CopilotWatchTabModel watch(*fixture.copilot, nullptr);
    EXPECT_EQ(watch.bodyState(), QStringLiteral("off"));
    EXPECT_EQ(watch.statusLine(), QStringLiteral("Disabled"));
    EXPECT_TRUE(watch.offSubtitle().endsWith(QStringLiteral("Uses your local model — nothing leaves your computer.")));
    // Turning the check on moves the tab from "off" to "empty", but refreshing stays disabled
    // because nothing is being recorded.
    watch.setFactCheckEnabled(true);
    EXPECT_EQ(watch.bodyState(), QStringLiteral("empty"));
    EXPECT_EQ(watch.emptyTitle(), QStringLiteral("Nothing to check yet"));
    EXPECT_FALSE(watch.refreshEnabled());

    auto project = Project::make(QUuid::createUuid(), QStringLiteral("Apollo"), std::nullopt, {}, {}, {});
    ProjectDocumentRef document;
    document.title = QStringLiteral("Plan");
    document.urlString = QStringLiteral("file:///home/user/plan.pdf");
    document.pdfDocumentID = QUuid::createUuid();
    project->setDocuments({document});
    fixture.models.context().insert(project);
    auto prior = fixture.models.insertMeeting(QStringLiteral("Kickoff"), QString());
    // The earlier meeting and the live one below share this project. That is where "(this
    // project)" in the second source title comes from.
    prior->setProjectId(project->id());
    // The text is stored under the earlier meeting's source id, so a hit on it can be led back to
    // that meeting.
    fixture.vectors.addDocument(QStringLiteral("Pricing moved to Q2 after the kickoff."), prior->vectorSourceID());
    auto meeting = fixture.followNewMeeting();
    meeting->setProjectId(project->id());
    fixture.models.context().save();
    watch.setIsCapturing(true);
    EXPECT_EQ(watch.statusLine(), QStringLiteral("Retrieving evidence from past meetings"));
    fixture.capture.talk(300);
    // The check asks the model twice, first for the claims in the transcript and then for a
    // verdict on the claim, and the script answers in the order of the pushes. Swapping these two
    // lines would hand the verdict to the first question.
    fixture.models.script->push(QStringLiteral("{\"assertions\": [\"Pricing moved to Q2 this year\"]}"));
    fixture.models.script->push(QStringLiteral("{\"verdict\": \"supported\", \"rationale\": \"Both say Q2.\"}"));
    run(fixture.copilot->runFactCheck(true));
    ASSERT_EQ(watch.bodyState(), QStringLiteral("list"));
    const QVariantMap row = watch.checks()->rows().first();
    EXPECT_EQ(row.value(QStringLiteral("chipLabel")).toString(), QStringLiteral("CONFIRMED"));
    const QVariantList sources = row.value(QStringLiteral("sources")).toList();
    // Both kinds of evidence were found, the document's excerpt and the earlier meeting, and the
    // document comes first. The openSource() calls below rely on that order.
    ASSERT_EQ(sources.size(), 2);
    EXPECT_EQ(sources[0].toMap().value(QStringLiteral("title")).toString(), QStringLiteral("📄 Plan"));
    EXPECT_EQ(sources[1].toMap().value(QStringLiteral("title")).toString(), QStringLiteral("Kickoff (this project)"));

    UrlSink sink;
    // File links now go to the sink instead of a desktop program, so the test can read which URL
    // was asked for.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &sink, "open");
    const QString checkID = row.value(QStringLiteral("rowId")).toString();
    AppNotificationCenter& center = AppNotificationCenter::shared();
    // A document source opens its link and posts no navigation. The meeting source below does the
    // reverse and posts exactly one.
    const auto documentPosts = navigations(center, [&] { watch.openSource(checkID, sources[0].toMap().value(QStringLiteral("id")).toString()); });
    EXPECT_TRUE(documentPosts.isEmpty());
    EXPECT_EQ(sink.opened, QList<QUrl>{QUrl(QStringLiteral("file:///home/user/plan.pdf"))});
    const auto meetingPosts = navigations(center, [&] { watch.openSource(checkID, sources[1].toMap().value(QStringLiteral("id")).toString()); });
    ASSERT_EQ(meetingPosts.size(), 1);
    // The posted id is in upper case without braces, while QUuid writes lower case, so observers
    // that compare it as text need the same form.
    EXPECT_EQ(meetingPosts.first().value(QStringLiteral("meetingID")).toString(), prior->id().toString(QUuid::WithoutBraces).toUpper());
    // The handler applies to the whole process, so it is taken back before later tests run.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    // Dismissing goes through to the meeting's stored checks, as the last line shows, and does not
    // merely hide the row.
    watch.dismiss(checkID);
    EXPECT_EQ(watch.bodyState(), QStringLiteral("empty"));
    EXPECT_TRUE(meeting->factChecks().isEmpty());
}

TEST(CopilotTabs, ADocumentLinkOfAnotherKindIsNotOpened)
{
    MacCopilotService::Searches searches;
    searches.documentExcerpts = [](const QString&, const QString&, int) { return QStringList{QStringLiteral("Budget is fixed.")}; };
    CopilotFixture fixture(true, searches);
    auto project = Project::make(QUuid::createUuid(), QStringLiteral("Apollo"), std::nullopt, {}, {}, {});
    ProjectDocumentRef document;
    // Everything but the scheme is set up as for a document that can be opened, so the check still
    // finds its excerpt and lists it as a source.
    document.urlString = QStringLiteral("ssh://files.example/budget.pdf");
    document.pdfDocumentID = QUuid::createUuid();
    project->setDocuments({document});
    fixture.models.context().insert(project);
    auto meeting = fixture.followNewMeeting();
    meeting->setProjectId(project->id());
    fixture.models.context().save();
    fixture.capture.talk(300);
    fixture.models.script->push(QStringLiteral("{\"assertions\": [\"The budget is fixed for this year\"]}"));
    fixture.models.script->push(QStringLiteral("{\"verdict\": \"supported\"}"));
    run(fixture.copilot->runFactCheck(true));
    // Built after the check has run, so its rows come from what the service already holds.
    CopilotWatchTabModel watch(*fixture.copilot, nullptr);
    const QVariantMap row = watch.checks()->rows().first();
    const QVariantList sources = row.value(QStringLiteral("sources")).toList();
    // No earlier meeting was indexed here, so the document is the sole source and sources[0] is
    // certain to be it.
    ASSERT_EQ(sources.size(), 1);

    UrlSink sink;
    // With a handler for this scheme, an attempt to open the link would land in the sink. An empty
    // sink therefore means that nothing was tried, not that the desktop had no program for it.
    QDesktopServices::setUrlHandler(QStringLiteral("ssh"), &sink, "open");
    const auto posts = navigations(AppNotificationCenter::shared(), [&] {
        watch.openSource(row.value(QStringLiteral("rowId")).toString(), sources[0].toMap().value(QStringLiteral("id")).toString());
    });
    QDesktopServices::unsetUrlHandler(QStringLiteral("ssh"));
    EXPECT_TRUE(sink.opened.isEmpty());
    EXPECT_TRUE(posts.isEmpty());
}

// --- QML --------------------------------------------------------------------------------------

namespace {

// Holds what a window test needs, in an order that matters: members are destroyed in reverse, so
// the engine goes before the co-pilot service whose models the QML uses. Tests call load() first
// and check view, because shell(), show(), find() and text() may use it without a null check.
struct WindowFixture {
    CopilotFixture copilot;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window = std::make_unique<QQuickWindow>();
    QQuickItem* view = nullptr;
    // The last member to be initialised, so messages from building the service, the engine and the
    // window still go to the earlier handler. That handler is kept here for the destructor to put
    // back.
    QtMessageHandler previous = qInstallMessageHandler(collectWarnings);

    WindowFixture()
    {
        // The list is shared by the whole program, so what an earlier test left in it would
        // otherwise be blamed on this one.
        warnings().clear();
        // The modules are compiled into the program's resources, and the engine looks for their
        // imports below this path.
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QObject::connect(&engine, &QQmlEngine::warnings, [](const QList<QQmlError>& list) {
            for (const QQmlError& error : list)
                warnings().append(error.toString());
        });
    }
    void load()
    {
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Tanvo/Copilot/MacCopilotView.qml")));
        // Null when the component has errors or its root is not an item. The errors then go into
        // the warning list, so the ASSERT in the test can print why.
        view = qobject_cast<QQuickItem*>(component.create());
        if (!view) {
            for (const QQmlError& error : component.errors())
                warnings().append(error.toString());
            return;
        }
        // This sets the visual parent alone. Ownership of the view stays with the fixture, which
        // is why the destructor deletes it.
        view->setParentItem(window->contentItem());
        view->setSize(QSizeF(420, 540));
        window->resize(420, 540);
        window->show();
        settle();
    }
    // The view goes first, while its window and engine still exist, then the window. The handler
    // is restored last, so messages from the teardown do not reach the normal output. After a
    // failed load view is null and the delete does nothing.
    ~WindowFixture()
    {
        delete view;
        window.reset();
        qInstallMessageHandler(previous);
    }
    MacCopilotWindowModel* shell() const { return view->property("shell").value<MacCopilotWindowModel*>(); }
    // Items of the visual tree (what a tab shows), visible ones only.
    static void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& found)
    {
        // Children of a hidden item are hidden too, so the search can stop here. This keeps the
        // contents of hidden tabs out of the result.
        if (!item->isVisible())
            return;
        // An item is added before its children, and siblings follow in the order of childItems().
        if (item->objectName() == name)
            found << item;
        for (QQuickItem* child : item->childItems())
            collect(child, name, found);
    }
    QList<QQuickItem*> findAll(const char* name) const
    {
        QList<QQuickItem*> found;
        collect(window->contentItem(), QString::fromLatin1(name), found);
        return found;
    }
    // Prefers a visible item, since several tabs use the same name, such as "emptyStateTitle". If
    // none is visible it falls back to the first object of that name, hidden or not, so a test can
    // check that something is not shown. The result is null if there is no such object.
    QQuickItem* find(const char* name) const
    {
        const auto found = findAll(name);
        if (!found.isEmpty())
            return found.first();
        return view->findChild<QQuickItem*>(QString::fromLatin1(name));
    }
    // Handling one round of events can post more, for example when a binding change leads to a new
    // layout. A few fixed rounds let these follow, without waiting for timers that are not due.
    void settle() const
    {
        for (int at = 0; at < 5; ++at)
            QCoreApplication::processEvents();
    }
    // Switches through the shell's property, not by clicking a tab, and then lets the new tab
    // build and lay itself out before it is read.
    void show(const char* tab)
    {
        shell()->setSelectedTab(QString::fromLatin1(tab));
        settle();
    }
    // A missing item gives a text that names it, so the comparison fails with a readable message
    // instead of a crash on a null pointer.
    QString text(const char* name) const
    {
        QQuickItem* item = find(name);
        return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
    }
};

}  // namespace

TEST(CopilotWindowView, EveryTabLoadsWithoutWarnings)
{
    WindowFixture fixture;
    fixture.load();
    // The rest of the test uses the view, so it must stop here if loading failed.
    ASSERT_TRUE(fixture.view) << warnings().join(u'\n').toStdString();
    EXPECT_EQ(fixture.text("statusLine"), QStringLiteral("Idle — start a recording to wake the co-pilot"));
    EXPECT_FALSE(fixture.find("markButton")->isEnabled());
    // No persona is stored, so the picker is hidden. It is found through the fallback in find(),
    // which also looks at hidden items.
    EXPECT_FALSE(fixture.find("personaPicker")->isVisible());
    EXPECT_TRUE(fixture.find("askEmptyState")->isVisible());

    fixture.show("marks");
    EXPECT_EQ(fixture.text("emptyStateTitle"), QStringLiteral("No marks yet"));
    // Shortcut hints in this desktop's words, not the symbols of another system.
    EXPECT_TRUE(fixture.text("emptyStateSubtitle").contains(QStringLiteral("(or Ctrl+Shift+M)")))
        << fixture.text("emptyStateSubtitle").toStdString();
    EXPECT_EQ(fixture.shell()->property("markHelp").toString(), QStringLiteral("Bookmark this moment (Ctrl+Shift+M)"));
    EXPECT_EQ(CopilotAskTabModel::sendHelp(), QStringLiteral("Send (Ctrl+Return)"));
    fixture.show("suggestions");
    EXPECT_EQ(fixture.text("suggestionsStatus"), QStringLiteral("Inactive"));
    EXPECT_EQ(fixture.text("emptyStateTitle"), QStringLiteral("No suggestions yet"));
    fixture.show("actions");
    EXPECT_EQ(fixture.text("actionsStatus"), QStringLiteral("Inactive"));
    fixture.show("watch");
    EXPECT_EQ(fixture.text("watchStatus"), QStringLiteral("Disabled"));
    EXPECT_TRUE(fixture.find("watchOffState")->isVisible());
    fixture.show("ask");
    // Checked last, after each of the five tabs has been shown, so that it also covers warnings
    // raised when a tab appears.
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

TEST(CopilotWindowView, ALiveMeetingWithMarksAndAFactCheck)
{
    WindowFixture fixture;
    CopilotFixture& copilot = fixture.copilot;
    copilot.copilot->setFactCheckEnabled(true);
    auto prior = copilot.models.insertMeeting(QStringLiteral("Pricing sync"), QString());
    // Both meetings get the same group id, which ties the earlier one to the live one as part of a
    // series; no project is involved here.
    const QUuid series = QUuid::createUuid();
    prior->setRecurringGroupId(series);
    copilot.vectors.addDocument(QStringLiteral("We launched the new pricing in Q2 across Europe."), prior->vectorSourceID());
    auto meeting = copilot.followNewMeeting(QStringLiteral("Pricing review"));
    meeting->setRecurringGroupId(series);
    copilot.models.context().save();
    copilot.capture.say(QStringLiteral("You"), QStringLiteral("I'll send the revised deck to Priya by Friday."));
    // This line repeats what was stored for the earlier meeting above, so the claim drawn from the
    // transcript has evidence to be checked against.
    copilot.capture.say(QStringLiteral("Remote"), QStringLiteral("Great. As agreed, we launched the new pricing in Q2."));
    copilot.capture.talk(250);
    // 754 is 12 * 60 + 34, the 12:34 expected in the status line and on the first mark.
    copilot.capture.seconds = 754;
    fixture.load();
    ASSERT_TRUE(fixture.view) << warnings().join(u'\n').toStdString();
    fixture.shell()->capture()->syncFromCapture();
    fixture.settle();
    EXPECT_EQ(fixture.text("statusLine"), QStringLiteral("Pricing review · 12:34"));
    ASSERT_TRUE(fixture.find("markButton")->isEnabled());
    // Emits the button's own signal, so the handler written in QML runs as it would after a click,
    // without mouse events or positions.
    QMetaObject::invokeMethod(fixture.find("markButton"), "clicked");
    copilot.capture.seconds = 801;
    // This mark goes straight to the service with a note, at 801 seconds, while the first came
    // through the button at 754.
    copilot.copilot->addMark(QStringLiteral("Pricing decision"));

    copilot.models.script->push(QStringLiteral("{\"assertions\": [\"We launched the new pricing in Q2\"]}"));
    copilot.models.script->push(QStringLiteral("{\"verdict\": \"supported\", \"rationale\": \"The March sync records the Q2 launch.\"}"));
    run(copilot.copilot->runFactCheck(true));
    // Pushed after the fact check has finished, so its two requests cannot use up this answer.
    copilot.models.script->push(QStringLiteral("{\"items\": [{\"text\": \"Send the revised deck to Priya\", \"assignee\": \"You\"}]}"));
    run(copilot.copilot->refreshLiveActions(true));

    fixture.show("marks");
    const auto times = fixture.findAll("markTime");
    ASSERT_EQ(times.size(), 2);
    // The marks are listed in order of time, so the first is the one made with the button.
    EXPECT_EQ(times[0]->property("text").toString(), QStringLiteral("12:34"));
    fixture.show("actions");
    EXPECT_EQ(fixture.text("keepAllLabel"), QStringLiteral("Keep all (1)"));
    fixture.show("watch");
    EXPECT_EQ(fixture.text("verdictChip"), QStringLiteral("CONFIRMED"));
    EXPECT_EQ(fixture.text("factRationale"), QStringLiteral("The March sync records the Q2 launch."));
    // The earlier meeting is the one source, as no project document was set up.
    EXPECT_EQ(fixture.findAll("factSource").size(), 1);
    fixture.settle();
    // Grabbed after another settle, so the picture shows the finished "watch" tab.
    const QImage image = fixture.window->grabWindow();
    EXPECT_FALSE(image.isNull());
    // Without the environment variable the picture goes to the current working directory.
    image.save(qEnvironmentVariable("TANVO_BINARY_DIR", QStringLiteral(".")) + QStringLiteral("/copilot-window.png"));
    // Comes after the grab, so that warnings raised while rendering the window count as well.
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

#include "CopilotViewsTest.moc"
