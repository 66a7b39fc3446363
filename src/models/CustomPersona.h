#pragma once

// Personas: assistant characters the user defines (name, emoji or picture, colour, description,
// a system prompt that shapes the model's answers, a welcome message, trigger keywords), stored
// as `CustomPersona` records; and the twelve persona templates offered when the user makes a
// new persona from a template.

#include "models/Record.h"
#include "models/StoredText.h"

#include <QColor>
#include <QObject>

#include <memory>
#include <optional>

namespace tanvo {

class CustomPersona : public Record {
public:
    enum Field {
        Id, Name, ShortName, Emoji, ColorHex, PersonaDescription, SystemPrompt, WelcomeMessage, ImageData,
        CreatedAt, IsEnabled, SortOrder, TriggerPattern,
    };

    static const RecordType& schema();

    // Defaults: emoji "🎭", colour "#8B5CF6", enabled, order 0, an empty (present) trigger pattern.
    CustomPersona();
    // The designated initializer: a fresh `id` and `createdAt` now, then the given fields. A new
    // persona has no picture, is enabled, sorts at 0 and has no trigger pattern unless given.
    static std::shared_ptr<CustomPersona> make(const QString& name, const QString& shortName, const QString& emoji,
                                               const QString& colorHex, const QString& personaDescription,
                                               const QString& systemPrompt, const QString& welcomeMessage,
                                               const std::optional<QByteArray>& imageData = std::nullopt,
                                               bool isEnabled = true, qint64 sortOrder = 0,
                                               const std::optional<QString>& triggerPattern = std::nullopt);

    QUuid id() const { return uuidValue(Id); }
    void setId(const QUuid& value) { setValue(Id, value); }
    QString name() const { return textValue(Name); }
    void setName(const QString& value) { setValue(Name, storedText(value)); }
    QString shortName() const { return textValue(ShortName); }
    void setShortName(const QString& value) { setValue(ShortName, storedText(value)); }
    QString emoji() const { return textValue(Emoji); }
    void setEmoji(const QString& value) { setValue(Emoji, storedText(value)); }
    QString colorHex() const { return textValue(ColorHex); }
    void setColorHex(const QString& value) { setValue(ColorHex, storedText(value)); }
    QString personaDescription() const { return textValue(PersonaDescription); }
    void setPersonaDescription(const QString& value) { setValue(PersonaDescription, storedText(value)); }
    QString systemPrompt() const { return textValue(SystemPrompt); }
    void setSystemPrompt(const QString& value) { setValue(SystemPrompt, storedText(value)); }
    QString welcomeMessage() const { return textValue(WelcomeMessage); }
    void setWelcomeMessage(const QString& value) { setValue(WelcomeMessage, storedText(value)); }
    std::optional<QByteArray> imageData() const { return bytesValue(ImageData); }
    void setImageData(const std::optional<QByteArray>& value) { setOptional(ImageData, value); }
    QDateTime createdAt() const { return dateValue(CreatedAt); }
    void setCreatedAt(const QDateTime& value) { setValue(CreatedAt, value); }
    bool isEnabled() const { return boolValue(IsEnabled); }
    void setIsEnabled(bool value) { setValue(IsEnabled, value); }
    qint64 sortOrder() const { return integerValue(SortOrder); }
    void setSortOrder(qint64 value) { setValue(SortOrder, value); }
    std::optional<QString> triggerPattern() const { return optionalTextValue(TriggerPattern); }
    void setTriggerPattern(const std::optional<QString>& value) { setOptional(TriggerPattern, value); }

    // The first of name, short name and description that is not blank, trimmed of white space
    // and line breaks; "Untitled Persona" when all three are blank.
    QString displayName() const;
    // The emoji as stored, one space, the display name (an empty emoji leaves the space).
    QString labelWithEmoji() const;
    // The trigger pattern cut at commas and line feeds, each piece trimmed and lower-cased,
    // empty pieces dropped; order and repeats kept. An absent pattern gives none.
    QStringList triggerKeywords() const;
    // The same rule applied to any pattern text (the editor's preview of what is being typed).
    static QStringList keywords(const QString& pattern);
};

// A persona template: the texts a new persona is made from.
struct PersonaTemplate {
    QString name;  // unique; identifies the template in the menu
    QString emoji;
    QString colorHex;
    QString description;  // becomes the persona's `personaDescription`
    QString systemPrompt;
    QString welcomeMessage;

    // The twelve templates, in menu order.
    static const QList<PersonaTemplate>& all();
    // The first space-separated word of the name (the whole name when there is none).
    QString shortName() const;
    // A new persona with this template's texts, not inserted anywhere (order 0, enabled).
    std::shared_ptr<CustomPersona> makePersona() const;
};

// A persona value; no part of the system creates one yet.
struct Persona {
    QString id;
    QString name;
    QString shortName;
    QString emoji;
    std::optional<QString> imageName;
    QColor color;
    QString description;
    QString systemPrompt;
    QString welcomeMessage;

    bool operator==(const Persona&) const = default;
};

// An open chat with a persona; identity and equality are by `id`.
struct ActivePersonaChat {
    QUuid id = QUuid::createUuid();
    Persona persona;
    QString chatTitle;
    QDateTime createdAt;
    std::optional<QByteArray> customImageData;

    bool operator==(const ActivePersonaChat& other) const { return id == other.id; }
};

// Observable persona state, with no operations of its own.
class PersonaService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setIsEnabled NOTIFY isEnabledChanged)

public:
    explicit PersonaService(QObject* parent = nullptr) : QObject(parent) {}

    bool isEnabled() const { return m_isEnabled; }
    void setIsEnabled(bool value);
    std::optional<QString> selectedPersonaId() const { return m_selectedPersonaId; }
    void setSelectedPersonaId(const std::optional<QString>& value);
    QList<ActivePersonaChat> activeChats() const { return m_activeChats; }
    void setActiveChats(const QList<ActivePersonaChat>& value);
    QList<std::shared_ptr<CustomPersona>> customPersonas() const { return m_customPersonas; }
    void setCustomPersonas(const QList<std::shared_ptr<CustomPersona>>& value);

signals:
    void isEnabledChanged();
    void selectedPersonaIdChanged();
    void activeChatsChanged();
    void customPersonasChanged();

private:
    bool m_isEnabled = false;
    std::optional<QString> m_selectedPersonaId;
    QList<ActivePersonaChat> m_activeChats;
    QList<std::shared_ptr<CustomPersona>> m_customPersonas;
};

}  // namespace tanvo
