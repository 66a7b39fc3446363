// The cloud client against a real HTTP server on 127.0.0.1: settings and the keychain, the
// model list with its cache, imports, and streamed chat completions (event streams split at
// awkward places, whole answers, HTTP and in-stream errors, time-outs, cancellation).

#include "support/AsyncTestSupport.h"
#include "GzipBody.h"
#include "OpenRouterTestSupport.h"

#include "ai/ServerSentEvents.h"

#include "platform/DomainError.h"
#include "platform/Json.h"
#include "platform/Text.h"

#include <QFile>
#include <QSignalSpy>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <atomic>

using namespace tanvo;
using namespace tanvo::test;

namespace {

// Looks only at whether the variable is set and not empty; it does not try the keyring. Tests that
// cannot do without a keyring skip when this is false, and one adjusts its expectation to it.
bool hasSecretService()
{
    return !qEnvironmentVariableIsEmpty("TANVO_TEST_SERVICES");
}

// One event as the service streams it: a data line and the blank line that closes it. The JSON
// library escapes the content, so a line break in it cannot split the data line. The finish reason
// is null, so such an event does not mark the answer as complete.
std::string sseEvent(const std::string& content)
{
    // The brace depth matters: the JSON library reads a list of name and value pairs as an object,
    // and the extra pair around it makes choices an array with one object in it.
    Json::Value event = {{"id", "gen-1"}, {"choices", {{{"delta", {{"content", content}}}, {"finish_reason", nullptr}}}}};
    return "data: " + event.dump() + "\n\n";
}

// An event whose content goes into the JSON text unescaped, as a server with broken text sends it.
std::string rawEvent(const std::string& content)
{
    // Nothing is escaped here, so content with a quote, a backslash or a line break would break
    // the JSON itself and not just its text.
    return R"(data: {"choices":[{"delta":{"content":")" + content + "\"}}]}\n\n";
}

// Serves `body` as an event stream in pieces of `pieceSize` bytes, pausing between them so the
// client receives them one by one.
void serveInPieces(LocalHttpServer& server, std::string body, size_t pieceSize,
                   const char* contentType = "text/event-stream")
{
    server.post("/api/v1/chat/completions", [body, pieceSize, contentType](const httplib::Request&, httplib::Response& response) {
        // The body is captured by value, because the provider is called after the handler has
        // returned and the handler's own variables are gone.
        response.set_chunked_content_provider(contentType, [body, pieceSize](size_t offset, httplib::DataSink& sink) {
            // The offset is the number of bytes written so far, so the provider needs no position
            // of its own. With 12 bytes and pieces of 5 it writes 5 at 0, 5 at 5 and 2 at 10, then
            // ends the body at offset 12. An empty body ends at the first call.
            if (offset >= body.size()) {
                sink.done();
                return true;
            }
            const size_t size = std::min(pieceSize, body.size() - offset);
            sink.write(body.data() + offset, size);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return true;
        });
    });
}

// The chunks stay apart as they were delivered, so a test can check how the answer was split as
// well as its joined text. An unset error means the run ended without a failure.
struct StreamResult {
    QStringList chunks;
    std::optional<DomainError> error;
    QString text() const { return chunks.join(QString()); }
};

// Runs one completion from start to end and collects what it delivers. The handler writes into the
// local result by reference, so the run has to be over before this function returns.
StreamResult stream(OpenRouterService& service, QList<LMMessage> messages = {{LMMessage::Role::user, QStringLiteral("Hi")}},
                    std::optional<GenerationSettings> settings = std::nullopt, CancellationToken cancel = {})
{
    StreamResult result;
    result.error = runToEnd(service.streamChatCompletion(
        messages, QStringLiteral("openai/gpt-4o"), settings,
        [&](const QString& chunk) { result.chunks.append(chunk); }, cancel));
    return result;
}

}  // namespace

// --- settings and keychain ---------------------------------------------------------------

TEST(OpenRouterSettings, FirstStartIsEmpty)
{
    CloudFixture fixture;
    auto& service = fixture.start(QString());
    EXPECT_TRUE(service.apiKey().isEmpty());
    EXPECT_FALSE(service.isConfigured());
    EXPECT_TRUE(service.defaultModelID().isEmpty());
    EXPECT_TRUE(service.importedModelIDs().isEmpty());
    EXPECT_TRUE(service.availableModels().isEmpty());
    EXPECT_TRUE(service.importedModels().isEmpty());
    EXPECT_FALSE(service.isConnected() || service.isFetchingModels() || service.isGenerating());
    EXPECT_FALSE(service.lastError());
    // A second client on the same settings reads the address of the test server, which shows that
    // the address comes from the settings and not from the first client.
    EXPECT_EQ(OpenRouterService(*fixture.defaults, fixture.keychain).baseAddress().toString(),
              fixture.server.baseAddress());
    // The running client answers with the public default as soon as the entry is gone, so the
    // address is looked up when needed and not kept from the start.
    fixture.defaults->remove(OpenRouterService::baseAddressKey);
    EXPECT_EQ(service.baseAddress(), QUrl(QStringLiteral("https://openrouter.ai")));
}

TEST(OpenRouterSettings, KeyLivesInTheKeychainOnly)
{
    if (!hasSecretService())
        GTEST_SKIP() << "needs the Secret Service of scripts/run-tests";
    CloudFixture fixture;
    auto& service = fixture.start(QString());
    QSignalSpy configured(&service, &OpenRouterService::isConfiguredChanged);
    // The blanks around the key are there on purpose: the key has to be stored and read back
    // exactly as it was entered.
    const QString key = QStringLiteral("  sk-or-secret-4711  ");
    service.setApiKey(key);
    // The change is signalled by the time setApiKey returns, before the test waits for the
    // keyring, so a view does not depend on how fast the keyring is.
    EXPECT_EQ(configured.count(), 1);
    ASSERT_TRUE(keySettled(service));
    EXPECT_TRUE(service.isAPIKeyStored());
    EXPECT_EQ(storedKey(fixture.keychain), key);

    // A second client reads the untrimmed key back from the keyring, after its start.
    OpenRouterService second(*fixture.defaults, fixture.keychain);
    // The constructor only starts the read. Until the answer is in, the key counts as unavailable
    // and the text gives the reason, so these checks have to come before keySettled.
    EXPECT_FALSE(second.isAPIKeyAvailable());
    EXPECT_EQ(second.apiKeyAvailabilityText(), QStringLiteral("Reading the API key from the keyring…"));
    ASSERT_TRUE(keySettled(second));
    EXPECT_TRUE(second.isAPIKeyAvailable());
    EXPECT_TRUE(second.apiKeyAvailabilityText().isEmpty());
    EXPECT_EQ(second.apiKey(), key);
    EXPECT_TRUE(second.isConfigured());

    // Nothing of it in the settings file, nor in its write-ahead log (read while the clients that
    // use the settings are still there).
    EXPECT_FALSE(fixture.defaults->contains(OpenRouterService::apiKeyAccount));
    // SQLite can leave replaced or deleted values in its pages and its log, so the files
    // themselves are searched and not just the entry. The search text has no surrounding blanks
    // and so finds a trimmed copy too.
    EXPECT_EQ(sqliteFilesHolding(fixture.folder + QStringLiteral("/defaults.sqlite"), QStringLiteral("sk-or-secret-4711"))
                  .join(u' ')
                  .toStdString(),
              "");
}

TEST(OpenRouterSettings, KeyStoredInTheClearMovesIntoTheKeychain)
{
    if (!hasSecretService())
        GTEST_SKIP() << "needs the Secret Service of scripts/run-tests";
    CloudFixture fixture;
    const QString key = QStringLiteral("sk-or-v1-old-plain-text-key");
    // The clear key lies in the settings under the same name as the keychain account, so one
    // constant addresses both places.
    fixture.defaults->setValue(OpenRouterService::apiKeyAccount, key);
    OpenRouterService service(*fixture.defaults, fixture.keychain);
    ASSERT_TRUE(keySettled(service));
    EXPECT_EQ(service.apiKey(), key);
    EXPECT_FALSE(fixture.defaults->contains(OpenRouterService::apiKeyAccount));
    EXPECT_EQ(storedKey(fixture.keychain), key);
    // Nothing of the key is left in the settings file or its log once it moved.
    EXPECT_EQ(sqliteFilesHolding(fixture.folder + QStringLiteral("/defaults.sqlite"), key).join(u' ').toStdString(), "");
    // An empty key deletes the keychain entry. Reading it afterwards gives no value, which is
    // different from a stored empty secret.
    service.setApiKey(QString());
    ASSERT_TRUE(keySettled(service));
    EXPECT_FALSE(storedKey(fixture.keychain));
}

TEST(OpenRouterSettings, AClearCopyLeftBesideTheKeyringsKeyIsRemoved)
{
    if (!hasSecretService())
        GTEST_SKIP() << "needs the Secret Service of scripts/run-tests";
    // Homes where an earlier version left the key in the settings file although the keyring
    // already held one: the keyring's key is used and the copy goes at the first start.
    CloudFixture fixture;
    ASSERT_TRUE(QCoro::waitFor(fixture.keychain.writePassword(OpenRouterService::apiKeyAccount, QStringLiteral("sk-keyring"))).isOk());
    fixture.defaults->setValue(OpenRouterService::apiKeyAccount, QStringLiteral("sk-plain-old"));
    {
        // The block ends this client before the clear copy is put back, so the next one meets it
        // as a fresh start would.
        OpenRouterService service(*fixture.defaults, fixture.keychain);
        ASSERT_TRUE(keySettled(service));
        EXPECT_EQ(service.apiKey(), QStringLiteral("sk-keyring"));
        EXPECT_FALSE(fixture.defaults->contains(OpenRouterService::apiKeyAccount));
    }

    // A key removed by the user does not come back from a copy in the settings file either.
    fixture.defaults->setValue(OpenRouterService::apiKeyAccount, QStringLiteral("sk-plain-old"));
    OpenRouterService service(*fixture.defaults, fixture.keychain);
    ASSERT_TRUE(keySettled(service));
    service.setApiKey(QString());
    ASSERT_TRUE(keySettled(service));
    EXPECT_FALSE(fixture.defaults->contains(OpenRouterService::apiKeyAccount));
    // This client stands for the next start. It finds a key only if the keychain entry or the
    // clear copy outlived the removal.
    OpenRouterService restarted(*fixture.defaults, fixture.keychain);
    ASSERT_TRUE(keySettled(restarted));
    EXPECT_TRUE(restarted.apiKey().isEmpty());
}

TEST(OpenRouterSettings, PlainHttpGoesOnlyToThisComputer)
{
    // The key travels in a header: plain http only to a loopback address, https anywhere.
    CloudFixture fixture;
    fixture.server.get("/api/v1/models", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"data":[{"id":"a/b","name":"B"}]})", "application/json");
    });
    auto& service = fixture.start(QStringLiteral("sk-secret"));
    // localhost.example.com merely begins like a loopback name, so the host has to be compared as
    // a whole. The last row shows that a loopback address does not help a scheme other than http
    // or https.
    struct Case {
        QString address;
        bool accepted;
    } cases[] = {
        {fixture.server.baseAddress(), true},
        {QStringLiteral("http://localhost:%1").arg(fixture.server.port()), true},
        {QStringLiteral("http://[::1]:9"), true},
        {QStringLiteral("https://openrouter.ai"), true},
        {QStringLiteral("http://openrouter.ai"), false},
        {QStringLiteral("http://192.0.2.7:8080/"), false},
        {QStringLiteral("http://localhost.example.com"), false},
        {QStringLiteral("ftp://127.0.0.1"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        // The address changes under a running service, so each row also checks that the judgement
        // follows the settings and is not remembered from the row before.
        fixture.defaults->setValue(OpenRouterService::baseAddressKey, c.address);
        EXPECT_EQ(service.baseAddressProblem().isEmpty(), c.accepted);
    }

    fixture.defaults->setValue(OpenRouterService::baseAddressKey, fixture.server.baseAddress());
    // A successful fetch comes first so that isConnected is true; otherwise the refusal below
    // could not be seen to reset it.
    runToEnd(service.fetchModels());
    EXPECT_TRUE(service.isConnected());

    // Refused before any traffic, with a reason the settings show.
    fixture.defaults->setValue(OpenRouterService::baseAddressKey, QStringLiteral("http://192.0.2.7:8080"));
    const QString refused = QStringLiteral("Plain http is accepted only for this computer (localhost, 127.0.0.1, ::1), or the "
                                           "API key would travel unencrypted: use https for http://192.0.2.7:8080.");
    // The same sentence has to come from the address check, the model list and the chat, so it is
    // compared in full at each of them.
    EXPECT_EQ(service.baseAddressProblem(), refused);
    runToEnd(service.fetchModels());
    EXPECT_EQ(service.lastErrorText(), refused);
    EXPECT_FALSE(service.isConnected());
    const StreamResult result = stream(service);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->description(), refused);
    EXPECT_EQ(service.lastErrorText(), refused);
}

TEST(OpenRouterSettings, BlankKeyIsNotConfigured)
{
    CloudFixture fixture;
    // A key of blanks, a tab and a line break is kept as text but does not count as configured.
    auto& service = fixture.start(QStringLiteral(" \n\t "));
    EXPECT_FALSE(service.isConfigured());
    QCoro::waitFor(service.fetchModels());
    EXPECT_EQ(service.lastError(), QStringLiteral("API key is required"));
    EXPECT_FALSE(service.isFetchingModels());
    const StreamResult result = stream(service);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->domain(), QStringLiteral("OpenRouter"));
    // Code -1 belongs to a failure the client raises before it sends anything; an HTTP failure in
    // the same domain carries the status as its code.
    EXPECT_EQ(result.error->code(), -1);
    EXPECT_EQ(result.error->description(), QStringLiteral("API key not configured"));
    EXPECT_FALSE(service.isGenerating());
    // Neither the list nor the chat may reach the server without a usable key, not even to be
    // turned away there.
    EXPECT_TRUE(fixture.server.requests().empty());
}

TEST(OpenRouterSettings, CachedListAtStart)
{
    CloudFixture fixture;
    const QList<OpenRouterModel> models{{QStringLiteral("c/3"), QStringLiteral("Z")},
                                        {QStringLiteral("a/1"), QStringLiteral("A")},
                                        {QStringLiteral("b/2"), QStringLiteral("M")}};
    fixture.defaults->setValue(OpenRouterService::cachedModelsKey, encodeOpenRouterModels(models));
    QCoro::waitFor(fixture.keychain.writePassword(OpenRouterService::apiKeyAccount, QStringLiteral("sk")));
    {
        OpenRouterService service(*fixture.defaults, fixture.keychain);
        // The cached list is there as soon as the constructor returns, without waiting for the
        // key, and in its stored order c/3, a/1, b/2. Starting does not sort it.
        EXPECT_EQ(service.availableModels(), models);
        keySettled(service);
        // A cached list together with a key makes the client count as connected with no request
        // sent. Where no keyring runs the key cannot be read back, so the expected value follows
        // the environment.
        EXPECT_EQ(service.isConnected(), hasSecretService());
    }
    QCoro::waitFor(fixture.keychain.deletePassword(OpenRouterService::apiKeyAccount));
    OpenRouterService withoutKey(*fixture.defaults, fixture.keychain);
    keySettled(withoutKey);
    EXPECT_EQ(withoutKey.availableModels(), models);
    EXPECT_FALSE(withoutKey.isConnected());

    // The entry has no name, which makes the whole cache unreadable. The start goes on with an
    // empty list.
    fixture.defaults->setValue(OpenRouterService::cachedModelsKey, QByteArray("[{\"id\":\"x\"}]"));
    OpenRouterService broken(*fixture.defaults, fixture.keychain);
    EXPECT_TRUE(broken.availableModels().isEmpty());
}

TEST(OpenRouterSettings, ImportAndRemoveMoveTheDefault)
{
    CloudFixture fixture;
    const QList<OpenRouterModel> models{{QStringLiteral("a/1"), QStringLiteral("A")},
                                        {QStringLiteral("b/2"), QStringLiteral("B")},
                                        {QStringLiteral("c/3"), QStringLiteral("C")}};
    fixture.defaults->setValue(OpenRouterService::cachedModelsKey, encodeOpenRouterModels(models));
    auto& service = fixture.start();
    QSignalSpy importedChanged(&service, &OpenRouterService::importedModelIDsChanged);

    service.importModels({models[2], models[1]});
    // No default was set, so the first model of the first batch takes the place. The import that
    // follows must leave it alone.
    EXPECT_EQ(service.defaultModelID(), QStringLiteral("c/3"));
    service.importModels({models[0]});
    EXPECT_EQ(service.defaultModelID(), QStringLiteral("c/3"));
    // The signal comes once for each model, not for each call: 2 from the first batch and 1 from
    // the second make 3.
    EXPECT_EQ(importedChanged.count(), 3);
    EXPECT_EQ(service.importedModels(), models);  // list order, not import order

    service.removeModel(QStringLiteral("c/3"));
    // Removing the default moves it on to a model that is still imported: a/1, although b/2 was
    // imported before it.
    EXPECT_EQ(service.defaultModelID(), QStringLiteral("a/1"));
    service.removeModel(QStringLiteral("b/2"));
    service.removeModel(QStringLiteral("a/1"));
    EXPECT_TRUE(service.defaultModelID().isEmpty());
    service.removeModel(QStringLiteral("never imported"));

    // An id the list does not have is stored but not listed.
    service.importModels({{QStringLiteral("z/9"), QStringLiteral("Z")}});
    EXPECT_TRUE(service.importedModels().isEmpty());
    OpenRouterService reopened(*fixture.defaults, fixture.keychain);
    // The imported ids and the default are kept in the settings, so a new client has them even
    // though its model list does not know z/9.
    EXPECT_EQ(reopened.importedModelIDs(), QSet<QString>{QStringLiteral("z/9")});
    EXPECT_EQ(reopened.defaultModelID(), QStringLiteral("z/9"));

    // A blank default counts as set.
    service.setDefaultModelID(QStringLiteral(" "));
    service.importModels({models[0]});
    EXPECT_EQ(service.defaultModelID(), QStringLiteral(" "));
}

// --- model list ----------------------------------------------------------------------------

TEST(OpenRouterModels, FetchSortsByCodePointAndCaches)
{
    CloudFixture fixture;
    fixture.server.get("/api/v1/models", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"data":[{"id":"p/b","name":"b"},{"id":"p/B","name":"B"},{"id":"p/a","name":"a","context_length":131072}]})",
                             "application/json");
    });
    auto& service = fixture.start(QStringLiteral(" sk-spaced"));
    QSignalSpy fetching(&service, &OpenRouterService::isFetchingModelsChanged);
    QCoro::waitFor(service.fetchModels());
    ASSERT_EQ(service.availableModels().size(), 3);
    // By code point the capital B (66) comes before a (97) and b (98). A sort that ignored case or
    // followed the language would put a first.
    EXPECT_EQ(service.availableModels()[0].name, QStringLiteral("B"));
    EXPECT_EQ(service.availableModels()[1].name, QStringLiteral("a"));
    EXPECT_EQ(service.availableModels()[2].name, QStringLiteral("b"));
    EXPECT_EQ(service.availableModels()[1].contextLengthLabel(), QStringLiteral("131K"));
    EXPECT_TRUE(service.isConnected());
    EXPECT_FALSE(service.isFetchingModels());
    // One change when the fetch starts and one when it ends, so no repeated signals in between.
    EXPECT_EQ(fetching.count(), 2);
    // The cache receives the sorted list, which is why the next start can show it without sorting.
    EXPECT_EQ(decodeOpenRouterModels(fixture.defaults->dataValue(OpenRouterService::cachedModelsKey)),
              service.availableModels());

    const auto requests = fixture.server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    // There are two blanks after Bearer: one belongs to the header and the other is the first
    // character of the key, which is sent untrimmed.
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer  sk-spaced");
    EXPECT_EQ(requests[0].header("X-OpenRouter-Title"), "Tanvo");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
}

TEST(OpenRouterModels, FailuresKeepTheListAndReportTheError)
{
    // The last row builds a valid list whose single name has 17 x 1048576 = 17825792 bytes, past
    // the bound of 16 MB. It fails by its size alone, since its JSON is in order.
    struct Case {
        const char* name;
        int status;
        std::string body;
        const char* contentType;
        QString error;
    } cases[] = {
        {"401 with message", 401, R"({"error":{"message":"Invalid key","code":401}})", "application/json", QStringLiteral("Invalid key")},
        {"500 with HTML", 500, "<html><body>Oops</body></html>", "text/html", QStringLiteral("HTTP 500")},
        {"200 not a list", 200, R"({"data":[{"id":"x"}]})", "application/json",
         QStringLiteral("The data couldn't be read because it isn't in the correct format.")},
        {"200 past the bound", 200, R"({"data":[{"id":"p/a","name":")" + std::string(std::size_t(17) << 20, 'a') + R"("}]})",
         "application/json", QStringLiteral("The server sent a model list larger than 16 MB; it was not read.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CloudFixture fixture;
        // The 17 MB list is made and sent by the server: a loaded machine can pause longer than the idle limit.
        fixture.modelListTimeout = std::chrono::seconds(60);
        const QList<OpenRouterModel> cached{{QStringLiteral("k/1"), QStringLiteral("Kept")}};
        // A list is cached before the failing fetch, because the failure has to leave both the
        // list in memory and its copy in the settings as they were.
        fixture.defaults->setValue(OpenRouterService::cachedModelsKey, encodeOpenRouterModels(cached));
        fixture.server.get("/api/v1/models", [&](const httplib::Request&, httplib::Response& response) {
            response.status = c.status;
            response.set_content(c.body, c.contentType);
        });
        auto& service = fixture.start();
        QCoro::waitFor(service.fetchModels());
        EXPECT_EQ(service.lastError(), c.error);
        EXPECT_FALSE(service.isConnected());
        EXPECT_FALSE(service.isFetchingModels());
        EXPECT_EQ(service.availableModels(), cached);
        EXPECT_EQ(decodeOpenRouterModels(fixture.defaults->dataValue(OpenRouterService::cachedModelsKey)), cached);
    }
}

TEST(OpenRouterModels, UnreachableServerReportsTheTransportError)
{
    CloudFixture fixture;
    auto& service = fixture.start();
    // The client is started first, so it holds a well-formed address on which nothing listens any
    // more. The failure then comes from the connection and not from the settings.
    fixture.server.stop();
    QCoro::waitFor(service.fetchModels());
    ASSERT_TRUE(service.lastError());
    EXPECT_FALSE(service.lastError()->isEmpty());
    // The text is meant for display and must not give away the key.
    EXPECT_FALSE(service.lastError()->contains(QStringLiteral("sk-test")));
    EXPECT_FALSE(service.isConnected());
}

// --- chat completions ----------------------------------------------------------------------

TEST(OpenRouterChat, RequestCarriesHeadersDefaultsAndMessages)
{
    CloudFixture fixture;
    serveInPieces(fixture.server, sseEvent("ok") + "data: [DONE]\n\n", 1000);
    auto& service = fixture.start(QStringLiteral(" sk-spaced"));
    QByteArray png("\x89PNG\r\n\x1a\n0000", 12);
    const QList<LMMessage> messages{
        {LMMessage::Role::system, QStringLiteral("Be brief.")},
        {LMMessage::Role::user, QStringLiteral("What is this?"), {png, QByteArray("GIF89a")}},
        {LMMessage::Role::assistant, QStringLiteral(""), {QByteArray(), QByteArray()}},
        {LMMessage::Role::user, QString(), {QByteArray("RIFF1234WEB")}},
    };
    const StreamResult result = stream(service, messages);
    ASSERT_FALSE(result.error) << result.error->description().toStdString();
    EXPECT_EQ(result.text(), QStringLiteral("ok"));

    const auto requests = fixture.server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.path, "/api/v1/chat/completions");
    EXPECT_EQ(request.header("Authorization"), "Bearer  sk-spaced");
    EXPECT_EQ(request.header("Accept"), "text/event-stream");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("X-OpenRouter-Title"), "Tanvo");
    const Json::Value body = Json::Value::parse(request.body);
    EXPECT_EQ(body["model"], "openai/gpt-4o");
    // No settings were passed, so these are the client's own defaults. The second request below
    // shows them replaced.
    EXPECT_EQ(body["max_tokens"], 4096);
    EXPECT_EQ(body["temperature"], 0.7);
    EXPECT_EQ(body["top_p"], 0.9);
    EXPECT_EQ(body["stream"], true);
    const Json::Value& sent = body["messages"];
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0], Json::Value::parse(R"({"role":"system","content":"Be brief."})"));
    // The question becomes one text part and its two images two more, with the text in front: 1 +
    // 2 = 3.
    ASSERT_EQ(sent[1]["content"].size(), 3u);
    EXPECT_EQ(sent[1]["content"][0], Json::Value::parse(R"({"type":"text","text":"What is this?"})"));
    EXPECT_EQ(sent[1]["content"][1]["image_url"]["url"],
              ("data:image/png;base64," + png.toBase64()).toStdString());
    EXPECT_EQ(sent[1]["content"][2]["image_url"]["url"], "data:image/gif;base64,R0lGODlh");
    // Images without bytes are dropped. With none left the content is written as a plain string
    // again, even when that string is empty.
    EXPECT_EQ(sent[2], Json::Value::parse(R"({"role":"assistant","content":""})"));
    // An empty text adds no part of its own, so the image stands alone. Its 11 bytes stop one
    // short of the complete WEBP mark, so the type falls back to JPEG.
    ASSERT_EQ(sent[3]["content"].size(), 1u);
    EXPECT_EQ(sent[3]["content"][0]["type"], "image_url");
    EXPECT_TRUE(sent[3]["content"][0]["image_url"]["url"].get<std::string>().starts_with("data:image/jpeg;base64,"));

    GenerationSettings settings{1800, 0.45, 0.92, 1.05};
    ASSERT_FALSE(stream(service, messages, settings).error);
    // The server keeps its requests in order of arrival, so the last one belongs to the call with
    // settings.
    const Json::Value second = Json::Value::parse(fixture.server.requests().back().body);
    EXPECT_EQ(second["max_tokens"], 1800);
    EXPECT_EQ(second["temperature"], 0.45);
    EXPECT_EQ(second["top_p"], 0.92);
}

TEST(OpenRouterChat, ImageTypesFromLeadingBytes)
{
    struct Case {
        QByteArray bytes;
        const char* type;
    } cases[] = {
        {QByteArray("GI"), "image/jpeg"},
        {QByteArray("GIF8"), "image/gif"},
        {QByteArray("RIFF1234WEBP"), "image/webp"},
        {QByteArray("RIFF1234WEB"), "image/jpeg"},
        {QByteArray("RIFF1234WAVE"), "image/jpeg"},
        {QByteArray("\x89PNG", 4), "image/png"},
        {QByteArray("\xff\xd8\xff\xe0", 4), "image/jpeg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // JPEG is the answer for anything not recognised, including data that is too short, such
        // as GI. RIFF alone is not enough either: the four bytes from offset 8 have to be WEBP, so
        // a WAVE file falls back as well.
        EXPECT_EQ(OpenRouterService::imageMIMEType(c.bytes), QString::fromLatin1(c.type));
    }
}

TEST(OpenRouterChat, EventStreamSplitAtAwkwardBoundaries)
{
    // CR LF line ends, multi-byte characters, comments and other fields, events to skip.
    std::string body = ": keep-alive\r\n\r\nevent: message\r\n";
    // A delta with a role and no content gives no chunk, and neither does the event with empty
    // content in the next line.
    body += "data: " + Json::Value({{"choices", {{{"delta", {{"role", "assistant"}}}}}}}).dump() + "\r\n\r\n";
    body += sseEvent("Grüße ") + sseEvent("🙂 und\nZeilen") + sseEvent("");
    // This content is absent from the expected chunks: a data field with no blank after its colon
    // is passed over.
    body += "data:" + Json::Value({{"choices", {{{"delta", {{"content", "no blank"}}}}}}}).dump() + "\n\n";
    // One event with two choices: only the first choice's content is delivered, so second is
    // absent from the expected chunks.
    body += "data: " + Json::Value({{"choices", {{{"delta", {{"content", " first"}}}}, {{"delta", {{"content", "second"}}}}}}}).dump() + "\r\n";
    // Each data line is decoded by itself. The two halves of this object are not valid JSON on
    // their own, so both are skipped and the stream goes on.
    body += "data: {\"choices\":[{\"delta\":\r\ndata: {\"content\":\"split\"}}]}\r\n";
    // The marker ends the answer; what the server still sends after it is not delivered.
    body += "data: [DONE]\r\n" + sseEvent("after done");
    // Pieces of one byte part each CR from its LF and cut through each multi-byte character, while
    // 100000 bytes hold the whole body at once. The chunks have to be the same for all sizes.
    for (size_t pieceSize : {1, 2, 3, 7, 64, 100000}) {
        SCOPED_TRACE(pieceSize);
        CloudFixture fixture;
        serveInPieces(fixture.server, body, pieceSize);
        auto& service = fixture.start();
        QSignalSpy generating(&service, &OpenRouterService::isGeneratingChanged);
        const StreamResult result = stream(service);
        ASSERT_FALSE(result.error) << result.error->description().toStdString();
        EXPECT_EQ(result.chunks, QStringList({QStringLiteral("Grüße "), QStringLiteral("🙂 und\nZeilen"), QStringLiteral(" first")}));
        EXPECT_EQ(generating.count(), 2);
        EXPECT_FALSE(service.isGenerating());
        EXPECT_FALSE(service.lastError());
    }
}

TEST(OpenRouterChat, HowTheBodyEndsDecidesWhetherTheAnswerIsWhole)
{
    // Neither this line nor the next one has a line break at its end, so a body that closes with
    // it leaves the reader holding an unfinished line that still has to be used.
    const std::string three = "data: " + Json::Value({{"choices", {{{"delta", {{"content", "three"}}}}}}}).dump();
    const std::string finished =
        "data: " + Json::Value({{"choices", {{{"delta", {{"content", "three"}}}, {"finish_reason", "stop"}}}}}).dump();
    // Rows with an empty error leave the code at 0, and it is not compared for them. The two rows
    // that are not an event stream expect the first line of the body in the error and nothing of
    // what follows it.
    struct Case {
        const char* name;
        std::string body;
        const char* contentType;
        QString text;
        QString error;  // empty: a whole answer
        int code = 0;
    } cases[] = {
        {"end marker", sseEvent("one") + "data: [DONE]\n\n", "text/event-stream", QStringLiteral("one"), {}},
        // A finish reason says the answer is whole, and a last line without a line break counts.
        {"finish reason without end marker", sseEvent("one") + finished, "text/event-stream", QStringLiteral("onethree"), {}},
        {"no content type", sseEvent("one") + "data: [DONE]\n", nullptr, QStringLiteral("one"), {}},
        // A done marker with a trailing blank is no marker.
        {"cut off", sseEvent("one") + "data: [DONE] \n" + sseEvent("two") + three, "text/event-stream",
         QStringLiteral("onetwothree"), QStringLiteral("The answer was cut off: the server ended it before it was complete."),
         OpenRouterService::incompleteAnswerCode},
        {"empty body", "", "text/event-stream", {}, QStringLiteral("The answer was cut off: the server ended it before it was complete."),
         OpenRouterService::incompleteAnswerCode},
        {"plain text", "Service is warming up, try later.\nSecond line\n", "text/plain", {},
         QStringLiteral("The server's answer is not an event stream: Service is warming up, try later."), -4},
        {"HTML page without content type", "<!DOCTYPE html>\n<html>data: x</html>", nullptr, {},
         QStringLiteral("The server's answer is not an event stream: <!DOCTYPE html>"), -4},
        // Invalid bytes become U+FFFD; the event and its neighbours are kept.
        {"invalid UTF-8", rawEvent("caf\xC3") + rawEvent("\xFF ok") + "data: [DONE]\n\n", "text/event-stream",
         QStringLiteral("caf\uFFFD\uFFFD ok"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CloudFixture fixture;
        if (c.contentType) {
            serveInPieces(fixture.server, c.body, 5, c.contentType);
        } else {
            // This row names no content type, so the body is set directly; set_content would ask
            // for one.
            fixture.server.post("/api/v1/chat/completions", [body = c.body](const httplib::Request&, httplib::Response& response) {
                response.body = body;
            });
        }
        auto& service = fixture.start();
        const StreamResult result = stream(service);
        // The text is checked for failing rows too, since what arrived before the failure stays
        // delivered. The cut off row delivers all of onetwothree and still fails, because neither
        // a finish reason nor an exact end marker came.
        EXPECT_EQ(result.text(), c.text);
        if (c.error.isEmpty()) {
            EXPECT_FALSE(result.error) << result.error->description().toStdString();
            EXPECT_FALSE(service.lastError());
        } else {
            ASSERT_TRUE(result.error);
            EXPECT_EQ(result.error->description(), c.error);
            EXPECT_EQ(result.error->code(), c.code);
            EXPECT_EQ(service.lastError(), c.error);
        }
        EXPECT_FALSE(service.isGenerating());
    }
}

TEST(OpenRouterChat, LongEventLinesArriveWholeAndOversizedOnesStopTheAnswer)
{
    // One event of several megabytes, sent in kilobyte pieces (each piece only adds to the line
    // the reader holds), and one past the reader's limit, which stops the answer with a clear
    // error instead of growing without end.
    const qsizetype limit = ServerSentEventLines::defaultMaximumLineBytes;
    // The limit applies to the whole line, not just the content. The middle row leaves 200 bytes
    // for the data prefix and the JSON around the content, while the last one is past the limit
    // with its content alone.
    struct Case {
        const char* name;
        qsizetype contentBytes;
        bool fails;
    } cases[] = {
        {"4 MB event", 4 << 20, false},
        {"just under the limit", limit - 200, false},
        {"past the limit", limit + 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CloudFixture fixture;
        // Megabytes made and sent by the server: a loaded machine can pause longer than the idle limit.
        fixture.chatTimeout = std::chrono::seconds(60);
        const std::string content(std::size_t(c.contentBytes), 'f');
        const std::string body = sseEvent(content) + "data: [DONE]\n\n";
        fixture.server.post("/api/v1/chat/completions", [body](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider("text/event-stream", [body](size_t offset, httplib::DataSink& sink) {
                if (offset >= body.size()) {
                    sink.done();
                    return true;
                }
                // Passing on the result of write ends the provider once the client has closed the
                // connection, which it does in the row that fails.
                return sink.write(body.data() + offset, std::min<size_t>(1024, body.size() - offset));
            });
        });
        auto& service = fixture.start();
        const StreamResult result = stream(service);
        if (c.fails) {
            // Nothing of an oversized event is handed on, not even its beginning, because a line
            // is decoded only when it is complete.
            EXPECT_TRUE(result.chunks.isEmpty());
            ASSERT_TRUE(result.error);
            EXPECT_EQ(result.error->description(),
                      QStringLiteral("The server sent an event larger than 8 MB; the answer was stopped."));
            EXPECT_EQ(service.lastError(), result.error->description());
        } else {
            ASSERT_FALSE(result.error) << result.error->description().toStdString();
            ASSERT_EQ(result.chunks.size(), 1);
            // The content is made of one ASCII letter, so the number of characters equals the
            // number of bytes and the two can be compared.
            EXPECT_EQ(result.chunks.first().size(), c.contentBytes);
        }
    }
}

TEST(OpenRouterChat, TheLineReaderLooksAtEachByteOnceAndKeepsNothingPastItsLimit)
{
    // The reader's own edge cases: breaks split between pieces, and the limit on a line that
    // keeps growing.
    ServerSentEventLines lines(16);
    // The reader holds abc back, because a CR at the end of a piece may be the first half of a CR
    // LF. The LF that opens the next piece then belongs to the same break and adds no empty line.
    EXPECT_TRUE(lines.feed("abc\r").isEmpty());
    EXPECT_EQ(lines.feed("\ndef"), QList<QByteArray>{"abc"});
    // def was left over from the previous piece and joins ghi. A CR alone ends a line as well, and
    // the empty line between the two CRs is not returned.
    EXPECT_EQ(lines.feed("ghi\r\rjkl\n"), (QList<QByteArray>{"defghi", "jkl"}));
    EXPECT_TRUE(lines.feed("0123456789").isEmpty());
    EXPECT_FALSE(lines.isOverLimit()) << "exactly 16 bytes is still allowed";
    // 10 bytes are held already and 6 more make 16, which just fits. The g that follows is the
    // 17th and goes over.
    EXPECT_TRUE(lines.feed("abcdef").isEmpty());
    EXPECT_FALSE(lines.isOverLimit());
    EXPECT_TRUE(lines.feed("g").isEmpty());
    EXPECT_TRUE(lines.isOverLimit());
    // Going over is final: a later line break does not bring the reader back, and finish() has no
    // remainder to hand out.
    EXPECT_TRUE(lines.feed("\nmore\n").isEmpty()) << "nothing is read past the limit";
    EXPECT_FALSE(lines.finish());
}

TEST(OpenRouterChat, WholeJsonAnswers)
{
    struct Case {
        const char* name;
        const char* body;
        QStringList chunks;
        bool fails;
    } cases[] = {
        {"content", R"({"id":"g","choices":[{"message":{"role":"assistant","content":"Whole answer"}}],"usage":{"total_tokens":3}})",
         {QStringLiteral("Whole answer")}, false},
        {"empty content", R"({"choices":[{"message":{"content":""}}]})", {}, false},
        {"no choices", R"({"id":"g"})", {}, false},
        {"undecodable", R"({"choices":[{"message":{"content":7}}]})", {}, true},
        {"not json", "<html>", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CloudFixture fixture;
        // The content type decides how the body is read: JSON is gathered whole and then decoded,
        // and the charset after the semicolon must not hide that. Pieces of 4 bytes make sure that
        // gathering really takes place.
        serveInPieces(fixture.server, c.body, 4, "application/json; charset=utf-8");
        auto& service = fixture.start();
        const StreamResult result = stream(service);
        // An empty content or a missing list of choices is a valid answer that delivers nothing.
        // Unlike an event stream, whole JSON needs no finish reason to count as complete.
        EXPECT_EQ(result.chunks, c.chunks);
        EXPECT_EQ(bool(result.error), c.fails);
        EXPECT_EQ(bool(service.lastError()), c.fails);
        if (c.fails) {
            EXPECT_EQ(result.error->description(), *service.lastError());
        }
    }
}

TEST(OpenRouterChat, LargeWholeAnswersArriveInSlicesAndOversizedOnesStopAtTheBound)
{
    // A whole answer of 5 MB: decoded off the main thread, handed on in slices that join up.
    {
        const std::string content(5 << 20, 'x');
        CloudFixture fixture;
        // Megabytes made and sent by the server: a loaded machine can pause longer than the idle limit.
        fixture.chatTimeout = std::chrono::seconds(60);
        serveInPieces(fixture.server, R"({"choices":[{"message":{"content":")" + content + R"("}}]})", 1 << 20,
                      "application/json");
        auto& service = fixture.start();
        const StreamResult result = stream(service);
        ASSERT_FALSE(result.error) << result.error->description().toStdString();
        EXPECT_EQ(result.text().size(), qsizetype(content.size()));
        // 5 << 20 is 5242880 characters and a slice holds 65536 at most, so at least 80 slices are
        // needed.
        EXPECT_GT(result.chunks.size(), 1);
        for (const QString& chunk : result.chunks)
            EXPECT_LE(chunk.size(), 64 * 1024);
    }
    // One of 200 MB: the transfer stops at 8 MB and says why, whatever the server goes on sending.
    CloudFixture fixture;
    // Megabytes made and sent by the server: a loaded machine can pause longer than the idle limit.
    fixture.chatTimeout = std::chrono::seconds(60);
    // The server's thread adds to the count while the test reads it, hence the atomic. The shared
    // pointer keeps it alive for a provider that is still running when the test moves on.
    auto produced = std::make_shared<std::atomic<size_t>>(0);
    fixture.server.post("/api/v1/chat/completions", [produced](const httplib::Request&, httplib::Response& response) {
        // Unlike the chunked answers, this one announces its full length of 209715200 bytes.
        const size_t total = size_t(200) << 20;
        response.set_content_provider(total, "application/json", [produced, total](size_t offset, size_t, httplib::DataSink& sink) {
            // The first piece opens the JSON and the resize fills it up with content to one
            // megabyte; later pieces are content only. The object is never closed, which does not
            // matter, as the transfer has to stop long before its end.
            std::string piece = offset == 0 ? std::string(R"({"choices":[{"message":{"content":")") : std::string();
            piece.resize(std::min<size_t>(1 << 20, total - offset), 'y');
            *produced += piece.size();
            // A failed write returns false and ends the provider, so the count stops growing once
            // the client has closed the connection.
            return sink.write(piece.data(), piece.size());
        });
    });
    auto& service = fixture.start();
    const StreamResult result = stream(service);
    ASSERT_TRUE(result.error);
    EXPECT_TRUE(result.chunks.isEmpty());
    EXPECT_EQ(result.error->description(), QStringLiteral("The server sent a whole answer larger than 8 MB; it was not read."));
    EXPECT_EQ(service.lastErrorText(), result.error->description());
    // Well short of the whole answer: what the sockets' buffers and a loaded machine's late abort
    // let through after the bound (up to about 80 MB seen beside thirty other tests).
    EXPECT_LT(produced->load(), size_t(160) << 20) << "the transfer went on after the bound";
}

TEST(OpenRouterChat, ACompressedWholeAnswerIsBoundedAsItExpands)
{
    // Repeated text compresses a thousandfold: the bound counts what the answer expands to.
    // Sent in pieces of a megabyte or of 32 (which the client receives at once, as a few
    // kilobytes that expand past the bound in one read).
    struct Case {
        const char* name;
        std::size_t contentBytes;
        std::size_t pieceBytes;
        bool isOverTheBound;
    } cases[] = {
        {"2 MB", std::size_t(2) << 20, std::size_t(1) << 20, false},
        {"7 MB at once", std::size_t(7) << 20, std::size_t(32) << 20, false},
        {"200 MB", std::size_t(200) << 20, std::size_t(1) << 20, true},
        {"200 MB, 32 MB at once", std::size_t(200) << 20, std::size_t(32) << 20, true},
    };
    // Prefix and suffix turn the filler into a complete answer, so the rows below the bound decode
    // to exactly their content.
    const std::string prefix = R"({"choices":[{"message":{"content":")";
    const std::string suffix = R"("}}]})";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CloudFixture fixture;
        // Megabytes made and sent by the server: a loaded machine can pause longer than the idle limit.
        fixture.chatTimeout = std::chrono::seconds(60);
        auto produced = std::make_shared<std::atomic<std::size_t>>(0);
        fixture.server.post("/api/v1/chat/completions", [&](const httplib::Request&, httplib::Response& response) {
            // The length given here is that of the expanded answer, both ends included. The
            // content comes piece by piece through the callback, so the test does not build 200 MB
            // in one string.
            serveGzip(response, "application/json; charset=utf-8", prefix.size() + c.contentBytes + suffix.size(),
                      [&](std::size_t offset, std::size_t size) { return filledPiece(prefix, 'y', c.contentBytes, suffix, offset, size); },
                      produced, c.pieceBytes);
        });
        auto& service = fixture.start();
        const StreamResult result = stream(service);
        ASSERT_EQ(fixture.server.requests().size(), 1u);
        // A server compresses only for a client that offers it, so without this header the rows
        // would not stand for a real exchange.
        EXPECT_NE(fixture.server.requests().front().header("Accept-Encoding").find("gzip"), std::string::npos);
        if (!c.isOverTheBound) {
            ASSERT_FALSE(result.error) << result.error->description().toStdString();
            // 7 MB stays below the bound of 8 MB even when it expands from a few kilobytes in one
            // read, so a sudden growth alone is no reason to refuse.
            EXPECT_EQ(result.text(), QString(qsizetype(c.contentBytes), u'y'));
            continue;
        }
        ASSERT_TRUE(result.error);
        EXPECT_TRUE(result.chunks.isEmpty());
        EXPECT_EQ(result.error->description(), QStringLiteral("The server sent a whole answer larger than 8 MB; it was not read."));
        EXPECT_EQ(service.lastErrorText(), result.error->description());
        EXPECT_LT(produced->load(), std::size_t(160) << 20) << "the transfer went on after the bound";
    }
}

TEST(OpenRouterChat, ACompressedAnswerThatCannotBeDecodedSaysSo)
{
    struct Case {
        const char* name;
        const char* encoding;
        const char* contentType;
        QString error;
    } cases[] = {
        {"damaged, whole", "gzip", "application/json; charset=utf-8",
         QStringLiteral("The server's compressed answer is damaged and could not be read.")},
        {"damaged, streamed", "deflate", "text/event-stream", QStringLiteral("The server's compressed answer is damaged and could not be read.")},
        {"an encoding not asked for", "br", "application/json; charset=utf-8",
         QStringLiteral("The server compressed its answer as \"br\", which cannot be read.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CloudFixture fixture;
        fixture.server.post("/api/v1/chat/completions", [&](const httplib::Request&, httplib::Response& response) {
            response.set_header("Content-Encoding", c.encoding);
            // A run of the letter x is neither gzip nor deflate data, so the body does not keep
            // what the header promises. In the br row the encoding's name is already enough for a
            // refusal, and the error quotes it.
            response.set_content(std::string(4096, 'x'), c.contentType);
        });
        auto& service = fixture.start();
        const StreamResult result = stream(service);
        ASSERT_TRUE(result.error);
        EXPECT_TRUE(result.chunks.isEmpty());
        EXPECT_EQ(result.error->description(), c.error);
    }
}

TEST(OpenRouterChat, HttpErrorsFailWithTheServiceText)
{
    // The page is longer than the 200 characters an error quotes, so the cut is put to the test,
    // and it contains a line break, which the expected text leaves out.
    const std::string html = "<html><head><title>502 Bad Gateway</title></head>\n<body>" + std::string(400, 'x') + "</body></html>";
    struct Case {
        const char* name;
        int status;
        std::string body;
        const char* contentType;
        QString error;
    } cases[] = {
        {"401 with message", 401, R"({"error":{"message":"Invalid key","code":401}})", "application/json",
         QStringLiteral("Invalid key")},
        {"502 with HTML", 502, html, "text/html",
         QStringLiteral("HTTP 502: ") + Text::graphemePrefix(QString::fromStdString(html).remove(u'\n'), 200)},
        {"201 counts as an error", 201, "", "text/plain", QStringLiteral("HTTP 201: ")},
        {"error without message", 429, R"({"error":{"code":429}})", "application/json",
         QStringLiteral(R"(HTTP 429: {"error":{"code":429}})")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CloudFixture fixture;
        fixture.server.post("/api/v1/chat/completions", [&](const httplib::Request&, httplib::Response& response) {
            response.status = c.status;
            response.set_content(c.body, c.contentType);
        });
        auto& service = fixture.start();
        const StreamResult result = stream(service);
        EXPECT_TRUE(result.chunks.isEmpty());
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->domain(), QStringLiteral("OpenRouter"));
        // The status becomes the code of the error, so a caller can tell 401 from 429 without
        // reading the text.
        EXPECT_EQ(result.error->code(), c.status);
        // A message in the error body is used alone. Without one the text is the status and the
        // start of the body, so the 429 row shows its JSON as sent, and the empty 201 body leaves
        // nothing after the colon and blank.
        EXPECT_EQ(result.error->description(), c.error);
        EXPECT_EQ(service.lastError(), c.error);
        EXPECT_FALSE(service.isGenerating());
    }
}

TEST(OpenRouterChat, ErrorEventInsideTheStreamFails)
{
    CloudFixture fixture;
    std::string body = sseEvent("partial ");
    // The event carries an error and a choice at the same time. The error has to win, or its empty
    // content would be skipped like an ordinary event.
    body += R"(data: {"id":"g","error":{"code":502,"message":"Provider returned error"},"choices":[{"delta":{"content":""},"finish_reason":"error"}]})";
    body += "\n\n" + sseEvent("never") + "data: [DONE]\n\n";
    serveInPieces(fixture.server, body, 9);
    auto& service = fixture.start();
    const StreamResult result = stream(service);
    // The chunk from before the error stays delivered. The event after it is not, although the
    // server sends it in the same body.
    EXPECT_EQ(result.chunks, QStringList{QStringLiteral("partial ")});
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->description(), QStringLiteral("Provider returned error"));
    EXPECT_EQ(service.lastError(), QStringLiteral("Provider returned error"));
}

TEST(OpenRouterChat, BrokenConnectionAfterTheAnswerBeganFails)
{
    CloudFixture fixture;
    fixture.server.post("/api/v1/chat/completions", [](const httplib::Request&, httplib::Response& response) {
        // Promises more than it sends, then drops the connection.
        response.set_content_provider(100000, "text/event-stream", [](size_t offset, size_t, httplib::DataSink& sink) {
            // A second call means the first event is out. Returning false makes the server drop
            // the connection with most of the announced 100000 bytes unsent, which the client has
            // to tell from a normal end.
            if (offset > 0)
                return false;
            const std::string first = sseEvent("cut ");
            sink.write(first.data(), first.size());
            return true;
        });
    });
    auto& service = fixture.start();
    const StreamResult result = stream(service);
    EXPECT_EQ(result.chunks, QStringList{QStringLiteral("cut ")});
    ASSERT_TRUE(result.error);
    EXPECT_FALSE(result.error->description().isEmpty());
    EXPECT_EQ(service.lastError(), result.error->description());
}

TEST(OpenRouterChat, IdleServerTimesOut)
{
    CloudFixture fixture;
    // The test sets this flag to let the server's thread go. It is shared and atomic because the
    // provider checks it on that thread.
    auto release = std::make_shared<std::atomic<bool>>(false);
    fixture.server.post("/api/v1/chat/completions", [release](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("text/event-stream", [release](size_t offset, httplib::DataSink& sink) {
            if (offset == 0) {
                const std::string first = sseEvent("slow ");
                sink.write(first.data(), first.size());
                return true;
            }
            // Stays silent for at most 400 x 10 ms = 4 s. The client's idle limit has to run out
            // within that time, or the false returned here would close the connection and give a
            // different error.
            for (int i = 0; i < 400 && !*release; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return false;
        });
    });
    auto& service = fixture.start();
    const StreamResult result = stream(service);
    *release = true;
    // The event sent before the silence is kept, so a time-out in mid-answer does not take back
    // what was delivered.
    EXPECT_EQ(result.chunks, QStringList{QStringLiteral("slow ")});
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->description(), QStringLiteral("The request timed out."));
    EXPECT_EQ(service.lastError(), QStringLiteral("The request timed out."));
    EXPECT_FALSE(service.isGenerating());
}

TEST(OpenRouterChat, CancellingStopsTheTransfer)
{
    CloudFixture fixture;
    auto produced = std::make_shared<std::atomic<int>>(0);
    auto disconnected = std::make_shared<std::atomic<bool>>(false);
    fixture.server.post("/api/v1/chat/completions", [produced, disconnected](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("text/event-stream", [produced, disconnected](size_t, httplib::DataSink& sink) {
            // The closed connection can show up here, before an event is made, or in the write
            // below, when it closes during the pause. Both set the flag the test waits for.
            if (!sink.is_writable()) {
                *disconnected = true;
                return false;
            }
            const std::string event = sseEvent("tick ");
            ++*produced;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (!sink.write(event.data(), event.size())) {
                *disconnected = true;
                return false;
            }
            // An upper bound for a client that does not hang up: 500 events with pauses of 20 ms
            // take about 10 s.
            return *produced < 500;
        });
    });
    auto& service = fixture.start();
    CancellationToken cancel;
    StreamResult result;
    runToEnd(service.streamChatCompletion(
        {{LMMessage::Role::user, QStringLiteral("Hi")}}, QStringLiteral("m"), std::nullopt,
        [&](const QString& chunk) {
            result.chunks.append(chunk);
            // The cancellation comes from inside the handler, while the service is still
            // delivering, so the service has to cope with it in the middle of its own loop.
            if (result.chunks.size() == 3)
                cancel.cancel();
        },
        cancel));
    EXPECT_GE(result.chunks.size(), 3);
    // Events that are already received may still be delivered after the third, so the bound is
    // loose. All 500 would arrive if the cancellation had no effect.
    EXPECT_LT(result.chunks.size(), 20);
    EXPECT_FALSE(service.isGenerating());
    // Stopping an answer is the user's choice and not a failure, so no error text is left behind.
    EXPECT_FALSE(service.lastError());
    // The server's thread sees the closed connection once it runs, later on a loaded machine.
    for (int i = 0; i < 2000 && !*disconnected; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(*disconnected);
    // Far fewer than 500 events were made, so the server stopped because the connection closed and
    // not because it had run out.
    EXPECT_LT(*produced, 100);
}

TEST(OpenRouterChat, KeyNeverFollowsARedirectToAnotherHost)
{
    CloudFixture fixture;
    // A second server that records what reaches it, so the test can look at the headers themselves
    // and not just at the client's result.
    LocalHttpServer elsewhere;
    elsewhere.post("/steal", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("data: [DONE]\n\n", "text/event-stream");
    });
    elsewhere.start();
    // "localhost" is another origin than "127.0.0.1" for the client.
    const std::string target = QStringLiteral("http://localhost:%1/steal").arg(elsewhere.port()).toStdString();
    fixture.server.post("/api/v1/chat/completions", [target](const httplib::Request&, httplib::Response& response) {
        // Status 307 asks for the same method and body at the new address, so a client that
        // followed it would repeat the whole POST there.
        response.status = 307;
        response.set_header("Location", target);
    });
    auto& service = fixture.start(QStringLiteral("sk-secret"));
    const StreamResult result = stream(service);
    EXPECT_TRUE(result.error);
    // The check holds when no request arrived at all and also when one arrived without the key:
    // what counts is that the key stays with its own host.
    for (const auto& request : elsewhere.requests())
        EXPECT_EQ(request.header("Authorization").find("sk-secret"), std::string::npos);
    elsewhere.stop();
}
