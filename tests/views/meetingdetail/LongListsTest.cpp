// The meeting detail's lists of thousands, loaded from its QML offscreen over a real store and
// failing on any QML warning: an analysis answer of thousands of decisions and risks, highlights
// and attendees, and a transcript whose every turn names a new speaker. Each list makes only the
// rows near the page's view, and a row scrolled into view with the wheel opens its own menu with
// a real click or right-click, whose item acts on that row's entry and no other.
#include "MeetingDetailFixture.h"
#include "BoundTheme.h"
#include "ListScrolling.h"
#include "ViewTestSupport.h"

#include "models/MeetingValueRecords.h"
#include "platform/Dates.h"
#include "store/ContactService.h"
#include "views/meetingdetail/MacSmartPrepViewModel.h"
#include "views/meetingdetail/TranscriptTurnsModel.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_MeetingDetailPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_PeoplePlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_AIPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ModelsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ProjectsPlugin)

using namespace tanvo;

namespace {

// Far more rows than a window shows: a list that makes every row makes thousands.
constexpr int longCount = 3000;
// The rows a list may make for a window of 900 points (those in view and a margin either side).
constexpr int madeRowsBound = 200;

class LongListsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::boundThemeDefaults().setValue(QStringLiteral("useDarkMode"), false);
        fixture = std::make_unique<test::MeetingDetailFixture>();
        test::qmlWarnings().clear();
        qInstallMessageHandler(test::collectQmlWarning);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        window.resize(1100, 900);
        window.show();
        QTest::qWaitForWindowExposed(&window, 5000);
    }
    void TearDown() override
    {
        delete view;
        view = nullptr;
        QCoreApplication::processEvents();
        qInstallMessageHandler(nullptr);
        EXPECT_TRUE(test::qmlWarnings().isEmpty()) << test::qmlWarnings().join(u'\n').toStdString();
        ContactService::shared().setModelContext(nullptr);
        fixture.reset();
    }

    void load(const Meeting& meeting)
    {
        QQmlComponent component(&engine);
        component.setData("import Tanvo.Views.MeetingDetail\nMacMeetingDetailView { meetingID: \"" + uuidText(meeting.id()).toUtf8()
                              + "\" }",
                          QUrl(QStringLiteral("qrc:/longliststest.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        view = qobject_cast<QQuickItem*>(component.create());
        ASSERT_TRUE(view);
        view->setParentItem(window.contentItem());
        view->setSize(QSizeF(1100, 900));
        QCoreApplication::processEvents();
    }

    QQuickItem* item(const QString& name) const { return test::findItem(view, name); }
    QQuickItem* page() const { return item(QStringLiteral("detailScroll")); }
    // The items of that name whose middle is inside the page's view.
    QList<QQuickItem*> inView(const QString& name) const
    {
        QList<QQuickItem*> shown;
        const QRectF area = page()->mapRectToScene(QRectF(0, 0, page()->width(), page()->height()));
        for (QQuickItem* found : test::visibleItems(view, name)) {
            const QRectF at = found->mapRectToScene(QRectF(0, 0, found->width(), found->height()));
            if (found->width() > 0 && found->height() > 0 && area.contains(at.center()))
                shown.append(found);
        }
        return shown;
    }
    // The first row of that name in view whose `property` holds text that starts with `prefix`.
    QQuickItem* rowInView(const QString& name, const char* property, const QString& prefix) const
    {
        for (QQuickItem* row : inView(name)) {
            if (row->property(property).toString().startsWith(prefix))
                return row;
        }
        return nullptr;
    }
    QQuickItem* flickable() const { return page()->property("contentItem").value<QQuickItem*>(); }
    // The wheel turned over the page, a notch at a time, until `done` holds.
    bool wheelUntil(const std::function<bool()>& done)
    {
        for (int notch = 0; notch < 300 && !done(); ++notch) {
            test::wheelStep(window, flickable(), true);
            test::waitUntil([&] { return !flickable()->property("moving").toBool(); }, 2000);
            settle();
        }
        return done();
    }
    // The page back at its top (another tab chosen, or the editor's buttons wanted).
    void pageToTop()
    {
        flickable()->setProperty("contentY", 0);
        settle();
    }
    // One frame drawn: lists place what just appeared while polishing for it.
    void settle()
    {
        QSignalSpy frame(&window, &QQuickWindow::afterRendering);
        window.update();
        frame.wait(2000);
    }
    // A click (or right-click) where a user would give it: the pointer there first.
    void click(QQuickItem* target, Qt::MouseButton button = Qt::LeftButton)
    {
        ASSERT_TRUE(target);
        settle();
        const QPoint centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mouseMove(&window, centre);
        settle();
        QTest::mouseClick(&window, button, {}, centre);
        QCoreApplication::processEvents();
    }
    // A visible item of that name in the window's popups (an open menu or alert).
    QQuickItem* inPopups(const QString& name, const QString& text = {}) const
    {
        for (QQuickItem* found : test::visibleItems(window.contentItem(), name)) {
            if (text.isEmpty() || found->property("text").toString() == text)
                return found;
        }
        return nullptr;
    }
    QQuickItem* waitForPopupItem(const QString& name, const QString& text = {})
    {
        QQuickItem* found = nullptr;
        test::waitUntil([&] { return (found = inPopups(name, text)) != nullptr && found->height() > 0; }, 10000);
        return found;
    }

    std::unique_ptr<test::MeetingDetailFixture> fixture;
    QQmlEngine engine;
    QQuickWindow window;
    QQuickItem* view = nullptr;
};

}  // namespace

// Thousands of decisions and risks: the Overview and the Risks tab make the rows in view; the
// menu of a decision scrolled into view deletes that decision after the confirmation, and the
// menu of a risk resolves that risk.
TEST_F(LongListsTest, DecisionAndRiskRowsInViewOpenTheirOwnMenus)
{
    auto meeting = fixture->meeting(QStringLiteral("Everything decided"), QStringLiteral("**You:** We decided everything."));
    QList<Decision> decisions;
    QList<MeetingRisk> risks;
    for (int i = 0; i < longCount; ++i) {
        decisions.append(Decision::make(QStringLiteral("Decision %1 keeps the rollout on schedule").arg(i), false));
        MeetingRisk risk;
        risk.id = QUuid::createUuid();
        risk.description = QStringLiteral("Risk %1 of the vendor slipping").arg(i);
        risk.severityRaw = QStringLiteral("medium");
        risk.createdAt = Dates::now().addSecs(-i);
        risks.append(risk);
    }
    meeting->setDecisions(decisions);
    meeting->setRisks(risks);
    meeting->setIsProcessed(true);
    fixture->context().save();
    load(*meeting);

    ASSERT_TRUE(test::waitUntil([&] { return rowInView(QStringLiteral("decisionRow"), "description", QStringLiteral("Decision 0 ")); }, 20000));
    EXPECT_LT(test::findItems(view, QStringLiteral("decisionRow")).size(), madeRowsBound);
    ASSERT_TRUE(wheelUntil([&] { return rowInView(QStringLiteral("decisionRow"), "description", QStringLiteral("Decision 40 ")); }));
    EXPECT_LT(test::findItems(view, QStringLiteral("decisionRow")).size(), madeRowsBound);

    QQuickItem* row = rowInView(QStringLiteral("decisionRow"), "description", QStringLiteral("Decision 40 "));
    const QString chosenID = row->property("rowID").toString();
    click(test::findItem(row, QStringLiteral("decisionMenuButton")));
    click(waitForPopupItem(QStringLiteral("decisionDeleteItem")));
    ASSERT_TRUE(waitForPopupItem(QStringLiteral("alertMessage")));
    EXPECT_EQ(inPopups(QStringLiteral("alertMessage"))->property("text").toString(), QStringLiteral("Decision 40 keeps the rollout on schedule"));
    click(waitForPopupItem(QStringLiteral("alertButton_Delete")));
    ASSERT_TRUE(test::waitUntil([&] { return meeting->decisions().size() == longCount - 1; }, 20000));
    for (const Decision& kept : meeting->decisions())
        EXPECT_NE(uuidText(kept.id), chosenID);
    EXPECT_FALSE(fixture->context().hasChanges());

    pageToTop();
    click(item(QStringLiteral("tab_Risks")));
    ASSERT_TRUE(test::waitUntil([&] { return !inView(QStringLiteral("openRiskRow")).isEmpty(); }, 20000));
    EXPECT_LT(test::findItems(view, QStringLiteral("openRiskRow")).size(), madeRowsBound);
    ASSERT_TRUE(wheelUntil([&] { return rowInView(QStringLiteral("openRiskRow"), "description", QStringLiteral("Risk 40 ")); }));
    row = rowInView(QStringLiteral("openRiskRow"), "description", QStringLiteral("Risk 40 "));
    const QString riskID = row->property("rowID").toString();
    click(test::findItem(row, QStringLiteral("riskMenuButton")));
    click(waitForPopupItem(QStringLiteral("riskResolveItem"), QStringLiteral("Mark as Resolved")));
    ASSERT_TRUE(test::waitUntil([&] {
        const QList<MeetingRisk> stored = meeting->risks();
        return std::count_if(stored.cbegin(), stored.cend(), [](const MeetingRisk& risk) { return risk.isResolved; }) == 1;
    }, 20000));
    for (const MeetingRisk& stored : meeting->risks())
        EXPECT_EQ(stored.isResolved, uuidText(stored.id) == riskID) << stored.description.toStdString();
}

// Thousands of highlights and attendees: their tabs make the rows in view, and a right-click on
// one scrolled into view opens that row's menu, whose items act on it.
TEST_F(LongListsTest, HighlightAndAttendeeRowsInViewOpenTheirOwnMenus)
{
    auto meeting = fixture->meeting(QStringLiteral("Town hall"), QStringLiteral("**You:** Welcome, everyone."));
    QList<MeetingHighlight> highlights;
    QStringList people;
    for (int i = 0; i < longCount; ++i) {
        MeetingHighlight highlight;
        highlight.id = QUuid::createUuid();
        highlight.timestamp = i;
        highlight.text = QStringLiteral("Moment %1 of the town hall").arg(i);
        highlight.highlightType = MeetingHighlight::HighlightType::important;
        highlight.createdAt = Dates::now();
        highlights.append(highlight);
        people.append(QStringLiteral("Attendee %1").arg(i));
    }
    meeting->setHighlights(highlights);
    meeting->setParticipantsString(people.join(u','));
    meeting->setIsProcessed(true);
    fixture->context().save();
    load(*meeting);

    click(item(QStringLiteral("tab_Highlights")));
    // The time label of the highlight whose text starts with `prefix`, when its row is in view.
    const auto highlightRow = [&](const QString& prefix) -> QQuickItem* {
        for (QQuickItem* text : inView(QStringLiteral("highlightText"))) {
            if (!text->property("text").toString().startsWith(prefix))
                continue;
            QQuickItem* row = text;
            while (row && row->objectName() != u"highlightRow")
                row = row->parentItem();
            return row ? test::findItem(row, QStringLiteral("highlightTime")) : nullptr;
        }
        return nullptr;
    };
    ASSERT_TRUE(test::waitUntil([&] { return highlightRow(QStringLiteral("Moment 0 ")); }, 20000));
    EXPECT_LT(test::findItems(view, QStringLiteral("highlightRow")).size(), madeRowsBound);
    ASSERT_TRUE(wheelUntil([&] { return highlightRow(QStringLiteral("Moment 30 ")); }));
    click(highlightRow(QStringLiteral("Moment 30 ")), Qt::RightButton);
    click(waitForPopupItem(QStringLiteral("deleteHighlightItem")));
    ASSERT_TRUE(test::waitUntil([&] { return meeting->highlights().size() == longCount - 1; }, 20000));
    for (const MeetingHighlight& kept : meeting->highlights())
        EXPECT_NE(kept.text, QStringLiteral("Moment 30 of the town hall"));

    pageToTop();
    click(item(QStringLiteral("tab_Attendees")));
    const auto attendeeRow = [&](const QString& name) -> QQuickItem* {
        for (QQuickItem* label : inView(QStringLiteral("attendeeName"))) {
            if (label->property("text").toString() == name)
                return label;
        }
        return nullptr;
    };
    ASSERT_TRUE(test::waitUntil([&] { return attendeeRow(QStringLiteral("Attendee 0")); }, 20000));
    EXPECT_LT(test::findItems(view, QStringLiteral("attendeeRow")).size(), madeRowsBound);
    ASSERT_TRUE(wheelUntil([&] { return attendeeRow(QStringLiteral("Attendee 25")); }));
    click(attendeeRow(QStringLiteral("Attendee 25")), Qt::RightButton);
    click(waitForPopupItem(QStringLiteral("renameAttendeeItem")));
    auto* editor = test::findItem(view, QStringLiteral("attendeesEditor"))->property("editor").value<QObject*>();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(test::waitUntil([&] { return editor->property("renamingName").toString() == QStringLiteral("Attendee 25"); }));
}

// A series whose meetings decided and left open thousands of things: the Continuity tab of a
// recorded meeting (its comparison with the one before) and of the next meeting (its brief) make
// the rows in view, and the page scrolls on to rows further down.
TEST_F(LongListsTest, ContinuityListsMakeTheRowsInView)
{
    const QDateTime monday(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);
    auto previous = fixture->meeting(QStringLiteral("Weekly sync"), QStringLiteral("**You:** Last week."));
    previous->setStartTime(monday);
    QList<Decision> decisions;
    QList<ActionItem> items;
    for (int i = 0; i < longCount; ++i) {
        decisions.append(Decision::make(QStringLiteral("Decided %1 last week").arg(i), false));
        items.append(ActionItem::make(QStringLiteral("Task %1 left open").arg(i)));
    }
    previous->setDecisions(decisions);
    previous->setActionItems(items);
    auto current = fixture->meeting(QStringLiteral("Weekly sync"), QStringLiteral("**You:** This week."));
    current->setStartTime(monday.addDays(7));
    QList<Decision> fresh;
    for (int i = 0; i < longCount; ++i)
        fresh.append(Decision::make(QStringLiteral("Decided %1 this week").arg(i), false));
    current->setDecisions(fresh);
    current->setActionItems(items);
    current->setIsProcessed(true);
    auto upcoming = fixture->meeting(QStringLiteral("Weekly sync"), QString());
    upcoming->setStartTime(monday.addDays(14));
    fixture->context().save();

    // A text of that name in view starting with `prefix`.
    const auto shownText = [&](const QString& name, const QString& prefix) { return rowInView(name, "text", prefix) != nullptr; };
    const QString itemText = QStringLiteral("continuityItemText");
    load(*current);
    click(item(QStringLiteral("tab_Continuity")));
    ASSERT_TRUE(test::waitUntil([&] { return shownText(itemText, QStringLiteral("Task 0 ")); }, 20000)) << "the items still open";
    EXPECT_LT(test::findItems(view, itemText).size(), madeRowsBound);
    EXPECT_LT(test::findItems(view, QStringLiteral("newDecisionRow")).size(), madeRowsBound);
    EXPECT_TRUE(wheelUntil([&] { return shownText(itemText, QStringLiteral("Task 30 ")); }));

    delete view;
    view = nullptr;
    load(*upcoming);
    click(item(QStringLiteral("tab_Continuity")));
    ASSERT_TRUE(test::waitUntil([&] { return shownText(itemText, QStringLiteral("Task 0 ")); }, 20000)) << "the brief's open items";
    EXPECT_LT(test::findItems(view, QStringLiteral("openItemRow")).size(), madeRowsBound);
    EXPECT_LT(test::findItems(view, QStringLiteral("priorDecisionRow")).size(), madeRowsBound);
    EXPECT_TRUE(wheelUntil([&] { return shownText(itemText, QStringLiteral("Task 30 ")); }));
}

// A brief of thousands of open items (all shown) and attendees, then one of thousands of agenda
// points: the Smart Prep tab makes the rows in view, and the page scrolls on to rows further down.
TEST_F(LongListsTest, SmartPrepListsMakeTheRowsInView)
{
    auto upcoming = fixture->meeting(QStringLiteral("Quarterly planning"), QString());
    fixture->context().save();
    load(*upcoming);
    QQuickItem* tab = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (tab = item(QStringLiteral("smartPrepTab"))) != nullptr; }, 20000));
    auto* prep = tab->property("prep").value<MacSmartPrepViewModel*>();
    ASSERT_TRUE(prep);
    ASSERT_TRUE(test::waitUntil([&] { return !prep->isLoading(); }, 20000));
    SmartPrepResult brief;
    for (int i = 0; i < longCount; ++i) {
        brief.openActionItems.append(ActionItem::make(QStringLiteral("Open item %1 from before").arg(i)));
        ParticipantInsight insight;
        insight.id = QUuid::createUuid();
        insight.name = QStringLiteral("Planner %1").arg(i);
        insight.meetingCount = 2;
        brief.participantHistory.append(insight);
    }
    prep->setPrepForTesting(brief);
    prep->toggleShowAllActionItems();
    ASSERT_EQ(prep->openItems()->count(), longCount);

    ASSERT_TRUE(test::waitUntil([&] { return !inView(QStringLiteral("prepItemRow")).isEmpty(); }, 20000));
    EXPECT_LT(test::findItems(view, QStringLiteral("prepItemRow")).size(), madeRowsBound);
    EXPECT_LT(test::findItems(view, QStringLiteral("attendeeHistoryRow")).size(), madeRowsBound);
    const QQuickItem* first = inView(QStringLiteral("prepItemRow")).first();
    EXPECT_TRUE(wheelUntil([&] {
        const QList<QQuickItem*> shown = inView(QStringLiteral("prepItemRow"));
        return !shown.isEmpty() && !shown.contains(first) && shown.first()->property("description").toString().startsWith(u"Open item ");
    }));

    // A brief whose agenda (the model's answer) has thousands of points.
    SmartPrepResult agenda;
    for (int i = 0; i < longCount; ++i)
        agenda.suggestedAgenda.append(QStringLiteral("Agenda point %1").arg(i));
    prep->setPrepForTesting(agenda);
    pageToTop();
    const auto agendaPoint = [&](int point) {
        for (QQuickItem* row : inView(QStringLiteral("agendaRow"))) {
            if (row->property("modelData").toString() == QStringLiteral("Agenda point %1").arg(point))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(test::waitUntil([&] { return agendaPoint(0); }, 20000));
    EXPECT_LT(test::findItems(view, QStringLiteral("agendaRow")).size(), madeRowsBound);
    EXPECT_TRUE(wheelUntil([&] { return agendaPoint(60); }));
    EXPECT_LT(test::findItems(view, QStringLiteral("agendaRow")).size(), madeRowsBound);
}

// A transcript whose every turn names a new speaker: the editor makes the turns in view, one
// speaker menu serves them all and makes only the names in its view, and the name chosen in the
// menu of a turn scrolled into view goes to that turn alone and is saved.
// A row of chips of 10,000 topics or names (the brief's recurring topics, a comparison's people)
// lays out its first chips and "+N more"; a click on it, or Space once Tab has reached it, lays out
// the next batch, until every chip shows.
TEST_F(LongListsTest, ChipRowsShowTheirFirstChipsAndMoreOnRequest)
{
    struct ChipCase {
        const char* source;
        const char* textsProperty;
        const char* chipName;
        const char* textName;
    };
    const ChipCase cases[] = {
        {"FlowChips { width: 900 }", "topics", "prepTopicChip", "prepTopicText"},
        {"ContinuityChipSection { width: 900; title: \"People\"; symbol: \"person.fill\" }", "texts", "continuityChip", "chipText"},
    };
    QStringList texts;
    for (int i = 0; i < 10'000; ++i)
        texts.append(QStringLiteral("Person %1").arg(i));
    for (const ChipCase& chipCase : cases) {
        SCOPED_TRACE(chipCase.source);
        QQmlComponent component(&engine);
        component.setData(QByteArray("import QtQuick\nimport Tanvo.Views\nimport Tanvo.Views.MeetingDetail\n"
                                     "Item {\n    Item { objectName: \"before\"; activeFocusOnTab: true; width: 10; height: 10 }\n    ")
                              + chipCase.source + "\n}",
                          QUrl(QStringLiteral("qrc:/chipstest.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(component.create()));
        ASSERT_TRUE(root);
        root->setParentItem(window.contentItem());
        root->setSize(QSizeF(1100, 900));
        QQuickItem* chips = root->childItems().at(1);
        chips->setY(20);
        chips->setProperty(chipCase.textsProperty, texts);
        const auto made = [&] { return test::findItems(chips, QString::fromLatin1(chipCase.chipName)).size(); };
        QQuickItem* more = test::findItem(chips, QStringLiteral("moreChipsButton"));
        ASSERT_TRUE(more);
        const auto moreText = [&] { return test::findItem(more, QStringLiteral("moreChipsText"))->property("text").toString(); };
        ASSERT_TRUE(test::waitUntil([&] { return made() == 24; }, 5000)) << made();
        EXPECT_TRUE(more->isVisible());
        EXPECT_EQ(moreText(), QStringLiteral("+9,976 more"));
        EXPECT_EQ(test::textsOf(test::findItems(chips, QString::fromLatin1(chipCase.textName))).value(23), QStringLiteral("Person 23"));

        test::clickItem(window, more);
        ASSERT_TRUE(test::waitUntil([&] { return made() == 224; }, 5000)) << made();
        EXPECT_EQ(moreText(), QStringLiteral("+9,776 more"));
        // From the keyboard: Tab reaches "+N more" after the chips, Space shows more.
        test::findItem(root.get(), QStringLiteral("before"))->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&window, Qt::Key_Tab);
        ASSERT_EQ(window.activeFocusItem(), more);
        QTest::keyClick(&window, Qt::Key_Space);
        ASSERT_TRUE(test::waitUntil([&] { return made() == 424; }, 5000)) << made();
        // Every chip can be reached: a shorter list shows whole once its rest is asked for.
        chips->setProperty(chipCase.textsProperty, texts.mid(0, 500));
        ASSERT_TRUE(test::waitUntil([&] { return made() == 424; }, 5000));
        EXPECT_EQ(moreText(), QStringLiteral("+76 more"));
        QTest::keyClick(&window, Qt::Key_Space);
        ASSERT_TRUE(test::waitUntil([&] { return made() == 500; }, 5000)) << made();
        EXPECT_FALSE(more->isVisible());
    }
}

TEST_F(LongListsTest, TheSpeakerMenuOfATurnInViewNamesThatTurn)
{
    QStringList blocks;
    for (int i = 0; i < longCount; ++i)
        blocks.append(QStringLiteral("**Guest %1:** Question number %1 from the floor").arg(i));
    auto meeting = fixture->meeting(QStringLiteral("Open forum"), blocks.join(QStringLiteral("\n\n")));
    load(*meeting);
    click(item(QStringLiteral("tab_Transcript")));
    click(item(QStringLiteral("editFullButton")));
    const auto turnRow = [&](int turn) -> QQuickItem* {
        for (QQuickItem* text : inView(QStringLiteral("turnText"))) {
            if (text->property("text").toString() == QStringLiteral("Question number %1 from the floor").arg(turn))
                return text->parentItem();
        }
        return nullptr;
    };
    ASSERT_TRUE(test::waitUntil([&] { return turnRow(0); }, 20000));
    EXPECT_LT(test::findItems(view, QStringLiteral("speakerMenuButton")).size(), madeRowsBound);
    ASSERT_TRUE(wheelUntil([&] { return turnRow(30) && turnRow(31); }));

    click(test::findItem(turnRow(30), QStringLiteral("speakerMenuButton")));
    QQuickItem* you = waitForPopupItem(QStringLiteral("speakerChoice"), QStringLiteral("You"));
    ASSERT_TRUE(you);
    // Every name is offered ("You", "Remote" and each turn's), few of them made.
    auto* choices = qobject_cast<QQuickItem*>(inPopups(QStringLiteral("speakerChoices")));
    ASSERT_TRUE(choices);
    EXPECT_EQ(choices->property("count").toInt(), longCount + 2);
    EXPECT_LT(test::findItems(window.contentItem(), QStringLiteral("speakerChoice")).size(), madeRowsBound);
    click(you);
    const auto turns = [&] { return test::findItem(view, QStringLiteral("transcriptTab"))->property("viewModel").value<MacMeetingDetailViewModel*>()->turns(); };
    const auto speakerOf = [&](int turn) { return turns()->data(turns()->index(turn), TranscriptTurnsModel::speakerRole).toString(); };
    ASSERT_TRUE(test::waitUntil([&] { return speakerOf(30) == QStringLiteral("You"); }));
    EXPECT_FALSE(inPopups(QStringLiteral("speakerChoice"))) << "the menu closes on a choice";
    EXPECT_EQ(speakerOf(29), QStringLiteral("Guest 29"));
    EXPECT_EQ(speakerOf(31), QStringLiteral("Guest 31"));

    // The same menu, opened for the next turn, checks that turn's own speaker.
    click(test::findItem(turnRow(31), QStringLiteral("speakerMenuButton")));
    ASSERT_TRUE(waitForPopupItem(QStringLiteral("noSpeakerChoice")));
    EXPECT_TRUE(test::waitUntil([&] {
        QQuickItem* guest = inPopups(QStringLiteral("speakerChoice"), QStringLiteral("Guest 0"));
        return guest && !guest->property("isCurrent").toBool();
    }));
    click(inPopups(QStringLiteral("noSpeakerChoice")));
    ASSERT_TRUE(test::waitUntil([&] { return speakerOf(31).isEmpty(); }));

    pageToTop();
    click(item(QStringLiteral("saveTranscriptButton")));
    ASSERT_TRUE(test::waitUntil([&] { return !fixture->context().hasChanges() && meeting->transcript().contains(QStringLiteral("**You:** Question number 30 ")); }, 20000));
    EXPECT_TRUE(meeting->transcript().contains(QStringLiteral("\n\nQuestion number 31 from the floor\n\n**Guest 32:**")));
    EXPECT_TRUE(meeting->transcript().startsWith(QStringLiteral("**Guest 0:** Question number 0 ")));
}
