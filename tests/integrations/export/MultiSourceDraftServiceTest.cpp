// The drafting service over a real store file and the model service with a scripted local
// engine: sources, context, prompt, clean-up, title, published state and failures.

#include "ExportTestSupport.h"

#include "support/AsyncTestSupport.h"
#include "../../ai/service/OpenRouterTestSupport.h"
#include "../../ai/service/ScriptedRuntime.h"

#include "ai/MLXService.h"
#include "ai/ModelCatalogue.h"
#include "ai/ModelStorageLocation.h"
#include "integrations/MultiSourceDraftService.h"
#include "models/Client.h"
#include "models/Meeting.h"
#include "models/MosswickNote.h"
#include "models/Project.h"
#include "platform/Dates.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/RAGService.h"

#include <QSignalSpy>

using namespace tanvo;
using namespace tanvo::test;

namespace {

// Runs the drafting service from a saved project to a finished draft, with a scripted runtime in
// place of a real model. The fixture pins the clock, points the defaults at a temporary models
// folder, and hands the service the model service and the store's main context. A test then adds
// what its case needs, a model folder, a project with meetings or scripted events, and calls
// draft(), which returns the result or rethrows the failure. The service is declared after the
// store and the model service it was given, so it is destroyed before them.
struct DraftingFixture : CloudFixture {
    QString modelsFolder = makeTemporaryFolder(QStringLiteral("draftmodels"));
    std::shared_ptr<ScriptedRuntime> runtime = std::make_shared<ScriptedRuntime>();
    std::unique_ptr<MLXService> mlx;
    std::unique_ptr<DataController> store;
    std::unique_ptr<MultiSourceDraftService> drafting;
    QUuid projectId = QUuid::createUuid();

    DraftingFixture()
    {
        Dates::setNowForTesting(utc(2026, 3, 20, 9, 0));
        defaults->setValue(ModelStorageLocation::customPathKey, modelsFolder);
        start(QString());
        mlx = std::make_unique<MLXService>(*defaults, *service, runtime);
        store = std::make_unique<DataController>(folder + QStringLiteral("/Mosswick.store"), applicationStoreSchema(), *defaults);
        drafting = std::make_unique<MultiSourceDraftService>(*mlx, RAGService::shared(), *defaults);
        drafting->setModelContext(&store->mainContext());
    }
    // The pinned time is static state, so it would leak into later tests if it were not cleared
    // here.
    ~DraftingFixture() { Dates::setNowForTesting(std::nullopt); }

    // Only lays out a folder for the first catalogue model under "models/". Without this call the
    // draft fails for want of a model.
    void downloadModel()
    {
        const LMModel& model = MLXService::availableModels().first();
        makeModelFolder(modelsFolder + QStringLiteral("/models/") + model.configuration.name);
    }

    // Meeting i falls on March 1 + i, so a count of 15 ends with "Sync 14" on March 15. A count
    // above 31 would run past the end of the month. They are inserted oldest first, so a
    // newest-first result can't come from insertion order.
    void addProjectWithMeetings(int count)
    {
        DataContext& context = store->mainContext();
        context.insert(Project::make(projectId, QStringLiteral("Apollo"), std::nullopt, QString(), QString(), QString()));
        for (int i = 0; i < count; ++i) {
            auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Sync %1").arg(i), utc(2026, 3, 1 + i, 10),
                                           std::nullopt, MeetingStatus::completed, {}, QString(), {});
            meeting->setProjectId(projectId);
            meeting->setSummary(QStringLiteral("Summary %1").arg(i));
            context.insert(meeting);
        }
        context.save();
    }

    MultiSourceDraft draft(std::optional<DraftDateRange> range = std::nullopt, std::optional<QString> instructions = std::nullopt)
    {
        auto task = drafting->generateDraft(MultiSourceDraftScope::project(projectId), MultiSourceDraftTemplate::executiveBrief,
                                            range, instructions);
        // waitFor does not return when a task fails before its first suspension: capture first.
        auto result = std::make_shared<std::optional<MultiSourceDraft>>();
        // The task and the result holder are passed as parameters, not captured, so the coroutine
        // frame owns both.
        auto wrapped = [](QCoro::Task<MultiSourceDraft> inner, std::shared_ptr<std::optional<MultiSourceDraft>> out) -> QCoro::Task<void> {
            *out = co_await std::move(inner);
        };
        const TaskOutcome outcome = QCoro::waitFor(capturingFailure(wrapped(std::move(task), result)));
        // Has to come before the dereference: when the inner task throws, nothing is assigned and
        // the optional is still empty.
        if (outcome.failure)
            std::rethrow_exception(outcome.failure);
        return **result;
    }
};

}  // namespace

TEST(MultiSourceDraftSteps, CleanOutputTitleAndPrompt)
{
    // The reasoning block goes first, then the Markdown fence that is left around the whole
    // answer.
    EXPECT_EQ(MultiSourceDraftService::cleanOutput(QStringLiteral("<think>plan</think>\n```markdown\n# Doc\nBody\n```")), "# Doc\nBody");
    // An unclosed tag drops everything after it, while a stray closing tag drops everything before
    // it.
    EXPECT_EQ(MultiSourceDraftService::cleanOutput(QStringLiteral("Kept <think>never closed")), "Kept");
    EXPECT_EQ(MultiSourceDraftService::cleanOutput(QStringLiteral("stray</think> text")), "text");
    EXPECT_EQ(MultiSourceDraftService::makeTitle(MultiSourceDraftTemplate::rfpResponse, QStringLiteral("Acme"), std::nullopt),
              "Acme — RFP Response");
    EXPECT_EQ(MultiSourceDraftService::makeTitle(MultiSourceDraftTemplate::rfpResponse, QStringLiteral("Acme"),
                                                 DraftDateRange{utc(2026, 3, 1), utc(2026, 3, 14)}),
              "Acme — RFP Response (Mar 1–Mar 14)");
    // The matches are exact, down to line breaks and the run of three spaces in the last one, so
    // tidying the whitespace of the template breaks them.
    const QString prompt = MultiSourceDraftService::buildSystemPrompt(MultiSourceDraftTemplate::executiveBrief);
    EXPECT_TRUE(prompt.contains(QStringLiteral("\nTARGET LENGTH: roughly 200–400 words.\n")));
    EXPECT_TRUE(prompt.contains(QStringLiteral("\n  • Asks of the Exec\n\nOutput rules:\n")));
    EXPECT_TRUE(prompt.endsWith(QStringLiteral("this is being read   by a busy executive sponsor.")));
}

TEST(MultiSourceDraftServiceRun, DraftsFromTheLatestMeetingsWithTheTemplateBudget)
{
    DraftingFixture fixture;
    fixture.downloadModel();
    fixture.addProjectWithMeetings(15);
    fixture.defaults->setValue(MLXService::maxGenerationTokensKey, 500);
    // The reasoning arrives as its own piece and the heading is split from the rest, so the body
    // is right only if the pieces are joined and then cleaned.
    fixture.runtime->state->events = {QStringLiteral("<think>x</think>"), QStringLiteral("# Apollo\n"), QStringLiteral("## TL;DR\nAll good.")};
    QStringList statuses;
    // Connected before the draft starts, since the first status would otherwise be missed.
    QObject::connect(fixture.drafting.get(), &MultiSourceDraftService::statusChanged,
                     [&] { statuses.append(fixture.drafting->status()); });

    const MultiSourceDraft draft = fixture.draft();
    EXPECT_EQ(draft.body, "# Apollo\n## TL;DR\nAll good.");
    EXPECT_EQ(draft.title, "Apollo — Executive Brief");
    EXPECT_EQ(draft.scope.kindRaw, "project");
    // 15 meetings were stored, so 12 shows the cap on sources. The context checked below must
    // report the capped number as well.
    EXPECT_EQ(draft.sourceMeetingTitles.size(), 12);
    EXPECT_EQ(draft.sourceMeetingTitles.first(), "Sync 14 (Mar 15, 2026)");
    // The whole sequence is compared, so an extra or repeated signal fails too. The final empty
    // string is the reset to idle.
    EXPECT_EQ(statuses, (QStringList{"Gathering sources…", "Building context…", "Drafting executive brief…", "Finishing up…", ""}));
    EXPECT_FALSE(fixture.drafting->isGenerating());
    // An assertion that stops the test, because the next lines index the first generation.
    ASSERT_EQ(fixture.runtime->state->generatedSettings.size(), 1);
    EXPECT_EQ(fixture.runtime->state->generatedSettings[0].maxTokens, 500);
    const QString context = fixture.runtime->state->generatedMessages[0].last().content;
    EXPECT_TRUE(context.startsWith(QStringLiteral("=== Executive Brief ===\nScope: Apollo\n\nSource meetings (12) — newest first:")));
}

// The steps share one fixture and build on each other: each adds what the previous failure lacked,
// so the next draft gets further before it fails. Reordering them changes which error comes first.
TEST(MultiSourceDraftServiceRun, FailuresResetThePublishedState)
{
    DraftingFixture fixture;
    EXPECT_THROW(fixture.draft(), DraftError);  // no model at all
    EXPECT_TRUE(fixture.drafting->status().isEmpty());

    fixture.downloadModel();
    // The model is there now, but no project with the fixture's id has been stored.
    try {
        fixture.draft();
        FAIL();
    } catch (const DraftError& error) {
        EXPECT_EQ(error.code(), DraftError::Code::missingScope);
    }
    fixture.addProjectWithMeetings(2);
    try {
        // The range covers January 2025 and the meetings are in March 2026, so the project is
        // found but none of its meetings qualify.
        fixture.draft(DraftDateRange{utc(2025, 1, 1), utc(2025, 2, 1)});
        FAIL();
    } catch (const DraftError& error) {
        EXPECT_EQ(error.code(), DraftError::Code::noSources);
    }
    // Once the reasoning and the empty fence are removed no text is left, which must be reported
    // as an error and not returned as an empty draft.
    fixture.runtime->state->events = {QStringLiteral("<think>only reasoning</think>"), QStringLiteral("```\n```")};
    try {
        fixture.draft();
        FAIL();
    } catch (const DraftError& error) {
        EXPECT_EQ(error.code(), DraftError::Code::parsingFailed);
    }
    EXPECT_FALSE(fixture.drafting->isGenerating());
    EXPECT_TRUE(fixture.drafting->status().isEmpty());
}
