#pragma once

// The state of the delta digest card ("What changed since last week?") for the whole workspace
// or one project: the week's snapshot rebuilt whenever a record that feeds it changes (the
// refresh key), the cached narrative of the scope and week while its fingerprint still matches,
// the header, tiles and change feed, and the narrative's generation through the shared digest
// service, whose streaming state shows only in the cards of the scope being written.
//
// The card reads only the records the snapshot is made of: the meetings of this week and the
// one before (and those edited this week that still lie ahead), the commitments made or resolved this week, the
// projects, and each meeting's previous instance, found in a small index of every stored meeting
// (read once, on a worker for a large store, then kept up to date from the saves). Finding the
// previous instances in that index runs on a worker too, the latest request winning: the result
// of a request that a later one replaced is dropped, and the snapshot follows the latest only.
//
// A failed generation shows its error under the narrative also when an older narrative stays on
// show. A generation goes on when the card goes; its digest is found again through the cache.
// Main thread only.

#include "analysis/MeetingContinuityService.h"
#include "analysis/reports/DeltaDigestRecords.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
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
    QString scopeKey() const { return m_scope.scopeKey(); }

    // Changes whenever a record that feeds the snapshot is added, removed or edited.
    QString refreshKey() const;
    // The week's snapshot and the cached narrative, built now (after the index of stored
    // meetings, should it still be being read).
    void rebuildSnapshot();
    // Whether the previous instances of the week's meetings are being found (the snapshot
    // follows once they are in).
    bool isFindingPreviousMeetings() const { return m_appliedMatch != m_matchRequest; }
    // Whether this week's meetings or commitments are being read (over a large saved store:
    // found by a worker, then read a part on each turn of the event loop); the snapshot follows
    // once they are in.
    bool isReadingWeekRecords() const { return isReadingWeekMeetings() || isReadingWeekCommitments(); }
    // Whether a snapshot that follows the records is being made, a part on each turn of the
    // event loop (its series section compares thousands of meetings after a calendar import).
    bool isBuildingSnapshot() const { return m_build != nullptr || m_buildQueued; }
    // How many times a read of the week's meetings was begun: once for a burst of announcements.
    qsizetype weekReadCount() const { return m_weekReadCount; }
    // The meetings the snapshot is built from, newest first: those of this week and the one
    // before, those edited this week that still lie ahead, and the previous instance of each of
    // this week's.
    QList<std::shared_ptr<Meeting>> snapshotMeetings() const;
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

    // Every meeting, newest start first, then newest creation (no start counts as the oldest).
    static void sortMeetings(QList<std::shared_ptr<Meeting>>& meetings);

signals:
    void scopeChanged();
    void snapshotChanged();
    void digestChanged();
    void generatedTextChanged();
    void streamingChanged();
    void thinkingExpandedChanged();
    void errorMessageChanged();

private:
    void reloadRecords(const QString& typeName);
    // Reads the records of the type again; false for a type the card does not read.
    bool readRecords(const QString& typeName);
    // The types announced since the last turn of the event loop, read once each, then one
    // snapshot for all of them.
    void reloadAnnouncedRecords();
    void readWeekMeetings();
    struct WeekWindow;
    WeekWindow weekWindow() const;
    void readWeekMeetingsAtOnce(const WeekWindow& window, quint64 read);
    // Reads the next part of the week's meetings the worker found, `read` being the request.
    void fetchWeekMeetingsPart(quint64 read);
    // The week's meetings are these, newest first; their previous instances are looked for.
    void takeWeekMeetings(QList<std::shared_ptr<Meeting>> meetings);
    bool isReadingWeekMeetings() const { return m_appliedWeekRead != m_weekReadRequest; }
    bool isReadingWeekCommitments() const { return m_appliedCommitmentRead != m_commitmentReadRequest; }
    void readWeekCommitments();
    void readWeekCommitmentsAtOnce(const QDateTime& weekStart, quint64 read);
    void fetchWeekCommitmentsPart(quint64 read);
    // The week's commitments are these, newest utterance first.
    void takeWeekCommitments(QList<std::shared_ptr<Commitment>> commitments);
    // Starts finding the previous instances of this week's meetings on a worker; the result
    // lands in `previousMeetingsFound`.
    void findPreviousMeetings();
    void previousMeetingsFound();
    // Takes in the previous instances `match` found, unless a later request replaced it;
    // whether it was taken.
    struct PreviousMatch;
    bool applyMatch(const PreviousMatch& match);
    // Reads the next part of the previous meetings `request` found.
    void fetchPreviousMeetingsPart(quint64 request);
    static QVariantList previousIdsOf(const PreviousMatch& match);
    void readStoredMeetings();
    void installStoredMeetings();
    void storedMeetingsRead();
    void applySaved(const SavedRecords& records);
    void followRecords();
    // The snapshot that follows the records, made over a few turns of the event loop; a later
    // one, or one built at once, replaces it.
    void startSnapshotBuild();
    void continueSnapshotBuild(quint64 build);
    void showSnapshot(DeltaSnapshot snapshot);
    // Each week meeting's previous instance as the index of every stored meeting gave it, by the
    // week meeting's identity.
    QHash<QUuid, std::shared_ptr<Meeting>> previousInstances() const;
    // The refresh key's parts, handed to `sink` (section(scope or null), entry(id, extra,
    // updated, separator)) in order.
    template <typename Sink>
    void walkRefreshKey(Sink& sink) const;
    // The refresh key as bytes, cheap to make over thousands of records.
    QByteArray refreshFingerprint() const;
    void setErrorMessage(const QString& text);
    QList<std::shared_ptr<Project>> projectList() const;

    QPointer<DataContext> m_context;
    MacDeltaDigestService& m_digests;
    MLXService& m_model;
    UserDefaults& m_defaults;
    DeltaScope m_scope = DeltaScope::global();
    // The Monday of the week the meetings and commitments were read for.
    QDateTime m_readWeekStart;
    // This week's and last week's meetings and those edited this week still ahead, newest first.
    QList<std::shared_ptr<Meeting>> m_meetings;
    // The previous instances of this week's meetings, and which meeting each one precedes.
    QList<std::shared_ptr<Meeting>> m_previousMeetings;
    QHash<QUuid, QUuid> m_previousIdOf;
    // Shared with the workers that search it: a save changes a copy while one holds it.
    std::shared_ptr<PreviousMeetingIndex> m_storedMeetings = std::make_shared<PreviousMeetingIndex>();
    bool m_storedMeetingsReady = false;
    QFutureWatcher<QList<ContinuityKey>> m_storedMeetingsRead;
    QList<SavedRecords> m_savedWhileReading;
    struct PreviousMatch {
        quint64 request = 0;
        // Week meeting id → its previous instance's id.
        QHash<QUuid, QUuid> previousIdOf;
    };
    QFutureWatcher<PreviousMatch> m_matching;
    // The match whose previous meetings are being read, the ids still to be read and those read.
    PreviousMatch m_pendingMatch;
    QVariantList m_previousIds;
    QList<std::shared_ptr<Meeting>> m_previousFetched;
    quint64 m_matchRequest = 0;
    quint64 m_appliedMatch = 0;
    qsizetype m_weekReadCount = 0;
    quint64 m_weekReadRequest = 0;
    quint64 m_appliedWeekRead = 0;
    // The ids of the week's meetings still to be read as records, and those read so far.
    QVariantList m_weekIds;
    QList<std::shared_ptr<Meeting>> m_weekFetched;
    quint64 m_commitmentReadRequest = 0;
    quint64 m_appliedCommitmentRead = 0;
    QVariantList m_commitmentIds;
    QList<std::shared_ptr<Commitment>> m_commitmentsFetched;
    // Made or resolved this week, newest utterance first.
    QList<std::shared_ptr<Commitment>> m_commitments;
    QList<std::shared_ptr<Project>> m_projects;
    // The fingerprint of the records the snapshot was last made from.
    QByteArray m_lastKey;
    QStringList m_announcedTypes;
    std::optional<DeltaSnapshot> m_snapshot;
    struct SnapshotBuild;
    std::unique_ptr<SnapshotBuild> m_build;
    quint64 m_buildGeneration = 0;
    bool m_buildQueued = false;
    std::optional<DeltaDigest> m_digest;
    QString m_errorMessage;
    bool m_thinkingExpanded = false;
    QTimer m_clock;
};

}  // namespace tanvo
