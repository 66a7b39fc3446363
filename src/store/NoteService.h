#pragma once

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

    // Rebuilds the note's documents. A note whose body is empty has its documents removed.
    QCoro::Task<void> indexNote(std::shared_ptr<MosswickNote> note);
    // Removes the note's documents (a deleted or emptied note must not be found by what it
    // said); failures are logged.
    void removeFromIndex(const MosswickNote& note);
    // Indexes every note not yet indexed whose body is not empty, one after another, a few a
    // turn of the event loop (a note deleted or emptied meanwhile is skipped).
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
    void indexNow(const std::shared_ptr<MosswickNote>& note);
    // The note's documents built afresh (each saved); false (logged) when the index refused
    // them. The caller marks the note indexed.
    bool indexContent(MosswickNote& note);

    VectorDBService& m_vectorDB;
    bool m_isIndexing = false;
};

}  // namespace tanvo
