// The series story card over a real store, the real narrative service and the model service over
// a scripted engine: the facts line, chips and pills; the invitation, a written and stored story,
// a story dropped once the series changes; the stream shown only for the card's own series; the
// choice of the model to load (cloud, loaded, selected, first downloaded, none); and the card
// loaded offscreen in both appearances with screenshots.

#include "MeetingDetailFixture.h"
#include "ViewTestSupport.h"

#include "analysis/reports/MacSeriesNarrativeService.h"
#include "models/MeetingValueRecords.h"
#include "views/meetingdetail/MacSeriesStoryCardViewModel.h"
#include "views/shared/Theme.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

// Drives the story card's view model in two ways: directly through the fixture class, and through
// the QML card in a real window. Each fixture test first calls start(), then builds its meetings
// with series() and shows the last one with show(). From there it steers the card through the
// shared narrative service, the scripted replies and the stored defaults, and reads the result
// back as state names and texts. Model replies have to be pushed before a generation is run. The
// static plugins are imported here so that the QML modules are linked in for the offscreen test.
Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_MeetingDetailPlugin)

using namespace tanvo;

namespace {

// A Monday in UTC, so adding whole weeks is not disturbed by daylight saving: the series falls on
// 2, 9 and 16 March at 10:00.
const QDateTime monday(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);

// Setup is split into start() instead of SetUp() because each test decides whether a downloaded
// model exists. Calling series() or show() before start() would dereference a null fixture.
class SeriesStoryCardTest : public ::testing::Test {
protected:
    void start(bool withLocalModel)
    {
        fixture = std::make_unique<test::MeetingDetailFixture>(withLocalModel);
        narratives = fixture->narratives.get();
    }
    // Goes from user to used: the card works on the detail model and the services, and the detail
    // model on the fixture's store. Events are processed in between so that anything still queued
    // runs while the store and services exist.
    void TearDown() override
    {
        card.reset();
        detail.reset();
        QCoreApplication::processEvents();
        fixture.reset();
    }

    // A weekly series of three: Budget in all three, Hiring in two; the current (last) meeting
    // closed one item left open last time and has two open ones.
    std::shared_ptr<Meeting> series()
    {
        std::shared_ptr<Meeting> current;
        for (int week = 0; week < 3; ++week) {
            auto record = fixture->meeting(QStringLiteral("Weekly sync"));
            record->setStartTime(monday.addDays(7 * week));
            record->setParticipantsString(QStringLiteral("Anna,Bo"));
            QList<KeyTopic> topics{KeyTopic::make(QStringLiteral("Budget"))};
            // Hiring is added in weeks 1 and 2, which gives the expected chip count of 2 against 3
            // for Budget.
            if (week > 0)
                topics.append(KeyTopic::make(QStringLiteral("Hiring")));
            record->setKeyTopics(topics);
            ActionItem beta = ActionItem::make(QStringLiteral("Ship the beta"));
            // The beta is open in weeks 0 and 1 and done in week 2, so exactly one item counts as
            // closed since the previous meeting. The two items added below are open only in the
            // last meeting and give "2 still open".
            beta.isCompleted = week == 2;
            QList<ActionItem> items{beta};
            if (week == 2)
                items << ActionItem::make(QStringLiteral("Write the FAQ")) << ActionItem::make(QStringLiteral("Call Ann"));
            record->setActionItems(items);
            current = record;
        }
        fixture->context().save();
        return current;
    }

    // Replaces the detail model and the card; the returned reference is valid only until the next
    // show() or card.reset(). The services are set before the detail, so the card already has them
    // when it receives its meeting.
    MacSeriesStoryCardViewModel& show(const std::shared_ptr<Meeting>& record)
    {
        detail = fixture->viewModel(*record);
        card = std::make_unique<MacSeriesStoryCardViewModel>();
        card->setServices(narratives, fixture->models.defaults.get());
        card->setDetail(detail.get());
        return *card;
    }

    std::unique_ptr<test::MeetingDetailFixture> fixture;
    // Borrowed from the fixture, which owns the service; valid from start() until the fixture is
    // reset.
    MacSeriesNarrativeService* narratives = nullptr;
    std::unique_ptr<MacMeetingDetailViewModel> detail;
    std::unique_ptr<MacSeriesStoryCardViewModel> card;
};

}  // namespace

// Needs no store or fixture, because the line is computed from a hand-filled snapshot alone.
TEST(SeriesStoryTexts, StatsLineCountsCadenceAndTopics)
{
    struct Row {
        qint64 instances;
        // Empty means no known rhythm, and the "every … days" part is then left out together with
        // its separator.
        std::optional<qint64> cadence;
        int topics;
        const char* line;
    };
    // Zero topics also drop their part: 4 instances, 14 days and 0 topics end after "days". "day"
    // and "topic" turn singular at 1.
    const Row rows[] = {
        {5, 7, 3, "5 instances \u00B7 ~every 7 days \u00B7 3 recurring topics"},
        {2, std::nullopt, 0, "2 instances"},
        {3, 1, 1, "3 instances \u00B7 ~every 1 day \u00B7 1 recurring topic"},
        {4, 14, 0, "4 instances \u00B7 ~every 14 days"},
        {1, std::nullopt, 2, "1 instances \u00B7 2 recurring topics"},
    };
    for (const Row& row : rows) {
        SeriesSnapshot snapshot;
        snapshot.instanceCount = row.instances;
        snapshot.cadenceDays = row.cadence;
        // Only the number of topics matters for the line; the count of 2 inside each entry does
        // not show up in it.
        for (int n = 0; n < row.topics; ++n)
            snapshot.recurringTopics.append({QStringLiteral("Topic %1").arg(n), 2});
        EXPECT_EQ(MacSeriesStoryCardViewModel::statsLine(snapshot), QString::fromUtf8(row.line)) << row.line;
    }
}

TEST_F(SeriesStoryCardTest, ShowsTheFactsThenWritesStoresAndDropsTheStory)
{
    start(true);
    const auto current = series();
    auto& story = show(current);
    ASSERT_TRUE(story.hasSnapshot());
    EXPECT_EQ(story.statsLine(), QStringLiteral("3 instances \u00B7 ~every 7 days \u00B7 2 recurring topics"));
    EXPECT_EQ(story.topicChips(), (QStringList{QStringLiteral("Budget \u00D73"), QStringLiteral("Hiring \u00D72")}));
    EXPECT_TRUE(story.showsClosedPill());
    EXPECT_EQ(story.closedPillText(), QStringLiteral("1 closed since last"));
    EXPECT_TRUE(story.showsOpenPill());
    EXPECT_EQ(story.openPillText(), QStringLiteral("2 still open"));
    EXPECT_EQ(story.storyState(), QStringLiteral("invitation"));
    EXPECT_EQ(story.buttonLabel(), QStringLiteral("Generate"));

    // No model is loaded yet: the downloaded catalogue model is loaded and writes the story.
    EXPECT_FALSE(fixture->models.mlx->loadedModelID());
    fixture->models.script->push(QStringLiteral("The team has met **three times** about the budget."));
    // runToEnd stays false even when the generation fails, as the next test shows, so this only
    // proves that the run finished. The empty errorMessage further down is what proves that it
    // succeeded.
    ASSERT_FALSE(test::runToEnd(story.runGeneration()));
    EXPECT_EQ(fixture->models.mlx->loadedModelID(), MLXService::availableModels().first().id);
    EXPECT_EQ(story.storyState(), QStringLiteral("story"));
    EXPECT_EQ(story.narrativeMarkdown(), QStringLiteral("The team has met **three times** about the budget."));
    EXPECT_EQ(story.buttonLabel(), QStringLiteral("Refresh"));
    EXPECT_EQ(story.buttonSymbol(), QStringLiteral("arrow.clockwise"));
    // The current time is passed in, so the age is exact whatever the clock says: 3 * 3600 seconds
    // after writing reads as 3 hours.
    EXPECT_EQ(story.generatedText(story.narrative()->generatedAt.addSecs(3 * 3600)), QStringLiteral("Generated 3 hours ago"));
    EXPECT_TRUE(story.errorMessage().isEmpty());

    // A new card for the meeting finds the stored story.
    card.reset();
    // The earlier story reference points to the destroyed card from here on, so the remaining
    // checks go through card.
    EXPECT_EQ(show(current).narrativeMarkdown(), QStringLiteral("The team has met **three times** about the budget."));

    // An edit of the meeting changes the series' facts: the stored story no longer matches.
    current->setActionItems({});
    // The explicit minute makes the modification time differ from the old one even if the whole
    // test runs within one clock tick.
    current->setUpdatedAt(current->updatedAt().addSecs(60));
    fixture->context().save();
    // Nobody calls refresh() here: the card has to notice the save by itself, which may take some
    // turns of the event loop, hence the wait.
    ASSERT_TRUE(test::waitUntil([&] { return !card->hasNarrative(); }));
    // With all action items gone the open count is zero, and the pill is hidden instead of showing
    // a zero.
    EXPECT_FALSE(card->showsOpenPill());
    EXPECT_EQ(card->storyState(), QStringLiteral("invitation"));
    EXPECT_EQ(card->buttonLabel(), QStringLiteral("Generate"));
}

TEST_F(SeriesStoryCardTest, FailuresAreShownOnlyWithoutAStory)
{
    start(false);
    const auto current = series();
    auto& story = show(current);
    // A failed generation is not reported through the returned task; it ends normally and leaves
    // its reason in errorMessage, behind a fixed prefix.
    ASSERT_FALSE(test::runToEnd(story.runGeneration()));
    EXPECT_EQ(story.errorMessage(), QStringLiteral("Couldn't generate story: No downloaded model available."));
    EXPECT_EQ(story.storyState(), QStringLiteral("error"));
    // A refresh keeps the error.
    story.refresh();
    EXPECT_EQ(story.storyState(), QStringLiteral("error"));

    // With a stored story, a failed Refresh leaves the story on screen.
    const SeriesSnapshot facts = narratives->snapshot(current);
    // Saved with the fingerprint of the current facts, so the card accepts it as matching. A story
    // with another fingerprint would be treated as outdated.
    narratives->save(SeriesNarrative{facts.seriesKey, QDateTime::currentDateTimeUtc(), facts.fingerprint(), facts,
                                     QStringLiteral("Stored story.")});
    story.refresh();
    EXPECT_EQ(story.storyState(), QStringLiteral("story"));
    ASSERT_FALSE(test::runToEnd(story.runGeneration()));
    // The error is still recorded, but a stored story takes precedence over it in storyState.
    EXPECT_FALSE(story.errorMessage().isEmpty());
    EXPECT_EQ(story.storyState(), QStringLiteral("story"));
    EXPECT_EQ(story.narrativeMarkdown(), QStringLiteral("Stored story."));
}

TEST_F(SeriesStoryCardTest, StreamsOnlyTheCardsOwnSeries)
{
    start(true);
    auto& story = show(series());
    const QString key = story.snapshot()->seriesKey;

    // Another series being written leaves this card idle.
    narratives->beginStreaming(QStringLiteral("title-other"));
    narratives->setStreamingMarkdown(QStringLiteral("Another story"));
    EXPECT_FALSE(story.isGeneratingThisSeries());
    EXPECT_EQ(story.storyState(), QStringLiteral("invitation"));
    EXPECT_TRUE(story.streamingMarkdown().isEmpty());
    // Ends the foreign stream first, so that the checks below see only the card's own series being
    // written.
    narratives->resetStreamingState();

    narratives->beginStreaming(key);
    EXPECT_TRUE(story.isGeneratingThisSeries());
    // Writing has begun but neither reasoning nor text has arrived, which is a state of its own.
    // Reasoning alone is enough to move on to "streaming", as the next steps show.
    EXPECT_EQ(story.storyState(), QStringLiteral("reading"));
    narratives->setStreamingThinking(QStringLiteral("Weighing the weeks"));
    narratives->setStreamingIsThinking(true);
    EXPECT_EQ(story.storyState(), QStringLiteral("streaming"));
    EXPECT_TRUE(story.streamingIsThinking());
    EXPECT_EQ(story.streamingThinking(), QStringLiteral("Weighing the weeks"));
    // The button does nothing while this series is written.
    story.generateStory();
    // The script records every request made to the engine, so an empty list shows that no second
    // generation was started.
    EXPECT_TRUE(fixture->models.script->calls().isEmpty());
    narratives->resetStreamingState();
    // The stream was driven by hand and nothing was saved, so the card falls back to the
    // invitation.
    EXPECT_EQ(story.storyState(), QStringLiteral("invitation"));
}

// The rows share one fixture, and their order matters: files written for the third model stay on
// disk, so rows that need it absent have to come before those that create it.
TEST_F(SeriesStoryCardTest, ChoosesTheModelToLoad)
{
    start(true);
    const QList<LMModel>& catalogue = MLXService::availableModels();
    ASSERT_GE(catalogue.size(), 3);
    // The first catalogue model is downloaded; the third is made downloaded below.
    struct Row {
        const char* name;
        bool thirdDownloaded;
        bool firstLoaded;
        QString selected;
        QString loaded;
    };
    // An unusable selection falls back to the first downloaded model: selecting entry 1, which has
    // no files, loads entry 0. A downloaded selection wins over that fallback, but a model already
    // in memory wins over the selection: with entry 0 loaded and entry 2 selected, entry 0 stays.
    const Row rows[] = {
        {"selection not downloaded", false, false, catalogue[1].id, catalogue[0].id},
        {"selection names no catalogue model", false, false, QStringLiteral("openai/gpt-4o"), catalogue[0].id},
        {"downloaded selection", true, false, catalogue[2].id, catalogue[2].id},
        {"a loaded model is kept", true, true, catalogue[2].id, catalogue[0].id},
    };
    for (const Row& row : rows) {
        if (row.thirdDownloaded) {
            const QString folder = fixture->models.folder + QStringLiteral("/Models/models/") + catalogue[2].configuration.name;
            QDir().mkpath(folder);
            // These three files, even with empty JSON objects as content, are enough for the model
            // to count as downloaded; the assertion below checks that. The engine is scripted, so
            // no real weights are needed.
            for (const char* name : {"config.json", "model.safetensors", "tokenizer.json"}) {
                QFile file(folder + u'/' + QLatin1String(name));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("{}");
            }
            ASSERT_TRUE(fixture->models.mlx->isModelDownloaded(catalogue[2])) << row.name;
        }
        // The previous row leaves its model loaded, and a loaded model is kept, so without this
        // the later rows would never reach the choice they test.
        fixture->models.mlx->unloadModel();
        if (row.firstLoaded) {
            ASSERT_FALSE(test::runToEnd(fixture->models.mlx->load(catalogue[0], false))) << row.name;
        }
        fixture->models.defaults->setValue(QStringLiteral("selectedModelID"), row.selected);
        auto& story = show(series());
        fixture->models.script->push(QStringLiteral("Story."));
        ASSERT_FALSE(test::runToEnd(story.runGeneration())) << row.name;
        // Comparing with an empty string rather than testing isEmpty() makes a failing row print
        // the actual message.
        EXPECT_EQ(story.errorMessage(), QString()) << row.name;
        EXPECT_EQ(fixture->models.mlx->loadedModelID(), row.loaded) << row.name;
    }
}

// --- The card offscreen -----------------------------------------------------------------------

TEST_F(SeriesStoryCardTest, CardLoadsOffscreenInItsStates)
{
    start(true);
    const auto current = series();
    // Theme is a process-wide singleton that outlives this test's fixture, so it is first created
    // while a store of its own is the standard one. That store is created once and never deleted.
    // The standard is then switched to the fixture's defaults, while the appearance is still
    // toggled through themeDefaults.
    static UserDefaults* themeDefaults = [] {
        auto* store = new UserDefaults(test::makeTemporaryFolder(QStringLiteral("theme")) + QStringLiteral("/defaults.sqlite"));
        UserDefaults::setStandardForTesting(store);
        Theme::shared();
        return store;
    }();
    UserDefaults::setStandardForTesting(fixture->models.defaults.get());
    themeDefaults->setValue(QStringLiteral("useDarkMode"), false);
    // Cleared and hooked up before the engine exists, so that warnings from loading the component
    // are collected too.
    test::qmlWarnings().clear();
    qInstallMessageHandler(test::collectQmlWarning);

    detail = fixture->viewModel(*current);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    // The card's 560 width plus a margin of 24 on both sides makes the 608 used for the window.
    // The detail model comes in through d, given as an initial property so that the binding never
    // starts out null.
    component.setData("import QtQuick\nimport Tanvo.Views\nimport Tanvo.Views.MeetingDetail\n"
                      "Rectangle { property MacMeetingDetailViewModel d; color: Theme.windowBackground\n"
                      "  MacSeriesStoryCard { objectName: \"shown\"; x: 24; y: 24; width: 560; detail: d } }",
                      QUrl(QStringLiteral("qrc:/seriesstorytest.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    std::unique_ptr<QQuickItem> view(
        qobject_cast<QQuickItem*>(component.createWithInitialProperties({{QStringLiteral("d"), QVariant::fromValue(detail.get())}})));
    ASSERT_TRUE(view);
    QQuickWindow window;
    window.resize(608, 320);
    // Sets only the visual parent; the unique_ptr keeps ownership of the item.
    view->setParentItem(window.contentItem());
    view->setSize(QSizeF(608, 320));
    window.show();
    QCoreApplication::processEvents();

    // A missing item counts as not visible, so a positive check also proves that the item exists.
    const auto visible = [&](const char* name) {
        QQuickItem* item = test::findItem(view.get(), QString::fromLatin1(name));
        return item && item->isVisible();
    };
    // Gives an empty string for a missing item, which fails the comparisons below instead of
    // crashing.
    const auto textOf = [&](const char* name) {
        QQuickItem* item = test::findItem(view.get(), QString::fromLatin1(name));
        return item ? item->property("text").toString() : QString();
    };
    const QString folder = qEnvironmentVariable("TANVO_BINARY_DIR") + QStringLiteral("/screenshots/meetingdetail");
    QDir().mkpath(folder);
    // Takes the current state in light and dark and returns to light, so later steps start from
    // the same appearance. The short spin lets the theme change reach the window before it is
    // grabbed. The images are saved for viewing and not compared; the test only requires that
    // grabbing works.
    const auto screenshot = [&](const QString& name) {
        for (bool dark : {false, true}) {
            themeDefaults->setValue(QStringLiteral("useDarkMode"), dark);
            test::spin(150);
            const QImage image = window.grabWindow();
            EXPECT_FALSE(image.isNull());
            image.save(folder + u'/' + name + (dark ? QStringLiteral("-dark.png") : QStringLiteral(".png")));
        }
        themeDefaults->setValue(QStringLiteral("useDarkMode"), false);
    };

    EXPECT_EQ(textOf("storyStatsLine"), QStringLiteral("3 instances \u00B7 ~every 7 days \u00B7 2 recurring topics"));
    EXPECT_EQ(test::visibleItems(view.get(), QStringLiteral("continuityChip")).size(), 2);
    EXPECT_TRUE(visible("closedPill"));
    EXPECT_TRUE(visible("openPill"));
    EXPECT_TRUE(visible("storyInvitation"));
    EXPECT_EQ(textOf("storyButtonLabel"), QStringLiteral("Generate"));
    screenshot(QStringLiteral("series-story-invitation"));

    // The view model belongs to the QML card; the fixture's own card member stays empty in this
    // test. Both the hand-driven stream and the real generation below act on this one.
    auto* story = qvariant_cast<MacSeriesStoryCardViewModel*>(test::findItem(view.get(), QStringLiteral("shown"))->property("story"));
    ASSERT_TRUE(story);
    // While this series is written: "Writing…" on a disabled button, the streamed reasoning and text.
    narratives->beginStreaming(story->snapshot()->seriesKey);
    narratives->setStreamingThinking(QStringLiteral("Three weeks of budget talk, hiring since week two."));
    narratives->setStreamingMarkdown(QStringLiteral("The weekly sync began as a **budget** review"));
    // Visibility follows from bindings and may need some event processing, so it is awaited rather
    // than checked at once.
    ASSERT_TRUE(test::waitUntil([&] { return visible("storyStreaming"); }));
    EXPECT_EQ(textOf("storyButtonLabel"), QStringLiteral("Writing…"));
    EXPECT_FALSE(test::findItem(view.get(), QStringLiteral("storyButton"))->isEnabled());
    screenshot(QStringLiteral("series-story-streaming"));
    // Ends the hand-driven stream, as the card counts as busy until then and the real generation
    // should start from an idle state.
    narratives->resetStreamingState();

    fixture->models.script->push(QStringLiteral(
        "The weekly sync began as a **budget** review and has grown into the team's planning forum. Hiring joined the "
        "agenda in the second week and has stayed.\n\nThe beta shipped this week; the FAQ and a call with Ann are still open."));
    ASSERT_FALSE(test::runToEnd(story->runGeneration()));
    ASSERT_TRUE(test::waitUntil([&] { return visible("storyText"); }));
    EXPECT_FALSE(visible("storyInvitation"));
    EXPECT_EQ(textOf("storyButtonLabel"), QStringLiteral("Refresh"));
    // Only the beginning is compared, since the rest depends on how long ago the story was
    // written.
    EXPECT_TRUE(textOf("storyGeneratedLine").startsWith(QStringLiteral("Generated ")));
    screenshot(QStringLiteral("series-story"));

    // The view is destroyed while the message handler is still installed, so warnings from
    // bindings that break during teardown also count. Only then is the default handler restored
    // and the collected list checked.
    view.reset();
    QCoreApplication::processEvents();
    qInstallMessageHandler(nullptr);
    EXPECT_TRUE(test::qmlWarnings().isEmpty()) << test::qmlWarnings().join(u'\n').toStdString();
}
