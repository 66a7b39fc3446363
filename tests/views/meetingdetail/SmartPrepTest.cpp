// The Smart Prep tab over a real store: the empty-brief message for each kind of meeting, the
// header for upcoming and recorded meetings, the one load of the first appearance and a forced
// reload, the context saved only when it changed (dropping the cached brief), the brief's
// open-item limit and rows, and the view loaded offscreen with a brief laid out.

#include "MeetingDetailFixture.h"
#include "ViewTestSupport.h"

#include "models/MeetingValueRecords.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "views/meetingdetail/MacSmartPrepViewModel.h"
#include "views/shared/Theme.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

// Drives a MacSmartPrepViewModel against a store-backed fixture, first as a bare object and, in
// the last test, through the QML view that supplies its own. show() builds the chain that the bare
// tests use: a record from the fixture, a detail view model made from it, and a prep view model
// pointed at that detail. Tests that need a known brief inject it with setPrepForTesting rather
// than rely on what a load finds. QML warnings are collected from SetUp to TearDown, and a single
// one fails the test, so the order of release in TearDown matters.
Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_MeetingDetailPlugin)

using namespace tanvo;

namespace {

class SmartPrepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture = std::make_unique<test::MeetingDetailFixture>(false);
        // The warning list is shared by the tests of the process, so it is emptied before the
        // handler starts to add to it. Otherwise a message from an earlier test would fail this
        // one.
        test::qmlWarnings().clear();
        qInstallMessageHandler(test::collectQmlWarning);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    }
    void TearDown() override
    {
        // The view goes first because its bindings read the detail, and prep goes before the
        // detail it was given as a raw pointer. In tests that load no view the pointer is null and
        // the delete does nothing.
        delete view;
        view = nullptr;
        prep.reset();
        detail.reset();
        // Work queued by the deletions runs while the handler is still installed, so a warning
        // raised during destruction counts as well.
        QCoreApplication::processEvents();
        qInstallMessageHandler(nullptr);
        EXPECT_TRUE(test::qmlWarnings().isEmpty()) << test::qmlWarnings().join(u'\n').toStdString();
        fixture.reset();
    }

    // Replaces the detail and prep of an earlier call, so the returned reference lasts only until
    // the next show() or TearDown. The model starts idle: nothing is loaded until a test calls
    // appear() or reload().
    MacSmartPrepViewModel& show(const std::shared_ptr<Meeting>& record)
    {
        detail = fixture->viewModel(*record);
        prep = std::make_unique<MacSmartPrepViewModel>();
        prep->setDetail(detail.get());
        return *prep;
    }

    std::unique_ptr<test::MeetingDetailFixture> fixture;
    std::unique_ptr<MacMeetingDetailViewModel> detail;
    std::unique_ptr<MacSmartPrepViewModel> prep;
    QQmlEngine engine;
    QQuickWindow window;
    // Owned by the test. setParentItem() on the window's content item sets only the visual parent,
    // so the window does not delete it and TearDown has to.
    QQuickItem* view = nullptr;
};

}  // namespace

TEST_F(SmartPrepTest, EmptyBriefMessageFollowsWhatTheMeetingOffers)
{
    struct Case {
        const char* title;
        const char* participants;
        const char* notes;
        const char* startOfMessage;
    };
    // Participants win over the other fields, even the string " , " that names nobody. Without
    // them a title or notes must supply a topic: "untitled" and "untitled meeting" do not count in
    // any case or padding, nor does "sync", but "untitled budget" does. So "sync" with blank notes
    // has no anchor, while "sync" with "cover the launch" gets the topics message.
    const Case cases[] = {
        {"untitled", "Ann", "", "We couldn't find prior meetings with these attendees"},
        {"  Untitled ", "", "", "Smart Prep needs something to anchor on"},
        {"UNTITLED MEETING", "", "", "Smart Prep needs something to anchor on"},
        {"untitled budget", "", "", "We couldn't find any past meetings whose topics"},
        {"sync", "", "cover the launch", "We couldn't find any past meetings whose topics"},
        {"sync", "", " \n ", "Smart Prep needs something to anchor on"},
        {"Standup", " , ", "", "We couldn't find prior meetings with these attendees"},
    };
    for (const Case& c : cases) {
        auto record = fixture->meeting(QString::fromUtf8(c.title));
        record->setParticipantsString(QString::fromUtf8(c.participants));
        record->setNotes(QString::fromUtf8(c.notes));
        fixture->context().save();
        // Only the start of the message is compared, so its later wording may change freely. The
        // notes are printed beside the title because two rows share the title "sync".
        EXPECT_TRUE(show(record).emptyStateMessage().startsWith(QString::fromUtf8(c.startOfMessage))) << c.title << "|" << c.notes;
    }
}

TEST_F(SmartPrepTest, TheFirstAppearanceLoadsOnceAndTheHeaderFollowsTheRecording)
{
    auto record = fixture->meeting(QStringLiteral("Launch review"));
    auto& model = show(record);
    EXPECT_EQ(model.state(), QStringLiteral("idle"));
    EXPECT_EQ(model.headerTitle(), QStringLiteral("Get ready for this meeting"));

    model.appear();
    // A load still running would make the state checks below meaningless, so a timeout ends the
    // test here.
    ASSERT_TRUE(test::waitUntil([&] { return !model.isLoading(); }, 20000));
    // Without a model the service still gathers what the store holds.
    EXPECT_EQ(model.state(), QStringLiteral("brief"));
    EXPECT_TRUE(model.errorMessage().isEmpty());
    // A second appearance keeps the brief; a reload builds it again.
    model.appear();
    // Checked straight after the second appear(), before events are processed, so a load started
    // by that call would still show.
    EXPECT_FALSE(model.isLoading());
    model.reload();
    // The reload may be under way or may already have finished when the call returns; both are
    // accepted, and the wait below settles it.
    EXPECT_TRUE(model.isLoading() || model.state() == QStringLiteral("brief"));
    ASSERT_TRUE(test::waitUntil([&] { return !model.isLoading(); }, 20000));

    // One space is enough: the header turns on the transcript being there, not on it holding
    // words. The text changes after the save and a round of events, with no new load.
    record->setTranscript(QStringLiteral(" "));
    fixture->context().save();
    QCoreApplication::processEvents();
    EXPECT_EQ(model.headerTitle(), QStringLiteral("Background context"));
}

TEST_F(SmartPrepTest, LeavingSavesTheContextOnlyWhenItChanged)
{
    auto record = fixture->meeting(QStringLiteral("Launch review"));
    auto& model = show(record);
    SmartPrepResult brief;
    brief.id = QUuid::createUuid();
    brief.summary = QStringLiteral("Launch is on track.");
    model.setPrepForTesting(brief);
    // Taken after the brief is injected, so the comparisons below measure only what leave() does
    // to the record.
    const QDateTime stamped = record->updatedAt();

    // Leaving without an edit writes nothing and keeps the brief.
    model.leave();
    EXPECT_EQ(record->updatedAt(), stamped);
    EXPECT_EQ(model.state(), QStringLiteral("brief"));

    // The clock first moves past the stamp, so the save's stamp can only be later.
    ASSERT_TRUE(test::waitUntil([&] { return Dates::now() > stamped; }));
    // The edit lives in the model until leave() writes it to the record. The placeholder goes as
    // soon as there is text.
    model.setUserContext(QStringLiteral("Watch the vendor dates"));
    EXPECT_FALSE(model.showsContextPlaceholder());
    model.leave();
    EXPECT_GT(record->updatedAt(), stamped);
    EXPECT_EQ(record->smartPrepUserContext(), QStringLiteral("Watch the vendor dates"));
    // The brief was built without the new context, so it is dropped. Idle is also the state from
    // which appear() started a load in the test above.
    EXPECT_EQ(model.state(), QStringLiteral("idle"));
}

TEST_F(SmartPrepTest, BriefListsEightOpenItemsUntilExpanded)
{
    auto record = fixture->meeting(QStringLiteral("Launch review"));
    auto& model = show(record);
    SmartPrepResult brief;
    // Nine items are one more than the collapsed list shows, which gives 8 rows and "Show 1 more".
    // Only item 0 has an assignee, so its row can be checked for the assignee line.
    for (int i = 0; i < 9; ++i)
        brief.openActionItems.append(ActionItem::make(QStringLiteral("Item %1").arg(i), i == 0 ? std::optional(QStringLiteral("Bo")) : std::nullopt));
    ParticipantInsight insight;
    insight.id = QUuid::createUuid();
    // Three lower-case words show that the initials come from the first two and are upper-cased:
    // "ada lovelace king" gives "AL". The count of 1 below pins the singular "1 prior meeting".
    insight.name = QStringLiteral("ada lovelace king");
    insight.meetingCount = 1;
    brief.participantHistory = {insight};
    model.setPrepForTesting(brief);

    EXPECT_EQ(model.openItems()->count(), 8);
    EXPECT_TRUE(model.showsMoreToggle());
    EXPECT_EQ(model.moreToggleText(), QStringLiteral("Show 1 more"));
    EXPECT_EQ(model.openItems()->get(0).value(QStringLiteral("assigneeLine")).toString(), QStringLiteral("Assigned to Bo"));
    model.toggleShowAllActionItems();
    EXPECT_EQ(model.openItems()->count(), 9);
    EXPECT_EQ(model.moreToggleText(), QStringLiteral("Show fewer"));
    EXPECT_EQ(model.attendees()->get(0).value(QStringLiteral("initials")).toString(), QStringLiteral("AL"));
    EXPECT_EQ(model.attendees()->get(0).value(QStringLiteral("historyLine")).toString(), QStringLiteral("1 prior meeting"));
    // The brief has no summary, yet its open items and attendee history keep it from counting as
    // empty.
    EXPECT_FALSE(model.isEmptyBrief());
}

TEST_F(SmartPrepTest, ViewLaysOutABrief)
{
    auto record = fixture->meeting(QStringLiteral("Launch review"));
    // Shares its title with the first meeting and is later listed as a related meeting, the
    // setting in which identicalTitleNotice is expected to show.
    auto earlier = fixture->meeting(QStringLiteral("Launch review"));
    earlier->setSummary(QStringLiteral("We agreed on the launch checklist and the vendor timeline."));
    fixture->context().save();
    detail = fixture->viewModel(*record);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Tanvo.Views\nimport Tanvo.Views.MeetingDetail\n"
                      "Rectangle { property MacMeetingDetailViewModel d; color: Theme.windowBackground\n"
                      "  MacSmartPrepView { id: shown; objectName: \"shown\"; x: 20; y: 20; width: parent.width - 40; detail: d } }",
                      QUrl(QStringLiteral("qrc:/smartpreptest.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    // The detail is passed as an initial property, so d is already set when creation completes and
    // the binding "detail: d" does not start from null.
    view = qobject_cast<QQuickItem*>(component.createWithInitialProperties({{QStringLiteral("d"), QVariant::fromValue(detail.get())}}));
    ASSERT_TRUE(view);
    window.resize(900, 1200);
    view->setParentItem(window.contentItem());
    view->setSize(QSizeF(900, 1200));
    window.show();
    // The view has its own prep model; the fixture's prep member stays null in this test. The
    // brief must be injected into the model the view is bound to.
    auto* model = test::findItem(view, QStringLiteral("shown"))->property("prep").value<MacSmartPrepViewModel*>();
    ASSERT_TRUE(model);
    // The view's own load has to end before the brief is injected, or its result could replace the
    // injected one.
    ASSERT_TRUE(test::waitUntil([&] { return !model->isLoading(); }, 20000));

    SmartPrepResult brief;
    brief.summary = QStringLiteral("The launch is on track; the vendor still owes the final contract.");
    brief.suggestedAgenda = {QStringLiteral("Confirm the launch date"), QStringLiteral("Review the vendor contract")};
    brief.openActionItems = {ActionItem::make(QStringLiteral("Send the contract to legal"), QStringLiteral("Priya"))};
    ParticipantInsight insight;
    insight.id = QUuid::createUuid();
    insight.name = QStringLiteral("Priya Shah");
    insight.meetingCount = 3;
    insight.commonTopics = {QStringLiteral("Vendors")};
    brief.participantHistory = {insight};
    brief.relatedMeetings = {earlier};
    brief.unresolvedTopics = {QStringLiteral("Vendor timeline"), QStringLiteral("Budget")};
    brief.matchMode = SmartPrepMatchMode::topics;
    model->setPrepForTesting(brief);
    QCoreApplication::processEvents();

    for (const char* card : {"contextCard", "agendaCard", "openItemsCard", "attendeeHistoryCard", "relatedMeetingsCard",
                             "recurringTopicsCard", "identicalTitleNotice"})
        EXPECT_TRUE(test::findItem(view, QString::fromLatin1(card))->isVisible()) << card;
    EXPECT_FALSE(test::findItem(view, QStringLiteral("emptyBriefCard"))->isVisible());
    // One row for each of the two suggested agenda entries.
    EXPECT_EQ(test::visibleItems(view, QStringLiteral("agendaRow")).size(), 2);
    // The recurring topics read in the primary colour on pale amber (not amber on amber).
    const QList<QQuickItem*> topics = test::visibleItems(view, QStringLiteral("prepTopicText"));
    EXPECT_EQ(test::textsOf(topics), QStringList({QStringLiteral("Vendor timeline"), QStringLiteral("Budget")}));
    for (QQuickItem* topic : topics)
        EXPECT_EQ(topic->property("color").value<QColor>().rgba(), Theme::shared().label().rgba());

    // The path hangs off TANVO_BINARY_DIR, which the environment of the test run has to supply.
    const QString folder = qEnvironmentVariable("TANVO_BINARY_DIR") + QStringLiteral("/screenshots/meetingdetail");
    QDir().mkpath(folder);
    test::spin(150);
    window.grabWindow().save(folder + QStringLiteral("/smart-prep-brief.png"));
}
