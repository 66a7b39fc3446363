/*
 * Makes meetings searchable and writes preparation briefs for them. Indexing cuts a meeting's text
 * into chunks and stores their embeddings under the meeting's own category; search reads that
 * category from each hit to get back to the meeting record. Preparation weighs the stored meetings
 * against the one being prepared, gathers history and open items from them, and takes its brief
 * from the cache, from fixed sentences or from the model. Long work runs on workers or the store's
 * writer thread, so after a wait the code checks again that the service, the context or the
 * indexing run it began with still holds. Search, linking and preparation need `m_modelContext` to
 * be set.
 */
#include "analysis/MeetingIntelligenceService.h"

#include "ai/MLXService.h"
#include "analysis/ModelAnswer.h"
#include "analysis/ModelAnswerJson.h"
#include "analysis/SmartPrepFingerprint.h"
#include "models/Client.h"
#include "models/HorizontalSpace.h"
#include "models/Meeting.h"
#include "models/Project.h"
#include "platform/DateFormat.h"
#include "platform/Dates.h"
#include "platform/DomainError.h"
#include "platform/Log.h"
#include "platform/MemoryRelease.h"
#include "platform/Text.h"
#include "store/ClientService.h"
#include "models/RelatedMeetingKey.h"
#include "store/BackgroundRead.h"
#include "store/DataContext.h"
#include "store/FetchedValues.h"
#include "store/ProjectService.h"
#include "store/SentenceEmbedder.h"
#include "store/VectorDBService.h"
#include "platform/WorkerPool.h"

#include <QPointer>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>
#include <QSet>

#include <qcoro/qcorofuture.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <exception>

namespace tanvo {
namespace {

std::atomic<MeetingIntelligenceService*> sharedInstance{nullptr};

// Search finds a meeting only when its chunks are stored under this prefix followed by the
// meeting's id, so the category used for indexing has to keep that form.
const QString meetingCategoryPrefix = QStringLiteral("meeting:");

QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// The date by which `meetings` both filters and sorts, so a meeting without a start time is placed
// by its creation time.
QDateTime effectiveDate(const Meeting& meeting)
{
    return meeting.startTime().value_or(meeting.createdAt());
}

// Key-topic titles of a meeting as stored, repeats included; undecodable text gives none.
QStringList topicTitles(const Meeting& meeting)
{
    QStringList titles;
    for (const KeyTopic& topic : meeting.keyTopics())
        titles.append(topic.title);
    return titles;
}

// (title, count) pairs by exact text, in order of first appearance.
QList<QPair<QString, int>> countedTitles(const QStringList& titles)
{
    // The titles A, B, A give (A, 2), (B, 1). Matching is exact, so "Budget" and "budget" are
    // counted apart.
    QList<QPair<QString, int>> counts;
    // Holds indexes into `counts` rather than pointers, because appending may move the list's
    // elements.
    QHash<QString, qsizetype> position;
    for (const QString& title : titles) {
        const auto found = position.constFind(title);
        if (found == position.constEnd()) {
            position.insert(title, counts.size());
            counts.append({title, 1});
        } else {
            ++counts[*found].second;
        }
    }
    return counts;
}

// What a meeting's index text is made of, read from the meeting on its own thread (shared
// copies of its values); `indexText` then puts the text together on any thread, so that the
// text of a meeting of thousands of action items is not written out on the main thread.
struct IndexSource {
    QString title;
    QString summary;
    QList<KeyTopic> topics;
    QList<ActionItem> actionItems;
    QList<Decision> decisions;
    QStringList participants;
    QString transcript;

    static IndexSource of(const Meeting& meeting)
    {
        // Filled by position, in the order the fields are declared. Title and summary share a
        // type, so swapping them would compile without a word.
        return {meeting.title(),        meeting.summary(),
                meeting.keyTopics(),    meeting.actionItemsWithSpeakerNames(),
                meeting.decisionsWithSpeakerNames(), meeting.participants(),
                meeting.transcriptWithSpeakerNames()};
    }
    // Whether the text would be empty: each of its sections is there only when non-empty.
    bool isEmpty() const
    {
        // Has to name the same fields as `indexText`: a section added there but not here would
        // leave a meeting holding only that section out of the index.
        return title.isEmpty() && summary.isEmpty() && topics.isEmpty() && actionItems.isEmpty() && decisions.isEmpty()
               && participants.isEmpty() && transcript.isEmpty();
    }
};

// Each section is written only when it has content. The headings and line breaks are for the
// embedded text alone; `chunkText` later turns every line break into a space.
QString indexText(const IndexSource& source)
{
    QString text;
    if (!source.title.isEmpty())
        text += QStringLiteral("Meeting: ") + source.title + QStringLiteral("\n\n");
    if (!source.summary.isEmpty())
        text += QStringLiteral("Summary: ") + source.summary + QStringLiteral("\n\n");

    if (!source.topics.isEmpty()) {
        text += QStringLiteral("Topics discussed:\n");
        for (const KeyTopic& topic : source.topics) {
            text += QStringLiteral("- ") + topic.title;
            // The summary of a topic is optional; without one the line holds just the title.
            if (topic.summary)
                text += QStringLiteral(": ") + *topic.summary;
            text += u'\n';
        }
        text += u'\n';
    }

    if (!source.actionItems.isEmpty()) {
        text += QStringLiteral("Action items:\n");
        for (const ActionItem& item : source.actionItems) {
            text += QStringLiteral("- ") + (item.isCompleted ? QStringLiteral("[DONE]") : QStringLiteral("[PENDING]")) + u' '
                + item.description;
            if (item.assignee)
                text += QStringLiteral(" (assigned to ") + *item.assignee + u')';
            text += u'\n';
        }
        text += u'\n';
    }

    if (!source.decisions.isEmpty()) {
        text += QStringLiteral("Decisions made:\n");
        for (const Decision& decision : source.decisions)
            text += QStringLiteral("- ") + decision.description + u'\n';
        text += u'\n';
    }

    if (!source.participants.isEmpty())
        text += QStringLiteral("Participants: ") + source.participants.join(QStringLiteral(", ")) + QStringLiteral("\n\n");

    // Only the start of the transcript goes into the index. A change beyond the excerpt leaves the
    // text as it was, so the stored chunks still count as current.
    if (!source.transcript.isEmpty())
        text += QStringLiteral("Transcript excerpt:\n")
                + Text::graphemePrefix(source.transcript, MeetingIntelligenceService::indexTranscriptExcerptLength) + u'\n';
    return text;
}

}  // namespace

// The two services are kept by reference and not owned. The stored briefs are loaded here, before
// any preparation can look one up.
MeetingIntelligenceService::MeetingIntelligenceService(MLXService& mlxService, VectorDBService& vectorDB, QObject* parent)
    : QObject(parent), m_mlx(mlxService), m_vectorDB(vectorDB)
{
    loadSmartPrepCache();
}

MeetingIntelligenceService& MeetingIntelligenceService::shared()
{
    // An installed service comes first; otherwise one is made at the first call that needs it and
    // lives until the program ends.
    if (MeetingIntelligenceService* service = sharedInstance.load())
        return *service;
    static MeetingIntelligenceService* fallback = new MeetingIntelligenceService(MLXService::shared(), VectorDBService::shared());
    return *fallback;
}

void MeetingIntelligenceService::installShared(MeetingIntelligenceService* service)
{
    // Ownership stays with the caller. Storing null makes `shared` use its own instance again.
    sharedInstance.store(service);
}

// Each member is set before its signal, and a repeated value emits nothing. The flag changes
// first, so a slot on `isProcessingChanged` may still read the previous task.
void MeetingIntelligenceService::setProcessing(bool processing, const QString& task)
{
    if (m_isProcessing != processing) {
        m_isProcessing = processing;
        emit isProcessingChanged();
    }
    if (m_currentTask != task) {
        m_currentTask = task;
        emit currentTaskChanged();
    }
}

// --- Indexing -------------------------------------------------------------------------------

QString MeetingIntelligenceService::buildIndexText(const Meeting& meeting)
{
    return indexText(IndexSource::of(meeting));
}

// Fills chunks word by word and never splits a word. Each word is counted with the space after it:
// at a maximum of 10, "alpha beta gamma" gives three chunks, because "alpha " counts 6 and "beta "
// would bring it to 11. A single word longer than the maximum becomes a chunk of its own, over the
// limit.
QStringList MeetingIntelligenceService::chunkText(const QString& text, qsizetype maximumLength)
{
    QStringList chunks;
    QString current;
    qsizetype currentLength = 0;  // in characters
    // Trimming removes the space added after the last word, and a piece made of nothing but empty
    // words is dropped instead of stored.
    const auto emit_ = [&chunks](const QString& piece) {
        const QString trimmedPiece = trimmedOfHorizontalSpace(piece);
        if (!trimmedPiece.isEmpty())
            chunks.append(trimmedPiece);
    };
    const auto addWord = [&](const QString& word) {
        // Counts the new word alone and keeps a running sum, since recounting the whole chunk at
        // every word would make long texts slow.
        const qsizetype wordLength = Text::graphemeCount(word);
        // The check for a non-empty chunk lets an overlong word in; without it an empty piece
        // would be closed ahead of such a word.
        if (!current.isEmpty() && currentLength + wordLength + 1 > maximumLength) {
            emit_(current);
            current.clear();
            currentLength = 0;
        }
        current += word;
        current += u' ';
        currentLength += wordLength + 1;
    };

    // Every white-space character ends a word, so two in a row give an empty word.
    qsizetype wordStart = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text.at(at).isSpace()) {
            addWord(text.mid(wordStart, at - wordStart));
            wordStart = at + 1;
        }
    }
    // The last word has no white space after it to end it, so it is added here. For empty text it
    // is an empty word, and no chunk results.
    addWord(text.mid(wordStart));
    emit_(current);
    return chunks;
}

// Tells whether the store holds exactly these chunks for the category. The arguments are taken by
// value because the coroutine outlives the call's first wait, when references to the caller's
// objects could be gone.
QCoro::Task<bool> MeetingIntelligenceService::hasCurrentChunks(QString category, QStringList chunks)
{
    QStringList stored;
    try {
        auto reading = m_vectorDB.textsInCategory(category);
        stored = co_await std::move(reading);
    } catch (const std::exception&) {
        // If the stored texts cannot be read they count as outdated, which costs a new indexing
        // but does not leave stale chunks in use.
        co_return false;
    }
    // Thousands of chunks are sorted and compared on a worker too.
    QFuture<bool> comparing = QtConcurrent::run(WorkerPool::shared(), [stored = std::move(stored), expected = std::move(chunks)]() mutable {
        // Both lists are sorted because the store's order need not be the text's order. Repeats
        // still count: a, a differs from a single a.
        stored.sort();
        expected.sort();
        return stored == expected;
    });
    const bool same = co_await std::move(comparing);
    co_return same;
}

QCoro::Task<void> MeetingIntelligenceService::indexMeeting(std::shared_ptr<Meeting> meeting)
{
    if (!meeting)
        co_return;
    // The values are copied before the first wait, so the whole run works on one state of the
    // meeting, even if it is edited meanwhile.
    const IndexSource source = IndexSource::of(*meeting);
    if (source.isEmpty())
        co_return;
    QPointer<MeetingIntelligenceService> self(this);
    // Both objects are watched, as either may be destroyed during one of the waits below.
    QPointer<VectorDBService> vectorDB(&m_vectorDB);
    const QString category = meeting->vectorSourceID();
    // A later run for the same meeting replaces what this one stores: this one then stops at its
    // next turn, before it writes anything more.
    const quint64 run = ++m_indexRuns[category];
    // A missing entry starts at 0, so the first run is number 1. If a second call raises the entry
    // to 2 while the first one waits, the first finds 2 instead of 1 and stops. The pointer checks
    // come first, because the map belongs to the service.
    const auto isCurrent = [&] { return self && vectorDB && self->m_indexRuns.value(category) == run; };
    // Runs on every way out, exceptions included. Only the current run removes the entry: if a
    // replaced run did so, the newer one would find no entry and stop halfway.
    const auto finishRun = qScopeGuard([&] {
        if (isCurrent())
            self->m_indexRuns.remove(category);
    });

    // The text of a meeting with thousands of action items makes thousands of chunks: the text
    // is written out and cut on a worker, the chunks embedded there a batch at a time, and each
    // batch is stored in one short write on the store's writer thread, so the window keeps
    // answering however long the text is.
    QFuture<QStringList> cutting =
        QtConcurrent::run(WorkerPool::shared(), [source] { return chunkText(indexText(source), indexChunkLength); });
    const QStringList chunks = co_await std::move(cutting);
    if (!isCurrent())
        co_return;
    // An indexed meeting whose stored chunks still match its text needs nothing; a changed
    // analysis or transcript replaces them.
    if (meeting->isIndexed()) {
        // Skipped for a meeting not yet indexed, which saves reading the store. When the chunks
        // match, the run ends here, before the linking steps at the end as well.
        auto comparing = hasCurrentChunks(category, chunks);
        const bool current = co_await std::move(comparing);
        if (!isCurrent() || current)
            co_return;
    }

    // The shared pointer keeps the model alive while workers embed with it, whatever happens to
    // the database service.
    const std::shared_ptr<const SentenceEmbedding> model = m_vectorDB.sharedEmbedding();
    if (!model)
        throw VectorDBError::embeddingNotAvailable();
    // The new chunks are stored first and the old ones removed once all of them are in, each a
    // batch at a time on the store's writer thread: however many there are, the window never
    // waits for more than one short write, and a run cut short (the application quit, a chunk
    // that cannot be embedded) leaves the meeting findable by its earlier chunks. The old chunks
    // are those stored before the mark; the next run removes what a run cut short left.
    auto marking = m_vectorDB.markInBackground();
    // The mark must be taken before the first new chunk is stored: everything older than it is
    // deleted at the end, and a later mark would take new chunks along.
    const VectorDBService::StoreMark storedBefore = co_await std::move(marking);
    if (!isCurrent())
        co_return;
    // Plain copies for the workers, so that no batch reads the meeting record off its own thread
    // and all chunks of a run carry the same title and date.
    const QString meetingId = uuidText(meeting->id());
    const QString title = meeting->title();
    const QString date = Dates::toIso8601(meeting->createdAt());
    // With 120 chunks and a batch size of 50, for example, the batches would start at 0, 50 and
    // 100, and the last would hold the remaining 20, as `mid` stops at the end of the list.
    for (qsizetype first = 0; first < chunks.size(); first += indexBatchSize) {
        // The texts embedded in order, up to one the model cannot embed (which ends the run once
        // those before it are stored, as a chunk at a time would have it).
        auto embedding = VectorDBService::embedInBackground(
            model, chunks.mid(first, indexBatchSize), [first, meetingId, title, date](qsizetype at) {
                VectorDBService::Metadata metadata;
                metadata.insert(QStringLiteral("meetingId"), meetingId);
                metadata.insert(QStringLiteral("title"), title);
                metadata.insert(QStringLiteral("date"), date);
                // `at` counts within the batch, so `first` is added to number the chunk within the
                // whole meeting: position 2 of a batch starting at 50 is chunk 52.
                metadata.insert(QStringLiteral("chunkIndex"), QString::number(first + at));
                return std::optional(metadata);
            });
        const VectorDBService::EmbeddedBatch embedded = co_await std::move(embedding);
        if (!isCurrent())
            co_return;
        // Empty when the very first text of the batch could not be embedded; there is then nothing
        // to store before the failure is raised.
        if (!embedded.texts.isEmpty()) {
            auto storing = m_vectorDB.addEmbeddedDocumentsInBackground(embedded.texts, category);
            co_await std::move(storing);
            if (!isCurrent())
                co_return;
        }
        // Thrown after the usable part is stored and before the old chunks are deleted, so the
        // earlier index survives and the meeting is not newly marked as indexed.
        if (embedded.failed)
            throw VectorDBError::failedToCalculateEmbedding();
    }
    // A failure here does not fail the run. The leftovers make the stored texts differ from the
    // expected ones, so `hasCurrentChunks` sends the next run through the whole process again.
    try {
        auto deleting = m_vectorDB.deleteCategoryInBackground(category, storedBefore);
        co_await std::move(deleting);
    } catch (const std::exception&) {
        // Old chunks that cannot be removed now are removed by the next run.
    }
    if (!isCurrent())
        co_return;

    // Set only once every chunk is stored, because the flag is what allows a later run to compare
    // and leave early.
    meeting->setIsIndexed(true);
    Log::writeLine(QStringLiteral("🔍 MeetingIntelligence: Indexed meeting '%1' with %2 chunks").arg(meeting->title()).arg(chunks.size()));

    // Linking works on records and needs a context; without one the meeting is indexed all the
    // same.
    if (!m_modelContext)
        co_return;
    ProjectService& projects = ProjectService::shared();
    // The context is handed over before the linking call, so that the shared service works on the
    // same records as this one.
    projects.setModelContext(m_modelContext);
    if (const auto project = projects.autoLinkMeeting(meeting))
        Log::writeLine(QStringLiteral("🔗 MeetingIntelligence: Auto-linked '%1' → project '%2'").arg(meeting->title(), project->name()));
    // The client step follows the project step and does not depend on its outcome: both may link,
    // or neither.
    ClientService& clients = ClientService::shared();
    clients.setModelContext(m_modelContext);
    if (const auto client = clients.autoLinkMeeting(meeting))
        Log::writeLine(QStringLiteral("👤 MeetingIntelligence: Auto-attached client '%1' (mentioned in meeting)").arg(client->name()));
}

std::function<QCoro::Task<void>(std::shared_ptr<Meeting>)> MeetingIntelligenceService::meetingIndexer()
{
    // Held weakly, so a stored indexer does not keep the service alive and does nothing once the
    // service is gone.
    QPointer<MeetingIntelligenceService> service(this);
    return [service](std::shared_ptr<Meeting> meeting) -> QCoro::Task<void> {
        if (!service)
            co_return;
        // A lambda's captures live in the function object and not in the coroutine, so `service`
        // is read only before this wait. Code added after it would need its own copy of the
        // pointer.
        co_await service->indexMeeting(std::move(meeting));
    };
}

// --- Search ---------------------------------------------------------------------------------

QCoro::Task<QList<MeetingChunkResult>> MeetingIntelligenceService::searchMeetingChunks(QString query, int limit)
{
    // Returns at most `limit` results, one per meeting, in the order of the hits. An error, a
    // missing context or a limit of zero or less gives an empty list instead of an exception.
    QList<MeetingChunkResult> results;
    if (!m_modelContext || limit <= 0)
        co_return results;
    {
        // The first search after start waits for the vector index without holding the window.
        QPointer<MeetingIntelligenceService> self(this);
        auto ready = m_vectorDB.indexReady();
        co_await std::move(ready);
        if (!self)
            co_return results;
    }
    // Read again after the wait, since the context may have been replaced or cleared while the
    // index was loading.
    DataContext* context = m_modelContext;
    if (!context)
        co_return results;
    try {
        // Several hits can belong to one meeting and others to none, so four times as many are
        // requested: for 5 results, 20 hits.
        const QList<VectorSearchResult> hits = m_vectorDB.hybridSearch(query, 4 * limit, std::nullopt, 0.2);
        // Gives no id for hits outside the meeting categories and for text after the prefix that
        // does not parse, as `fromString` returns a null id for it.
        const auto meetingIdOf = [](const VectorSearchResult& hit) -> std::optional<QUuid> {
            if (!hit.category.startsWith(meetingCategoryPrefix))
                return std::nullopt;
            const QUuid id = QUuid::fromString(QStringView(hit.category).mid(meetingCategoryPrefix.size()));
            if (id.isNull())
                return std::nullopt;
            return id;
        };
        QList<QUuid> ids;
        for (const VectorSearchResult& hit : hits) {
            if (const auto id = meetingIdOf(hit))
                ids.append(*id);
        }
        // All meetings are fetched in one query before the loop instead of one query per hit.
        const QHash<QUuid, std::shared_ptr<Meeting>> byID = meetingsByID(ids, *context);
        QSet<QUuid> used;
        for (const VectorSearchResult& hit : hits) {
            const auto id = meetingIdOf(hit);
            if (!id || used.contains(*id))
                continue;
            // A chunk can outlive its meeting. The hit is then skipped and takes no place among
            // the results.
            const auto meeting = byID.value(*id);
            if (!meeting)
                continue;
            used.insert(*id);
            // The result's id is new on every search, so it cannot be used to recognise the same
            // hit later.
            results.append(MeetingChunkResult{QUuid::createUuid(), meeting, hit.text, hit.score, std::nullopt});
            if (results.size() >= limit)
                break;
        }
    } catch (const std::exception& error) {
        Log::writeLine(QStringLiteral("❌ MeetingIntelligence: chunk search failed: ") + QString::fromUtf8(error.what()));
        // Results gathered before the error are dropped, so a caller gets a full answer or none.
        results.clear();
    }
    co_return results;
}

// Looks up each id once, however often it is listed, and asks the store nothing for an empty list.
// Ids without a record are simply missing from the result, and a failed fetch throws, which
// callers have to handle.
QHash<QUuid, std::shared_ptr<Meeting>> MeetingIntelligenceService::meetingsByID(const QList<QUuid>& ids, DataContext& context)
{
    QHash<QUuid, std::shared_ptr<Meeting>> byID;
    QVariantList candidates;
    QSet<QUuid> seen;
    for (const QUuid& id : ids) {
        if (!seen.contains(id)) {
            seen.insert(id);
            candidates.append(QVariant::fromValue(id));
        }
    }
    if (candidates.isEmpty())
        return byID;
    FetchDescriptor descriptor;
    descriptor.where.append({QStringLiteral("id"), FieldCondition::Op::In, candidates});
    for (const auto& meeting : context.fetch<Meeting>(descriptor))
        byID.insert(meeting->id(), meeting);
    return byID;
}

// Fetches every meeting and filters in memory, because the date compared is the start time or,
// without one, the creation time. A failed fetch is logged and gives an empty list.
QList<std::shared_ptr<Meeting>> MeetingIntelligenceService::meetings(const QDateTime& from, const QDateTime& to)
{
    if (!m_modelContext)
        return {};
    QList<std::shared_ptr<Meeting>> fetched;
    try {
        fetched = m_modelContext->fetch<Meeting>();
    } catch (const std::exception& error) {
        Log::writeLine(QStringLiteral("❌ MeetingIntelligence: meetings(in:) fetch failed: ") + QString::fromUtf8(error.what()));
        return {};
    }
    QList<std::shared_ptr<Meeting>> kept;
    for (const auto& meeting : fetched) {
        const QDateTime date = effectiveDate(*meeting);
        // Both ends belong to the range: a meeting exactly at `from` or at `to` is kept.
        if (date >= from && date <= to)
            kept.append(meeting);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& first, const auto& second) { return effectiveDate(*first) < effectiveDate(*second); });
    return kept;
}

// --- Smart preparation: context ------------------------------------------------------------------

namespace {

// What a preparation uses of another meeting: whether it is related to the prepared one, its
// date, and, when it lists one of the prepared meeting's participants, its participants' keys,
// creation time and key-topic titles. Made from a record or from stored values alike.
struct PrepCandidate {
    QUuid id;
    bool isRelated = false;
    QDateTime date;  // the start time, else the creation time
    QDateTime createdAt;
    QStringList participantKeys;  // lowercased; empty unless one of them is the prepared meeting's
    QStringList topicTitles;      // likewise
};

// The prepared meeting as candidates are compared with it. Plain values: it is copied to workers.
struct PrepSubject {
    explicit PrepSubject(const Meeting& meeting) : key(meeting)
    {
        // Names are compared in lower case, and a set also folds repeated names into one.
        for (const QString& name : meeting.participants())
            participantKeys.insert(Text::lowercased(name));
    }
    RelatedMeetingKey key;
    QSet<QString> participantKeys;
};

const QStringList& prepCandidateFields()
{
    // The order is a contract with the overload of `prepCandidate` that reads these values by
    // position, 0 for the id up to 7 for the key topics. A new field belongs at the end, or the
    // positions there must change too.
    static const QStringList fields{QStringLiteral("id"),        QStringLiteral("projectId"),          QStringLiteral("clientId"),
                                    QStringLiteral("title"),     QStringLiteral("startTime"),          QStringLiteral("createdAt"),
                                    QStringLiteral("participantsString"), QStringLiteral("keyTopicsJSON")};
    return fields;
}

// Newest first, as the store sorts meetings by start and then creation time.
const QList<SortKey>& prepCandidateOrder()
{
    static const QList<SortKey> order{{QStringLiteral("startTime"), false}, {QStringLiteral("createdAt"), false}};
    return order;
}

// Both overloads below end here, so records and stored values are judged by the same rules. The
// key topics come as a function because decoding them is costly and needed only for meetings that
// share a participant.
PrepCandidate prepCandidate(const PrepSubject& subject, const QUuid& id, const std::optional<QUuid>& project,
                            const std::optional<QUuid>& client, const QString& title, const std::optional<QDateTime>& start,
                            const QDateTime& createdAt, const QString& participants,
                            const std::function<QList<KeyTopic>()>& keyTopics)
{
    PrepCandidate candidate;
    candidate.id = id;
    candidate.isRelated = subject.key.isRelated(id, project, client, title);
    candidate.createdAt = createdAt;
    candidate.date = start.value_or(createdAt);
    // The prepared meeting itself, or one without participants, adds nothing to a history, so the
    // names are not even split. Relation and dates are already set at this point.
    if (id == subject.key.id || subject.participantKeys.isEmpty())
        return candidate;
    // With Anna and Ben in the prepared meeting, "Anna, Cleo" is kept as anna and cleo together
    // with its topics, while "Cleo" alone leaves both lists empty. This keeps the candidates small
    // when there are thousands of meetings.
    QStringList keys;
    bool listsOne = false;
    for (const QString& name : Meeting::splitCommaList(participants)) {
        keys.append(Text::lowercased(name));
        listsOne = listsOne || subject.participantKeys.contains(keys.back());
    }
    if (listsOne) {
        candidate.participantKeys = std::move(keys);
        for (const KeyTopic& topic : keyTopics())
            candidate.topicTitles.append(topic.title);
    }
    return candidate;
}

PrepCandidate prepCandidate(const PrepSubject& subject, const Meeting& meeting)
{
    // The lambda refers to the meeting without copying it, which holds because it is called only
    // while this call lasts.
    return prepCandidate(subject, meeting.id(), meeting.projectId(), meeting.clientId(), meeting.title(), meeting.startTime(),
                         meeting.createdAt(), meeting.participantsString(), [&meeting] { return meeting.keyTopics(); });
}

// The values of `prepCandidateFields`; safe on any thread.
PrepCandidate prepCandidate(const PrepSubject& subject, const QVariantList& values)
{
    // `value` gives an empty variant for a missing position, so a short row yields default values
    // instead of reading past the end.
    return prepCandidate(subject, values.value(0).toUuid(), optionalUuidValue(values.value(1)), optionalUuidValue(values.value(2)),
                         values.value(3).toString(), optionalDateValue(values.value(4)), values.value(5).toDateTime(),
                         values.value(6).toString(), [&values] {
                             // Key topics that do not decode count as none, and the meeting stays
                             // a candidate.
                             return decodeJsonList<KeyTopic>(values.value(7).toString()).value_or(QList<KeyTopic>());
                         });
}

// The related meetings' ids (newest first, at most `limit`) of candidates in store order.
QList<QUuid> relatedIds(const QList<PrepCandidate>& candidates, qsizetype limit)
{
    // Pointers spare copying the candidates while sorting; they stay valid because the list is not
    // changed here.
    QList<const PrepCandidate*> related;
    for (const PrepCandidate& candidate : candidates) {
        if (candidate.isRelated)
            related.append(&candidate);
    }
    // The store sorts by start time first, whereas here a meeting without one is placed by its
    // creation time, so the order has to be made anew. At equal dates the store's order stays.
    std::stable_sort(related.begin(), related.end(), [](const auto* a, const auto* b) { return a->date > b->date; });
    QList<QUuid> ids;
    for (const PrepCandidate* candidate : related.mid(0, limit))
        ids.append(candidate->id);
    return ids;
}

// A participant's history is the meetings listing them that came before the one being prepared
// (by start time, else creation time): the prepared meeting itself and later ones, such as a
// follow-up already scheduled, are not meetings the user has had with them.
QList<ParticipantInsight> participantHistory(const Meeting& meeting, const QList<PrepCandidate>& candidates)
{
    const QDateTime preparedDate = meeting.startTime().value_or(meeting.createdAt());
    QList<ParticipantInsight> history;
    // One entry per participant in the meeting's own order, also for someone without earlier
    // meetings, whose count then stays 0.
    for (const QString& name : meeting.participants()) {
        ParticipantInsight insight;
        insight.id = QUuid::createUuid();
        insight.name = name;
        const QString key = Text::lowercased(name);
        QStringList titles;
        for (const PrepCandidate& other : candidates) {
            // The comparison is strict, so a meeting at the very same time as the prepared one is
            // left out too.
            if (other.id == meeting.id() || other.date >= preparedDate || !other.participantKeys.contains(key))
                continue;
            // Candidates come in the store's order, newest first, so only the first match sets
            // this date and later matches must not overwrite it.
            if (insight.meetingCount == 0)
                insight.lastMet = other.createdAt;
            ++insight.meetingCount;
            titles += other.topicTitles;
        }
        auto counts = countedTitles(titles);
        // The stable sort keeps titles of equal count in order of first appearance: counts of
        // budget 2, hiring 3, launch 2 give hiring, budget, launch.
        std::stable_sort(counts.begin(), counts.end(), [](const auto& first, const auto& second) { return first.second > second.second; });
        for (qsizetype at = 0; at < counts.size() && at < 3; ++at)
            insight.commonTopics.append(counts.at(at).first);
        history.append(insight);
    }
    return history;
}

// The context from the candidates and the related meetings' records (in `ids`' order).
SmartPrepContext prepContext(const Meeting& meeting, const QList<PrepCandidate>& candidates, const QList<QUuid>& ids,
                             const QHash<QUuid, std::shared_ptr<Meeting>>& records)
{
    // Walks the ids and not the hash, because a hash has no order. An id without a record, such as
    // a meeting deleted since the read, is passed over.
    SmartPrepContext gathered;
    for (const QUuid& id : ids) {
        if (const auto related = records.value(id))
            gathered.relatedMeetings.append(related);
    }
    // The mode follows from how the prepared meeting is filed, not from a comparison of people or
    // topics: a project or client gives `participants`, neither gives `topics`.
    // `relatedMeetingsSection` words its text to match.
    if (gathered.relatedMeetings.isEmpty())
        gathered.matchMode = SmartPrepMatchMode::noContext;
    else if (meeting.projectId() || meeting.clientId())
        gathered.matchMode = SmartPrepMatchMode::participants;
    else
        gathered.matchMode = SmartPrepMatchMode::topics;

    gathered.participantHistory = participantHistory(meeting, candidates);

    QStringList relatedTitles;
    for (const auto& related : gathered.relatedMeetings) {
        for (const ActionItem& item : related->actionItems()) {
            if (!item.isCompleted)
                gathered.openActionItems.append(item);
        }
        relatedTitles += topicTitles(*related);
    }
    // A title counts as unresolved from its second appearance among the related meetings, and two
    // appearances within one meeting are enough.
    for (const auto& [title, count] : countedTitles(relatedTitles)) {
        if (count >= 2)
            gathered.unresolvedTopics.append(title);
    }

    gathered.hasOwnContext = hasOwnPrepContext(meeting);
    // Taken from the prepared meeting alone. `generateSmartPrep` compares it with the cached
    // brief's to see whether that brief still fits.
    gathered.sourceFingerprint = smartPrepSourceFingerprint(meeting);
    return gathered;
}

}  // namespace

// The direct way: reads all meetings as records on the calling thread. Without a context or after
// a failed fetch it still returns a usable result, with no related meetings and empty histories.
SmartPrepContext MeetingIntelligenceService::gatherPrepContext(const Meeting& meeting)
{
    QList<std::shared_ptr<Meeting>> meetings;
    if (m_modelContext) {
        try {
            FetchDescriptor descriptor;
            for (const SortKey& key : prepCandidateOrder())
                descriptor.orderBy(key.field, key.ascending);
            meetings = m_modelContext->fetch<Meeting>(descriptor);
        } catch (const std::exception&) {
            meetings.clear();
        }
    }
    const PrepSubject subject(meeting);
    QList<PrepCandidate> candidates;
    candidates.reserve(meetings.size());
    QHash<QUuid, std::shared_ptr<Meeting>> records;
    for (const auto& other : meetings) {
        candidates.append(prepCandidate(subject, *other));
        records.insert(other->id(), other);
    }
    return prepContext(meeting, candidates, relatedIds(candidates, relatedMeetingLimit), records);
}

QCoro::Task<SmartPrepContext> MeetingIntelligenceService::readPrepContext(std::shared_ptr<Meeting> meeting)
{
    // The background read is used only where it pays off; otherwise the records are read directly,
    // which gives the same kind of result.
    if (!m_modelContext || !BackgroundRead::isWorthwhile(*m_modelContext, Meeting::schema()))
        co_return gatherPrepContext(*meeting);
    QPointer<DataContext> context(m_modelContext);
    // Named before the wait: a temporary in the awaited expression would be destroyed twice.
    const PrepSubject subject(*meeting);
    // Runs on a worker for every stored meeting, so it captures a copy of the plain subject and
    // touches neither the service nor the meeting.
    std::function<PrepCandidate(const QVariantList&)> make = [subject](const QVariantList& values) {
        return prepCandidate(subject, values);
    };
    // Taken from the read, so that the candidates of every meeting are freed with the list below,
    // on a worker, not by the read's last reference on the main thread.
    auto reading = BackgroundRead::takeWhenDone(
        BackgroundRead::items<PrepCandidate>(*m_modelContext, Meeting::schema(), prepCandidateFields(), prepCandidateOrder(), make));
    QList<PrepCandidate> candidates = co_await std::move(reading);
    // A context handed over meanwhile, or a store the worker could not read: the context's own
    // read tells.
    if (!context || context != m_modelContext || candidates.isEmpty())
        co_return gatherPrepContext(*meeting);
    // Of all the meetings read, only the related ones, at most `relatedMeetingLimit`, are loaded
    // as records on this thread.
    const QList<QUuid> ids = relatedIds(candidates, relatedMeetingLimit);
    QHash<QUuid, std::shared_ptr<Meeting>> records;
    try {
        records = meetingsByID(ids, *m_modelContext);
    } catch (const std::exception&) {
        // Without the records the brief goes on as if nothing were related; the participants'
        // history still comes from the candidates.
        records.clear();
    }
    SmartPrepContext gathered = prepContext(*meeting, candidates, ids, records);
    // Done after `prepContext` has copied what it needs, since the list is empty from here on.
    MemoryRelease::releaseOnWorker(std::move(candidates));
    co_return gathered;
}

// --- Smart preparation: brief -----------------------------------------------------------------

QCoro::Task<SmartPrepResult> MeetingIntelligenceService::generateSmartPrep(std::shared_ptr<Meeting> meeting, bool force)
{
    // Checked before the processing state is set, so a call without a context does not appear as
    // running.
    if (!m_modelContext)
        throw DomainError(QStringLiteral("MeetingIntelligence"), -1, QStringLiteral("Model context not set"));
    setProcessing(true, QStringLiteral("Preparing meeting insights..."));

    // Gathered even when a cached brief will do: its fingerprint decides whether the brief is
    // valid, and the lists in the result come from it and not from the cache.
    const SmartPrepContext gathered = co_await readPrepContext(meeting);
    std::optional<PrepBrief> brief;
    // Three sources are tried in turn: the cache, the fixed sentences, the model. `force` skips
    // only the cache lookup; a brief the model then writes is still stored.
    if (!force) {
        if (const auto cached = cachedSmartPrep(meeting->id());
            cached && cached->sourceFingerprint == gathered.sourceFingerprint && !cached->summary.isEmpty())
            brief = PrepBrief{cached->summary, cached->suggestedAgenda, true};
    }
    // Without a model, or with neither related meetings nor context of its own, there is nothing
    // to ask about. This brief is not cached, so the model gets its turn once either changes.
    if (!brief && (!m_mlx.hasAvailableModel() || (gathered.relatedMeetings.isEmpty() && !gathered.hasOwnContext))) {
        brief = PrepBrief{fallbackPrepSummary(*meeting, gathered.relatedMeetings, gathered.openActionItems),
                          fallbackPrepAgenda(gathered.openActionItems, gathered.unresolvedTopics), false};
    }
    if (!brief) {
        try {
            auto request = requestPrepBrief(meeting, gathered.relatedMeetings, gathered.openActionItems, gathered.matchMode);
            brief = co_await std::move(request);
        } catch (...) {
            // The state is cleared before the error goes on to the caller, so no task is shown for
            // a run that has ended.
            setProcessing(false, QString());
            throw;
        }
        // A brief made up after an unreadable answer is shown, but the next call asks again.
        if (brief->isModelWritten) {
            // Replaces the meeting's earlier entry and stores the fingerprint read before the
            // request. If the meeting changes while the model writes, the next comparison fails
            // and the brief is made anew.
            smartPrepCache().insert(meeting->id(), CachedSmartPrep{meeting->id(), brief->summary, brief->suggestedAgenda,
                                                                   Dates::now(), gathered.sourceFingerprint});
            saveSmartPrepCache();
        }
    }

    SmartPrepResult result;
    result.id = QUuid::createUuid();
    result.upcomingMeeting = meeting;
    result.relatedMeetings = gathered.relatedMeetings;
    result.participantHistory = gathered.participantHistory;
    result.openActionItems = gathered.openActionItems;
    result.unresolvedTopics = gathered.unresolvedTopics;
    result.suggestedAgenda = brief->suggestedAgenda;
    result.summary = brief->summary;
    result.matchMode = gathered.matchMode;
    result.generatedAt = Dates::now();
    setProcessing(false, QString());
    co_return result;
}

QString MeetingIntelligenceService::relatedMeetingLine(const Meeting& related)
{
    // The summary is cut to 200 characters so that several related meetings fit in one prompt.
    return QStringLiteral("- ") + related.title() + QStringLiteral(" (") + DateFormat::abbreviatedDate(related.createdAt())
        + QStringLiteral("): ") + Text::graphemePrefix(related.summary(), 200);
}

QString MeetingIntelligenceService::workspaceLabel(const Meeting& meeting)
{
    // The project goes before the client when the meeting has both. The last wording serves a
    // meeting where neither has a name.
    if (!meeting.projectName().isEmpty())
        return QStringLiteral("the “") + meeting.projectName() + QStringLiteral("” project");
    if (!meeting.clientName().isEmpty())
        return QStringLiteral("client “") + meeting.clientName() + QStringLiteral("”");
    return QStringLiteral("this project / client");
}

MeetingIntelligenceService::RelatedSection MeetingIntelligenceService::relatedMeetingsSection(SmartPrepMatchMode matchMode,
                                                                                              const Meeting& meeting)
{
    switch (matchMode) {
    case SmartPrepMatchMode::participants: {
        const QString label = workspaceLabel(meeting);
        // The whole label is upper-cased for the heading: a project called Atlas gives "PREVIOUS
        // MEETINGS FOR THE “ATLAS” PROJECT", while the note below keeps the normal spelling.
        return {QStringLiteral("PREVIOUS MEETINGS FOR ") + Text::upperCased(label),
                QStringLiteral("These meetings are filed under ") + label
                    + QStringLiteral(" — treat them as direct continuations of the same body of work.")};
    }
    case SmartPrepMatchMode::topics:
        return {QStringLiteral("PRIOR INSTANCES OF THIS MEETING"),
                QStringLiteral("These meetings have the same title as the upcoming one (likely a recurring series). Use them to "
                               "identify what was discussed last time and what follow-ups are still open.")};
    case SmartPrepMatchMode::noContext:
        // Falls to the return after the switch, which also serves a value outside the named cases.
        break;
    }
    return {QStringLiteral("PREVIOUS MEETINGS"), QStringLiteral("No related meetings were found.")};
}

QString MeetingIntelligenceService::prepPrompt(const Meeting& meeting, const QList<std::shared_ptr<Meeting>>& related,
                                               const QList<ActionItem>& openActionItems, SmartPrepMatchMode matchMode)
{
    const QStringList participants = meeting.participants();
    const QString userContext = Text::trimmed(meeting.smartPrepUserContext());
    // Trimmed before it is measured, so white space at the ends does not use up the limit. The
    // marker tells the model that the text goes on.
    QString transcript = Text::trimmed(meeting.transcriptWithSpeakerNames());
    if (Text::graphemeCount(transcript) > prepTranscriptLimit)
        transcript = Text::graphemePrefix(transcript, prepTranscriptLimit) + QStringLiteral("\n[Transcript truncated]");
    const RelatedSection section = relatedMeetingsSection(matchMode, meeting);

    QStringList relatedLines;
    for (const auto& other : related)
        relatedLines.append(relatedMeetingLine(*other));
    QStringList openLines;
    for (const ActionItem& item : openActionItems)
        openLines.append(QStringLiteral("- ") + item.description);

    QString prompt = QStringLiteral(
        "You are preparing someone for a meeting or helping them review it after recording. Based on the context below, "
        "provide:\n1. A brief summary of relevant context and implications (2-3 sentences). If the context is unrelated, "
        "return an empty string.\n2. Suggested agenda or follow-up items (3-5 items). If you cannot tie items to the meeting, "
        "return an empty array.\n\nGive the user's context priority when it conflicts with generic inferences. If a "
        "transcript is present, use it as the primary record of what happened in this meeting.\n\nUPCOMING MEETING: ");
    prompt += meeting.title();
    prompt += QStringLiteral("\nParticipants: ");
    // Empty fields get a placeholder, so the model reads a missing value as missing and does not
    // take the next heading for its content.
    prompt += participants.isEmpty() ? QStringLiteral("Unknown") : participants.join(QStringLiteral(", "));
    prompt += QStringLiteral("\nNotes: ");
    prompt += meeting.notes().isEmpty() ? QStringLiteral("(none)") : Text::graphemePrefix(meeting.notes(), 400);
    prompt += QStringLiteral("\n\nUSER CONTEXT:\n");
    prompt += userContext.isEmpty() ? QStringLiteral("(none)") : Text::graphemePrefix(userContext, 1500);
    prompt += QStringLiteral("\n\nCURRENT MEETING TRANSCRIPT:\n");
    prompt += transcript.isEmpty() ? QStringLiteral("(none yet)") : transcript;
    // With no related meetings the list under the heading is empty, and the provenance note that
    // follows says so.
    prompt += QStringLiteral("\n\n") + section.heading + QStringLiteral(":\n") + relatedLines.join(u'\n');
    prompt += QStringLiteral("\n\nProvenance note: ") + section.provenanceNote;
    prompt += QStringLiteral("\n\nOPEN ACTION ITEMS:\n");
    prompt += openLines.isEmpty() ? QStringLiteral("None") : openLines.join(u'\n');
    // The two keys asked for are the ones `decodePrepResponse` requires; renaming one here alone
    // would turn every answer into the fallback.
    prompt += QStringLiteral(
        "\n\nRespond in this exact JSON format:\n{\n    \"summary\": \"Brief context summary or empty string\",\n"
        "    \"suggestedAgenda\": [\"agenda item 1\", \"agenda item 2\", \"agenda item 3\"]\n}");
    return prompt;
}

namespace {

// {"summary": text, "suggestedAgenda": [text]}: both keys required, nothing else read.
std::optional<PrepBrief> decodePrepResponse(const QByteArray& data)
{
    // Accepts the answer whole or not at all. An empty summary with an empty agenda is valid, as
    // the prompt allows both, while a missing key or one agenda item that is not text rejects
    // everything.
    try {
        const auto json = nlohmann::json::parse(data.constData(), data.constData() + data.size());
        if (!json.is_object())
            return std::nullopt;
        const auto summary = json.find("summary");
        const auto agenda = json.find("suggestedAgenda");
        if (summary == json.end() || !summary->is_string() || agenda == json.end() || !agenda->is_array())
            return std::nullopt;
        PrepBrief brief;
        brief.summary = QString::fromStdString(summary->get<std::string>());
        for (const auto& item : *agenda) {
            if (!item.is_string())
                return std::nullopt;
            brief.suggestedAgenda.append(QString::fromStdString(item.get<std::string>()));
        }
        return brief;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

}  // namespace

QCoro::Task<PrepBrief> MeetingIntelligenceService::requestPrepBrief(std::shared_ptr<Meeting> meeting,
                                                                    QList<std::shared_ptr<Meeting>> related,
                                                                    QList<ActionItem> openActionItems, SmartPrepMatchMode matchMode)
{
    // Everything goes into a single user message. The arguments are held by value because the
    // related meetings and open items are needed again after the wait, for the fallback.
    ChatMessages messages;
    messages.append({{QStringLiteral("role"), QStringLiteral("user")},
                     {QStringLiteral("content"), prepPrompt(*meeting, related, openActionItems, matchMode)}});
    GenerationSettings settings;
    settings.maxTokens = 500;
    settings.temperature = 0.3;
    settings.topP = 0.9;
    settings.repetitionPenalty = 1.0;
    auto call = collectModelAnswer(m_mlx, messages, settings);
    const QString answer = co_await std::move(call);

    // Thinking blocks are removed first, so that braces inside them are not taken for the answer's
    // object.
    if (const auto data = extractJSONObjectData(stripThinkBlocks(answer))) {
        if (auto decoded = decodePrepResponse(*data))
            co_return *decoded;
    }
    // Marked as not written by the model, which keeps it out of the cache. Unresolved topics are
    // not passed to this method, so the agenda here can hold only the open action items.
    co_return PrepBrief{fallbackPrepSummary(*meeting, related, openActionItems), fallbackPrepAgenda(openActionItems, {}), false};
}

QString MeetingIntelligenceService::fallbackPrepSummary(const Meeting& meeting, const QList<std::shared_ptr<Meeting>>& related,
                                                        const QList<ActionItem>& openActionItems)
{
    // Each sentence is added only when it applies and ends with a space, so any combination joins
    // up; the text for a new meeting is used when none applied.
    QString summary;
    if (const QString context = Text::trimmed(meeting.smartPrepUserContext()); !context.isEmpty())
        summary += QStringLiteral("User context: ") + context + u' ';
    if (!Text::isBlank(meeting.transcriptWithSpeakerNames()))
        summary += QStringLiteral("This meeting has a transcript available for review. ");
    if (!related.isEmpty())
        summary += QStringLiteral("You have ") + Text::countedNoun(related.size(), QStringLiteral("previous meeting")) + QStringLiteral(" with these participants. ");
    // The verb is chosen here to agree with the counted noun: one item gives "There is", more give
    // "There are".
    if (!openActionItems.isEmpty())
        summary += (openActionItems.size() == 1 ? QStringLiteral("There is ") : QStringLiteral("There are ")) + Text::countedNoun(openActionItems.size(), QStringLiteral("open action item")) + QStringLiteral(" to follow up on. ");
    if (summary.isEmpty())
        return QStringLiteral("This appears to be a new meeting with these participants. No prior history found.");
    return summary;
}

QStringList MeetingIntelligenceService::fallbackPrepAgenda(const QList<ActionItem>& openActionItems, const QStringList& topics)
{
    QStringList agenda;
    if (!openActionItems.isEmpty())
        agenda.append(QStringLiteral("Review open action items (%1 pending)").arg(openActionItems.size()));
    // At most three topics are taken, so with the line for open items the agenda has up to four
    // entries. It is empty when there are neither items nor topics.
    for (qsizetype at = 0; at < topics.size() && at < 3; ++at)
        agenda.append(QStringLiteral("Continue discussion: ") + topics.at(at));
    return agenda;
}

}  // namespace tanvo
