/*
 * Follows one meeting while it is recorded and turns its growing transcript into suggestions,
 * action items and fact checks. start resets the state, picks a persona and starts a timer, whose
 * ticks run the jobs one after another. Results replace whole lists through setters that emit
 * change signals. Confirmed actions go into the meeting at once, while marks stay in memory until
 * finishRecording writes them, saves and then clears the lists. Jobs suspend while the model
 * answers, so they check that the service still exists before touching its members again.
 */
#include "integrations/copilot/MacCopilotService.h"

#include "ai/MLXService.h"
#include "analysis/MeetingIntelligenceService.h"
#include "analysis/ModelAnswer.h"
#include "audio/MacAudioCaptureService.h"
#include "integrations/CalendarService.h"
#include "integrations/copilot/CopilotText.h"
#include "integrations/copilot/LiveCaptureSource.h"
#include "integrations/search/MacPDFIndexService.h"
#include "models/Contact.h"
#include "models/CustomPersona.h"
#include "models/Meeting.h"
#include "models/Project.h"
#include "platform/Dates.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"
#include "store/DataContext.h"
#include "store/VectorDBService.h"

#include <QTimer>

#include <algorithm>

namespace tanvo {

namespace {

MacCopilotService* installedService = nullptr;

// Lets personas be compared by id even when one or both are absent: two absent ones are equal,
// since two empty optionals compare equal.
std::optional<QUuid> personaIdentity(const std::shared_ptr<CustomPersona>& persona)
{
    if (!persona)
        return std::nullopt;
    return persona->id();
}

}  // namespace

// Only the fact-check switch is read from the settings here; the stored persona has to wait for
// restoreActivePersona, which gets the records to look it up in.
MacCopilotService::MacCopilotService(MLXService& model, LiveCaptureSource& capture, UserDefaults& defaults,
                                     VectorDBService& vectors, Searches searches, QObject* parent)
    : QObject(parent),
      m_mlxService(model),
      m_capture(capture),
      m_defaults(defaults),
      m_vectors(vectors),
      m_searches(std::move(searches)),
      m_factCheckEnabled(defaults.boolValue(factCheckEnabledKey))
{
}

MacCopilotService::~MacCopilotService()
{
    // Unregisters only itself, so shared() cannot return a destroyed object and a different
    // installed service stays in place.
    if (installedService == this)
        installedService = nullptr;
}

// An installed service wins on each call. The default is built on the first call that finds none,
// and its destructor does not run at exit, because only the pointer is static.
MacCopilotService& MacCopilotService::shared()
{
    if (installedService)
        return *installedService;
    static CaptureServiceSource capture(MacAudioCaptureService::shared());
    Searches searches;
    // The query is taken by value because a coroutine copies such parameters into its frame; a
    // reference could dangle once the search suspends.
    searches.meetingChunks = [](QString query, int limit) -> QCoro::Task<QList<CopilotMeetingExcerpt>> {
        auto search = MeetingIntelligenceService::shared().searchMeetingChunks(query, limit);
        const QList<MeetingChunkResult> hits = co_await std::move(search);
        QList<CopilotMeetingExcerpt> excerpts;
        for (const MeetingChunkResult& hit : hits) {
            if (hit.meeting)
                excerpts.append({hit.meeting, hit.text});
        }
        co_return excerpts;
    };
    searches.meetingsInInterval = [](QDateTime start, QDateTime end) {
        return MeetingIntelligenceService::shared().meetings(start, end);
    };
    searches.documentExcerpts = [](const QString& query, const QString& documentID, int limit) {
        return MacPDFIndexService::shared().searchDocumentExcerpts(query, documentID, limit);
    };
    // No linked event, no calendar permission and no matching event all give nothing. An event
    // without a title gives an empty string, which autoSelectPersona filters out with the other
    // blank texts.
    searches.calendarEventTitle = [](const Meeting& meeting) -> std::optional<QString> {
        if (meeting.calendarEventId().isEmpty())
            return std::nullopt;
        CalendarService& calendar = CalendarService::shared();
        if (!calendar.isAuthorized())
            return std::nullopt;
        const auto event = calendar.eventForMeeting(meeting);
        if (!event)
            return std::nullopt;
        return event->title.value_or(QString());
    };
    static MacCopilotService* service = new MacCopilotService(MLXService::shared(), capture, UserDefaults::standard(),
                                                              VectorDBService::shared(), std::move(searches));
    return *service;
}

// The caller keeps ownership. Passing null makes shared() return the default service again.
void MacCopilotService::installShared(MacCopilotService* service)
{
    installedService = service;
}

bool MacCopilotService::isGenerationInCloud() const
{
    return m_mlxService.shouldRouteToOpenRouter();
}

// --- Published state -------------------------------------------------------------------------

void MacCopilotService::setActiveMeeting(const std::shared_ptr<Meeting>& meeting)
{
    if (m_activeMeeting == meeting)
        return;
    m_activeMeeting = meeting;
    emit activeMeetingChanged();
}

void MacCopilotService::setMarks(const QList<LiveMark>& marks)
{
    // Equal lists emit nothing, unlike the setters for the other lists below, which signal on each
    // call.
    if (m_marks == marks)
        return;
    m_marks = marks;
    emit marksChanged();
}

void MacCopilotService::setLiveActionItems(const QList<LiveActionItem>& items)
{
    m_liveActionItems = items;
    emit liveActionItemsChanged();
}

void MacCopilotService::setSuggestions(const QList<SuggestedQuestion>& suggestions)
{
    m_suggestions = suggestions;
    emit suggestionsChanged();
}

void MacCopilotService::setAskHistory(const QList<AskExchange>& history)
{
    m_askHistory = history;
    emit askHistoryChanged();
}

void MacCopilotService::setFactChecks(const QList<LiveFactCheck>& checks)
{
    m_factChecks = checks;
    emit factChecksChanged();
}

void MacCopilotService::setAnswering(bool value)
{
    if (m_isAnswering == value)
        return;
    m_isAnswering = value;
    emit isAnsweringChanged();
}

void MacCopilotService::setRefreshingSuggestions(bool value)
{
    if (m_isRefreshingSuggestions == value)
        return;
    m_isRefreshingSuggestions = value;
    emit isRefreshingSuggestionsChanged();
}

void MacCopilotService::setCheckingFacts(bool value)
{
    if (m_isCheckingFacts == value)
        return;
    m_isCheckingFacts = value;
    emit isCheckingFactsChanged();
}

void MacCopilotService::setFactCheckEnabled(bool enabled)
{
    if (m_factCheckEnabled != enabled) {
        m_factCheckEnabled = enabled;
        emit factCheckEnabledChanged();
    }
    m_defaults.setValue(factCheckEnabledKey, enabled);
}

void MacCopilotService::setLastAutoSelectedPersonaID(const std::optional<QUuid>& id)
{
    if (m_lastAutoSelectedPersonaID == id)
        return;
    m_lastAutoSelectedPersonaID = id;
    emit lastAutoSelectedPersonaIDChanged();
}

void MacCopilotService::setActivePersona(const std::shared_ptr<CustomPersona>& persona)
{
    const std::optional<QUuid> old = personaIdentity(m_activePersona);
    m_activePersona = persona;
    emit activePersonaChanged();
    if (persona)
        m_defaults.setValue(activePersonaIDKey, uuidText(persona->id()));
    else
        m_defaults.remove(activePersonaIDKey);
    // A change of persona drops the auto-selected mark, so a persona set through here counts as
    // chosen by hand unless autoSelectPersona sets the mark again afterwards.
    if (old != personaIdentity(persona))
        setLastAutoSelectedPersonaID(std::nullopt);
}

// --- Lifecycle -------------------------------------------------------------------------------

void MacCopilotService::clearFollowedLists()
{
    setMarks({});
    setLiveActionItems({});
    setSuggestions({});
    setAskHistory({});
    setFactChecks({});
    // Both belong to one recording. Left over, the dismissed texts would suppress similar tasks in
    // the next meeting.
    m_dismissedActionTexts.clear();
    m_createdActionItemIDs.clear();
}

void MacCopilotService::start(const std::shared_ptr<Meeting>& meeting)
{
    if (!meeting)
        return;
    // A recording that is still followed is finished rather than thrown away: its marks and
    // confirmed items belong to that meeting.
    if (m_activeMeeting)
        finishRecording(m_activeMeeting->id(), m_modelContext);
    setActiveMeeting(meeting);
    clearFollowedLists();
    // Zero lets the jobs run early in the new recording. With 9000 left from the last one, a
    // transcript of 500 would give a growth of -8500 and hold them back.
    m_lastSuggestionTranscriptLen = 0;
    m_lastActionItemTranscriptLen = 0;
    m_lastFactCheckTranscriptLen = 0;
    autoSelectPersona(*meeting);
    startRefreshTimer();
}

void MacCopilotService::startRefreshTimer()
{
    // Deleting the former timer keeps a second start from leaving two of them ticking. The first
    // tick comes after a full interval, not at once.
    delete m_refreshTimer;
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setInterval(refreshIntervalMs);
    QPointer<MacCopilotService> self(this);
    connect(m_refreshTimer, &QTimer::timeout, this, [self] {
        if (self)
            self->refreshTick();
    });
    m_refreshTimer->start();
}

bool MacCopilotService::isRefreshTimerActive() const
{
    return m_refreshTimer && m_refreshTimer->isActive();
}

// Awaits the jobs in turn, so one tick has one of them running at a time. The service can be
// destroyed during an await, so self is tested before each further use of a member. The fact-check
// switch is read last and so follows a change made while the earlier jobs ran.
QCoro::Task<void> MacCopilotService::refreshTick()
{
    QPointer<MacCopilotService> self(this);
    co_await refreshSuggestions(false);
    if (!self)
        co_return;
    co_await refreshLiveActions(false);
    if (!self)
        co_return;
    if (m_factCheckEnabled)
        co_await runFactCheck(false);
}

void MacCopilotService::addMark(const QString& note)
{
    if (!m_activeMeeting)
        return;
    QList<LiveMark> marks = m_marks;
    marks.append({QUuid::createUuid(), m_capture.duration(), note, Dates::now()});
    setMarks(marks);
}

void MacCopilotService::updateMarkNote(const QUuid& id, const QString& note)
{
    for (qsizetype at = 0; at < m_marks.size(); ++at) {
        if (m_marks[at].id == id) {
            // A copy is edited because setMarks compares it with m_marks; a change made in place
            // would look equal and emit nothing.
            QList<LiveMark> marks = m_marks;
            marks[at].note = note;
            setMarks(marks);
            return;
        }
    }
}

void MacCopilotService::saveQuietly(DataContext* context)
{
    if (!context)
        return;
    try {
        context->save();
    } catch (...) {
        // The changes stay on the records in memory; nothing is reported.
    }
}

// The order matters: marks and items go into the meeting, then it is saved, and only then are the
// lists cleared. An id other than the active meeting's changes nothing, and following goes on.
void MacCopilotService::finishRecording(const QUuid& meetingID, DataContext* context)
{
    if (!applyFinishedRecording(meetingID))
        return;
    saveQuietly(context);
    stopFollowing();
}

// Leaves the lists in place, so the caller has to save and then call stopFollowing; a second call
// would append the same marks again.
bool MacCopilotService::applyFinishedRecording(const QUuid& meetingID)
{
    if (!m_activeMeeting || m_activeMeeting->id() != meetingID)
        return false;
    const std::shared_ptr<Meeting> meeting = m_activeMeeting;
    if (!m_marks.isEmpty()) {
        QList<MeetingHighlight> highlights = meeting->highlights();
        for (const LiveMark& mark : std::as_const(m_marks)) {
            MeetingHighlight highlight;
            highlight.id = QUuid::createUuid();
            highlight.timestamp = mark.timestamp;
            highlight.text = mark.note.isEmpty() ? QStringLiteral("Bookmarked moment") : mark.note;
            highlight.highlightType = MeetingHighlight::HighlightType::important;
            highlight.createdAt = Dates::now();
            highlights.append(highlight);
        }
        // Marks were appended after the highlights already there, so at equal timestamps the
        // stable sort keeps the earlier highlights first.
        std::stable_sort(highlights.begin(), highlights.end(),
                         [](const MeetingHighlight& left, const MeetingHighlight& right) { return left.timestamp < right.timestamp; });
        meeting->setHighlights(highlights);
    }
    // Added unsaved: the one save of the caller stores them with the rest of the recording.
    for (qsizetype at = 0; at < m_liveActionItems.size(); ++at)
        addLiveActionToMeeting(at);
    meeting->setUpdatedAt(Dates::now());
    return true;
}

void MacCopilotService::stopFollowing()
{
    delete m_refreshTimer;
    m_refreshTimer = nullptr;
    setActiveMeeting(nullptr);
    clearFollowedLists();
}

// --- Persona ---------------------------------------------------------------------------------

std::optional<QUuid> MacCopilotService::storedActivePersonaID() const
{
    const auto text = m_defaults.optionalString(activePersonaIDKey);
    if (!text)
        return std::nullopt;
    // fromString gives a null id for text that is not a UUID, so a damaged setting reads as none
    // stored.
    const QUuid id = QUuid::fromString(*text);
    if (id.isNull())
        return std::nullopt;
    return id;
}

// An active persona is left alone. When the stored id is not in the list, the setting stays, so a
// later call with that persona present can still restore it.
void MacCopilotService::restoreActivePersona(const QList<std::shared_ptr<CustomPersona>>& personas)
{
    if (m_activePersona)
        return;
    const auto stored = storedActivePersonaID();
    if (!stored)
        return;
    for (const auto& persona : personas) {
        if (persona && persona->id() == *stored) {
            setActivePersona(persona);
            return;
        }
    }
}

bool MacCopilotService::isActivePersonaAutoSelected() const
{
    return m_activePersona && m_lastAutoSelectedPersonaID && *m_lastAutoSelectedPersonaID == m_activePersona->id();
}

void MacCopilotService::autoSelectPersona(const Meeting& meeting)
{
    if (!m_modelContext)
        return;
    // Only an absent or auto-selected persona may be replaced. One chosen by hand or restored from
    // the settings has no matching mark, so it stays across meetings.
    if (m_activePersona && personaIdentity(m_activePersona) != m_lastAutoSelectedPersonaID)
        return;
    QList<std::shared_ptr<CustomPersona>> personas;
    try {
        // Sort order decides between several matches, because the search below stops at the first.
        // A failed fetch leaves the list empty and the current persona as it is.
        personas = m_modelContext->fetch<CustomPersona>(FetchDescriptor().orderBy(QStringLiteral("sortOrder")));
    } catch (...) {
    }
    QList<std::shared_ptr<CustomPersona>> candidates;
    for (const auto& persona : std::as_const(personas)) {
        if (persona->isEnabled() && !persona->triggerKeywords().isEmpty())
            candidates.append(persona);
    }
    if (candidates.isEmpty())
        return;

    QStringList texts{meeting.title(), meeting.clientName()};
    texts << meeting.tags();
    if (!meeting.calendarEventId().isEmpty() && m_searches.calendarEventTitle) {
        if (const auto title = m_searches.calendarEventTitle(meeting))
            texts << *title;
    }
    QStringList kept;
    for (const QString& text : std::as_const(texts)) {
        const QString clean = Text::trimmed(text);
        if (!clean.isEmpty())
            kept << clean;
    }
    // Matching is by substring on lower-cased text: the keyword "art" also hits "start". Keywords
    // are compared as triggerKeywords returns them, so an upper-case letter in one would prevent a
    // match.
    const QString joined = Text::lowercased(kept.join(QLatin1Char(' ')));
    std::shared_ptr<CustomPersona> chosen;
    if (!joined.isEmpty()) {
        for (const auto& persona : std::as_const(candidates)) {
            const QStringList words = persona->triggerKeywords();
            if (std::any_of(words.cbegin(), words.cend(), [&](const QString& word) { return joined.contains(word); })) {
                chosen = persona;
                break;
            }
        }
    }
    if (chosen) {
        if (!m_activePersona || m_activePersona->id() != chosen->id())
            setActivePersona(chosen);
        // Set after setActivePersona, which clears the mark when the persona changes.
        setLastAutoSelectedPersonaID(chosen->id());
        return;
    }
    // No keyword matched, so a persona picked for an earlier meeting does not carry over to this
    // one.
    if (isActivePersonaAutoSelected())
        setActivePersona(nullptr);
}

// --- Transcript jobs -------------------------------------------------------------------------

std::optional<QString> MacCopilotService::transcriptForJob(bool force, qsizetype& lastLength) const
{
    // Forcing skips only the growth test at the end; a meeting, an available model and a non-blank
    // transcript are needed either way.
    if (!m_activeMeeting || !m_mlxService.hasAvailableModel())
        return std::nullopt;
    const QString transcript = Text::trimmed(m_capture.currentTranscript());
    if (transcript.isEmpty())
        return std::nullopt;
    // With 5000 characters at the last run, the next unforced one starts at 5000 plus
    // transcriptGrowth. lastLength is only read here; the job stores the new length once it goes
    // ahead.
    if (!force && Text::graphemeCount(transcript) - lastLength < transcriptGrowth)
        return std::nullopt;
    return transcript;
}

QCoro::Task<void> MacCopilotService::refreshSuggestions(bool force)
{
    const auto transcript = transcriptForJob(force, m_lastSuggestionTranscriptLen);
    if (!transcript || m_isRefreshingSuggestions)
        co_return;
    // Stored before the model is asked, so after a failed call the timer waits for new talk
    // instead of repeating on the next tick. A call turned away by the busy flag leaves the length
    // untouched.
    m_lastSuggestionTranscriptLen = Text::graphemeCount(*transcript);
    setRefreshingSuggestions(true);
    const QString tail = Text::graphemeSuffix(*transcript, 3000);
    QPointer<MacCopilotService> self(this);
    QString answer;
    bool failed = false;
    try {
        auto call = collectModelAnswer(m_mlxService,
                                       systemAndUserMessages(Copilot::suggestionsSystemPrompt(),
                                                             QStringLiteral("Live transcript so far:\n\n") + tail),
                                       GenerationSettings{350, 0.6, 0.92, 1.05});
        answer = co_await std::move(call);
    } catch (...) {
        // Noted rather than returned, so the code still reaches the line that clears the busy
        // flag; otherwise suggestions would stay blocked.
        failed = true;
    }
    if (!self)
        co_return;
    const auto questions = failed ? std::nullopt : Copilot::decodeSuggestionsResponse(answer);
    if (questions) {
        QList<SuggestedQuestion> kept;
        for (const QString& question : *questions) {
            const QString text = Text::trimmed(question);
            // Blanks are dropped before counting, so an empty first entry followed by four
            // questions still gives three.
            if (!text.isEmpty() && kept.size() < 3)
                kept.append({QUuid::createUuid(), text});
        }
        setSuggestions(kept);
    }
    setRefreshingSuggestions(false);
}

// --- Live action items -----------------------------------------------------------------------

QStringList MacCopilotService::knownParticipants() const
{
    if (!m_activeMeeting)
        return {};
    const Meeting& meeting = *m_activeMeeting;
    QStringList candidates;
    if (meeting.projectId() && m_modelContext) {
        // A failed fetch costs only names from the project; assignees and participants still
        // follow.
        try {
            const auto projects = m_modelContext->fetch<Project>(
                FetchDescriptor().whereEqual(QStringLiteral("id"), *meeting.projectId()).limitTo(1));
            if (!projects.isEmpty() && !projects.first()->teamMemberIDs().isEmpty()) {
                QVariantList ids;
                for (const QUuid& id : projects.first()->teamMemberIDs())
                    ids.append(id);
                FetchDescriptor descriptor;
                descriptor.where.append({QStringLiteral("id"), FieldCondition::Op::In, ids});
                for (const auto& contact : m_modelContext->fetch<Contact>(descriptor))
                    candidates << contact->displayName();
            }
        } catch (...) {
        }
    }
    for (const MeetingAssignee& assignee : meeting.assignees())
        candidates << assignee.name;
    candidates << meeting.participantsString().split(QLatin1Char(','), Qt::SkipEmptyParts);

    QStringList roster;
    QSet<QString> seen;
    for (const QString& candidate : std::as_const(candidates)) {
        const QString name = Text::trimmed(candidate);
        if (name.isEmpty())
            continue;
        // The first spelling wins, and duplicates do not use up places. Team members come first,
        // so they are the last to be cut at 12 names.
        const QString lowered = Text::lowercased(name);
        if (seen.contains(lowered))
            continue;
        seen.insert(lowered);
        roster << name;
        if (roster.size() == 12)
            break;
    }
    return roster;
}

// Lists live items first, then dismissed texts, then the meeting's own items; the prompt shows the
// first 12, so live items have priority. Passing items replaces the published list as the source,
// which lets a caller use a working copy.
QStringList MacCopilotService::capturedActionTexts(const Meeting& meeting, const std::optional<QList<LiveActionItem>>& items) const
{
    QStringList texts;
    QSet<QString> keys;
    for (const LiveActionItem& item : items.value_or(m_liveActionItems))
        Copilot::appendUniqueCapturedText(item.text, keys, texts);
    for (const QString& text : m_dismissedActionTexts)
        Copilot::appendUniqueCapturedText(text, keys, texts);
    for (const ActionItem& item : meeting.actionItems())
        Copilot::appendUniqueCapturedText(item.description, keys, texts);
    return texts;
}

QCoro::Task<void> MacCopilotService::refreshLiveActions(bool force)
{
    const auto transcript = transcriptForJob(force, m_lastActionItemTranscriptLen);
    if (!transcript)
        co_return;
    // The job's own reference keeps this meeting alive across the await, even if following stops
    // in the meantime.
    const std::shared_ptr<Meeting> meeting = m_activeMeeting;
    m_lastActionItemTranscriptLen = Text::graphemeCount(*transcript);
    const QString tail = Text::graphemeSuffix(*transcript, 4000);
    const QString host = Copilot::liveActionHostName(m_defaults);
    const QStringList roster = knownParticipants();
    const QString system = Copilot::liveActionsSystemPrompt(host, roster, capturedActionTexts(*meeting));
    const QString user =
        QStringLiteral("Live transcript so far (note the `**You:**` / `**Remote:**` speaker labels):\n\n") + tail;

    QPointer<MacCopilotService> self(this);
    QString answer;
    try {
        auto call = collectModelAnswer(m_mlxService, systemAndUserMessages(system, user), GenerationSettings{600, 0.3, 0.9, 1.05});
        answer = co_await std::move(call);
    } catch (...) {
        co_return;
    }
    if (!self)
        co_return;
    const auto response = Copilot::decodeLiveActionsResponse(answer);
    if (!response)
        co_return;

    // Read after the await, so confirmations and dismissals made while the model was answering are
    // kept.
    QList<LiveActionItem> working = m_liveActionItems;
    QSet<QString> knownKeys;
    for (const LiveActionItem& item : std::as_const(working))
        knownKeys.insert(Copilot::actionKey(item.text));
    for (const QString& text : std::as_const(m_dismissedActionTexts))
        knownKeys.insert(Copilot::actionKey(text));
    QStringList captured = capturedActionTexts(*meeting, working);
    for (const Copilot::RawLiveAction& raw : *response) {
        const QString text = Text::trimmed(raw.text);
        if (text.isEmpty())
            continue;
        const QString key = Copilot::actionKey(text);
        if (knownKeys.contains(key) || Copilot::isNearDuplicateAction(text, captured))
            continue;
        knownKeys.insert(key);
        // Later entries of the same answer are tested against this one too: after "Send deck to
        // Anna", "Send the deck to Anna" is dropped, as both reduce to send, deck and anna.
        captured.append(text);
        LiveActionItem item;
        item.id = QUuid::createUuid();
        item.text = Text::graphemePrefix(text, 160);
        item.assignee = Copilot::resolveLiveActionAssignee(raw.assignee, host, roster);
        item.detectedAt = Dates::now();
        working.append(item);
    }
    // Trims to 12 by removing the oldest unconfirmed items. With 15 items of which only the first
    // is confirmed, the excess is 3 and the second to fourth go. Confirmed items stay, so the list
    // can remain longer than 12.
    if (working.size() >= 13) {
        qsizetype excess = working.size() - 12;
        for (qsizetype at = 0; at < working.size() && excess > 0;) {
            if (!working[at].confirmed) {
                working.removeAt(at);
                --excess;
            } else {
                ++at;
            }
        }
    }
    setLiveActionItems(working);
}

void MacCopilotService::confirmLiveAction(const QUuid& id)
{
    for (qsizetype at = 0; at < m_liveActionItems.size(); ++at) {
        if (m_liveActionItems[at].id != id)
            continue;
        QList<LiveActionItem> items = m_liveActionItems;
        items[at].confirmed = true;
        items[at].dismissed = false;
        setLiveActionItems(items);
        // Comes after the list is published, because addLiveActionToMeeting reads that list and
        // refuses an unconfirmed item. The null context falls back to m_modelContext.
        persistLiveAction(at, nullptr);
        return;
    }
}

void MacCopilotService::confirmAllLiveActions()
{
    QList<LiveActionItem> items = m_liveActionItems;
    bool changed = false;
    for (LiveActionItem& item : items) {
        if (!item.confirmed && !item.dismissed) {
            item.confirmed = true;
            changed = true;
        }
    }
    if (!changed)
        return;
    setLiveActionItems(items);
    persistConfirmedLiveActions(m_modelContext);
}

void MacCopilotService::persistConfirmedLiveActions(DataContext* context)
{
    if (!m_activeMeeting)
        return;
    const qsizetype count = m_liveActionItems.size();
    // Persisting emits signals whose receivers may shorten the list, so the current size is tested
    // along with the starting one.
    for (qsizetype at = 0; at < count && at < m_liveActionItems.size(); ++at) {
        const LiveActionItem& item = m_liveActionItems[at];
        if (item.confirmed && !item.dismissed && !item.persistedActionItemID)
            persistLiveAction(at, context);
    }
}

void MacCopilotService::persistLiveAction(qsizetype index, DataContext* context)
{
    if (addLiveActionToMeeting(index))
        saveQuietly(context ? context : m_modelContext);
}

bool MacCopilotService::addLiveActionToMeeting(qsizetype index)
{
    if (index < 0 || index >= m_liveActionItems.size())
        return false;
    const LiveActionItem& live = m_liveActionItems[index];
    // The stored id stops a second insertion: an item added on confirmation is not added again
    // when the recording finishes.
    if (!live.confirmed || live.dismissed || live.persistedActionItemID || !m_activeMeeting)
        return false;
    ActionItem item;
    item.id = QUuid::createUuid();
    item.description = live.text;
    if (!live.assignee.isEmpty())
        item.assignee = live.assignee;
    item.createdAt = Dates::now();
    const QList<QUuid> ids = m_activeMeeting->upsertActionItems({item});
    if (ids.isEmpty())
        return false;
    // A different id means the item was merged into one the meeting already had. Only ids created
    // here are remembered, which dismissLiveAction relies on.
    if (ids.first() == item.id)
        m_createdActionItemIDs.insert(item.id);
    QList<LiveActionItem> items = m_liveActionItems;
    items[index].persistedActionItemID = ids.first();
    setLiveActionItems(items);
    return true;
}

void MacCopilotService::dismissLiveAction(const QUuid& id)
{
    for (qsizetype at = 0; at < m_liveActionItems.size(); ++at) {
        if (m_liveActionItems[at].id != id)
            continue;
        QList<LiveActionItem> items = m_liveActionItems;
        const std::optional<QUuid> persisted = items[at].persistedActionItemID;
        items[at].dismissed = true;
        items[at].confirmed = false;
        items[at].persistedActionItemID = std::nullopt;
        // Remembered apart from the list, so a later refresh does not offer the same wording again
        // even after the item has been trimmed away.
        m_dismissedActionTexts.append(items[at].text);
        setLiveActionItems(items);
        // Only an item this recording added leaves the meeting; one that was there before keeps
        // its notes and due date.
        if (!persisted || !m_activeMeeting || !m_createdActionItemIDs.contains(*persisted))
            return;
        m_createdActionItemIDs.remove(*persisted);
        m_activeMeeting->dismissActionItem(*persisted);
        saveQuietly(m_modelContext);
        return;
    }
}

}  // namespace tanvo
