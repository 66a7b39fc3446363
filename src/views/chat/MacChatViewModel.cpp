/*
 * Binds the chat page to the store, the persona, the model state and one conversation object. A
 * change in the store comes in through reload(), which drops what was derived and signals the
 * view, whose next read works it out again. The meetings are the costly part, so records() fetches
 * them late and countUnscopedContext() can count without them. A question runs through
 * prepareTurn(), a coroutine that may outlive the page. The mutable caches carry no lock: they are
 * touched on this object's thread, and worker results are handed back to it.
 */
#include "views/chat/MacChatViewModel.h"

#include "ai/MLXService.h"
#include "ai/OpenRouterService.h"
#include "analysis/MeetingIntelligenceService.h"
#include "models/Client.h"
#include "models/CustomPersona.h"
#include "models/Meeting.h"
#include "models/MosswickNote.h"
#include "models/Project.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/LaterTurn.h"
#include "platform/UserDefaults.h"
#include "store/ActionItemsInbox.h"
#include "store/BackgroundRead.h"
#include "store/DataContext.h"
#include "views/chat/ChatModelStatus.h"
#include "views/chat/ChatStoreFetch.h"
#include "views/chat/ChatPersonaChoice.h"
#include "views/chat/ChatPrompts.h"
#include "platform/WorkerPool.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <QVariantMap>

#include <utility>

namespace tanvo {

namespace {

const QColor chatAccent(0x58, 0x56, 0xD6);

// An exact, case-sensitive match; any other name gives none. The callers differ on that:
// scopeOptions() and toggleScopePicker() then take the client, selectScope() does nothing and
// selectedScopeID() answers empty.
std::optional<ChatScope::Kind> kindNamed(const QString& name)
{
    if (name == u"client")
        return ChatScope::Kind::client;
    if (name == u"meeting")
        return ChatScope::Kind::meeting;
    if (name == u"project")
        return ChatScope::Kind::project;
    return std::nullopt;
}

// The id goes to QML as text because selectScope() takes it back as text and parses it.
QVariantList optionsVariant(const QList<ChatScopeOption>& options)
{
    QVariantList list;
    for (const ChatScopeOption& option : options)
        list.append(QVariantMap{{QStringLiteral("id"), uuidText(option.id)},
                                {QStringLiteral("title"), option.title},
                                {QStringLiteral("subtitle"), option.subtitle},
                                {QStringLiteral("icon"), option.icon},
                                {QStringLiteral("sortKey"), option.sortKey}});
    return list;
}


}  // namespace

MacChatViewModel::MacChatViewModel(QObject* parent) : MacChatViewModel(ChatServices::shared(), parent) {}

// The order of the body matters: the helpers exist before anything is connected to them, and the
// stored conversation is put in last, when the save handler is already attached.
MacChatViewModel::MacChatViewModel(const ChatServices& services, QObject* parent)
    : QObject(parent),
      m_services(services),
      m_history(*services.context),
      m_clock([] { return Dates::now(); })
{
    m_conversation = new ChatConversation(
        *services.mlx,
        {QStringLiteral("No AI model available. Load a local model or configure OpenRouter in Settings."), QStringLiteral("Searching your meetings…")},
        this);
    m_conversation->setTurnPreparer([this](QString question) { return prepareTurn(std::move(question)); });
    m_personas = new ChatPersonaChoice(*services.context, this);
    m_model = new ChatModelStatus(*services.mlx, *services.cloud, this);

    connect(services.context, &DataContext::recordsChanged, this, &MacChatViewModel::reload);
    // The first load takes the same path as a later change. For the meetings it only marks them as
    // not fetched.
    for (const RecordType* type : {&Meeting::schema(), &MosswickNote::schema(), &Client::schema(), &Project::schema()})
        reload(type->name);

    // Saves after a change, except while readHistoryOnWorker() shows what it has read; the view is
    // told in both cases.
    connect(m_conversation, &ChatConversation::messagesChanged, this, [this] {
        if (m_isShowingStoredHistory) {
            emit conversationStateChanged();
            return;
        }
        if (m_isReadingHistory)
            m_changedWhileReadingHistory = true;
        emit conversationStateChanged();
        m_history.save(m_conversation->messageList());
    });
    connect(m_personas, &ChatPersonaChoice::personasChanged, this, &MacChatViewModel::personaChanged);
    connect(m_personas, &ChatPersonaChoice::activePersonaChanged, this, &MacChatViewModel::personaChanged);
    // Before the page has appeared a change of the list is ignored; handleAppear() looks for the
    // stored persona itself.
    connect(m_personas, &ChatPersonaChoice::personaListChanged, this, [this] {
        if (m_appeared)
            reconcileActivePersona();
    });
    connect(m_model, &ChatModelStatus::changed, this, &MacChatViewModel::modelChanged);

    // The conversation the page showed last, as it was stored.
    QString stored = m_history.storedText();
    // With the limit at 256 * 1024, a text of 262144 units is decoded here and one of 262145 goes
    // to the worker.
    if (stored.size() > historyDecodedOnWorkerLength) {
        readHistoryOnWorker(std::move(stored));
    } else {
        // The handler connected above would save the conversation straight back; with the signals
        // blocked it does not run.
        const QSignalBlocker blocker(m_conversation);
        m_conversation->setMessages(ChatHistoryStore::decoded(stored));
    }
}

// The worker gets the text by move and only decodes it; the members are touched in the
// continuation, on this object's thread.
void MacChatViewModel::readHistoryOnWorker(QString text)
{
    // Set before the worker starts, so that the messagesChanged handler notes any change from here
    // on.
    m_isReadingHistory = true;
    // Landing in a later turn: a worker done before the continuation is attached (a busy
    // machine can keep this thread off its core that long) would otherwise run it inside the
    // page's construction.
    QtConcurrent::run(WorkerPool::shared(), [text = std::move(text)] { return ChatHistoryStore::decoded(text); })
        .then(this, inLaterTurn<QList<ChatMessage>>(this, [this](QList<ChatMessage> stored) {
            m_isReadingHistory = false;
            if (stored.isEmpty())
                return;
            // A change since the read began, messages on show or an answer in progress each keep
            // the stored conversation from being shown. The first also covers a question asked and
            // then cleared by New Chat, when the conversation is empty again.
            if (!m_changedWhileReadingHistory && m_conversation->isEmpty() && !m_conversation->isBusy()) {
                // Shown, not saved again: the store holds it already.
                m_isShowingStoredHistory = true;
                // The messagesChanged handler runs inside this call and reads the flag, so the
                // flag is set just around it.
                m_conversation->setMessages(stored);
                m_isShowingStoredHistory = false;
                return;
            }
            // A question was asked or a new chat started before it was read: the stored
            // conversation is offered back as a cleared one, not dropped.
            if (!m_lastCleared || m_lastCleared->isEmpty()) {
                // Reached only with nothing waiting to be restored: a conversation cleared while
                // the worker was reading keeps its place.
                m_lastCleared = std::move(stored);
                emit conversationStateChanged();
            }
        }));
}

MacChatViewModel::~MacChatViewModel() = default;

// Notes, clients and projects are fetched at once, the meetings only marked. Any other type
// returns before the signals, so the view is not made to read again for records it does not use.
void MacChatViewModel::reload(const QString& typeName)
{
    DataContext& context = *m_services.context;
    if (typeName == Meeting::schema().name) {
        // Fetched again when next needed.
        m_hasFetchedMeetings = false;
        m_unscopedCounts.reset();
        // A count under way was made from the old meetings. Raising the number makes its
        // continuation drop the result, and clearing the flag lets the next contextSummary() start
        // afresh: count 1 is running, this makes the number 2, the new count takes 3, and the late
        // answer of 1 no longer matches.
        ++m_countGeneration;
        m_isCounting = false;
    } else if (typeName == MosswickNote::schema().name) {
        m_notes = fetchOrKeep(context, FetchDescriptor().orderBy(QStringLiteral("updatedAt"), false), m_notes);
    } else if (typeName == Client::schema().name) {
        m_clients = fetchOrKeep(context, FetchDescriptor().orderBy(QStringLiteral("name")), m_clients);
    } else if (typeName == Project::schema().name) {
        m_projects = fetchOrKeep(context, FetchDescriptor().orderBy(QStringLiteral("name")), m_projects);
    } else {
        return;
    }
    // Cleared before the signals: a binding reads contextSummary() while they are emitted and
    // would get the old line.
    m_contextSummary.reset();
    emit contextChanged();
    emit scopeChipsChanged();
}

ChatRecords MacChatViewModel::records() const
{
    if (!m_hasFetchedMeetings) {
        m_meetings = fetchOrKeep(*m_services.context,
                                 FetchDescriptor().orderBy(QStringLiteral("startTime"), false).orderBy(QStringLiteral("createdAt"), false),
                                 m_meetings);
        // Set whatever the fetch gave, so a store without meetings is not read again at each call;
        // reload() clears it.
        m_hasFetchedMeetings = true;
    }
    return {m_meetings, m_notes, m_clients, m_projects};
}

namespace {

// What the context line without a scope counts of one meeting.
struct ContextFacts {
    bool isInbox = false;
    // Left at 0 for the inbox, whose items are not counted.
    qsizetype openTasks = 0;
};

// countUnscopedContext() reads the values by position, so the order must stay: 0 the id, 1 the
// location, 2 the action items.
const QStringList& contextFactFields()
{
    static const QStringList fields{QStringLiteral("id"), QStringLiteral("location"), QStringLiteral("actionItemsJSON")};
    return fields;
}

}  // namespace

// True means that a count is running and there is no line yet; false sends contextSummary() on to
// records().
bool MacChatViewModel::countUnscopedContext() const
{
    DataContext& context = *m_services.context;
    // With the meetings already in memory a separate read would gain nothing.
    if (m_hasFetchedMeetings || !BackgroundRead::isWorthwhile(context, Meeting::schema()))
        return false;
    // Further reads of the summary wait for the count already running instead of starting their
    // own.
    if (m_isCounting)
        return true;
    m_isCounting = true;
    const int generation = ++m_countGeneration;
    // Read here and captured by value, so the function given to the worker needs nothing of the
    // page.
    const std::optional<QUuid> inbox = ActionItemsInbox::storedActionItemsInboxMeetingID();
    QFuture<QList<ContextFacts>> reading = BackgroundRead::items<ContextFacts>(
        context, Meeting::schema(), contextFactFields(), {}, [inbox](const QVariantList& values) {
            ContextFacts facts;
            // Either sign is enough: the stored id, or the marker in the location, which also
            // works when no id is stored.
            facts.isInbox = (inbox && values.value(0).toUuid() == *inbox)
                            || values.value(1).toString() == QLatin1String(ActionItemsInbox::locationMarker);
            // The JSON is decoded only for meetings that count; text that gives no list counts as
            // no tasks.
            if (!facts.isInbox)
                facts.openTasks = ChatScopeContext::openTaskCount(
                    decodeJsonList<ActionItem>(values.value(2).toString()).value_or(QList<ActionItem>()));
            return facts;
        });
    // The method is const for the property getters, but the continuation emits a signal and needs
    // a non-const context object, on whose thread it runs.
    auto* self = const_cast<MacChatViewModel*>(this);
    reading.then(self, [self, generation](const QList<ContextFacts>& read) {
        // An outdated count must leave m_isCounting alone too: by now the flag may belong to a
        // newer count.
        if (generation != self->m_countGeneration)
            return;
        self->m_isCounting = false;
        UnscopedCounts counts;
        for (const ContextFacts& facts : read) {
            if (!facts.isInbox) {
                ++counts.meetings;
                counts.openTasks += facts.openTasks;
            }
        }
        // A store the worker could not read gives nothing: the records then tell.
        if (read.isEmpty())
            self->records();
        else
            self->m_unscopedCounts = counts;
        // If records() was called above, the meetings are now marked as fetched, so the read that
        // follows this signal works from them and does not start another count. If a scope was set
        // meanwhile, the counts are kept for when it is cleared.
        self->m_contextSummary.reset();
        emit self->contextChanged();
    });
    return true;
}

// --- Scope ---------------------------------------------------------------------------------

void MacChatViewModel::setScope(const ChatScope& scope)
{
    // Choosing the same scope again keeps the summary already worked out.
    if (scope == m_scope)
        return;
    m_scope = scope;
    m_contextSummary.reset();
    emit contextChanged();
    emit scopeChipsChanged();
}

// Tries the cheapest source first: the kept line, then the worker's counts, then the full records.
std::optional<QString> MacChatViewModel::contextSummary() const
{
    // The outer optional tells whether the line was worked out, the inner one whether there is a
    // line, so a result of none is kept as well.
    if (m_contextSummary)
        return *m_contextSummary;
    if (m_scope.isNone() && m_unscopedCounts) {
        // Every note is in the context without a scope.
        m_contextSummary =
            ChatScopeContext::contextSummaryOf(m_unscopedCounts->meetings, m_notes.size(), m_unscopedCounts->openTasks, false);
        return *m_contextSummary;
    }
    // Not kept: the line follows once the count is in.
    if (m_scope.isNone() && countUnscopedContext())
        return std::nullopt;
    // Reached with a scope, or without one when countUnscopedContext() declined; records() may
    // fetch the meetings here.
    m_contextSummary = ChatScopeContext::scopeContextSummary(records(), m_scope);
    return *m_contextSummary;
}

// With a project scope for which scopeTitle() gives "Apollo", the project chip reads "Apollo" with
// the tooltip "Scoped to Apollo — click to change", while the client chip keeps "Client" and
// "Filter chat to a single client".
QVariantList MacChatViewModel::scopeChips() const
{
    struct Chip {
        const char* kind;
        ChatScope::Kind scopeKind;
        const char* label;
        const char* icon;
        const char* pickerTitle;
        bool shown;
    };
    const Chip chips[] = {
        {"client", ChatScope::Kind::client, "Client", "person.crop.circle", "Filter by Client", m_showingClientPicker},
        {"meeting", ChatScope::Kind::meeting, "Meeting", "calendar", "Filter by Meeting / Series", m_showingMeetingPicker},
        {"project", ChatScope::Kind::project, "Project", "folder", "Filter by Project", m_showingProjectPicker},
    };
    // Without a scope there is no title, and nothing to fetch for one.
    const std::optional<QString> title = m_scope.isNone() ? std::nullopt : ChatScopeContext::scopeTitle(records(), m_scope);
    QVariantList list;
    for (const Chip& chip : chips) {
        const bool active = m_scope.kind == chip.scopeKind;
        const QString defaultLabel = QString::fromUtf8(chip.label);
        // A scope without a title falls back to the default label, though its chip is still
        // active.
        const QString label = active ? title.value_or(defaultLabel) : defaultLabel;
        list.append(QVariantMap{
            {QStringLiteral("kind"), QString::fromUtf8(chip.kind)},
            {QStringLiteral("label"), label},
            {QStringLiteral("icon"), QString::fromUtf8(chip.icon)},
            {QStringLiteral("isActive"), active},
            {QStringLiteral("tooltip"), active ? QStringLiteral("Scoped to ") + label + QStringLiteral(" — click to change")
                                               : QStringLiteral("Filter chat to a single ") + defaultLabel.toLower()},
            {QStringLiteral("pickerTitle"), QString::fromUtf8(chip.pickerTitle)},
            {QStringLiteral("isPickerShown"), chip.shown},
        });
    }
    return list;
}

void MacChatViewModel::setShowingClientScopePicker(bool shown)
{
    // exchange() stores the new value and returns the old one, so the signal goes out after the
    // change and only if there was one. Each picker has its own flag: showing one does not hide
    // another.
    if (std::exchange(m_showingClientPicker, shown) != shown)
        emit scopeChipsChanged();
}

void MacChatViewModel::setShowingMeetingScopePicker(bool shown)
{
    if (std::exchange(m_showingMeetingPicker, shown) != shown)
        emit scopeChipsChanged();
}

void MacChatViewModel::setShowingProjectScopePicker(bool shown)
{
    if (std::exchange(m_showingProjectPicker, shown) != shown)
        emit scopeChipsChanged();
}

QVariantList MacChatViewModel::scopeOptions(const QString& kind) const
{
    switch (kindNamed(kind).value_or(ChatScope::Kind::client)) {
    case ChatScope::Kind::client: return optionsVariant(ChatScopeContext::clientScopeOptions(records()));
    case ChatScope::Kind::meeting: return optionsVariant(ChatScopeContext::meetingSeriesScopeOptions(records()));
    case ChatScope::Kind::project: break;
    }
    return optionsVariant(ChatScopeContext::projectScopeOptions(records()));
}

QString MacChatViewModel::selectedScopeID(const QString& kind) const
{
    const auto scopeKind = kindNamed(kind);
    if (!scopeKind)
        return QString();
    const auto id = m_scope.selectedID(*scopeKind);
    return id ? uuidText(*id) : QString();
}

void MacChatViewModel::toggleScopePicker(const QString& kind)
{
    switch (kindNamed(kind).value_or(ChatScope::Kind::client)) {
    case ChatScope::Kind::client: setShowingClientScopePicker(!m_showingClientPicker); return;
    case ChatScope::Kind::meeting: setShowingMeetingScopePicker(!m_showingMeetingPicker); return;
    case ChatScope::Kind::project: setShowingProjectScopePicker(!m_showingProjectPicker); return;
    }
}

void MacChatViewModel::selectScope(const QString& kind, const QString& id)
{
    const auto scopeKind = kindNamed(kind);
    if (!scopeKind)
        return;
    // An id that does not parse, the empty one included, clears the scope whatever its kind: Clear
    // in the client picker also drops a project scope.
    const auto uuid = uuidFromText(id);
    setScope(uuid ? ChatScope::of(*scopeKind, *uuid) : ChatScope::none());
    switch (*scopeKind) {
    // The picker closes even when the choice left the scope as it was.
    case ChatScope::Kind::client: setShowingClientScopePicker(false); return;
    case ChatScope::Kind::meeting: setShowingMeetingScopePicker(false); return;
    case ChatScope::Kind::project: setShowingProjectScopePicker(false); return;
    }
}

void MacChatViewModel::clearScope()
{
    setScope(ChatScope::none());
}

// --- Personas ------------------------------------------------------------------------------

bool MacChatViewModel::hasPersonaMenu() const
{
    return !m_personas->enabledPersonas().isEmpty();
}

QVariantList MacChatViewModel::personaMenuEntries() const
{
    return m_personas->menuEntries();
}

QVariantMap MacChatViewModel::personaCapsule() const
{
    return m_personas->capsule();
}

QString MacChatViewModel::personaMenuTooltip() const
{
    if (const auto persona = m_personas->activePersona())
        return QStringLiteral("Chatting with ") + persona->displayName();
    return QStringLiteral("Pick a persona to change the assistant's voice");
}

void MacChatViewModel::selectDefaultAssistant()
{
    // The stored key is not touched here either, so the id of a persona that is not offered now
    // stays for a later restore.
    if (!m_personas->activePersonaID())
        return;
    m_personas->setActivePersonaID(std::nullopt);
    persistActivePersona();
}

void MacChatViewModel::selectPersona(const QString& id)
{
    const auto uuid = uuidFromText(id);
    // Text that is not an identifier is ignored, and so is the persona already active, which
    // spares a needless write.
    if (!uuid || uuid == m_personas->activePersonaID())
        return;
    m_personas->setActivePersonaID(uuid);
    persistActivePersona();
}

// Takes up the stored persona only if none is active and the stored one is among the enabled ones.
// Otherwise the key stays as it is, so a persona missing from the list now can still be restored
// later.
void MacChatViewModel::restoreActivePersona()
{
    if (m_personas->activePersona())
        return;
    const auto stored = m_services.defaults->optionalString(activePersonaKey);
    const auto id = stored ? uuidFromText(*stored) : std::nullopt;
    if (!id)
        return;
    for (const auto& persona : m_personas->enabledPersonas()) {
        if (persona->id() == *id) {
            // Restoring writes nothing back: the key already holds this persona.
            m_personas->setActivePersonaID(id);
            return;
        }
    }
}

void MacChatViewModel::reconcileActivePersona()
{
    // Comes first because the list may just have gained the stored persona.
    restoreActivePersona();
    // Without an active id there is nothing to check, and the key is left alone.
    const auto active = m_personas->activePersonaID();
    if (!active)
        return;
    for (const auto& persona : m_personas->enabledPersonas()) {
        if (persona->id() == *active)
            return;
    }
    // Deleted or no longer offered: back to the built-in assistant, and the key goes.
    m_personas->setActivePersonaID(std::nullopt);
    persistActivePersona();
}

// The built-in assistant is stored as a missing key, which restoreActivePersona() takes as nothing
// to restore.
void MacChatViewModel::persistActivePersona()
{
    if (const auto id = m_personas->activePersonaID())
        m_services.defaults->setValue(activePersonaKey, uuidText(*id));
    else
        m_services.defaults->remove(activePersonaKey);
}

// --- Model button --------------------------------------------------------------------------

std::optional<QString> MacChatViewModel::currentModelDisplayName() const
{
    return m_model->activeModelName();
}

bool MacChatViewModel::hasAvailableModel() const
{
    return m_model->hasAvailableModel();
}

void MacChatViewModel::setShowModelPicker(bool shown)
{
    if (std::exchange(m_showModelPicker, shown) != shown)
        emit showModelPickerChanged();
}

// --- Empty state ---------------------------------------------------------------------------

QColor MacChatViewModel::accentColor() const
{
    return m_personas->accentColor(chatAccent);
}

// Title, subtitle and emoji each ask for the active persona anew, so they change together on
// personaChanged.
QString MacChatViewModel::emptyTitle() const
{
    if (const auto persona = m_personas->activePersona())
        return persona->name();
    return QStringLiteral("AI Chat");
}

QString MacChatViewModel::emptySubtitle() const
{
    if (const auto persona = m_personas->activePersona())
        return persona->personaDescription();
    return QStringLiteral("Ask anything about your meetings, notes, or any topic");
}

QString MacChatViewModel::emptyEmoji() const
{
    if (const auto persona = m_personas->activePersona())
        return persona->emoji();
    return QString();
}

// The rows are the same on each call, which the CONSTANT property relies on.
QVariantList MacChatViewModel::suggestions()
{
    const auto row = [](const char* text, const char* icon) {
        return QVariantMap{{QStringLiteral("text"), QString::fromUtf8(text)}, {QStringLiteral("icon"), QString::fromUtf8(icon)}};
    };
    return {row("Summarize my last meeting", "doc.text"), row("What action items are pending?", "checklist"),
            row("Help me draft follow-up notes", "envelope"), row("Analyze meeting patterns", "chart.bar")};
}

// Passed on as it is: the text need not come from suggestions().
void MacChatViewModel::sendSuggestion(const QString& text)
{
    m_conversation->submitText(text);
}

// --- New Chat ------------------------------------------------------------------------------

bool MacChatViewModel::showsRestoreChat() const
{
    // Offered only while the conversation is empty, so that restoring does not replace messages on
    // show.
    return m_conversation->isEmpty() && m_lastCleared && !m_lastCleared->isEmpty();
}

void MacChatViewModel::startNewChat()
{
    // Copied first, since the steps below empty the conversation.
    const QList<ChatMessage> copy = m_conversation->messageList();
    // An answer still streaming is left behind: it never lands in the new conversation.
    m_conversation->abandonAnswer();
    m_conversation->clearStreamed();
    m_conversation->setMessages({});
    // An empty chat leaves the earlier copy alone, so pressing New Chat twice still allows the
    // undo. A conversation with messages replaces the older copy.
    if (!copy.isEmpty())
        m_lastCleared = copy;
    // Needed after the assignment: a signal sent from within setMessages() comes before
    // m_lastCleared is set, when showsRestoreChat() could still be false.
    emit conversationStateChanged();
}

void MacChatViewModel::restoreClearedConversation()
{
    // The same conditions as in showsRestoreChat(), tested again because QML can call this at any
    // time.
    if (!m_conversation->isEmpty() || !m_lastCleared || m_lastCleared->isEmpty())
        return;
    // Copied out before the reset destroys the list. The reset precedes setMessages(), so handlers
    // running inside that call already see no undo left.
    const QList<ChatMessage> restored = *m_lastCleared;
    m_lastCleared.reset();
    m_conversation->setMessages(restored);
    emit conversationStateChanged();
}

void MacChatViewModel::handleAppear()
{
    if (!m_appeared) {
        m_appeared = true;
        emit appearedChanged();
    }
    // Runs at each call, while the appeared flag turns on once and stays.
    restoreActivePersona();
}

// --- Sending -------------------------------------------------------------------------------

QCoro::Task<ChatConversation::Turn> MacChatViewModel::prepareTurn(QString question)
{
    // The page may be destroyed while the search is awaited; after the wait, no member may be used
    // before this pointer is checked.
    QPointer<MacChatViewModel> self(this);
    // The limit and the filter follow the scope when the question was sent; the prompt is
    // built after retrieval, with the scope and persona of that moment.
    const ChatScope scope = m_scope;
    // Fetches the meetings if they are not in memory yet, with or without a scope.
    const QSet<QUuid> scopedIDs = ChatScopeContext::scopedMeetingIDs(records(), scope);
    MeetingIntelligenceService& intelligence = *m_services.intelligence;
    intelligence.setModelContext(m_services.context);
    m_conversation->setRetrieving(true);
    // A scoped search asks for 24 because the filter below may drop many of them; without a scope
    // nothing is filtered, and 6 are enough.
    QList<MeetingChunkResult> chunks =
        co_await intelligence.searchMeetingChunks(question, scope.isNone() ? unscopedChunkLimit : scopedChunkLimit);
    if (!self)
        co_return {};
    if (!scope.isNone()) {
        // The search is not told the scope, so chunks of other meetings can be among its results.
        // Those kept stay in the order found.
        QList<MeetingChunkResult> kept;
        for (const MeetingChunkResult& chunk : chunks) {
            if (chunk.meeting && scopedIDs.contains(chunk.meeting->id()))
                kept.append(chunk);
        }
        chunks = kept;
    }
    // For example, 24 found and 9 of them in scope leave the first 6.
    if (chunks.size() > sourceLimit)
        chunks.resize(sourceLimit);
    m_conversation->setRetrieving(false);

    ChatConversation::Turn turn;
    int index = 0;
    // Numbered after the filter and the cut, so the numbers run from 1 without gaps: a chunk found
    // in fifth place can become source 2.
    for (const MeetingChunkResult& chunk : chunks) {
        const Meeting& meeting = *chunk.meeting;
        turn.sources.append({chunk.id, ++index, meeting.id(),
                             meeting.title().isEmpty() ? QStringLiteral("Untitled meeting") : meeting.title(),
                             ChatScopeContext::meetingDate(meeting), chunk.text});
    }
    // The prompt is given the same list that the turn carries, so a number stands for the same
    // source in both.
    turn.systemPrompt = ChatPrompts::chatPageSystemPrompt({turn.sources, m_personas->promptText(), m_scope, records(), m_clock()});
    co_return turn;
}

}  // namespace tanvo
