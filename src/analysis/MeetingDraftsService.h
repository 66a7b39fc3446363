#pragma once

// Drafts three short follow-ups of a meeting with the model (an e-mail to the attendees, a team
// chat message and a Markdown document update) and stores them on the meeting. Main thread only.

#include "models/MeetingValueRecords.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace tanvo {

class DataContext;
class Meeting;
class MLXService;

class MeetingDraftsService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isGenerating READ isGenerating NOTIFY isGeneratingChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)

public:
    // Thrown as DomainError(errorDomain, int(error), description).
    enum class DraftsError { noContext = 1, noModelLoaded = 2, parsingFailed = 3 };
    static inline const QString errorDomain = QStringLiteral("MeetingDraftsService.DraftsError");
    static QString errorDescription(DraftsError error);

    // What the prompt is made of, taken from the meeting.
    struct PromptContext {
        QString title;         // "Untitled meeting" when empty
        QString dateLabel;     // start (else creation) time, medium date and short time
        QString attendeeLine;  // participants joined with ", "
        QString summary;       // trimmed
        QStringList decisions;   // the first 8
        QStringList actionItems; // the first 12, as lines
        QString userContext;     // trimmed
        QString snippet;         // the first 2000 characters of the trimmed named transcript
    };

    explicit MeetingDraftsService(MLXService& mlxService, QObject* parent = nullptr);
    static MeetingDraftsService& shared();
    static void installShared(MeetingDraftsService* service);

    bool isGenerating() const { return m_isGenerating; }
    QString status() const { return m_status; }

    // Drafts, stores on the meeting (replacing earlier drafts), touches `updatedAt` and saves
    // `context` when given (a failed save is ignored). Throws a DraftsError or the model's error;
    // the meeting is then unchanged.
    QCoro::Task<MeetingDraftBundle> generateDrafts(std::shared_ptr<Meeting> meeting, DataContext* context);

    static PromptContext promptContext(const Meeting& meeting);
    // Description, then "@assignee", then "(due <date>)", joined with " — ".
    static QString actionItemLine(const ActionItem& item);
    static QString systemPrompt();
    static QString userPrompt(const PromptContext& context);
    // The drafts of an answer (reasoning blocks and prose around the JSON object ignored), or
    // nothing when it does not decode or no draft has a body.
    static std::optional<MeetingDraftBundle> parseDrafts(const QString& answer);

signals:
    void isGeneratingChanged();
    void statusChanged();

private:
    void setState(bool generating, const QString& status);

    MLXService& m_mlx;
    bool m_isGenerating = false;
    QString m_status;
};

// True when the meeting has drafts and changed more than 30 seconds after they were made.
bool draftsAreStale(const Meeting& meeting);

}  // namespace tanvo
