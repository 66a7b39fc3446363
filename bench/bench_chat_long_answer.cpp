// Hostile answers streamed into the Chat page from a real HTTP server on 127.0.0.1, through the
// cloud client, the model service and the chat's conversation into the page's bubbles (the QML
// view laid out and drawn offscreen); after each, the page built anew, reading the stored
// conversation back. The answers: 32 MB without a single break (hex digits, as a model that
// loops on a hash sends it); 300,000 joined emoji (a family of four each, what the colour emoji
// font composes slowest); Markdown tables of 400 and 900 rows and one of 3,000 columns; tables
// whose cells are 10,000 nested emphasis marks each, 10,000 combining marks on one letter each,
// and 1 MB each (three
// such answers one after the other); a long answer stopped half-way; and a whole (not streamed)
// JSON answer of 200 MB. Prints the longest main-thread stall of each phase (goal: at most
// 100 ms), measured as the longest gap between the turns of a 1 ms timer, how long each phase
// took, and the process's resident memory once both pages of the answer are closed (what an
// answer leaves behind shows as growth from one answer to the next); after a stopped answer, also whether
// the list shows blank space under its last message. Also prints the time the event-stream
// reader takes for one event of almost 8 MB sent in 1 KB pieces.
//
// `--quick` makes every answer small (the test suite runs it that way, so that the benchmark
// keeps working); `--only NAME` runs the answers whose name contains NAME.
#include "StallBench.h"

#include "ai/MLXService.h"
#include "ai/OpenRouterService.h"
#include "ai/ServerSentEvents.h"
#include "analysis/MeetingIntelligenceService.h"
#include "integrations/search/MacPDFIndexService.h"
#include "platform/AppNotificationCenter.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"
#include "store/DataController.h"
#include "store/SentenceEmbedder.h"
#include "store/VectorDBService.h"
#include "views/chat/ChatConversation.h"
#include "views/chat/ChatServices.h"
#include "views/chat/MacChatViewModel.h"

#include <httplib.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_AIPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ModelsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ChatPlugin)

using namespace tanvo;
using namespace tanvo::bench;

namespace {

// `answer` as the cloud service streams it: about `pieceSize` bytes per event (never cutting a
// UTF-8 character), then the end. The answer holds nothing JSON must escape but line feeds.
std::string eventStream(const std::string& answer, std::size_t pieceSize)
{
    std::string body;
    body.reserve(answer.size() + answer.size() / pieceSize * 80 + 64);
    for (std::size_t sent = 0; sent < answer.size();) {
        std::size_t end = std::min(answer.size(), sent + pieceSize);
        while (end < answer.size() && (uchar(answer[end]) & 0xC0) == 0x80)
            ++end;
        std::string piece = answer.substr(sent, end - sent);
        for (std::size_t at = 0; (at = piece.find('\n', at)) != std::string::npos; at += 2)
            piece.replace(at, 1, "\\n");
        body += R"(data: {"choices":[{"delta":{"content":")" + piece + "\"},\"finish_reason\":null}]}\n\n";
        sent = end;
    }
    body += R"(data: {"choices":[{"delta":{},"finish_reason":"stop"}]})" "\n\ndata: [DONE]\n\n";
    return body;
}

std::string hexAnswer(std::size_t bytes)
{
    const char* digits = "0123456789abcdef";
    std::string answer(bytes, '0');
    for (std::size_t i = 0; i < bytes; ++i)
        answer[i] = digits[(i * 7) % 16];
    return answer;
}

// Families of four (man, woman, girl, boy joined by zero-width joiners), 25 bytes of UTF-8 each.
std::string emojiAnswer(std::size_t count)
{
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7\xE2\x80\x8D\xF0\x9F\x91\xA6";
    std::string answer;
    answer.reserve(count * family.size());
    for (std::size_t i = 0; i < count; ++i)
        answer += family;
    return answer;
}

// A table of `rows` rows under a header of `columns` columns, the cells `cell(row, column)`.
std::string tableAnswer(int rows, int columns, const std::function<std::string(int, int)>& cell)
{
    std::string answer = "Here is the table:\n\n|";
    for (int column = 0; column < columns; ++column)
        answer += " H" + std::to_string(column) + " |";
    answer += "\n|";
    for (int column = 0; column < columns; ++column)
        answer += "---|";
    answer += "\n";
    for (int row = 0; row < rows; ++row) {
        answer += "|";
        for (int column = 0; column < columns; ++column)
            answer += " " + cell(row, column) + " |";
        answer += "\n";
    }
    return answer;
}

std::string tableAnswer(int rows, int columns)
{
    return tableAnswer(rows, columns, [](int row, int column) { return "r" + std::to_string(row) + "c" + std::to_string(column); });
}

std::string nestedMarks(int marks)
{
    return std::string(std::size_t(marks), '*') + "deep" + std::string(std::size_t(marks), '*');
}

// The process's resident memory in MB.
double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    return -1;
}

// A long answer of many paragraphs, as a model writes one.
std::string proseAnswer(int paragraphs)
{
    std::string answer;
    for (int i = 0; i < paragraphs; ++i)
        answer += "## Part " + std::to_string(i) + "\n\nThe team reviewed the budget, the launch plan and the hiring for the "
                  "next quarter, and agreed to follow up with the customer about the contract.\n\n";
    return answer;
}

// The whole answer as one JSON body, as a service that ignores "stream" sends it.
std::string wholeAnswer(std::size_t bytes)
{
    return R"({"id":"g","choices":[{"message":{"role":"assistant","content":")" + hexAnswer(bytes) + R"("}}]})";
}

double readerMilliseconds(qsizetype lineBytes)
{
    ServerSentEventLines lines;
    const QByteArray piece(1024, 'a');
    QElapsedTimer clock;
    clock.start();
    qsizetype fed = 0;
    while (fed < lineBytes) {
        lines.feed(piece);
        fed += piece.size();
    }
    const QList<QByteArray> done = lines.feed("\n");
    const double elapsed = double(clock.nsecsElapsed()) / 1e6;
    if (done.size() != 1 || lines.isOverLimit())
        std::printf("the reader lost the line\n");
    return elapsed;
}

struct Page {
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QQuickItem> view;

    MacChatViewModel* viewModel() const { return qvariant_cast<MacChatViewModel*>(view->property("viewModel")); }
};

Page openPage(QQmlEngine& engine)
{
    Page page;
    page.window = std::make_unique<QQuickWindow>();
    page.window->resize(1000, 760);
    QQmlComponent component(&engine);
    component.setData("import Tanvo.Views.Chat\nMacChatView {}", QUrl(QStringLiteral("qrc:/bench/ChatPage.qml")));
    page.view.reset(qobject_cast<QQuickItem*>(component.create()));
    if (!page.view) {
        std::printf("the chat page did not load: %s\n", qPrintable(component.errorString()));
        std::exit(1);
    }
    page.view->setParentItem(page.window->contentItem());
    page.view->setSize(QSizeF(1000, 760));
    page.window->show();
    return page;
}

// What the stand-in cloud service answers now.
struct Served {
    std::mutex mutex;
    std::shared_ptr<const std::string> body;
    std::string contentType;
    // Sent a piece every 20 ms instead of as fast as the connection takes it, so that an answer
    // can be stopped while it streams.
    bool paced = false;
};

struct Case {
    std::string name;
    std::string answer;       // the text that should arrive (empty: not checked)
    std::string body;         // what the server sends
    std::string contentType;
    bool stopsHalfWay = false;
};

QQuickItem* findItem(QQuickItem* root, const char* name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == QLatin1String(name))
        return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// How far the message list shows empty space under its content (0: none).
double blankBelow(QQuickItem* view)
{
    QQuickItem* list = findItem(view, "chatMessageList");
    if (!list)
        return -1;
    // A list shorter than its view shows its content from the top: the space under it is not
    // blank space of a list scrolled past its end.
    const double originY = list->property("originY").toDouble();
    const double lowestContentY = std::max(originY - list->property("topMargin").toDouble(),
                                           originY + list->property("contentHeight").toDouble()
                                               + list->property("bottomMargin").toDouble() - list->height());
    return std::max(0.0, list->property("contentY").toDouble() - lowestContentY);
}

}  // namespace

int main(int argc, char** argv)
{
    bool quick = false;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            quick = true;
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            only = argv[++i];
    }
    QTemporaryDir home;
    usePrivateHome(home.path());
    // A widgets application, as the application itself runs.
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tanvo"));

    std::vector<Case> cases;
    const auto streamed = [&](std::string name, std::string answer, std::size_t pieceSize) {
        Case c{std::move(name), std::move(answer), {}, "text/event-stream"};
        c.body = eventStream(c.answer, pieceSize);
        cases.push_back(std::move(c));
    };
    streamed(std::to_string(quick ? 2 : 32) + " MB unbroken answer", hexAnswer(std::size_t(quick ? 2 : 32) << 20), 256);
    streamed(std::to_string(quick ? 30000 : 300000) + " joined emoji", emojiAnswer(quick ? 30000 : 300000), 250);
    streamed("400-row table", tableAnswer(400, 3), 64);
    streamed("900-row table", tableAnswer(900, 3), 64);
    streamed("3,000-column table", tableAnswer(quick ? 5 : 20, 3000), 256);
    const auto everyCell = [](const std::string& cell) { return [cell](int, int) { return cell; }; };
    streamed("table of 10,000-mark cells", tableAnswer(4, 3, everyCell(nestedMarks(quick ? 1000 : 10000))), 256);
    {
        // U+0301 COMBINING ACUTE ACCENT, all on the one letter.
        std::string marks = "a";
        for (int i = 0; i < (quick ? 1000 : 10000); ++i)
            marks += "\xCC\x81";
        streamed("table of 10,000-accent cells", tableAnswer(4, 3, everyCell(marks)), 256);
    }
    for (const char* nth : {"1st", "2nd", "3rd"}) {
        const std::size_t cellBytes = std::size_t(quick ? 64 : 1024) << 10;
        streamed(std::string("table of ") + (quick ? "64 KB" : "1 MB") + " cells, " + nth, tableAnswer(2, 2, everyCell(std::string(cellBytes, 'z'))),
                 quick ? 256 : 4096);
    }
    {
        Case stopped{"long answer stopped half-way", {}, {}, "text/event-stream", true};
        stopped.body = eventStream(proseAnswer(quick ? 400 : 4000), 64);
        cases.push_back(std::move(stopped));
    }
    {
        const std::size_t bytes = std::size_t(quick ? 4 : 200) << 20;
        Case whole{std::to_string(bytes >> 20) + " MB whole JSON answer", {}, wholeAnswer(bytes), "application/json"};
        cases.push_back(std::move(whole));
    }

    Served served;
    httplib::Server server;
    server.set_keep_alive_max_count(1);
    server.Post("/api/v1/chat/completions", [&served](const httplib::Request&, httplib::Response& response) {
        std::shared_ptr<const std::string> body;
        std::string contentType;
        bool paced = false;
        {
            std::lock_guard lock(served.mutex);
            body = served.body;
            contentType = served.contentType;
            paced = served.paced;
        }
        response.set_chunked_content_provider(contentType, [body, paced](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= body->size()) {
                sink.done();
                return true;
            }
            if (paced && offset > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return sink.write(body->data() + offset, std::min<std::size_t>(16 * 1024, body->size() - offset));
        });
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&server] { server.listen_after_bind(); });

    UserDefaults defaults(home.path() + QStringLiteral("/defaults.sqlite"));
    UserDefaults::setStandardForTesting(&defaults);
    defaults.setValue(QString::fromLatin1(DataController::syncEnabledKey), false);
    defaults.setValue(OpenRouterService::baseAddressKey, QStringLiteral("http://127.0.0.1:%1").arg(port));
    const QList<OpenRouterModel> models{{QStringLiteral("bench/model"), QStringLiteral("Bench model")}};
    defaults.setValue(OpenRouterService::cachedModelsKey, encodeOpenRouterModels(models));
    DataController store(home.path() + QStringLiteral("/Mosswick.store"), applicationStoreSchema(), defaults);
    DataController::setSharedForTesting(&store);

    Keychain keychain(QStringLiteral("TanvoBench-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    OpenRouterService cloud(defaults, keychain);
    cloud.setApiKey(QStringLiteral("sk-bench"));
    cloud.importModels(models);
    cloud.setDefaultModelID(models.first().id);
    MLXService mlx(defaults, cloud, nullptr);
    VectorDBService vectors(std::make_shared<SentenceEmbedder>(), [&store]() -> DataContext& { return store.mainContext(); });
    MeetingIntelligenceService intelligence(mlx, vectors);
    intelligence.setModelContext(&store.mainContext());
    MacPDFIndexService documents([&vectors]() -> VectorDBService& { return vectors; }, [&defaults]() -> UserDefaults& { return defaults; },
                                 home.path() + QStringLiteral("/documents"));
    AppNotificationCenter notifications;
    const ChatServices services{&store.mainContext(), &defaults, &mlx, &cloud, &intelligence, &notifications, &documents, &vectors};
    ChatServices::setSharedForTesting(&services);

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    StallMonitor monitor;
    int exitCode = 0;
    std::printf("%-34s %12s %14s %12s %14s %12s\n", "answer", "streamed in", "longest stall", "reopened in", "longest stall", "memory");
    for (const Case& c : cases) {
        if (!only.empty() && c.name.find(only) == std::string::npos)
            continue;
        {
            std::lock_guard lock(served.mutex);
            served.body = std::make_shared<const std::string>(c.body);
            served.contentType = c.contentType;
            served.paced = c.stopsHalfWay;
        }
        qint64 streamingStall = 0;
        qint64 streamingMs = 0;
        bool arrived = false;
        double blank = 0;
        double streamingBlank = 0;
        {
            Page page = openPage(engine);
            runUntil([&] { return page.viewModel() && page.viewModel()->appeared(); }, 10000);
            page.viewModel()->startNewChat();
            runFor(300);
            if (!mlx.shouldRouteToOpenRouter()) {
                std::printf("the answer would not come from the cloud model\n");
                return 1;
            }
            ChatConversation* conversation = page.viewModel()->conversation();
            QElapsedTimer clock;
            clock.start();
            monitor.start();
            conversation->submitText(QStringLiteral("Answer again"));
            if (c.stopsHalfWay) {
                runUntil([&] { return conversation->streamedResponse().size() > qsizetype(c.body.size() / 8) || !conversation->isBusy(); },
                         120000);
                if (!conversation->isBusy())
                    std::printf("(the answer ended before it could be stopped) ");
                conversation->stop();
            }
            const bool ended = runUntil([&] {
                streamingBlank = std::max(streamingBlank, blankBelow(page.view.get()));
                return !conversation->isBusy();
            }, quick ? 120000 : 900000);
            runFor(500);
            streamingStall = monitor.stop();
            streamingMs = clock.elapsed();
            const QString answer = conversation->messageList().size() == 2 ? conversation->messageList().last().content : QString();
            arrived = ended && (c.answer.empty() ? !answer.isEmpty() : answer == QString::fromStdString(c.answer));
            blank = blankBelow(page.view.get());
        }
        QElapsedTimer clock;
        clock.start();
        qint64 reopeningStall = 0;
        qint64 reopeningMs = 0;
        bool shown = false;
        {
            monitor.start();
            Page page = openPage(engine);
            shown = runUntil([&] {
                return page.viewModel() && page.viewModel()->appeared() && page.viewModel()->conversation()->messageList().size() == 2;
            }, 60000);
            runFor(1000);
            reopeningStall = monitor.stop();
            reopeningMs = clock.elapsed();
        }
        // What the closed pages leave once their items are deleted.
        runFor(300);
        std::printf("%-34s %10.1f s %11lld ms %10.1f s %11lld ms %9.0f MB%s%s", c.name.c_str(), double(streamingMs) / 1000,
                    qint64(streamingStall), double(reopeningMs) / 1000, qint64(reopeningStall), residentMegabytes(),
                    arrived ? "" : "  [the answer did not arrive as sent]", shown ? "" : "  [the answer was not shown]");
        if (c.stopsHalfWay || blank > 0 || streamingBlank > 0)
            std::printf("  (blank space under the last message: %.0f px, at most %.0f px while it streamed)", blank, streamingBlank);
        std::printf("\n");
        std::fflush(stdout);
        if (!arrived || !shown)
            exitCode = 1;
    }
    std::printf("(goal: every stall <= 100 ms)\n");

    const qsizetype lineBytes = ServerSentEventLines::defaultMaximumLineBytes - 1024;
    std::printf("one event of %.1f MB read in 1 KB pieces: %.1f ms\n", double(lineBytes) / (1 << 20), readerMilliseconds(lineBytes));

    ChatServices::setSharedForTesting(nullptr);
    DataController::setSharedForTesting(nullptr);
    UserDefaults::setStandardForTesting(nullptr);
    server.stop();
    serving.join();
    return exitCode;
}
