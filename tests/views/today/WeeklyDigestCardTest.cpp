// The weekly digest card over the real weekly digest service and model service (a scripted
// engine over model folders the test makes): the empty week, the cached digest found or not on
// appearance, the "New activity" badge after an edit, a generation walking the AI panel through
// reading and streaming to the finished digest, the model check before it, and its errors.
// "Now" is Wednesday 10 December 2025 at noon; the week starts Monday 8 December.
#include "analysis/AnalysisTestSupport.h"
#include "analysis/reports/ReportTestSupport.h"

#include "analysis/reports/MacWeeklyDigestService.h"
#include "platform/Dates.h"
#include "store/ProjectService.h"
#include "views/today/MacWeeklyDigestCardModel.h"
#include "views/today/WeeklyDigestCard.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tanvo;
using namespace tanvo::test;

namespace {

class WeeklyDigestCardTest : public ::testing::Test {
protected:
    explicit WeeklyDigestCardTest(bool withModel = true) : model(withModel)
    {
        Dates::setNowForTesting(at(QStringLiteral("2025-12-10 12:00")));
        projects.setModelContext(&model.context());
    }
    ~WeeklyDigestCardTest() override { Dates::setNowForTesting(std::nullopt); }

    std::unique_ptr<MacWeeklyDigestCardModel> makeCard(const MeetingList& meetings)
    {
        auto card = std::make_unique<MacWeeklyDigestCardModel>(service, *model.mlx, *model.defaults);
        card->setMeetings(meetings);
        return card;
    }
    // Presses the button and waits for the generation to end; the panel states seen meanwhile.
    QStringList generate(MacWeeklyDigestCardModel& card)
    {
        QStringList states;
        QObject::connect(&card, &MacWeeklyDigestCardModel::panelChanged, [&] {
            if (states.isEmpty() || states.last() != card.panelState())
                states.append(card.panelState());
        });
        QSignalSpy finished(&card, &MacWeeklyDigestCardModel::generationFinished);
        card.generateDigest();
        EXPECT_TRUE(finished.count() > 0 || finished.wait(20000));
        QObject::disconnect(&card, &MacWeeklyDigestCardModel::panelChanged, nullptr, nullptr);
        return states;
    }

    ModelFixture model;
    ProjectService projects;
    MacWeeklyDigestService service{*model.defaults, *model.mlx, projects};
};

class WeeklyDigestCardWithoutModelTest : public WeeklyDigestCardTest {
protected:
    WeeklyDigestCardWithoutModelTest() : WeeklyDigestCardTest(false) {}
};

MeetingList week()
{
    MeetingSpec monday;
    monday.title = QStringLiteral("Kickoff");
    monday.start = at(QStringLiteral("2025-12-08 09:00"));
    monday.end = at(QStringLiteral("2025-12-08 10:30"));
    monday.participants = QStringLiteral("Ada, Grace");
    MeetingSpec tuesday = monday;
    tuesday.title = QStringLiteral("Review");
    tuesday.start = at(QStringLiteral("2025-12-09 14:00"));
    tuesday.end = at(QStringLiteral("2025-12-09 15:00"));
    tuesday.decisions = {QStringLiteral("Ship Friday")};
    return {makeMeeting(monday), makeMeeting(tuesday)};
}

}  // namespace

TEST_F(WeeklyDigestCardTest, AWeekWithoutMeetings)
{
    MeetingSpec lastWeek;
    lastWeek.start = at(QStringLiteral("2025-12-02 09:00"));
    const auto card = makeCard({makeMeeting(lastWeek)});
    EXPECT_EQ(card->weekRangeLabel(), QStringLiteral("Dec 8 – Dec 14"));
    EXPECT_EQ(card->summaryLine(), QStringLiteral("No meetings yet — your week is wide open."));
    EXPECT_FALSE(card->canGenerate());
    EXPECT_TRUE(card->isGenerateDimmed());
    EXPECT_EQ(card->generateToolTip(), QStringLiteral("Nothing to summarize yet"));
    EXPECT_EQ(card->generateLabel(), QStringLiteral("Generate digest"));
    EXPECT_EQ(card->generateSymbol(), QStringLiteral("sparkles"));
    EXPECT_EQ(card->panelState(), QStringLiteral("introduction"));
    EXPECT_EQ(card->introTitle(), QStringLiteral("No meetings this week."));
    // The meetings of the week before show only as the tiles' changes.
    const QVariantMap meetings = card->tiles().first().toMap();
    EXPECT_EQ(meetings.value(QStringLiteral("valueText")).toString(), QStringLiteral("0"));
    EXPECT_EQ(meetings.value(QStringLiteral("badgeText")).toString(), QStringLiteral("1"));
    EXPECT_EQ(card->dayBars().size(), 7);
    EXPECT_TRUE(card->peakText().isEmpty());
    EXPECT_FALSE(card->showsRankings());
    card->generateDigest();
    EXPECT_FALSE(service.isGenerating());
}

TEST_F(WeeklyDigestCardTest, GeneratingStreamsThenShowsTheDigestAndAnEditBringsTheBadge)
{
    MeetingList meetings = week();
    const auto card = makeCard(meetings);
    EXPECT_EQ(card->summaryLine(), QStringLiteral("2 meetings · 2h 30m tracked · busiest Monday"));
    EXPECT_EQ(card->peakText(), QStringLiteral("Peak Monday"));
    EXPECT_TRUE(card->showsPeople());
    EXPECT_EQ(card->panelState(), QStringLiteral("introduction"));
    EXPECT_EQ(card->introTitle(), QStringLiteral("Your week, summarized"));
    EXPECT_TRUE(card->canGenerate());
    EXPECT_EQ(card->generateToolTip(), QStringLiteral("Regenerate the weekly digest"));

    model.script->push(QStringLiteral("<think>Two meetings, one decision.</think>## Themes\n- Shipping on **Friday**"));
    const QStringList states = generate(*card);
    EXPECT_EQ(states.value(0), QStringLiteral("reading"));
    EXPECT_TRUE(states.contains(QStringLiteral("streaming")));
    EXPECT_EQ(states.last(), QStringLiteral("finished"));
    ASSERT_TRUE(card->digest());
    EXPECT_EQ(card->digestMarkdown(), QStringLiteral("## Themes\n- Shipping on **Friday**"));
    EXPECT_EQ(card->generatedText(), QStringLiteral("Generated now"));
    EXPECT_EQ(card->generateLabel(), QStringLiteral("Refresh"));
    EXPECT_EQ(card->generateSymbol(), QStringLiteral("arrow.clockwise"));
    EXPECT_FALSE(card->showsNewActivityBadge());
    // The model was loaded for the card: the catalogue's first model, the one on disk.
    EXPECT_EQ(model.mlx->loadedModelID(), MLXService::availableModels().first().id);

    // A meeting of the week changes: the digest stays on show with the badge.
    meetings[1]->setSummary(QStringLiteral("We agreed to ship on Friday."));
    card->setMeetings(meetings);
    EXPECT_TRUE(card->showsNewActivityBadge());
    EXPECT_EQ(card->panelState(), QStringLiteral("finished"));
    // A meeting of another week leaves the digest current.
    model.script->push(QStringLiteral("## Themes\n- Friday"));
    generate(*card);
    EXPECT_FALSE(card->showsNewActivityBadge());
    MeetingSpec nextWeek;
    nextWeek.start = at(QStringLiteral("2025-12-16 09:00"));
    meetings.append(makeMeeting(nextWeek));
    card->setMeetings(meetings);
    EXPECT_FALSE(card->showsNewActivityBadge());

    // A card made later finds the stored digest while the week's meetings are unchanged.
    const auto later = makeCard(meetings);
    ASSERT_TRUE(later->digest());
    EXPECT_EQ(later->digestMarkdown(), QStringLiteral("## Themes\n- Friday"));
    // After an edit it starts without a digest and without a badge.
    meetings[0]->setUpdatedAt(at(QStringLiteral("2025-12-10 11:00")));
    const auto afterEdit = makeCard(meetings);
    EXPECT_FALSE(afterEdit->digest());
    EXPECT_FALSE(afterEdit->showsNewActivityBadge());
    EXPECT_EQ(afterEdit->generateLabel(), QStringLiteral("Generate digest"));
}

TEST_F(WeeklyDigestCardTest, AFailedGenerationKeepsTheDigestAndSaysWhy)
{
    const MeetingList meetings = week();
    const auto card = makeCard(meetings);
    model.script->push(QStringLiteral("## First"));
    generate(*card);
    ASSERT_TRUE(card->digest());
    model.script->push(QStringLiteral("!error:The engine ran out of memory"));
    generate(*card);
    EXPECT_EQ(card->errorMessage(), QStringLiteral("Couldn't generate digest: The engine ran out of memory"));
    // The digest on show wins over the error.
    EXPECT_EQ(card->panelState(), QStringLiteral("finished"));
    EXPECT_EQ(card->digestMarkdown(), QStringLiteral("## First"));
}

// The two weeks of a large calendar: their numbers are worked out on a worker. The card shows
// what the same meetings give when worked out at once, after an edit of one meeting too, and
// after a burst of new lists the numbers of the newest.
TEST_F(WeeklyDigestCardTest, TheNumbersOfManyMeetingsComeFromAWorkerAndFollowTheNewestList)
{
    const auto project = projects.createProject(QStringLiteral("Atlas"), nullptr);
    MeetingList meetings;
    for (int i = 0; i < 700; ++i) {
        MeetingSpec spec;
        spec.title = QStringLiteral("Meeting %1").arg(i);
        // Every day of this week and the one before, an hour each.
        spec.start = at(QStringLiteral("2025-12-01 09:00")).addSecs(qint64(i % 14) * 86400 + (i % 7) * 60);
        spec.end = spec.start->addSecs(3600);
        spec.participants = i % 3 == 0 ? QStringLiteral("Ada, Grace , Ada") : QStringLiteral("Linus");
        spec.decisions = i % 5 == 0 ? QStringList{QStringLiteral("Ship")} : QStringList{};
        spec.actionItems = {{QStringLiteral("Write it up"), i % 2 == 0}};
        spec.topics = {i % 4 == 0 ? QStringLiteral("Launch") : QStringLiteral("Budget")};
        if (i % 10 == 0)
            spec.projectId = project->id();
        meetings.append(makeMeeting(spec));
    }
    const auto expected = [&](const MeetingList& list) { return service.stats(Dates::now(), list); };
    const auto waitForStats = [](MacWeeklyDigestCardModel& card, const WeeklyHeadlineStats& wanted) {
        for (int turn = 0; turn < 2000 && card.currentStats() != wanted; ++turn)
            QSignalSpy(&card, &MacWeeklyDigestCardModel::statsChanged).wait(10);
        return card.currentStats() == wanted;
    };

    const auto card = makeCard(meetings);
    const WeeklyHeadlineStats all = expected(meetings);
    ASSERT_GT(all.meetingCount, 300);
    ASSERT_FALSE(all.topProjects.isEmpty());
    EXPECT_TRUE(waitForStats(*card, all));
    EXPECT_EQ(card->summaryLine(), today::weeklySummaryLine(all));

    // One meeting of the week is edited (its update time moves with the edit).
    meetings[8]->setDecisionsJSON(QStringLiteral("[]"));
    meetings[8]->setParticipantsString(QStringLiteral("Barbara"));
    meetings[8]->setUpdatedAt(at(QStringLiteral("2025-12-10 11:00")));
    card->setMeetings(meetings);
    const WeeklyHeadlineStats edited = expected(meetings);
    ASSERT_NE(edited, all);
    EXPECT_TRUE(waitForStats(*card, edited));

    // A burst of lists: the last one's numbers are the ones shown.
    MeetingList fewer = meetings.mid(0, 600);
    card->setMeetings(meetings.mid(0, 650));
    card->setMeetings(meetings.mid(0, 620));
    card->setMeetings(fewer);
    const WeeklyHeadlineStats last = expected(fewer);
    EXPECT_TRUE(waitForStats(*card, last));
    QSignalSpy(card.get(), &MacWeeklyDigestCardModel::statsChanged).wait(200);
    EXPECT_EQ(card->currentStats(), last);

    // A digest made of these meetings is current; an edit of one of the week's brings the badge.
    model.script->push(QStringLiteral("## Busy"));
    generate(*card);
    ASSERT_TRUE(card->digest());
    EXPECT_FALSE(card->showsNewActivityBadge());
    fewer[8]->setSummary(QStringLiteral("Changed course."));
    fewer[8]->setUpdatedAt(at(QStringLiteral("2025-12-10 11:30")));
    card->setMeetings(fewer);
    for (int turn = 0; turn < 2000 && !card->showsNewActivityBadge(); ++turn)
        QSignalSpy(card.get(), &MacWeeklyDigestCardModel::digestChanged).wait(10);
    EXPECT_TRUE(card->showsNewActivityBadge());
    EXPECT_EQ(card->currentStats(), expected(fewer));
    // A card made later over the same meetings finds no current digest.
    const auto later = makeCard(fewer);
    EXPECT_TRUE(waitForStats(*later, expected(fewer)));
    EXPECT_FALSE(later->digest());
}

TEST_F(WeeklyDigestCardWithoutModelTest, WithoutAModelOnDiskTheErrorIsShown)
{
    const auto card = makeCard(week());
    generate(*card);
    EXPECT_EQ(card->errorMessage(), QStringLiteral("Couldn't generate digest: No downloaded model is available to load."));
    EXPECT_EQ(card->panelState(), QStringLiteral("error"));
    EXPECT_FALSE(model.mlx->loadedModelID());
    EXPECT_FALSE(card->digest());
}

TEST_F(WeeklyDigestCardWithoutModelTest, TheModelCheckPrefersTheSelectedDownloadedModel)
{
    const QList<LMModel>& catalogue = MLXService::availableModels();
    ASSERT_GE(catalogue.size(), 3);
    const auto download = [&](const LMModel& entry) {
        const QString folder = model.folder + QStringLiteral("/Models/models/") + entry.configuration.name;
        QDir().mkpath(folder);
        for (const char* name : {"config.json", "model.safetensors", "tokenizer.json"}) {
            QFile file(folder + u'/' + QLatin1String(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("{}");
        }
    };
    const auto check = [&](const QString& selected) -> std::optional<QString> {
        const auto failure = runToEnd(today::ensureModelLoaded(*model.mlx, selected));
        if (failure)
            return failure->description();
        return std::nullopt;
    };
    EXPECT_EQ(check(QString()), QStringLiteral("No downloaded model is available to load."));
    download(catalogue[1]);
    download(catalogue[2]);

    struct Case {
        const char* name;
        QString selected;
        QString loaded;
    };
    const Case cases[] = {
        {"the selected model on disk", catalogue[2].id, catalogue[2].id},
        {"a selected model not on disk: the first on disk", catalogue[0].id, catalogue[1].id},
        {"no selection", QString(), catalogue[1].id},
        {"a model outside the catalogue", QStringLiteral("someone/else"), catalogue[1].id},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.mlx->unloadModel();
        EXPECT_FALSE(check(c.selected));
        EXPECT_EQ(model.mlx->loadedModelID(), c.loaded);
    }
    // A loaded model stays, whatever the setting names.
    EXPECT_FALSE(check(catalogue[2].id));
    EXPECT_EQ(model.mlx->loadedModelID(), catalogue[1].id);
}
