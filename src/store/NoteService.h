#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>

namespace tanvo {

class MosswickNote;
class VectorDBService;

// Puts notes into the vector store so search and retrieval find them: one or more documents per
// note under the note's own category, with the note's identity, title and links as metadata.
// Reads and saves use the shared data store's main context. Main thread only; failures are
// logged, never reported to callers.
class NoteService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isIndexing READ isIndexing NOTIFY isIndexingChanged)

public:
    explicit NoteService(VectorDBService& vectorDB, QObject* parent = nullptr);
    static NoteService& shared();

    bool isIndexing() const { return m_isIndexing; }

    // A note whose text for the index is longer than this (some 30 chunks) is indexed in turns
    // of the event loop: its text cut and its chunks embedded on a worker, a batch at a time,
    // each batch stored in one save. In one go, a note of hundreds of chunks held the window
    // for a fifth of a second and more.
    static constexpr qsizetype longNoteLength = 16'000;
    // Chunks embedded and stored together, for a long note.
    static constexpr qsizetype indexBatchSize = 32;

    // Rebuilds the note's documents (a long note's in turns). A note whose body is empty has its
    // documents removed. A later run for the same note replaces this one, which then stops at
    // its next turn; the note is marked indexed only when its body did not change meanwhile.
    QCoro::Task<void> indexNote(std::shared_ptr<MosswickNote> note);
    // Removes the note's documents (a deleted or emptied note must not be found by what it
    // said); failures are logged.
    void removeFromIndex(const MosswickNote& note);
    // Indexes every note not yet indexed whose body is not empty, one after another, a few a
    // turn of the event loop, a long note in turns of its own (a note deleted or emptied
    // meanwhile is skipped).
    QCoro::Task<void> indexAllNotes();
    // Most recently updated first.
    QList<std::shared_ptr<MosswickNote>> fetchNotes();
    void save();

    static QString vectorText(const MosswickNote& note);
    // Sentences (split at . ! ? and line feeds) joined by ". " into chunks of about
    // `maximumLength` characters; a longer sentence is a chunk of its own.
    static QStringList chunkText(const QString& text, qsizetype maximumLength);
    static QMap<QString, QString> vectorMetadata(const MosswickNote& note);

signals:
    void isIndexingChanged();

private:
    void setIsIndexing(bool value);
    // The notes marked indexed and saved. A mark lost in a power loss only has the note indexed
    // again at the next start, so when the store's context holds no other change the save does
    // not wait for the disk (true is then returned); it reaches the disk with the next full
    // commit or checkpoint.
    bool markIndexed(const QList<std::shared_ptr<MosswickNote>>& notes);
    void indexNow(const std::shared_ptr<MosswickNote>& note);
    // The note's documents built afresh (each saved); false (logged) when the index refused
    // them. The caller marks the note indexed.
    bool indexContent(MosswickNote& note);
    // The same for a long note, in turns (see `longNoteLength`). False also when the note went or
    // a later run for it took over (which stores its own documents).
    QCoro::Task<bool> indexContentInTurns(std::shared_ptr<MosswickNote> note);
    // Whether the note is still in the store.
    static bool isKept(const MosswickNote& note);

    VectorDBService& m_vectorDB;
    bool m_isIndexing = false;
    // The latest run of each note's category being indexed in turns.
    QHash<QString, quint64> m_indexRuns;
};

}  // namespace tanvo
