#pragma once

// The application's meeting memory: indexes analysed meetings into the vector store (and links
// them to the project and client they mention), answers chunk searches and date-range queries
// over past meetings, keeps the smart-preparation cache and writes smart preparation briefs.
//
// Main thread only. Operations that need the store use `modelContext`; without one the searches
// answer with an empty list and a smart preparation fails with "Model context not set".

#include "analysis/SmartPrepCache.h"
#include "store/DataContext.h"
#include "models/MeetingValueRecords.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace tanvo {

class Meeting;
class MLXService;
class VectorDBService;

// One retrieved passage of a past meeting, best first in a search; at most one per meeting.
struct MeetingChunkResult {
    QUuid id;                          // fresh for every result, not the vector document's id
    std::shared_ptr<Meeting> meeting;  // the meeting the passage belongs to
    QString text;                      // the chunk as stored
    double score = 0;                  // the vector store's hybrid score (higher is better)
    std::optional<int> chunkIndex;     // the search leaves it empty
};

// How the related meetings of a brief were found: filed under the meeting's project or client
// (`participants`), sharing its title (`topics`), or none found (`noContext`).
enum class SmartPrepMatchMode { participants, topics, noContext };

// One participant's history over the stored meetings before the prepared one.
struct ParticipantInsight {
    QUuid id;                         // new for every generation
    QString name;                     // as the meeting lists it
    int meetingCount = 0;             // earlier meetings listing the name (case-insensitive)
    std::optional<QDateTime> lastMet; // creation time of the newest of them
    QStringList commonTopics;         // at most three key-topic titles, most frequent first
};

// A preparation brief for one meeting; never persisted (only summary and agenda are cached).
struct SmartPrepResult {
    QUuid id;
    std::shared_ptr<Meeting> upcomingMeeting;
    QList<std::shared_ptr<Meeting>> relatedMeetings;  // at most five, newest first
    QList<ParticipantInsight> participantHistory;     // one per listed participant, in order
    QList<ActionItem> openActionItems;                // open items of the related meetings
    QStringList unresolvedTopics;                     // topic titles recurring in related meetings
    QStringList suggestedAgenda;
    QString summary;  // may be empty when the model wrote an empty summary
    SmartPrepMatchMode matchMode = SmartPrepMatchMode::noContext;
    QDateTime generatedAt;
};

// The context a smart preparation gathers from the store before any model call.
struct SmartPrepContext {
    QList<std::shared_ptr<Meeting>> relatedMeetings;
    SmartPrepMatchMode matchMode = SmartPrepMatchMode::noContext;
    QList<ParticipantInsight> participantHistory;
    QList<ActionItem> openActionItems;
    QStringList unresolvedTopics;  // in order of first appearance
    bool hasOwnContext = false;
    QString sourceFingerprint;
};

// A brief's summary and agenda; `isModelWritten` is false when the answer could not be read and
// the deterministic brief stands in (such a brief is shown but not cached).
struct PrepBrief {
    QString summary;
    QStringList suggestedAgenda;
    bool isModelWritten = true;
};

class MeetingIntelligenceService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isProcessing READ isProcessing NOTIFY isProcessingChanged)
    Q_PROPERTY(QString currentTask READ currentTask NOTIFY currentTaskChanged)

public:
    static constexpr qsizetype indexChunkLength = 500;
    // Chunks embedded on a worker and stored in one save at a time.
    static constexpr qsizetype indexBatchSize = 32;
    static constexpr qsizetype indexTranscriptExcerptLength = 2000;
    static constexpr int relatedMeetingLimit = 5;
    static constexpr qsizetype prepTranscriptLimit = 6000;

    // Loads the smart-preparation cache from the standard user-defaults store.
    MeetingIntelligenceService(MLXService& mlxService, VectorDBService& vectorDB, QObject* parent = nullptr);

    // The installed instance, else one created on first use over the shared model service and
    // vector store.
    static MeetingIntelligenceService& shared();
    static void installShared(MeetingIntelligenceService* service);

    DataContext* modelContext() const { return m_modelContext; }
    void setModelContext(DataContext* context) { m_modelContext = context; }

    bool isProcessing() const { return m_isProcessing; }
    QString currentTask() const { return m_currentTask; }

    // --- Indexing ---------------------------------------------------------------------------

    // Stores the meeting's index text as chunks of at most 500 characters under its vector
    // category, replacing earlier chunks, marks it indexed, and (with a data context) links it to
    // the project and client it mentions. A meeting already indexed with the same text is left
    // alone; one whose text changed since (re-analysis, edited transcript) is indexed again.
    // An empty index text stores nothing. Throws the vector store's error when a chunk cannot be
    // stored; the meeting then stays unindexed.
    QCoro::Task<void> indexMeeting(std::shared_ptr<Meeting> meeting);
    // The hook the meeting service runs after each stored analysis.
    std::function<QCoro::Task<void>(std::shared_ptr<Meeting>)> meetingIndexer();

    // Title, summary, topics, action items, decisions, participants and the first 2000
    // characters of the transcript with speaker names, each section only when non-empty.
    static QString buildIndexText(const Meeting& meeting);
    // Words (split at every white-space character) packed into chunks shorter than
    // `maximumLength` characters; a single longer word stays whole.
    static QStringList chunkText(const QString& text, qsizetype maximumLength);

    // --- Search -----------------------------------------------------------------------------

    // At most `limit` passages, best first, one per meeting; empty without a data context or
    // when the search fails (logged). Never throws.
    QCoro::Task<QList<MeetingChunkResult>> searchMeetingChunks(QString query, int limit);
    // The meetings whose start time (else creation time) lies in [from, to], earliest first;
    // empty without a data context or when the fetch fails (logged).
    QList<std::shared_ptr<Meeting>> meetings(const QDateTime& from, const QDateTime& to);
    // The meetings with these ids, in one fetch; throws the fetch's error.
    static QHash<QUuid, std::shared_ptr<Meeting>> meetingsByID(const QList<QUuid>& ids, DataContext& context);

    // --- Smart-preparation cache --------------------------------------------------------------

    static inline const QString smartPrepCacheKey = SmartPrepCache::smartPrepCacheKey;
    static constexpr qint64 smartPrepCacheTTL = SmartPrepCache::smartPrepCacheTTL;

    // The in-memory briefs by meeting; removing or adding one lasts only after a save.
    QHash<QUuid, CachedSmartPrep>& smartPrepCache() { return m_cache.entries(); }
    void loadSmartPrepCache() { m_cache.load(); }
    // The brief of a meeting generated at most 24 hours ago, or nothing.
    std::optional<CachedSmartPrep> cachedSmartPrep(const QUuid& meetingId) const { return m_cache.cachedSmartPrep(meetingId); }
    // Drops expired briefs and stores the rest.
    void saveSmartPrepCache() { m_cache.save(); }

    // --- Smart preparation --------------------------------------------------------------------

    // The preparation brief of a meeting: related meetings, participant history, open items and
    // recurring topics from the store; summary and agenda from a fresh cached brief with the
    // same source fingerprint (unless `force`), else from the model, else composed without it.
    // Throws ("MeetingIntelligence", -1, "Model context not set") without a data context, and
    // the model service's error when the model call fails.
    QCoro::Task<SmartPrepResult> generateSmartPrep(std::shared_ptr<Meeting> meeting, bool force);

    // What the brief is made from; reads the store, never writes. `gatherPrepContext` reads every
    // meeting as a record, at once. `readPrepContext` gives the same: over a large saved store it
    // reads a few fields of every meeting on a worker (each record would bring its transcript
    // along and hold the window) and then only the related meetings as records; a small store, or
    // one with unsaved meeting changes, is read at once. Resumes on the main thread.
    SmartPrepContext gatherPrepContext(const Meeting& meeting);
    QCoro::Task<SmartPrepContext> readPrepContext(std::shared_ptr<Meeting> meeting);
    // Prompt, model call and answer of a brief. Throws the model service's error.
    QCoro::Task<PrepBrief> requestPrepBrief(std::shared_ptr<Meeting> meeting, QList<std::shared_ptr<Meeting>> related,
                                            QList<ActionItem> openActionItems, SmartPrepMatchMode matchMode);
    static QString prepPrompt(const Meeting& meeting, const QList<std::shared_ptr<Meeting>>& related,
                              const QList<ActionItem>& openActionItems, SmartPrepMatchMode matchMode);
    static QString relatedMeetingLine(const Meeting& related);
    struct RelatedSection {
        QString heading;
        QString provenanceNote;
    };
    static RelatedSection relatedMeetingsSection(SmartPrepMatchMode matchMode, const Meeting& meeting);
    static QString workspaceLabel(const Meeting& meeting);
    static QString fallbackPrepSummary(const Meeting& meeting, const QList<std::shared_ptr<Meeting>>& related,
                                       const QList<ActionItem>& openActionItems);
    static QStringList fallbackPrepAgenda(const QList<ActionItem>& openActionItems, const QStringList& topics);

signals:
    void isProcessingChanged();
    void currentTaskChanged();

private:
    void setProcessing(bool processing, const QString& task);
    // Whether the documents of `category` hold exactly `chunks` (in any order): their texts alone
    // are read and compared, on workers. False when the store cannot be read.
    QCoro::Task<bool> hasCurrentChunks(QString category, QStringList chunks);

    MLXService& m_mlx;
    VectorDBService& m_vectorDB;
    // The latest indexing run of each vector category.
    QHash<QString, quint64> m_indexRuns;
    QPointer<DataContext> m_modelContext;
    bool m_isProcessing = false;
    QString m_currentTask;
    SmartPrepCache m_cache;
};

}  // namespace tanvo
