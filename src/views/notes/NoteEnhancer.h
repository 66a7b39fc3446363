#pragma once

// Has the language model rewrite a note's body (grammar, clarity, organisation) and puts the
// answer in place of the body. A run belongs to the note, not to an editor: it goes on when the
// user opens another note, its answer lands in the note it started from, and an editor shown
// for that note later sees the run and its outcome.
//
// Nothing typed is lost: when the body changed while the model was writing, or the answer has
// no visible text, the body stays and the run ends with an error text instead. Every failure
// also writes "AI enhancement failed: " and the description to standard output. Main thread only.

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <memory>

namespace tanvo {

class DataContext;
class MLXService;
class MosswickNote;
class NoteService;

class NoteEnhancer : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    static NoteEnhancer& shared();

    bool isEnhancing(const QUuid& noteID) const { return m_running.contains(noteID); }
    // The error of the note's last run (empty when it succeeded or none ran).
    QString errorText(const QUuid& noteID) const { return m_errors.value(noteID); }
    void clearError(const QUuid& noteID);

    // Starts a run unless one runs for the note or its body is empty (no characters at all).
    // On success the body becomes the answer without its reasoning block, trimmed; `updatedAt`
    // is renewed, the note marked not indexed, the context saved (a failed save is dropped) and
    // the note re-indexed without waiting.
    void enhance(std::shared_ptr<MosswickNote> note, DataContext& context, MLXService& model, NoteService& notes);

    // "Improve the following note. … Return only the improved text:", two line feeds and the body.
    static QString prompt(const QString& content);

signals:
    void stateChanged(const QUuid& noteID);

private:
    QCoro::Task<void> run(std::shared_ptr<MosswickNote> note, DataContext* context, MLXService* model, NoteService* notes);
    void finish(const QUuid& noteID, const QString& error);

    QSet<QUuid> m_running;
    QHash<QUuid, QString> m_errors;
};

}  // namespace tanvo
