/*
 * Keeps a chat surface's persona list in step with the store and derives what is shown or sent for
 * the active persona. A recordsChanged signal for the persona type runs reload(), which replaces
 * the list and then emits. The getters hold no results: they work from the list and the chosen
 * identifier on each call, so they are to be read again after a signal.
 */
#include "views/chat/ChatPersonaChoice.h"

#include "models/CustomPersona.h"
#include "platform/ColorHex.h"
#include "platform/Ids.h"
#include "store/DataContext.h"
#include "store/StoreError.h"

#include <QVariantMap>

namespace tanvo {

ChatPersonaChoice::ChatPersonaChoice(DataContext& context, QObject* parent) : QObject(parent), m_context(context)
{
    connect(&m_context, &DataContext::recordsChanged, this, [this](const QString& typeName) {
        if (typeName == CustomPersona::schema().name)
            reload();
    });
    reload();
}

void ChatPersonaChoice::reload()
{
    QList<std::shared_ptr<CustomPersona>> personas;
    try {
        personas = m_context.fetch<CustomPersona>(FetchDescriptor().orderBy(QStringLiteral("sortOrder")));
    } catch (const StoreError&) {
        // A failed fetch keeps the previous list, so the comparison below finds no change and
        // personaListChanged stays silent, while the other two signals still go out.
        personas = m_personas;
    }
    // The context hands out one object per stored row, so the list compares by identity.
    const bool listChanged = personas != m_personas;
    // Stored before the signals, so that a slot reading personas() already gets the new list.
    m_personas = personas;
    emit personasChanged();
    if (listChanged)
        emit personaListChanged();
    // Sent on each reload although the identifier is the same, because the record behind it may
    // have been edited or deleted.
    emit activePersonaChanged();
}

QList<std::shared_ptr<CustomPersona>> ChatPersonaChoice::enabledPersonas() const
{
    QList<std::shared_ptr<CustomPersona>> enabled;
    for (const auto& persona : m_personas) {
        if (persona->isEnabled())
            enabled.append(persona);
    }
    return enabled;
}

void ChatPersonaChoice::setActivePersonaID(const std::optional<QUuid>& id)
{
    if (id == m_activeID)
        return;
    m_activeID = id;
    emit activePersonaChanged();
}

std::shared_ptr<CustomPersona> ChatPersonaChoice::activePersona() const
{
    if (!m_activeID)
        return nullptr;
    for (const auto& persona : m_personas) {
        if (persona->id() == *m_activeID)
            return persona;
    }
    return nullptr;
}

std::optional<PersonaPromptText> ChatPersonaChoice::promptText() const
{
    if (const auto persona = activePersona())
        return PersonaPromptText{persona->name(), persona->systemPrompt()};
    return std::nullopt;
}

std::optional<QUuid> ChatPersonaChoice::answeringPersonaID() const
{
    if (const auto persona = activePersona())
        return persona->id();
    return std::nullopt;
}

QVariantList ChatPersonaChoice::menuEntries() const
{
    const auto active = activePersona();
    QVariantList entries;
    // Only enabled personas get an entry, so an active persona that is disabled leaves the menu
    // without a tick.
    for (const auto& persona : enabledPersonas()) {
        QString title = persona->labelWithEmoji();
        if (active && active->id() == persona->id())
            title += QStringLiteral(" ✓");
        entries.append(QVariantMap{{QStringLiteral("id"), uuidText(persona->id())}, {QStringLiteral("title"), title}});
    }
    return entries;
}

QVariantMap ChatPersonaChoice::capsule() const
{
    const auto persona = activePersona();
    // Without a persona the map has the same four keys, with an invalid QColor as the colour.
    if (!persona)
        return {{QStringLiteral("hasPersona"), false}, {QStringLiteral("emoji"), QString()}, {QStringLiteral("label"), QStringLiteral("Persona")},
                {QStringLiteral("color"), QColor()}};
    return {{QStringLiteral("hasPersona"), true},
            {QStringLiteral("emoji"), persona->emoji()},
            {QStringLiteral("label"), persona->displayName()},
            {QStringLiteral("color"), colorFromHex(persona->colorHex())}};
}

QColor ChatPersonaChoice::accentColor(const QColor& fallback) const
{
    if (const auto persona = activePersona())
        return colorFromHex(persona->colorHex());
    return fallback;
}

}  // namespace tanvo
