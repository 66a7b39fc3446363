#pragma once

// Finds the key moments of a meeting (decisions, commitments, questions, insights) with their
// time offsets in the recording and stores them as the meeting's highlights. Main thread only;
// the answer is read on a worker.

#include "models/MeetingValueRecords.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <memory>

namespace tanvo {

class DataContext;
class Meeting;
class MLXService;

class MeetingHighlightsService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isGenerating READ isGenerating NOTIFY isGeneratingChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)

public:
    // Thrown as DomainError(errorDomain, int(error), description).
    enum class HighlightsError { emptyTranscript = 1, noModelLoaded = 2, parsingFailed = 3 };
    static inline const QString errorDomain = QStringLiteral("MeetingHighlightsService.HighlightsError");
    static QString errorDescription(HighlightsError error);

    static constexpr int highlightLimit = 12;

    explicit MeetingHighlightsService(MLXService& mlxService, QObject* parent = nullptr);
    static MeetingHighlightsService& shared();
    static void installShared(MeetingHighlightsService* service);

    bool isGenerating() const { return m_isGenerating; }
    QString status() const { return m_status; }

    // The new generated highlights (1 to 12, by time). They replace the meeting's earlier
    // generated highlights; highlights that did not come from this service (the co-pilot's
    // marks) stay. Touches `updatedAt` and saves `context` when given. Throws a
    // HighlightsError or the model's error; the meeting is then unchanged.
    QCoro::Task<QList<MeetingHighlight>> generateHighlights(std::shared_ptr<Meeting> meeting, DataContext* context);

    // Seconds: the recording's length, else the last segment's end, else end − start, else 60
    // per whole 150 words of the transcript (at least 60).
    static double meetingLength(const Meeting& meeting);
    // "%d:%02d" of the whole seconds (negative counts as 0).
    static QString timeStamp(double seconds);
    static QString timestampedTranscript(const Meeting& meeting, double length);
    static QString systemPrompt();
    static QString userPrompt(const QString& timestampedTranscript, double length);
    // Clamped into the meeting, one per five-second window, texts trimmed and cut, sorted by
    // time, at most 12. Empty when the answer does not decode.
    static QList<MeetingHighlight> parseHighlights(const QString& answer, const Meeting& meeting, double length);
    // The same for the meeting with that id; touches no record, so any thread may call it.
    static QList<MeetingHighlight> parseHighlights(const QString& answer, const QUuid& meetingId, double length);
    // Whether this service made the highlight (its id is derived from the meeting and content).
    static bool isGenerated(const MeetingHighlight& highlight, const Meeting& meeting);

signals:
    void isGeneratingChanged();
    void statusChanged();

private:
    void setState(bool generating, const QString& status);

    MLXService& m_mlx;
    bool m_isGenerating = false;
    QString m_status;
};

}  // namespace tanvo
