#pragma once

// A model hub on a local HTTP server that serves one repository in the hub's address layout:
// the file listing ("/api/models/<repo>/tree/main", with each file's size, a sub-folder entry
// and any extra listed paths) and the files ("/<repo>/resolve/main/<path>", 404 when absent).
// A hub can also misbehave as a hostile or broken one would: send a body without end, a listing
// without end, or redirect a file elsewhere; it counts the bytes it managed to send of each.

#include "LocalHttpServer.h"

#include "platform/Json.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tanvo::test {

class LocalModelHub {
public:
    explicit LocalModelHub(std::string repository) : m_repository(std::move(repository)) {}
    // The server's threads use the members below: they end first.
    ~LocalModelHub() { server.stop(); }

    std::map<std::string, std::string> files;      // path -> content
    std::vector<std::string> listedExtra;          // listed (size 1) but not served
    std::map<std::string, long long> sizeOverride;  // listed size instead of the content's
    std::vector<std::string> listedWithoutSize;    // listed with no size at all
    // Listed as they are after the files: entries of other shapes than a hub sends.
    std::vector<Json::Value> listedRaw;
    // Listed after the files (not served): "generated/shard-<n>.safetensors" of this size each.
    int generatedFiles = 0;
    long long generatedFileSize = 1;
    // path -> bytes sent without a length in chunks, as if the body had no end (the server gives
    // up after that many, or when the client goes away).
    std::map<std::string, long long> endlessBodies;
    // When above 0, the listing is a JSON array of that many bytes that never closes.
    long long endlessListingBytes = 0;
    std::map<std::string, std::string> redirects;  // path -> the address it redirects to
    LocalHttpServer server;

    // Bytes of the body of `path` (or "listing") the server could send.
    long long bytesSent(const std::string& path) const
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_sent.find(path);
        return found == m_sent.end() ? 0 : found->second;
    }

    void start()
    {
        server.get("/api/models/" + m_repository + "/tree/main", [this](const httplib::Request&, httplib::Response& response) {
            if (endlessListingBytes > 0) {
                sendEndless(response, "listing", endlessListingBytes, R"({"type":"file","path":"model.safetensors","size":1},)",
                            "[");
                return;
            }
            Json::Value listing = Json::Value::array();
            for (const auto& [path, content] : files) {
                const auto overridden = sizeOverride.find(path);
                listing.push_back({{"type", "file"}, {"path", path},
                                   {"size", overridden == sizeOverride.end() ? (long long)content.size() : overridden->second}});
            }
            listing.push_back({{"type", "directory"}, {"path", "sub"}});
            for (const std::string& path : listedExtra)
                listing.push_back({{"type", "file"}, {"path", path}, {"size", 1}});
            for (const std::string& path : listedWithoutSize)
                listing.push_back({{"type", "file"}, {"path", path}});
            for (const Json::Value& entry : listedRaw)
                listing.push_back(entry);
            for (int n = 0; n < generatedFiles; ++n)
                listing.push_back({{"type", "file"}, {"path", "generated/shard-" + std::to_string(n) + ".safetensors"},
                                   {"size", generatedFileSize}});
            response.set_content(listing.dump(), "application/json");
        });
        server.get("/" + m_repository + R"(/resolve/main/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
            const std::string path = request.matches[1].str();
            if (const auto redirect = redirects.find(path); redirect != redirects.end()) {
                response.set_redirect(redirect->second);
                return;
            }
            if (const auto endless = endlessBodies.find(path); endless != endlessBodies.end()) {
                sendEndless(response, path, endless->second, std::string(64 * 1024, 'x'));
                return;
            }
            const auto found = files.find(path);
            if (found == files.end()) {
                response.status = 404;
                return;
            }
            response.set_content(found->second, "application/octet-stream");
        });
        server.start();
    }

private:
    // A chunked body of `opening` then `block` again and again, up to `limit` bytes.
    void sendEndless(httplib::Response& response, const std::string& path, long long limit, std::string block,
                     std::string opening = {})
    {
        response.set_chunked_content_provider("application/octet-stream", [this, path, limit, block, opening](size_t offset, httplib::DataSink& sink) {
            const std::string& piece = offset == 0 && !opening.empty() ? opening : block;
            if ((long long)offset >= limit) {
                sink.done();
                return true;
            }
            if (!sink.write(piece.data(), piece.size()))
                return false;  // the client went away
            std::lock_guard lock(m_mutex);
            m_sent[path] = (long long)offset + (long long)piece.size();
            return true;
        });
    }

    std::string m_repository;
    mutable std::mutex m_mutex;
    std::map<std::string, long long> m_sent;
};

}  // namespace tanvo::test
