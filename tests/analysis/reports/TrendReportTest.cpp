// The trend report: scope keys, the day cache and its stored form, the builder's windows,
// topics, clients, sentiment arcs and fingerprints, the facts text and headline bullets against
// golden texts, and the narrative generation through the scripted model and, end to end,
// through the cloud client against a local HTTP server.

#include "analysis/reports/MacTrendIntelligenceService.h"
#include "analysis/reports/TrendReportBuilder.h"
#include "ai/OpenRouterService.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Json.h"
#include "store/ActionItemsInbox.h"

#include "analysis/AnalysisTestSupport.h"
#include "analysis/reports/ReportTestSupport.h"

#include "../../ai/service/LocalHttpServer.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace tanvo;
using namespace tanvo::test;

namespace {

// A report written by hand, so the texts can be checked without the builder. It holds a rising, a
// steady and a vanished topic, clients going down and up, and an empty task count for the prior
// window.
TrendReport goldenReport()
{
    TrendReport r;
    r.window = TrendWindow::month;
    r.generatedAt = at(QStringLiteral("2026-12-17 12:00"));
    r.currentMeetings = 3;
    r.priorMeetings = 2;
    // Each row holds the name, the current count, the prior count and the number of current
    // meetings, which serves as the base of the percentage.
    r.topicTrends = {{"Hiring", 3, 0, 3}, {"Budget", 2, 2, 3}, {"Legacy", 0, 2, 3}};
    r.entityTrends = {{"Acme", 1, 3}, {"Globex", 2, 0}};
    // A bucket counts positive, negative, neutral and unrecognised labels, in that order. The
    // prior bucket's fourth count, 1, does not appear in the facts text.
    r.sentimentTrajectory = {{2, 1, 0, 0}, {1, 0, 1, 1},
                             {{"Acme", {"tense"}, {"productive"}, 0.64, 0.75}, {"Globex", {}, {"neutral"}, 0, 0}}};
    r.decisionVelocity = {4, 1, 2, 1};
    r.taskCompletion = {3, 2, 0, 0};
    return r;
}

// Percentages are cut, not rounded: 2 of 3 is 66%. A window with no tasks shows 0% instead of
// dividing by zero. The client lines keep the plural even for 1.
const QString goldenFacts = QStringLiteral(
    "Window: last 30 days vs the prior 30 days\n"
    "Scope: your entire workspace\n"
    "Meetings (current / prior): 3 / 2\n"
    "\n"
    "## Topic frequency\n"
    "- Hiring: 3 of 3 meetings (100% of meetings), +3 vs prior (was 0)\n"
    "- Budget: 2 of 3 meetings (66% of meetings), no change (was 2)\n"
    "- Legacy: 0 of 3 meetings (0% of meetings), -2 vs prior (was 2)\n"
    "\n"
    "## Client mentions\n"
    "- Acme: 1 meetings (was 3, Δ -2)\n"
    "- Globex: 2 meetings (was 0, Δ +2)\n"
    "\n"
    "## Sentiment\n"
    "- Current window: 2 positive · 0 neutral · 1 negative\n"
    "- Prior window: 1 positive · 1 neutral · 0 negative\n"
    "- Acme: tense, 64% positive now vs 75% prior\n"
    "- Globex: no recent annotations, 0% positive now vs 0% prior\n"
    "\n"
    "## Decision velocity\n"
    "- Decisions this window: 4 (prior: 1)\n"
    "- Meetings producing decisions: 2 (prior: 1)\n"
    "\n"
    "## Task completion\n"
    "- This window: 2/3 closed (66%)\n"
    "- Prior window: 0/0 closed (0%)");

// Budget gets no bullet because its count did not change. The client bullets, unlike the facts,
// use the singular for one meeting. Acme's drop from 75% to 64% is 11 points, enough to be
// reported.
const QString goldenHeadlines = QStringLiteral(
    "- Hottest topic: _Hiring_ — 3 of 3 meetings (Δ +3 vs prior).\n"
    "- Cooling: _Legacy_ — down 2 vs the prior window.\n"
    "- _Acme_: 1 meeting (Δ -2).\n"
    "- _Globex_: 2 meetings (Δ +2).\n"
    "- Sentiment around _Acme_ has dropped — 64% positive recently vs 75% prior.");

std::shared_ptr<Meeting> meetingAt(const QString& when, const QString& client = {}, const QString& sentiment = {},
                                   QStringList topics = {})
{
    MeetingSpec spec;
    // The creation time keeps its default from 2025, far outside the windows tested here, so the
    // start time alone decides where a meeting falls.
    spec.start = at(when);
    spec.clientName = client;
    spec.topics = topics;
    auto meeting = makeMeeting(spec);
    // The spec has no field for sentiment, so the raw label is set on the finished meeting.
    meeting->setSentimentRaw(sentiment);
    return meeting;
}

TEST(TrendReportTexts, FactsAndHeadlinesMatchGoldenTexts)
{
    const TrendReport r = goldenReport();
    EXPECT_EQ(trends::factsMarkdown(r), goldenFacts);
    EXPECT_EQ(trends::headlineBullets(r), goldenHeadlines);

    // Only the meeting count is set. The window defaults to a week, and each section without data
    // is left out together with its heading.
    TrendReport quiet;
    quiet.currentMeetings = 4;
    EXPECT_EQ(trends::factsMarkdown(quiet), QStringLiteral("Window: last 7 days vs the prior 7 days\n"
                                                           "Scope: your entire workspace\n"
                                                           "Meetings (current / prior): 4 / 0\n"));
    EXPECT_EQ(trends::headlineBullets(quiet),
              QStringLiteral("- Meeting cadence is steady; no dominant topic shift this window."));
    TrendReport slight = goldenReport();
    slight.topicTrends.clear();
    slight.entityTrends.clear();
    // 75% to 66% is a drop of 9 points, too small for a bullet. With no topics or clients either,
    // the fallback line is all that remains.
    slight.sentimentTrajectory.perClient = {{"Acme", {"tense"}, {"productive"}, 0.66, 0.75}};
    EXPECT_EQ(trends::headlineBullets(slight),
              QStringLiteral("- Meeting cadence is steady; no dominant topic shift this window."));
}

TEST(TrendReportTexts, ScopeAndSentimentDescriptions)
{
    const QUuid id = QUuid::createUuid();
    EXPECT_EQ(trends::scopeDescription(TrendScope::global()), QStringLiteral("your entire workspace"));
    // A project is described by the first eight characters of its id, not by a name.
    EXPECT_EQ(trends::scopeDescription(TrendScope::project(id)), QStringLiteral("project ") + uuidText(id).left(8));
    EXPECT_EQ(trends::scopeDescription(TrendScope::client(QStringLiteral("Acme Corp"))), QStringLiteral("client Acme Corp"));
    EXPECT_EQ(trends::sentimentDescription(0, 0, 0), QStringLiteral("no sentiment annotations"));
    // The arguments are positive, negative, neutral, but the text puts neutral in the middle.
    EXPECT_EQ(trends::sentimentDescription(3, 1, 2), QStringLiteral("3 positive · 2 neutral · 1 negative"));
}

TEST(TrendReportRecords, KeysAndStoredForm)
{
    const QUuid id = QUuid::createUuid();
    // The key is lower-cased, so spellings of one client that differ only in case share a key.
    EXPECT_EQ(TrendScope::client(QStringLiteral("Acme Corp")).key(), QStringLiteral("client-acme corp"));
    EXPECT_EQ(TrendScope::client(QStringLiteral("ACME corp")).key(), TrendScope::client(QStringLiteral("acme Corp")).key());
    EXPECT_EQ(TrendScope::project(id).key(), QStringLiteral("project-") + uuidText(id));
    EXPECT_EQ(MacTrendIntelligenceService::streamScopeKey(TrendScope::global(), TrendWindow::month),
              QStringLiteral("global::month"));

    TrendReport r = goldenReport();
    r.scope = TrendScope::client(QStringLiteral("Acme"));
    const auto data = encodeTrendReport(r);
    ASSERT_TRUE(data);
    EXPECT_EQ(decodeTrendReport(*data), r);
    Json::Value json = *Json::parse(*data);
    // A report without a narrative leaves the field out, and one with a narrative gets it back on
    // reading.
    EXPECT_FALSE(json.contains("narrative"));
    EXPECT_EQ(json["window"], "month");
    // The scope is stored as an object with one member named after its kind, and that kind's value
    // sits under "_0".
    EXPECT_EQ(json["scope"]["client"]["_0"], "Acme");
    r.narrative = QStringLiteral("Story");
    EXPECT_EQ(decodeTrendReport(*encodeTrendReport(r))->narrative, QStringLiteral("Story"));

    // Each text is valid JSON but no valid scope: no kind at all, two kinds at once, and a project
    // whose value is not an id. The whole report is rejected, with no fallback to the global
    // scope.
    for (const char* scope : {"{}", "{\"global\":{},\"client\":{\"_0\":\"x\"}}", "{\"project\":{\"_0\":\"nope\"}}"}) {
        SCOPED_TRACE(scope);
        Json::Value bad = json;
        bad["scope"] = *Json::parse(QString::fromLatin1(scope));
        EXPECT_FALSE(decodeTrendReport(Json::dumpUtf8(bad)));
    }
    Json::Value badWindow = json;
    badWindow["window"] = "year";
    EXPECT_FALSE(decodeTrendReport(Json::dumpUtf8(badWindow)));
}

TEST(TrendReportBuilder, WindowsScopesAndFingerprint)
{
    const QString folder = makeTemporaryFolder(QStringLiteral("trend"));
    UserDefaults defaults(folder + QStringLiteral("/defaults.sqlite"));
    // buildReport takes no settings object, yet the id of the inbox meeting is kept in the
    // settings. The test therefore puts its own store in place of the standard one.
    UserDefaults::setStandardForTesting(&defaults);
    const QDateTime now = at(QStringLiteral("2026-12-17 12:00"));
    // Even an empty report keeps all labels and zeros in its fingerprint.
    EXPECT_EQ(trends::reportFingerprint(trends::buildReport(now, TrendScope::global(), TrendWindow::week, {})),
              QStringLiteral("m:0:0|t:|e:|s:0:0:0:0:0:0:0:0|dv:0:0|tc:0:0|rmf:"));

    // These three sit exactly on the edges. The current week runs from December 10 12:00 up to,
    // but not including, December 17 12:00, so atStart counts and atNow does not. The prior week
    // includes its own start on December 3.
    const auto atStart = meetingAt("2026-12-10 12:00");
    const auto atNow = meetingAt("2026-12-17 12:00");
    const auto atPriorStart = meetingAt("2026-12-03 12:00");
    MeetingSpec byCreation;
    // Without a start time the creation time decides, which puts this meeting into the current
    // week.
    byCreation.created = at("2026-12-12 09:00");
    const auto created = makeMeeting(byCreation);
    const auto inboxByLocation = meetingAt("2026-12-11 09:00");
    // The inbox can be recognised in two ways, by this location and by the id stored in the
    // settings. Neither meeting counts in the global scope.
    inboxByLocation->setLocation(QStringLiteral("__parlwise.inbox__"));
    const auto inboxById = meetingAt("2026-12-11 10:00");
    defaults.setValue(QString::fromLatin1(ActionItemsInbox::settingsKey), uuidText(inboxById->id()));
    const QList<std::shared_ptr<Meeting>> meetings{atStart, atNow, atPriorStart, created, inboxByLocation, inboxById};

    const TrendReport global = trends::buildReport(now, TrendScope::global(), TrendWindow::week, meetings);
    // atStart and the meeting dated by its creation.
    EXPECT_EQ(global.currentMeetings, 2);
    EXPECT_EQ(global.priorMeetings, 1);
    EXPECT_EQ(global.generatedAt, now);
    // The fingerprint sorts its entries by id text. The ids are random, so the expected first
    // entry has to be worked out at run time.
    const auto first = uuidText(atStart->id()) < uuidText(created->id()) ? atStart : created;
    EXPECT_TRUE(global.recentMeetingFingerprint.startsWith(uuidText(first->id()) + u':'));
    EXPECT_EQ(global.recentMeetingFingerprint.count(u'|'), 1);

    // The client match ignores case, so "ACME" and "Acme" both belong to the scope "acme".
    inboxById->setClientName(QStringLiteral("ACME"));
    atStart->setClientName(QStringLiteral("Acme"));
    created->setClientName(QStringLiteral(" acme"));
    const TrendReport client = trends::buildReport(now, TrendScope::client(QStringLiteral("acme")), TrendWindow::week, meetings);
    EXPECT_EQ(client.currentMeetings, 2);  // the inbox meeting counts in a client scope; the blank-led name does not

    // Must happen before the local settings object is destroyed, because the standard store still
    // refers to it.
    UserDefaults::setStandardForTesting(nullptr);
}

TEST(TrendReportBuilder, TopicsClientsAndSentimentArcs)
{
    const QDateTime now = at(QStringLiteral("2026-12-17 12:00"));
    // The first six meetings fall into the current week and the last three into the prior one. The
    // odd spellings are deliberate: "budget " beside "Budget" in one meeting, "Acme " with a
    // trailing blank, and "Productive" with a capital.
    QList<std::shared_ptr<Meeting>> meetings{
        meetingAt("2026-12-11 09:00", "Acme", "productive", {"Budget", "budget ", "Hiring"}),
        meetingAt("2026-12-12 09:00", "Acme", "productive", {"Budget", "hiring"}),
        meetingAt("2026-12-13 09:00", "Acme ", "tense", {"Roadmap"}),
        meetingAt("2026-12-14 09:00", "Acme", "neutral", {"Roadmap"}),
        meetingAt("2026-12-15 09:00", "Acme", "", {}),
        meetingAt("2026-12-16 09:00", "Globex", "Productive", {}),
        meetingAt("2026-12-05 09:00", "Acme", "tense", {"Legacy", "Budget"}),
        meetingAt("2026-12-06 09:00", "Initech", "neutral", {"Legacy"}),
        meetingAt("2026-12-07 09:00", "Initech", "", {}),
    };
    const TrendReport r = trends::buildReport(now, TrendScope::global(), TrendWindow::week, meetings);
    EXPECT_EQ(r.currentMeetings, 6);
    EXPECT_EQ(r.priorMeetings, 3);
    // Budget 2/1 (change 1), Legacy 0/2 (change 2), Roadmap 2/0 (change 2); Hiring and hiring 1 each: dropped.
    EXPECT_EQ(r.topicTrends, (QList<TopicTrend>{{"Roadmap", 2, 0, 6}, {"Legacy", 0, 2, 6}, {"Budget", 2, 1, 6}}));
    // The client count trims names, so "Acme " joins the other four for 5. Globex has one meeting
    // in all and is left out.
    EXPECT_EQ(r.entityTrends, (QList<EntityTrend>{{"Acme", 5, 1}, {"Initech", 0, 2}}));
    // Two productive, one tense, one neutral, and two without a known label: the empty one and
    // "Productive", since labels are matched with their case. Together they make up the 6
    // meetings.
    EXPECT_EQ(r.sentimentTrajectory.currentBucket, (SentimentBucket{2, 1, 1, 2}));
    // Initech has no arc either: its one label lies in the prior week.
    ASSERT_EQ(r.sentimentTrajectory.perClient.size(), 1);  // Globex's only label is unrecognised
    const ClientSentimentArc& acme = r.sentimentTrajectory.perClient[0];
    EXPECT_EQ(acme.client, QStringLiteral("Acme"));
    // The last three meetings named exactly "Acme" are those of December 12, 14 and 15. The last
    // has no label, so two remain. The tense one belongs to "Acme " and is not part of this arc,
    // although the client count above includes it.
    EXPECT_EQ(acme.recentSentiments, (QStringList{"productive", "neutral"}));  // last three exact-name meetings
    EXPECT_EQ(acme.priorSentiments, QStringList{"tense"});
    // The score covers all labelled meetings of the week, not just the last three: productive,
    // productive and neutral give 2 of 3.
    EXPECT_DOUBLE_EQ(acme.score, 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(acme.priorScore, 0.0);
    // The sentiment part lists the current bucket and then the prior one, which holds one tense,
    // one neutral and one unlabelled meeting: 0:1:1:1.
    EXPECT_TRUE(trends::reportFingerprint(r).startsWith(
        QStringLiteral("m:6:3|t:Roadmap:2:0,Legacy:0:2,Budget:2:1|e:Acme:5:1,Initech:0:2|s:2:1:1:2:0:1:1:1|")));
    // The same meetings in another order give the same rows.
    std::reverse(meetings.begin(), meetings.end());
    EXPECT_EQ(trends::reportFingerprint(trends::buildReport(now, TrendScope::global(), TrendWindow::week, meetings)),
              trends::reportFingerprint(r));
}

class TrendServiceTest : public ::testing::Test {
protected:
    void SetUp() override { Dates::setNowForTesting(at(QStringLiteral("2026-12-17 12:00"))); }
    void TearDown() override { Dates::setNowForTesting(std::nullopt); }

    // Three meetings with topics, clients and labels, enough for a narrative to be requested. Each
    // call builds new meetings with new ids, so two calls give different fingerprints.
    QList<std::shared_ptr<Meeting>> busyWeek() const
    {
        return {meetingAt("2026-12-11 09:00", "Acme", "productive", {"Budget"}),
                meetingAt("2026-12-12 09:00", "Acme", "tense", {"Budget"}),
                meetingAt("2026-12-13 09:00", "Globex", "neutral", {"Hiring"})};
    }

    ModelFixture model;
    MacTrendIntelligenceService service{*model.defaults, *model.mlx};
};

TEST_F(TrendServiceTest, QuietWindowsAndMissingModelUseFixedTexts)
{
    QSignalSpy generating(&service, &ReportStreamingService::isGeneratingChanged);
    TrendReport report;
    // The service is a parameter, so the same steps run with and without a model. The report is
    // captured by reference and holds the result of the latest run.
    auto run = [&](MacTrendIntelligenceService& target, QList<std::shared_ptr<Meeting>> meetings) {
        return runToEnd([&]() -> QCoro::Task<void> {
            report = co_await target.generateNarrative(TrendScope::global(), TrendWindow::week, meetings);
        }());
    };
    // Two meetings are too few for a narrative, so the fixed text is used, and it is cached like
    // any other report.
    EXPECT_FALSE(run(service, busyWeek().mid(0, 2)));
    EXPECT_EQ(report.narrative, trends::lowActivityMarkdown);
    EXPECT_EQ(service.cachedReport(service.cacheKey(TrendScope::global(), TrendWindow::week, Dates::now())), report);
    // The cache key contains the day: shortly after midnight the same scope and window find
    // nothing.
    EXPECT_FALSE(service.cachedReport(service.cacheKey(TrendScope::global(), TrendWindow::week, at("2026-12-18 00:01"))));

    // Three meetings are enough in number, but without topics, clients or labels there is nothing
    // to tell, and the result is again the fixed text.
    QList<std::shared_ptr<Meeting>> unannotated{meetingAt("2026-12-11 09:00"), meetingAt("2026-12-12 09:00"),
                                                meetingAt("2026-12-13 09:00")};
    EXPECT_FALSE(run(service, unannotated));
    EXPECT_EQ(report.narrative, trends::lowActivityMarkdown);
    EXPECT_TRUE(model.script->calls().isEmpty());
    EXPECT_EQ(generating.count(), 0);

    ModelFixture bare(false);
    MacTrendIntelligenceService offline(*bare.defaults, *bare.mlx);
    EXPECT_FALSE(run(offline, busyWeek()));
    // With enough activity but no model, the headline bullets of the same report become its
    // narrative.
    EXPECT_EQ(report.narrative, trends::headlineBullets(report));
}

TEST_F(TrendServiceTest, ModelNarrativeIsTaggedAndStored)
{
    // The closed reasoning block and the surrounding line breaks must not reach the narrative.
    model.script->push(QStringLiteral("<think>weighing signals</think>\n*Budget* dominates.\n"));
    QStringList keys;
    QObject::connect(&service, &ReportStreamingService::streamingMarkdownChanged, [&] {
        if (service.isGenerating())
            keys << service.streamingScopeKeyText();
    });
    TrendReport report;
    // Kept in a variable because the fingerprint compared below contains meeting ids; a second
    // call to busyWeek() would bring new ones.
    const auto week = busyWeek();
    EXPECT_FALSE(runToEnd([&]() -> QCoro::Task<void> {
        report = co_await service.generateNarrative(TrendScope::global(), TrendWindow::week, week);
    }()));
    EXPECT_EQ(report.narrative, QStringLiteral("*Budget* dominates."));
    ASSERT_FALSE(keys.isEmpty());
    EXPECT_EQ(keys.first(), QStringLiteral("global::week"));
    const auto calls = model.script->calls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0][0].content, trends::narrativeSystemPrompt);
    // The facts do not include the narrative, so the finished report still yields exactly the text
    // that was sent.
    EXPECT_EQ(calls[0][1].content, trends::factsMarkdown(report));
    const auto cached = service.cachedReport(service.cacheKey(TrendScope::global(), TrendWindow::week, Dates::now()));
    ASSERT_TRUE(cached);
    // The cached report has a narrative and the new one has none, yet their fingerprints agree:
    // only the meeting data counts.
    EXPECT_EQ(MacTrendIntelligenceService::fingerprint(*cached),
              MacTrendIntelligenceService::fingerprint(service.buildReport(Dates::now(), TrendScope::global(),
                                                                           TrendWindow::week, week)));

    model.script->push(QStringLiteral("!error:no tokens"));
    // The meetings are new but the scope, window and day are the same, so this run aims at the
    // same cache entry. The failure must leave the earlier narrative there.
    const auto failure = runToEnd(service.generateNarrative(TrendScope::global(), TrendWindow::week, busyWeek()));
    ASSERT_TRUE(failure);
    EXPECT_FALSE(service.isGenerating());
    EXPECT_EQ(service.cachedReport(service.cacheKey(TrendScope::global(), TrendWindow::week, Dates::now()))->narrative,
              QStringLiteral("*Budget* dominates."));
}

std::string wholeAnswer(const char* content)
{
    // The depth of the braces matters: nlohmann::json reads a list of key and value pairs as an
    // object, and the extra pair of braces makes "choices" an array with one object in it.
    return nlohmann::json({{"choices", {{{"message", {{"role", "assistant"}, {"content", content}}}}}}}).dump();
}

TEST(TrendCloudEndToEnd, NarrativeThroughTheCloudClient)
{
    const QString folder = makeTemporaryFolder(QStringLiteral("trend-cloud"));
    UserDefaults defaults(folder + QStringLiteral("/defaults.sqlite"));
    UserDefaults::setStandardForTesting(&defaults);
    Dates::setNowForTesting(at(QStringLiteral("2026-12-17 12:00")));
    // A random name gives each run a keychain entry of its own, apart from real ones and from
    // other test runs.
    Keychain keychain(QStringLiteral("TanvoTest-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    LocalHttpServer server;
    // Offers a single model, which the client has to fetch and import before it can be used for a
    // narrative.
    server.get("/api/v1/models", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"data":[{"id":"acme/chat-1","name":"Acme: Chat 1"}]})", "application/json");
    });
    server.post("/api/v1/chat/completions", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(wholeAnswer("  **Budget** keeps coming back for *Acme*.  "), "application/json");
    });
    server.start();
    // The address is asked for after the server has started, and it is stored in the settings that
    // the client is built on.
    defaults.setValue(OpenRouterService::baseAddressKey, server.baseAddress());
    defaults.setValue(QStringLiteral("modelStorageCustomPath"), folder + QStringLiteral("/Models"));
    {
        // The inner block destroys the services and their references to the settings before the
        // clock and the standard store are reset.
        OpenRouterService cloud(defaults, keychain);
        cloud.setApiKey(QStringLiteral("sk-trend"));
        // The order matters: the fetch fills the list that the import takes, and the check below
        // needs an imported model.
        QCoro::waitFor(cloud.fetchModels());
        cloud.importModels(cloud.availableModels());
        MLXService mlx(defaults, cloud, nullptr);
        ASSERT_TRUE(mlx.hasAvailableModel());
        MacTrendIntelligenceService service(defaults, mlx);
        const QList<std::shared_ptr<Meeting>> meetings{meetingAt("2026-12-11 09:00", "Acme", "productive", {"Budget"}),
                                                       meetingAt("2026-12-12 09:00", "Acme", "tense", {"Budget"}),
                                                       meetingAt("2026-12-13 09:00", "Globex", "neutral", {"Hiring"})};
        TrendReport report;
        EXPECT_FALSE(runToEnd([&]() -> QCoro::Task<void> {
            report = co_await service.generateNarrative(TrendScope::global(), TrendWindow::week, meetings);
        }()));
        EXPECT_EQ(report.narrative, QStringLiteral("**Budget** keeps coming back for *Acme*."));
        const auto requests = server.requests();
        // At least the model list and the chat request. The chat request comes last, so its body
        // is the one examined.
        ASSERT_GE(requests.size(), 2u);
        const auto body = nlohmann::json::parse(requests.back().body);
        // Shows that instructions and facts arrive over HTTP unchanged and in this order,
        // including characters such as "Δ" and "·".
        EXPECT_EQ(QString::fromStdString(body["messages"][0]["content"].get<std::string>()), trends::narrativeSystemPrompt);
        EXPECT_EQ(QString::fromStdString(body["messages"][1]["content"].get<std::string>()), trends::factsMarkdown(report));
        EXPECT_EQ(requests.back().header("Authorization"), "Bearer sk-trend");
        EXPECT_EQ(service.cachedReport(service.cacheKey(TrendScope::global(), TrendWindow::week, Dates::now())), report);
        // Empties the key while the client and its keychain still exist.
        cloud.setApiKey(QString());
    }
    Dates::setNowForTesting(std::nullopt);
    UserDefaults::setStandardForTesting(nullptr);
}

}  // namespace
