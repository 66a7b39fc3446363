#include "ai/HubDownloader.h"

#include "ai/ModelStorageLocation.h"
#include "ai/ModelStorageService.h"
#include "platform/DiskSpace.h"
#include "platform/DomainError.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/WorkerPool.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>

#include <nlohmann/json.hpp>

#include <limits>
#include <utility>

namespace tanvo {
namespace {

const QString domain = QStringLiteral("HubDownloader");
const QString prefix = QStringLiteral("[HubDownloader] ");

struct RepositoryFile {
    QString path;
    qint64 size = -1;
};

// A repository id is "organisation/name" of plain name characters: it becomes part of an
// address and of a folder path.
bool isSafeRepository(const QString& repository)
{
    static const QRegularExpression form(QStringLiteral(R"(^[A-Za-z0-9][A-Za-z0-9._-]*/[A-Za-z0-9][A-Za-z0-9._-]*$)"));
    return form.match(repository).hasMatch() && !repository.contains(QStringLiteral(".."));
}

// A listed file path stays inside the snapshot: relative, no "..", no empty or hidden parts.
bool isSafeFilePath(const QString& path)
{
    if (path.isEmpty() || path.startsWith(u'/') || path.contains(u'\\'))
        return false;
    for (const QString& part : path.split(u'/')) {
        if (part.isEmpty() || part == u"." || part == u".." || part.startsWith(u'.'))
            return false;
    }
    return true;
}

// File-name patterns ("*.json"), each made into its expression once for a whole listing.
class FilePatterns {
public:
    explicit FilePatterns(const QStringList& patterns)
    {
        for (const QString& pattern : patterns)
            m_expressions.append(QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern)));
    }
    bool matchesAny(const QString& path) const
    {
        const QString name = path.mid(path.lastIndexOf(u'/') + 1);
        return std::any_of(m_expressions.begin(), m_expressions.end(),
                           [&](const QRegularExpression& expression) { return expression.match(name).hasMatch(); });
    }

private:
    QList<QRegularExpression> m_expressions;
};

// The listed files a snapshot needs, or why the listing is refused.
struct ListedFiles {
    QList<RepositoryFile> files;
    std::optional<std::pair<int, QString>> refusal;  // code and text
};

// One entry of the listing as the parser reads it: only the fields the download uses.
struct ListingEntry {
    bool isFile = false;  // "type" is the text "file"
    std::optional<std::string> path;
    qint64 size = -1;  // a non-negative integer "size", else -1
};

// Follows the parser's events through the listing (a JSON array of objects) without building
// the document: a listing of a hundred thousand entries would take tens of megabytes as one.
// Each element object is handed to `take` once it is complete; `take` returning false stops the
// parse. Elements that are no objects, and the values nested inside an element, are passed over;
// of a key given twice the last counts.
class ListingReader {
public:
    using Document = nlohmann::json;

    explicit ListingReader(std::function<bool(const ListingEntry&)> take) : m_take(std::move(take)) {}
    bool isList() const { return m_wasList; }

    bool null() { return value(); }
    bool boolean(bool) { return value(); }
    bool number_integer(Document::number_integer_t number)
    {
        if (m_depth == 2 && m_key == Key::size)
            m_entry.size = number >= 0 ? qint64(number) : -1;
        return value();
    }
    bool number_unsigned(Document::number_unsigned_t number)
    {
        if (m_depth == 2 && m_key == Key::size)
            m_entry.size = number <= Document::number_unsigned_t(std::numeric_limits<qint64>::max()) ? qint64(number) : -1;
        return value();
    }
    bool number_float(Document::number_float_t, const std::string&)
    {
        if (m_depth == 2 && m_key == Key::size)
            m_entry.size = -1;
        return value();
    }
    bool string(std::string& text)
    {
        if (m_depth == 2 && m_key == Key::type)
            m_entry.isFile = text == "file";
        else if (m_depth == 2 && m_key == Key::path)
            m_entry.path = std::move(text);
        return value();
    }
    bool binary(Document::binary_t&) { return value(); }
    bool start_object(std::size_t)
    {
        if (m_depth == 2)
            valueOfKey();  // a nested value replaces what the key held
        if (++m_depth == 2) {
            m_entry = ListingEntry();
            m_key = Key::other;
        }
        return m_depth > 1 || m_wasList;
    }
    bool key(std::string& name)
    {
        if (m_depth == 2)
            m_key = name == "type" ? Key::type : name == "path" ? Key::path : name == "size" ? Key::size : Key::other;
        return true;
    }
    bool end_object()
    {
        if (m_depth-- == 2)
            return m_take(m_entry);
        return true;
    }
    bool start_array(std::size_t)
    {
        if (m_depth == 0)
            m_wasList = true;
        else if (m_depth == 2)
            valueOfKey();
        ++m_depth;
        m_key = m_depth == 2 ? Key::other : m_key;
        return true;
    }
    bool end_array()
    {
        --m_depth;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    enum class Key { other, type, path, size };

    // A value of another kind than the field's own, for the key just read.
    void valueOfKey()
    {
        if (m_key == Key::type)
            m_entry.isFile = false;
        else if (m_key == Key::path)
            m_entry.path.reset();
        else if (m_key == Key::size)
            m_entry.size = -1;
        m_key = Key::other;
    }
    bool value()
    {
        if (m_depth == 0)
            return false;  // the listing is no array
        return true;
    }

    std::function<bool(const ListingEntry&)> m_take;
    ListingEntry m_entry;
    Key m_key = Key::other;
    int m_depth = 0;
    bool m_wasList = false;
};

// Reads the hub's listing: the files that match the patterns, each with its size. Runs on a
// worker: a listing may hold a hundred thousand entries.
ListedFiles readListing(const QByteArray& body, const QString& repository, const QStringList& patterns)
{
    ListedFiles result;
    const auto refuse = [&](int code, const QString& text) {
        result.files.clear();
        result.refusal = std::pair(code, text);
        return false;
    };
    const FilePatterns wanted(patterns);
    ListingReader reader([&](const ListingEntry& entry) {
        if (!entry.isFile || !entry.path)
            return true;
        RepositoryFile file{QString::fromStdString(*entry.path), entry.size};
        if (!isSafeFilePath(file.path))
            return refuse(3, QStringLiteral("Refusing unsafe file path in listing: ") + file.path);
        if (!wanted.matchesAny(file.path))
            return true;
        // The listed size is what bounds the download of the file.
        if (file.size < 0)
            return refuse(3, QStringLiteral("The file listing of %1 gives no size for %2").arg(repository, file.path));
        if (result.files.size() == HubDownloader::maximumSnapshotFiles)
            return refuse(3, QStringLiteral("The file listing of %1 asks for more than %2 files; no model has that many")
                                 .arg(repository).arg(HubDownloader::maximumSnapshotFiles));
        result.files.append(file);
        return true;
    });
    const bool whole = nlohmann::json::sax_parse(body.constBegin(), body.constEnd(), &reader);
    if (!result.refusal && (!whole || !reader.isList()))
        refuse(3, QStringLiteral("Invalid file listing for ") + repository);
    return result;
}

QString patternList(const QStringList& patterns)
{
    QStringList quoted;
    for (const QString& pattern : patterns)
        quoted.append(u'"' + pattern + u'"');
    return u'[' + quoted.join(QStringLiteral(", ")) + u']';
}

std::optional<QSet<QString>> weightMapFiles(const QString& folder)
{
    QFile index(folder + QStringLiteral("/model.safetensors.index.json"));
    if (!index.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto parsed = Json::parse(index.readAll());
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    const auto map = parsed->find("weight_map");
    if (map == parsed->end() || !map->is_object())
        return std::nullopt;
    QSet<QString> files;
    for (const auto& [tensor, file] : map->items()) {
        if (!file.is_string())
            return std::nullopt;
        files.insert(QString::fromStdString(file.get<std::string>()));
    }
    return files;
}

// Aborts `reply` once `cancel` is set (checked every 100 ms while it runs, for a server that
// sends nothing; a piece that arrives checks it at once).
class CancelWatch {
public:
    CancelWatch(QNetworkReply* reply, const CancellationToken& cancel) : m_cancel(cancel)
    {
        m_timer.setInterval(100);
        QObject::connect(&m_timer, &QTimer::timeout, reply, [this, reply] {
            if (m_cancel.isCancelled() && !m_aborted) {
                m_aborted = true;
                // Queued: the awaiting download resumes inside abort(), which would end this
                // watch (and its timer) while the timer's signal is still being delivered.
                QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
            }
        });
        m_timer.start();
    }
    bool aborted() const { return m_aborted || m_cancel.isCancelled(); }

private:
    CancellationToken m_cancel;
    QTimer m_timer;
    bool m_aborted = false;
};

// How one request ended.
struct Transfer {
    int status = 0;
    bool networkFailed = false;
    QString networkError;
    // Why this client stopped the transfer itself (a refused redirect, a body over its bound, a
    // failed write).
    std::optional<DomainError> refusal;
    bool cancelled = false;
};

// Takes each piece of the body as it arrives; an error it returns stops the transfer at once.
using BodySink = std::function<std::optional<DomainError>(QNetworkReply& reply, const QByteArray& piece)>;
// Says why a redirect to the address may not be followed, or nothing when it may.
using RedirectRule = std::function<std::optional<DomainError>(const QUrl& target)>;

// At most this much of a body waits in memory: the network is read no faster than the pieces
// are taken (without it Qt buffers whatever a fast server sends).
constexpr qint64 readBufferBytes = 1024 * 1024;

QCoro::Task<Transfer> transfer(QNetworkAccessManager& network, QNetworkRequest request, RedirectRule redirects,
                               BodySink sink, CancellationToken cancel)
{
    request.setTransferTimeout(60'000);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply* reply = network.get(request);
    reply->setReadBufferSize(readBufferBytes);
    Transfer result;
    bool stopped = false;
    // Queued, as in CancelWatch: abort() finishes the reply and so resumes this coroutine.
    const auto stop = [&] {
        if (stopped)
            return;
        stopped = true;
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    };
    const auto take = [&] {
        if (!reply->isOpen())
            return;  // aborted
        const QByteArray piece = reply->readAll();
        if (stopped || piece.isEmpty())
            return;
        if (cancel.isCancelled()) {
            result.cancelled = true;
            stop();
            return;
        }
        if (std::optional<DomainError> refusal = sink(*reply, piece)) {
            result.refusal = std::move(refusal);
            stop();
        }
    };
    QObject context;
    QObject::connect(reply, &QNetworkReply::readyRead, &context, take);
    QObject::connect(reply, &QNetworkReply::redirected, &context, [&](const QUrl& target) {
        if (stopped)
            return;
        if (std::optional<DomainError> refusal = redirects(target)) {
            result.refusal = std::move(refusal);
            stop();
            return;
        }
        emit reply->redirectAllowed();
    });
    {
        CancelWatch watch(reply, cancel);
        auto finishing = qCoro(reply).waitForFinished();
        co_await std::move(finishing);
        result.cancelled = result.cancelled || watch.aborted();
    }
    take();
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.networkFailed = reply->error() != QNetworkReply::NoError;
    result.networkError = reply->errorString();
    reply->deleteLater();
    co_return result;
}

// The port an address names, or its scheme's own.
int effectivePort(const QUrl& url)
{
    return url.port(url.scheme().toLower() == u"http" ? 80 : 443);
}

// A redirect stays on the hub's own origin (scheme, host and port: another port of the same
// host is another server), or goes to a host the settings name (or a subdomain of one) on its
// scheme's own port or on the port the entry names ("mirror.example:8443"), and never from
// HTTPS to plain HTTP.
RedirectRule redirectRule(const QUrl& hub, const QStringList& allowedHosts, const QString& what)
{
    return [hub, allowedHosts, what](const QUrl& target) -> std::optional<DomainError> {
        const QString host = target.host().toLower();
        const int port = effectivePort(target);
        bool allowed = target.scheme().toLower() == hub.scheme().toLower() && host == hub.host().toLower()
                       && port == effectivePort(hub);
        for (const QString& entry : allowedHosts) {
            QString text = entry.trimmed().toLower();
            while (text.startsWith(u'.'))
                text.remove(0, 1);
            // Read as the authority of an address of the target's scheme: "name" or "name:port".
            QUrl named(target.scheme() + QStringLiteral("://") + text);
            if (!named.isValid() || !named.path().isEmpty())
                continue;
            const QString name = named.host().toLower();
            if (!name.isEmpty() && (host == name || host.endsWith(u'.' + name)) && port == effectivePort(named))
                allowed = true;
        }
        const bool downgrade = hub.scheme() == u"https" && target.scheme() != u"https";
        if (allowed && !downgrade && (target.scheme() == u"https" || target.scheme() == u"http"))
            return std::nullopt;
        return DomainError(domain, HubDownloader::redirectRefusedCode,
                           QStringLiteral("Refusing a redirect of %1 to another host (%2)")
                               .arg(what, target.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveUserInfo).toString()));
    };
}

QString megabytes(qint64 bytes)
{
    return QString::asprintf("%.1f", double(bytes) / 1048576.0);
}

// Removes one file, logging as the pruning steps do.
bool prune(const QFileInfo& entry, const QString& repository, const QString& what, const QString& failedWhat, qint64& total)
{
    const qint64 size = entry.exists() ? entry.size() : 0;
    QFile file(entry.filePath());
    if (file.remove()) {
        total += size;
        Log::writeLine(QStringLiteral("🧹 ") + prefix + repository + QStringLiteral(": pruned %1 %2 (%3 bytes)").arg(what, entry.fileName()).arg(size));
        return true;
    }
    Log::writeLine(QStringLiteral("⚠️ ") + prefix + repository + QStringLiteral(": failed to prune %1 %2: %3").arg(failedWhat, entry.fileName(), file.errorString()));
    return false;
}

}  // namespace

QStringList HubDownloader::defaultRedirectHosts()
{
    return {QStringLiteral("huggingface.co"), QStringLiteral("hf.co")};
}

QStringList HubDownloader::modelFilePatterns()
{
    return {QStringLiteral("*.safetensors"), QStringLiteral("*.json"), QStringLiteral("*.jinja")};
}

HubDownloader::HubDownloader(UserDefaults& defaults, QString downloadBase, bool useLocalIfPresent)
    : m_defaults(defaults), m_downloadBase(std::move(downloadBase)), m_useLocalIfPresent(useLocalIfPresent),
      m_network(std::make_unique<QNetworkAccessManager>())
{
}

HubDownloader::~HubDownloader() = default;

QString HubDownloader::localSnapshotFolder(const QString& repository)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/huggingface/models/")
           + repository;
}

bool HubDownloader::isCompleteSnapshot(const QString& folder)
{
    const QDir dir(folder);
    if (!dir.exists() || !dir.exists(QStringLiteral("config.json")))
        return false;
    if (dir.exists(QStringLiteral("model.safetensors.index.json"))) {
        const auto files = weightMapFiles(folder);
        if (!files)
            return false;
        return std::all_of(files->begin(), files->end(), [&](const QString& name) { return dir.exists(name); });
    }
    if (dir.exists(QStringLiteral("model.safetensors")))
        return true;
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden);
    return std::any_of(names.begin(), names.end(), [](const QString& name) {
        return name.startsWith(QStringLiteral("model-")) && name.endsWith(QStringLiteral(".safetensors"));
    });
}

void HubDownloader::pruneOrphanShards(const QString& folder, const QString& repository)
{
    const auto kept = weightMapFiles(folder);
    if (!kept)
        return;
    int count = 0;
    qint64 total = 0;
    for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        if (entry.suffix() != u"safetensors" || kept->contains(entry.fileName()))
            continue;
        if (prune(entry, repository, QStringLiteral("orphan shard"), QStringLiteral("orphan"), total))
            ++count;
    }
    if (count > 0)
        Log::writeLine(QStringLiteral("🧹 ") + prefix + repository
                       + QStringLiteral(": pruned %1 orphan shard(s), reclaimed %2 MB").arg(count).arg(megabytes(total)));
}

void HubDownloader::pruneStaleDownloadArtifacts(const QString& folder, const QString& repository)
{
    const QDir download(folder + QStringLiteral("/.cache/huggingface/download"));
    if (!download.exists())
        return;
    const QStringList topLevel = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const QSet<QString> present(topLevel.begin(), topLevel.end());
    int count = 0;
    qint64 total = 0;
    for (const QFileInfo& entry : download.entryInfoList(QDir::Files | QDir::Hidden)) {
        const QString name = entry.fileName();
        QString base;
        if (name.endsWith(QStringLiteral(".metadata"))) {
            base = name.chopped(9);
        } else if (name.contains(QStringLiteral(".incomplete"))) {
            base = name.left(name.indexOf(QStringLiteral(".incomplete")));
            if (base.contains(u'.'))
                base = base.left(base.lastIndexOf(u'.'));
        } else {
            continue;
        }
        if (present.contains(base))
            continue;
        if (prune(entry, repository, QStringLiteral("stale download artifact"), QStringLiteral("stale"), total))
            ++count;
    }
    if (count > 0)
        Log::writeLine(QStringLiteral("🧹 ") + prefix + repository
                       + QStringLiteral(": pruned %1 stale download artifact(s), reclaimed %2 MB").arg(count).arg(megabytes(total)));
}

qint64 HubDownloader::largestSnapshotBytes(qint64 expectedBytes)
{
    return expectedBytes > std::numeric_limits<qint64>::max() / 2 ? std::numeric_limits<qint64>::max() : 2 * expectedBytes;
}

QCoro::Task<QString> HubDownloader::download(QString repository, std::optional<QString> revisionGiven,
                                             QStringList patterns, ProgressHandler progress, CancellationToken cancel,
                                             qint64 expectedBytes)
{
    const QString revision = revisionGiven.value_or(QStringLiteral("main"));
    if (!isSafeRepository(repository))
        throw DomainError(domain, 1, QStringLiteral("Invalid repository identifier: ") + repository);
    if (m_useLocalIfPresent) {
        const QString local = localSnapshotFolder(repository);
        if (isCompleteSnapshot(local)) {
            Log::writeLine(QStringLiteral("📦 ") + prefix + repository + QStringLiteral(" — using local snapshot (skipping network sync) → ") + local);
            if (progress)
                progress({1.0, 1, 1});
            pruneOrphanShards(local, repository);
            pruneStaleDownloadArtifacts(local, repository);
            co_return local;
        }
    }
    Log::writeLine(QStringLiteral("📥 ") + prefix
                   + QStringLiteral("Resolving file list for %1@%2 matching %3").arg(repository, revision, patternList(patterns)));
    QElapsedTimer timer;
    timer.start();
    const auto failWith = [&](int code, const QString& text) {
        Log::writeLine(QStringLiteral("❌ ") + prefix + repository + QStringLiteral(" failed: ") + text);
        return DomainError(domain, code, text);
    };

    QString base = m_defaults.optionalString(baseAddressKey).value_or(defaultBaseAddress);
    while (base.endsWith(u'/'))
        base.chop(1);
    const QString encodedRevision = QString::fromUtf8(QUrl::toPercentEncoding(revision));

    const QUrl hub(base);
    QStringList redirectHosts = defaultRedirectHosts();
    if (m_defaults.contains(redirectHostsKey))
        redirectHosts = m_defaults.stringListValue(redirectHostsKey);

    // The listing: every file of the revision with its size.
    const QUrl listing(base + QStringLiteral("/api/models/") + repository + QStringLiteral("/tree/") + encodedRevision
                       + QStringLiteral("?recursive=true"));
    QByteArray listBody;
    const BodySink collectListing = [&](QNetworkReply& reply, const QByteArray& piece) -> std::optional<DomainError> {
        if (reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
            return std::nullopt;  // an error page is not kept
        if (listBody.size() + piece.size() > maximumListingBytes)
            return DomainError(domain, 3, QStringLiteral("The file listing of %1 is larger than %2 MB")
                                              .arg(repository).arg(maximumListingBytes / (1024 * 1024)));
        listBody.append(piece);
        return std::nullopt;
    };
    auto listingTransfer = transfer(*m_network, QNetworkRequest(listing),
                                    redirectRule(hub, redirectHosts, QStringLiteral("the file listing")), collectListing, cancel);
    const Transfer listed = co_await std::move(listingTransfer);
    if (listed.cancelled)
        throw failWith(cancelledCode, cancelledText);
    if (listed.refusal)
        throw failWith(listed.refusal->code(), listed.refusal->description());
    if (listed.networkFailed && listed.status == 0)
        throw failWith(2, listed.networkError);
    if (listed.status != 200)
        throw failWith(listed.status, QStringLiteral("HTTP %1 listing %2").arg(listed.status).arg(repository));
    QFuture<ListedFiles> reading = QtConcurrent::run(WorkerPool::shared(), readListing, std::exchange(listBody, QByteArray()), repository, patterns);
    ListedFiles listedFiles = co_await reading;
    if (listedFiles.refusal)
        throw failWith(listedFiles.refusal->first, listedFiles.refusal->second);
    const QList<RepositoryFile> files = std::move(listedFiles.files);
    if (files.isEmpty())
        throw failWith(4, QStringLiteral("No files of %1 match %2").arg(repository, patternList(patterns)));

    // What the listing asks for is held against what the catalogue expects of the model and
    // against the disk, before any file is asked for.
    const QString destination = m_downloadBase + QStringLiteral("/models/") + repository;
    qint64 totalBytes = 0;
    qint64 missingBytes = 0;
    for (const RepositoryFile& file : files) {
        if (file.size > std::numeric_limits<qint64>::max() - totalBytes)
            throw failWith(3, QStringLiteral("The file listing of %1 gives sizes beyond any disk").arg(repository));
        totalBytes += file.size;
        const QFileInfo present(destination + u'/' + file.path);
        if (!(present.isFile() && present.size() == file.size))
            missingBytes += file.size;
    }
    if (expectedBytes > 0 && totalBytes > largestSnapshotBytes(expectedBytes))
        throw failWith(3, QStringLiteral("The files listed for %1 come to %2, more than twice the %3 expected of the model")
                              .arg(repository, formattedFileSize(totalBytes), formattedFileSize(expectedBytes)));
    if (!DiskSpace::hasRoomFor(destination, missingBytes))
        throw failWith(5, QStringLiteral("Not enough free space for %1: its files need %2 more, %3 is free on the disk "
                                         "that holds \u201C%4\u201D, and %5 must stay free")
                              .arg(repository, formattedFileSize(missingBytes),
                                   formattedFileSize(DiskSpace::availableBytes(destination).value_or(0)), m_downloadBase,
                                   formattedFileSize(DiskSpace::reserveBytes)));

    const QString bookkeeping = destination + QStringLiteral("/.cache/huggingface/download");
    if (!QDir().mkpath(bookkeeping))
        throw failWith(5, QStringLiteral("Cannot create ") + destination);
    qint64 doneBytes = 0;
    qint64 lastReported = -1;
    const auto report = [&](qint64 inFlight) {
        const qint64 completed = doneBytes + inFlight;
        if (completed == lastReported)
            return;
        lastReported = completed;
        const double fraction = totalBytes > 0 ? std::min(1.0, double(completed) / double(totalBytes)) : 0;
        Log::writeLine(QStringLiteral("📥 ") + prefix + repository
                       + QStringLiteral(" %1% (%2/%3)").arg(int(fraction * 100)).arg(completed).arg(totalBytes));
        if (progress)
            progress({fraction, completed, totalBytes});
    };

    for (const RepositoryFile& file : files) {
        const QString target = destination + u'/' + file.path;
        if (QFileInfo(target).size() == file.size && QFileInfo(target).isFile()) {
            doneBytes += file.size;
            report(0);
            continue;
        }
        QDir().mkpath(QFileInfo(target).absolutePath());
        const QString partialPath = bookkeeping + u'/' + QString(file.path).replace(u'/', u'_') + QStringLiteral(".incomplete");
        // Unbuffered: a write that fails (a full disk) fails at once, not at the end.
        QFile partial(partialPath);
        if (!partial.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
            throw failWith(5, QStringLiteral("Cannot write %1: %2").arg(partialPath, partial.errorString()));
        qint64 resumeAt = partial.size();
        if (resumeAt > file.size) {
            resumeAt = 0;  // longer than the file: start again
            partial.resize(0);
        }
        partial.seek(resumeAt);

        QStringList encodedParts;
        for (const QString& part : file.path.split(u'/'))
            encodedParts.append(QString::fromUtf8(QUrl::toPercentEncoding(part)));
        QNetworkRequest request(QUrl(base + u'/' + repository + QStringLiteral("/resolve/") + encodedRevision + u'/'
                                     + encodedParts.join(u'/')));
        if (resumeAt > 0)
            request.setRawHeader("Range", "bytes=" + QByteArray::number(resumeAt) + '-');
        qint64 received = resumeAt;  // bytes of the file in the partial file
        bool started = false;
        const auto largerThanListed = [&] {
            return DomainError(domain, largerThanListedCode,
                               QStringLiteral("%1 is larger than listed (%2 bytes)").arg(file.path).arg(file.size));
        };
        const BodySink write = [&](QNetworkReply& reply, const QByteArray& piece) -> std::optional<DomainError> {
            const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (status != 200 && status != 206)
                return std::nullopt;  // an error page is not kept
            if (!started) {
                started = true;
                if (status == 200 && received > 0) {
                    // The server ignored the range and sends the whole file.
                    partial.resize(0);
                    partial.seek(0);
                    received = 0;
                }
                // A body announced longer than the rest of the file is refused before any of it.
                const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
                if (length.isValid() && length.toLongLong() > file.size - received)
                    return largerThanListed();
            }
            if (received + piece.size() > file.size)
                return largerThanListed();
            if (partial.write(piece) != piece.size())
                return DomainError(domain, 5, QStringLiteral("Cannot write %1: %2").arg(file.path, partial.errorString()));
            received += piece.size();
            report(received);
            return std::nullopt;
        };
        auto fileTransfer = transfer(*m_network, request, redirectRule(hub, redirectHosts, file.path), write, cancel);
        const Transfer fetched = co_await std::move(fileTransfer);
        partial.close();
        if (fetched.cancelled)
            throw failWith(cancelledCode, cancelledText);
        if (fetched.refusal) {
            // What came is not the listed file: none of it is kept.
            if (fetched.refusal->code() != 5)
                QFile::remove(partialPath);
            throw failWith(fetched.refusal->code(), fetched.refusal->description());
        }
        const int status = fetched.status;
        if (fetched.networkFailed || (status != 200 && status != 206))
            throw failWith(status ? status : 2, status && status != 200 && status != 206
                                                     ? QStringLiteral("HTTP %1 downloading %2").arg(status).arg(file.path)
                                                     : fetched.networkError);
        if (received != file.size) {
            QFile::remove(partialPath);
            throw failWith(6, QStringLiteral("Downloaded %1 has %2 bytes, expected %3").arg(file.path).arg(received).arg(file.size));
        }
        QFile::remove(target);
        if (!QFile::rename(partialPath, target))
            throw failWith(5, QStringLiteral("Cannot move %1 into place").arg(file.path));
        doneBytes += received;
        report(0);
    }
    Log::writeLine(QStringLiteral("✅ ") + prefix + repository
                   + QStringLiteral(" finished in %1s → %2").arg(QString::asprintf("%.1f", double(timer.elapsed()) / 1000.0), destination));
    pruneOrphanShards(destination, repository);
    pruneStaleDownloadArtifacts(destination, repository);
    co_return destination;
}

MLXService::ModelDownloader HubDownloader::modelDownloader(UserDefaults& defaults)
{
    return [&defaults](LMModel model, std::function<void(double, qint64, qint64)> progress,
                       CancellationToken cancel) -> QCoro::Task<QString> {
        auto downloader = std::make_shared<HubDownloader>(defaults, ModelStorageLocation::resolvedDirectory(defaults), false);
        QCoro::Task<QString> running = downloader->download(model.configuration.name, model.configuration.revision,
                                                            modelFilePatterns(), [progress](const Progress& p) {
                                                                progress(p.fractionCompleted, p.completedUnits, p.totalUnits);
                                                            }, cancel, model.estimatedSize);
        const QString folder = co_await std::move(running);
        co_return folder;
    };
}

}  // namespace tanvo
