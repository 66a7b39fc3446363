/*
 * Joins a conversation, a persona choice and a model status into the one object a chat sheet binds
 * to, and answers most reads by asking the persona or model helper afresh instead of caching.
 * Changes travel back as signals: the constructor forwards the helpers' signals to this class's
 * own, which the properties name as their notifiers. Subclasses supply the subject's texts and the
 * preparation of each turn.
 */
#include "views/chat/ScopedChatSheetViewModel.h"

#include "models/CustomPersona.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "views/chat/ChatModelStatus.h"
#include "views/chat/ChatPersonaChoice.h"
#include "views/shared/MarkdownRenderer.h"

namespace tanvo {

ScopedChatSheetViewModel::ScopedChatSheetViewModel(const ChatServices& services, QObject* parent)
    : QObject(parent), m_services(services), m_clock([] { return Dates::now(); })
{
    // The helpers are built from dereferenced service pointers, so mlx, context and cloud must be
    // set before construction. Each gets this object as parent, which is why the destructor
    // deletes nothing.
    m_conversation = new ChatConversation(*services.mlx, {Texts().noModel, QString()}, this);
    // The lambda defers prepareTurn, which is pure virtual and has no override to reach while this
    // base constructor runs.
    m_conversation->setTurnPreparer([this](QString question) { return prepareTurn(std::move(question)); });
    m_personas = new ChatPersonaChoice(*services.context, this);
    m_model = new ChatModelStatus(*services.mlx, *services.cloud, this);
    connect(m_personas, &ChatPersonaChoice::personasChanged, this, &ScopedChatSheetViewModel::personaChanged);
    connect(m_personas, &ChatPersonaChoice::activePersonaChanged, this, [this] {
        emit personaChanged();
        emit emptyStateChanged();
    });
    // The plain title and subtitle come from the subject, so a subclass need only emit
    // contentChanged to refresh the empty state too.
    connect(this, &ScopedChatSheetViewModel::contentChanged, this, &ScopedChatSheetViewModel::emptyStateChanged);
    connect(m_model, &ChatModelStatus::changed, this, &ScopedChatSheetViewModel::modelChanged);
}

ScopedChatSheetViewModel::~ScopedChatSheetViewModel() = default;

bool ScopedChatSheetViewModel::hasPersonaSwitcher() const
{
    return !m_personas->enabledPersonas().isEmpty();
}

QVariantList ScopedChatSheetViewModel::personaMenuEntries() const
{
    return m_personas->menuEntries();
}

QVariantMap ScopedChatSheetViewModel::personaCapsule() const
{
    return m_personas->capsule();
}

QString ScopedChatSheetViewModel::personaTooltip() const
{
    if (const auto persona = m_personas->activePersona())
        return QStringLiteral("Acting as ") + persona->displayName();
    return QStringLiteral("Switch persona — Settings → Personas to add more");
}

void ScopedChatSheetViewModel::selectDefaultAssistant()
{
    m_personas->setActivePersonaID(std::nullopt);
}

void ScopedChatSheetViewModel::selectPersona(const QString& id)
{
    // Text that yields no identifier leaves the current persona in place; only
    // selectDefaultAssistant clears the choice.
    if (const auto uuid = uuidFromText(id))
        m_personas->setActivePersonaID(uuid);
}

std::optional<QString> ScopedChatSheetViewModel::activeModelName() const
{
    return m_model->activeModelName();
}

bool ScopedChatSheetViewModel::hasAvailableModel() const
{
    return m_model->hasAvailableModel();
}

QColor ScopedChatSheetViewModel::emptyAccent() const
{
    return m_personas->accentColor(tint());
}

QString ScopedChatSheetViewModel::emptyTitle() const
{
    if (const auto persona = m_personas->activePersona())
        return QStringLiteral("Talking to ") + persona->name();
    return plainEmptyTitle();
}

QString ScopedChatSheetViewModel::emptySubtitle() const
{
    if (const auto persona = m_personas->activePersona()) {
        // The description as written (only an empty one gives way to the fallback line).
        if (!persona->personaDescription().isEmpty())
            return MarkdownRenderer::escapedMarkdown(persona->personaDescription());
        return personaFallbackSubtitle();
    }
    // Unlike a description, this text and the fallback line go out unescaped, so Markdown
    // characters in a subclass's wording take effect.
    return plainEmptySubtitle();
}

QString ScopedChatSheetViewModel::emptyEmoji() const
{
    if (const auto persona = m_personas->activePersona())
        return persona->emoji();
    return QString();
}

void ScopedChatSheetViewModel::sendSuggestion(const QString& text)
{
    m_conversation->submitText(text);
}

void ScopedChatSheetViewModel::close()
{
    m_conversation->abandonAnswer();
}

}  // namespace tanvo
