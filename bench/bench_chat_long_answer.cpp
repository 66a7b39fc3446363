// A cloud answer of 32 MB without a single break (hex digits, as a model that loops on a hash
// sends it) streamed into the Chat page from a real HTTP server on 127.0.0.1, through the cloud
// client, the model service and the chat's conversation into the page's bubbles (the QML view
// laid out and drawn offscreen); then the page built anew, reading the stored conversation back.
// Prints the longest main-thread stall of each phase (goal: at most 100 ms), measured as the
// longest gap between the turns of a 1 ms timer, and how long each phase took. Also prints the
// time the event-stream reader takes for one event of almost 8 MB sent in 1 KB pieces.
//
// `--quick` streams 2 MB (the test suite runs it that way, so that the benchmark keeps working).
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
#include <memory>
#include <thread>

Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_AIPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ModelsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ChatPlugin)

using namespace tanvo;

namespace {

// The longest time the main thread did not come back to its event loop while it is watched.
class StallMonitor {
public:
    StallMonitor()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_sinceTick.restart());
        });
    }
    void start()
    {
        m_longest = 0;
        m_sinceTick.start();
        m_timer.start();
    }
    // The longest gap in milliseconds, the one that is running included.
    qint64 stop()
    {
        m_timer.stop();
        return std::max(m_longest, m_sinceTick.elapsed());
    }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longest = 0;
};

// Runs the event loop until `done` holds or `timeoutMs` passed.
bool runUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void runFor(int milliseconds)
{
    runUntil([] { return false; }, milliseconds);
}

// The answer as the cloud service streams it: `pieceSize` characters per event, then the end.
std::string eventStream(std::size_t answerBytes, std::size_t pieceSize)
{
    std::string body;
    body.reserve(answerBytes + answerBytes / pieceSize * 64 + 64);
    const char* digits = "0123456789abcdef";
    std::string piece(pieceSize, '0');
    for (std::size_t sent = 0; sent < answerBytes; sent += pieceSize) {
        for (std::size_t i = 0; i < pieceSize; ++i)
            piece[i] = digits[(sent + i * 7) % 16];
        body += R"(data: {"choices":[{"delta":{"content":")" + piece + "\"},\"finish_reason\":null}]}\n\n";
    }
    body += R"(data: {"choices":[{"delta":{},"finish_reason":"stop"}]})" "\n\ndata: [DONE]\n\n";
    return body;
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

}  // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString runtime = home.path() + QStringLiteral("/run");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    // A widgets application, as the application itself runs.
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tanvo"));

    const std::size_t answerBytes = std::size_t(quick ? 2 : 32) << 20;
    const std::string body = eventStream(answerBytes, 256);

    httplib::Server server;
    server.set_keep_alive_max_count(1);
    server.Post("/api/v1/chat/completions", [&body](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("text/event-stream", [&body](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= body.size()) {
                sink.done();
                return true;
            }
            return sink.write(body.data() + offset, std::min<std::size_t>(16 * 1024, body.size() - offset));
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
    {
        Page page = openPage(engine);
        runUntil([&] { return page.viewModel() && page.viewModel()->appeared(); }, 10000);
        runFor(300);
        if (!mlx.shouldRouteToOpenRouter()) {
            std::printf("the answer would not come from the cloud model\n");
            return 1;
        }
        ChatConversation* conversation = page.viewModel()->conversation();
        QElapsedTimer clock;
        clock.start();
        monitor.start();
        conversation->submitText(QStringLiteral("Print the hash again"));
        const bool ended = runUntil([&] { return !conversation->isBusy(); }, quick ? 120000 : 900000);
        runFor(500);
        const qint64 streamingStall = monitor.stop();
        const qint64 streamingMs = clock.elapsed();
        const QString answer = conversation->messageList().isEmpty() ? QString() : conversation->messageList().last().content;
        std::printf("%.0f MB unbroken answer streamed into the chat in %.1f s: longest main-thread stall %lld ms (goal <= 100 ms)%s\n",
                    double(answerBytes) / (1 << 20), double(streamingMs) / 1000, qint64(streamingStall),
                    ended && answer.size() == qsizetype(answerBytes) ? "" : "  [the answer did not arrive whole]");
        if (!ended || answer.size() != qsizetype(answerBytes))
            exitCode = 1;
    }

    {
        QElapsedTimer clock;
        clock.start();
        monitor.start();
        Page page = openPage(engine);
        const bool shown = runUntil([&] {
            return page.viewModel() && page.viewModel()->appeared() && page.viewModel()->conversation()->messageList().size() == 2;
        }, 60000);
        runFor(1000);
        const qint64 reopeningStall = monitor.stop();
        std::printf("the chat reopened with that answer in %.1f s: longest main-thread stall %lld ms (goal <= 100 ms)%s\n",
                    double(clock.elapsed()) / 1000, qint64(reopeningStall), shown ? "" : "  [the answer was not shown]");
        if (!shown)
            exitCode = 1;
    }

    const qsizetype lineBytes = ServerSentEventLines::defaultMaximumLineBytes - 1024;
    std::printf("one event of %.1f MB read in 1 KB pieces: %.1f ms\n", double(lineBytes) / (1 << 20), readerMilliseconds(lineBytes));

    ChatServices::setSharedForTesting(nullptr);
    DataController::setSharedForTesting(nullptr);
    UserDefaults::setStandardForTesting(nullptr);
    server.stop();
    serving.join();
    return exitCode;
}
