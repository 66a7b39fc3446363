#pragma once

// The live co-pilot that runs beside a meeting while it is recorded: the user's marks (which
// become highlights of the meeting when the recording stops), questions answered from the
// user's records and the live transcript, suggested questions, live action items, live fact
// checks and the persona it answers as. One shared instance lives on the main thread; the
// co-pilot window observes its state through the change signals and calls its operations.
//
// Jobs that ask the language model (`refreshSuggestions`, `refreshLiveActions`,
// `runFactCheck`) run only while a meeting is followed, a model is available and the live
// transcript is not empty; unforced runs also wait until the transcript grew by 220
// characters since their last run. They fail silently, keeping the previous state.

#include "integrations/copilot/CopilotRecords.h"
#include "integrations/copilot/TemporalWindowDetector.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace tanvo {

class CustomPersona;
class DataContext;
class LiveCaptureSource;
class Meeting;
class MLXService;
class UserDefaults;
class VectorDBService;
struct SavedFactCheck;
struct ThinkBlockParser;

// One retrieved excerpt of a past meeting.
struct CopilotMeetingExcerpt {
    std::shared_ptr<Meeting> meeting;
    QString text;
};

class MacCopilotService : public QObject {
    Q_OBJECT

public:
    static inline const QString factCheckEnabledKey = QStringLiteral("macCopilot.factCheckEnabled");
    static inline const QString activePersonaIDKey = QStringLiteral("macCopilot.activePersonaID");
    static constexpr int refreshIntervalMs = 45000;
    static constexpr qsizetype transcriptGrowth = 220;

    // What the co-pilot searches besides the store. Absent searches find nothing.
    struct Searches {
        // Excerpts of indexed meetings for a query, best first, at most `limit`.
        std::function<QCoro::Task<QList<CopilotMeetingExcerpt>>(QString query, int limit)> meetingChunks;
        // The meetings whose start (or creation) lies in [start, end], earliest first.
        std::function<QList<std::shared_ptr<Meeting>>(QDateTime start, QDateTime end)> meetingsInInterval;
        // Excerpts of one indexed project document (its id as upper-case UUID text), best first.
        std::function<QStringList(QString query, QString documentID, int limit)> documentExcerpts;
        // The title of the meeting's calendar event, when calendar access is granted and the
        // event exists.
        std::function<std::optional<QString>(const Meeting& meeting)> calendarEventTitle;
    };

    MacCopilotService(MLXService& model, LiveCaptureSource& capture, UserDefaults& defaults, VectorDBService& vectors,
                      Searches searches = {}, QObject* parent = nullptr);
    ~MacCopilotService() override;

    // The application's instance over the shared model, capture, defaults and vector services.
    static MacCopilotService& shared();
    static void installShared(MacCopilotService* service);

    void setModelContext(DataContext* context) { m_modelContext = context; }
    DataContext* modelContext() const { return m_modelContext; }
    void setSearches(Searches searches) { m_searches = std::move(searches); }
    LiveCaptureSource& capture() const { return m_capture; }
    MLXService& model() const { return m_mlxService; }

    // --- Published state --------------------------------------------------------------
    const std::shared_ptr<Meeting>& activeMeeting() const { return m_activeMeeting; }
    const QList<LiveMark>& marks() const { return m_marks; }
    // The Marks tab deletes marks by writing the list.
    void setMarks(const QList<LiveMark>& marks);
    const QList<LiveActionItem>& liveActionItems() const { return m_liveActionItems; }
    const QList<SuggestedQuestion>& suggestions() const { return m_suggestions; }
    const QList<AskExchange>& askHistory() const { return m_askHistory; }
    bool isAnswering() const { return m_isAnswering; }
    bool isRefreshingSuggestions() const { return m_isRefreshingSuggestions; }
    const QList<LiveFactCheck>& factChecks() const { return m_factChecks; }
    bool isCheckingFacts() const { return m_isCheckingFacts; }
    bool factCheckEnabled() const { return m_factCheckEnabled; }
    // Stores the value under "macCopilot.factCheckEnabled" after publishing it.
    void setFactCheckEnabled(bool enabled);
    const std::shared_ptr<CustomPersona>& activePersona() const { return m_activePersona; }
    // Stores (or removes) "macCopilot.activePersonaID"; a change of identity forgets the
    // automatic choice.
    void setActivePersona(const std::shared_ptr<CustomPersona>& persona);
    const std::optional<QUuid>& lastAutoSelectedPersonaID() const { return m_lastAutoSelectedPersonaID; }
    // Generation goes to the cloud model rather than the local one.
    bool isGenerationInCloud() const;

    // --- Lifecycle ------------------------------------------------------------------------
    // Starts following `meeting`. A meeting already followed is finished first, so its marks
    // become highlights and its confirmed items are saved.
    void start(const std::shared_ptr<Meeting>& meeting);
    void startRefreshTimer();
    bool isRefreshTimerActive() const;
    QCoro::Task<void> refreshTick();
    void addMark(const QString& note);
    void updateMarkNote(const QUuid& id, const QString& note);
    // Only for the meeting followed: marks into highlights (sorted by time), confirmed live
    // action items into the meeting's action items, the context saved, then `stopFollowing`.
    void finishRecording(const QUuid& meetingID, DataContext* context);
    // What `finishRecording` puts on the meeting, without saving it or letting it go: for a
    // caller that stores the stopped recording in the same save, then calls `stopFollowing`.
    // False (and nothing changed) when `meetingID` is not the meeting followed.
    bool applyFinishedRecording(const QUuid& meetingID);
    void stopFollowing();

    // --- Persona ----------------------------------------------------------------------------
    std::optional<QUuid> storedActivePersonaID() const;
    void restoreActivePersona(const QList<std::shared_ptr<CustomPersona>>& personas);
    bool isActivePersonaAutoSelected() const;
    void autoSelectPersona(const Meeting& meeting);

    // --- Ask ---------------------------------------------------------------------------------
    QCoro::Task<void> ask(QString question);
    QCoro::Task<void> rerunAsk(QUuid id);
    struct EntityContext {
        QString text;
        QList<std::shared_ptr<Meeting>> relatedMeetings;  // at most 6, newest first
    };
    static EntityContext buildEntityContext(const QString& question, DataContext* context);
    static QString meetingContextBlock(const Meeting& meeting);
    static QString meetingSourceExcerpt(const Meeting& meeting);
    static void finishAskExchange(AskExchange& exchange, const QString& answer,
                                  const QList<std::shared_ptr<Meeting>>& meetings,
                                  const QList<CopilotMeetingExcerpt>& excerpts);
    static QString excerptDateLabel(const CopilotMeetingExcerpt& excerpt);
    bool loadedModelIsThinking() const;
    static void applyStreamedAnswerChunk(const QString& chunk, QPointer<MacCopilotService> service,
                                         ThinkBlockParser& parser, const QUuid& exchangeID);

    // --- Suggestions -----------------------------------------------------------------------
    QCoro::Task<void> refreshSuggestions(bool force);

    // --- Live action items -----------------------------------------------------------------
    QCoro::Task<void> refreshLiveActions(bool force);
    void confirmLiveAction(const QUuid& id);
    // Un-confirms the item; a stored action item that this item created leaves the meeting
    // again (an item that existed before is left as it is).
    void dismissLiveAction(const QUuid& id);
    void confirmAllLiveActions();
    // Each confirmed item the meeting does not hold yet is added to it and the context saved
    // (`context` nullptr: the service's own).
    void persistConfirmedLiveActions(DataContext* context);
    void persistLiveAction(qsizetype index, DataContext* context);
    QStringList knownParticipants() const;
    QStringList capturedActionTexts(const Meeting& meeting, const std::optional<QList<LiveActionItem>>& items = std::nullopt) const;

    // --- Fact check ------------------------------------------------------------------------
    QCoro::Task<void> runFactCheck(bool force);
    void dismissFactCheck(const QUuid& id);
    QCoro::Task<QStringList> extractAssertions(QString tail);
    static QString normalizedAssertionKey(const QString& text);
    struct Evidence {
        QList<LiveFactCheckSource> sources;  // at most 4
        int documentHitCount = 0;
        int relatedMeetingHitCount = 0;
    };
    QCoro::Task<Evidence> gatherFactCheckEvidence(QString claim);
    QList<LiveFactCheckSource> gatherProjectDocumentEvidence(const QString& claim, int limit) const;
    QList<LiveFactCheckSource> gatherRelatedMeetingEvidence(const QString& claim, int limit) const;
    static void appendUniqueSource(const LiveFactCheckSource& source, QSet<QString>& seen, QList<LiveFactCheckSource>& list);
    struct Verification {
        LiveFactCheckVerdict verdict;
        QString rationale;
    };
    QCoro::Task<std::optional<Verification>> verifyAssertion(QString claim, QList<LiveFactCheckSource> evidence);
    static SavedFactCheck makeSavedFactCheck(const LiveFactCheck& check);

signals:
    void activeMeetingChanged();
    void marksChanged();
    void liveActionItemsChanged();
    void suggestionsChanged();
    void askHistoryChanged();
    void isAnsweringChanged();
    void isRefreshingSuggestionsChanged();
    void factChecksChanged();
    void isCheckingFactsChanged();
    void factCheckEnabledChanged();
    void activePersonaChanged();
    void lastAutoSelectedPersonaIDChanged();

private:
    void setActiveMeeting(const std::shared_ptr<Meeting>& meeting);
    void setLiveActionItems(const QList<LiveActionItem>& items);
    void setSuggestions(const QList<SuggestedQuestion>& suggestions);
    void setAskHistory(const QList<AskExchange>& history);
    void setFactChecks(const QList<LiveFactCheck>& checks);
    void setAnswering(bool value);
    void setRefreshingSuggestions(bool value);
    void setCheckingFacts(bool value);
    void setLastAutoSelectedPersonaID(const std::optional<QUuid>& id);
    void clearFollowedLists();
    qsizetype askIndex(const QUuid& id) const;
    // The trimmed live transcript, or nothing when a job must not run.
    std::optional<QString> transcriptForJob(bool force, qsizetype& lastLength) const;
    void saveQuietly(DataContext* context);
    // Adds the confirmed live item at `index` to the followed meeting, unsaved; false when it
    // is not one to add (or is there already).
    bool addLiveActionToMeeting(qsizetype index);

    MLXService& m_mlxService;
    LiveCaptureSource& m_capture;
    UserDefaults& m_defaults;
    VectorDBService& m_vectors;
    Searches m_searches;
    DataContext* m_modelContext = nullptr;

    std::shared_ptr<Meeting> m_activeMeeting;
    QList<LiveMark> m_marks;
    QList<LiveActionItem> m_liveActionItems;
    QList<SuggestedQuestion> m_suggestions;
    QList<AskExchange> m_askHistory;
    bool m_isAnswering = false;
    bool m_isRefreshingSuggestions = false;
    QList<LiveFactCheck> m_factChecks;
    bool m_isCheckingFacts = false;
    bool m_factCheckEnabled = false;
    std::shared_ptr<CustomPersona> m_activePersona;
    std::optional<QUuid> m_lastAutoSelectedPersonaID;

    qsizetype m_lastSuggestionTranscriptLen = 0;
    qsizetype m_lastActionItemTranscriptLen = 0;
    QTimer* m_refreshTimer = nullptr;
    qsizetype m_lastFactCheckTranscriptLen = 0;
    // Texts the user dismissed during this recording: never proposed again, whatever the
    // list's cap dropped.
    QStringList m_dismissedActionTexts;
    // Stored action items that confirmations of this recording created (not merely linked).
    QSet<QUuid> m_createdActionItemIDs;
};

}  // namespace tanvo
