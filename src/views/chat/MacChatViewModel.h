#pragma once

// The Chat page: a conversation with the chosen model about the user's meetings, notes and open
// action items, narrowed to one client, one meeting series or one project, in the voice of a
// persona. It holds the page's live queries, the scope and what derives from it (context line,
// scope chips, picker options), the persona (held by identifier, restored from and stored under
// "macChat.activePersonaID"), New Chat with one level of undo, the model button, the empty
// state, and the answer pipeline: the meeting chunks of the scope found through the meeting
// insight service, numbered as sources, the system prompt, and the stream into the conversation.
//
// The conversation itself is kept in the store (one global chat session), so it is there again
// when the page is shown anew.

#include "views/chat/ChatConversation.h"
#include "views/chat/ChatHistoryStore.h"
#include "views/chat/ChatScope.h"
#include "views/chat/ChatServices.h"

#include <QObject>
#include <QQmlEngine>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

namespace tanvo {

class ChatModelStatus;
class ChatPersonaChoice;

class MacChatViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tanvo::ChatConversation* conversation READ conversation CONSTANT)
    Q_PROPERTY(bool appeared READ appeared NOTIFY appearedChanged)

    // Header.
    Q_PROPERTY(bool isNewChatEnabled READ isNewChatEnabled NOTIFY conversationStateChanged)
    Q_PROPERTY(bool showsRestoreChat READ showsRestoreChat NOTIFY conversationStateChanged)
    Q_PROPERTY(QString contextSummary READ contextSummaryText NOTIFY contextChanged)
    Q_PROPERTY(bool hasContextSummary READ hasContextSummary NOTIFY contextChanged)
    // The three chips, in order client, meeting, project: "kind", "label", "icon", "isActive",
    // "tooltip", "pickerTitle", "isPickerShown".
    Q_PROPERTY(QVariantList scopeChips READ scopeChips NOTIFY scopeChipsChanged)
    Q_PROPERTY(bool showingClientScopePicker READ showingClientScopePicker WRITE setShowingClientScopePicker NOTIFY scopeChipsChanged)
    Q_PROPERTY(bool showingMeetingScopePicker READ showingMeetingScopePicker WRITE setShowingMeetingScopePicker NOTIFY scopeChipsChanged)
    Q_PROPERTY(bool showingProjectScopePicker READ showingProjectScopePicker WRITE setShowingProjectScopePicker NOTIFY scopeChipsChanged)
    Q_PROPERTY(bool hasPersonaMenu READ hasPersonaMenu NOTIFY personaChanged)
    Q_PROPERTY(QVariantList personaMenuEntries READ personaMenuEntries NOTIFY personaChanged)
    // "hasPersona", "emoji", "label", "color".
    Q_PROPERTY(QVariantMap personaCapsule READ personaCapsule NOTIFY personaChanged)
    Q_PROPERTY(QString personaMenuTooltip READ personaMenuTooltip NOTIFY personaChanged)
    Q_PROPERTY(QString modelButtonText READ modelButtonText NOTIFY modelChanged)
    Q_PROPERTY(bool hasAvailableModel READ hasAvailableModel NOTIFY modelChanged)
    Q_PROPERTY(bool showModelPicker READ showModelPicker WRITE setShowModelPicker NOTIFY showModelPickerChanged)

    // Empty state.
    Q_PROPERTY(QColor accentColor READ accentColor NOTIFY personaChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY personaChanged)
    Q_PROPERTY(QString emptySubtitle READ emptySubtitle NOTIFY personaChanged)
    // The persona's emoji; empty for the built-in assistant (the view then draws its symbol).
    Q_PROPERTY(QString emptyEmoji READ emptyEmoji NOTIFY personaChanged)
    // Each: "text", "icon".
    Q_PROPERTY(QVariantList suggestions READ suggestions CONSTANT)

public:
    static inline const QString activePersonaKey = QStringLiteral("macChat.activePersonaID");
    static constexpr int unscopedChunkLimit = 6;
    static constexpr int scopedChunkLimit = 24;
    static constexpr int sourceLimit = 6;
    // A stored conversation whose JSON text is longer than this (in UTF-16 units) is decoded on a
    // worker while the page opens: an answer of megabytes takes tens of milliseconds to decode.
    static constexpr qsizetype historyDecodedOnWorkerLength = 256 * 1024;

    explicit MacChatViewModel(QObject* parent = nullptr);
    explicit MacChatViewModel(const ChatServices& services, QObject* parent = nullptr);
    ~MacChatViewModel() override;

    ChatConversation* conversation() const { return m_conversation; }
    bool appeared() const { return m_appeared; }

    // The page's records and scope, and what derives from them. The meetings are fetched on the
    // first call after they changed: opening the page reads none of them (a few fields for its
    // context line, on a worker for a large store), a picker, a scope or a question does.
    ChatRecords records() const;
    // Whether the meetings have been fetched since they last changed (for tests).
    bool hasFetchedMeetings() const { return m_hasFetchedMeetings; }
    const ChatScope& scope() const { return m_scope; }
    void setScope(const ChatScope& scope);
    // Worked out once per change of the records or the scope (it walks every meeting's action
    // items): the view reads it twice for each change. Without a scope and with many saved
    // meetings, it is counted on a worker from a few fields of each meeting, and is none until
    // the count is in.
    std::optional<QString> contextSummary() const;
    QString contextSummaryText() const { return contextSummary().value_or(QString()); }
    bool hasContextSummary() const { return contextSummary().has_value(); }
    QVariantList scopeChips() const;
    bool showingClientScopePicker() const { return m_showingClientPicker; }
    void setShowingClientScopePicker(bool shown);
    bool showingMeetingScopePicker() const { return m_showingMeetingPicker; }
    void setShowingMeetingScopePicker(bool shown);
    bool showingProjectScopePicker() const { return m_showingProjectPicker; }
    void setShowingProjectScopePicker(bool shown);

    // A picker's options ("client", "meeting" or "project"): each "id", "title", "subtitle",
    // "icon", "sortKey".
    Q_INVOKABLE QVariantList scopeOptions(const QString& kind) const;
    // The scope's identifier when it is of that kind; empty otherwise.
    Q_INVOKABLE QString selectedScopeID(const QString& kind) const;
    // A chip's click: shows or hides its picker.
    Q_INVOKABLE void toggleScopePicker(const QString& kind);
    // A picker's choice (an empty id: its Clear): sets the scope and closes that picker.
    Q_INVOKABLE void selectScope(const QString& kind, const QString& id);
    // A chip's clear button.
    Q_INVOKABLE void clearScope();

    // Personas.
    bool hasPersonaMenu() const;
    QVariantList personaMenuEntries() const;
    QVariantMap personaCapsule() const;
    QString personaMenuTooltip() const;
    Q_INVOKABLE void selectDefaultAssistant();
    Q_INVOKABLE void selectPersona(const QString& id);
    ChatPersonaChoice& personas() const { return *m_personas; }

    // Model button.
    std::optional<QString> currentModelDisplayName() const;
    QString modelButtonText() const { return currentModelDisplayName().value_or(QStringLiteral("Select Model")); }
    bool hasAvailableModel() const;
    bool showModelPicker() const { return m_showModelPicker; }
    void setShowModelPicker(bool shown);
    Q_INVOKABLE void showModelManager() { setShowModelPicker(true); }

    // Empty state.
    QColor accentColor() const;
    QString emptyTitle() const;
    QString emptySubtitle() const;
    QString emptyEmoji() const;
    static QVariantList suggestions();
    Q_INVOKABLE void sendSuggestion(const QString& text);

    // New Chat and its undo.
    bool isNewChatEnabled() const { return !m_conversation->isEmpty(); }
    bool showsRestoreChat() const;
    Q_INVOKABLE void startNewChat();
    Q_INVOKABLE void restoreClearedConversation();
    const std::optional<QList<ChatMessage>>& lastClearedMessages() const { return m_lastCleared; }

    // The page is shown: the entrance, then the stored persona.
    Q_INVOKABLE void handleAppear();

    // The clock of the prompt's "Today is" (tests fix it).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

signals:
    void appearedChanged();
    void conversationStateChanged();
    void contextChanged();
    void scopeChipsChanged();
    void personaChanged();
    void modelChanged();
    void showModelPickerChanged();

private:
    void reload(const QString& typeName);
    // The context line without a scope, counted on a worker; false when the store is better read
    // at once.
    bool countUnscopedContext() const;
    void restoreActivePersona();
    void reconcileActivePersona();
    void persistActivePersona();
    QCoro::Task<ChatConversation::Turn> prepareTurn(QString question);
    void readHistoryOnWorker(QString text);

    ChatServices m_services;
    ChatConversation* m_conversation = nullptr;
    ChatPersonaChoice* m_personas = nullptr;
    ChatModelStatus* m_model = nullptr;
    ChatHistoryStore m_history;
    std::function<QDateTime()> m_clock;

    mutable QList<std::shared_ptr<Meeting>> m_meetings;
    mutable bool m_hasFetchedMeetings = false;
    // Counts of the context line without a scope: the meetings but the inbox and their open
    // action items; none until counted since the meetings last changed.
    struct UnscopedCounts {
        qsizetype meetings = 0;
        qsizetype openTasks = 0;
    };
    mutable std::optional<UnscopedCounts> m_unscopedCounts;
    // Counts started: an older count arriving after a newer one started is dropped.
    mutable int m_countGeneration = 0;
    mutable bool m_isCounting = false;
    QList<std::shared_ptr<MosswickNote>> m_notes;
    QList<std::shared_ptr<Client>> m_clients;
    QList<std::shared_ptr<Project>> m_projects;

    ChatScope m_scope;
    // The summary as last worked out; none since the last change.
    mutable std::optional<std::optional<QString>> m_contextSummary;
    bool m_showingClientPicker = false;
    bool m_showingMeetingPicker = false;
    bool m_showingProjectPicker = false;
    bool m_showModelPicker = false;
    bool m_appeared = false;
    std::optional<QList<ChatMessage>> m_lastCleared;
    // The stored conversation is being decoded on a worker; the conversation changed meanwhile.
    bool m_isReadingHistory = false;
    bool m_changedWhileReadingHistory = false;
    bool m_isShowingStoredHistory = false;
};

}  // namespace tanvo
