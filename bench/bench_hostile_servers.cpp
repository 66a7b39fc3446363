// Hostile servers on 127.0.0.1 against the update check and the model hub client: an update
// manifest that never ends, an update archive announcing a Content-Length of 10 GB, a real
// archive of 256 MB streamed to its file (to see the bounded pipeline at work), and a hub listing
// of 100,000 files. For each it prints the longest main-thread stall (goal: at most 100 ms),
// measured as the longest gap between the turns of a 1 ms timer, the peak growth of the
// process's resident memory over the phase (sampled every 2 ms on a thread of its own), how long
// the phase took, how much the server managed to send, and how the client ended it.
//
// `--quick` makes the streamed archive 16 MB (the test suite runs it that way, so that the
// benchmark keeps working).
#include "StallBench.h"

#include "ai/HubDownloader.h"
#include "ai/ModelCatalogue.h"
#include "integrations/UpdateService.h"
#include "platform/UserDefaults.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include <unistd.h>

using namespace tanvo;

namespace {

using bench::residentBytes;

// The largest growth of the resident memory over its value at the start, while it runs.
class MemoryPeak {
public:
    MemoryPeak() : m_start(residentBytes()), m_peak(m_start)
    {
        m_thread = std::thread([this] {
            while (!m_stop) {
                const qint64 now = residentBytes();
                qint64 peak = m_peak;
                while (now > peak && !m_peak.compare_exchange_weak(peak, now)) {
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~MemoryPeak() { stop(); }
    double stop()
    {
        if (m_thread.joinable()) {
            m_stop = true;
            m_thread.join();
        }
        return double(m_peak - m_start) / 1e6;
    }

private:
    qint64 m_start;
    std::atomic<qint64> m_peak;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

// A 1 MB block of pseudo-random bytes; the streamed archive repeats it.
const std::string& block()
{
    static const std::string bytes = [] {
        std::string data(1 << 20, '\0');
        quint32 state = 7;
        for (char& byte : data) {
            state = state * 1664525u + 1013904223u;
            byte = char(state >> 24);
        }
        return data;
    }();
    return bytes;
}

// The server compresses JSON (brotli at its highest level) for a client that accepts it, which
// takes it seconds for megabytes; the bodies are served under a type it leaves alone, so that the
// figures are the client's.
constexpr const char* unpacked = "application/octet-stream";

struct Server {
    httplib::Server http;
    std::thread thread;
    int port = 0;
    std::atomic<size_t> sent = 0;
    std::string manifest;
    size_t archiveBytes = 0;
    bool announceTenGigabytes = false;
    std::string listing;

    Server()
    {
        http.Get("/update.json", [this](const httplib::Request&, httplib::Response& response) {
            if (!manifest.empty()) {
                response.set_content(manifest, "application/json");
                return;
            }
            response.set_chunked_content_provider(unpacked, [this](size_t offset, httplib::DataSink& sink) {
                const std::string opening = R"({"releaseNotes":")";
                const std::string& piece = offset == 0 ? opening : block();
                if (!sink.write(piece.data(), piece.size()))
                    return false;
                sent += piece.size();
                return sent < (size_t(4) << 30);
            });
        });
        http.Get("/archive.tar.gz", [this](const httplib::Request&, httplib::Response& response) {
            const size_t length = announceTenGigabytes ? size_t(10'000'000'000) : archiveBytes;
            response.set_content_provider(length, "application/gzip", [this, length](size_t offset, size_t, httplib::DataSink& sink) {
                const size_t size = std::min(block().size(), length - offset);
                if (!sink.write(block().data(), size))
                    return false;
                sent += size;
                return true;
            });
        });
        http.Get(R"(/api/models/([^/]+)/([^/]+)/tree/main)", [this](const httplib::Request&, httplib::Response& response) {
            sent += listing.size();
            response.set_content(listing, unpacked);
        });
        port = http.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { http.listen_after_bind(); });
        while (!http.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Server()
    {
        http.stop();
        thread.join();
    }
    QString address(const char* path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(QLatin1String(path)); }
};

struct Phase {
    bench::StallMonitor stalls;
    MemoryPeak memory;
    QElapsedTimer clock;
    Phase()
    {
        clock.start();
        stalls.start();
    }
    void print(const char* name, const Server& server, const QString& outcome)
    {
        const qint64 stall = stalls.stop();
        const double grown = memory.stop();
        std::printf("%-34s longest stall %5lld ms   memory +%7.1f MB   %6.2f s   server sent %8.1f MB\n      → %s\n", name,
                    stall, grown, double(clock.elapsed()) / 1000.0, double(server.sent) / 1e6, qPrintable(outcome));
        std::fflush(stdout);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    bool quick = false;
    for (int i = 1; i < argc; ++i)
        quick = quick || std::strcmp(argv[i], "--quick") == 0;
    QTemporaryDir home;
    bench::usePrivateHome(home.path());
    QCoreApplication application(argc, argv);

    UserDefaults defaults(home.path() + QStringLiteral("/defaults.sqlite"));
    Server server;
    defaults.setValue(QString::fromLatin1(UpdateService::manifestAddressKey), server.address("/update.json"));
    UpdateService::Configuration configuration;
    configuration.settings = &defaults;
    configuration.downloadFolder = home.path() + QStringLiteral("/Updates");
    configuration.currentVersion = QStringLiteral("1.0");
    configuration.currentBuild = QStringLiteral("100");
    configuration.systemVersion = QStringLiteral("12");
    configuration.allowInsecureLoopbackForTesting = true;

    {
        Phase phase;
        UpdateService service(configuration);
        QCoro::waitFor(service.fetchManifest());
        phase.print("manifest that never ends", server, service.checkErrorMessage());
    }

    const auto manifest = [&](const QByteArray& digest) {
        return UpdateManifest{QStringLiteral("2.0"), 200, server.address("/archive.tar.gz"), QString(), QString(),
                              QString::fromLatin1(digest.toHex())}
            .encode()
            .toStdString();
    };
    {
        server.sent = 0;
        server.announceTenGigabytes = true;
        server.manifest = manifest("00");
        Phase phase;
        UpdateService service(configuration);
        QCoro::waitFor(service.fetchManifest());
        bench::runUntil([&] { return !service.isDownloading(); }, 120'000);
        phase.print("archive announcing 10 GB", server, service.errorMessageText());
    }
    {
        server.sent = 0;
        server.announceTenGigabytes = false;
        server.archiveBytes = size_t(quick ? 16 : 256) << 20;
        QCryptographicHash digest(QCryptographicHash::Sha256);
        for (size_t done = 0; done < server.archiveBytes; done += block().size())
            digest.addData(QByteArrayView(block().data(), qsizetype(block().size())));
        server.manifest = manifest(digest.result());
        const std::string name = "archive of " + std::to_string(server.archiveBytes >> 20) + " MB streamed";
        Phase phase;
        UpdateService service(configuration);
        QCoro::waitFor(service.fetchManifest());
        bench::runUntil([&] { return !service.isDownloading(); }, 600'000);
        phase.print(name.c_str(), server, service.isReadyToInstall() ? QStringLiteral("verified, ready to install")
                                                                     : service.errorMessageText());
    }
    {
        server.sent = 0;
        // Made before the phase: its memory is the server's, not the client's.
        server.listing = "[";
        for (size_t n = 0; n < 100'000; ++n) {
            server.listing += (n ? "," : "") + std::string(R"({"type":"file","oid":"5f2c0b7e1a","size":4096,"path":"shards/model-)")
                              + std::to_string(n) + R"(.safetensors"})";
        }
        server.listing += "]";
        defaults.setValue(HubDownloader::baseAddressKey, QStringLiteral("http://127.0.0.1:%1").arg(server.port));
        const LMModel& model = builtInModelCatalogue().first();
        HubDownloader downloader(defaults, home.path() + QStringLiteral("/Models"), false);
        QString outcome;
        Phase phase;
        const auto run = [&]() -> QCoro::Task<void> {
            try {
                QCoro::Task<QString> downloading = downloader.download(model.configuration.name, std::nullopt,
                                                                       HubDownloader::modelFilePatterns(), {}, {},
                                                                       model.estimatedSize);
                outcome = co_await std::move(downloading);
            } catch (const std::exception& error) {
                outcome = QString::fromUtf8(error.what());
            }
        };
        QCoro::waitFor(run());
        phase.print("hub listing of 100,000 files", server, outcome);
    }
    return 0;
}
