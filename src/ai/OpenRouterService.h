#pragma once

#include "ai/GenerationSettings.h"
#include "ai/LMMessage.h"
#include "ai/OpenRouterRecords.h"
#include "platform/CancellationToken.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkRequest;

namespace tanvo {

class Keychain;
class UserDefaults;

// The client of the cloud chat-completion service (OpenRouter or a compatible service): the
// user's API key (kept in the system keychain only), the default and imported cloud models, the
// service's model list with its cache, and streamed chat completions. Lives on the main thread;
// every field is read and written there.
class OpenRouterService : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString apiKey READ apiKey WRITE setApiKey NOTIFY apiKeyChanged)
    Q_PROPERTY(bool isConfigured READ isConfigured NOTIFY isConfiguredChanged)
    Q_PROPERTY(QString defaultModelID READ defaultModelID WRITE setDefaultModelID NOTIFY defaultModelIDChanged)
    Q_PROPERTY(QStringList importedModelIDList READ importedModelIDList NOTIFY importedModelIDsChanged)
    Q_PROPERTY(bool isFetchingModels READ isFetchingModels NOTIFY isFetchingModelsChanged)
    Q_PROPERTY(bool isGenerating READ isGenerating NOTIFY isGeneratingChanged)
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY isConnectedChanged)
    // Empty when there is no error.
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY lastErrorChanged)
    // Whether the keychain has answered about the API key: false while it is read at start and
    // while the keychain is locked or does not answer (the key is then empty). A later unlock is
    // picked up by itself.
    Q_PROPERTY(bool isAPIKeyAvailable READ isAPIKeyAvailable NOTIFY apiKeyAvailabilityChanged)
    // The line the model settings show about the key's keychain state; empty when all is well.
    Q_PROPERTY(QString apiKeyAvailabilityText READ apiKeyAvailabilityText NOTIFY apiKeyAvailabilityChanged)

public:
    // Where the settings live.
    static inline const QString apiKeyAccount = QStringLiteral("openRouterAPIKey");
    static inline const QString defaultModelKey = QStringLiteral("openRouterDefaultModelID");
    static inline const QString importedModelsKey = QStringLiteral("openRouterImportedModelIDs");
    static inline const QString cachedModelsKey = QStringLiteral("openRouterCachedModels");
    // The service's base address (scheme, host, optional port); a compatible service or a test
    // server can stand in.
    static inline const QString baseAddressKey = QStringLiteral("openRouterBaseURL");
    static inline const QString defaultBaseAddress = QStringLiteral("https://openrouter.ai");

    struct Options {
        // Idle limits: a request fails when no data arrives for this long.
        std::chrono::milliseconds modelListTimeout{std::chrono::seconds(30)};
        std::chrono::milliseconds chatTimeout{std::chrono::seconds(300)};
    };

    // Loads the default and imported models and the cached model list, and starts reading the
    // key from the keychain (moving a key stored in the clear by earlier versions into it); the
    // key arrives later, never blocking the caller.
    OpenRouterService(UserDefaults& defaults, Keychain& keychain, Options options, QObject* parent = nullptr);
    OpenRouterService(UserDefaults& defaults, Keychain& keychain, QObject* parent = nullptr);
    ~OpenRouterService() override;

    // The application's instance, created on first use over the standard defaults and keychain.
    static OpenRouterService& shared();
    // Points shared() at another instance (owned by the caller); nullptr restores the default.
    static void setSharedForTesting(OpenRouterService* service);

    const QString& apiKey() const { return m_apiKey; }
    // Assigns the key and stores it in the keychain (every time, also when unchanged; the empty
    // key removes the item). While the keychain is locked the key is used but kept in memory
    // only, and stored once the keychain answers again.
    void setApiKey(const QString& key);
    void storeAPIKey(const QString& key) { setApiKey(key); }
    // The key, trimmed of white space and line breaks, is not empty. The key itself is never
    // trimmed.
    bool isConfigured() const;

    const QString& defaultModelID() const { return m_defaultModelID; }
    void setDefaultModelID(const QString& id);
    void storeDefaultModelID(const QString& id) { setDefaultModelID(id); }

    const QSet<QString>& importedModelIDs() const { return m_importedModelIDs; }
    QStringList importedModelIDList() const;
    void setImportedModelIDs(const QSet<QString>& ids);
    void storeImportedModelIDs(const QSet<QString>& ids) { setImportedModelIDs(ids); }

    const QList<OpenRouterModel>& availableModels() const { return m_availableModels; }
    // The models of `availableModels` whose id is imported, in list order.
    QList<OpenRouterModel> importedModels() const;

    bool isFetchingModels() const { return m_isFetchingModels; }
    bool isGenerating() const { return m_isGenerating; }
    bool isConnected() const { return m_isConnected; }
    const std::optional<QString>& lastError() const { return m_lastError; }
    QString lastErrorText() const { return m_lastError.value_or(QString()); }

    bool isAPIKeyAvailable() const { return m_keyState == KeyState::available; }
    QString apiKeyAvailabilityText() const;
    // Whether the key in memory still has to reach the keychain.
    bool isAPIKeyStored() const { return !m_keyNeedsStoring; }

    QUrl baseAddress() const;
    // Why requests cannot go to the base address, in the user's words; empty when they can. Plain
    // http is accepted only for a loopback host (the key would travel unencrypted), https for any.
    QString baseAddressProblem() const;
    // localhost (and its subdomains), 127.0.0.0/8 and ::1.
    static bool isLoopbackHost(const QString& host);

    // Fetches the service's model list, sorted by name (code point order, case-sensitive, stable),
    // and caches it. Never fails: the outcome is in `lastError`, `isConnected`,
    // `isFetchingModels`. Without a key it only sets "API key is required".
    QCoro::Task<void> fetchModels();

    // Imports the models' ids; the first becomes the default when none is set.
    Q_INVOKABLE void importModels(const QList<OpenRouterModel>& models);
    // Removes an imported id; a default on it moves to the first remaining imported model.
    Q_INVOKABLE void removeModel(const QString& id);
    void removeImportedModel(const QString& id) { removeModel(id); }

    using ChunkHandler = std::function<void(const QString& chunk)>;

    // Sends the conversation to `modelID` and passes each piece of the answer to `onChunk` on the
    // main thread, in order, as it arrives. Without settings the request asks for 4096 tokens at
    // temperature 0.7 and top-p 0.9. Returns normally when the answer is complete or `cancel`
    // was set (the transfer is then aborted). Throws DomainError with domain "OpenRouter":
    // code -1 "API key not configured" before any traffic; the status code with the service's
    // message (or "HTTP <status>: <start of the body>") for an HTTP error; the service's message
    // for an error event inside the stream; a body that is no event stream (its first line
    // named), an event over the reader's size limit, a stream cut off before its end
    // (`incompleteAnswerCode`), a time-out, a connection failure, an undecodable whole answer or
    // one larger than an event may be (8 MB: its transfer stops there); a base address that is
    // refused (`baseAddressProblem`). Every failure text is also left in `lastError`. An event's
    // invalid UTF-8 bytes are read as U+FFFD. A whole answer is decoded on a worker thread and
    // handed on in pieces of 64 K, a turn of the event loop each; error bodies are read up to
    // the same bound.
    QCoro::Task<void> streamChatCompletion(QList<LMMessage> messages, QString modelID,
                                           std::optional<GenerationSettings> settings, ChunkHandler onChunk,
                                           CancellationToken cancel = {});

    // The code of the failure of an answer whose stream ended before the service said it was
    // complete (neither its end marker nor a finish reason came): the pieces already handed on
    // are only the start of the answer.
    static constexpr int incompleteAnswerCode = -5;

    static OpenRouterChatMessage makeChatMessage(const LMMessage& message);
    // "image/png", "image/gif", "image/webp" or "image/jpeg", from the leading bytes.
    static QString imageMIMEType(const QByteArray& bytes);

signals:
    void apiKeyChanged();
    void isConfiguredChanged();
    void defaultModelIDChanged();
    void importedModelIDsChanged();
    void availableModelsChanged();
    void isFetchingModelsChanged();
    void isGeneratingChanged();
    void isConnectedChanged();
    void lastErrorChanged();
    void apiKeyAvailabilityChanged();

private:
    struct HttpResult;
    enum class KeyState { reading, available, unavailable };
    void loadStoredState();
    // Brings the key and the keychain in line: stores a key the keychain has not got yet, else
    // reads it while it is not known. One request runs at a time; asks meanwhile run it again.
    void requestKeySync();
    QCoro::Task<void> syncKey();
    void setKeyState(KeyState state, const QString& problem);
    void useKey(const QString& key);
    // Drops the key an earlier version kept in the settings file, once the keychain has the say.
    void removeClearKey();
    void setAvailableModels(const QList<OpenRouterModel>& models);
    void setFetchingModels(bool value);
    void setGenerating(bool value);
    void setConnected(bool value);
    void setLastError(const std::optional<QString>& value);
    std::optional<QUrl> endpoint(const QString& path) const;
    QNetworkRequest makeRequest(const QUrl& url, const QString& key, std::chrono::milliseconds timeout) const;

    UserDefaults& m_defaults;
    Keychain& m_keychain;
    Options m_options;
    std::unique_ptr<QNetworkAccessManager> m_network;

    QString m_apiKey;
    QString m_defaultModelID;
    QSet<QString> m_importedModelIDs;
    QList<OpenRouterModel> m_availableModels;
    bool m_isFetchingModels = false;
    bool m_isGenerating = false;
    std::optional<QString> m_lastError;
    bool m_isConnected = false;

    KeyState m_keyState = KeyState::reading;
    // Why the keychain could not answer or store, for the settings line.
    QString m_keyProblem;
    bool m_keyNeedsStoring = false;
    // Counts the keys set; a read that began before the latest one does not override it.
    int m_keyGeneration = 0;
    bool m_keySyncRunning = false;
    bool m_keySyncAgain = false;
    std::optional<QCoro::Task<void>> m_keySync;
};

}  // namespace tanvo
