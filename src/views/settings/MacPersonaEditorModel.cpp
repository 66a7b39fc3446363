/*
 * Holds the editable copy of one persona's fields from the moment the editor opens until its main
 * button is pressed. The constructor fills the copy from a record or leaves the defaults, the
 * setters change only the copy and emit one shared signal, and derived values such as the chips
 * and swatches are computed from the copy on each read. No record is touched before commit(),
 * which writes into the edited persona or makes a new one; storing the result is left to the
 * caller.
 */
#include "views/settings/MacPersonaEditorModel.h"

#include "models/CustomPersona.h"
#include "platform/ColorHex.h"
#include "platform/Text.h"

#include <QColor>

namespace tanvo {

namespace {


struct ColorOption {
    const char* name;
    const char* hex;
};
// Names and values are plain ASCII, which the Latin-1 conversions in colorOptions() rely on. The
// array order is the order of the swatches.
constexpr ColorOption colorChoices[] = {
    {"Purple", "#8B5CF6"}, {"Blue", "#3B82F6"},   {"Cyan", "#06B6D4"},  {"Teal", "#14B8A6"},
    {"Green", "#22C55E"},  {"Lime", "#84CC16"},   {"Yellow", "#EAB308"}, {"Orange", "#F97316"},
    {"Red", "#EF4444"},    {"Pink", "#EC4899"},   {"Rose", "#F43F5E"},   {"Indigo", "#6366F1"},
    {"Violet", "#8B5CF6"}, {"Fuchsia", "#D946EF"}, {"Slate", "#64748B"}, {"Gray", "#6B7280"},
};

}  // namespace

MacPersonaEditorModel::MacPersonaEditorModel(QObject* parent) : MacPersonaEditorModel(nullptr, parent) {}

// The pointer is kept along with the values: isEditing() and commit() decide by it whether this is
// an edit or a new persona.
MacPersonaEditorModel::MacPersonaEditorModel(std::shared_ptr<CustomPersona> persona, QObject* parent)
    : QObject(parent), m_persona(std::move(persona))
{
    // A new persona keeps the member initializers of the header: 🎭, #8B5CF6 and enabled.
    if (!m_persona)
        return;
    m_name = m_persona->name();
    m_shortName = m_persona->shortName();
    m_emoji = m_persona->emoji();
    m_colorHex = m_persona->colorHex();
    m_personaDescription = m_persona->personaDescription();
    m_systemPrompt = m_persona->systemPrompt();
    m_welcomeMessage = m_persona->welcomeMessage();
    m_triggerPattern = m_persona->triggerPattern().value_or(QString());
    m_isEnabled = m_persona->isEnabled();
    // The picture has no setter here, so commit() hands back the same bytes that are read now.
    m_imageData = m_persona->imageData();
}

// Each setter returns early on an equal value, so a two-way binding that writes back what it just
// read stops there. The single changed() signal also makes bindings read canSave, the chips and
// the swatches again.
#define TANVO_EDITOR_SETTER(Setter, member)      \
    void MacPersonaEditorModel::Setter(const QString& value) \
    {                                            \
        if (value == member)                     \
            return;                              \
        member = value;                          \
        emit changed();                          \
    }
TANVO_EDITOR_SETTER(setName, m_name)
TANVO_EDITOR_SETTER(setShortName, m_shortName)
TANVO_EDITOR_SETTER(setEmoji, m_emoji)
TANVO_EDITOR_SETTER(setColorHex, m_colorHex)
TANVO_EDITOR_SETTER(setPersonaDescription, m_personaDescription)
TANVO_EDITOR_SETTER(setSystemPrompt, m_systemPrompt)
TANVO_EDITOR_SETTER(setWelcomeMessage, m_welcomeMessage)
TANVO_EDITOR_SETTER(setTriggerPattern, m_triggerPattern)
#undef TANVO_EDITOR_SETTER

void MacPersonaEditorModel::setIsEnabled(bool value)
{
    if (value == m_isEnabled)
        return;
    m_isEnabled = value;
    emit changed();
}

QColor MacPersonaEditorModel::personaColor() const
{
    return colorFromHex(m_colorHex);
}

bool MacPersonaEditorModel::canSave() const
{
    return !Text::trimmedSpacesAndTabs(m_name).isEmpty() && !Text::trimmedSpacesAndTabs(m_systemPrompt).isEmpty();
}

QStringList MacPersonaEditorModel::phrases(const QString& pattern)
{
    return CustomPersona::keywords(pattern);
}

QStringList MacPersonaEditorModel::previewChips() const
{
    return phrases(m_triggerPattern).mid(0, 6);
}

QString MacPersonaEditorModel::morePhrasesText() const
{
    // Eight phrases give six chips and "+2 more"; six or fewer give an empty text. The 6 has to
    // match the limit in previewChips().
    const qsizetype count = phrases(m_triggerPattern).size();
    return count > 6 ? QStringLiteral("+%1 more").arg(count - 6) : QString();
}

QStringList MacPersonaEditorModel::emojiOptions() const
{
    return {QStringLiteral("🎭"), QStringLiteral("🧙‍♂️"), QStringLiteral("🧙‍♀️"), QStringLiteral("🧚"), QStringLiteral("🧛"),
            QStringLiteral("🧜‍♀️"), QStringLiteral("🧝‍♂️"), QStringLiteral("🧞"), QStringLiteral("🦸‍♂️"), QStringLiteral("🦹‍♀️"),
            QStringLiteral("🤖"), QStringLiteral("👻"), QStringLiteral("👽"), QStringLiteral("🐉"), QStringLiteral("🦊"),
            QStringLiteral("🐺"), QStringLiteral("🎯"), QStringLiteral("🎪"), QStringLiteral("🎨"), QStringLiteral("📚"),
            QStringLiteral("🔮"), QStringLiteral("⚔️"), QStringLiteral("🛡️"), QStringLiteral("🏹"), QStringLiteral("🌟"),
            QStringLiteral("✨"), QStringLiteral("💫"), QStringLiteral("🌙"), QStringLiteral("☀️"), QStringLiteral("🌈"),
            QStringLiteral("🔥"), QStringLiteral("💎")};
}

QVariantList MacPersonaEditorModel::colorOptions() const
{
    QVariantList options;
    // The list is rebuilt on each read because isSelected depends on m_colorHex. The comparison
    // includes letter case: "#3b82f6" marks no swatch, although Blue is "#3B82F6".
    for (const ColorOption& option : colorChoices)
        options.append(QVariantMap{{QStringLiteral("name"), QString::fromLatin1(option.name)},
                                   {QStringLiteral("hex"), QString::fromLatin1(option.hex)},
                                   {QStringLiteral("color"), colorFromHex(QString::fromLatin1(option.hex))},
                                   {QStringLiteral("isSelected"), m_colorHex == QLatin1String(option.hex)}});
    return options;
}

bool MacPersonaEditorModel::commit()
{
    if (!canSave())
        return false;
    const QString finalName = Text::trimmedSpacesAndTabs(m_name);
    QString finalShortName = Text::trimmedSpacesAndTabs(m_shortName);
    // canSave() has ensured that the trimmed name is not empty, so there is a first word to take:
    // "Travel Planner" gives "Travel".
    if (finalShortName.isEmpty())
        finalShortName = finalName.split(u' ', Qt::SkipEmptyParts).value(0);
    const QString finalPattern = Text::trimmed(m_triggerPattern);
    if (m_persona) {
        // The names and the pattern go in trimmed, the other texts exactly as typed.
        m_persona->setName(finalName);
        m_persona->setShortName(finalShortName);
        m_persona->setEmoji(m_emoji);
        m_persona->setColorHex(m_colorHex);
        m_persona->setPersonaDescription(m_personaDescription);
        m_persona->setSystemPrompt(m_systemPrompt);
        m_persona->setWelcomeMessage(m_welcomeMessage);
        m_persona->setTriggerPattern(finalPattern);
        m_persona->setIsEnabled(m_isEnabled);
        m_persona->setImageData(m_imageData);
        return true;
    }
    m_created = CustomPersona::make(finalName, finalShortName, m_emoji, m_colorHex, m_personaDescription, m_systemPrompt,
                                    m_welcomeMessage, std::nullopt, true, 0, finalPattern);
    // make() is not passed m_isEnabled, so the switch is applied afterwards; without this a
    // persona created with the switch off would lose that choice.
    m_created->setIsEnabled(m_isEnabled);
    return true;
}

}  // namespace tanvo
