// The extraction flow over the real model service (scripted engine) and a real SQLite store:
// which path a transcript takes, what reaches the model, what is stored, and that a failed or
// unusable analysis leaves the meeting exactly as it was.

#include "AnalysisTestSupport.h"
#include "support/LongMeeting.h"

#include "analysis/CommitmentExtractionService.h"
#include "analysis/MeetingService.h"
#include "analysis/MeetingTranscriptWorkflow.h"
#include "models/Commitment.h"
#include "models/ModelSettings.h"
#include "platform/Log.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>

#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>

using namespace tanvo;
using namespace tanvo::test;

namespace {

// Records each progress report as the same index in two lists, so a test can check wording and
// fraction of a step side by side.
struct Progress {
    QStringList texts;
    QList<double> fractions;
    MeetingService::ProgressCallback callback()
    {
        // The closure holds a bare pointer to this object, so the Progress must stay in place and
        // outlive the run that reports to it; copying it afterwards would leave the callback
        // filling the old one.
        return [this](const QString& text, double fraction) {
            texts.append(text);
            fractions.append(fraction);
        };
    }
};

// Runs the real service against a scripted model: a test pushes answers in the order the service
// will ask for them, runs the analysis to its end and then inspects the recorded calls, the log
// and the meeting.
class MeetingServiceTest : public ::testing::Test {
protected:
    // Must be declared before the service, which is built from references into it. Members are
    // destroyed in reverse order, so the service also goes first.
    ModelFixture fixture;
    MeetingService service{*fixture.mlx, *fixture.defaults};

    // Whether the analysis stored came to be saved: it is written on the store's writer thread.
    bool isSaved()
    {
        QElapsedTimer clock;
        clock.start();
        // Saving needs the event loop to turn, so the wait processes events instead of sleeping.
        // The 30 second limit turns a save that never arrives into a failed expectation rather
        // than a hang.
        while (fixture.context().hasChanges() && clock.elapsed() < 30'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Asks the context once more instead of reporting how the loop ended, so a save that
        // completes in the last turn still counts.
        return !fixture.context().hasChanges();
    }

    void SetUp() override
    {
        // The service reads saved model settings through this context;
        // AnswerBudgetFollowsTheLoadedModelsSavedSettings shows the budget it falls back to when
        // the context is taken away.
        service.setModelContext(&fixture.context());
        service.setWorkflowSettleDelayForTesting(1000);
    }

    // A transcript of exactly `length` characters with no sentence ends.
    static QString transcriptOf(qsizetype length)
    {
        // The speaker prefix is 9 characters long, so 5000 gives 9 + 4991. A length below 9 can't
        // be met: the prefix alone would already be longer.
        return QStringLiteral("**You:** ") + QString(length - 9, u'a');
    }
};

TEST_F(MeetingServiceTest, FiveThousandCharactersGoInOneRequest)
{
    // 5000 is the largest transcript that still goes out whole; the next test takes the same text
    // one character longer to pin the other side of the limit.
    auto meeting = fixture.insertMeeting(QStringLiteral("Meeting on Monday"), transcriptOf(5000));
    fixture.script->push(QStringLiteral("TITLE: Quarterly budget planning\nSUMMARY:\nWe planned the budget.\nACTION_ITEMS:\n- Send deck | Maria"));
    Progress progress;
    // runToEnd yields the error, if there was one, so a false result means the analysis succeeded.
    ASSERT_FALSE(runToEnd(service.extractMeetingData(meeting, progress.callback())));

    const auto calls = fixture.script->calls();
    // These two checks are assertions because the lines after them index into the lists; going on
    // with a wrong count would read out of range.
    ASSERT_EQ(calls.size(), 1);
    ASSERT_EQ(calls[0].size(), 2);
    EXPECT_TRUE(calls[0][0].content.startsWith(QStringLiteral("You are an expert meeting analyst.")));
    // Matching the start marker, the full text and the newline after it proves that the transcript
    // reached the model uncut at both ends.
    EXPECT_TRUE(calls[0][1].content.contains(QStringLiteral("=== TRANSCRIPT START ===\n") + transcriptOf(5000) + u'\n'));
    // No model has been loaded before this first request, so there are no settings to look up and
    // the default budget applies.
    EXPECT_EQ(fixture.script->settings[0].maxTokens, 4096);
    // The comparison is made in float with a small tolerance, so it doesn't depend on whether the
    // setting is held as float or double.
    EXPECT_FLOAT_EQ(float(fixture.script->settings[0].temperature), 0.3f);
    EXPECT_EQ(progress.texts, (QStringList{QStringLiteral("Analyzing transcript..."), QStringLiteral("Finalizing..."), QStringLiteral("Complete")}));
    EXPECT_EQ(progress.fractions, (QList<double>{0.3, 0.9, 1.0}));

    EXPECT_EQ(meeting->title(), QStringLiteral("Quarterly budget planning"));
    EXPECT_EQ(meeting->summary(), QStringLiteral("We planned the budget."));
    ASSERT_EQ(meeting->actionItems().size(), 1);
    EXPECT_TRUE(meeting->isProcessed());
    EXPECT_TRUE(isSaved());
}

TEST_F(MeetingServiceTest, FiveThousandAndOneCharactersGoThroughTheChunkedWorkflow)
{
    // The title is left empty so that the extracted one is certain to be accepted.
    auto meeting = fixture.insertMeeting(QString(), transcriptOf(5001));
    // Answers are consumed in order: one for each of the two chunks, one for the pass over the
    // people, one for the final pass. That makes the four calls expected below, and a missing push
    // would shift every later answer to the wrong step.
    fixture.script->push(QStringLiteral("ACTION ITEMS:\n- Send the deck | Priya"));
    fixture.script->push(QStringLiteral("PEOPLE:\n- Priya | PM\nSENTIMENT:\ncollaborative"));
    fixture.script->push(QStringLiteral("1. Priya Sharma"));
    fixture.script->push(QStringLiteral("TITLE: Long planning meeting\nSUMMARY: We planned at length."));
    Progress progress;
    // Has to exist before the run, as it can only hold lines logged during its lifetime.
    LogCapture log;
    ASSERT_FALSE(runToEnd(service.extractMeetingData(meeting, progress.callback())));

    EXPECT_EQ(fixture.script->calls().size(), 4);
    EXPECT_EQ(progress.texts.first(), QStringLiteral("Preparing transcript..."));
    EXPECT_EQ(progress.texts.last(), QStringLiteral("Complete"));
    EXPECT_TRUE(log.contains(QStringLiteral("🤖 MeetingService: Large transcript (5001 chars) - using chunked workflow")));
    EXPECT_TRUE(log.contains(QStringLiteral("🤖 MeetingService: Workflow progress: 5% - Preparing transcript...")));
    EXPECT_EQ(meeting->title(), QStringLiteral("Long planning meeting"));
    EXPECT_EQ(meeting->summary(), QStringLiteral("We planned at length."));
    ASSERT_EQ(meeting->actionItems().size(), 1);
    // The task keeps the name as the chunk gave it, while the list of people below carries the
    // full name from the people pass: "Priya" here, "Priya Sharma" there.
    EXPECT_EQ(meeting->actionItems()[0].assignee, QStringLiteral("Priya"));
    ASSERT_EQ(meeting->assignees().size(), 1);
    EXPECT_EQ(meeting->assignees()[0].name, QStringLiteral("Priya Sharma"));
    // Only the second chunk's answer names a sentiment, so this shows that chunk results survive a
    // final answer that is silent about them.
    EXPECT_EQ(meeting->sentiment(), MeetingSentiment::collaborative);
}

// A meeting of real length, analysed as the detail view analyses one: the progress handler owns
// state of its own on the heap (a guarded object, a status text, a shared list), as the view's
// handler does. g++ 12 freed such a handler twice when the service wrapped it in a lambda written
// inside the awaited call; under the sanitizers that shows as a double free, without them as a
// crash some seconds later. The handler must come out of both analyses intact.
TEST_F(MeetingServiceTest, ATwentyMinuteMeetingGoesThroughTheChunksTwiceWithAHandlerThatOwnsItsState)
{
    const test::LongMeeting spoken = test::longMeeting(20);
    // Guards the premise of the test: well above the 5000 character limit, so the run can't slip
    // into the single-request path if the generated meeting changes.
    ASSERT_GT(spoken.transcript.size(), 15000);
    auto meeting = fixture.insertMeeting(QString(), spoken.transcript);
    // Lives on the stack for the whole test, so the guard must still be set at each check; a
    // cleared guard would mean the handler's state was damaged.
    QObject owner;
    auto seen = std::make_shared<QStringList>();
    const QString prefix = QStringLiteral("Analysis of the weekly planning meeting: ").repeated(4);
    QPointer<QObject> guard(&owner);
    // All three captures are held by value and are reference counted. Destroying the handler once
    // too often would therefore release data that the locals here still use, which is what the
    // later checks and the sanitizers would notice.
    MeetingService::ProgressCallback handler = [guard, seen, prefix](const QString& text, double) {
        if (guard)
            seen->append(prefix + text);
    };
    // The second round reuses the same handler object, so damage done while the first run was
    // cleaning up has a chance to show.
    for (const QString& title : {QStringLiteral("Migration review"), QStringLiteral("Migration review, second look")}) {
        SCOPED_TRACE(title.toStdString());
        // Empties the shared list in place; replacing the pointer instead would leave the handler
        // appending to the old list.
        seen->clear();
        // The chunk count is computed with the same model and defaults the service uses, so the
        // number of scripted answers follows the splitting rules instead of repeating them as a
        // constant.
        const qsizetype chunks = MeetingTranscriptWorkflow(*fixture.mlx, *fixture.defaults).chunkTranscript(spoken.transcript).size();
        ASSERT_GE(chunks, 4);
        // The only chunk answer with a PEOPLE section. It is what makes the separate pass over the
        // people happen, and so the extra call counted below.
        fixture.script->push(QStringLiteral("ACTION ITEMS:\n- Send the rollout plan | Speaker A\nPEOPLE:\n- Priya | PM"));
        // Starts at 1 because the first chunk already has its answer. With 4 chunks this pushes 3
        // more, and the run makes 4 + 2 = 6 calls.
        for (qsizetype chunk = 1; chunk < chunks; ++chunk)
            fixture.script->push(QStringLiteral("DECISIONS:\n- Keep the old dashboard until March | Team"));
        fixture.script->push(QStringLiteral("1. Priya Sharma"));
        fixture.script->push(QStringLiteral("TITLE: ") + title + QStringLiteral("\nSUMMARY: The migration is on track."));
        // The script keeps counting across both rounds, so only the difference belongs to this
        // run.
        const qsizetype before = fixture.script->calls().size();
        ASSERT_FALSE(runToEnd(service.extractMeetingData(meeting, handler)));
        EXPECT_EQ(fixture.script->calls().size() - before, chunks + 2) << "every chunk, the people and the final pass";
        EXPECT_EQ(meeting->title(), title);
        ASSERT_FALSE(seen->isEmpty());
        EXPECT_EQ(seen->first(), prefix + QStringLiteral("Preparing transcript..."));
        EXPECT_EQ(seen->last(), prefix + QStringLiteral("Complete"));
        EXPECT_TRUE(guard);
    }
    EXPECT_EQ(meeting->summary(), QStringLiteral("The migration is on track."));
    EXPECT_FALSE(meeting->actionItems().isEmpty());
}

TEST_F(MeetingServiceTest, AnAnswerWithNothingUsableFailsAndLeavesTheMeetingAsItWas)
{
    // Different ways of saying nothing: prose without a known section, a JSON object without keys
    // and fenced JSON whose only key is not one the reader uses. They must all end in the same
    // error.
    const char* answers[] = {"", "I could not analyse this meeting, sorry.", "{}", "```json\n{\"notes\": []}\n```"};
    for (const char* answer : answers) {
        SCOPED_TRACE(answer);
        auto meeting = fixture.insertMeeting(QStringLiteral("Kept title"), QStringLiteral("**You:** We talked."));
        meeting->setSummary(QStringLiteral("Earlier summary"));
        meeting->setActionItems({ActionItem::make(QStringLiteral("Earlier item"))});
        meeting->setSentimentRaw(QStringLiteral("tense"));
        // The prepared values are saved first; otherwise they would still count as unsaved changes
        // themselves and the last check of this loop could not tell whether the analysis touched
        // the meeting.
        fixture.context().save();
        // Keeping the stored text, not the parsed items, means that even rewriting the same tasks
        // in another form would be noticed.
        const QString itemsBefore = meeting->actionItemsJSON();

        fixture.script->push(QString::fromUtf8(answer));
        const auto error = runToEnd(service.extractMeetingData(meeting));
        ASSERT_TRUE(error);
        // An unusable answer gets the service's own error domain and prefix. A failure of the
        // model itself is handed on without that prefix, as the next test checks.
        EXPECT_EQ(error->domain(), MeetingExtractionError::domain);
        EXPECT_TRUE(error->description().startsWith(QStringLiteral("Extraction failed: ")));
        EXPECT_EQ(meeting->summary(), QStringLiteral("Earlier summary"));
        EXPECT_EQ(meeting->actionItemsJSON(), itemsBefore);
        EXPECT_EQ(meeting->sentimentRaw(), QStringLiteral("tense"));
        EXPECT_FALSE(meeting->isProcessed());
        EXPECT_FALSE(fixture.context().hasChanges());
    }
}

TEST_F(MeetingServiceTest, ModelFailureIsPassedOnAndNothingIsStored)
{
    auto meeting = fixture.insertMeeting(QStringLiteral("Kept"), QStringLiteral("**You:** Hi"));
    // An answer starting with "!error:" makes the scripted engine fail with the rest as its
    // message.
    fixture.script->push(QStringLiteral("!error:engine exploded"));
    const auto error = runToEnd(service.extractMeetingData(meeting));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description(), QStringLiteral("engine exploded"));
    EXPECT_FALSE(meeting->isProcessed());
    EXPECT_TRUE(meeting->summary().isEmpty());
}

TEST_F(MeetingServiceTest, EmptyTranscriptIsRefusedWithoutAModelCallButBlanksAreSent)
{
    // The check is for zero characters, without trimming: an empty transcript stops before any
    // request, while three blanks further down count as content and are sent.
    auto empty = fixture.insertMeeting(QStringLiteral("x"), QString());
    const auto error = runToEnd(service.extractMeetingData(empty));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description(), QStringLiteral("Cannot extract data from an empty transcript"));
    EXPECT_TRUE(fixture.script->calls().isEmpty());

    auto blank = fixture.insertMeeting(QStringLiteral("x"), QStringLiteral("   "));
    fixture.script->push(QStringLiteral("SUMMARY: Nothing was said."));
    EXPECT_FALSE(runToEnd(service.extractMeetingData(blank)));
    // Still 1 in total, which also confirms that the refused meeting added no call.
    EXPECT_EQ(fixture.script->calls().size(), 1);
}

TEST_F(MeetingServiceTest, AnswerBudgetFollowsTheLoadedModelsSavedSettings)
{
    // The four runs build on each other: no model loaded, model loaded, settings saved for it,
    // context removed. Reordering them changes which budget applies.
    auto meeting = fixture.insertMeeting(QStringLiteral("x"), QStringLiteral("**You:** Hi"));
    fixture.script->push(QStringLiteral("SUMMARY: One."));
    ASSERT_FALSE(runToEnd(service.extractMeetingData(meeting)));
    ASSERT_TRUE(fixture.mlx->loadedModelID());  // the first call loaded the model

    // Loaded model, no saved settings: the lookup answers 1,024, raised to 2,048.
    fixture.script->push(QStringLiteral("SUMMARY: Two."));
    ASSERT_FALSE(runToEnd(service.extractMeetingData(meeting)));
    // The run succeeds with the larger of the looked-up value and 2,048, so the floor decides
    // here; the 3000 saved below lies above it and is used unchanged.
    EXPECT_EQ(fixture.script->settings.last().maxTokens, 2048);

    auto saved = std::make_shared<ModelSettings>();
    // The settings are found by model id, so they have to carry the id of the model that is loaded
    // now.
    saved->setModelId(*fixture.mlx->loadedModelID());
    saved->setMaxTokens(3000);
    fixture.context().insert(saved);
    fixture.context().save();
    fixture.script->push(QStringLiteral("SUMMARY: Three."));
    ASSERT_FALSE(runToEnd(service.extractMeetingData(meeting)));
    EXPECT_EQ(fixture.script->settings.last().maxTokens, 3000);

    // Without a context no settings can be looked up. The budget returns to 4096 although the
    // model is still loaded and its 3000 is still stored.
    service.setModelContext(nullptr);
    fixture.script->push(QStringLiteral("SUMMARY: Four."));
    ASSERT_FALSE(runToEnd(service.extractMeetingData(meeting)));
    EXPECT_EQ(fixture.script->settings.last().maxTokens, 4096);
}

TEST_F(MeetingServiceTest, CommitmentsAreExtractedInTheBackgroundAfterStoring)
{
    // The service receives only a pointer, so this object has to live until the background
    // extraction is done; the wait below holds the test open for that.
    CommitmentExtractionService commitments(*fixture.mlx);
    service.setCommitmentExtractor(&commitments);
    auto meeting = fixture.insertMeeting(QStringLiteral("x"), QStringLiteral("**Maria:** I'll send the deck by Friday."));
    // The analysis takes the first answer and the extraction that follows it takes the second;
    // swapped, both would be given text meant for the other.
    fixture.script->push(QStringLiteral("SUMMARY: Deck talk."));
    fixture.script->push(QStringLiteral("{\"commitments\": [{\"text\": \"Send the deck\", \"fromPerson\": \"Maria\"}]}"));
    LogCapture log;
    ASSERT_FALSE(runToEnd(service.extractMeetingData(meeting)));
    // The analysis returns before the commitments are ready, so the log line serves as the signal.
    // Each turn waits 10 ms with the event loop running, which lets the background work advance;
    // 200 turns allow about 2 seconds.
    for (int i = 0; i < 200 && !log.contains(QStringLiteral("🤝 MeetingService: extracted 1 commitments")); ++i)
        QCoro::waitFor(QCoro::sleepFor(std::chrono::milliseconds(10)));
    EXPECT_TRUE(log.contains(QStringLiteral("🤝 MeetingService: extracted 1 commitments")));
    EXPECT_EQ(fixture.context().fetch<Commitment>().size(), 1);
}

TEST_F(MeetingServiceTest, RemindersAreAwaitedAndAnIndexingFailureIsOnlyLogged)
{
    int reminders = 0;
    // The coroutine reaches the counter through the closure, not through its own frame, so both
    // the closure and the counter must outlive the task.
    service.setDeadlineReminderScheduler([&](std::shared_ptr<Meeting>) -> QCoro::Task<void> {
        ++reminders;
        co_return;
    });
    service.setMeetingIndexer([](std::shared_ptr<Meeting>) -> QCoro::Task<void> {
        throw DomainError(QStringLiteral("MeetingIntelligence"), 1, QStringLiteral("index unavailable"));
        // Never reached, but its presence makes the lambda a coroutine. The exception is then
        // stored in the task and appears when that is awaited; without this line it would be
        // thrown by the call itself.
        co_return;
    });
    auto meeting = fixture.insertMeeting(QStringLiteral("x"), QStringLiteral("**You:** Hi"));
    fixture.script->push(QStringLiteral("SUMMARY: Short."));
    LogCapture log;
    EXPECT_FALSE(runToEnd(service.extractMeetingData(meeting)));
    // The count is already 1 when the analysis returns, with no waiting in between: the reminders
    // are part of the run.
    EXPECT_EQ(reminders, 1);
    EXPECT_TRUE(log.contains(QStringLiteral("⚠️ MeetingService: Auto-indexing failed: index unavailable")));
    EXPECT_EQ(meeting->summary(), QStringLiteral("Short."));
}

// --- Storing -----------------------------------------------------------------------------------

TEST_F(MeetingServiceTest, TitleRule)
{
    // A title is replaced when it is short or a placeholder: "Short title" (11 characters) gives
    // way, while "A thirty-one character title!!", in fact 30 characters, stays. The import title
    // has 42 and is replaced for its prefix, in any letter case. The dated titles have 30 or more,
    // so the shape of the date after the dash decides; ordinary words after the dash keep the
    // title.
    struct Case {
        const char* current;
        const char* extracted;
        const char* expected;
    } cases[] = {
        {"Meeting on Monday", "**Budget review**", "Budget review"},
        {"Short title", "A longer extracted title", "A longer extracted title"},
        {"A thirty-one character title!!", "Some other long title", "A thirty-one character title!!"},
        {"IMPORTED FROM recording.m4a and more words", "Call", "Call"},
        {"3F2504E0 4F89_11D3-9A0C - 0305E82C3301", "Call", "Call"},
        {"", "  \"\"  ", ""},
        {"Meeting on Monday", "", "Meeting on Monday"},
        // The application's own titles for a quick recording and a detected call.
        {"Meeting \u2014 Sun, Dec 27 \u2022 10:37 AM", "Quarterly budget review", "Quarterly budget review"},
        {"Meeting \u2014 Tue, Jun 3 \u2022 2:05\u202fPM", "Quarterly budget review", "Quarterly budget review"},
        {"Microsoft Teams call \u2014 Jan 12, 9:05 AM", "Hiring plan for the spring", "Hiring plan for the spring"},
        // Titles a person chose in the same shape stay.
        {"Budget call \u2014 plans for the third quarter", "Hiring plan for the spring", "Budget call \u2014 plans for the third quarter"},
        {"Meeting \u2014 the long awaited offsite", "Hiring plan for the spring", "Meeting \u2014 the long awaited offsite"},
    };
    // The extracted title is cleaned first: "**Budget review**" loses its asterisks, and one made
    // only of blanks and quotes becomes empty, which never replaces what is there.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        auto meeting = fixture.insertMeeting(QString::fromUtf8(c.current), QStringLiteral("t"));
        ExtractedMeetingData data;
        data.title = QString::fromUtf8(c.extracted);
        // Calls the storing step directly, so these cases need neither a scripted answer nor a
        // transcript of any meaning.
        service.applyExtractionResult(*meeting, data);
        EXPECT_EQ(meeting->title(), QString::fromUtf8(c.expected));
    }
    auto meeting = fixture.insertMeeting(QString(), QStringLiteral("t"));
    ExtractedMeetingData data;
    // Titles are cut to 100 characters; 150 go in here.
    data.title = QString(150, u'x');
    service.applyExtractionResult(*meeting, data);
    EXPECT_EQ(meeting->title(), QString(100, u'x'));
}

TEST_F(MeetingServiceTest, PlaceholderTitles)
{
    EXPECT_TRUE(MeetingService::isPlaceholderTitle(QStringLiteral("Imported From voice memo")));
    // This id contains vowels (an e and an a), so it passes by its grouping and not by the rule
    // for long vowel-free strings that the next lines probe.
    EXPECT_TRUE(MeetingService::isPlaceholderTitle(QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c3301")));
    // 14 hexadecimal characters without a vowel: long enough for the limit of 12.
    EXPECT_TRUE(MeetingService::isPlaceholderTitle(QStringLiteral("1234567890bb12")));
    EXPECT_FALSE(MeetingService::isPlaceholderTitle(QStringLiteral("deadbeefcafe1234")));  // has vowels
    EXPECT_FALSE(MeetingService::isPlaceholderTitle(QStringLiteral("12345678901")));       // fewer than 12
    EXPECT_FALSE(MeetingService::isPlaceholderTitle(QStringLiteral("   ")));
}

// Each call creates a new id, so two risks share one only if the service carried it over. The age
// counts back from a fixed day, which keeps the creation times distinct and repeatable. Mind the
// order of the two flags: resolved, then manual.
MeetingRisk risk(const QString& description, const QString& severity, bool resolved, bool manual, int daysOld)
{
    return MeetingRisk{QUuid::createUuid(), description, severity, std::nullopt, QString(), resolved, manual,
                       QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC).addDays(-daysOld), std::nullopt};
}

// Risks are matched by description, ignoring letter case and repeated blanks. "budget overrun"
// folds into the manual risk, "vendor   DELAY" into the resolved one, and "new risk" into "New
// risk". "Old risk" is neither manual nor found again, so it goes: three remain.
TEST_F(MeetingServiceTest, RisksKeepManualOnesAndTheIdentityOfRefoundOnes)
{
    auto meeting = fixture.insertMeeting(QStringLiteral("x"), QStringLiteral("t"));
    MeetingRisk manual = risk(QStringLiteral("Budget  Overrun"), QStringLiteral("medium"), false, true, 3);
    MeetingRisk resolved = risk(QStringLiteral("Vendor delay"), QStringLiteral("low"), true, false, 5);
    resolved.resolvedAt = QDateTime(QDate(2025, 1, 2), QTime(0, 0), Qt::UTC);
    MeetingRisk stale = risk(QStringLiteral("Old risk"), QStringLiteral("high"), false, false, 1);
    meeting->setRisks({manual, resolved, stale});

    ExtractedMeetingData data;
    data.summary = QStringLiteral("s");
    data.risks = {risk(QStringLiteral("budget overrun"), QStringLiteral("high"), false, false, 0),
                  risk(QStringLiteral("vendor   DELAY"), QStringLiteral("high"), false, false, 0),
                  risk(QStringLiteral("New risk"), QStringLiteral("low"), false, false, 0),
                  risk(QStringLiteral("new risk"), QStringLiteral("high"), false, false, 0)};
    service.applyExtractionResult(*meeting, data);
    const auto risks = meeting->risks();
    ASSERT_EQ(risks.size(), 3);
    EXPECT_EQ(risks[0].id, manual.id);
    EXPECT_EQ(risks[1].description, QStringLiteral("New risk"));
    EXPECT_EQ(risks[2].id, resolved.id);
    // A risk found again takes the new severity, low becoming high, but keeps its id, its resolved
    // state and both dates. A new analysis therefore doesn't reopen what was settled.
    EXPECT_EQ(risks[2].severityRaw, QStringLiteral("high"));
    EXPECT_TRUE(risks[2].isResolved);
    EXPECT_EQ(risks[2].resolvedAt, resolved.resolvedAt);
    EXPECT_EQ(risks[2].createdAt, resolved.createdAt);
}

// Resolved risks go last whatever their severity, so "b" ends up behind the low one. Among open
// risks medium comes before low, and at equal severity the manual one leads: c, d, a, b.
TEST_F(MeetingServiceTest, SortRisksOrder)
{
    const auto lowOpen = risk(QStringLiteral("a"), QStringLiteral("low"), false, false, 0);
    const auto highResolved = risk(QStringLiteral("b"), QStringLiteral("high"), true, false, 0);
    const auto mediumManual = risk(QStringLiteral("c"), QStringLiteral("medium"), false, true, 0);
    const auto mediumExtracted = risk(QStringLiteral("d"), QStringLiteral("medium"), false, false, 0);
    const auto sorted = MeetingService::sortRisks({lowOpen, highResolved, mediumManual, mediumExtracted});
    ASSERT_EQ(sorted.size(), 4);
    EXPECT_EQ(sorted[0].description, QStringLiteral("c"));
    EXPECT_EQ(sorted[1].description, QStringLiteral("d"));
    EXPECT_EQ(sorted[2].description, QStringLiteral("a"));
    EXPECT_EQ(sorted[3].description, QStringLiteral("b"));
}

TEST_F(MeetingServiceTest, SwitchedOffSectionsAreEmptiedOrCleared)
{
    // The service was built on these same defaults, so the switches take effect without creating
    // it anew.
    fixture.defaults->setValue(QString::fromLatin1(AnalysisPreferences::extractInsightsKey), false);
    fixture.defaults->setValue(QString::fromLatin1(AnalysisPreferences::extractAssigneesKey), false);
    fixture.defaults->setValue(QString::fromLatin1(AnalysisPreferences::extractRisksKey), false);
    auto meeting = fixture.insertMeeting(QStringLiteral("x"), QStringLiteral("t"));
    meeting->setSentimentRaw(QStringLiteral("tense"));
    meeting->setSentimentConfidence(0.75);
    meeting->setRisks({risk(QStringLiteral("manual"), QStringLiteral("low"), false, true, 0),
                       risk(QStringLiteral("extracted"), QStringLiteral("low"), false, false, 0)});
    ExtractedMeetingData data;
    // The data does contain a sentiment and a person. They must be dropped because of the
    // switches, not because there was nothing to store.
    data.summary = QStringLiteral("s");
    data.sentiment = MeetingSentiment::productive;
    data.assignees = {MeetingAssignee{QUuid::createUuid(), QStringLiteral("Ann"), QString(), std::nullopt}};
    service.applyExtractionResult(*meeting, data);
    // Switching a section off clears the earlier value too; "tense" and 0.75 don't linger from the
    // previous analysis.
    EXPECT_TRUE(meeting->sentimentRaw().isEmpty());
    EXPECT_FALSE(meeting->sentimentConfidence());
    EXPECT_TRUE(meeting->assignees().isEmpty());
    // Risks are the exception: the extracted one is removed, but one entered by hand survives the
    // switch.
    ASSERT_EQ(meeting->risks().size(), 1);
    EXPECT_EQ(meeting->risks()[0].description, QStringLiteral("manual"));
}

// A re-analysis replaces the meeting's tasks only with what an action-items section of the answer
// says, an empty one included; an answer without such a section (a header the reader does not
// know, a JSON answer without the key) leaves them. A line of five million characters changes
// none of it.
TEST_F(MeetingServiceTest, OnlyAnActionItemsSectionReplacesTheTasks)
{
    const QString huge(5'000'000, u'x');
    struct Case {
        const char* name;
        QString answer;
        QStringList tasks;
    };
    const QStringList earlier{QStringLiteral("Earlier task one"), QStringLiteral("Earlier task two")};
    // An empty expected list means the tasks are wiped, which takes a section or key that is
    // present but empty. Rows expecting the earlier tasks lack any section the reader recognises.
    const QList<Case> cases{
        {"a 5 MB title, then the section",
         QStringLiteral("TITLE: ") + huge + QStringLiteral("\nSUMMARY: A meeting with a 5 MB title.\nACTION_ITEMS:\n- Check title | Bob"),
         {QStringLiteral("Check title")}},
        {"a 5 MB title, then the chunked workflow's header",
         QStringLiteral("TITLE: ") + huge + QStringLiteral("\nSUMMARY: A meeting with a 5 MB title.\nACTION ITEMS:\n- Check title | Bob"),
         {QStringLiteral("Check title")}},
        {"a 5 MB title, then a header no reader knows",
         QStringLiteral("TITLE: ") + huge + QStringLiteral("\nSUMMARY: A meeting with a 5 MB title.\nTO DO:\n- Check title | Bob"),
         earlier},
        {"a section saying none", QStringLiteral("SUMMARY: Nothing to do.\nACTION_ITEMS:\n- None"), {}},
        {"no section", QStringLiteral("SUMMARY: Nothing to do."), earlier},
        {"JSON without the key", QStringLiteral("{\"summary\": \"Nothing to do.\"}"), earlier},
        {"JSON with an empty list", QStringLiteral("{\"summary\": \"Nothing to do.\", \"action_items\": []}"), {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        auto meeting = fixture.insertMeeting(QStringLiteral("Weekly planning sync"), QStringLiteral("**You:** We talked."));
        meeting->setActionItems({ActionItem::make(earlier[0]), ActionItem::make(earlier[1])});
        fixture.context().save();
        fixture.script->push(row.answer);
        ASSERT_FALSE(runToEnd(service.extractMeetingData(meeting)));
        QStringList tasks;
        for (const ActionItem& item : meeting->actionItems())
            tasks.append(item.description);
        EXPECT_EQ(tasks, row.tasks);
        // The summary proves that the answer was accepted and stored. Without this, tasks left in
        // place could equally come from a rejected analysis.
        EXPECT_FALSE(meeting->summary().isEmpty());
        // Also lets the save finish before the next row, since all rows share one context and its
        // pending changes.
        EXPECT_TRUE(isSaved());
    }
}

// The chunked analysis of a long transcript follows the same rule: the tasks are replaced only
// when a chunk's answer or the final one had an action-items section, an empty one included.
TEST_F(MeetingServiceTest, OnlyAnActionItemsSectionOfAChunkOrTheFinalPassReplacesTheTasks)
{
    struct Case {
        const char* name;
        QStringList answers;  // the two chunks', then the final pass's
        QStringList tasks;
    };
    const QStringList earlier{QStringLiteral("Earlier task one"), QStringLiteral("Earlier task two")};
    // Has no action-items section, so in the rows using it unchanged the tasks depend on the chunk
    // answers alone.
    const QString final = QStringLiteral("TITLE: Long planning meeting\nSUMMARY: We planned at length.");
    const QList<Case> cases{
        {"no answer has the section",
         {QStringLiteral("SUMMARY: The first half."), QStringLiteral("DECISIONS:\n- Keep the plan | Team"), final},
         earlier},
        {"a chunk's section saying none",
         {QStringLiteral("SUMMARY: The first half."), QStringLiteral("ACTION ITEMS:\n- None"), final},
         {}},
        {"a chunk's section with a task",
         {QStringLiteral("ACTION ITEMS:\n- Send the deck to the board"), QStringLiteral("SUMMARY: The second half."), final},
         {QStringLiteral("Send the deck to the board")}},
        {"only the final pass has the section",
         {QStringLiteral("SUMMARY: The first half."), QStringLiteral("SUMMARY: The second half."),
          final + QStringLiteral("\nACTION ITEMS:\n- Book the review room")},
         {QStringLiteral("Book the review room")}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        auto meeting = fixture.insertMeeting(QStringLiteral("Weekly planning sync"), transcriptOf(5001));
        meeting->setActionItems({ActionItem::make(earlier[0]), ActionItem::make(earlier[1])});
        fixture.context().save();
        // The scripted answers assume exactly two chunks. Should the splitting change, this stops
        // the test with a clear cause instead of letting the answers reach the wrong steps.
        ASSERT_EQ(MeetingTranscriptWorkflow(*fixture.mlx, *fixture.defaults).chunkTranscript(transcriptOf(5001)).size(), 2);
        for (const QString& answer : row.answers)
            fixture.script->push(answer);
        const qsizetype before = fixture.script->calls().size();
        ASSERT_FALSE(runToEnd(service.extractMeetingData(meeting)));
        // Three calls, not four as for the same length earlier: no chunk answer lists people, so
        // the pass over them is skipped.
        EXPECT_EQ(fixture.script->calls().size() - before, 3) << "both chunks and the final pass";
        QStringList tasks;
        for (const ActionItem& item : meeting->actionItems())
            tasks.append(item.description);
        EXPECT_EQ(tasks, row.tasks);
        // The final pass decides the summary; those in the chunk answers, such as "The first
        // half.", are not what is stored.
        EXPECT_EQ(meeting->summary(), QStringLiteral("We planned at length."));
        EXPECT_TRUE(isSaved());
    }
}

}  // namespace
