#pragma once

// The persona choice of one chat surface: the store's personas by their sort order, the enabled
// ones offered in the persona menu, and the active persona, held by its identifier and looked up
// each time it is used (a persona deleted meanwhile reads as none: the default assistant).
// Also the texts and colours the persona capsule and menu show.

#include "views/chat/ChatPrompts.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QUuid>
#include <QVariantList>

#include <memory>
#include <optional>

namespace tanvo {

class CustomPersona;
class DataContext;

class ChatPersonaChoice : public QObject {
    Q_OBJECT

public:
    explicit ChatPersonaChoice(DataContext& context, QObject* parent = nullptr);

    const QList<std::shared_ptr<CustomPersona>>& personas() const { return m_personas; }
    QList<std::shared_ptr<CustomPersona>> enabledPersonas() const;

    const std::optional<QUuid>& activePersonaID() const { return m_activeID; }
    void setActivePersonaID(const std::optional<QUuid>& id);
    // The active persona's record (enabled or not); none without a choice or once it is deleted.
    std::shared_ptr<CustomPersona> activePersona() const;
    // The active persona's name and prompt as stored.
    std::optional<PersonaPromptText> promptText() const;
    // The identifier of the persona that actually answers (none once the record is gone).
    std::optional<QUuid> answeringPersonaID() const;

    // The menu's persona entries, in order: "id" and "title" (the label with its emoji, and " ✓"
    // on the active persona).
    QVariantList menuEntries() const;
    // The capsule: "hasPersona", "emoji", "label" (the display name, or "Persona"), "color".
    QVariantMap capsule() const;
    // The active persona's colour, or `fallback` without one.
    QColor accentColor(const QColor& fallback) const;

signals:
    // Any persona added, deleted, reordered or edited.
    void personasChanged();
    // The ordered list of personas changed: one added, deleted or moved (an edit of its fields,
    // its enabled flag included, is not such a change).
    void personaListChanged();
    void activePersonaChanged();

private:
    void reload();

    DataContext& m_context;
    QList<std::shared_ptr<CustomPersona>> m_personas;
    std::optional<QUuid> m_activeID;
};

}  // namespace tanvo
