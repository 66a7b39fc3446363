#pragma once

// A model hub on a local HTTP server that serves one repository in the hub's address layout:
// the file listing ("/api/models/<repo>/tree/main", with each file's size, a sub-folder entry
// and any extra listed paths) and the files ("/<repo>/resolve/main/<path>", 404 when absent).

#include "LocalHttpServer.h"

#include "platform/Json.h"

#include <map>
#include <string>
#include <vector>

namespace tanvo::test {

class LocalModelHub {
public:
    explicit LocalModelHub(std::string repository) : m_repository(std::move(repository)) {}

    std::map<std::string, std::string> files;      // path -> content
    std::vector<std::string> listedExtra;          // listed (size 1) but not served
    std::map<std::string, long long> sizeOverride;  // listed size instead of the content's
    LocalHttpServer server;

    void start()
    {
        server.get("/api/models/" + m_repository + "/tree/main", [this](const httplib::Request&, httplib::Response& response) {
            Json::Value listing = Json::Value::array();
            for (const auto& [path, content] : files) {
                const auto overridden = sizeOverride.find(path);
                listing.push_back({{"type", "file"}, {"path", path},
                                   {"size", overridden == sizeOverride.end() ? (long long)content.size() : overridden->second}});
            }
            listing.push_back({{"type", "directory"}, {"path", "sub"}});
            for (const std::string& path : listedExtra)
                listing.push_back({{"type", "file"}, {"path", path}, {"size", 1}});
            response.set_content(listing.dump(), "application/json");
        });
        server.get("/" + m_repository + R"(/resolve/main/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
            const auto found = files.find(request.matches[1].str());
            if (found == files.end()) {
                response.status = 404;
                return;
            }
            response.set_content(found->second, "application/octet-stream");
        });
        server.start();
    }

private:
    std::string m_repository;
};

}  // namespace tanvo::test
