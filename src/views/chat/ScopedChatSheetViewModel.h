#pragma once

// What the three chat sheets (one meeting, one indexed document, one project) share: a
// conversation that lives only as long as the sheet, the persona switcher (a choice of this
// sheet only, held by identifier; a persona deleted meanwhile reads as the default assistant),
// the model chip, and the texts of the header, the composer and the empty state, which each
// sheet fills from its subject. Closing the sheet stops its answer.

#include "views/chat/ChatConversation.h"
#include "views/chat/ChatServices.h"

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>

namespace tanvo {

class ChatModelStatus;
class ChatPersonaChoice;

class ScopedChatSheetViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The base of the chat sheets' view models")
    Q_PROPERTY(tanvo::ChatConversation* conversation READ conversation CONSTANT)
    Q_PROPERTY(bool hasPersonaSwitcher READ hasPersonaSwitcher NOTIFY personaChanged)
    Q_PROPERTY(QVariantList personaMenuEntries READ personaMenuEntries NOTIFY personaChanged)
    // "hasPersona", "emoji", "label", "color".
    Q_PROPERTY(QVariantMap personaCapsule READ personaCapsule NOTIFY personaChanged)
    Q_PROPERTY(QString personaTooltip READ personaTooltip NOTIFY personaChanged)
    // The model chip: the answering model's name, or "No model"; the dot.
    Q_PROPERTY(QString modelName READ modelName NOTIFY modelChanged)
    Q_PROPERTY(bool hasAvailableModel READ hasAvailableModel NOTIFY modelChanged)
    // Header, composer and empty state (see each sheet).
    Q_PROPERTY(QString headline READ headline NOTIFY contentChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY contentChanged)
    Q_PROPERTY(QString contextLine READ contextLine NOTIFY contentChanged)
    Q_PROPERTY(QString contextTooltip READ contextTooltip NOTIFY contentChanged)
    Q_PROPERTY(QString placeholder READ placeholder NOTIFY contentChanged)
    // The sheet's own colour: the title symbol, the send button, the suggestion chips.
    Q_PROPERTY(QColor tint READ tint NOTIFY contentChanged)
    // The empty state's colour: the active persona's, else the sheet's.
    Q_PROPERTY(QColor emptyAccent READ emptyAccent NOTIFY personaChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY emptyStateChanged)
    // Light Markdown (rendered through the shared renderer); a persona's description is given
    // with its Markdown characters escaped, so it shows as written.
    Q_PROPERTY(QString emptySubtitle READ emptySubtitle NOTIFY emptyStateChanged)
    Q_PROPERTY(QString emptyEmoji READ emptyEmoji NOTIFY emptyStateChanged)
    // The symbol shown without a persona, its weight (Font.Weight) and maximum subtitle width.
    Q_PROPERTY(QString emptySymbol READ emptySymbol NOTIFY contentChanged)
    Q_PROPERTY(int emptySymbolWeight READ emptySymbolWeight CONSTANT)
    Q_PROPERTY(int emptySubtitleWidth READ emptySubtitleWidth NOTIFY emptyStateChanged)
    Q_PROPERTY(QStringList suggestions READ suggestions NOTIFY contentChanged)

public:
    struct Texts {
        QString noModel = QStringLiteral("No AI model available. Load a local model or configure OpenRouter in Settings, then try again.");
    };

    ScopedChatSheetViewModel(const ChatServices& services, QObject* parent = nullptr);
    ~ScopedChatSheetViewModel() override;

    ChatConversation* conversation() const { return m_conversation; }
    ChatPersonaChoice& personas() const { return *m_personas; }

    bool hasPersonaSwitcher() const;
    QVariantList personaMenuEntries() const;
    QVariantMap personaCapsule() const;
    QString personaTooltip() const;
    Q_INVOKABLE void selectDefaultAssistant();
    Q_INVOKABLE void selectPersona(const QString& id);

    std::optional<QString> activeModelName() const;
    QString modelName() const { return activeModelName().value_or(QStringLiteral("No model")); }
    bool hasAvailableModel() const;

    virtual QString headline() const = 0;
    virtual QString subtitle() const = 0;
    virtual QString contextLine() const = 0;
    virtual QString contextTooltip() const = 0;
    virtual QString placeholder() const = 0;
    virtual QColor tint() const = 0;
    QColor emptyAccent() const;
    QString emptyTitle() const;
    QString emptySubtitle() const;
    QString emptyEmoji() const;
    virtual QString emptySymbol() const = 0;
    virtual int emptySymbolWeight() const = 0;
    virtual int emptySubtitleWidth() const { return 460; }
    virtual QStringList suggestions() const = 0;

    // The sheet is shown: its system prompt is made ready for the first question.
    Q_INVOKABLE virtual void appear() {}
    // A suggestion: the composer takes its text and it is sent.
    Q_INVOKABLE void sendSuggestion(const QString& text);
    // The sheet closes ("Done", Escape): its running answer is stopped and dropped.
    Q_INVOKABLE void close();

    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

signals:
    void personaChanged();
    void modelChanged();
    void contentChanged();
    void emptyStateChanged();

protected:
    // The subject's parts of the empty state without a persona, and the persona fallback line.
    virtual QString plainEmptyTitle() const = 0;
    virtual QString plainEmptySubtitle() const = 0;
    virtual QString personaFallbackSubtitle() const = 0;
    virtual QCoro::Task<ChatConversation::Turn> prepareTurn(QString question) = 0;

    QDateTime now() const { return m_clock(); }
    const ChatServices& services() const { return m_services; }

private:
    ChatServices m_services;
    ChatConversation* m_conversation = nullptr;
    ChatPersonaChoice* m_personas = nullptr;
    ChatModelStatus* m_model = nullptr;
    std::function<QDateTime()> m_clock;
};

}  // namespace tanvo
