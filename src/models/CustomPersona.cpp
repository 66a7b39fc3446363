/*
 * Builds the persona record type, makes personas from given fields or from a template, and derives
 * labels and trigger keywords from the stored text. A template goes through CustomPersona::make,
 * so both routes fill a record the same way. Labels and keywords are worked out afresh on each
 * call and follow later edits. The service setters store the new value before they emit, so a
 * directly connected slot already reads the new state.
 */
#include "models/CustomPersona.h"

#include "platform/Text.h"

namespace tanvo {

const RecordType& CustomPersona::schema()
{
    static const RecordType type = [] {
        FieldSpec triggerPattern = optionalTextField(QStringLiteral("triggerPattern"));
        // Optional, yet a new persona holds the empty pattern rather than none.
        triggerPattern.defaultValue = QStringLiteral("");
        // The fields stand in the order of the enum Field, whose values the accessors pass to
        // Record, so an insertion or move here needs the same change there. The closing lambda
        // must not run while this static is being initialised, because the constructor calls
        // schema() again.
        return RecordType{
            QStringLiteral("CustomPersona"),
            {
                uuidField(QStringLiteral("id")),
                textField(QStringLiteral("name")),
                textField(QStringLiteral("shortName")),
                textField(QStringLiteral("emoji"), QStringLiteral("\U0001F3AD")),
                textField(QStringLiteral("colorHex"), QStringLiteral("#8B5CF6")),
                textField(QStringLiteral("personaDescription")),
                textField(QStringLiteral("systemPrompt")),
                textField(QStringLiteral("welcomeMessage")),
                bytesField(QStringLiteral("imageData")),
                dateField(QStringLiteral("createdAt")),
                boolField(QStringLiteral("isEnabled"), true),
                integerField(QStringLiteral("sortOrder"), 0),
                triggerPattern,
            },
            {},
            [] { return std::make_shared<CustomPersona>(); }};
    }();
    return type;
}

CustomPersona::CustomPersona() : Record(schema()) {}

std::shared_ptr<CustomPersona> CustomPersona::make(const QString& name, const QString& shortName, const QString& emoji,
                                                   const QString& colorHex, const QString& personaDescription,
                                                   const QString& systemPrompt, const QString& welcomeMessage,
                                                   const std::optional<QByteArray>& imageData, bool isEnabled,
                                                   qint64 sortOrder, const std::optional<QString>& triggerPattern)
{
    auto persona = std::make_shared<CustomPersona>();
    persona->setName(name);
    persona->setShortName(shortName);
    persona->setEmoji(emoji);
    persona->setColorHex(colorHex);
    persona->setPersonaDescription(personaDescription);
    persona->setSystemPrompt(systemPrompt);
    persona->setWelcomeMessage(welcomeMessage);
    persona->setImageData(imageData);
    persona->setIsEnabled(isEnabled);
    persona->setSortOrder(sortOrder);
    // Passing none here replaces the empty pattern that the constructor left from the schema
    // default.
    persona->setTriggerPattern(triggerPattern);
    return persona;
}

QString CustomPersona::displayName() const
{
    for (const QString& candidate : {name(), shortName(), personaDescription()}) {
        const QString trimmed = Text::trimmed(candidate);
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return QStringLiteral("Untitled Persona");
}

QString CustomPersona::labelWithEmoji() const
{
    return emoji() + u' ' + displayName();
}

QStringList CustomPersona::triggerKeywords() const
{
    return keywords(triggerPattern().value_or(QString()));
}

QStringList CustomPersona::keywords(const QString& pattern)
{
    QStringList keywords;
    qsizetype start = 0;
    // The index runs one past the end so that the last piece is closed without a trailing
    // separator; the size test comes first to keep pattern[i] in range. "Hi, ,Bug" is cut into
    // "Hi", " " and "Bug" and gives "hi" and "bug".
    for (qsizetype i = 0; i <= pattern.size(); ++i) {
        if (i < pattern.size() && pattern[i] != u',' && pattern[i] != u'\n')
            continue;
        const QString keyword = Text::lowercased(Text::trimmed(QStringView(pattern).sliced(start, i - start)));
        if (!keyword.isEmpty())
            keywords.append(keyword);
        start = i + 1;
    }
    return keywords;
}

QString PersonaTemplate::shortName() const
{
    // Only spaces split, and leading ones are skipped: "  Dr Who" gives "Dr".
    const QStringList words = name.split(u' ', Qt::SkipEmptyParts);
    return words.isEmpty() ? name : words.first();
}

std::shared_ptr<CustomPersona> PersonaTemplate::makePersona() const
{
    return CustomPersona::make(name, shortName(), emoji, colorHex, description, systemPrompt, welcomeMessage);
}

void PersonaService::setIsEnabled(bool value)
{
    if (m_isEnabled == value)
        return;
    m_isEnabled = value;
    emit isEnabledChanged();
}

void PersonaService::setSelectedPersonaId(const std::optional<QString>& value)
{
    if (m_selectedPersonaId == value)
        return;
    m_selectedPersonaId = value;
    emit selectedPersonaIdChanged();
}

// Emits even for an equal list: chats compare by id alone, so a comparison would miss a changed
// title or persona.
void PersonaService::setActiveChats(const QList<ActivePersonaChat>& value)
{
    m_activeChats = value;
    emit activeChatsChanged();
}

void PersonaService::setCustomPersonas(const QList<std::shared_ptr<CustomPersona>>& value)
{
    // This compares pointers, not contents: editing a persona in place and setting the same list
    // again emits nothing.
    if (m_customPersonas == value)
        return;
    m_customPersonas = value;
    emit customPersonasChanged();
}

}  // namespace tanvo
