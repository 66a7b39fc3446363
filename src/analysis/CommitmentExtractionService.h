#pragma once

// Finds the verbal commitments (personal promises) in a meeting's transcript with the model and
// stores each one that the meeting does not have yet as a pending `Commitment` record linked to
// the meeting and its project. Lives on the main thread.

#include "store/DataContext.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace tanvo {

class Commitment;

class Meeting;
class MLXService;

struct ExtractedCommitment {
    QString text;
    QString fromPerson;
    QString toPerson;
    std::optional<QDateTime> dueDate;
    QString snippet;
};

class CommitmentExtractionService : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype transcriptCharacterLimit = 12000;

    explicit CommitmentExtractionService(MLXService& mlxService, QObject* parent = nullptr);

    static CommitmentExtractionService& shared();
    static void installShared(CommitmentExtractionService* service);

    DataContext* modelContext() const { return m_modelContext; }
    void setModelContext(DataContext* context) { m_modelContext = context; }

    // The records created and inserted by this call, in the answer's order. Empty for an empty
    // transcript (no model call), without a data context, for an unreadable answer, or when
    // every commitment is already stored. A readable answer replaces the commitments an earlier
    // run extracted from this meeting that the user left untouched (isUntouchedExtraction); an
    // unreadable one changes nothing. Throws only the model call's error.
    QCoro::Task<QList<std::shared_ptr<Commitment>>> extractCommitments(std::shared_ptr<Meeting> meeting);

    static QString systemPrompt();
    static QString userMessage(const Meeting& meeting, const QString& transcript);
    static QList<ExtractedCommitment> parseCommitments(const QString& answer);
    // The first balanced JSON object of the answer (braces inside strings do not count).
    static std::optional<QString> firstJSONObject(const QString& answer);
    // meetingId (or "no-meeting") + "::" + the text lower-cased and trimmed.
    static QString commitmentKey(const Commitment& commitment);
    // An extracted commitment of a meeting as the extraction stored it: pending, never resolved,
    // without notes and never changed since it was created.
    static bool isUntouchedExtraction(const Commitment& commitment);
    // The commitments of an answer; none when the answer holds no readable commitments object
    // (parseCommitments gives the empty list then).
    static std::optional<QList<ExtractedCommitment>> readCommitments(const QString& answer);

private:
    QList<std::shared_ptr<Commitment>> saveCommitments(const QList<ExtractedCommitment>& extracted, const Meeting& meeting);

    MLXService& m_mlx;
    QPointer<DataContext> m_modelContext;
};

}  // namespace tanvo
