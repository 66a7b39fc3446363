/*
 * Writes clients and projects into a vector index as text documents, one category per record, and
 * answers queries by resolving the index's matches back to stored records. The category, a prefix
 * followed by the record's id, links the two directions: indexing builds it and makeHit takes it
 * apart. A bootstrap run refreshes projects, then clients, then notes, and stores its finish time
 * so that an unforced run soon after can be skipped. Searching needs both a model context and an
 * embedding; without either it gives an empty list. The index, the settings and the document index
 * come from replaceable dependencies, with shared instances as the fallback.
 */
#include "integrations/search/MacGlobalSearchService.h"

#include "integrations/search/MacPDFIndexService.h"
#include "models/Client.h"
#include "models/Meeting.h"
#include "models/MosswickNote.h"
#include "models/Project.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Log.h"
#include "platform/MemoryRelease.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"
#include "store/DataContext.h"
#include "store/NoteService.h"
#include "store/VectorDBService.h"

#include <QRegularExpression>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <set>

namespace tanvo {

namespace {

const QString component = QStringLiteral("MacGlobalSearchService");

void logLine(const QString& message)
{
    Log::write(QStringLiteral("🔎"), component, message);
}

QString joinParts(const QStringList& parts)
{
    return Text::trimmed(parts.join(QStringLiteral("\n\n")));
}

// A DomainError gives its own description; the text of any other exception is read as UTF-8.
QString errorText(const std::exception& error)
{
    if (const auto* domain = dynamic_cast<const DomainError*>(&error))
        return domain->description();
    return QString::fromUtf8(error.what());
}

// A timer of zero length resumes the coroutine from the event loop, so events already waiting are
// handled between two records of a long reindexing.
QCoro::Task<void> yieldToEventLoop()
{
    auto pause = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await std::move(pause);
}

// Null when no record has the id, which is how makeHit notices index entries whose record is gone.
template <typename T>
std::shared_ptr<T> fetchById(DataContext& context, const QUuid& id)
{
    const auto records = context.fetch<T>(FetchDescriptor().whereEqual(QStringLiteral("id"), id));
    return records.isEmpty() ? nullptr : records.first();
}

}  // namespace

const QString& MacGlobalSearchService::projectPrefix()
{
    static const QString prefix = QStringLiteral("project:");
    return prefix;
}

const QString& MacGlobalSearchService::clientPrefix()
{
    static const QString prefix = QStringLiteral("client:");
    return prefix;
}

const QString& MacGlobalSearchService::lastBootstrapKey()
{
    static const QString key = QStringLiteral("macGlobalSearch.lastBootstrapAt");
    return key;
}

MacGlobalSearchService::MacGlobalSearchService(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(std::move(dependencies))
{
}

MacGlobalSearchService::~MacGlobalSearchService() = default;

// Created on first use and never deleted, so no destructor runs at exit. Its dependencies are the
// default ones.
MacGlobalSearchService& MacGlobalSearchService::shared()
{
    static MacGlobalSearchService* service = new MacGlobalSearchService();
    return *service;
}

void MacGlobalSearchService::setModelContext(DataContext* context)
{
    if (m_modelContext == context)
        return;
    m_modelContext = context;
    emit modelContextChanged();
}

// The provider is asked again on each call rather than once at construction, so callers get
// whatever it returns at that moment. The two accessors below follow the same pattern.
VectorDBService& MacGlobalSearchService::vectorDB()
{
    return m_dependencies.vectorDB ? m_dependencies.vectorDB() : VectorDBService::shared();
}

UserDefaults& MacGlobalSearchService::defaults()
{
    return m_dependencies.defaults ? m_dependencies.defaults() : UserDefaults::standard();
}

MacPDFIndexService& MacGlobalSearchService::documentIndex()
{
    return m_dependencies.documentIndex ? m_dependencies.documentIndex() : MacPDFIndexService::shared();
}

void MacGlobalSearchService::setReindexing(bool value)
{
    if (m_isReindexing == value)
        return;
    m_isReindexing = value;
    emit isReindexingChanged();
}

// Empty fields leave out their label as well: a client with only the name "Ann" and the notes
// "Prefers calls" gives "Client: Ann", an empty line, then "Prefers calls". With no field filled
// in the result is empty, which replaceDocument takes as "nothing to index".
QString MacGlobalSearchService::clientDocumentText(const Client& client)
{
    QStringList parts;
    if (!client.name().isEmpty())
        parts.append(QStringLiteral("Client: ") + client.name());
    if (!client.company().isEmpty())
        parts.append(QStringLiteral("Company: ") + client.company());
    if (!client.email().isEmpty())
        parts.append(QStringLiteral("Email: ") + client.email());
    if (const QString notes = Text::trimmed(client.notes()); !notes.isEmpty())
        parts.append(notes);
    return joinParts(parts);
}

QString MacGlobalSearchService::projectDocumentText(const Project& project)
{
    QStringList parts;
    if (!project.name().isEmpty())
        parts.append(QStringLiteral("Project: ") + project.name());
    if (!project.clientName().isEmpty())
        parts.append(QStringLiteral("Client: ") + project.clientName());
    if (!project.projectType().isEmpty())
        parts.append(QStringLiteral("Type: ") + project.projectType());
    if (const QString tags = Text::trimmed(project.tagsString()); !tags.isEmpty())
        parts.append(QStringLiteral("Tags: ") + tags);
    // Free text goes in without a label, and fields holding only whitespace are skipped so that
    // they add no empty paragraphs.
    for (const QString& free : {project.projectDescription(), project.aiSummary(), project.notes()})
        if (const QString text = Text::trimmed(free); !text.isEmpty())
            parts.append(text);
    return joinParts(parts);
}

// Deletes before adding, so that indexing an edited record again replaces its old text instead of
// piling up copies. Without an embedding neither step runs and existing entries stay as they are.
// `id` serves only the log message.
void MacGlobalSearchService::replaceDocument(const QString& category, const QString& text, const QMap<QString, QString>& metadata,
                                             const char* failureText, const QUuid& id)
{
    VectorDBService& store = vectorDB();
    if (!store.embedding())
        return;
    try {
        store.deleteCategory(category);
    } catch (const std::exception&) {
        // The new document is added all the same.
    }
    // Checked after the deletion: a record whose fields were all cleared must still lose its old
    // entry.
    if (text.isEmpty())
        return;
    try {
        store.addDocument(text, category, metadata);
    } catch (const std::exception& error) {
        // Logged and not passed on, so one record that fails does not stop the loops that index
        // all of them.
        logLine(QLatin1String(failureText) + uuidText(id) + QStringLiteral(": ") + errorText(error));
    }
}

void MacGlobalSearchService::indexClient(const Client& client)
{
    // makeHit strips this prefix and parses the rest as a UUID, so both sides must keep the same
    // category format.
    replaceDocument(clientPrefix() + uuidText(client.id()), clientDocumentText(client),
                    {{QStringLiteral("clientId"), uuidText(client.id())}, {QStringLiteral("name"), client.name()}},
                    "failed to index client ", client.id());
}

void MacGlobalSearchService::indexProject(const Project& project)
{
    replaceDocument(projectPrefix() + uuidText(project.id()), projectDocumentText(project),
                    {{QStringLiteral("projectId"), uuidText(project.id())}, {QStringLiteral("name"), project.name()}},
                    "failed to index project ", project.id());
}

// `context` is used only before the first suspension. The fetched list holds shared pointers,
// which keep the records alive while the loop yields.
QCoro::Task<void> MacGlobalSearchService::reindexAllProjects(DataContext& context)
{
    const auto projects = context.fetch<Project>();
    if (projects.isEmpty())
        co_return;
    for (const auto& project : projects) {
        indexProject(*project);
        auto pause = yieldToEventLoop();
        co_await std::move(pause);
    }
    logLine(QStringLiteral("reindexed ") + QString::number(projects.size()) + QStringLiteral(" project(s)"));
}

QCoro::Task<void> MacGlobalSearchService::reindexAllClients(DataContext& context)
{
    const auto clients = context.fetch<Client>();
    if (clients.isEmpty())
        co_return;
    for (const auto& client : clients) {
        indexClient(*client);
        auto pause = yieldToEventLoop();
        co_await std::move(pause);
    }
    logLine(QStringLiteral("reindexed ") + QString::number(clients.size()) + QStringLiteral(" client(s)"));
}

// `force` skips the interval check only; a model context is still required. The finish time is
// written at the very end, so a run that fails leaves the old time in place and does not hold back
// the next one.
QCoro::Task<void> MacGlobalSearchService::bootstrap(bool force)
{
    // Either object can be destroyed while the coroutine is suspended. These pointers then turn
    // null, and they are checked after each wait before a member is touched.
    QPointer<MacGlobalSearchService> self(this);
    QPointer<DataContext> context = m_modelContext;
    if (!context)
        co_return;
    if (!force) {
        const QVariant stored = defaults().value(lastBootstrapKey());
        // A missing value, or one of another type, counts as no earlier run.
        if (stored.typeId() == QMetaType::QDateTime) {
            // Milliseconds become seconds to match the unit of the interval: 90,000 ms gives 90.0.
            const double elapsed = double(stored.toDateTime().msecsTo(Dates::now())) / 1000.0;
            if (elapsed < bootstrapInterval)
                co_return;
        }
    }
    setReindexing(true);
    // The error is kept until after the check of `self` below, because reporting it writes members
    // and emits signals.
    std::optional<QString> failure;
    try {
        auto projects = reindexAllProjects(*context);
        co_await std::move(projects);
        if (!self || !context)
            co_return;
        auto clients = reindexAllClients(*context);
        co_await std::move(clients);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!self)
        co_return;
    if (failure) {
        if (m_lastError != failure) {
            m_lastError = failure;
            emit lastErrorChanged();
        }
        logLine(QStringLiteral("bootstrap failed — ") + *failure);
        setReindexing(false);
        co_return;
    }
    {
        auto notes = m_dependencies.indexUnindexedNotes ? m_dependencies.indexUnindexedNotes() : NoteService::shared().indexAllNotes();
        co_await std::move(notes);
    }
    if (!self)
        co_return;
    // One reading of the clock serves both the stored setting and the property, so the two agree.
    const QDateTime now = Dates::now();
    defaults().setValue(lastBootstrapKey(), now);
    if (m_lastReindexAt != now) {
        m_lastReindexAt = now;
        emit lastReindexAtChanged();
    }
    logLine(QStringLiteral("bootstrap complete"));
    setReindexing(false);
    // Indexing read every meeting and note once: what it read goes back to the system.
    MemoryRelease::returnFreedMemorySoon();
}

// `query` is taken by value, so the coroutine owns its copy while it waits.
QCoro::Task<QList<MacUnifiedSearchHit>> MacGlobalSearchService::search(QString query, int limit)
{
    // The first search after start waits for the vector index without holding the window.
    if (m_modelContext && vectorDB().embedding()) {
        QPointer<MacGlobalSearchService> self(this);
        auto ready = vectorDB().indexReady();
        co_await std::move(ready);
        if (!self)
            co_return QList<MacUnifiedSearchHit>();
    }
    // searchNow checks the context and the embedding again, since either may have changed during
    // the wait.
    co_return searchNow(query, limit);
}

QList<MacUnifiedSearchHit> MacGlobalSearchService::searchNow(const QString& query, int limit)
{
    const QString trimmed = Text::trimmed(query);
    if (trimmed.isEmpty() || limit < 1)
        return {};
    VectorDBService& store = vectorDB();
    if (!store.embedding() || !m_modelContext)
        return {};
    QList<VectorSearchResult> candidates;
    try {
        // Asks for four times the limit, 20 candidates for a limit of 5, because the loop below
        // drops candidates without a record and repeated hits.
        candidates = store.hybridSearch(trimmed, 4 * limit, std::nullopt, queryMinimumScore);
    } catch (const std::exception& error) {
        logLine(QStringLiteral("query failed — ") + errorText(error));
        return {};
    }
    QList<MacUnifiedSearchHit> hits;
    std::set<QString> seen;
    for (const VectorSearchResult& candidate : candidates) {
        std::optional<MacUnifiedSearchHit> hit = makeHit(candidate, *m_modelContext);
        if (!hit)
            continue;
        // The first candidate with a given id wins and later ones are dropped, so one record
        // matched several times takes a single place in the list.
        if (!seen.insert(hit->id()).second)
            continue;
        hits.append(std::move(*hit));
        if (hits.size() >= limit)
            break;
    }
    return hits;
}

// Gives nothing for an unknown prefix, a malformed id, a record that no longer exists or a fetch
// that throws; the caller then moves on to the next candidate.
std::optional<MacUnifiedSearchHit> MacGlobalSearchService::makeHit(const VectorSearchResult& result, DataContext& context)
{
    MacUnifiedSearchHit hit;
    hit.snippet = makeSnippet(result.text);
    hit.score = result.score;
    const QString& category = result.category;
    struct Prefix {
        QString text;
        MacUnifiedSearchHit::Kind kind;
    };
    const Prefix prefixes[] = {
        {QStringLiteral("meeting:"), MacUnifiedSearchHit::Kind::meeting},
        {projectPrefix(), MacUnifiedSearchHit::Kind::project},
        {QStringLiteral("note:"), MacUnifiedSearchHit::Kind::note},
        {MacPDFIndexService::categoryPrefix(), MacUnifiedSearchHit::Kind::pdf},
        {clientPrefix(), MacUnifiedSearchHit::Kind::client},
    };
    const Prefix* match = nullptr;
    for (const Prefix& prefix : prefixes)
        if (category.startsWith(prefix.text)) {
            match = &prefix;
            break;
        }
    if (!match)
        return std::nullopt;
    hit.kind = match->kind;
    const QString rest = category.mid(match->text.size());
    // Document ids are used as plain strings, so this branch comes before the UUID parsing. Unlike
    // the other kinds, a document missing from its index still gives a hit, under a general title.
    if (hit.kind == MacUnifiedSearchHit::Kind::pdf) {
        hit.documentId = rest;
        const std::optional<MacIndexedPDFMetadata> document = documentIndex().document(rest);
        hit.title = document ? document->title : QStringLiteral("Document");
        // Read from the full text, because the snippet has already lost its page line.
        hit.page = pageNumber(result.text);
        return hit;
    }
    const std::optional<QUuid> id = uuidFromText(rest);
    if (!id)
        return std::nullopt;
    hit.recordId = *id;
    try {
        switch (hit.kind) {
        case MacUnifiedSearchHit::Kind::meeting: {
            const auto meeting = fetchById<Meeting>(context, *id);
            if (!meeting)
                return std::nullopt;
            hit.title = meeting->title().isEmpty() ? QStringLiteral("Untitled meeting") : meeting->title();
            // A meeting without a start time is dated by its creation.
            hit.when = meeting->startTime().value_or(meeting->createdAt());
            break;
        }
        case MacUnifiedSearchHit::Kind::project: {
            const auto project = fetchById<Project>(context, *id);
            if (!project)
                return std::nullopt;
            hit.title = project->name().isEmpty() ? QStringLiteral("Untitled project") : project->name();
            break;
        }
        case MacUnifiedSearchHit::Kind::note: {
            const auto note = fetchById<MosswickNote>(context, *id);
            if (!note)
                return std::nullopt;
            hit.title = note->title().isEmpty() ? QStringLiteral("Untitled note") : note->title();
            break;
        }
        case MacUnifiedSearchHit::Kind::client: {
            const auto client = fetchById<Client>(context, *id);
            if (!client)
                return std::nullopt;
            hit.title = client->displayName();
            break;
        }
        // Document hits have already returned above.
        case MacUnifiedSearchHit::Kind::pdf: break;
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return hit;
}

// Drops a first line starting with "page " in any case, so "Page 3:\nBudget" gives "Budget". Text
// without a line break keeps such a beginning, as it may be all there is.
QString MacGlobalSearchService::makeSnippet(const QString& text)
{
    QString cleaned = text;
    const qsizetype lineBreak = cleaned.indexOf(QLatin1Char('\n'));
    if (lineBreak >= 0 && Text::lowercased(cleaned.left(lineBreak)).startsWith(QStringLiteral("page ")))
        cleaned = cleaned.mid(lineBreak + 1);
    // Line breaks become spaces before double spaces are reduced, so a space followed by a break
    // ends up as one space.
    cleaned.replace(QLatin1Char('\n'), QLatin1Char(' '));
    cleaned.replace(QStringLiteral("  "), QStringLiteral(" "));
    cleaned = Text::trimmed(cleaned);
    // Counts and cuts by grapheme, so an accented letter or emoji made of several code units is
    // not split. The ellipsis comes on top of the limit.
    if (Text::graphemeCount(cleaned) > snippetLength)
        return Text::graphemePrefix(cleaned, snippetLength) + QChar(0x2026);
    return cleaned;
}

// Reads the page from a first line such as "Page 12: Summary": the text after "page " is split at
// colons, and the first piece, "12", is the number. "Page 3 of 9" gives nothing, since "3 of 9" is
// not an integer. Without a line break there is no page line at all.
std::optional<qint64> MacGlobalSearchService::pageNumber(const QString& text)
{
    const qsizetype lineBreak = text.indexOf(QLatin1Char('\n'));
    if (lineBreak < 0)
        return std::nullopt;
    const QString firstLine = Text::lowercased(text.left(lineBreak));
    if (!firstLine.startsWith(QStringLiteral("page ")))
        return std::nullopt;
    // Empty pieces are skipped, so "page :" leaves an empty list and must be caught before first()
    // is called.
    const QStringList pieces = firstLine.mid(5).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    QString piece = pieces.first();
    while (!piece.isEmpty() && (piece.front() == QLatin1Char(' ') || piece.front() == QLatin1Char('\t')))
        piece.remove(0, 1);
    while (!piece.isEmpty() && (piece.back() == QLatin1Char(' ') || piece.back() == QLatin1Char('\t')))
        piece.chop(1);
    // Admits ASCII digits with an optional sign, so a negative number passes and callers cannot
    // count on a positive page.
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    if (!integer.match(piece).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = piece.toLongLong(&ok, 10);
    // The pattern sets no limit on length; a number too large for 64 bits fails here and gives no
    // page.
    if (!ok)
        return std::nullopt;
    return value;
}

}  // namespace tanvo
