#pragma once

// A cloud client over a throwaway settings file, its own keychain service name and a local
// HTTP server standing in for the cloud service.

#include "ai/OpenRouterService.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"
#include "support/TestEnvironment.h"

#include "LocalHttpServer.h"

#include <QUuid>

#include <memory>

namespace tanvo::test {

// Waits until the client's key is settled with the keychain: read at start, or stored after a
// change (or the keychain reported why it could not be).
inline bool keySettled(const OpenRouterService& service)
{
    return waitUntil([&] {
        const QString line = service.apiKeyAvailabilityText();
        return (service.isAPIKeyAvailable() && service.isAPIKeyStored())
               || (!line.isEmpty() && line != QStringLiteral("Reading the API key from the keyring…"));
    }, 15000);
}

// The keychain's item, waited for; nothing when there is none or the keychain cannot answer.
inline std::optional<QString> storedKey(Keychain& keychain)
{
    const Keychain::Result result = QCoro::waitFor(keychain.readPassword(OpenRouterService::apiKeyAccount));
    return result.isOk() ? std::optional<QString>(result.secret) : std::nullopt;
}

struct CloudFixture {
    QString folder = makeTemporaryFolder(QStringLiteral("cloud"));
    std::unique_ptr<UserDefaults> defaults = std::make_unique<UserDefaults>(folder + QStringLiteral("/defaults.sqlite"));
    Keychain keychain{QStringLiteral("TanvoTest-") + QUuid::createUuid().toString(QUuid::WithoutBraces)};
    LocalHttpServer server;
    std::unique_ptr<OpenRouterService> service;
    // The chat's idle limit; a test of a stalled server sets it long, so only a stop can end it.
    std::chrono::milliseconds chatTimeout{1500};
    // The model list's idle limit.
    std::chrono::milliseconds modelListTimeout{1500};

    OpenRouterService::Options options()
    {
        OpenRouterService::Options options;
        options.modelListTimeout = modelListTimeout;
        options.chatTimeout = chatTimeout;
        return options;
    }

    // Starts the server (handlers registered beforehand) and makes the client with `key`.
    OpenRouterService& start(const QString& key = QStringLiteral("sk-test"))
    {
        server.start();
        defaults->setValue(OpenRouterService::baseAddressKey, server.baseAddress());
        service = std::make_unique<OpenRouterService>(*defaults, keychain, options());
        if (!key.isNull())
            service->setApiKey(key);
        return *service;
    }

    ~CloudFixture()
    {
        if (service) {
            service->setApiKey(QString());  // removes the keychain item
            keySettled(*service);
        }
        service.reset();
        server.stop();
    }
};

}  // namespace tanvo::test
