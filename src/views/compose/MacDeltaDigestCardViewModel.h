#pragma once

// The state of the delta digest card ("What changed since last week?") for the whole workspace
// or one project: the week's snapshot worked out again whenever a record that feeds it changes,
// the cached narrative of the scope and week while its fingerprint still matches, the header,
// tiles and change feed, and the narrative's generation through the shared digest service, whose
// streaming state shows only in the cards of the scope being written.
//
// The meetings' part of the snapshot is worked out on a worker from plain facts (`DeltaMeetingFacts`)
// of the meetings of this week and the one before (and those edited this week that still lie
// ahead) and of each one's previous instance, found in an index of every stored meeting. The
// facts and the index are read once from the store file (on a worker for a large store) and kept
// up to date from the saves, each save's meetings turned into facts as it is announced: the card
// holds no meeting record, and a save costs what its meetings changed. One job runs at a time;
// the changes saved while it runs wait for the next one, and only the newest result is shown. A
// previous instance outside the two weeks is read as a record the first time one is asked for.
// The commitments made or resolved this week and the projects are few and read as records.
//
// A failed generation shows its error under the narrative also when an older narrative stays on
// show. A generation goes on when the card goes; its digest is found again through the cache.
// Main thread only.

#include "analysis/MeetingContinuityService.h"
#include "analysis/reports/DeltaSnapshotBuilder.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVariantList>

#include <memory>
#include <optional>

namespace tanvo {

class Commitment;
class DataContext;
class MacDeltaDigestService;
class Meeting;
class MLXService;
class Project;
class UserDefaults;

class MacDeltaDigestCardViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // The project of a project card (its UUID text); empty for the whole workspace.
    Q_PROPERTY(QString projectID READ projectID WRITE setProjectID NOTIFY scopeChanged)
    Q_PROPERTY(QString scopeKey READ scopeKey NOTIFY scopeChanged)

    Q_PROPERTY(bool hasSnapshot READ hasSnapshot NOTIFY snapshotChanged)
    // A snapshot with changes: the tiles, feed and narrative show and Generate is offered.
    Q_PROPERTY(bool hasChanges READ hasChanges NOTIFY snapshotChanged)
    Q_PROPERTY(QString headerSubtitle READ headerSubtitle NOTIFY snapshotChanged)
    // Each "value", "label", "color", "icon".
    Q_PROPERTY(QVariantList statTiles READ statTiles NOTIFY snapshotChanged)
    // At most six, each "icon", "tint", "text".
    Q_PROPERTY(QVariantList feedItems READ feedItems NOTIFY snapshotChanged)

    Q_PROPERTY(bool isBusy READ isBusy NOTIFY streamingChanged)
    Q_PROPERTY(bool canGenerate READ canGenerate NOTIFY streamingChanged)
    Q_PROPERTY(QString generateHelpText READ generateHelpText NOTIFY snapshotChanged)
    Q_PROPERTY(QString generateLabel READ generateLabel NOTIFY digestChanged)
    Q_PROPERTY(QString generateSymbol READ generateSymbol NOTIFY digestChanged)

    // "finished", "streaming", "reading" or "invitation"; an error shows beside any of them
    // while nothing is generating (`showsError`).
    Q_PROPERTY(QString narrativeState READ narrativeState NOTIFY streamingChanged)
    Q_PROPERTY(QString narrativeMarkdown READ narrativeMarkdown NOTIFY digestChanged)
    // Follows the clock while the card is shown.
    Q_PROPERTY(QString generatedText READ generatedText NOTIFY generatedTextChanged)
    Q_PROPERTY(QString streamingMarkdown READ streamingMarkdown NOTIFY streamingChanged)
    Q_PROPERTY(QString streamingThinking READ streamingThinking NOTIFY streamingChanged)
    Q_PROPERTY(bool streamingIsThinking READ streamingIsThinking NOTIFY streamingChanged)
    Q_PROPERTY(QString streamingStatusText READ streamingStatusText NOTIFY streamingChanged)
    Q_PROPERTY(bool thinkingExpanded READ thinkingExpanded WRITE setThinkingExpanded NOTIFY thinkingExpandedChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool showsError READ showsError NOTIFY errorMessageChanged)

public:
    // Over the shared store, digest service, model service and settings.
    explicit MacDeltaDigestCardViewModel(QObject* parent = nullptr);
    MacDeltaDigestCardViewModel(DataContext& context, MacDeltaDigestService& digests, MLXService& model,
                                UserDefaults& defaults, QObject* parent = nullptr);
    ~MacDeltaDigestCardViewModel() override;

    QString projectID() const;
    void setProjectID(const QString& projectID);
    const DeltaScope& scope() const { return m_scope; }
    // A save that is not announced (a rebuild's, an import's slices) is taken in this long after
    // the first of them, with those made meanwhile: kept until an announcement that may never
    // come, a rebuild's quiet saves of every meeting held tens of megabytes of changes.
    static constexpr int quietSaveDelayMs = 1000;
    QString scopeKey() const { return m_scope.scopeKey(); }

    // The week's snapshot and the cached narrative, built now: the reads and the job still
    // running are waited for.
    void rebuildSnapshot();
    // Whether the previous instances of the week's meetings are being read (the snapshot follows
    // once they are in).
    bool isFindingPreviousMeetings() const { return m_previousRequest != 0; }
    // Whether the meetings' facts or this week's commitments are being read (over a large saved
    // store: by a worker from the store file, then a part on each turn of the event loop for the
    // commitments); the snapshot follows once they are in.
    bool isReadingWeekRecords() const { return isReadingWeekMeetings() || isReadingWeekCommitments(); }
    // Whether the meetings' part of a snapshot is being worked out, or waits to be.
    bool isBuildingSnapshot() const { return m_jobRunning || m_jobQueued; }
    // How many times a read of every meeting's facts was begun: at the start and when a new
    // week begins, never for a save.
    qsizetype weekReadCount() const { return m_weekReadCount; }
    // How many jobs were begun: one for a burst of announcements.
    qsizetype snapshotJobCount() const { return m_jobCount; }
    const std::optional<DeltaSnapshot>& snapshot() const { return m_snapshot; }
    const std::optional<DeltaDigest>& digest() const { return m_digest; }
    std::shared_ptr<Project> scopedProject() const;

    bool hasSnapshot() const { return m_snapshot.has_value(); }
    bool hasChanges() const { return m_snapshot && !m_snapshot->isEmpty(); }
    QString headerSubtitle() const;
    QVariantList statTiles() const;
    QVariantList feedItems() const;

    bool isBusy() const;
    bool canGenerate() const { return hasChanges() && !isBusy(); }
    QString generateHelpText() const;
    QString generateLabel() const;
    QString generateSymbol() const;
    // Writes the narrative: a model is made ready, the snapshot built afresh, the digest stored
    // and shown; a failure lands in `errorMessage`.
    Q_INVOKABLE void generate();

    QString narrativeState() const;
    QString narrativeMarkdown() const;
    QString generatedText() const;
    QString streamingMarkdown() const;
    QString streamingThinking() const;
    bool streamingIsThinking() const;
    QString streamingStatusText() const;
    bool thinkingExpanded() const { return m_thinkingExpanded; }
    void setThinkingExpanded(bool expanded);
    QString errorMessage() const { return m_errorMessage; }
    bool showsError() const { return !m_errorMessage.isEmpty() && !isBusy(); }

    // The ends of a generation started by this card.
    void finishGeneration(const std::optional<DeltaDigest>& digest, const QString& error);

signals:
    void scopeChanged();
    void snapshotChanged();
    void digestChanged();
    void generatedTextChanged();
    void streamingChanged();
    void thinkingExpandedChanged();
    void errorMessageChanged();

private:
    struct WeekState;
    struct WeekChange;
    struct WeekWindow;
    // What a read of the store gives: the continuity key of every stored meeting, and the facts
    // of those the week takes.
    struct WeekRead {
        QList<ContinuityKey> keys;
        QList<DeltaMeetingFacts> week;
    };
    // What a job gives: the meetings' part of the snapshot (activity, series lines, rescheduled
    // meetings), unless previous instances it needs are still to be read (`missing`), and the
    // previous instances outside the two weeks it used.
    struct WeekResult {
        quint64 job = 0;
        DeltaSnapshot part;
        QList<QUuid> missing;
        QSet<QUuid> previousIds;
    };

    void reloadRecords(const QString& typeName);
    // Reads the records of the type again; false for a type the card does not read.
    bool readRecords(const QString& typeName);
    // The types announced since the last turn of the event loop, read once each, then one
    // snapshot for all of them.
    void reloadAnnouncedRecords();
    WeekWindow weekWindow() const;
    // Reads the facts of every stored meeting the week takes, and the index of them all.
    void readWeekMeetings();
    void weekMeetingsRead();
    void takeWeekRead(WeekRead read);
    bool isReadingWeekMeetings() const { return m_weekReadRunning; }
    bool isReadingWeekCommitments() const { return m_appliedCommitmentRead != m_commitmentReadRequest; }
    void readWeekCommitments();
    void readWeekCommitmentsAtOnce(const QDateTime& weekStart, quint64 read);
    void fetchWeekCommitmentsPart(quint64 read);
    // The week's commitments are these, newest utterance first.
    void takeWeekCommitments(QList<std::shared_ptr<Commitment>> commitments);
    // A save's meetings as changes of the facts.
    void takeSaved(const SavedRecords& records);
    // A job for the changes and the scope as they are now, on the turn after (once for a burst).
    void queueJob();
    void startJob();
    void jobFinished();
    // The result's previous instances still to be read, or the snapshot it gives.
    void takeResult(WeekResult result);
    // Reads the next part of the previous instances `request` asked for, as facts.
    void readPreviousPart(quint64 request);
    // What a job is given besides the changes: the scope, the week, the clock, the inbox.
    struct JobInputs;
    JobInputs jobInputs() const;
    static WeekResult runJob(WeekState& state, QList<WeekChange> changes, const JobInputs& inputs);
    // The meetings' part of the latest result with the commitments and projects as they are now;
    // shown when it differs from the snapshot on show.
    void followRecords();
    void showSnapshot(DeltaSnapshot snapshot);
    void setErrorMessage(const QString& text);
    QList<std::shared_ptr<Project>> projectList() const;

    QPointer<DataContext> m_context;
    MacDeltaDigestService& m_digests;
    MLXService& m_model;
    UserDefaults& m_defaults;
    DeltaScope m_scope = DeltaScope::global();
    // The Monday of the week the meetings and commitments were read for.
    QDateTime m_readWeekStart;
    // The facts and the index: changed by one job at a time, on a worker; read or changed here
    // only while none runs.
    std::shared_ptr<WeekState> m_state;
    // The changes waiting for the next job, in the order they were saved; those saved while the
    // facts are read wait for the read.
    QList<WeekChange> m_changes;
    QList<WeekChange> m_savedWhileReading;
    bool m_stateReady = false;
    bool m_weekReadRunning = false;
    qsizetype m_weekReadCount = 0;
    QFutureWatcher<WeekRead> m_weekRead;
    QFutureWatcher<WeekResult> m_job;
    bool m_jobRunning = false;
    qsizetype m_jobCount = 0;
    bool m_jobQueued = false;
    // A job is wanted though no meeting changed (a new scope, previous instances read).
    bool m_computeWanted = false;
    // The previous instances outside the two weeks that the latest result used: a save of one
    // of them brings its facts.
    QSet<QUuid> m_previousIds;
    // The previous instances being read (0: none), their ids still to read and the facts read.
    quint64 m_previousRequest = 0;
    quint64 m_previousRequests = 0;
    QVariantList m_previousToRead;
    QList<std::shared_ptr<Meeting>> m_previousFetched;
    // The previous instances asked for once: one that cannot be read is not asked for again.
    QSet<QUuid> m_previousAsked;
    // The meetings' part of the latest result shown.
    std::optional<DeltaSnapshot> m_meetingPart;
    quint64 m_commitmentReadRequest = 0;
    quint64 m_appliedCommitmentRead = 0;
    QVariantList m_commitmentIds;
    QList<std::shared_ptr<Commitment>> m_commitmentsFetched;
    // Made or resolved this week, newest utterance first.
    QList<std::shared_ptr<Commitment>> m_commitments;
    QList<std::shared_ptr<Project>> m_projects;
    QStringList m_announcedTypes;
    std::optional<DeltaSnapshot> m_snapshot;
    std::optional<DeltaDigest> m_digest;
    QString m_errorMessage;
    bool m_thinkingExpanded = false;
    QTimer m_clock;
    QTimer m_quietSaves;
};

}  // namespace tanvo
