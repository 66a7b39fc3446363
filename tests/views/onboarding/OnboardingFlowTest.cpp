// The first-run flow through its view models: navigation and completion, the settings the
// steps bind, the model step's rows and loads (over the scripted engine, and once end to end
// through the hub client and the real engine against a local server), the permission rows over
// a scripted desktop and a notification server on a private bus, the calendar source step over
// real ICS files, and the voice step against the test sound server with Festival speech.

#include "OnboardingTestSupport.h"
#include "views/settings/GeneralSettingsTabModel.h"

#include "ai/EngineModelRuntime.h"
#include "ai/HubDownloader.h"
#include "ai/ModelCatalogue.h"
#include "ai/runtime/TinyQwen35.h"
#include "ai/service/LocalHttpServer.h"
#include "audio/VoiceEnrollmentRecorder.h"
#include "audio/capture/CaptureTestSupport.h"
#include "integrations/CalendarStore.h"
#include "platform/AppNotificationCenter.h"
#include "platform/Json.h"
#include "views/onboarding/ConfettiFlight.h"
#include "views/onboarding/OnboardingCalendarSources.h"
#include "views/onboarding/OnboardingModelChoice.h"
#include "views/onboarding/OnboardingVoiceProfile.h"
#include "views/shared/Theme.h"

#include <QAbstractItemModelTester>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace tanvo;
using namespace tanvo::test;

namespace {

// Reads a role the way a view would, through an index in column 0 with the default parent, which
// means a top-level row. It takes the base class, so the model choice and the calendar source list
// can share it.
QVariant roleOf(const QAbstractItemModel& model, int row, int role)
{
    return model.data(model.index(row, 0), role);
}

// Finds a row by the identifier it reports, because the position depends on the sort order and
// changes with the catalogue. Returns -1 when the model is not offered; tests that go on to wait
// for a row's text assert that it is at least 0 first.
int rowOf(const OnboardingModelChoice& choice, const QString& id)
{
    for (int row = 0; row < choice.rowCount(); ++row) {
        if (roleOf(choice, row, OnboardingModelChoice::IdentifierRole).toString() == id)
            return row;
    }
    return -1;
}

// Writes a calendar with one event and returns its path, which the tests use both as the source to
// add and as the value expected in the settings. The file object is destroyed on return, which
// flushes and closes it, so the caller can read the content at once.
QString writeCalendar(const QString& folder, const QString& name, const QString& title)
{
    const QString path = folder + u'/' + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // The line ends are CRLF, as the iCalendar format requires. The title fills %1 and the file
    // name fills %2, so two calendars with the same title still hold events with different UIDs.
    // The two-argument arg() replaces both in one pass, so a "%2" inside a title would stay as
    // text.
    file.write(QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Tanvo tests//EN\r\nX-WR-CALNAME:%1\r\n"
                              "BEGIN:VEVENT\r\nUID:%2@tests\r\nDTSTART:20300105T100000Z\r\nDTEND:20300105T110000Z\r\n"
                              "SUMMARY:Planning\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
                   .arg(title, name)
                   .toUtf8());
    return path;
}

}  // namespace

// --- Navigation ---------------------------------------------------------------------------

TEST(OnboardingFlow, NavigationRowAndProgressFollowTheStep)
{
    OnboardingServices services;
    MacOnboardingViewModel flow(services.services());
    struct Expected {
        int step;
        bool back;
        bool skip;
        const char* continueTitle;
        double progress;
        const char* name;
    };
    // The fraction counts the current step as reached: (step + 1) / 10, so step 4 gives 0.5 and
    // only step 9 gives 1.0. The steps must be listed in rising order, since the loop below walks
    // one flow forward and never back.
    const Expected table[] = {
        {0, false, true, "Continue", 0.1, "welcome"},
        {1, true, true, "Continue", 0.2, "features"},
        {4, true, true, "Continue", 0.5, "permissions"},
        {8, true, true, "Continue", 0.9, "appearance"},
        {9, true, false, "Open Tanvo", 1.0, "done"},
    };
    // Connected before the walk, so that a completion signalled too early, on any step up to the
    // last, would be counted by the zero check after the loop.
    QSignalSpy completed(&flow, &MacOnboardingViewModel::completed);
    for (const Expected& expected : table) {
        SCOPED_TRACE(expected.step);
        while (flow.currentStep() < expected.step)
            flow.goForward();
        EXPECT_EQ(flow.currentStep(), expected.step);
        EXPECT_EQ(flow.showsBack(), expected.back);
        EXPECT_EQ(flow.showsSkip(), expected.skip);
        EXPECT_EQ(flow.continueTitle(), QString::fromLatin1(expected.continueTitle));
        EXPECT_DOUBLE_EQ(flow.progressFraction(), expected.progress);
        EXPECT_EQ(flow.stepName(), QString::fromLatin1(expected.name));
    }
    EXPECT_EQ(completed.count(), 0);
    // "Open Tanvo" ends the flow once and goes to no step 10; "Skip" is gone on the last step.
    flow.goForward();
    EXPECT_EQ(completed.count(), 1);
    EXPECT_EQ(flow.currentStep(), 9);
    flow.skip();
    EXPECT_EQ(completed.count(), 1);

    // Completion does not lock the flow: from step 9 two steps back still lead to step 7.
    flow.goBack();
    flow.goBack();
    EXPECT_EQ(flow.currentStep(), 7);
}

TEST(OnboardingFlow, SkipEndsAtOnceAndLeavesTheBoundSettingsUnwritten)
{
    OnboardingServices services;
    MacOnboardingViewModel flow(services.services());
    QSignalSpy completed(&flow, &MacOnboardingViewModel::completed);
    flow.skip();
    EXPECT_EQ(completed.count(), 1);
    // The check is for presence, not for a value: the getters answer with defaults while a key is
    // absent, so only contains() can tell a setting that was never written from one written with
    // its default.
    for (const char* key : {"analysisDepth", "analysisTone", "analysisInferImplicitTasks", "useDarkMode", "selectedModelID",
                            "notificationsEnabled"})
        EXPECT_FALSE(services.defaults->contains(QString::fromLatin1(key))) << key;
}

// --- Analysis style and appearance ------------------------------------------------------------

TEST(OnboardingFlow, AnalysisChoicesShowTheDefaultsAndAreStoredWhenMade)
{
    OnboardingServices services;
    MacOnboardingViewModel flow(services.services());
    // Nothing is stored yet, so these are the fallbacks of the getters. The check on the key below
    // shows that reading a setting does not write its fallback.
    EXPECT_EQ(flow.analysisDepthRaw(), QStringLiteral("standard"));
    EXPECT_EQ(flow.analysisToneRaw(), QStringLiteral("professional"));
    EXPECT_TRUE(flow.analysisInferImplicit());
    EXPECT_FALSE(services.defaults->contains(QStringLiteral("analysisDepth")));

    // The order of the options is checked along with their content: index 0 must be the shortest
    // analysis and index 3 the exhaustive one.
    const QVariantList depths = flow.depthOptions();
    ASSERT_EQ(depths.size(), 4);
    EXPECT_EQ(depths[3].toMap().value(QStringLiteral("label")), QStringLiteral("Exhaustive"));
    EXPECT_EQ(depths[3].toMap().value(QStringLiteral("symbol")), QStringLiteral("books.vertical"));
    EXPECT_EQ(depths[0].toMap().value(QStringLiteral("description")),
              QStringLiteral("2-3 sentence summary, only the highest-priority items."));
    const QVariantList tones = flow.toneOptions();
    ASSERT_EQ(tones.size(), 4);
    EXPECT_EQ(tones[3].toMap().value(QStringLiteral("raw")), QStringLiteral("technical"));

    QSignalSpy changed(&flow, &MacOnboardingViewModel::settingsChanged);
    flow.setAnalysisDepthRaw(QStringLiteral("exhaustive"));
    EXPECT_EQ(services.defaults->value(QStringLiteral("analysisDepth")), QVariant(QStringLiteral("exhaustive")));
    EXPECT_EQ(flow.analysisDepthRaw(), QStringLiteral("exhaustive"));
    flow.setAnalysisInferImplicit(false);
    EXPECT_EQ(services.defaults->value(QStringLiteral("analysisInferImplicitTasks")), QVariant(false));
    // Two settings were written, so at least two signals are due. The bound is a lower one, so a
    // setter may signal more than once without breaking the test.
    EXPECT_GE(changed.count(), 2);

    // A text that is none of the raw values selects nothing; another view's write shows at once.
    services.defaults->setValue(QStringLiteral("analysisTone"), QStringLiteral("sarcastic"));
    // The getter hands back the stored text unchanged, without checking it against the options or
    // falling back to the default. The loop below then finds no option whose raw value equals it,
    // which is what leaves every choice unmarked.
    EXPECT_EQ(flow.analysisToneRaw(), QStringLiteral("sarcastic"));
    for (const QVariant& tone : tones)
        EXPECT_NE(tone.toMap().value(QStringLiteral("raw")).toString(), flow.analysisToneRaw());
}

TEST(OnboardingFlow, AppearanceIsSystemUntilDarkIsChosenAndChoosingSystemWritesFalse)
{
    OnboardingServices services;
    MacOnboardingViewModel flow(services.services());
    EXPECT_FALSE(flow.useDarkMode());
    // The flow shows false already, yet choosing it must still write the key. A setter that
    // returned early on an unchanged value would leave the choice unstored.
    flow.setUseDarkMode(false);
    EXPECT_EQ(services.defaults->value(QStringLiteral("useDarkMode")), QVariant(false));
    flow.setUseDarkMode(true);
    EXPECT_EQ(services.defaults->value(QStringLiteral("useDarkMode")), QVariant(true));
    // A new flow (a restart) shows the stored choice.
    MacOnboardingViewModel again(services.services());
    EXPECT_TRUE(again.useDarkMode());
}

TEST(OnboardingFlow, TheConfettiFlagTurnsOnOnceAndStaysOn)
{
    OnboardingServices services;
    MacOnboardingViewModel flow(services.services());
    QSignalSpy changed(&flow, &MacOnboardingViewModel::showConfettiChanged);
    EXPECT_FALSE(flow.showConfetti());
    // The step can appear more than once, for example after going back and forward again. The
    // second call must neither turn the flag off nor signal, so the count below stays at one.
    flow.doneStepAppeared();
    flow.doneStepAppeared();
    EXPECT_TRUE(flow.showConfetti());
    EXPECT_EQ(changed.count(), 1);
}

TEST(OnboardingFlow, ConfettiPiecesCycleSevenColoursAndFlyWithinTheirRanges)
{
    // The colour is picked by the index modulo seven: 7 and 14 wrap to the colour of 0, and 19
    // leaves a remainder of 5, the sixth colour.
    EXPECT_EQ(ConfettiFlight::colorFor(0), Theme::systemRed());
    EXPECT_EQ(ConfettiFlight::colorFor(7), Theme::systemRed());
    EXPECT_EQ(ConfettiFlight::colorFor(14), Theme::systemRed());
    EXPECT_EQ(ConfettiFlight::colorFor(1), Theme::systemBlue());
    EXPECT_EQ(ConfettiFlight::colorFor(19), Theme::systemOrange());
    // The end point is the drawn distance along the direction, 40 points higher.
    const QPointF right = ConfettiFlight::endPoint(0, 100);
    // Angles are in degrees with 0 pointing right, and y grows downwards as usual in Qt. A
    // distance of 100 at angle 0 ends at (100, 0), and lifting it by 40 gives (100, -40).
    EXPECT_NEAR(right.x(), 100, 1e-9);
    EXPECT_NEAR(right.y(), -40, 1e-9);
    // The two extremes. Straight down, 80 points end at y = 80 - 40 = 40, so 40 from the start.
    // Straight up, 160 points end at y = -160 - 40 = -200, so 200 away. Drawn distances from 80 to
    // 160 therefore give the bounds of 40 and 200 checked in the loop.
    EXPECT_NEAR(std::hypot(ConfettiFlight::endPoint(90, 80).x(), ConfettiFlight::endPoint(90, 80).y()), 40, 1e-9);
    EXPECT_NEAR(std::hypot(ConfettiFlight::endPoint(270, 160).x(), ConfettiFlight::endPoint(270, 160).y()), 200, 1e-9);
    // Each flight has its own random values, so only ranges can be checked, over many fresh
    // objects. The tiny tolerance on the distance absorbs the rounding of the trigonometry; the
    // duration and the rotation need none.
    for (int i = 0; i < 200; ++i) {
        ConfettiFlight flight;
        const double distance = std::hypot(flight.endX(), flight.endY());
        EXPECT_GE(distance, 40 - 1e-9);
        EXPECT_LE(distance, 200 + 1e-9);
        EXPECT_GE(flight.durationMs(), 1000);
        EXPECT_LE(flight.durationMs(), 2000);
        EXPECT_GE(flight.endRotation(), -360);
        EXPECT_LE(flight.endRotation(), 360);
    }
}

// --- Model choice -----------------------------------------------------------------------------

TEST(OnboardingModelChoice, OffersTheRecommendedFamiliesRecommendedFirstThenSmallerFirst)
{
    QStringList names;
    for (const LMModel& model : OnboardingModelChoice::recommendedOnboardingModels(MLXService::availableModels()))
        names << model.name;
    // The list is written out in full against the real catalogue, so it checks the filter and the
    // order together. Adding a model of an offered family, or changing a size or a recommended
    // mark, can make it fail.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Gemma 4 E2B (4-bit)"), QStringLiteral("Gemma 4 E4B (4-bit)"),
                                  QStringLiteral("Qwen 3.5 2B (4-bit)"), QStringLiteral("Qwen 3.5 4B (4-bit)"),
                                  QStringLiteral("Qwen 3.5 4B (8-bit)"), QStringLiteral("Qwen 3.5 9B"),
                                  QStringLiteral("Gemma 4 E4B (8-bit)"), QStringLiteral("Gemma 4 31B (4-bit)"),
                                  QStringLiteral("Qwen 3.5 27B (Claude-tuned)")}));

    // Equal on both keys: catalogue order stays.
    LMModel a, b, c;
    // Only the identifiers are set, so the family has to be recognised from them. The third
    // belongs to no offered family and must drop out.
    a.id = QStringLiteral("qwen3.5-a");
    b.id = QStringLiteral("gemma4-b");
    c.id = QStringLiteral("llama-c");
    // With equal sizes and no recommended mark on either, both sort keys tie. The order a, b then
    // holds only if the sort is stable; one that may reorder equal elements would not keep this
    // promise.
    a.estimatedSize = b.estimatedSize = 5;
    const auto offered = OnboardingModelChoice::recommendedOnboardingModels({a, b, c});
    ASSERT_EQ(offered.size(), 2);
    EXPECT_EQ(offered[0].id, a.id);
    EXPECT_EQ(offered[1].id, b.id);
}

TEST(OnboardingModelChoice, RowTexts)
{
    struct ProgressCase {
        double fraction;
        qint64 completed;
        qint64 total;
        const char* text;
    };
    // The total alone picks the unit, and both numbers use it. A total of exactly 1,000,000 is
    // still shown in KB, while 1,000,001 switches to MB and turns 1 completed byte into 0. If
    // nothing is completed, or more than the total (5 of 1), the numbers are dropped: a fraction
    // above zero then reads as downloading and zero as starting.
    const ProgressCase progress[] = {
        {0.17, 734'000'000, 4'300'000'000, "734 / 4300 MB"},
        {0.5, 250'000, 1'000'000, "250 / 1000 KB"},
        {0.0, 1, 1'000'001, "0 / 1 MB"},
        {0.25, 3, 12, "3 / 12 bytes"},
        {0.3, 5, 1, "Downloading\u2026"},
        {0.0, 5, 1, "Starting\u2026"},
        {0.4, 0, 4'300'000'000, "Downloading\u2026"},
        {0.0, 0, 12, "Starting\u2026"},
    };
    for (const ProgressCase& c : progress) {
        SCOPED_TRACE(c.text);
        // Decoded as UTF-8, because some of the expected texts contain an ellipsis; a Latin-1
        // conversion would garble it.
        EXPECT_EQ(OnboardingModelChoice::progressText(c.fraction, c.completed, c.total), QString::fromUtf8(c.text));
    }
    // Halves round up: 0.125 is 12.5 and gives 13%, 0.005 gives 1%, but 0.004 gives 0%. A fraction
    // that is not a number counts as 0%, and one above 1, such as 7.0, is capped at 100%.
    const std::pair<double, const char*> percents[] = {
        {0.125, "13%"}, {0.004, "0%"}, {1.0, "100%"}, {0.005, "1%"}, {std::nan(""), "0%"}, {7.0, "100%"}};
    for (const auto& [fraction, text] : percents)
        EXPECT_EQ(OnboardingModelChoice::percentText(fraction), QString::fromLatin1(text)) << fraction;

    LMModel model;
    model.id = QStringLiteral("qwen3-vl-2b");
    model.description = QStringLiteral("A small model.");
    EXPECT_TRUE(OnboardingModelChoice::showsVisionBadge(model));
    EXPECT_EQ(OnboardingModelChoice::descriptionLine(model), QStringLiteral("A small model."));
    // A "best for" text takes the place of the description, which is only the fallback for models
    // that have none.
    model.bestFor = QStringLiteral("quick notes");
    EXPECT_EQ(OnboardingModelChoice::descriptionLine(model), QStringLiteral("Best for: quick notes"));
    // The upper-case identifier is not recognised, so the badge now depends on the model type
    // alone. Setting the type to vlm is enough, whatever the identifier says.
    model.id = QStringLiteral("QWEN3-VL");
    EXPECT_FALSE(OnboardingModelChoice::showsVisionBadge(model));
    model.type = ModelType::vlm;
    EXPECT_TRUE(OnboardingModelChoice::showsVisionBadge(model));
    // Sizes are shown in decimal units: 4,300,000,000 bytes are 4.3 GB, where units of 1024 would
    // give about 4.0.
    model.estimatedSize = 4'300'000'000;
    EXPECT_EQ(OnboardingModelChoice::sizeText(model), QStringLiteral("4.3 GB"));
}

TEST(OnboardingModelChoice, HighlightsTheFirstRecommendedRowUnlessOneIsChosenOrALoadRuns)
{
    OnboardingServices services;
    OnboardingModelChoice choice(*services.mlx, *services.defaults, MLXService::availableModels());
    // The tester watches the model's signals and indexes for as long as it lives. In this mode a
    // breach of the item model rules is logged as a warning and does not fail the test by itself.
    QAbstractItemModelTester tester(&choice, QAbstractItemModelTester::FailureReportingMode::Warning);
    // Preselecting is a highlight only. The row is marked as selected, but the stored setting
    // stays absent until a model has been chosen and loaded.
    choice.preselect();
    EXPECT_EQ(choice.selectedModelID(), QStringLiteral("gemma4-e2b-4bit"));
    EXPECT_TRUE(roleOf(choice, 0, OnboardingModelChoice::IsSelectedRole).toBool());
    EXPECT_FALSE(services.defaults->contains(QStringLiteral("selectedModelID")));

    // With an empty catalogue there is no row to highlight, so the selection stays empty instead
    // of naming a model that is not listed.
    OnboardingModelChoice none(*services.mlx, *services.defaults, {});
    none.preselect();
    EXPECT_TRUE(none.selectedModelID().isEmpty());
    EXPECT_EQ(none.rowCount(), 0);

    LMModel plain;
    plain.id = QStringLiteral("qwen3.5-plain");
    // No model carries the recommended mark here, so the highlight falls back to the first row.
    OnboardingModelChoice withoutRecommended(*services.mlx, *services.defaults, {plain});
    withoutRecommended.preselect();
    EXPECT_EQ(withoutRecommended.selectedModelID(), plain.id);
}

// Follows one model through a failed load and a good one. The highlight moves as soon as the row
// is chosen, while the stored setting waits for the load, so a restart does not come back to a
// model that never worked.
TEST(OnboardingModelChoice, ADownloadedModelIsWrittenOnlyOnceItHasLoaded)
{
    OnboardingServices services;
    const LMModel& model = *catalogueModel(QStringLiteral("qwen3.5-4b-4bit"));
    // The files are put in place before the row model is made, so the row reports the model as
    // downloaded and choosing it goes straight to loading, with no network involved.
    services.placeModel(model);
    OnboardingModelChoice choice(*services.mlx, *services.defaults, MLXService::availableModels());
    const int row = rowOf(choice, model.id);
    EXPECT_TRUE(roleOf(choice, row, OnboardingModelChoice::IsDownloadedRole).toBool());

    // A load that fails leaves the stored choice alone.
    services.runtime->state->loadFailure = DomainError(QStringLiteral("Engine"), 1, QStringLiteral("bad weights"));
    choice.select(model.id);
    EXPECT_EQ(choice.selectedModelID(), model.id);
    // Both conditions are needed. The service is also idle before a load has started, so waiting
    // for that alone could end too early; the error message shows that the attempt was really made
    // and failed.
    ASSERT_TRUE(waitUntil([&] { return !services.mlx->isLoading() && services.mlx->errorMessage().has_value(); }));
    EXPECT_FALSE(services.defaults->contains(QStringLiteral("selectedModelID")));
    EXPECT_FALSE(roleOf(choice, row, OnboardingModelChoice::IsDownloadingRole).toBool());

    services.runtime->state->loadFailure.reset();
    // The same model is still highlighted from the failed attempt. Choosing it again must start a
    // new load, so select() may not return early just because the identifier is unchanged.
    choice.select(model.id);
    ASSERT_TRUE(waitUntil([&] { return services.defaults->contains(QStringLiteral("selectedModelID")); }));
    EXPECT_EQ(services.defaults->value(QStringLiteral("selectedModelID")), QVariant(model.id));
    EXPECT_EQ(services.mlx->loadedModelID(), model.id);
}

// Without a network the chosen model's download fails: its row says why and offers the model
// settings; choosing the row again clears the message while the new attempt runs.
TEST(OnboardingModelChoice, AFailedDownloadShowsItsErrorOnTheRowAndOffersTheModelSettings)
{
    OnboardingServices services;
    const LMModel& model = *catalogueModel(QStringLiteral("qwen3.5-2b-4bit"));
    // A loopback address, so the failure does not depend on the machine's real network. It is
    // stored before the downloader is made from the same settings.
    services.defaults->setValue(HubDownloader::baseAddressKey, QStringLiteral("http://127.0.0.1:9"));
    services.mlx->setModelDownloader(HubDownloader::modelDownloader(*services.defaults));
    OnboardingModelChoice choice(*services.mlx, *services.defaults, MLXService::availableModels());
    const int row = rowOf(choice, model.id);
    ASSERT_GE(row, 0);
    EXPECT_EQ(roleOf(choice, row, OnboardingModelChoice::ErrorTextRole).toString(), QString());

    choice.select(model.id);
    // Waits on the row's own text and not on the service, because the point is that the failure
    // reaches the row. The longer limit leaves the download time to give up.
    ASSERT_TRUE(waitUntil([&] { return !roleOf(choice, row, OnboardingModelChoice::ErrorTextRole).toString().isEmpty(); }, 30000));
    const QString error = roleOf(choice, row, OnboardingModelChoice::ErrorTextRole).toString();
    EXPECT_TRUE(error.startsWith(QStringLiteral("Download failed: "))) << error.toStdString();
    // The prefix alone would tell the user nothing, so a reason must follow it.
    EXPECT_GT(error.size(), QStringLiteral("Download failed: ").size());
    EXPECT_FALSE(services.defaults->contains(QStringLiteral("selectedModelID")));
    EXPECT_EQ(choice.openModelSettingsTitle(), QStringLiteral("Open AI Models Settings"));

    // Declared before the context object, so the list the observer writes to is still alive when
    // the context is destroyed at the end of the test.
    QStringList posted;
    QObject context;
    AppNotificationCenter::shared().addObserver(QString::fromLatin1(AppNotificationCenter::macOpenModelSettings), &context,
                                                [&](const QVariantMap&) { posted << QStringLiteral("open"); });
    choice.openModelSettings();
    EXPECT_EQ(posted, QStringList{QStringLiteral("open")});

    choice.select(model.id);
    // Read directly after select(), with no event loop in between: the old message must be cleared
    // inside the call. The wait that follows then sees the message of the second attempt and not a
    // leftover of the first.
    EXPECT_EQ(roleOf(choice, row, OnboardingModelChoice::ErrorTextRole).toString(), QString());
    ASSERT_TRUE(waitUntil([&] { return !roleOf(choice, row, OnboardingModelChoice::ErrorTextRole).toString().isEmpty(); }, 30000));
}

// Loads belong to the service and not to the row model that started them. Two choices are made in
// quick succession and the row model is destroyed while work is still under way.
TEST(OnboardingModelChoice, TheLatestChoiceWinsAndALoadOutlivesTheFlow)
{
    OnboardingServices services;
    const LMModel& first = *catalogueModel(QStringLiteral("qwen3.5-2b-4bit"));
    const LMModel& second = *catalogueModel(QStringLiteral("gemma4-e2b-4bit"));
    services.placeModel(first);
    services.placeModel(second);
    // The second choice waits for the first load and then replaces it.
    auto choice = std::make_unique<OnboardingModelChoice>(*services.mlx, *services.defaults, MLXService::availableModels());
    choice->select(first.id);
    // Either state is accepted because a scripted load may finish very quickly: the first model is
    // still loading or is already there.
    ASSERT_TRUE(services.mlx->isLoading() || services.mlx->loadedModelID() == first.id);
    choice->select(second.id);
    // The flow goes away before the loads end: they still finish and the last choice is stored.
    choice.reset();
    // The setting and the idle service are awaited together, since the end state is only reached
    // when no load is left. The stored identifier must then be that of the second model, with no
    // trace of the first.
    ASSERT_TRUE(waitUntil([&] { return services.defaults->contains(QStringLiteral("selectedModelID")) && !services.mlx->isLoading(); }));
    EXPECT_TRUE(waitUntil([&] { return services.mlx->loadedModelID() == second.id; }));
    EXPECT_EQ(services.defaults->value(QStringLiteral("selectedModelID")), QVariant(second.id));
}

namespace {

// The files of a model folder, served in the hub's address layout; the weights come slowly so
// that the row's progress can be seen mid-way.
struct ModelHub {
    LocalHttpServer server;
    // The file contents by name. The map is filled in the constructor before the server starts and
    // is only read afterwards, so the handlers can use it from the server's threads without a
    // lock.
    std::map<std::string, std::string> files;

    explicit ModelHub(const QString& repository, const QString& folder)
    {
        // Only the files directly in the folder are taken, not those in subfolders, so the bare
        // file name is enough as the path within the repository.
        QDirIterator it(folder, QDir::Files);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            files[QFileInfo(path).fileName().toStdString()] = file.readAll().toStdString();
        }
        const std::string base = "/" + repository.toStdString();
        // The listing of the repository: one entry for each file with its type, path and size in
        // bytes. The handlers capture this object's address, so a hub must stay where it was built
        // while its server runs.
        server.get("/api/models" + base + "/tree/main", [this](const httplib::Request&, httplib::Response& response) {
            Json::Value listing = Json::Value::array();
            for (const auto& [path, content] : files)
                listing.push_back({{"type", "file"}, {"path", path}, {"size", (long long)content.size()}});
            response.set_content(listing.dump(), "application/json");
        });
        // The captured part of the address is the file path after the branch, looked up as it
        // stands in the map; an unknown name answers 404.
        server.get(base + "/resolve/main/(.+)", [this](const httplib::Request& request, httplib::Response& response) {
            const auto found = files.find(request.matches[1].str());
            if (found == files.end()) {
                response.status = 404;
                return;
            }
            // Only the weights are held back, and the pause happens on a server thread, so the
            // test's own event loop keeps running and can deliver the progress signals.
            if (found->first.find(".safetensors") != std::string::npos)
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
            response.set_content(found->second, "application/octet-stream");
        });
        server.start();
    }
};

}  // namespace

// The whole path in one go: listing, download, load in the real engine, and only then the stored
// choice. The model is a tiny one written for the test and served under the name of a catalogue
// entry.
TEST(OnboardingModelChoice, AModelThatIsNotOnDiskDownloadsWithProgressThenLoadsAndBecomesTheChoice)
{
    OnboardingServices services(true, std::make_shared<EngineModelRuntime>());
    const LMModel& model = *catalogueModel(QStringLiteral("qwen3.5-2b-4bit"));
    const QString source = makeTemporaryFolder(QStringLiteral("hub-source"));
    // The model files must be written before the hub is made, because the hub reads the folder
    // once, in its constructor.
    runtime::test::TinyQwenWriter(runtime::test::TinyQwenDims{}, runtime::test::TinyQwenOptions{}).write(source.toStdString());
    ModelHub hub(model.configuration.name, source);
    services.defaults->setValue(HubDownloader::baseAddressKey, hub.server.baseAddress());
    services.mlx->setModelDownloader(HubDownloader::modelDownloader(*services.defaults));

    OnboardingModelChoice choice(*services.mlx, *services.defaults, MLXService::availableModels());
    QAbstractItemModelTester tester(&choice, QAbstractItemModelTester::FailureReportingMode::Warning);
    const int row = rowOf(choice, model.id);
    ASSERT_GE(row, 0);
    EXPECT_FALSE(roleOf(choice, row, OnboardingModelChoice::IsDownloadedRole).toBool());

    QStringList progressTexts;
    // Collects the progress text each time the row changes while it is downloading. Only the first
    // row of the changed range is compared, so a change reported from an earlier row onwards is
    // not recorded.
    QObject::connect(&choice, &QAbstractItemModel::dataChanged, [&](const QModelIndex& top, const QModelIndex&) {
        if (top.row() == row && roleOf(choice, row, OnboardingModelChoice::IsDownloadingRole).toBool())
            progressTexts << roleOf(choice, row, OnboardingModelChoice::ProgressTextRole).toString();
    });
    choice.select(model.id);
    // Waits until the download is visibly under way, so that the second tap really falls into it;
    // the slow weights keep this window open.
    ASSERT_TRUE(waitUntil([&] { return roleOf(choice, row, OnboardingModelChoice::IsDownloadingRole).toBool(); }));
    // A second tap on the row in progress starts nothing.
    choice.select(model.id);
    ASSERT_TRUE(waitUntil([&] { return services.defaults->contains(QStringLiteral("selectedModelID")); }, 60000));
    EXPECT_EQ(services.defaults->value(QStringLiteral("selectedModelID")), QVariant(model.id));
    EXPECT_EQ(services.mlx->loadedModelID(), model.id);
    EXPECT_FALSE(roleOf(choice, row, OnboardingModelChoice::IsDownloadingRole).toBool());
    EXPECT_TRUE(roleOf(choice, row, OnboardingModelChoice::IsDownloadedRole).toBool());
    // After the download the percentage goes back to zero and does not stay at its last value, so
    // a row at rest carries no old progress.
    EXPECT_EQ(roleOf(choice, row, OnboardingModelChoice::PercentTextRole).toString(), QStringLiteral("0%"));
    EXPECT_FALSE(progressTexts.isEmpty());
    // One text with a unit is enough. It shows that real byte counts reached the row; texts
    // without numbers, as at the start, may be in the list as well.
    EXPECT_TRUE(std::any_of(progressTexts.begin(), progressTexts.end(),
                            [](const QString& text) { return text.endsWith(QStringLiteral(" KB")) || text.endsWith(QStringLiteral(" MB")); }))
        << progressTexts.join(u'|').toStdString();
    // A download begins by asking for the file listing, so counting those requests counts the
    // downloads. A single one proves that the second tap started nothing.
    int listings = 0;
    for (const auto& request : hub.server.requests())
        listings += request.path.find("/tree/") != std::string::npos;
    EXPECT_EQ(listings, 1);
}

// --- Permissions ------------------------------------------------------------------------------

TEST(OnboardingPermissions, FirstTextsBeforeAnyRequest)
{
    OnboardingServices services;
    MacOnboardingViewModel flow(services.services());
    OnboardingPermissions& rows = *flow.permissions();
    // Nothing has been refreshed yet, so the row shows no grant, although the scripted desktop
    // does offer a microphone, as the refresh test shows.
    EXPECT_FALSE(rows.micGranted());
    EXPECT_EQ(rows.systemAudioSubtitle(), QStringLiteral("Lets Tanvo capture other participants from the sound server's output streams"));
    EXPECT_EQ(rows.systemAudioActionTitle(), QStringLiteral("Allow"));
    EXPECT_EQ(rows.screenRecordingActionTitle(), QStringLiteral("Allow"));
    EXPECT_EQ(rows.notificationSubtitle(), QStringLiteral("Optional — get meeting reminders"));
    EXPECT_EQ(rows.notificationActionTitle(), QStringLiteral("Allow"));

    // A flow made again after a system-audio request starts at "Try Again".
    services.defaults->setValue(QStringLiteral("hasRequestedSystemAudioOnlyPermission"), true);
    MacOnboardingViewModel again(services.services());
    EXPECT_EQ(again.permissions()->systemAudioActionTitle(), QStringLiteral("Try Again"));
    EXPECT_EQ(again.permissions()->systemAudioSubtitle(),
              QStringLiteral("Try the request again with sound playing, and check that an output device is selected in your sound settings"));
    // Continue works with nothing granted.
    again.goForward();
    again.goForward();
    again.goForward();
    again.goForward();
    again.goForward();
    // Five steps from 0 pass the permissions at step 4 and end on step 5.
    EXPECT_EQ(again.currentStep(), 5);
}

TEST(OnboardingPermissions, RefreshReadsTheMicrophoneOutputCalendarsAndNotifications)
{
    OnboardingServices services;
    // Set in advance so that its removal can be seen: an earlier request was made, and the refresh
    // then finds the output recordable.
    services.defaults->setValue(QStringLiteral("macScreenRecordingPermissionRequested"), true);
    MacOnboardingViewModel flow(services.services());
    OnboardingPermissions& rows = *flow.permissions();
    rows.refreshPermissionStates();
    // A refresh finishes later, so the test waits for the count of finished ones. Waiting for a
    // grant would not do, because the calendar and notification rows rightly stay without one
    // here.
    ASSERT_TRUE(waitUntil([&] { return rows.refreshCount() == 1; }));
    EXPECT_TRUE(rows.micGranted());
    EXPECT_TRUE(rows.screenRecordingGranted());
    EXPECT_EQ(rows.screenRecordingActionTitle(), QStringLiteral("Granted"));
    EXPECT_EQ(rows.screenRecordingSubtitle(),
              QStringLiteral("Granted — Tanvo can capture meeting audio from other apps through the output's monitor source"));
    // Found allowed: the request mark is cleared again.
    EXPECT_EQ(services.defaults->value(QStringLiteral("macScreenRecordingPermissionRequested")), QVariant(false));
    EXPECT_FALSE(rows.calendarGranted());
    EXPECT_FALSE(rows.notificationsGranted());
    EXPECT_EQ(rows.notificationStatus(), int(UserNotificationCenter::notDetermined));
    // A refresh only looks. The system-audio probe is left to an explicit request and must not
    // start by itself.
    EXPECT_EQ(services.desktop.systemAudioProbes, 0);
}

// The system-audio row and the whole-output row capture the same monitors: until its own probe
// answers, the system-audio row shows what the output check finds, never "Allow" beside
// "Granted"; the probe's answer then stands.
TEST(OnboardingPermissions, TheTwoAudioRowsAgreeUntilTheProbeAnswers)
{
    for (const bool recordable : {true, false}) {
        SCOPED_TRACE(recordable ? "output recordable" : "no output to record");
        OnboardingServices services;
        services.desktop.outputRecordable = recordable;
        // With an earlier request on record, the row shows its "try again" text when nothing was
        // found. This makes the two cases differ in the subtitle as well as in the grant.
        services.defaults->setValue(QStringLiteral("hasRequestedSystemAudioOnlyPermission"), true);
        MacOnboardingViewModel flow(services.services());
        OnboardingPermissions& rows = *flow.permissions();
        rows.refreshPermissionStates();
        ASSERT_TRUE(waitUntil([&] { return rows.refreshCount() == 1; }));
        EXPECT_EQ(rows.screenRecordingGranted(), recordable);
        EXPECT_EQ(rows.systemAudioGranted(), recordable);
        EXPECT_EQ(rows.systemAudioSubtitle().startsWith(QStringLiteral("Try the request again")), !recordable);
        EXPECT_EQ(services.desktop.systemAudioProbes, 0);
    }

    OnboardingServices services;
    // The output itself stays recordable, but the probe reports silence. The request comes first
    // and the refresh second, so a refresh that let the output check overwrite the probe's answer
    // would turn the row to granted and be caught.
    services.desktop.systemAudio = {false, QStringLiteral("The probe heard silence.")};
    MacOnboardingViewModel flow(services.services());
    OnboardingPermissions& rows = *flow.permissions();
    rows.requestSystemAudioPermission();
    ASSERT_TRUE(waitUntil([&] { return !rows.systemAudioRequestInFlight(); }));
    rows.refreshPermissionStates();
    ASSERT_TRUE(waitUntil([&] { return rows.refreshCount() == 1; }));
    EXPECT_TRUE(rows.screenRecordingGranted());
    EXPECT_FALSE(rows.systemAudioGranted());
    EXPECT_EQ(rows.systemAudioSubtitle(), QStringLiteral("The probe heard silence."));
}

TEST(OnboardingPermissions, OneSystemAudioProbeAtATimeAndItsMessageBecomesTheSubtitle)
{
    OnboardingServices services;
    MacOnboardingViewModel flow(services.services());
    OnboardingPermissions& rows = *flow.permissions();
    // Holds the probe's answer back, so the second request arrives while the first is in flight.
    // It must be dropped, not queued: the probe count is still one after the answer is released.
    services.desktop.systemAudioAnswers = false;
    services.desktop.systemAudio = {false, QStringLiteral("The sound server asks no permission for audio capture. A test recording of the output started, but the sound server returned silence.")};
    rows.requestSystemAudioPermission();
    rows.requestSystemAudioPermission();
    EXPECT_EQ(rows.systemAudioActionTitle(), QStringLiteral("Requesting\u2026"));
    EXPECT_EQ(services.desktop.systemAudioProbes, 1);
    services.desktop.systemAudioAnswers = true;
    ASSERT_TRUE(waitUntil([&] { return !rows.systemAudioRequestInFlight(); }));
    EXPECT_EQ(services.desktop.systemAudioProbes, 1);
    EXPECT_FALSE(rows.systemAudioGranted());
    EXPECT_EQ(rows.systemAudioActionTitle(), QStringLiteral("Try Again"));
    EXPECT_EQ(rows.systemAudioSubtitle(), services.desktop.systemAudio.second);
    // The request is remembered even though it failed, so a later flow starts at "Try Again". A
    // failed probe also opens the sound settings, once.
    EXPECT_EQ(services.defaults->value(QStringLiteral("hasRequestedSystemAudioOnlyPermission")), QVariant(true));
    EXPECT_EQ(services.desktop.soundSettingsOpened, 1);

    services.desktop.systemAudio = {true, QStringLiteral("heard it")};
    rows.requestSystemAudioPermission();
    ASSERT_TRUE(waitUntil([&] { return rows.systemAudioGranted(); }));
    EXPECT_EQ(rows.systemAudioSubtitle(), QStringLiteral("heard it"));
    // Still the one opening from the failed attempt: a probe that succeeds opens no settings.
    EXPECT_EQ(services.desktop.soundSettingsOpened, 1);
}

TEST(OnboardingPermissions, ScreenRecordingAsksOpensTheSettingsWatchesThenRelaunches)
{
    OnboardingServices services;
    MacOnboardingViewModel flow(services.services());
    OnboardingPermissions& rows = *flow.permissions();

    // Already allowed at the first press: granted at once, nothing opened or written.
    rows.requestScreenRecordingPermission();
    ASSERT_TRUE(waitUntil([&] { return rows.screenRecordingGranted(); }));
    EXPECT_EQ(services.desktop.soundSettingsOpened, 0);
    EXPECT_FALSE(services.defaults->contains(QStringLiteral("macScreenRecordingPermissionRequested")));

    // Not allowed: the request is marked, the settings open and ten checks follow, in vain.
    MacOnboardingViewModel second(services.services());
    OnboardingPermissions& denied = *second.permissions();
    services.desktop.outputRecordable = false;
    // The first flow has already used the output check, so the counter is reset to count this
    // request alone.
    services.desktop.outputChecks = 0;
    denied.requestScreenRecordingPermission();
    // One check is made for the press itself, and the repeated checks follow it, which is why the
    // total is one more than the number of attempts. The short extra wait then shows that the
    // checking stops there.
    ASSERT_TRUE(waitUntil([&] { return services.desktop.outputChecks == 1 + OnboardingPermissions::screenRecordingPollAttempts; }));
    QTest::qWait(100);
    EXPECT_EQ(services.desktop.outputChecks, 1 + OnboardingPermissions::screenRecordingPollAttempts);
    EXPECT_EQ(services.desktop.soundSettingsOpened, 1);
    EXPECT_EQ(services.defaults->value(QStringLiteral("macScreenRecordingPermissionRequested")), QVariant(true));
    EXPECT_EQ(denied.screenRecordingActionTitle(), QStringLiteral("Quit & Relaunch"));
    EXPECT_EQ(denied.screenRecordingSubtitle(), QStringLiteral("Open your sound settings, check that an output device is selected and not muted, then click Quit & Relaunch"));
    EXPECT_FALSE(denied.screenRecordingGranted());
    // "Quit & Relaunch".
    denied.requestScreenRecordingPermission();
    ASSERT_TRUE(waitUntil([&] { return services.desktop.relaunches == 1; }));

    // Allowed while the checks run: granted without a relaunch.
    services.defaults->remove(QStringLiteral("macScreenRecordingPermissionRequested"));
    MacOnboardingViewModel third(services.services());
    OnboardingPermissions& later = *third.permissions();
    services.desktop.outputChecks = 0;
    later.requestScreenRecordingPermission();
    // At least three checks means the repeated checking is under way, so the output becomes
    // recordable in the middle of it and not before the press.
    ASSERT_TRUE(waitUntil([&] { return services.desktop.outputChecks >= 3; }));
    services.desktop.outputRecordable = true;
    ASSERT_TRUE(waitUntil([&] { return later.screenRecordingGranted(); }));
    // The count is still one from the second flow's relaunch, so the grant during the checks added
    // none.
    EXPECT_EQ(services.desktop.relaunches, 1);
}

TEST(OnboardingPermissions, NotificationsAreAllowedOnceAServerAnswers)
{
    OnboardingServices services;
    // Fails instead of skipping when the private bus is absent, so a run without it cannot pass
    // for a tested one.
    ASSERT_TRUE(services.notificationServer->isAvailable()) << "no private session bus (dbus-daemon)";
    MacOnboardingViewModel flow(services.services());
    OnboardingPermissions& rows = *flow.permissions();
    rows.requestNotificationPermission();
    ASSERT_TRUE(waitUntil([&] { return rows.notificationsGranted(); }));
    EXPECT_EQ(services.defaults->value(QStringLiteral("notificationsEnabled")), QVariant(true));
    EXPECT_EQ(rows.notificationStatus(), int(UserNotificationCenter::authorized));
    EXPECT_EQ(services.desktop.notificationSettingsOpened, 0);
    // Asked again when already allowed: stays allowed without a prompt.
    rows.requestNotificationPermission();
    ASSERT_TRUE(waitUntil([&] { return services.desktop.notificationSettingsOpened == 0 && rows.notificationsGranted(); }));
}

// Without a notification server the row shows the same state as Settings ▸ General (not yet
// requested, then allowed), says that no server runs, and opens no settings.
TEST(OnboardingPermissions, WithoutANotificationServerTheRowAgreesWithSettingsAndSaysWhy)
{
    // The switch leaves out the notification server; everything else is set up as in the other
    // tests.
    OnboardingServices services(false);
    MacOnboardingViewModel flow(services.services());
    OnboardingPermissions& rows = *flow.permissions();
    rows.refreshPermissionStates();
    ASSERT_TRUE(waitUntil([&] { return rows.refreshCount() == 1; }));
    // Builds the label the settings page would show, from the live state on each call. The same
    // helper can thus be used before and after the request to compare the two views.
    const auto settingsLabel = [&] {
        return GeneralSettingsTabModel::notificationRowFor(services.notifications->authorizationStatus(),
                                                           services.notifications->alertSetting() == UserNotificationCenter::disabled,
                                                           false)
            .label;
    };
    EXPECT_EQ(rows.notificationStatus(), services.notifications->authorizationStatus());
    EXPECT_EQ(settingsLabel(), QStringLiteral("Not Requested"));
    EXPECT_EQ(rows.notificationActionTitle(), QStringLiteral("Allow"));
    EXPECT_EQ(rows.notificationSubtitle(),
              QStringLiteral("Optional — get meeting reminders (no notification server is running on this desktop yet)"));

    // The request is granted although no server runs: the permission is the application's own
    // state, and the lack of a server is only told in the subtitle. The setting is stored as
    // usual.
    rows.requestNotificationPermission();
    ASSERT_TRUE(waitUntil([&] { return rows.notificationsGranted(); }));
    EXPECT_EQ(rows.notificationStatus(), services.notifications->authorizationStatus());
    EXPECT_EQ(settingsLabel(), QStringLiteral("Authorized"));
    EXPECT_EQ(services.defaults->value(QStringLiteral("notificationsEnabled")), QVariant(true));
    EXPECT_EQ(services.desktop.notificationSettingsOpened, 0);
}

TEST(OnboardingPermissions, TheRealMicrophoneProbeFindsTheTestSoundServersSource)
{
    // The only permission test here that goes to a sound server and not to the scripted desktop,
    // so it needs one to be running and adds its own devices to it.
    ASSERT_TRUE(soundServerReachable()) << "run under scripts/with-pulseaudio";
    PulseTestDevices devices(QStringLiteral("mic"));
    ASSERT_TRUE(devices.isReady());
    const auto probe = QCoro::waitFor(AudioCaptureAccess::probeMicrophone(200));
    EXPECT_TRUE(probe.isAvailable) << probe.failure.toStdString();
    EXPECT_TRUE(QCoro::waitFor(AudioCaptureAccess::canRecordSystemOutput()));
    // PulseAudio clients take their default source from this variable. Naming one that does not
    // exist makes the microphone fail without touching the devices; PULSE_SINK does the same for
    // the output below.
    qputenv("PULSE_SOURCE", "tanvo_no_such_source");
    const auto missing = QCoro::waitFor(AudioCaptureAccess::probeMicrophone(200));
    EXPECT_FALSE(missing.isAvailable);
    EXPECT_FALSE(missing.failure.isEmpty());
    qputenv("PULSE_SINK", "tanvo_no_such_output");
    EXPECT_FALSE(QCoro::waitFor(AudioCaptureAccess::canRecordSystemOutput()));
}

// --- Calendar source --------------------------------------------------------------------------

TEST(OnboardingCalendarSources, PickedFilesBecomeSourcesAndTheChosenCalendarIsStored)
{
    OnboardingServices services;
    MacOnboardingViewModel flow(services.services());
    OnboardingCalendarSources& sources = *flow.calendarSources();
    QAbstractItemModelTester tester(&sources, QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(sources.body(), OnboardingCalendarSources::Body::AccessMissing);
    EXPECT_EQ(sources.rowCount(), 0);

    const QString folder = makeTemporaryFolder(QStringLiteral("calendars"));
    const QString work = writeCalendar(folder, QStringLiteral("work.ics"), QStringLiteral("Team"));
    const QString home = writeCalendar(folder, QStringLiteral("home.ics"), QStringLiteral("Team"));
    // The web address is among the picked items on purpose. It is not a local file and must be
    // left out, so the stored list holds just the two paths, in the order they were picked.
    flow.permissions()->addCalendarSources({QUrl::fromLocalFile(work), QUrl::fromLocalFile(home), QUrl(QStringLiteral("https://example.com/x.ics"))});
    ASSERT_TRUE(waitUntil([&] { return flow.permissions()->calendarGranted(); }));
    EXPECT_EQ(services.defaults->stringListValue(QStringLiteral("calendarICSSources")), (QStringList{work, home}));
    // The list is filled separately from the grant, so it gets a wait of its own. Three rows are
    // expected: the entry for all calendars and one for each file.
    ASSERT_TRUE(waitUntil([&] { return sources.body() == OnboardingCalendarSources::Body::CalendarList; }));
    ASSERT_EQ(sources.rowCount(), 3);
    EXPECT_EQ(roleOf(sources, 0, OnboardingCalendarSources::TitleRole), QVariant(QStringLiteral("All calendars")));
    EXPECT_EQ(roleOf(sources, 0, OnboardingCalendarSources::SubtitleRole),
              QVariant(QStringLiteral("Import meetings from every calendar file and folder")));
    // Nothing is stored as the selected calendar yet, and this means all of them.
    EXPECT_TRUE(roleOf(sources, 0, OnboardingCalendarSources::IsSelectedRole).toBool());
    // Two calendars of one title are told apart by their source.
    EXPECT_EQ(roleOf(sources, 1, OnboardingCalendarSources::TitleRole), QVariant(QStringLiteral("Team")));
    EXPECT_EQ(roleOf(sources, 1, OnboardingCalendarSources::SubtitleRole), QVariant(QStringLiteral("work.ics")));
    EXPECT_EQ(roleOf(sources, 2, OnboardingCalendarSources::SubtitleRole), QVariant(QStringLiteral("home.ics")));

    // Adding a file that is already a source adds nothing.
    flow.permissions()->addCalendarSources({QUrl::fromLocalFile(work)});
    EXPECT_EQ(services.defaults->stringListValue(QStringLiteral("calendarICSSources")).size(), 2);

    // The identifier is taken from the row and not built by hand, so the test does not depend on
    // how calendars are named internally.
    const QString homeID = roleOf(sources, 2, OnboardingCalendarSources::IdentifierRole).toString();
    sources.choose(homeID);
    EXPECT_EQ(services.defaults->value(QStringLiteral("calendarSelectedSourceCalendarID")), QVariant(homeID));
    EXPECT_TRUE(roleOf(sources, 2, OnboardingCalendarSources::IsSelectedRole).toBool());
    EXPECT_FALSE(roleOf(sources, 0, OnboardingCalendarSources::IsSelectedRole).toBool());
    // Going back to all calendars removes the key instead of storing an empty value, so the
    // settings look as they did before any choice.
    sources.choose(QString());
    EXPECT_FALSE(services.defaults->contains(QStringLiteral("calendarSelectedSourceCalendarID")));

    // A stored calendar that is not listed marks no row at all.
    services.calendar->setSelectedCalendarID(QStringLiteral("/gone.ics"));
    for (int row = 0; row < sources.rowCount(); ++row)
        EXPECT_FALSE(roleOf(sources, row, OnboardingCalendarSources::IsSelectedRole).toBool()) << row;
}

// Access and content are separate: a folder counts as a source as soon as it is added, even with
// no calendar in it. The step then shows that it is empty and not that access is missing.
TEST(OnboardingCalendarSources, AnEmptyFolderIsAccessWithoutCalendars)
{
    OnboardingServices services;
    MacOnboardingViewModel flow(services.services());
    const QString folder = makeTemporaryFolder(QStringLiteral("no-calendars"));
    flow.permissions()->addCalendarSources({QUrl::fromLocalFile(folder)});
    ASSERT_TRUE(waitUntil([&] { return flow.permissions()->calendarGranted(); }));
    flow.calendarSources()->refresh();
    EXPECT_EQ(flow.calendarSources()->body(), OnboardingCalendarSources::Body::NoCalendars);
    // Not even the entry for all calendars is listed when there is nothing to import from.
    EXPECT_EQ(flow.calendarSources()->rowCount(), 0);
}

// --- Voice profile ----------------------------------------------------------------------------

TEST(OnboardingVoiceProfile, MeterBarsAndElapsedTime)
{
    // The meter has 24 bars and counts only full ones: the level times 24, rounded down. A level
    // of 1/25 gives 0.96 and lights none, 1/24 lights the first, 0.99 gives 23.76 and lights 23,
    // and only a full 1.0 lights all.
    const std::pair<float, int> levels[] = {{0.0f, 0}, {1.0f / 25, 0}, {1.0f / 24, 1}, {0.5f, 12}, {0.99f, 23}, {1.0f, 24}};
    for (const auto& [level, bars] : levels)
        EXPECT_EQ(OnboardingVoiceProfile::litBars(level), bars) << level;
    EXPECT_EQ(OnboardingVoiceProfile::elapsedLabel(0), QStringLiteral("0s"));
    // Elapsed time is rounded to the nearest second, unlike the bars: 7.2 shows as 7s and 4.6 as
    // 5s.
    EXPECT_EQ(OnboardingVoiceProfile::elapsedLabel(7.2), QStringLiteral("7s"));
    EXPECT_EQ(OnboardingVoiceProfile::elapsedLabel(4.6), QStringLiteral("5s"));
}

TEST(OnboardingVoiceProfile, WithoutAMicrophoneTheRecorderMessageShowsAndTheStepStaysIdle)
{
    ASSERT_TRUE(soundServerReachable()) << "run under scripts/with-pulseaudio";
    OnboardingServices services;
    MacOnboardingViewModel flow(services.services());
    OnboardingVoiceProfile& voice = *flow.voiceProfile();
    EXPECT_EQ(voice.title(), QStringLiteral("Teach Tanvo your voice"));
    EXPECT_EQ(voice.recordButtonTitle(), QStringLiteral("Record"));
    EXPECT_EQ(voice.tipText(), QStringLiteral("Tip: aim for ~10 seconds of natural speech. Minimum 5s."));
    // The variable is set only around the start and removed at once, so that later tests in the
    // same process find their microphone. This works because the failure is reported before
    // startVoiceRecording() returns.
    qputenv("PULSE_SOURCE", "tanvo_no_such_source");
    voice.startVoiceRecording();
    qunsetenv("PULSE_SOURCE");
    EXPECT_FALSE(voice.isRecording());
    EXPECT_EQ(voice.errorText(),
              QStringLiteral("Microphone is not available. Check that a microphone is connected and selected in your sound settings, then try again."));
    EXPECT_EQ(voice.litBarCount(), 0);
}

// Goes through the whole life of the step on one view model, so each part also checks that the one
// before left nothing behind: an old message, a running microphone or a success mark.
TEST(OnboardingVoiceProfile, RecordsSpeechEnrolsItAndLeavingTheStepStopsTheMicrophone)
{
    ASSERT_TRUE(soundServerReachable()) << "run under scripts/with-pulseaudio";
    PulseTestDevices devices(QStringLiteral("voice"));
    ASSERT_TRUE(devices.isReady());
    OnboardingServices services;
    MacOnboardingViewModel flow(services.services());
    OnboardingVoiceProfile& voice = *flow.voiceProfile();
    // Made before any recording starts, so that producing the speech takes no time out of the
    // recording it is played into.
    const QString speech = speechFile(QStringLiteral(
        "Hi, this is my voice. I'm setting up Tanvo so it can recognize me in meetings. I usually talk about projects, "
        "customers, and follow-ups."));

    // Stopped before any buffer arrived: nothing to enrol.
    voice.startVoiceRecording();
    ASSERT_TRUE(voice.isRecording());
    QCoro::waitFor(voice.stopVoiceRecordingAndEnroll());
    EXPECT_EQ(voice.errorText(), QStringLiteral("No audio captured — please try again."));
    EXPECT_FALSE(voice.isEnrolling());

    // Too short: enrolment refuses it, the step is idle with "Record".
    voice.startVoiceRecording();
    ASSERT_TRUE(voice.isRecording());
    // One second is enough to have audio but well under the five that enrolment needs, which
    // separates this refusal from the empty recording above.
    ASSERT_TRUE(waitUntil([&] { return voice.recorder().capturedSeconds() >= 1.0; }, 20000));
    QCoro::waitFor(voice.stopVoiceRecordingAndEnroll());
    EXPECT_FALSE(voice.isRecording());
    EXPECT_FALSE(voice.hasSucceeded());
    EXPECT_EQ(voice.errorText(), QStringLiteral("Recording too short — please record at least 5 seconds of speech."));
    EXPECT_EQ(voice.recordButtonTitle(), QStringLiteral("Record"));

    // Leaving the step while recording stops the microphone and drops the recording.
    while (flow.currentStep() < MacOnboardingViewModel::voiceProfileStep)
        flow.goForward();
    voice.startVoiceRecording();
    // Starting again clears the message of the attempt that was too short.
    EXPECT_TRUE(voice.errorText().isEmpty());
    ASSERT_TRUE(voice.isRecording());
    // Moving on from the step has to stop the microphone within the call itself. Coming back must
    // not resume the recording; the button offers a new one.
    flow.goForward();
    EXPECT_FALSE(voice.isRecording());
    flow.goBack();
    EXPECT_FALSE(voice.isRecording());
    EXPECT_EQ(voice.recordButtonTitle(), QStringLiteral("Record"));

    // A real recording: speech into the microphone for over five seconds.
    voice.startVoiceRecording();
    // Playback starts only after the recording does, so the beginning of the speech is not lost.
    // It goes into the sink that feeds the test microphone.
    auto player = startPlaying(speech, devices.microphoneSink);
    int litSeen = 0;
    // Keeps the highest number of lit bars seen. The level rises and falls with the speech and may
    // be zero at the moment the wait ends, so reading it only then would be unreliable.
    QObject::connect(&voice, &OnboardingVoiceProfile::recorderChanged, &voice, [&] { litSeen = std::max(litSeen, voice.litBarCount()); });
    ASSERT_TRUE(waitUntil([&] { return voice.hasReachedMinimum() && voice.recorder().sampleCount() >= 88000; }, 30000));
    EXPECT_GT(litSeen, 0);
    EXPECT_EQ(voice.elapsedText(), OnboardingVoiceProfile::elapsedLabel(voice.recorder().capturedSeconds()));
    voice.stopAndEnroll();
    // The microphone is off as soon as the call returns, while the enrolment goes on. The wait
    // that follows relies on the enrolling flag being raised by then; otherwise it would end at
    // once.
    EXPECT_FALSE(voice.isRecording());
    ASSERT_TRUE(waitUntil([&] { return !voice.isEnrolling(); }, 60000));
    player->waitForFinished(10000);
    EXPECT_TRUE(voice.hasSucceeded()) << voice.errorText().toStdString();
    EXPECT_EQ(voice.title(), QStringLiteral("Voice profile saved"));
    EXPECT_EQ(voice.iconName(), QStringLiteral("checkmark.seal.fill"));
    EXPECT_EQ(voice.recordButtonTitle(), QStringLiteral("Re-record"));
    // The result is checked where the rest of the application finds it: in the shared profile and
    // as a file on disk, not just in the step's own texts.
    EXPECT_TRUE(UserVoiceProfile::shared().enrolledEmbedding().has_value());
    EXPECT_TRUE(QFile::exists(UserVoiceProfile::voiceFilePath()));

    // Re-record: the intro comes back before any audio arrives.
    voice.startVoiceRecording();
    EXPECT_EQ(voice.title(), QStringLiteral("Teach Tanvo your voice"));
    EXPECT_FALSE(voice.hasSucceeded());
    // The flow ends while recording: the microphone stops, nothing is enrolled.
    QSignalSpy stopped(&voice.recorder(), &VoiceEnrollmentRecorder::isRecordingChanged);
    // The spy is connected after the start, so the single change it counts is the stop. It also
    // shows that ending the flow stops the recorder once and not twice.
    flow.skip();
    EXPECT_FALSE(voice.isRecording());
    EXPECT_EQ(stopped.count(), 1);

    // A new flow starts idle even though a profile is stored.
    MacOnboardingViewModel next(services.services());
    // The success mark belongs to the flow that made the recording and is not derived from the
    // stored profile.
    EXPECT_FALSE(next.voiceProfile()->hasSucceeded());
}
