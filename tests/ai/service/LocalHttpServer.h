#pragma once

// A real HTTP server on 127.0.0.1 for the network clients' tests, run on its own thread.
// Handlers are cpp-httplib's; every request is recorded for the test to inspect.

#include <httplib.h>

#include <QString>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tanvo::test {

struct RecordedRequest {
    std::string method;
    std::string path;
    httplib::Headers headers;
    std::string body;

    std::string header(const std::string& name) const
    {
        const auto found = headers.find(name);
        return found == headers.end() ? std::string() : found->second;
    }
};

class LocalHttpServer {
public:
    LocalHttpServer()
    {
        // One request per connection: stopping never waits on idle keep-alives.
        m_server.set_keep_alive_max_count(1);
    }

    ~LocalHttpServer() { stop(); }

    // Registers a handler; each request is recorded before the handler runs, so a test sees it
    // as soon as the answer has started.
    void get(const std::string& path, httplib::Server::Handler handler) { m_server.Get(path, recording(std::move(handler))); }
    void post(const std::string& path, httplib::Server::Handler handler) { m_server.Post(path, recording(std::move(handler))); }

    // Binds a free port on `host` (a loopback address) and starts serving; call after
    // registering the handlers.
    void start(const std::string& host = "127.0.0.1")
    {
        m_host = host;
        m_port = m_server.bind_to_any_port(host);
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    void stop()
    {
        if (m_thread.joinable()) {
            m_server.stop();
            m_thread.join();
        }
    }

    int port() const { return m_port; }
    QString baseAddress() const { return QStringLiteral("http://%1:%2").arg(QString::fromStdString(m_host)).arg(m_port); }

    std::vector<RecordedRequest> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    httplib::Server::Handler recording(httplib::Server::Handler handler)
    {
        return [this, handler = std::move(handler)](const httplib::Request& request, httplib::Response& response) {
            {
                std::lock_guard lock(m_mutex);
                m_requests.push_back({request.method, request.path, request.headers, request.body});
            }
            handler(request, response);
        };
    }

    httplib::Server m_server;
    std::thread m_thread;
    std::string m_host;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::vector<RecordedRequest> m_requests;
};

}  // namespace tanvo::test
