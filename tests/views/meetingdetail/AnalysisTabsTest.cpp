// The analysis tabs' view models over a real store and the real services: each tab over a stored
// meeting with fixture analysis (what shows, what the user's edits store), and one model run per
// tab through the scripted model (the section runs of the Overview, Attendees, Action Items,
// Insights and Risks tabs, the highlights and drafts generators, and a fact check the co-pilot
// saves while the Fact Checks tab shows the meeting). Runs that fail leave what was stored.

#include "MeetingDetailFixture.h"
#include "support/InstalledApplications.h"

#include "integrations/copilot/LiveCaptureSource.h"
#include "integrations/MeetingClipService.h"
#include "models/MeetingValueRecords.h"
#include "platform/AppNotificationCenter.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "store/VectorDBService.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tanvo;
using Section = MacMeetingDetailViewModel::Section;

namespace {

// The default text of the stored meetings. It has two speakers and holds a decision, a risk and a
// promised task, the subjects the scripted answers refer to.
const QString transcript = QStringLiteral(
    "**You:** We decided to keep the new servers.\n\n**Remote:** The vendor may slip the delivery. I will send the report on Friday.");

// The decider has three forms that the tests keep apart: none, an empty text and a name.
Decision decision(const QString& text, bool manual, std::optional<QString> madeBy = std::nullopt)
{
    Decision made = Decision::make(text, manual);
    made.madeBy = std::move(madeBy);
    return made;
}

// Times are relative to Dates::now(), so they follow a test clock when one is set. The risk is
// created two days ago and, if resolved, resolved one day ago, which keeps the two in order and
// gives the text "Resolved yesterday".
MeetingRisk risk(const QString& text, const QString& severity, bool manual, bool resolved = false)
{
    MeetingRisk made;
    made.id = QUuid::createUuid();
    made.description = text;
    made.severityRaw = severity;
    made.isManual = manual;
    made.isResolved = resolved;
    made.createdAt = Dates::now().addDays(-2);
    // An open risk carries no resolution time, the same state that reopening a risk has to
    // restore.
    if (resolved)
        made.resolvedAt = Dates::now().addDays(-1);
    return made;
}

// A template, so that it serves any row model that offers column(role), whichever tab the model
// belongs to.
template <typename Rows>
QStringList texts(const Rows& rows, const QString& role)
{
    QStringList values;
    for (const QVariant& value : rows.column(role))
        values.append(value.toString());
    return values;
}

// Reads the stored meeting and not the tab, so a test can check separately what was saved and what
// is shown.
QStringList decisionTexts(const Meeting& meeting)
{
    QStringList values;
    for (const Decision& item : meeting.decisions())
        values.append(item.description);
    return values;
}

QStringList actionItemTexts(const Meeting& meeting)
{
    QStringList values;
    for (const ActionItem& item : meeting.actionItems())
        values.append(item.description);
    return values;
}

// A recording the co-pilot follows: its transcript as the live transcriber would hand it over.
class SpokenCapture final : public LiveCaptureSource {
public:
    // The test writes this text to stand for speech; the co-pilot reads it through
    // currentTranscript(). The capture always reports that it is running.
    QString transcript;
    bool isCapturing() const override { return true; }
    double duration() const override { return 120; }
    QString currentTranscript() const override { return transcript; }
};

// Each test gets its own fixture, so meetings, scripted answers and folders set up through it do
// not carry over to the next one.
class AnalysisTabsTest : public ::testing::Test {
protected:
    void SetUp() override { fixture = std::make_unique<test::MeetingDetailFixture>(); }
    void TearDown() override
    {
        // The test clock is shared by the whole process. Resetting it here, and not at the end of
        // a test, also covers a test that stops early at a failed ASSERT.
        Dates::setNowForTesting(std::nullopt);
        fixture.reset();
    }

    // A meeting with a transcript, stored in the store, with the given setup saved.
    std::shared_ptr<Meeting> meeting(const std::function<void(Meeting&)>& setup = {}, const QString& text = transcript)
    {
        // The setup runs before the save, so a test starts from a stored meeting. Later checks of
        // hasChanges() then speak only of what the test itself did.
        auto record = fixture->meeting(QStringLiteral("Server migration review"), text);
        if (setup)
            setup(*record);
        fixture->context().save();
        return record;
    }
    // Runs one section through the screen and waits for its end.
    void runSection(MacMeetingDetailViewModel& model, Section section)
    {
        // A run goes on after this call returns, so the helper waits for the section to stop
        // running. A failed ASSERT leaves only this helper, not the calling test, whose own checks
        // still run afterwards.
        model.runSection(int(section));
        ASSERT_TRUE(test::waitUntil([&] { return !model.isSectionRunning(int(section)); }, 20000));
    }
    // Queues one answer of the scripted model. A test must push its answers before it starts the
    // run that reads them, one for each model call it expects.
    void push(const QString& answer) { fixture->models.script->push(answer); }

    std::unique_ptr<test::MeetingDetailFixture> fixture;
};

}  // namespace

// --- Overview and Attendees -------------------------------------------------------------------------

TEST_F(AnalysisTabsTest, OverviewShowsTheStoredAnalysisAndItsDeadlinesOverdueFirst)
{
    const QDateTime now(QDate(2026, 3, 14), QTime(15, 0), Qt::UTC);
    // The clock is fixed before the meeting and its view model are made, because the deadline
    // states and both badges depend on it.
    Dates::setNowForTesting(now);
    auto record = meeting([&](Meeting& meeting) {
        meeting.setSummary(QStringLiteral("The servers stay."));
        // The three decisions cover the two reasons for a detail line: a named decider, the manual
        // flag alone, and neither, where the decider is an empty text and not a missing one.
        meeting.setDecisions({decision(QStringLiteral("Keep the servers"), false, QStringLiteral("Ana")),
                              decision(QStringLiteral("No weekend deploys"), true), decision(QStringLiteral("Plain"), false, QString())});
        // The pending deadline is stored first, so seeing the overdue one on top proves that the
        // tab sorts them.
        Deadline soon{QUuid::createUuid(), QStringLiteral("Send the report"), now.addDays(1), std::nullopt, false, now};
        Deadline late{QUuid::createUuid(), QStringLiteral("Sign the contract"), now.addDays(-2), std::nullopt, false, now};
        meeting.setDeadlines({soon, late});
    });
    auto model = fixture->viewModel(*record);
    OverviewTabModel& tab = *model->overviewTab();
    EXPECT_TRUE(tab.hasTranscript());
    EXPECT_TRUE(tab.hasSummary());
    EXPECT_TRUE(tab.showsKeyDecisionsCard());
    EXPECT_TRUE(tab.showsUserContextPlaceholder());
    // A missing decider and an empty one look the same in the list.
    EXPECT_EQ(texts(*tab.decisions(), QStringLiteral("madeBy")), (QStringList{"Ana", "", ""}));
    EXPECT_EQ(tab.decisions()->column(QStringLiteral("showsDetailLine")), (QVariantList{true, true, false}))
        << "an empty decider and no manual flag show no detail line";
    EXPECT_EQ(texts(*tab.deadlines(), QStringLiteral("description")), (QStringList{"Sign the contract", "Send the report"}));
    EXPECT_EQ(texts(*tab.deadlines(), QStringLiteral("state")), (QStringList{"overdue", "pending"}));
    // "Sign the contract" was due two days ago and counts as overdue; "Send the report" is due in
    // one day and falls within the week.
    EXPECT_EQ(tab.overdueBadgeText(), QStringLiteral("1 overdue"));
    EXPECT_EQ(tab.dueThisWeekBadgeText(), QStringLiteral("1 due this week"));

    // Without a transcript the Key Decisions card stays for stored decisions only.
    auto bare = fixture->meeting(QStringLiteral("Bare"));
    // This model is made while the meeting has neither transcript nor decisions. The same object
    // must show the card once a decision is stored, without being built again.
    auto bareModel = fixture->viewModel(*bare);
    EXPECT_FALSE(bareModel->overviewTab()->showsKeyDecisionsCard());
    EXPECT_FALSE(bareModel->overviewTab()->hasDeadlines());
    bare->setDecisions({decision(QStringLiteral("Kept from an import"), false)});
    fixture->context().save();
    EXPECT_TRUE(bareModel->overviewTab()->showsKeyDecisionsCard());
}

TEST_F(AnalysisTabsTest, DecisionsComposerAddsTrimmedManualDecisionsAndDeleteRemovesOne)
{
    auto record = meeting([](Meeting& meeting) { meeting.setDecisions({decision(QStringLiteral("Keep the servers"), false)}); });
    auto model = fixture->viewModel(*record);
    OverviewTabModel& tab = *model->overviewTab();
    // Only used at the end, to show that the tab announced its changes at all. The number of
    // signals is left open.
    QSignalSpy changes(&tab, &OverviewTabModel::changed);

    tab.setComposingDecision(true);
    // Blank input is stopped twice: the button is disabled, and addManualDecision() itself does
    // nothing when called anyway. The composer stays open with its text, so nothing typed is lost.
    tab.setNewDecisionText(QStringLiteral(" \n "));
    EXPECT_FALSE(tab.canAddDecision());
    tab.addManualDecision();
    EXPECT_EQ(record->decisions().size(), 1) << "a blank decision is ignored";
    EXPECT_TRUE(tab.isComposingDecision());
    EXPECT_EQ(tab.newDecisionText(), QStringLiteral(" \n "));

    // Spaces and line breaks around both fields are trimmed before the decision is stored.
    tab.setNewDecisionText(QStringLiteral("  Hire two engineers \n"));
    tab.setNewDecisionMadeBy(QStringLiteral("\n Priya "));
    tab.addManualDecision();
    ASSERT_EQ(record->decisions().size(), 2);
    // Kept as a copy because its id is needed for the delete below, after another decision has
    // taken the last place.
    const Decision added = record->decisions().last();
    EXPECT_EQ(added.description, QStringLiteral("Hire two engineers"));
    EXPECT_EQ(added.madeBy, QStringLiteral("Priya"));
    EXPECT_TRUE(added.isManual);
    EXPECT_FALSE(tab.isComposingDecision());
    EXPECT_TRUE(tab.newDecisionText().isEmpty());
    EXPECT_TRUE(tab.newDecisionMadeBy().isEmpty());
    EXPECT_FALSE(fixture->context().hasChanges()) << "the add is saved";
    EXPECT_EQ(tab.decisions()->count(), 2);

    // The composer is closed at this point, yet adding still works, since it depends on the text
    // and not on the composer being open. The decider was cleared by the previous add.
    tab.setNewDecisionText(QStringLiteral("Ship on Friday"));
    tab.addManualDecision();
    EXPECT_FALSE(record->decisions().last().madeBy) << "an empty decider is stored as none";

    tab.setComposingDecision(true);
    tab.setNewDecisionText(QStringLiteral("half typed"));
    // Cancelling drops the text, in contrast to a refused add, which keeps it.
    tab.resetDecisionComposer();
    EXPECT_FALSE(tab.isComposingDecision());
    EXPECT_TRUE(tab.newDecisionText().isEmpty());

    // Rows are addressed by the text form of their id. Removing the middle one of three leaves the
    // others in their order.
    tab.deleteDecision(uuidText(added.id));
    EXPECT_EQ(decisionTexts(*record), (QStringList{"Keep the servers", "Ship on Friday"}));
    EXPECT_FALSE(fixture->context().hasChanges());
    EXPECT_GT(changes.count(), 0);
}

TEST_F(AnalysisTabsTest, ADecisionsRunKeepsManualDecisionsAndAnUnreadableAnswerChangesNothing)
{
    // One decision entered by hand and one found by an earlier run: a run replaces the second kind
    // and has to keep the first.
    auto record = meeting([](Meeting& meeting) {
        meeting.setDecisions({decision(QStringLiteral("Keep the servers"), true), decision(QStringLiteral("Old guess"), false)});
    });
    auto model = fixture->viewModel(*record);
    OverviewTabModel& tab = *model->overviewTab();

    // The answer and the clean-up pass's answer.
    push(QStringLiteral("- keep the  SERVERS\n- Hire a designer | Ana"));
    // "keep the  SERVERS" matches the manual decision although case and spacing differ, so it is
    // not added twice and the user's wording stays. "Old guess" is not in the answer and goes. The
    // text after the bar is not part of the description.
    push(QStringLiteral("- keep the  SERVERS\n- Hire a designer | Ana"));
    runSection(*model, Section::decisions);
    EXPECT_TRUE(model->sectionError().isEmpty()) << model->sectionError().toStdString();
    EXPECT_EQ(decisionTexts(*record), (QStringList{"Keep the servers", "Hire a designer"}));
    EXPECT_EQ(tab.decisions()->column(QStringLiteral("isManual")), (QVariantList{true, false}));

    // The stored JSON is compared as a whole, so a change of an id or a flag would be noticed as
    // well as a change of text.
    const QString before = record->decisionsJSON();
    // A heading without any entry is an unreadable answer, not an empty result. The run ends with
    // an error, so no answer for the clean-up pass is needed.
    push(QStringLiteral("DECISIONS:"));
    runSection(*model, Section::decisions);
    EXPECT_EQ(model->sectionError(), QStringLiteral("Decisions: The model's response couldn't be parsed into decisions."));
    EXPECT_EQ(record->decisionsJSON(), before);

    // The model says there are none: only the hand-entered decision stays.
    push(QStringLiteral("NONE"));
    // NONE is a valid answer, unlike the bare heading above: the run succeeds, clears the earlier
    // error and removes "Hire a designer", which came from the model.
    runSection(*model, Section::decisions);
    EXPECT_TRUE(model->sectionError().isEmpty());
    EXPECT_EQ(decisionTexts(*record), QStringList{"Keep the servers"});
}

TEST_F(AnalysisTabsTest, SummaryAndAttendeesRunsStoreTheirResults)
{
    auto record = meeting([](Meeting& meeting) {
        // The stored name is in lower case and has an address. The answer below names the same
        // person in capitals without one, so the match has to ignore case and keep the address.
        meeting.setAssignees({MeetingAssignee{QUuid::createUuid(), QStringLiteral("sarah chen"), QStringLiteral("sarah@example.com"),
                                              std::nullopt}});
    });
    auto model = fixture->viewModel(*record);
    OverviewTabModel& tab = *model->overviewTab();
    EXPECT_FALSE(tab.hasSummary());
    EXPECT_TRUE(tab.hasAssignees());

    // The summary run is given one answer, while the attendees run below is given two, as the
    // decisions run was.
    push(QStringLiteral("- The servers stay.\n- The report follows on **Friday**."));
    runSection(*model, Section::summary);
    EXPECT_TRUE(tab.hasSummary());

    push(QStringLiteral("- Sarah Chen\n- Tom Baker | tom@example.com"));
    push(QStringLiteral("- Sarah Chen\n- Tom Baker | tom@example.com"));
    runSection(*model, Section::attendees);
    const auto people = record->assignees();
    // An ASSERT because the next line reads the first entry. Two people also means that Sarah Chen
    // was merged with the stored entry and not added beside it.
    ASSERT_EQ(people.size(), 2);
    EXPECT_EQ(people.at(0).email, QStringLiteral("sarah@example.com")) << "the address stored for the same name stays";
    // The participants on the Insights tab are the same people that the attendees run stored.
    EXPECT_EQ(model->insightsTab()->participants()->count(), 2);
}

// --- Action items -------------------------------------------------------------------------------------

TEST_F(AnalysisTabsTest, AFailedRunShowsInItsOwnTabAndOnTheOverview)
{
    // A transcript of blanks: every run fails before the model is asked.
    auto record = meeting({}, QStringLiteral("  \n "));
    auto model = fixture->viewModel(*record);
    // Reads the four error lines afresh on each call. Their order is the index that the table
    // below uses.
    const auto tabLines = [&] {
        return QStringList{model->actionItemsTab()->runError(), model->insightsTab()->runError(),
                           model->overviewTab()->attendeesRunError(), model->risksTab()->risksError()};
    };
    // Attendees has its own line on the Overview, so it has an index. Summary and Decisions show
    // only in the shared section error, so with -1 all four lines must stay empty.
    const struct {
        Section section;
        int tab;  // index in tabLines, -1: the Overview's line only
        const char* title;
    } cases[] = {{Section::actionItems, 0, "Action Items"}, {Section::insights, 1, "Insights"}, {Section::attendees, 2, "Attendees"},
                 {Section::risks, 3, "Risks"},             {Section::summary, -1, "Summary"},   {Section::decisions, -1, "Decisions"}};
    // The rows share one model. As exactly the expected line may be filled, each row also proves
    // that the error of the row before it has gone from its tab.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.title);
        runSection(*model, row.section);
        const QString expected = QString::fromUtf8(row.title) + QStringLiteral(": This meeting has no transcript to analyze yet.");
        EXPECT_EQ(model->sectionError(), expected);
        QStringList want(4, QString());
        if (row.tab >= 0)
            want[row.tab] = expected;
        EXPECT_EQ(tabLines(), want);
    }
}

TEST_F(AnalysisTabsTest, ActionItemsBodyFollowsTranscriptAndTasks)
{
    struct Case {
        const char* name;
        QString transcript;
        bool withTask;
        const char* body;
    };
    // Stored tasks decide first: they are listed even without a transcript. The transcript only
    // chooses between the two empty states.
    const Case cases[] = {
        {"nothing", QString(), false, "emptyWithoutTranscript"},
        {"transcript only", transcript, false, "emptyWithTranscript"},
        {"tasks without transcript", QString(), true, "list"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Calls the fixture directly, because the helper of this class would fill in the default
        // transcript if the argument were left out.
        auto record = fixture->meeting(QStringLiteral("m"), row.transcript);
        if (row.withTask)
            record->setActionItems({ActionItem::make(QStringLiteral("Send the report"))});
        fixture->context().save();
        auto model = fixture->viewModel(*record);
        EXPECT_EQ(model->actionItemsTab()->body(), QString::fromLatin1(row.body));
        EXPECT_EQ(model->actionItemsTab()->hasTranscript(), !row.transcript.isEmpty());
    }
}

TEST_F(AnalysisTabsTest, TasksAddedOrEditedByTheUserSurviveReExtraction)
{
    auto record = meeting([](Meeting& meeting) {
        meeting.setActionItems({ActionItem::make(QStringLiteral("Send the report")), ActionItem::make(QStringLiteral("Book the room"))});
    });
    auto model = fixture->viewModel(*record);
    // The tab on screen, as a user works in it: a tab off screen reads the meeting when shown.
    model->selectTab(QStringLiteral("Action Items"));
    ActionItemsTabModel& tab = *model->actionItemsTab();
    EXPECT_EQ(tab.body(), QStringLiteral("list"));

    tab.setNewActionItemText(QStringLiteral("   "));
    // The add button appears for any typed text, blanks included; it is the add itself that
    // refuses blanks and keeps the text.
    EXPECT_TRUE(tab.showsAddButton()) << "blanks show the button";
    tab.addManualActionItem();
    EXPECT_EQ(record->actionItems().size(), 2);
    EXPECT_EQ(tab.newActionItemText(), QStringLiteral("   "));

    tab.setNewActionItemText(QStringLiteral("  Call the vendor \n"));
    tab.addManualActionItem();
    EXPECT_TRUE(tab.newActionItemText().isEmpty());
    EXPECT_FALSE(tab.showsAddButton());
    // An ASSERT, since the checks that follow read the last task and expect it to be the one just
    // added.
    ASSERT_EQ(record->actionItems().size(), 3);
    EXPECT_EQ(record->actionItems().last().description, QStringLiteral("Call the vendor"));
    // The mark that tells a run this task belongs to the user. Without it the next extraction
    // would treat the task as its own and could replace it.
    EXPECT_EQ(record->actionItems().last().isUserCuratedRaw, true);
    EXPECT_FALSE(fixture->context().hasChanges());
    EXPECT_EQ(texts(*tab.items(), QStringLiteral("description")), (QStringList{"Send the report", "Book the room", "Call the vendor"}));

    // The user corrects an extracted task, as its row does, then runs the section again; the
    // model finds the original wording and a new task.
    record->updateActionItemDescription(record->actionItems().at(1).id, QStringLiteral("Book the large room"));
    // The edit is made on the record and not through the tab, so it has to be saved here before
    // the run starts.
    fixture->context().save();
    push(QStringLiteral("- Book the room | Remote\n- Send the report | Remote\n- Draft the agenda | You"));
    push(QStringLiteral("- Book the room | Remote\n- Send the report | Remote\n- Draft the agenda | You"));
    runSection(*model, Section::actionItems);
    EXPECT_TRUE(model->sectionError().isEmpty()) << model->sectionError().toStdString();
    // The user's two tasks come first. "Book the room" is recognised as the original wording of
    // the edited task and is not added again, while "Send the report" and "Draft the agenda"
    // follow in the order of the answer.
    EXPECT_EQ(actionItemTexts(*record), (QStringList{"Book the large room", "Call the vendor", "Send the report", "Draft the agenda"}));
    // The tab is compared with the record itself, so the list on screen must have followed the
    // run.
    EXPECT_EQ(texts(*tab.items(), QStringLiteral("description")), actionItemTexts(*record));
}

TEST_F(AnalysisTabsTest, RemindersExportShowsItsResultOrItsFailure)
{
    // One open and one completed task: only the open one may be sent, which the counts in the
    // messages below show.
    auto record = meeting([](Meeting& meeting) {
        ActionItem done = ActionItem::make(QStringLiteral("Done already"));
        done.isCompleted = true;
        ActionItem open = ActionItem::make(QStringLiteral("Send the report"), QStringLiteral("Dana"));
        open.dueDate = Dates::now().addDays(2);
        meeting.setActionItems({open, done});
    });
    auto model = fixture->viewModel(*record);
    // The tab on screen, as a user works in it: a tab off screen reads the meeting when shown.
    model->selectTab(QStringLiteral("Action Items"));
    ActionItemsTabModel& tab = *model->actionItemsTab();
    EXPECT_TRUE(tab.canSync());
    // Before the first export the caption explains the button; afterwards the result message takes
    // its place.
    EXPECT_EQ(tab.remindersCaption(), QStringLiteral("Push these tasks as to-dos into your reminders folder, with due dates and assignees."));

    // The states the bar went through (the export may be over before the call returns).
    QList<bool> syncing;
    QObject::connect(&tab, &ActionItemsTabModel::changed, &tab, [&] { syncing.append(tab.isSyncingReminders()); });
    tab.syncToReminders();
    // Both conditions are needed. Not syncing is also true before an export has begun, and a
    // message alone could belong to a state where it is still running.
    ASSERT_TRUE(test::waitUntil([&] { return !tab.isSyncingReminders() && !tab.remindersSyncMessage().isEmpty(); }));
    ASSERT_FALSE(syncing.isEmpty());
    // The first change the tab announces must already show it as busy, even if the export is over
    // very quickly.
    EXPECT_TRUE(syncing.first());
    EXPECT_EQ(tab.remindersSyncMessage(), QStringLiteral("1 new → Reminders")) << "the completed task is left out";
    EXPECT_FALSE(tab.remindersSyncIsError());
    EXPECT_EQ(tab.remindersCaption(), tab.remindersSyncMessage());
    tab.syncToReminders();
    // The message of the first export may still be there, so this wait relies on syncToReminders()
    // having marked the tab as busy, cleared the message or finished by the time it returned.
    ASSERT_TRUE(test::waitUntil([&] { return !tab.isSyncingReminders() && !tab.remindersSyncMessage().isEmpty(); }));
    // The second export finds the reminder written by the first and updates it, so repeating an
    // export does not double the tasks.
    EXPECT_EQ(tab.remindersSyncMessage(), QStringLiteral("1 updated → Reminders"));

    // A lists folder that cannot be written: the permission text, in the error form.
    QFile blocker(fixture->remindersFolder + QStringLiteral("/blocked"));
    // Opening for writing creates an ordinary file where a folder is expected. No list can be
    // written beneath it, even by an account that ignores folder permissions.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    fixture->reminders->setStoreFolder(blocker.fileName());
    tab.syncToReminders();
    ASSERT_TRUE(test::waitUntil([&] { return !tab.isSyncingReminders() && !tab.remindersSyncMessage().isEmpty(); }));
    EXPECT_TRUE(tab.remindersSyncIsError());
    EXPECT_EQ(tab.remindersSyncMessage(),
              QStringLiteral("Tanvo can't write to the reminders folder. Choose a folder it can write in Settings → General → Reminders."));
    // A failed export leaves the button usable, so the user can choose another folder and try
    // again.
    EXPECT_TRUE(tab.canSync());

    // Every task completed: nothing to send.
    record->toggleActionItemCompletion(record->actionItems().first().id);
    // The open task was completed just before this, so both tasks are now done and the tab must
    // disable the export after the save.
    fixture->context().save();
    EXPECT_FALSE(tab.canSync());
}

TEST_F(AnalysisTabsTest, OpenRemindersShowsTheRemindersFolderOrSaysNoApplicationOpensFolders)
{
    auto record = meeting([](Meeting& meeting) { meeting.setActionItems({ActionItem::make(QStringLiteral("Send the report"))}); });
    auto model = fixture->viewModel(*record);
    // The tab on screen, as a user works in it: a tab off screen reads the meeting when shown.
    model->selectTab(QStringLiteral("Action Items"));
    ActionItemsTabModel& tab = *model->actionItemsTab();
    const QString folder = fixture->reminders->storeFolder();
    {
        // Each set of installed applications lives in its own block, so the first one ends before
        // the second is set up and the two cannot mix.
        test::InstalledApplications desktop;
        desktop.install(QStringLiteral("org.gnome.Nautilus"), QStringLiteral("inode/directory;"), true, QStringLiteral("%F"));
        tab.openReminders();
        // The comparison with a one-element list checks two things: the file manager was started
        // once, and with the reminders folder as its argument.
        EXPECT_EQ(desktop.startsOf(QStringLiteral("org.gnome.Nautilus")), QStringList{folder});
        EXPECT_FALSE(tab.remindersSyncIsError());
    }
    {
        test::InstalledApplications desktop;
        // This desktop has an application, but not one for folders. It must not be picked as a
        // substitute.
        desktop.install(QStringLiteral("mail-client"), QStringLiteral("x-scheme-handler/mailto;"));
        tab.openReminders();
        EXPECT_TRUE(tab.remindersSyncIsError());
        // The message names the folder, so the user can still find the reminders by hand.
        EXPECT_EQ(tab.remindersCaption(),
                  QStringLiteral("No application is set to open folders on this desktop. The reminders are in ") + folder);
        EXPECT_TRUE(desktop.startsOf(QStringLiteral("mail-client"), 200).isEmpty()) << "nothing was launched";
    }
}

// --- Insights -----------------------------------------------------------------------------------------

TEST_F(AnalysisTabsTest, InsightsShowWhatTheMeetingHoldsAndARunReplacesTopicsAndSentiment)
{
    // The two topics share a title but are separate records, so the list must not merge them by
    // title.
    auto record = meeting([](Meeting& meeting) {
        meeting.setKeyTopics({KeyTopic::make(QStringLiteral("Budget")), KeyTopic::make(QStringLiteral("Budget"))});
        meeting.setSentimentRaw(QStringLiteral("Productive"));
    });
    auto model = fixture->viewModel(*record);
    // The tab on screen, as a user works in it: a tab off screen reads the meeting when shown.
    model->selectTab(QStringLiteral("Insights"));
    InsightsTabModel& tab = *model->insightsTab();
    EXPECT_EQ(texts(*tab.topics(), QStringLiteral("title")), (QStringList{"Budget", "Budget"})) << "repeated titles both show";
    EXPECT_FALSE(tab.hasSentiment()) << "raw values are compared exactly";
    // Topics alone are enough for the tab to count as filled; a sentiment that cannot be read does
    // not bring back the empty state.
    EXPECT_TRUE(tab.hasInsights());
    EXPECT_FALSE(tab.showsEmptyState());

    // A single answer carries both results under their headings. The topics replace the stored
    // ones and are not appended to them.
    push(QStringLiteral("TOPICS:\n- Server migration\n\nSENTIMENT: tense"));
    runSection(*model, Section::insights);
    EXPECT_EQ(texts(*tab.topics(), QStringLiteral("title")), QStringList{"Server migration"});
    EXPECT_EQ(tab.sentimentLabel(), QStringLiteral("Tense"));
    EXPECT_EQ(tab.sentimentSymbol(), QStringLiteral("exclamationmark.triangle.fill"));
    // The same colour as EF4444, which the table of sentiment looks gives for "tense", here
    // converted for the view.
    EXPECT_EQ(tab.sentimentColor(), QColor(0xEF, 0x44, 0x44));

    auto empty = fixture->meeting(QStringLiteral("Nothing yet"));
    auto emptyModel = fixture->viewModel(*empty);
    EXPECT_TRUE(emptyModel->insightsTab()->showsEmptyState());
    EXPECT_FALSE(emptyModel->insightsTab()->hasTranscript());
}

// --- Risks --------------------------------------------------------------------------------------------

TEST_F(AnalysisTabsTest, RisksSplitIntoOpenAndResolvedAndTheComposerAddsManualRisks)
{
    // Two open risks of different severity and a resolved one, so that both cards have content and
    // the order of the open card can be seen.
    auto record = meeting([](Meeting& meeting) {
        meeting.setRisks({risk(QStringLiteral("Vendor may slip"), QStringLiteral("high"), false),
                          risk(QStringLiteral("Budget cut"), QStringLiteral("low"), false),
                          risk(QStringLiteral("Old worry"), QStringLiteral("medium"), false, true)});
    });
    auto model = fixture->viewModel(*record);
    // The tab on screen, as a user works in it: a tab off screen reads the meeting when shown.
    model->selectTab(QStringLiteral("Risks"));
    RisksTabModel& tab = *model->risksTab();
    EXPECT_EQ(tab.openCardTitle(), QStringLiteral("Open \u00B7 2"));
    EXPECT_EQ(tab.resolvedCardTitle(), QStringLiteral("Resolved \u00B7 1"));
    EXPECT_EQ(texts(*tab.resolvedRisks(), QStringLiteral("resolvedText")), QStringList{"Resolved yesterday"});
    // The menu offers the opposite of the present state, so the two cards show different titles
    // for the same action.
    EXPECT_EQ(texts(*tab.openRisks(), QStringLiteral("menuTitle")), (QStringList{"Mark as Resolved", "Mark as Resolved"}));
    EXPECT_EQ(texts(*tab.resolvedRisks(), QStringLiteral("menuTitle")), QStringList{"Mark as Unresolved"});

    tab.setComposingRisk(true);
    tab.setNewRiskText(QStringLiteral(" \t"));
    EXPECT_FALSE(tab.canAddRisk());
    // Called although the button is disabled: the method refuses blanks by itself, and the
    // composer stays open.
    tab.addManualRisk();
    EXPECT_EQ(record->risks().size(), 3);
    EXPECT_TRUE(tab.isComposingRisk());

    tab.setNewRiskText(QStringLiteral("  Legal review pending \n"));
    // The unknown value on the next line must leave "low" in place. The order checked further down
    // depends on it: the new risk is compared with "Budget cut", which is low as well.
    tab.setNewRiskSeverity(QStringLiteral("low"));
    tab.setNewRiskSeverity(QStringLiteral("extreme"));  // not a severity: ignored
    tab.setNewRiskOwner(QStringLiteral("   "));
    tab.setNewRiskMitigation(QStringLiteral(" \n"));
    tab.addManualRisk();
    EXPECT_FALSE(tab.isComposingRisk());
    // Adding a risk puts the severity back to medium, so the next one does not inherit "low".
    EXPECT_EQ(tab.newRiskSeverity(), QStringLiteral("medium"));
    EXPECT_TRUE(tab.newRiskText().isEmpty());
    EXPECT_FALSE(fixture->context().hasChanges());
    // Open risks by severity, the manual one before the extracted one of the same severity.
    EXPECT_EQ(texts(*tab.openRisks(), QStringLiteral("description")), (QStringList{"Vendor may slip", "Legal review pending", "Budget cut"}));
    // Row 1 is the risk just added, as the order checked above shows. Its owner and mitigation
    // were typed as blanks and must come out empty.
    const QVariantMap added = tab.openRisks()->get(1);
    EXPECT_TRUE(added.value(QStringLiteral("isManual")).toBool());
    EXPECT_TRUE(added.value(QStringLiteral("owner")).toString().isEmpty());
    EXPECT_TRUE(added.value(QStringLiteral("mitigation")).toString().isEmpty());
    EXPECT_FALSE(record->risks().at(1).mitigation) << "an empty mitigation is stored as none";

    // Resolve, reopen, delete.
    const QString vendor = tab.openRisks()->get(0).value(QStringLiteral("rowID")).toString();
    // Three risks are open here, so resolving one leaves two. It goes above "Old worry" in the
    // resolved card because it was resolved later.
    tab.setRiskResolved(vendor, true);
    EXPECT_EQ(tab.openRisks()->count(), 2);
    EXPECT_EQ(texts(*tab.resolvedRisks(), QStringLiteral("description")), (QStringList{"Vendor may slip", "Old worry"}));
    tab.setRiskResolved(vendor, false);
    EXPECT_EQ(tab.openRisks()->count(), 3);
    // Reopening must also clear the resolution time; otherwise an open risk would still carry the
    // date of its former resolution.
    EXPECT_FALSE(record->risks().first().resolvedAt);
    tab.deleteRisk(vendor);
    // The meeting had three risks, one was added and one deleted, which leaves three again.
    EXPECT_EQ(record->risks().size(), 3);
    EXPECT_FALSE(fixture->context().hasChanges());
}

TEST_F(AnalysisTabsTest, ARisksRunKeepsResolvedStatesAndOnlyRisksErrorsShowInTheTab)
{
    // Three starting points: a resolved risk the run will find again, a resolved one it will not,
    // and an open one entered by hand.
    auto record = meeting([](Meeting& meeting) {
        meeting.setRisks({risk(QStringLiteral("Vendor  may slip"), QStringLiteral("high"), false, true),
                          risk(QStringLiteral("Gone now"), QStringLiteral("low"), false, true),
                          risk(QStringLiteral("Budget cut"), QStringLiteral("medium"), true)});
    });
    // A copy taken before the run, so that the id and the resolution time can be compared with
    // those of the risk found again.
    const MeetingRisk vendorBefore = record->risks().at(0);
    auto model = fixture->viewModel(*record);
    // The tab on screen, as a user works in it: a tab off screen reads the meeting when shown.
    model->selectTab(QStringLiteral("Risks"));
    RisksTabModel& tab = *model->risksTab();

    // The parts of a line are description, severity, owner and mitigation, and the later ones may
    // be left out. "budget cut" matches the risk entered by hand and is not added twice.
    push(QStringLiteral("- vendor may SLIP | high | Ana | Call them\n- budget cut | high\n- New exposure | low"));
    push(QStringLiteral("- vendor may SLIP | high | Ana | Call them\n- budget cut | high\n- New exposure | low"));
    runSection(*model, Section::risks);
    EXPECT_TRUE(tab.risksError().isEmpty());
    // The manual risk keeps its own spelling, "Budget cut", and "New exposure" is added. "Gone
    // now" is no longer found and is dropped, although it was resolved.
    EXPECT_EQ(texts(*tab.openRisks(), QStringLiteral("description")), (QStringList{"Budget cut", "New exposure"}));
    ASSERT_EQ(tab.resolvedRisks()->count(), 1);
    // Resolved risks are stored after the open ones, so the vendor risk is the last. It takes the
    // new wording and owner but keeps its id, state and resolution time.
    const MeetingRisk again = record->risks().last();
    EXPECT_EQ(again.description, QStringLiteral("vendor may SLIP"));
    EXPECT_TRUE(again.isResolved) << "found again in other case and spacing, it stays resolved";
    EXPECT_EQ(again.id, vendorBefore.id);
    EXPECT_EQ(again.resolvedAt, vendorBefore.resolvedAt);
    EXPECT_EQ(again.owner, QStringLiteral("Ana"));

    // An answer without a readable risk fails and keeps every risk with its state.
    const QString before = record->risksJSON();
    // An empty answer is a failure and not a statement that there are no risks, so nothing may be
    // removed.
    push(QString());
    runSection(*model, Section::risks);
    EXPECT_EQ(tab.risksError(), QStringLiteral("Risks: The model's response couldn't be parsed into risks."));
    EXPECT_EQ(record->risksJSON(), before);

    // Another section's failure is not this tab's.
    auto empty = fixture->meeting(QStringLiteral("Empty"));
    // A second meeting without a transcript, so its runs fail without needing a scripted answer.
    auto other = fixture->viewModel(*empty);
    other->runSection(int(Section::insights));
    ASSERT_TRUE(test::waitUntil([&] { return !other->isSectionRunning(int(Section::insights)); }));
    // The section error names the failed section, while the Risks tab of the same model stays
    // silent.
    EXPECT_EQ(other->sectionError(), QStringLiteral("Insights: This meeting has no transcript to analyze yet."));
    EXPECT_TRUE(other->risksTab()->risksError().isEmpty());
    // The next run of any section clears it.
    other->runSection(int(Section::risks));
    ASSERT_TRUE(test::waitUntil([&] { return !other->isSectionRunning(int(Section::risks)); }));
    // The two runs share one error text, so the Insights message is replaced and the Risks tab now
    // shows its own.
    EXPECT_EQ(other->risksTab()->risksError(), QStringLiteral("Risks: This meeting has no transcript to analyze yet."));
}

// --- Highlights -------------------------------------------------------------------------------------

TEST_F(AnalysisTabsTest, HighlightsGeneratorRunsDeletesAndSharesClips)
{
    auto record = meeting([](Meeting& meeting) {
        // The meeting has both audio and timed segments. The timings are what the clip's
        // transcript is put together from further down.
        meeting.attachAudio(test::toneBytes(1.0), 40, QStringLiteral("wav"));
        meeting.setTranscriptSegments({{QUuid::createUuid(), 0, 8, QStringLiteral("You"), QStringLiteral("We keep the servers.")},
                                       {QUuid::createUuid(), 9, 20, std::nullopt, QStringLiteral("The vendor may slip.")}});
    });
    auto model = fixture->viewModel(*record);
    // The tab on screen, as a user works in it: a tab off screen reads the meeting when shown.
    model->selectTab(QStringLiteral("Highlights"));
    HighlightsTabModel& tab = *model->highlightsTab();
    EXPECT_EQ(tab.body(), QStringLiteral("emptyWithTranscript"));
    EXPECT_EQ(tab.generatorTitle(), QStringLiteral("Generate Highlights"));
    EXPECT_EQ(tab.generatorSymbol(), QStringLiteral("wand.and.stars"));
    EXPECT_TRUE(tab.canGenerate());

    // The answer places one highlight at second 12, inside the second segment, which runs from 9
    // to 20. The clip below is cut around this moment.
    push(QStringLiteral("{\"highlights\": [{\"timestamp_seconds\": 12, \"type\": \"decision\", \"text\": \"Keep the servers\", "
                        "\"note\": \"Agreed by all\"}]}"));
    tab.generate();
    ASSERT_TRUE(test::waitUntil([&] { return tab.hasHighlights(); }, 20000));
    // Waited for separately, because the highlights may appear before the generator reports that
    // it has ended.
    ASSERT_TRUE(test::waitUntil([&] { return !tab.isGenerating(); }));
    EXPECT_TRUE(tab.generationError().isEmpty());
    EXPECT_EQ(tab.generatorTitle(), QStringLiteral("Refresh Highlights"));
    EXPECT_EQ(tab.generatorLabel(), QStringLiteral("Refresh"));
    EXPECT_EQ(tab.body(), QStringLiteral("timeline"));
    EXPECT_TRUE(tab.canSeek());
    // The id is used for sharing and deleting throughout the test. It stays valid because the
    // failed run further down leaves the stored highlights alone.
    const QString id = tab.highlights()->get(0).value(QStringLiteral("rowID")).toString();

    // Sharing: the clip waits for its location, then is written with the extension added.
    QSignalSpy asked(&tab, &HighlightsTabModel::clipSaveRequested);
    tab.shareHighlightClip(id);
    ASSERT_TRUE(test::waitUntil([&] { return asked.count() == 1; }, 20000));
    // The suggested name is made of the meeting title and the start of the clip, 0:00, written
    // with a hyphen in place of the colon.
    EXPECT_EQ(tab.pendingClipName(), QStringLiteral("Server migration review — 0-00.meetingclip"));
    const QString folder = test::makeTemporaryFolder(QStringLiteral("clips"));
    tab.saveClip(QUrl::fromLocalFile(folder + QStringLiteral("/moment")));
    // The chosen name had no extension, so one is added. This is an ASSERT because the file at
    // this path is opened next.
    ASSERT_EQ(tab.lastSavedClipPath(), folder + QStringLiteral("/moment.meetingclip"));
    QFile written(tab.lastSavedClipPath());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The clip is read back from disk and decoded, so the checks cover what was really written and
    // not what the tab holds in memory.
    const SmartClipPayload clip = MacSmartClipService::decode(written.readAll());
    EXPECT_EQ(clip.startSeconds, 0);
    // The highlight at second 12 gives a clip from 0 to 27. Both segments fall within it, so both
    // are in its transcript; the one without a speaker has no name before it.
    EXPECT_EQ(clip.endSeconds, 27);
    EXPECT_EQ(clip.transcript, QStringLiteral("You: We keep the servers.\nThe vendor may slip."));
    EXPECT_EQ(clip.note, QStringLiteral("Agreed by all"));
    // Saving ends the request, so there is no clip left waiting for a location.
    EXPECT_TRUE(tab.pendingClipName().isEmpty());

    // A location that cannot be written: the failure shows in the error line.
    tab.shareHighlightClip(id);
    // The spy keeps counting from the first share, so the second request brings it to two.
    ASSERT_TRUE(test::waitUntil([&] { return asked.count() == 2; }, 20000));
    // The kernel does not allow folders to be created under /proc, so the write fails for every
    // account, an administrator's included.
    tab.saveClip(QUrl::fromLocalFile(QStringLiteral("/proc/no/such/folder/clip")));
    // Only the beginning is compared, because the reason that follows depends on the system.
    EXPECT_TRUE(tab.generationError().startsWith(QStringLiteral("Couldn't save the clip: "))) << tab.generationError().toStdString();

    // A failed run keeps the highlights and says why; the next run clears the message.
    push(QStringLiteral("no json at all"));
    tab.generate();
    // Waits for the exact text. The line still holds the failed save when the run starts, so
    // waiting for any message could end at once.
    ASSERT_TRUE(test::waitUntil([&] { return tab.generationError() == QStringLiteral("The model's response couldn't be parsed into highlights."); },
                                20000));
    EXPECT_EQ(tab.highlights()->count(), 1);

    // With the last highlight gone the button offers to generate again and no longer to refresh.
    tab.deleteHighlight(id);
    EXPECT_FALSE(tab.hasHighlights());
    EXPECT_EQ(tab.generatorTitle(), QStringLiteral("Generate Highlights"));
    EXPECT_FALSE(fixture->context().hasChanges());
}

TEST_F(AnalysisTabsTest, HighlightsOfAMeetingWithoutTranscriptCannotBeGenerated)
{
    auto record = fixture->meeting(QStringLiteral("Not recorded"));
    auto model = fixture->viewModel(*record);
    EXPECT_EQ(model->highlightsTab()->body(), QStringLiteral("emptyWithoutTranscript"));
    EXPECT_FALSE(model->highlightsTab()->canGenerate());
    EXPECT_FALSE(model->highlightsTab()->canSeek());

    // A transcript of blanks enables the button; the service refuses it.
    record->setTranscript(QStringLiteral("   "));
    fixture->context().save();
    // The button looks only at whether there is any transcript text, so blanks enable it; the
    // refusal comes from the run itself, as a message. This is an ASSERT because the rest of the
    // test makes no sense otherwise.
    ASSERT_TRUE(model->highlightsTab()->canGenerate());
    model->highlightsTab()->generate();
    ASSERT_TRUE(test::waitUntil([&] { return !model->highlightsTab()->generationError().isEmpty(); }));
    EXPECT_EQ(model->highlightsTab()->generationError(), QStringLiteral("This meeting has no transcript to mine for highlights."));
}

// --- Fact checks --------------------------------------------------------------------------------------

TEST_F(AnalysisTabsTest, FactChecksListTheCopilotsChecksNewestFirstAndOpenTheirSources)
{
    // The meeting that the first source points to. It must be stored as well, as its id is what
    // the navigation request has to carry.
    auto earlier = fixture->meeting(QStringLiteral("Pricing sync"));
    auto record = meeting([&](Meeting& meeting) {
        SavedFactCheck check;
        check.id = QUuid::createUuid();
        check.assertion = QStringLiteral("Pricing launched in Q2");
        check.verdictRaw = QStringLiteral("supported");
        check.rationale = QStringLiteral("The minutes say so.");
        // One source comes from a meeting and one from a document without a meeting, which decides
        // whether the row offers to open it.
        check.sources = {{QUuid::createUuid(), earlier->id(), QStringLiteral("Pricing sync"), QStringLiteral("We launched in Q2.")},
                         {QUuid::createUuid(), std::nullopt, QStringLiteral("A document"), QStringLiteral("Q2 plan")}};
        // Ten minutes in the past, so the check the co-pilot makes later in this test is clearly
        // the newer one.
        check.detectedAt = Dates::now().addSecs(-600);
        meeting.addFactCheck(check);
    });
    auto model = fixture->viewModel(*record);
    // The tab on screen, as a user works in it: a tab off screen reads the meeting when shown.
    model->selectTab(QStringLiteral("Fact Checks"));
    FactChecksTabModel& tab = *model->factChecksTab();
    ASSERT_EQ(tab.count(), 1);
    const QVariantMap row = tab.checks()->get(0);
    // The badge is the verdict's label in capitals: "supported" has the label "Confirmed".
    EXPECT_EQ(row.value(QStringLiteral("badgeText")).toString(), QStringLiteral("CONFIRMED"));
    EXPECT_EQ(row.value(QStringLiteral("symbol")).toString(), QStringLiteral("checkmark.seal.fill"));
    const QVariantList sources = row.value(QStringLiteral("sources")).toList();
    ASSERT_EQ(sources.size(), 2);
    EXPECT_TRUE(sources.at(0).toMap().value(QStringLiteral("canOpen")).toBool());
    EXPECT_FALSE(sources.at(1).toMap().value(QStringLiteral("canOpen")).toBool());

    // The notification centre is shared by the whole process. The spy is created just before use,
    // so posts made earlier are not counted.
    QSignalSpy posts(&AppNotificationCenter::shared(), &AppNotificationCenter::posted);
    tab.openFactCheckSource(sources.at(1).toMap().value(QStringLiteral("meetingID")).toString());
    EXPECT_EQ(posts.count(), 0) << "a source without a meeting opens nothing";
    tab.openFactCheckSource(sources.at(0).toMap().value(QStringLiteral("meetingID")).toString());
    // An ASSERT because the following lines read the first post: its name, then a map with the
    // meeting's id.
    ASSERT_EQ(posts.count(), 1);
    EXPECT_EQ(posts.first().at(0).toString(), QString::fromLatin1(AppNotificationCenter::macNavigateToMeeting));
    EXPECT_EQ(posts.first().at(1).toMap().value(QStringLiteral("meetingID")).toString(), uuidText(earlier->id()));

    // The co-pilot checks a claim while the tab shows the meeting: it is listed first.
    SpokenCapture capture;
    MacCopilotService copilot(*fixture->models.mlx, capture, *fixture->models.defaults, VectorDBService::shared());
    // The co-pilot saves through the same context as the tab's meeting, so its new check belongs
    // to the meeting on screen.
    copilot.setModelContext(&fixture->context());
    copilot.start(model->meeting());
    QString talk;
    // The phrase has 31 characters, so ten rounds give 310 and end the loop. The claim is thus
    // followed by a good stretch of ordinary talk.
    while (talk.size() < 300)
        talk += QStringLiteral("we keep talking about the plan ");
    // Set after the start, so the claim is spoken while the co-pilot is already following the
    // meeting.
    capture.transcript = QStringLiteral("**Remote:** We moved the launch to September. ") + talk;
    // The answer only names the claim. No verdict is scripted, and the check is listed as UNCLEAR,
    // not as confirmed.
    push(QStringLiteral("{\"assertions\": [\"We moved the launch to September\"]}"));
    // Runs the event loop until the coroutine has finished, so the check is complete before the
    // list is looked at.
    QCoro::waitFor(copilot.runFactCheck(true));
    ASSERT_TRUE(test::waitUntil([&] { return tab.count() == 2; }));
    EXPECT_EQ(tab.checks()->get(0).value(QStringLiteral("assertion")).toString(), QStringLiteral("We moved the launch to September"));
    EXPECT_EQ(tab.checks()->get(0).value(QStringLiteral("badgeText")).toString(), QStringLiteral("UNCLEAR"));
    copilot.stopFollowing();

    // Dismisses the new check, which is in the first row. The older one must remain, both in the
    // tab and in the store.
    tab.dismissFactCheck(tab.checks()->get(0).value(QStringLiteral("rowID")).toString());
    EXPECT_EQ(tab.count(), 1);
    EXPECT_EQ(record->factChecks().size(), 1);
    EXPECT_FALSE(fixture->context().hasChanges());
}

// --- Drafts -------------------------------------------------------------------------------------------

TEST_F(AnalysisTabsTest, DraftsNeedContextAndGenerateCopyAndGoStale)
{
    struct Case {
        const char* name;
        std::function<void(Meeting&)> setup;
        bool context;
    };
    // None of these meetings has a transcript. A single decision is enough to draft from, and a
    // summary counts even if it holds only blanks.
    const Case cases[] = {
        {"nothing", [](Meeting&) {}, false},
        {"a decision alone", [](Meeting& meeting) { meeting.setDecisions({decision(QStringLiteral("Ship"), false)}); }, true},
        {"a summary of blanks", [](Meeting& meeting) { meeting.setSummary(QStringLiteral("  ")); }, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        auto record = fixture->meeting(QStringLiteral("m"));
        row.setup(*record);
        fixture->context().save();
        // The model is built after the save, so it reads the finished record and the tab need not
        // be selected first.
        auto model = fixture->viewModel(*record);
        EXPECT_EQ(model->draftsTab()->hasDraftContext(), row.context);
        EXPECT_EQ(model->draftsTab()->body(), row.context ? QStringLiteral("emptyWithContext") : QStringLiteral("emptyWithoutContext"));
    }

    // This meeting has only the default transcript, so the transcript alone must be enough for a
    // run.
    auto record = meeting();
    auto model = fixture->viewModel(*record);
    // The tab on screen, as a user works in it: a tab off screen reads the meeting when shown.
    model->selectTab(QStringLiteral("Drafts"));
    DraftsTabModel& tab = *model->draftsTab();
    EXPECT_EQ(tab.generatorTitle(), QStringLiteral("Generate Drafts"));
    // Two of the drafts are given, each with a body. They are listed with the e-mail first.
    push(QStringLiteral("{\"email\": {\"subject\": \"Recap\", \"body\": \"Thanks all\", \"recipients_hint\": \"Team\"}, "
                        "\"chat\": {\"body\": \"Servers stay\"}}"));
    tab.generate();
    ASSERT_TRUE(test::waitUntil([&] { return tab.hasUsableDrafts(); }, 20000));
    EXPECT_TRUE(tab.generationError().isEmpty());
    EXPECT_EQ(tab.body(), QStringLiteral("drafts"));
    EXPECT_EQ(tab.generatorTitle(), QStringLiteral("Refresh Drafts"));
    EXPECT_FALSE(tab.isStale());
    // The row id is the kind of the draft and not a random one, so the first row can be named
    // directly.
    EXPECT_EQ(texts(*tab.drafts(), QStringLiteral("rowID")).first(), QStringLiteral("followUpEmail"));

    // The signal belongs to the screen's model and not to the tab. Both copies are expected to
    // raise it, with or without a subject.
    QSignalSpy copies(model.get(), &MacMeetingDetailViewModel::copied);
    tab.copyDraft(QStringLiteral("Recap"), QStringLiteral("Thanks all"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Recap\n\nThanks all"));
    tab.copyDraft(QString(), QStringLiteral("Servers stay"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Servers stay"));
    EXPECT_EQ(copies.count(), 2);

    // An e-mail with an empty body: the composer's alert, shown by the screen.
    tab.sendDraftEmail(QStringLiteral("Recap"), QStringLiteral(" \n"));
    EXPECT_EQ(model->noticeTitle(), QStringLiteral("Nothing to send"));
    model->dismissNotice();

    // An edit more than 30 seconds after the drafts makes them stale.
    record->setUpdatedAt(record->drafts()->generatedAt.addSecs(31));
    // The edit is dated 31 seconds after the drafts were made, just past the 30 seconds allowed.
    // Straight after generating, the same tab reported them as current.
    fixture->context().save();
    EXPECT_TRUE(tab.isStale());

    // A failed run keeps the drafts and says why.
    push(QStringLiteral("{\"email\": {\"body\": \"\"}}"));
    tab.generate();
    // Waiting for any message is enough here, because the error line was empty after the
    // successful run.
    ASSERT_TRUE(test::waitUntil([&] { return !tab.generationError().isEmpty(); }, 20000));
    EXPECT_EQ(tab.generationError(), QStringLiteral("The model's response couldn't be parsed into drafts."));
    EXPECT_TRUE(tab.hasUsableDrafts());
}
