#include "store/NoteService.h"

#include "models/MosswickNote.h"
#include "platform/Ids.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "platform/TimeSlice.h"
#include "platform/WorkerPool.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/ModelContainer.h"
#include "store/StoreError.h"
#include "store/VectorDBService.h"

#include <QPointer>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace tanvo {
namespace {

constexpr qsizetype chunkLength = 500;

void logLine(const QString& message)
{
    Log::write(u"📝", u"NoteService", message);
}

}  // namespace

NoteService::NoteService(VectorDBService& vectorDB, QObject* parent)
    : QObject(parent), m_vectorDB(vectorDB)
{
    logLine(QStringLiteral("Initialized"));
}

NoteService& NoteService::shared()
{
    static NoteService* instance = new NoteService(VectorDBService::shared());
    return *instance;
}

void NoteService::setIsIndexing(bool value)
{
    if (m_isIndexing == value)
        return;
    m_isIndexing = value;
    emit isIndexingChanged();
}

QString NoteService::vectorText(const MosswickNote& note)
{
    QStringList lines;
    if (!note.title().isEmpty())
        lines.append(QStringLiteral("Note: ") + note.title());
    if (!note.projectName().isEmpty())
        lines.append(QStringLiteral("Project: ") + note.projectName());
    if (!note.clientName().isEmpty())
        lines.append(QStringLiteral("Client: ") + note.clientName());
    const QStringList tags = note.tags();
    if (!tags.isEmpty())
        lines.append(QStringLiteral("Tags: ") + tags.join(QStringLiteral(", ")));
    lines.append(note.content());
    return Text::trimmed(lines.join(u'\n'));
}

QStringList NoteService::chunkText(const QString& text, qsizetype maximumLength)
{
    QStringList pieces;
    QString piece;
    for (const QChar c : text) {
        if (c == u'.' || c == u'!' || c == u'?' || c == u'\n') {
            pieces.append(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    pieces.append(piece);

    QStringList chunks;
    QString current;
    for (const QString& raw : pieces) {
        const QString sentence = Text::trimmedOfSpacesAndTabs(raw);
        if (sentence.isEmpty())
            continue;
        if (Text::graphemeCount(current) + Text::graphemeCount(sentence) + 1 > maximumLength) {
            if (!current.isEmpty())
                chunks.append(Text::trimmedOfSpacesAndTabs(current));
            current = sentence;
        } else if (current.isEmpty()) {
            current = sentence;
        } else {
            current += QStringLiteral(". ") + sentence;
        }
    }
    if (!current.isEmpty())
        chunks.append(Text::trimmedOfSpacesAndTabs(current));
    else if (chunks.isEmpty() && !text.isEmpty())
        chunks.append(text);
    return chunks;
}

QMap<QString, QString> NoteService::vectorMetadata(const MosswickNote& note)
{
    QMap<QString, QString> metadata;
    metadata.insert(QStringLiteral("noteId"), uuidText(note.id()));
    metadata.insert(QStringLiteral("title"), note.title());
    if (const auto projectId = note.projectId())
        metadata.insert(QStringLiteral("projectId"), uuidText(*projectId));
    if (!note.projectName().isEmpty())
        metadata.insert(QStringLiteral("projectName"), note.projectName());
    if (const auto clientId = note.clientId())
        metadata.insert(QStringLiteral("clientId"), uuidText(*clientId));
    if (!note.clientName().isEmpty())
        metadata.insert(QStringLiteral("clientName"), note.clientName());
    return metadata;
}

void NoteService::removeFromIndex(const MosswickNote& note)
{
    try {
        m_vectorDB.deleteCategory(note.vectorCategory());
    } catch (const std::exception& error) {
        logLine(QStringLiteral("Failed to remove note from the index: ") + QString::fromUtf8(error.what()));
    }
}

void NoteService::indexNow(const std::shared_ptr<MosswickNote>& note)
{
    // A long run still going for the note stops at its next turn: this one replaces it.
    const QString category = note->vectorCategory();
    if (m_indexRuns.contains(category))
        m_indexRuns.remove(category);
    if (note->content().isEmpty()) {
        // An emptied note must not stay findable by what it used to say.
        removeFromIndex(*note);
        return;
    }
    setIsIndexing(true);
    if (indexContent(*note))
        markIndexed({note});
    setIsIndexing(false);
}

bool NoteService::markIndexed(const QList<std::shared_ptr<MosswickNote>>& notes)
{
    // A full commit after an index build or a contacts rebuild that left much in the log waits
    // for all of it to reach the disk: up to half a second on a busy disk, on the main thread.
    DataContext& context = DataController::shared().mainContext();
    const bool deferred = !context.hasChanges();
    for (const auto& note : notes)
        note->setIsIndexed(true);
    const ModelContainer::DeferredCommits commits(context.container(), deferred);
    save();
    return deferred;
}

bool NoteService::indexContent(MosswickNote& note)
{
    try {
        m_vectorDB.deleteCategory(note.vectorCategory());
        const QStringList chunks = chunkText(vectorText(note), chunkLength);
        const auto metadata = vectorMetadata(note);
        for (const QString& chunk : chunks)
            m_vectorDB.addDocument(chunk, note.vectorCategory(), metadata);
        logLine(QStringLiteral("Indexed note %1 with %2 chunks").arg(uuidText(note.id())).arg(chunks.size()));
        return true;
    } catch (const std::exception& error) {
        logLine(QStringLiteral("Failed to index note: ") + QString::fromUtf8(error.what()));
        return false;
    }
}

bool NoteService::isKept(const MosswickNote& note)
{
    return note.context() && !DataController::shared().mainContext().isDeleted(note);
}

QCoro::Task<bool> NoteService::indexContentInTurns(std::shared_ptr<MosswickNote> note)
{
    QPointer<NoteService> self(this);
    QPointer<VectorDBService> vectorDB(&m_vectorDB);
    const QString category = note->vectorCategory();
    const quint64 run = ++m_indexRuns[category];
    const auto isCurrent = [&] { return self && vectorDB && self->m_indexRuns.value(category) == run && isKept(*note); };
    const auto finishRun = qScopeGuard([&] {
        if (self && self->m_indexRuns.value(category) == run)
            self->m_indexRuns.remove(category);
    });
    const QString text = vectorText(*note);
    const QMap<QString, QString> metadata = vectorMetadata(*note);
    QFuture<QStringList> cutting = QtConcurrent::run(WorkerPool::shared(), [text] { return chunkText(text, chunkLength); });
    const QStringList chunks = co_await std::move(cutting);
    if (!isCurrent())
        co_return false;
    try {
        vectorDB->deleteCategory(category);
        const std::shared_ptr<const SentenceEmbedding> model = vectorDB->sharedEmbedding();
        if (!model)
            throw VectorDBError::embeddingNotAvailable();
        for (qsizetype first = 0; first < chunks.size(); first += indexBatchSize) {
            // Up to a chunk the model cannot embed: those before it are stored, then the run ends,
            // as a chunk at a time would have it.
            auto embedding = VectorDBService::embedInBackground(model, chunks.mid(first, indexBatchSize),
                                                                [metadata](qsizetype) { return std::optional(metadata); });
            const VectorDBService::EmbeddedBatch embedded = co_await std::move(embedding);
            // Stored on a turn of its own, after the input that came meanwhile.
            NextTurn turn;
            co_await turn;
            if (!isCurrent())
                co_return false;
            if (!embedded.texts.isEmpty())
                vectorDB->addEmbeddedDocuments(embedded.texts, category);
            if (embedded.failed)
                throw VectorDBError::failedToCalculateEmbedding();
        }
        logLine(QStringLiteral("Indexed note %1 with %2 chunks").arg(uuidText(note->id())).arg(chunks.size()));
        co_return true;
    } catch (const std::exception& error) {
        logLine(QStringLiteral("Failed to index note: ") + QString::fromUtf8(error.what()));
        co_return false;
    }
}

QCoro::Task<void> NoteService::indexNote(std::shared_ptr<MosswickNote> note)
{
    if (note->content().isEmpty() || vectorText(*note).size() <= longNoteLength) {
        indexNow(note);
        co_return;
    }
    QPointer<NoteService> self(this);
    setIsIndexing(true);
    const QString content = note->content();
    auto indexing = indexContentInTurns(note);
    const bool indexed = co_await std::move(indexing);
    if (!self)
        co_return;
    // An edit made meanwhile is not in the index yet: the note stays to be indexed.
    if (indexed && note->content() == content)
        markIndexed({note});
    setIsIndexing(false);
}

QCoro::Task<void> NoteService::indexAllNotes()
{
    setIsIndexing(true);
    QPointer<NoteService> self(this);
    QList<std::shared_ptr<MosswickNote>> pending;
    for (const auto& note : fetchNotes()) {
        if (!note->isIndexed() && !note->content().isEmpty())
            pending.append(note);
    }
    // A few notes a turn of the event loop, their flags set and saved once a turn: each note is a
    // store write or two, and hundreds of them in one go would hold the window. The saves of the
    // documents, and of the flags when they carry nothing else, do not wait for the disk; a
    // worker brings them to it once every note is done.
    TimeSlice slice;
    QList<std::shared_ptr<MosswickNote>> indexed;
    bool isDeferred = false;
    const auto saveIndexed = [&] {
        if (!indexed.isEmpty())
            isDeferred = markIndexed(std::exchange(indexed, {})) || isDeferred;
    };
    for (const auto& note : pending) {
        if (slice.isDue()) {
            saveIndexed();
            co_await slice.next();
            if (!self)
                co_return;
        }
        // A note deleted or emptied meanwhile is left alone.
        if (!isKept(*note) || note->content().isEmpty())
            continue;
        if (vectorText(*note).size() > longNoteLength) {
            saveIndexed();
            const QString content = note->content();
            auto indexing = indexContentInTurns(note);
            const bool done = co_await std::move(indexing);
            if (!self)
                co_return;
            if (done && note->content() == content)
                indexed.append(note);
            continue;
        }
        if (indexContent(*note))
            indexed.append(note);
    }
    saveIndexed();
    if (isDeferred)
        DataController::shared().mainContext().container().syncToDiskInBackground();
    logLine(QStringLiteral("Indexed %1 notes").arg(pending.size()));
    setIsIndexing(false);
}

QList<std::shared_ptr<MosswickNote>> NoteService::fetchNotes()
{
    try {
        return DataController::shared().mainContext().fetch<MosswickNote>(
            FetchDescriptor().orderBy(QStringLiteral("updatedAt"), false));
    } catch (const StoreError& error) {
        logLine(QStringLiteral("Failed to fetch notes: ") + error.description());
        return {};
    }
}

void NoteService::save()
{
    try {
        DataController::shared().mainContext().save();
    } catch (const StoreError& error) {
        logLine(QStringLiteral("Failed to save: ") + error.description());
    }
}

}  // namespace tanvo
