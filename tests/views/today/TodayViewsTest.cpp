// The Today view and its cards loaded from their QML files offscreen, with no QML warning, over
// a real store and real ICS calendars: what the user sees with an empty store and with a week of
// fixture data (light and dark), a stored weekly digest, the right pane switching to a picked
// meeting, the compose sheet, and the three list rows. Screenshots go to <build>/screenshots/today-*.png.
#include "TodayFixture.h"
#include "analysis/AnalysisTestSupport.h"
#include "meetings/MeetingViewFixture.h"

#include "analysis/reports/MacDeltaDigestService.h"
#include "analysis/reports/MacWeeklyDigestService.h"
#include "analysis/reports/WeeklyDigestStatistics.h"
#include "integrations/MultiSourceDraftService.h"
#include "models/Commitment.h"
#include "platform/Ids.h"
#include "store/ProjectService.h"
#include "store/RAGService.h"
#include "views/shared/MarkdownBlockModel.h"
#include "views/shared/Theme.h"
#include "views/today/MacTodayViewModel.h"
#include "views/today/MacWeekAtAGlanceCardModel.h"

#include <QQmlExtensionPlugin>
#include <QFont>
#include <QQuickItem>

#include <algorithm>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_MeetingsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_MeetingDetailPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_TodayPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ComposePlugin)

using namespace tanvo;
using namespace tanvo::test;

namespace {

void screenshot(QQuickWindow& window, const QString& name)
{
    QTest::qWait(300);
    const QImage image = window.grabWindow();
    ASSERT_FALSE(image.isNull());
    const QString folder = qEnvironmentVariable("TANVO_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(folder + QStringLiteral("/today-") + name + QStringLiteral(".png")));
}

// The model, weekly and week-over-week digest and drafting services that the digest cards and
// the compose sheet use, over the test's own settings, in place of the shared ones (made once
// per process, they would keep the settings of the first test). No model answers: nothing here
// generates a digest or a draft.
struct DigestServices {
    explicit DigestServices(UserDefaults& defaults)
        : cloud(defaults, keychain)
        , mlx(defaults, cloud, std::make_shared<ScriptedRuntime>(std::make_shared<ScriptedAnswers>()))
        , digests(defaults, mlx, projects)
        , deltas(defaults, mlx)
        , drafts(mlx, RAGService::shared(), defaults)
    {
        MLXService::installShared(&mlx);
        MacWeeklyDigestService::installShared(&digests);
        MacDeltaDigestService::installShared(&deltas);
        MultiSourceDraftService::installShared(&drafts);
    }
    ~DigestServices()
    {
        MultiSourceDraftService::installShared(nullptr);
        MacDeltaDigestService::installShared(nullptr);
        MacWeeklyDigestService::installShared(nullptr);
        MLXService::installShared(nullptr);
    }

    Keychain keychain{QStringLiteral("TanvoTest-") + QUuid::createUuid().toString(QUuid::WithoutBraces)};
    OpenRouterService cloud;
    MLXService mlx;
    ProjectService projects;
    MacWeeklyDigestService digests;
    MacDeltaDigestService deltas;
    MultiSourceDraftService drafts;
};

MacTodayViewModel* todayModel(QQuickItem* view)
{
    return view ? qobject_cast<MacTodayViewModel*>(view->property("viewModel").value<QObject*>()) : nullptr;
}

ActionItem item(const QString& text, const std::optional<QDateTime>& due = std::nullopt, const QString& assignee = {})
{
    ActionItem value = ActionItem::make(text, assignee.isEmpty() ? std::nullopt : std::optional(assignee));
    value.dueDate = due;
    return value;
}

// A week of work: meetings today, yesterday and earlier this week with open items, projects,
// commitments, and calendar events today (one soon, with attendees) and over the next days.
void fillWeek(TodayFixture& fixture)
{
    fixture.defaults.setValue(QStringLiteral("userName"), QStringLiteral("Ada Lovelace"));
    auto apollo = fixture.addProject(QStringLiteral("Apollo launch"), QStringLiteral("active"), [](Project& project) {
        project.setIsFavorite(true);
        project.setClientName(QStringLiteral("Acme Corp"));
        project.setHealthRaw(QStringLiteral("amber"));
        project.setColorHex(QStringLiteral("EC4899"));
        project.setIconName(QStringLiteral("folder.fill"));
    });
    fixture.addProject(QStringLiteral("Billing migration with a name long enough to be cut at the end of its line"), QStringLiteral("on_hold"),
                       [](Project& project) { project.setHealthRaw(QStringLiteral("red")); });
    fixture.addProject(QStringLiteral("Hiring plan"), QStringLiteral("planning"));
    fixture.add(QStringLiteral("Design review"), todayAt(10), [&](Meeting& meeting) {
        meeting.setIsFavorite(true);
        meeting.setClientName(QStringLiteral("Acme Corp"));
        meeting.setProjectId(apollo->id());
        meeting.setParticipantsString(QStringLiteral("Ada Lovelace, Grace Hopper"));
        meeting.setEndTime(todayAt(10, 50));
        meeting.setKeyTopics({KeyTopic::make(QStringLiteral("Onboarding flow")), KeyTopic::make(QStringLiteral("Launch date"))});
        meeting.setActionItems({item(QStringLiteral("Send the revised mockups to the client"), todayAt(17), QStringLiteral("Grace")),
                                item(QStringLiteral("Book the usability lab"))});
    });
    fixture.add(QStringLiteral("Budget sync"), todayAt(15, 0, -1), [&](Meeting& meeting) {
        meeting.setParticipantsString(QStringLiteral("Ada Lovelace, Linus"));
        meeting.setSummary(QStringLiteral("Agreed the Q3 budget."));
        meeting.setEndTime(todayAt(15, 45, -1));
        meeting.setKeyTopics({KeyTopic::make(QStringLiteral("Q3 budget")), KeyTopic::make(QStringLiteral("Launch date"))});
        meeting.setActionItems({item(QStringLiteral("Update the forecast spreadsheet with the new hiring numbers and share it"),
                                     todayAt(9, 0, -2), QStringLiteral("Linus")),
                                item(QStringLiteral("Draft the board summary"), todayAt(12, 0, 3))});
    });
    fixture.add(QStringLiteral("Quarterly planning"), todayAt(11, 0, -3), [](Meeting& meeting) {
        meeting.setParticipantsString(QStringLiteral("Ada Lovelace, Grace Hopper, Alan Turing"));
        meeting.setSummary(QStringLiteral("Set the goals for the quarter."));
        meeting.setEndTime(todayAt(12, 0, -3));
        meeting.setKeyTopics({KeyTopic::make(QStringLiteral("Quarterly goals"))});
    });
    auto promise = Commitment::make(QUuid::createUuid(), QStringLiteral("Share the launch checklist"), QStringLiteral("Grace Hopper"),
                                    QStringLiteral("Ada Lovelace"), todayAt(17, 0, 1));
    fixture.context().insert(promise);
    fixture.context().save();
    const QString attendees = QStringLiteral("ATTENDEE;CN=Grace Hopper:mailto:grace@example.com\r\n"
                                             "ATTENDEE;CN=Alan Turing:mailto:alan@example.com\r\n"
                                             "ATTENDEE;CN=Linus:mailto:linus@example.com\r\n");
    fixture.writeCalendar(QStringLiteral("work.ics"), QStringLiteral("Work"),
                          TodayFixture::eventToday(QStringLiteral("plan"), QStringLiteral("Quarterly planning"), 12, 40, 45,
                                                   attendees + QStringLiteral("LOCATION:Atlas room\r\n"))
                              + TodayFixture::eventToday(QStringLiteral("one"), QStringLiteral("1:1 with Grace"), 16, 0, 30,
                                                         QStringLiteral("RRULE:FREQ=DAILY;COUNT=1\r\n"))
                              + TodayFixture::eventToday(QStringLiteral("tomorrow"), QStringLiteral("Vendor call"), 10, 0, 30,
                                                         attendees, 1)
                              + TodayFixture::eventToday(QStringLiteral("sync"), QStringLiteral("Sync"), 14, 0, 30, {}, 3));
}

}  // namespace

TEST(TodayViews, AnEmptyStoreShowsTheEmptyStates)
{
    TodayFixture fixture(false, 9);
    DigestServices services(fixture.defaults);
    QmlViewFixture qml(QSize(1320, 900));
    QQuickItem* view = qml.load("import Tanvo.Views.Today\nMacTodayView {}");
    ASSERT_TRUE(view);
    auto* model = todayModel(view);
    ASSERT_TRUE(model);
    ASSERT_TRUE(waitUntil([&] { return model->calendarState() == u"permission"; }));
    EXPECT_EQ(visibleItem(view, QStringLiteral("greeting"))->property("text").toString(), QStringLiteral("Good morning"));
    EXPECT_TRUE(visibleItem(view, QStringLiteral("calendarPermissionCard")));
    EXPECT_TRUE(visibleItem(view, QStringLiteral("plateEmpty")));
    EXPECT_TRUE(visibleItem(view, QStringLiteral("recentEmpty")));
    EXPECT_FALSE(visibleItem(view, QStringLiteral("activeProjectsSection")));
    EXPECT_FALSE(visibleItem(view, QStringLiteral("upcomingPrepCard")));
    EXPECT_TRUE(visibleItem(view, QStringLiteral("dropArea")));
    EXPECT_TRUE(visibleItem(view, QStringLiteral("calendarAccessNotice")));
    EXPECT_TRUE(visibleItem(view, QStringLiteral("digestColumn")));
    EXPECT_TRUE(visibleItem(view, QStringLiteral("digestIntro")));
    QQuickItem* delta = visibleItem(view, QStringLiteral("deltaDigestCard"));
    ASSERT_TRUE(delta) << "the week-over-week card heads the digest column";
    EXPECT_TRUE(delta->property("projectID").toString().isEmpty()) << "over the whole workspace";
    EXPECT_EQ(texts(visibleItems(view, QStringLiteral("quickActionTitle"))),
              (QStringList{QStringLiteral("Start Recording"), QStringLiteral("Quick Note"), QStringLiteral("Open AI Chat"),
                           QStringLiteral("Compose Draft")}));
    screenshot(qml.window, QStringLiteral("empty"));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

TEST(TodayViews, AWeekOfWorkInLightAndDark)
{
    TodayFixture fixture(true, 12);
    DigestServices services(fixture.defaults);
    fillWeek(fixture);
    QmlViewFixture qml(QSize(1320, 900));
    QQuickItem* view = qml.load("import Tanvo.Views.Today\nMacTodayView {}");
    ASSERT_TRUE(view);
    auto* model = todayModel(view);
    ASSERT_TRUE(model);
    ASSERT_TRUE(waitUntil([&] { return model->calendarState() == u"cards" && model->hasPrepEvent(); }));
    EXPECT_EQ(visibleItem(view, QStringLiteral("greeting"))->property("text").toString(), QStringLiteral("Good afternoon, Ada"));
    EXPECT_EQ(visibleItems(view, QStringLiteral("projectCard")).size(), 3);
    // The event cards are made once the lists have laid out what came in.
    EXPECT_TRUE(waitUntil([&] { return visibleItems(view, QStringLiteral("upcomingEventCard")).size() == 2; }))
        << visibleItems(view, QStringLiteral("upcomingEventCard")).size();
    EXPECT_EQ(visibleItems(view, QStringLiteral("todayMeetingCard")).size(), 1);
    EXPECT_EQ(visibleItems(view, QStringLiteral("actionItemCard")).size(), 4);
    EXPECT_EQ(texts(visibleItems(view, QStringLiteral("itemDescription"))).first(),
              QStringLiteral("Update the forecast spreadsheet with the new hiring numbers and share it"));
    EXPECT_TRUE(visibleItem(view, QStringLiteral("overdueBadge")));
    EXPECT_EQ(visibleItem(view, QStringLiteral("overdueBadge"))->property("text").toString(), QStringLiteral("1 overdue"));
    EXPECT_EQ(visibleItem(view, QStringLiteral("dueTodayBadge"))->property("text").toString(), QStringLiteral("1 today"));
    EXPECT_FALSE(visibleItem(view, QStringLiteral("viewAllOpenTasks")));
    EXPECT_EQ(visibleItems(view, QStringLiteral("recentMeetingCard")).size(), 2);
    // The preparation card: its attendees and the open promise with one of them.
    QQuickItem* prep = visibleItem(view, QStringLiteral("upcomingPrepCard"));
    ASSERT_TRUE(prep);
    EXPECT_EQ(visibleItems(prep, QStringLiteral("attendeeChip")).size(), 3);
    EXPECT_EQ(visibleItems(prep, QStringLiteral("promiseRow")).size(), 1);
    EXPECT_EQ(visibleItem(prep, QStringLiteral("prepMinutes"))->property("text").toString(), QStringLiteral("· in 40 min"));
    // The week ahead and the weekly digest card.
    QQuickItem* week = visibleItem(view, QStringLiteral("weekAtAGlanceCard"));
    ASSERT_TRUE(week);
    auto* weekModel = qobject_cast<MacWeekAtAGlanceCardModel*>(week->property("viewModel").value<QObject*>());
    ASSERT_TRUE(weekModel);
    ASSERT_TRUE(waitUntil([&] { return weekModel->content() == u"days"; }));
    EXPECT_EQ(visibleItems(week, QStringLiteral("dayRow")).size(), 7);
    EXPECT_TRUE(waitUntil([&] { return visibleItems(week, QStringLiteral("weekEventRow")).size() == 2; }))
        << visibleItems(week, QStringLiteral("weekEventRow")).size();
    EXPECT_EQ(visibleItem(week, QStringLiteral("weekSubtitle"))->property("text").toString(), QStringLiteral("2 events · 0/2 prepped"));
    EXPECT_EQ(visibleItems(view, QStringLiteral("headlineTile")).size(), 5);
    EXPECT_TRUE(visibleItem(view, QStringLiteral("dailyActivityPanel")));
    screenshot(qml.window, QStringLiteral("week"));

    // Scrolled to the bottom of the sections.
    auto* scroll = visibleItem(view, QStringLiteral("todaySections"));
    ASSERT_TRUE(scroll);
    auto* flickable = scroll->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(flickable);
    flickable->setProperty("contentY", std::max(0.0, flickable->property("contentHeight").toDouble() - flickable->height()));
    screenshot(qml.window, QStringLiteral("week-scrolled"));
    flickable->setProperty("contentY", 0);

    boundTheme().setSystemColorScheme(1);
    screenshot(qml.window, QStringLiteral("week-dark"));
    boundTheme().setSystemColorScheme(0);
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

// At the smallest main window (1024 × 640, the page beside the 220-wide sidebar) the delta
// card's question shows whole, on two lines where one cannot hold it, not cut to "What changed
// since last …".
TEST(TodayViews, TheDeltaCardsTitleShowsWholeAtTheSmallestWindow)
{
    TodayFixture fixture(true, 12);
    DigestServices services(fixture.defaults);
    fillWeek(fixture);
    QmlViewFixture qml(QSize(804, 600));
    QQuickItem* view = qml.load("import Tanvo.Views.Today\nMacTodayView {}");
    ASSERT_TRUE(view);
    QQuickItem* title = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (title = visibleItem(view, QStringLiteral("deltaTitle"))) != nullptr && title->width() > 0; }));
    polishWithAncestors(title);
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("What changed since last week?"));
    EXPECT_FALSE(title->property("truncated").toBool()) << "cut at " << title->width() << " wide";
    // Its lines lie inside the card, above the subtitle.
    QQuickItem* subtitle = visibleItem(view, QStringLiteral("deltaSubtitle"));
    ASSERT_TRUE(subtitle);
    const auto box = [](QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
    EXPECT_LE(box(title).bottom(), box(subtitle).top() + 0.5);
    EXPECT_LE(box(title).right(), box(visibleItem(view, QStringLiteral("deltaDigestCard"))).right());
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

namespace {

// What each plate row shows of its item: the description, then the due badge, the assignee and
// the meeting that the user can see.
QStringList plateRowTexts(QQuickItem* view)
{
    QStringList rows;
    for (QQuickItem* card : visibleItems(view, QStringLiteral("actionItemCard"))) {
        QStringList shown;
        for (const char* part : {"itemDescription", "dueText", "itemAssigneeName", "itemMeeting"}) {
            if (QQuickItem* item = visibleItem(card, QString::fromLatin1(part)))
                shown.append(item->property("text").toString());
        }
        rows.append(shown.join(QStringLiteral(" | ")));
    }
    return rows;
}

}  // namespace

// The plate rows keep their due badge, assignee and meeting through what leaves and brings back
// the page (another section, then Today again) and through saves of meetings made meanwhile or
// while Today shows: a favourite, an analysis stored on a meeting whose items are on the plate.
TEST(TodayViews, PlateRowsKeepTheirDetailsThroughSavesAndOtherPages)
{
    TodayFixture fixture(true, 12);
    DigestServices services(fixture.defaults);
    fillWeek(fixture);
    QmlViewFixture qml(QSize(1320, 900));
    QQuickItem* view = qml.load("import Tanvo.Views.Today\nMacTodayView {}");
    ASSERT_TRUE(view);
    ASSERT_TRUE(waitUntil([&] { return plateRowTexts(view).size() == 4; }));
    const QStringList shown = plateRowTexts(view);
    const QStringList first = shown.first().split(QStringLiteral(" | "));
    ASSERT_EQ(first.size(), 4) << shown.first().toStdString();
    EXPECT_TRUE(first[1].startsWith(QStringLiteral("Overdue · "))) << first[1].toStdString();
    EXPECT_EQ(first[2], QStringLiteral("Linus"));
    EXPECT_EQ(first[3], QStringLiteral("· Budget sync"));
    const auto meeting = [&](const QString& title) {
        for (const auto& candidate : fixture.context().fetch<Meeting>()) {
            if (candidate->title() == title)
                return candidate;
        }
        return std::shared_ptr<Meeting>();
    };
    const auto onAnotherPage = [&](const std::function<void()>& meanwhile) {
        view->setVisible(false);
        // What the hidden page does meanwhile (bindings, queued refreshes) runs before it shows again.
        QCoreApplication::processEvents();
        if (meanwhile)
            meanwhile();
        QCoreApplication::processEvents();
        view->setVisible(true);
    };
    const std::vector<std::pair<const char*, std::function<void()>>> steps{
        {"Today shown again after another page", [&] { onAnotherPage({}); }},
        {"a meeting favourited on another page",
         [&] {
             onAnotherPage([&] {
                 meeting(QStringLiteral("Quarterly planning"))->setIsFavorite(true);
                 fixture.context().save();
             });
         }},
        {"an analysis stored on a plate meeting on another page",
         [&] {
             onAnotherPage([&] {
                 auto budget = meeting(QStringLiteral("Budget sync"));
                 budget->setSummary(QStringLiteral("Agreed the Q3 budget and the hiring plan."));
                 budget->setUpdatedAt(Dates::now());
                 fixture.context().save();
             });
         }},
        {"a meeting favourited while Today shows",
         [&] {
             meeting(QStringLiteral("Budget sync"))->setIsFavorite(true);
             fixture.context().save();
         }},
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        step();
        EXPECT_TRUE(waitUntil([&] { return plateRowTexts(view) == shown; }, 5000)) << plateRowTexts(view).join(u'\n').toStdString();
    }
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

// A digest stored earlier for this week's meetings shows on appearance, drawn by the
// application's Markdown view as the status report and the compose preview are: headings,
// emphasis and lists rendered (no marker left as text), the quote with its bar, the code on its
// block, task items with their boxes; the card's theme sizes its headings and spaces its
// paragraphs. "Refresh" and no "New activity".
TEST(TodayViews, TheWeeklyCardShowsTheStoredDigest)
{
    TodayFixture fixture(true, 12);
    DigestServices services(fixture.defaults);
    fillWeek(fixture);
    const MeetingList meetings = fixture.context().fetch<Meeting>(FetchDescriptor());
    WeeklyDigest digest;
    digest.stats = services.digests.stats(Dates::now(), meetings);
    digest.weekStart = digest.stats.weekStart;
    digest.weekEnd = digest.stats.weekEnd;
    digest.generatedAt = Dates::now();
    digest.fingerprint = MacWeeklyDigestService::fingerprint(weekly::meetingsInWindow(meetings, digest.weekStart, digest.weekEnd));
    digest.markdown = QStringLiteral(
        "## Themes\nThe **launch date** held; the Q3 budget was agreed.\n\n## Follow-ups\n- Grace sends the revised mockups\n"
        "- Linus updates the *forecast*\n\n### Risks\nThe usability lab is not booked yet.\n\n"
        "> Ship it only when legal signs off.\n\n```\nbeta: 2026-06-14\n```\n\n- [x] Budget agreed\n- [ ] Lab booked\n");
    services.digests.save(digest);

    QmlViewFixture qml(QSize(1320, 1040));
    QQuickItem* view = qml.load("import Tanvo.Views.Today\nMacTodayView {}");
    ASSERT_TRUE(view);
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, QStringLiteral("digestMarkdown")) != nullptr; }));
    QQuickItem* markdown = visibleItem(view, QStringLiteral("digestMarkdown"));
    EXPECT_EQ(markdown->objectName(), QStringLiteral("digestMarkdown"));
    EXPECT_TRUE(qobject_cast<MarkdownBlockModel*>(markdown->property("blockModel").value<QObject*>())) << "the shared Markdown view";
    ASSERT_TRUE(waitUntil([&] { return visibleItems(markdown, QStringLiteral("markdownBlock")).size() == 11; }))
        << visibleItems(markdown, QStringLiteral("markdownBlock")).size();
    QString shown;
    for (QQuickItem* text : visibleItems(markdown, QStringLiteral("markdownText"))) {
        QString part;
        ASSERT_TRUE(QMetaObject::invokeMethod(text, "getText", Q_RETURN_ARG(QString, part), Q_ARG(int, 0),
                                              Q_ARG(int, text->property("length").toInt())));
        shown += part + u'\n';
    }
    EXPECT_TRUE(shown.contains(QStringLiteral("Themes")));
    EXPECT_TRUE(shown.contains(QStringLiteral("The launch date held")));
    for (const QString& marker : {QStringLiteral("#"), QStringLiteral("**"), QStringLiteral(">"), QStringLiteral("\u2611"), QStringLiteral("[x]")})
        EXPECT_FALSE(shown.contains(marker)) << marker.toStdString() << " in " << shown.toStdString();
    EXPECT_EQ(visibleItems(markdown, QStringLiteral("markdownQuoteBar")).size(), 1);
    EXPECT_EQ(visibleItems(markdown, QStringLiteral("markdownCodeBlock")).size(), 1);
    EXPECT_EQ(visibleItems(markdown, QStringLiteral("markdownTaskBox")).size(), 2);
    EXPECT_EQ(texts(visibleItems(markdown, QStringLiteral("markdownListMarker"))), (QStringList{"•", "•"}));

    // The card's theme: the body a little smaller than the card's text, level-2 headings
    // semibold at 1.05 of it with 8 above and 2 below, paragraphs 6 below.
    const int body = markdown->property("fontSize").toInt();
    EXPECT_EQ(body, qRound(Theme::shared().property("fontBody").toInt() * 0.95));
    const QList<QQuickItem*> blocks = visibleItems(markdown, QStringLiteral("markdownBlock"));
    const auto textOfBlock = [&](int row) { return visibleItem(blocks.at(row), QStringLiteral("markdownText")); };
    QQuickItem* heading = textOfBlock(0);
    EXPECT_EQ(heading->property("font").value<QFont>().pixelSize(), qRound(body * 1.05));
    EXPECT_EQ(heading->property("font").value<QFont>().weight(), QFont::DemiBold);
    EXPECT_EQ(blocks.at(1)->property("topSpacing").toReal(), 2) << "the paragraph right under its heading";
    EXPECT_EQ(blocks.at(2)->property("topSpacing").toReal(), 8) << "a heading under a paragraph";
    EXPECT_EQ(textOfBlock(1)->property("font").value<QFont>().pixelSize(), body);

    EXPECT_FALSE(visibleItem(view, QStringLiteral("newActivityBadge")));
    EXPECT_EQ(visibleItem(view, QStringLiteral("generateLabel"))->property("text").toString(), QStringLiteral("Refresh"));
    screenshot(qml.window, QStringLiteral("digest"));
    boundTheme().setSystemColorScheme(1);
    screenshot(qml.window, QStringLiteral("digest-dark"));
    boundTheme().setSystemColorScheme(0);
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

TEST(TodayViews, APickedMeetingOpensInTheRightPaneAndTheComposeSheetCloses)
{
    TodayFixture fixture(true, 12);
    DigestServices services(fixture.defaults);
    auto picked = fixture.add(QStringLiteral("Design review"), todayAt(10), [](Meeting& meeting) {
        meeting.setTranscript(QStringLiteral("**You:** Let's review the mockups."));
    });
    QmlViewFixture qml(QSize(1320, 900));
    QQuickItem* view = qml.load("import Tanvo.Views.Today\nMacTodayView {}");
    ASSERT_TRUE(view);
    auto* model = todayModel(view);
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, QStringLiteral("todayMeetingCard")) != nullptr; }));
    qml.click(visibleItem(view, QStringLiteral("todayMeetingCard")));
    EXPECT_EQ(model->selectedMeetingID(), uuidText(picked->id()));
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, QStringLiteral("meetingDetailView")) != nullptr; }));
    EXPECT_FALSE(visibleItem(view, QStringLiteral("digestColumn")));
    EXPECT_TRUE(visibleItem(view, QStringLiteral("todayMeetingCard"))->property("isSelected").toBool());
    screenshot(qml.window, QStringLiteral("meeting-open"));

    qml.click(visibleItem(view, QStringLiteral("quickActionComposeDraft")));
    EXPECT_TRUE(model->showComposeSheet());
    // The sheet stands in the window's overlay, above the view.
    QQuickItem* overlay = qml.window.contentItem();
    // The compose sheet, over the whole workspace: its close request hides it, and it opens again.
    for (int presentation = 0; presentation < 2; ++presentation) {
        SCOPED_TRACE(presentation);
        if (presentation > 0)
            qml.click(visibleItem(view, QStringLiteral("quickActionComposeDraft")));
        ASSERT_TRUE(waitUntil([&] { return visibleItem(overlay, QStringLiteral("composeSheet")) != nullptr; }));
        QQuickItem* compose = visibleItem(overlay, QStringLiteral("composeSheet"));
        EXPECT_EQ(compose->property("originKind").toString(), QStringLiteral("global"));
        if (presentation == 0)
            screenshot(qml.window, QStringLiteral("compose-sheet"));
        QMetaObject::invokeMethod(compose, "close");
        EXPECT_TRUE(waitUntil([&] { return !model->showComposeSheet() && !visibleItem(overlay, QStringLiteral("composeSheet")); }));
    }
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

TEST(TodayViews, TheListRowsShowTheirValues)
{
    TodayFixture fixture;
    QmlViewFixture qml(QSize(420, 260));
    QQuickItem* rows = qml.load(R"(import Tanvo.Views.Today
import QtQuick
Column {
    spacing: 8
    padding: 12
    CalendarEventRow {
        width: 396
        title: "Planning"
        startText: "9:05 AM"
        durationText: ""
        attendeeCount: 3
        location: "Atlas room"
        calendarColor: "#0EA5E9"
        isSelected: true
    }
    SuggestionRow {
        width: 396
        title: "Untitled Meeting"
        reasonTitle: "Overdue Deadlines"
        reasonSymbol: "exclamationmark.triangle"
        priority: "high"
        actionsText: "2 actions"
        dateText: "Tomorrow"
    }
    ActionInSeriesRow {
        width: 396
        itemDescription: "Ship the release notes"
        isCompleted: true
        seriesText: "#4"
        assignee: "Grace"
    }
})");
    ASSERT_TRUE(rows);
    // No duration (the event lacks an end) and no separator for it.
    EXPECT_FALSE(visibleItem(rows, QStringLiteral("eventRowDuration")));
    EXPECT_TRUE(visibleItem(rows, QStringLiteral("eventRowAttendees")));
    EXPECT_TRUE(visibleItem(rows, QStringLiteral("suggestionDate")));
    EXPECT_TRUE(visibleItem(rows, QStringLiteral("seriesItemText"))->property("font").value<QFont>().strikeOut());
    screenshot(qml.window, QStringLiteral("rows"));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

// On your plate: a long assignee name never pushes the due badge, the name and the meeting title
// over each other or out of the card. The name is shortened to a bit under half of what the badge
// leaves when the meeting needs the rest; short texts are shown whole. Each row: the card's width,
// the assignee and the meeting title.
TEST(TodayViews, APlateRowKeepsItsBadgeNameAndMeetingInsideTheCard)
{
    TodayFixture fixture;
    QmlViewFixture qml(QSize(520, 200));
    const struct {
        int width;
        const char* assignee;
        const char* meeting;
        bool assigneeWhole;
    } cases[] = {
        {340, "Grace", "Design review", true},
        {340, "Maximilian Alexander von Hohenberg-Rothschild", "Quarterly planning with the whole leadership team", false},
        {260, "Maximilian Alexander von Hohenberg-Rothschild", "Budget sync", false},
        {480, "Maximilian Alexander von Hohenberg-Rothschild", "Sync", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.assignee + std::string(" at ") + std::to_string(c.width));
        QQuickItem* card = qml.load(QByteArray(R"(import Tanvo.Views.Today
TodayActionItemCard {
    itemDescription: "Update the forecast spreadsheet with the new hiring numbers"
    dueText: "2 days overdue"
    dueTint: "overdue"
    assignee: ")") + c.assignee + R"("
    meetingTitle: ")" + c.meeting + R"("
})");
        ASSERT_TRUE(card);
        card->setSize(QSizeF(c.width, card->implicitHeight()));
        polishWithAncestors(card);
        polishTree(card);
        QQuickItem* badge = visibleItem(card, QStringLiteral("dueBadge"));
        QQuickItem* assignee = visibleItem(card, QStringLiteral("itemAssignee"));
        QQuickItem* name = visibleItem(card, QStringLiteral("itemAssigneeName"));
        QQuickItem* meeting = visibleItem(card, QStringLiteral("itemMeeting"));
        ASSERT_TRUE(badge && assignee && name && meeting);
        const auto box = [&](QQuickItem* item) { return item->mapRectToItem(card, QRectF(0, 0, item->width(), item->height())); };
        for (QQuickItem* item : {badge, assignee, meeting}) {
            EXPECT_GE(box(item).left(), 0);
            EXPECT_LE(box(item).right(), c.width + 0.5) << "inside the card";
        }
        EXPECT_LE(box(badge).right(), box(assignee).left()) << "the badge and the name apart";
        EXPECT_LE(box(assignee).right(), box(meeting).left()) << "the name and the meeting apart";
        EXPECT_EQ(name->property("truncated").toBool(), !c.assigneeWhole);
        EXPECT_GT(meeting->width(), 20) << "the meeting keeps a readable part";
        if (c.width == 340 && !c.assigneeWhole)
            screenshot(qml.window, QStringLiteral("plate-long-assignee"));
        delete card;
    }
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

// A calendar import of many events while Today is shown: the import saves them a slice at a
// time, and the dashboard and its week card read the store again once it is through (not after
// every slice, which froze the window), then show what came in.
TEST(TodayViews, ACalendarImportWithTodayShownIsReadOnceItIsThrough)
{
    TodayFixture fixture(true, 7);
    DigestServices services(fixture.defaults);
    // A calendar without events for now.
    fixture.writeCalendar(QStringLiteral("import.ics"), QStringLiteral("Import"), QString());
    QmlViewFixture qml(QSize(1320, 900));
    QQuickItem* view = qml.load("import Tanvo.Views.Today\nMacTodayView {}");
    ASSERT_TRUE(view);
    auto* model = todayModel(view);
    ASSERT_TRUE(model);
    ASSERT_TRUE(waitUntil([&] { return model->calendarState() == u"empty"; }));
    QQuickItem* week = visibleItem(view, QStringLiteral("weekAtAGlanceCard"));
    ASSERT_TRUE(week);
    auto* weekModel = qobject_cast<MacWeekAtAGlanceCardModel*>(week->property("viewModel").value<QObject*>());
    ASSERT_TRUE(weekModel);

    // 400 events over the next seven days, 58 of them today; the import saves 40 at a time.
    constexpr int eventCount = 400;
    QString events;
    int today = 0;
    for (int i = 0; i < eventCount; ++i) {
        const int day = i % 7;
        today += day == 0 ? 1 : 0;
        events += TodayFixture::eventToday(QStringLiteral("import-%1").arg(i), QStringLiteral("Imported %1").arg(i), 9 + i % 9, (7 * i) % 60,
                                           30, {}, day);
    }
    fixture.writeCalendar(QStringLiteral("import.ics"), QStringLiteral("Import"), events);
    QSignalSpy dashboardReads(model, &MacTodayViewModel::plateChanged);
    QSignalSpy weekReads(weekModel, &MacWeekAtAGlanceCardModel::daysChanged);
    EXPECT_EQ(QCoro::waitFor(fixture.service->syncEvents(7)), eventCount);
    ASSERT_TRUE(waitUntil([&] { return model->todayMeetingRows()->count() == today; }));
    EXPECT_LE(dashboardReads.count(), 2);
    EXPECT_LE(weekReads.count(), 2);
    screenshot(qml.window, QStringLiteral("after-import"));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

// A week of many events: the card adds their rows a slice at a time (each day's list then makes
// the views of its rows as it lays them out), each day in time order, and a later change (an event gone, one new, one renamed) adds only the new row and keeps the
// views of the rows that stay instead of building the week again.
TEST(TodayViews, TheWeekCardFillsAWeekOfManyEventsASliceAtATime)
{
    TodayFixture fixture(true, 7);
    // 140 events on the next five days; the two days after them are open.
    constexpr int eventCount = 140;
    const auto week = [](int skipped, const QString& extra) {
        QString events;
        for (int i = 0; i < eventCount; ++i) {
            if (i != skipped)
                events += TodayFixture::eventToday(QStringLiteral("week-%1").arg(i), QStringLiteral("Event %1").arg(i, 3, 10, QLatin1Char('0')),
                                                   8 + i / 15, (i / 5) % 3 * 20, 15, {}, 1 + i % 5);
        }
        return events + extra;
    };
    QmlViewFixture qml(QSize(420, 900));
    QQuickItem* card = qml.load("import Tanvo.Views.Today\nMacWeekAtAGlanceCard { width: 400 }");
    ASSERT_TRUE(card);
    auto* weekModel = qobject_cast<MacWeekAtAGlanceCardModel*>(card->property("viewModel").value<QObject*>());
    ASSERT_TRUE(weekModel);
    // The rows built in the delivery that first brought the events, and the open days shown
    // then. The card starts on an empty calendar, so that delivery comes after this is watched;
    // a load that the calendar's watcher starts as well (as late as a busy machine delivers its
    // notice) comes to rows already made.
    qsizetype rowsAtArrival = -1;
    qsizetype openDaysAtArrival = -1;
    QObject::connect(weekModel, &MacWeekAtAGlanceCardModel::eventsLoaded, card, [&] {
        if (rowsAtArrival >= 0 || weekModel->content() != QStringLiteral("days"))
            return;
        QList<QQuickItem*> built;
        collectItems(card, QStringLiteral("weekEventRow"), built);
        rowsAtArrival = built.size();
        openDaysAtArrival = visibleItems(card, QStringLiteral("openDay")).size();
    });
    fixture.writeCalendar(QStringLiteral("week.ics"), QStringLiteral("Week"), week(-1, {}));
    weekModel->refresh();
    ASSERT_TRUE(waitUntil([&] { return rowsAtArrival >= 0; }));
    EXPECT_LE(rowsAtArrival, MacWeekAtAGlanceCardModel::eventRowsPerTurn);
    EXPECT_EQ(openDaysAtArrival, 2) << "a day still being filled is not shown as open";
    // Outside a scrolled page every row is made, once the lists have laid out what came in.
    ASSERT_TRUE(waitUntil([&] { return !weekModel->isFillingEvents(); }));
    ASSERT_TRUE(waitUntil([&] { return visibleItems(card, QStringLiteral("weekEventRow")).size() == eventCount; }));
    QList<QQuickItem*> rows = visibleItems(card, QStringLiteral("weekEventRow"));
    EXPECT_EQ(visibleItems(card, QStringLiteral("openDay")).size(), 2);
    EXPECT_EQ(visibleItem(card, QStringLiteral("weekSubtitle"))->property("text").toString(), QStringLiteral("140 events · 0/140 prepped"));
    // Each day's rows follow their start times: the first day holds events 0, 5, 10… in order.
    const auto titles = [&] {
        QStringList shown;
        for (QQuickItem* day : visibleItems(card, QStringLiteral("dayRow"))) {
            // In the order they are shown, top to bottom.
            QList<QQuickItem*> dayRows = visibleItems(day, QStringLiteral("weekEventRow"));
            std::sort(dayRows.begin(), dayRows.end(),
                      [day](QQuickItem* a, QQuickItem* b) { return a->mapToItem(day, {}).y() < b->mapToItem(day, {}).y(); });
            QStringList ofDay;
            for (QQuickItem* row : dayRows)
                ofDay.append(row->property("title").toString());
            shown.append(ofDay.join(u','));
        }
        return shown;
    };
    const QStringList days = titles();
    ASSERT_EQ(days.size(), 7);
    EXPECT_TRUE(days[0].startsWith(QStringLiteral("Event 000,Event 005,Event 010,"))) << days[0].toStdString();
    EXPECT_EQ(days[0].count(u','), eventCount / 5 - 1);
    EXPECT_TRUE(days[5].isEmpty() && days[6].isEmpty());
    QQuickItem* kept = rows[1];
    const QString keptTitle = kept->property("title").toString();

    fixture.writeCalendar(QStringLiteral("week.ics"), QStringLiteral("Week"),
                          week(0, TodayFixture::eventToday(QStringLiteral("week-new"), QStringLiteral("Event new"), 7, 0, 30, {}, 6)));
    QSignalSpy inserted(weekModel->dayRows(), &QAbstractItemModel::rowsInserted);
    weekModel->refresh();
    // A load that read the calendar before it changed may land first: the new event shows once
    // the load of the new one has.
    ASSERT_TRUE(waitUntil([&] { return !weekModel->isFillingEvents() && titles().value(5) == QStringLiteral("Event new"); }));
    EXPECT_TRUE(waitUntil([&] { return visibleItems(card, QStringLiteral("weekEventRow")).size() == eventCount; }));
    rows = visibleItems(card, QStringLiteral("weekEventRow"));
    EXPECT_TRUE(rows.contains(kept)) << "the row of " << keptTitle.toStdString() << " was built again";
    EXPECT_EQ(kept->property("title").toString(), keptTitle);
    EXPECT_EQ(titles()[5], QStringLiteral("Event new"));
    EXPECT_FALSE(titles()[0].contains(QStringLiteral("Event 000")));
    EXPECT_EQ(inserted.count(), 0) << "the days stay";
    EXPECT_EQ(visibleItems(card, QStringLiteral("openDay")).size(), 1);
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}
