#pragma once

// A real HTTP server on 127.0.0.1 for the updater's tests, serving "/update.json" and one
// release archive in the ways a server or a network can misbehave.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <string>
#include <mutex>
#include <thread>

namespace tanvo::test {

class UpdateTestServer {
public:
    enum class ArchiveMode {
        Whole,      // with its Content-Length
        NoLength,   // chunked, no length known
        Truncated,  // announces the full length, sends half, closes
        Stalled,    // sends half, then waits for release() before the rest
        NotFound,   // a 404 page
        Endless,    // chunked, no length, and far more than any archive (see endlessBytes)
        Announced,  // announces setAnnouncedLength()'s length and sends until endlessBytes
    };
    enum class ManifestMode {
        Whole,      // the body of setManifest() with its length
        Endless,    // chunked, a JSON object that never closes (until endlessBytes)
        Announced,  // announces setAnnouncedLength()'s length and sends until endlessBytes
    };
    // What an "endless" answer sends at the most before it closes: enough for a client without
    // a bound to fail in its own way instead of running out of memory.
    static constexpr size_t endlessBytes = 64 * 1024 * 1024;

    UpdateTestServer()
    {
        m_server.Get("/update.json", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(m_mutex);
            ++m_manifestRequests;
            m_manifestQueries.append(QString::fromStdString(request.get_param_value("_")));
            response.status = m_manifestStatus;
            switch (m_manifestMode) {
            case ManifestMode::Whole:
                response.set_content(m_manifest.toStdString(), "application/json");
                return;
            case ManifestMode::Endless:
                response.set_chunked_content_provider("application/json", endless(R"({"releaseNotes":")", false));
                return;
            case ManifestMode::Announced:
                response.set_content_provider(m_announcedLength, "application/json", endlessOfLength());
                return;
            }
        });
        m_server.Get("/Tanvo-1.5.0.tar.gz", [this](const httplib::Request&, httplib::Response& response) {
            serveArchive(response);
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    ~UpdateTestServer()
    {
        release();
        m_server.stop();
        m_thread.join();
    }

    QString address(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
    }
    QString manifestAddress() const { return address(QStringLiteral("/update.json")); }
    QString archiveAddress() const { return address(QStringLiteral("/Tanvo-1.5.0.tar.gz")); }

    void setManifest(const QByteArray& body, int status = 200)
    {
        std::lock_guard lock(m_mutex);
        m_manifest = body;
        m_manifestStatus = status;
    }

    void setManifestMode(ManifestMode mode)
    {
        std::lock_guard lock(m_mutex);
        m_manifestMode = mode;
    }

    // The length the Announced modes announce.
    void setAnnouncedLength(size_t length)
    {
        std::lock_guard lock(m_mutex);
        m_announcedLength = length;
    }

    // Bytes of body the endless and announced answers have handed to the connection so far.
    size_t endlessBytesSent() const { return m_endlessSent; }

    void setArchive(const QByteArray& bytes, ArchiveMode mode = ArchiveMode::Whole)
    {
        std::lock_guard lock(m_mutex);
        m_archive = bytes;
        m_mode = mode;
        m_released = false;
    }

    // Lets a stalled archive finish.
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_condition.notify_all();
    }

    // True once a stalled archive has sent its first half.
    bool isStalled() const { return m_stalled; }

    int manifestRequests() const
    {
        std::lock_guard lock(m_mutex);
        return m_manifestRequests;
    }
    int archiveRequests() const
    {
        std::lock_guard lock(m_mutex);
        return m_archiveRequests;
    }
    QStringList manifestQueries() const
    {
        std::lock_guard lock(m_mutex);
        return m_manifestQueries;
    }

private:
    void serveArchive(httplib::Response& response)
    {
        std::unique_lock lock(m_mutex);
        ++m_archiveRequests;
        const std::string bytes = m_archive.toStdString();
        const ArchiveMode mode = m_mode;
        lock.unlock();
        const size_t half = bytes.size() / 2;
        switch (mode) {
        case ArchiveMode::Whole:
            response.set_content(bytes, "application/gzip");
            return;
        case ArchiveMode::NotFound:
            response.status = 404;
            response.set_content("<html><body>Not Found</body></html>", "text/html");
            return;
        case ArchiveMode::NoLength:
            response.set_chunked_content_provider("application/gzip", [bytes](size_t, httplib::DataSink& sink) {
                sink.write(bytes.data(), bytes.size());
                sink.done();
                return true;
            });
            return;
        case ArchiveMode::Truncated:
            response.set_content_provider(bytes.size(), "application/gzip",
                                          [bytes, half](size_t offset, size_t, httplib::DataSink& sink) {
                                              if (offset >= half)
                                                  return false;  // closes the connection early
                                              sink.write(bytes.data(), half);
                                              return true;
                                          });
            return;
        case ArchiveMode::Endless:
            response.set_chunked_content_provider("application/gzip", endless(std::string(), false));
            return;
        case ArchiveMode::Announced: {
            std::lock_guard again(m_mutex);
            response.set_content_provider(m_announcedLength, "application/gzip", endlessOfLength());
            return;
        }
        case ArchiveMode::Stalled:
            response.set_content_provider(
                bytes.size(), "application/gzip", [this, bytes, half](size_t offset, size_t, httplib::DataSink& sink) {
                    if (offset == 0) {
                        sink.write(bytes.data(), half);
                        return true;
                    }
                    m_stalled = true;
                    std::unique_lock wait(m_mutex);
                    m_condition.wait(wait, [this] { return m_released; });
                    wait.unlock();
                    sink.write(bytes.data() + offset, bytes.size() - offset);
                    return true;
                });
            return;
        }
    }

    // Sends `opening`, then 64 KB pieces of "x" until endlessBytes, then ends the answer (a
    // chunked one properly, one of a longer announced length by closing the connection).
    std::function<bool(size_t, httplib::DataSink&)> endless(std::string opening, bool closeAtTheEnd)
    {
        m_endlessSent = 0;
        return [this, opening, closeAtTheEnd](size_t offset, httplib::DataSink& sink) {
            if (offset == 0 && !opening.empty()) {
                sink.write(opening.data(), opening.size());
                return true;
            }
            if (m_endlessSent >= endlessBytes || !sink.is_writable()) {
                if (closeAtTheEnd)
                    return false;
                sink.done();
                return true;
            }
            static const std::string piece(64 * 1024, 'x');
            if (!sink.write(piece.data(), piece.size()))
                return false;
            m_endlessSent += piece.size();
            return true;
        };
    }
    std::function<bool(size_t, size_t, httplib::DataSink&)> endlessOfLength()
    {
        auto chunks = endless(std::string(), true);
        return [chunks](size_t offset, size_t, httplib::DataSink& sink) { return chunks(offset, sink); };
    }

    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    QByteArray m_manifest;
    int m_manifestStatus = 200;
    QByteArray m_archive;
    ArchiveMode m_mode = ArchiveMode::Whole;
    ManifestMode m_manifestMode = ManifestMode::Whole;
    size_t m_announcedLength = 0;
    std::atomic<size_t> m_endlessSent = 0;
    bool m_released = false;
    std::atomic<bool> m_stalled = false;
    int m_manifestRequests = 0;
    int m_archiveRequests = 0;
    QStringList m_manifestQueries;
};

}  // namespace tanvo::test
