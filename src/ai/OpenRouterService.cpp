#include "ai/OpenRouterService.h"

#include "ai/ContentDecoder.h"
#include "ai/ServerSentEvents.h"
#include "platform/DomainError.h"
#include "platform/Json.h"
#include "platform/Keychain.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"
#include "platform/WorkerPool.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <atomic>

namespace tanvo {
namespace {

const QString domain = QStringLiteral("OpenRouter");
const QString component = QStringLiteral("OpenRouterService");

// How much of an event stream is handled per turn of the event loop (bytes).
constexpr qint64 streamSliceBytes = 128 * 1024;
// How much the network thread may hold of an answer that this thread has not taken yet.
constexpr qint64 readAheadBytes = qint64(4) << 20;
// The most of a whole (not streamed) answer or an error body that is read: as much as one event
// of a stream may hold.
constexpr qint64 maximumWholeAnswerBytes = ServerSentEventLines::defaultMaximumLineBytes;
// The most of the model list that is read (the service's own is about a megabyte).
constexpr qint64 maximumModelListBytes = qint64(16) << 20;
// How much of a whole answer is handed on per turn of the event loop (UTF-16 units).
constexpr qsizetype wholeAnswerSliceLength = 64 * 1024;

// Error codes of failures that carry no HTTP status.
constexpr int notConfiguredCode = -1;
constexpr int transportCode = -2;
constexpr int invalidResponseCode = -3;
constexpr int streamErrorCode = -4;

const QString invalidResponseText = QStringLiteral("Invalid response from server");
const QString undecodableText = QStringLiteral("The data couldn't be read because it isn't in the correct format.");
const QString timedOutText = QStringLiteral("The request timed out.");
const QString badAddressText = QStringLiteral("unsupported URL");
// The key travels in a header: over plain http only to this computer itself.
const QString plainHttpRefusedText = QStringLiteral(
    "Plain http is accepted only for this computer (localhost, 127.0.0.1, ::1), or the API key would travel "
    "unencrypted: use https for %1.");
const QString incompleteText = QStringLiteral("The answer was cut off: the server ended it before it was complete.");

// Whether `line` is a line of an event stream: a comment (a leading colon) or one of the
// stream's fields, with or without a value.
bool isEventStreamLine(QByteArrayView line)
{
    if (line.startsWith(':'))
        return true;
    const qsizetype colon = line.indexOf(':');
    const QByteArrayView field = colon < 0 ? line : line.first(colon);
    return field == "data" || field == "event" || field == "id" || field == "retry";
}

// The text of the bytes, each invalid UTF-8 sequence replaced by U+FFFD, back as UTF-8: an event
// with a broken character still carries the rest of its text.
QByteArray validUtf8(const QByteArray& bytes)
{
    return bytes.isValidUtf8() ? bytes : QString::fromUtf8(bytes).toUtf8();
}

std::atomic<OpenRouterService*> sharedOverride{nullptr};

// Names compare by Unicode scalar values after canonical composition, case-sensitively.
bool nameLess(const OpenRouterModel& left, const OpenRouterModel& right)
{
    const QList<uint> a = left.name.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> b = right.name.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

// The error body as one text: its lines joined with nothing between them.
QString joinedLines(const QByteArray& body)
{
    QString text = QString::fromUtf8(body);
    text.remove(u'\r');
    text.remove(u'\n');
    return text;
}

std::optional<QString> errorMessage(const QByteArray& body)
{
    const auto parsed = Json::parse(joinedLines(body).toUtf8());
    if (!parsed)
        return std::nullopt;
    try {
        const auto response = OpenRouterErrorResponse::fromJson(*parsed);
        if (response.error && response.error->message)
            return response.error->message;
    } catch (const Json::DecodeError&) {
    } catch (const nlohmann::json::exception&) {
    }
    return std::nullopt;
}

// What one HTTP exchange came to.
struct Exchange {
    std::optional<int> status;
    QString contentType;
    QByteArray body;  // everything not handed to the stream reader
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;
    bool stoppedByReader = false;
    bool cancelled = false;
    // The collected body reached its bound and the transfer was stopped there.
    bool bodyOverLimit = false;
    // Why the body could not be decoded (an unknown or damaged compression); empty when it could.
    QString decodingError;
};

// Runs one request to its end. When the answer is a 200 that `wantsStream` accepts (given the
// Content-Type), its bytes go to `onStreamBytes` as they arrive, which returns false to stop
// reading (the transfer is then aborted); every other body is collected, up to
// `maximumBodyBytes` when that is above 0 (the transfer stops at the bound). A compressed body
// is decoded as it is read (see `makeRequest`), so the bound counts what it expands to.
// `cancel` aborts it.
QCoro::Task<Exchange> runExchange(QNetworkReply* rawReply, CancellationToken cancel,
                                  std::function<bool(const QString& contentType)> wantsStream,
                                  std::function<bool(const QByteArray& bytes)> onStreamBytes,
                                  qint64 maximumBodyBytes = 0)
{
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(rawReply, [](QNetworkReply* r) {
        r->disconnect();
        r->deleteLater();
    });
    // What the network thread reads ahead of this one is bounded too: without a bound it goes on
    // taking in whatever a fast server sends until the abort queued at a bound is handled, tens
    // of megabytes on a busy machine.
    reply->setReadBufferSize(readAheadBytes);
    Exchange exchange;
    bool decided = false;
    bool streaming = false;
    bool stopped = false;
    std::optional<ContentDecoder> decoder;
    const auto stop = [&] {
        stopped = true;
        // Aborting from inside a signal of the reply would finish it re-entrantly.
        QMetaObject::invokeMethod(reply.get(), &QNetworkReply::abort, Qt::QueuedConnection);
    };
    const auto decide = [&] {
        if (decided)
            return;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            return;
        decided = true;
        exchange.status = status.toInt();
        exchange.contentType = QString::fromUtf8(reply->rawHeader("Content-Type"));
        streaming = *exchange.status == 200 && wantsStream && wantsStream(exchange.contentType);
        decoder.emplace(reply->rawHeader("Content-Encoding"));
    };
    // A stream is handled a slice per turn of the event loop: Qt takes in all that a fast server
    // sends while the main thread works and hands it over at once, and megabytes of events
    // handled in one go would hold the window.
    QObject context;
    bool sliceQueued = false;
    const auto hasMore = [&] { return reply->bytesAvailable() > 0 || (decoder && decoder->hasPending()); };
    std::function<void()> drain = [&] {
        decide();
        if (!reply->isOpen() || !decoder || stopped)
            return;
        // A stream takes a slice at a time from the reply (the rest waits in its buffer):
        // copying the megabytes a fast server sent while the window was busy all at once would
        // hold it as long.
        if (!streaming)
            decoder->feed(reply->readAll());
        else if (!decoder->hasPending())
            decoder->feed(reply->read(streamSliceBytes));
        const auto failedDecoding = [&] {
            if (decoder->error().isEmpty())
                return false;
            exchange.decodingError = decoder->error();
            stop();
            return true;
        };
        if (!streaming) {
            // No more is decoded than the bound and one byte past it: a few kilobytes that
            // expand to gigabytes stop at the bound.
            while (!stopped) {
                const qint64 room = maximumBodyBytes > 0 ? maximumBodyBytes - exchange.body.size() + 1 : qint64(16) << 20;
                const QByteArray data = decoder->read(room);
                if (failedDecoding() || data.isEmpty())
                    return;
                exchange.body += data;
                if (maximumBodyBytes > 0 && exchange.body.size() > maximumBodyBytes) {
                    exchange.body.truncate(maximumBodyBytes);
                    exchange.bodyOverLimit = true;
                    stop();
                }
            }
            return;
        }
        const QByteArray data = decoder->read(streamSliceBytes);
        if (failedDecoding() || data.isEmpty())
            return;
        if (!onStreamBytes(data)) {
            exchange.stoppedByReader = true;
            stop();
        } else if (hasMore() && !sliceQueued) {
            sliceQueued = true;
            QTimer::singleShot(0, &context, [&] {
                sliceQueued = false;
                drain();
            });
        }
    };
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &context, decide);
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &context, drain);
    QTimer cancelPoll;
    cancelPoll.setInterval(50);
    QObject::connect(&cancelPoll, &QTimer::timeout, &context, [&] {
        if (cancel.isCancelled() && !stopped) {
            exchange.cancelled = true;
            stop();
        }
    });
    cancelPoll.start();
    if (!reply->isFinished())
    {
        auto finishing = qCoro(reply.get()).waitForFinished();
        co_await std::move(finishing);
    }
    drain();
    while (streaming && !stopped && reply->isOpen() && hasMore()) {
        auto turn = QCoro::sleepFor(std::chrono::milliseconds(0));
        co_await std::move(turn);
        if (cancel.isCancelled()) {
            exchange.cancelled = true;
            stopped = true;
            break;
        }
        drain();
    }
    cancelPoll.stop();
    exchange.error = reply->error();
    exchange.errorText = reply->errorString();
    if (!stopped && (exchange.error == QNetworkReply::OperationCanceledError
                     || exchange.error == QNetworkReply::TimeoutError))
        exchange.errorText = timedOutText;  // the idle limit aborted it, not we
    co_return exchange;
}

QString failureText(const Exchange& exchange)
{
    return exchange.errorText.isEmpty() ? invalidResponseText : exchange.errorText;
}

}  // namespace

OpenRouterService::OpenRouterService(UserDefaults& defaults, Keychain& keychain, Options options, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_keychain(keychain), m_options(options),
      m_network(std::make_unique<QNetworkAccessManager>())
{
    loadStoredState();
}

OpenRouterService::OpenRouterService(UserDefaults& defaults, Keychain& keychain, QObject* parent)
    : OpenRouterService(defaults, keychain, Options{}, parent)
{
}

OpenRouterService::~OpenRouterService() = default;

OpenRouterService& OpenRouterService::shared()
{
    if (OpenRouterService* service = sharedOverride.load())
        return *service;
    static OpenRouterService* instance = new OpenRouterService(UserDefaults::standard(), Keychain::standard());
    return *instance;
}

void OpenRouterService::setSharedForTesting(OpenRouterService* service)
{
    sharedOverride.store(service);
}

void OpenRouterService::loadStoredState()
{
    m_defaultModelID = m_defaults.optionalString(defaultModelKey).value_or(QString());
    const QStringList imported = m_defaults.stringListValue(importedModelsKey);
    m_importedModelIDs = QSet<QString>(imported.begin(), imported.end());
    if (m_defaults.contains(cachedModelsKey)) {
        if (const auto cached = decodeOpenRouterModels(m_defaults.dataValue(cachedModelsKey)))
            m_availableModels = *cached;
    }
    // A locked or silent keychain answers later, or not at all: nothing waits for it.
    connect(&m_keychain, &Keychain::availabilityMayHaveChanged, this, [this] {
        if (m_keyState != KeyState::available || m_keyNeedsStoring)
            requestKeySync();
    });
    requestKeySync();
}

void OpenRouterService::requestKeySync()
{
    if (m_keySyncRunning) {
        m_keySyncAgain = true;
        return;
    }
    m_keySync.emplace(syncKey());
}

QCoro::Task<void> OpenRouterService::syncKey()
{
    m_keySyncRunning = true;
    QPointer<OpenRouterService> self(this);
    do {
        m_keySyncAgain = false;
        const int generation = m_keyGeneration;
        if (!m_keyNeedsStoring && m_keyState != KeyState::available) {
            // Every awaited value is a named local: g++ 12 mishandles temporaries inside co_await.
            auto reading = m_keychain.readPassword(apiKeyAccount);
            const Keychain::Result read = co_await std::move(reading);
            if (!self)
                co_return;
            if (generation != m_keyGeneration)
                continue;  // the user set a key meanwhile; it is the one to store
            if (read.isOk()) {
                useKey(read.secret);
                // The keyring holds the key: a copy an earlier version left in the settings file
                // goes.
                removeClearKey();
            } else if (const auto clear = m_defaults.optionalString(apiKeyAccount)) {
                // Earlier versions kept the key in the settings file; it moves into the keychain
                // and leaves the file once the keychain holds it.
                useKey(*clear);
                m_keyNeedsStoring = true;
            } else if (read.status == Keychain::Result::Status::notFound) {
                useKey(QString());
            } else {
                if (m_keyState != KeyState::unavailable || m_keyProblem != read.error)
                    Log::write(u"⚠️", component, QStringLiteral("The API key is unavailable: ") + read.error);
                setKeyState(KeyState::unavailable, read.error);
            }
            // The cached model list counts as connected once the key is known.
            if (!m_availableModels.isEmpty())
                setConnected(isConfigured());
        }
        if (m_keyNeedsStoring) {
            const QString key = m_apiKey;
            const int storedGeneration = m_keyGeneration;
            auto storing = key.isEmpty() ? m_keychain.deletePassword(apiKeyAccount)
                                         : m_keychain.writePassword(apiKeyAccount, key);
            const Keychain::Result stored = co_await std::move(storing);
            if (!self)
                co_return;
            if (stored.isOk()) {
                if (storedGeneration == m_keyGeneration) {
                    m_keyNeedsStoring = false;
                    // The keyring has the word on the key now (also on a removed one): an old
                    // copy in the settings file would otherwise come back at the next start.
                    removeClearKey();
                    setKeyState(KeyState::available, QString());
                }
            } else {
                Log::write(u"⚠️", component, QStringLiteral("Could not store the API key in the keyring: ") + stored.error);
                setKeyState(KeyState::available, stored.error);
            }
        }
    } while (m_keySyncAgain);
    m_keySyncRunning = false;
}

void OpenRouterService::removeClearKey()
{
    if (!m_defaults.contains(apiKeyAccount))
        return;
    m_defaults.removeSecret(apiKeyAccount);
    Log::write(u"🧹", component, QStringLiteral("Removed the plain-text copy of the API key from the settings"));
}

void OpenRouterService::useKey(const QString& key)
{
    const bool wasConfigured = isConfigured();
    const bool changed = key != m_apiKey;
    m_apiKey = key;
    setKeyState(KeyState::available, QString());
    if (changed)
        emit apiKeyChanged();
    if (wasConfigured != isConfigured())
        emit isConfiguredChanged();
}

void OpenRouterService::setKeyState(KeyState state, const QString& problem)
{
    if (state == m_keyState && problem == m_keyProblem)
        return;
    m_keyState = state;
    m_keyProblem = problem;
    emit apiKeyAvailabilityChanged();
}

QString OpenRouterService::apiKeyAvailabilityText() const
{
    switch (m_keyState) {
    case KeyState::reading:
        return QStringLiteral("Reading the API key from the keyring…");
    case KeyState::unavailable:
        return m_keyProblem + QStringLiteral(", so the API key is unavailable. Tanvo reads it again once the "
                                             "keyring is unlocked.");
    case KeyState::available:
        break;
    }
    if (m_keyNeedsStoring && !m_keyProblem.isEmpty())
        return m_keyProblem + QStringLiteral(", so the API key is kept only until Tanvo quits. Tanvo stores it once "
                                             "the keyring is unlocked.");
    return QString();
}

void OpenRouterService::setApiKey(const QString& key)
{
    ++m_keyGeneration;
    m_keyNeedsStoring = true;
    useKey(key);
    // Without a key nothing reaches the service: the last fetch's connection is over.
    if (!isConfigured())
        setConnected(false);
    requestKeySync();
}

bool OpenRouterService::isConfigured() const
{
    return !Text::isBlank(m_apiKey);
}

void OpenRouterService::setDefaultModelID(const QString& id)
{
    const bool changed = id != m_defaultModelID;
    m_defaultModelID = id;
    m_defaults.setValue(defaultModelKey, id);
    if (changed)
        emit defaultModelIDChanged();
}

QStringList OpenRouterService::importedModelIDList() const
{
    QStringList ids(m_importedModelIDs.begin(), m_importedModelIDs.end());
    ids.sort();
    return ids;
}

void OpenRouterService::setImportedModelIDs(const QSet<QString>& ids)
{
    const bool changed = ids != m_importedModelIDs;
    m_importedModelIDs = ids;
    m_defaults.setValue(importedModelsKey, QStringList(ids.begin(), ids.end()));
    if (changed)
        emit importedModelIDsChanged();
}

QList<OpenRouterModel> OpenRouterService::importedModels() const
{
    QList<OpenRouterModel> models;
    for (const OpenRouterModel& model : m_availableModels) {
        if (m_importedModelIDs.contains(model.id))
            models.append(model);
    }
    return models;
}

void OpenRouterService::setAvailableModels(const QList<OpenRouterModel>& models)
{
    if (models == m_availableModels)
        return;
    m_availableModels = models;
    emit availableModelsChanged();
}

void OpenRouterService::setFetchingModels(bool value)
{
    if (std::exchange(m_isFetchingModels, value) != value)
        emit isFetchingModelsChanged();
}

void OpenRouterService::setGenerating(bool value)
{
    if (std::exchange(m_isGenerating, value) != value)
        emit isGeneratingChanged();
}

void OpenRouterService::setConnected(bool value)
{
    if (std::exchange(m_isConnected, value) != value)
        emit isConnectedChanged();
}

void OpenRouterService::setLastError(const std::optional<QString>& value)
{
    if (std::exchange(m_lastError, value) != value)
        emit lastErrorChanged();
}

QUrl OpenRouterService::baseAddress() const
{
    const auto stored = m_defaults.optionalString(baseAddressKey);
    return QUrl(stored && !Text::isBlank(*stored) ? Text::trimmed(*stored) : defaultBaseAddress);
}

bool OpenRouterService::isLoopbackHost(const QString& host)
{
    const QString name = host.toLower();
    if (name == u"localhost" || name.endsWith(QStringLiteral(".localhost")))
        return true;
    const QHostAddress address(name);
    return !address.isNull() && address.isLoopback();
}

QString OpenRouterService::baseAddressProblem() const
{
    const QUrl base = baseAddress();
    const QString scheme = base.scheme().toLower();
    if (!base.isValid() || base.host().isEmpty() || (scheme != u"https" && scheme != u"http"))
        return badAddressText;
    if (scheme == u"http" && !isLoopbackHost(base.host()))
        return plainHttpRefusedText.arg(base.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveUserInfo).toString());
    return QString();
}

std::optional<QUrl> OpenRouterService::endpoint(const QString& path) const
{
    const QUrl base = baseAddress();
    if (!baseAddressProblem().isEmpty())
        return std::nullopt;
    QString basePath = base.path();
    while (basePath.endsWith(u'/'))
        basePath.chop(1);
    QUrl url = base;
    url.setPath(basePath + path);
    return url;
}

QNetworkRequest OpenRouterService::makeRequest(const QUrl& url, const QString& key,
                                               std::chrono::milliseconds timeout) const
{
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + key.toUtf8());
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("X-OpenRouter-Title", "Tanvo");
    request.setTransferTimeout(int(timeout.count()));
    // Asked for here, these encodings are left to the client to decode, bounded as it reads.
    request.setRawHeader("Accept-Encoding", ContentDecoder::acceptedEncodings);
    // The key travels in a header: a redirect to another host must not carry it along.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    return request;
}

QCoro::Task<void> OpenRouterService::fetchModels()
{
    if (!isConfigured()) {
        setLastError(QStringLiteral("API key is required"));
        co_return;
    }
    setFetchingModels(true);
    setLastError(std::nullopt);
    QPointer<OpenRouterService> self(this);

    std::optional<QList<OpenRouterModel>> models;
    QString failure;
    if (const auto url = endpoint(QStringLiteral("/api/v1/models"))) {
        const QNetworkRequest request = makeRequest(*url, m_apiKey, m_options.modelListTimeout);
        // Every awaited value is a named local: g++ 12 mishandles temporaries inside co_await.
        QCoro::Task<Exchange> running = runExchange(m_network->get(request), CancellationToken(), {}, {}, maximumModelListBytes);
        const Exchange exchange = co_await std::move(running);
        if (!self)
            co_return;
        if (!exchange.decodingError.isEmpty()) {
            failure = exchange.decodingError;
        } else if (!exchange.status) {
            failure = failureText(exchange);
        } else if (*exchange.status == 200 && exchange.bodyOverLimit) {
            failure = QStringLiteral("The server sent a model list larger than %1 MB; it was not read.").arg(maximumModelListBytes >> 20);
        } else if (*exchange.status == 200) {
            // Read and sorted on a worker: a list of thousands of models would hold the window.
            QFuture<std::optional<QList<OpenRouterModel>>> reading = QtConcurrent::run(WorkerPool::shared(), 
                [body = exchange.body]() -> std::optional<QList<OpenRouterModel>> {
                    if (const auto parsed = Json::parse(body)) {
                        try {
                            QList<OpenRouterModel> list = OpenRouterModelsResponse::fromJson(*parsed).data;
                            std::stable_sort(list.begin(), list.end(), nameLess);
                            return list;
                        } catch (const Json::DecodeError&) {
                        } catch (const nlohmann::json::exception&) {
                        }
                    }
                    return std::nullopt;
                });
            models = co_await reading;
            if (!models)
                failure = undecodableText;
        } else {
            failure = errorMessage(exchange.body).value_or(QStringLiteral("HTTP %1").arg(*exchange.status));
        }
    } else {
        failure = baseAddressProblem();
    }
    if (!self)
        co_return;
    if (models) {
        setAvailableModels(*models);
        setConnected(true);
        m_defaults.setValue(cachedModelsKey, encodeOpenRouterModels(*models));
        Log::write(u"🌐", component, QStringLiteral("Fetched %1 models").arg(models->size()));
    } else {
        setLastError(failure);
        setConnected(false);
        Log::write(u"❌", component, QStringLiteral("Failed to fetch models: ") + failure);
    }
    setFetchingModels(false);
}

void OpenRouterService::importModels(const QList<OpenRouterModel>& models)
{
    for (const OpenRouterModel& model : models) {
        QSet<QString> ids = m_importedModelIDs;
        ids.insert(model.id);
        setImportedModelIDs(ids);
    }
    if (!models.isEmpty() && m_defaultModelID.isEmpty())
        setDefaultModelID(models.first().id);
}

void OpenRouterService::removeModel(const QString& id)
{
    QSet<QString> ids = m_importedModelIDs;
    ids.remove(id);
    setImportedModelIDs(ids);
    if (m_defaultModelID == id) {
        const QList<OpenRouterModel> remaining = importedModels();
        setDefaultModelID(remaining.isEmpty() ? QString() : remaining.first().id);
    }
}

QString OpenRouterService::imageMIMEType(const QByteArray& bytes)
{
    if (bytes.size() < 4)
        return QStringLiteral("image/jpeg");
    if (bytes.startsWith("GIF"))
        return QStringLiteral("image/gif");
    if (bytes.startsWith("RIFF") && bytes.size() >= 12 && bytes.mid(8, 4) == "WEBP")
        return QStringLiteral("image/webp");
    if (bytes.startsWith("\x89PNG"))
        return QStringLiteral("image/png");
    return QStringLiteral("image/jpeg");
}

OpenRouterChatMessage OpenRouterService::makeChatMessage(const LMMessage& message)
{
    OpenRouterChatMessage chat;
    chat.role = LMMessage::roleText(message.role);
    QList<QByteArray> images;
    for (const QByteArray& image : message.images) {
        if (!image.isEmpty())
            images.append(image);
    }
    if (images.isEmpty()) {
        chat.content = {message.content};
        return chat;
    }
    QList<OpenRouterContentPart> parts;
    if (!message.content.isEmpty())
        parts.append({QStringLiteral("text"), message.content, std::nullopt});
    for (const QByteArray& image : images) {
        const QString url = QStringLiteral("data:") + imageMIMEType(image) + QStringLiteral(";base64,")
                            + QString::fromLatin1(image.toBase64());
        parts.append({QStringLiteral("image_url"), std::nullopt, OpenRouterImageURL{url}});
    }
    chat.content = {parts};
    return chat;
}

QCoro::Task<void> OpenRouterService::streamChatCompletion(QList<LMMessage> messages, QString modelID,
                                                          std::optional<GenerationSettings> settings,
                                                          ChunkHandler onChunk, CancellationToken cancel)
{
    if (!isConfigured())
        throw DomainError(domain, notConfiguredCode, QStringLiteral("API key not configured"));
    const auto url = endpoint(QStringLiteral("/api/v1/chat/completions"));
    if (!url) {
        const QString problem = baseAddressProblem();
        setLastError(problem);
        throw DomainError(domain, transportCode, problem);
    }
    setGenerating(true);
    setLastError(std::nullopt);
    QPointer<OpenRouterService> self(this);
    // Every way out of this call clears the flag once.
    const auto finishGeneration = qScopeGuard([self] {
        if (self)
            self->setGenerating(false);
    });

    OpenRouterChatRequest record;
    record.model = modelID;
    for (const LMMessage& message : messages)
        record.messages.append(makeChatMessage(message));
    record.maxTokens = settings ? settings->maxTokens : 4096;
    record.temperature = settings ? settings->temperature : 0.7;
    record.topP = settings ? settings->topP : 0.9;
    record.stream = true;
    QByteArray body;
    try {
        body = Json::dumpUtf8(record.toJson());
    } catch (const Json::DecodeError& error) {
        throw DomainError(domain, invalidResponseCode, QString::fromUtf8(error.what()));
    }

    QNetworkRequest request = makeRequest(*url, m_apiKey, m_options.chatTimeout);
    request.setRawHeader("Accept", "text/event-stream");

    ServerSentEventLines lines;
    bool sawDone = false;
    // An event named why the answer ended ("stop", "length"…): the answer is whole even when the
    // end marker does not follow.
    bool sawFinishReason = false;
    bool sawStreamLine = false;
    std::optional<QString> streamError;
    // One line: the end marker, a chunk of the answer, an error event, or something undecodable
    // that is skipped. A body whose first line is no event-stream line is not a stream at all.
    const auto handleLine = [&](const QByteArray& line) {
        if (!sawStreamLine) {
            const QByteArray first = line.startsWith("\xEF\xBB\xBF") ? line.mid(3) : line;
            if (!isEventStreamLine(first)) {
                streamError = QStringLiteral("The server's answer is not an event stream: ")
                              + Text::graphemePrefix(Text::trimmed(QString::fromUtf8(first)), 200);
                return false;
            }
            sawStreamLine = true;
        }
        if (!line.startsWith("data: "))
            return true;
        const QByteArray payload = validUtf8(line.mid(6));
        if (payload == "[DONE]") {
            sawDone = true;
            return false;
        }
        const auto parsed = Json::parse(payload);
        if (!parsed || !parsed->is_object())
            return true;
        if (parsed->contains("error") && !(*parsed)["error"].is_null()) {
            // The service reports a failure that happened after the answer began.
            streamError = errorMessage(payload).value_or(QStringLiteral("The answer stopped with an error"));
            return false;
        }
        try {
            const auto event = OpenRouterStreamResponse::fromJson(*parsed);
            if (event.choices && !event.choices->isEmpty()) {
                sawFinishReason = sawFinishReason || event.choices->first().finishReason.has_value();
                const auto& delta = event.choices->first().delta;
                if (delta && delta->content && !delta->content->isEmpty() && onChunk)
                    onChunk(*delta->content);
            }
        } catch (const Json::DecodeError&) {
        } catch (const nlohmann::json::exception&) {
        }
        return !cancel.isCancelled();
    };
    const auto onStreamBytes = [&](const QByteArray& bytes) {
        for (const QByteArray& line : lines.feed(bytes)) {
            if (!handleLine(line))
                return false;
        }
        if (lines.isOverLimit()) {
            streamError = QStringLiteral("The server sent an event larger than %1 MB; the answer was stopped.")
                              .arg(lines.maximumLineBytes() >> 20);
            return false;
        }
        return true;
    };
    const auto wantsStream = [](const QString& contentType) {
        return !contentType.contains(QStringLiteral("application/json"));
    };

    // A whole answer or an error body is held in memory: bounded as one event of a stream is.
    QCoro::Task<Exchange> running = runExchange(m_network->post(request, body), cancel, wantsStream, onStreamBytes,
                                                maximumWholeAnswerBytes);
    Exchange exchange = co_await std::move(running);
    if (!self)
        co_return;
    const bool isWholeAnswer = exchange.status == 200 && !wantsStream(exchange.contentType);

    std::optional<QString> failure;
    int code = transportCode;
    if (exchange.cancelled || cancel.isCancelled()) {
        co_return;
    } else if (streamError) {
        failure = streamError;
        code = streamErrorCode;
    } else if (sawDone) {
    } else if (isWholeAnswer && exchange.bodyOverLimit) {
        failure = QStringLiteral("The server sent a whole answer larger than %1 MB; it was not read.")
                      .arg(maximumWholeAnswerBytes >> 20);
        code = invalidResponseCode;
    } else if (!exchange.decodingError.isEmpty()) {
        failure = exchange.decodingError;
        code = invalidResponseCode;
    } else if (!exchange.status) {
        failure = failureText(exchange);
    } else if (*exchange.status != 200) {
        code = *exchange.status;
        failure = errorMessage(exchange.body).value_or(
            QStringLiteral("HTTP %1: ").arg(code) + Text::graphemePrefix(joinedLines(exchange.body), 200));
    } else if (exchange.error != QNetworkReply::NoError) {
        // The connection broke or went idle after the answer began.
        failure = failureText(exchange);
    } else if (isWholeAnswer) {
        // Decoded on a worker: megabytes of JSON would hold the window.
        QFuture<std::optional<OpenRouterChatResponse>> decoding = QtConcurrent::run(WorkerPool::shared(), 
            [answerBody = std::move(exchange.body)]() -> std::optional<OpenRouterChatResponse> {
                if (const auto parsed = Json::parse(joinedLines(answerBody).toUtf8())) {
                    try {
                        return OpenRouterChatResponse::fromJson(*parsed);
                    } catch (const Json::DecodeError&) {
                    } catch (const nlohmann::json::exception&) {
                    }
                }
                return std::nullopt;
            });
        const std::optional<OpenRouterChatResponse> answer = co_await decoding;
        if (!self)
            co_return;
        if (!answer) {
            failure = undecodableText;
            code = invalidResponseCode;
        } else if (answer->choices && !answer->choices->isEmpty()) {
            const auto& message = answer->choices->first().message;
            if (message && message->content && !message->content->isEmpty() && onChunk) {
                // Handed on in slices, a turn of the event loop each, as a stream would be.
                const QString& content = *message->content;
                for (qsizetype at = 0; at < content.size() && !cancel.isCancelled();) {
                    const QStringView rest = QStringView(content).mid(at);
                    const QString slice = Text::startWithin(rest, wholeAnswerSliceLength).toString();
                    at += slice.size();
                    onChunk(slice);
                    if (at < content.size()) {
                        auto turn = QCoro::sleepFor(std::chrono::milliseconds(0));
                        co_await std::move(turn);
                        if (!self)
                            co_return;
                    }
                }
            }
        }
    } else {
        if (const auto last = lines.finish())
            handleLine(*last);
        if (streamError) {
            failure = streamError;
            code = streamErrorCode;
        } else if (!sawDone && !sawFinishReason) {
            // The body ended before the service said the answer was complete.
            failure = incompleteText;
            code = incompleteAnswerCode;
        }
    }
    if (failure) {
        setLastError(failure);
        Log::write(u"❌", component, QStringLiteral("Chat completion failed: ") + *failure);
        throw DomainError(domain, code, *failure);
    }
}

}  // namespace tanvo
