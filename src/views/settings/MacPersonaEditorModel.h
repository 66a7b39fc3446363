#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <optional>

namespace tanvo {

class CustomPersona;

// The persona editor sheet's working copy: identity, tagline, welcome message, system prompt,
// auto-select phrases and the enabled switch. Save writes the copy into the edited record (the
// tab saves the store); Create builds a new record that belongs to no store yet.
class MacPersonaEditorModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isEditing READ isEditing CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString primaryButtonText READ primaryButtonText CONSTANT)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString shortName READ shortName WRITE setShortName NOTIFY changed)
    Q_PROPERTY(QString emoji READ emoji WRITE setEmoji NOTIFY changed)
    Q_PROPERTY(QString colorHex READ colorHex WRITE setColorHex NOTIFY changed)
    Q_PROPERTY(QColor personaColor READ personaColor NOTIFY changed)
    Q_PROPERTY(QString personaDescription READ personaDescription WRITE setPersonaDescription NOTIFY changed)
    Q_PROPERTY(QString systemPrompt READ systemPrompt WRITE setSystemPrompt NOTIFY changed)
    Q_PROPERTY(QString welcomeMessage READ welcomeMessage WRITE setWelcomeMessage NOTIFY changed)
    Q_PROPERTY(QString triggerPattern READ triggerPattern WRITE setTriggerPattern NOTIFY changed)
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setIsEnabled NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    Q_PROPERTY(QStringList previewChips READ previewChips NOTIFY changed)
    Q_PROPERTY(QString morePhrasesText READ morePhrasesText NOTIFY changed)
    Q_PROPERTY(QStringList emojiOptions READ emojiOptions CONSTANT)
    Q_PROPERTY(QVariantList colorOptions READ colorOptions NOTIFY changed)

public:
    explicit MacPersonaEditorModel(QObject* parent = nullptr);
    // Editing `persona` (its fields are copied now); none: a new persona.
    explicit MacPersonaEditorModel(std::shared_ptr<CustomPersona> persona, QObject* parent = nullptr);

    bool isEditing() const { return m_persona != nullptr; }
    QString title() const { return isEditing() ? QStringLiteral("Edit Persona") : QStringLiteral("New Persona"); }
    QString primaryButtonText() const { return isEditing() ? QStringLiteral("Save") : QStringLiteral("Create"); }

    QString name() const { return m_name; }
    void setName(const QString& value);
    QString shortName() const { return m_shortName; }
    void setShortName(const QString& value);
    QString emoji() const { return m_emoji; }
    void setEmoji(const QString& value);
    QString colorHex() const { return m_colorHex; }
    void setColorHex(const QString& value);
    QColor personaColor() const;
    QString personaDescription() const { return m_personaDescription; }
    void setPersonaDescription(const QString& value);
    QString systemPrompt() const { return m_systemPrompt; }
    void setSystemPrompt(const QString& value);
    QString welcomeMessage() const { return m_welcomeMessage; }
    void setWelcomeMessage(const QString& value);
    QString triggerPattern() const { return m_triggerPattern; }
    void setTriggerPattern(const QString& value);
    bool isEnabled() const { return m_isEnabled; }
    void setIsEnabled(bool value);

    // The name and the system prompt are not empty after removing spaces and tabs at both ends.
    bool canSave() const;
    // The auto-select phrases of the current pattern (split at commas and line feeds, trimmed,
    // lower-cased, empty ones dropped).
    static QStringList phrases(const QString& pattern);
    // The first six phrases, and "+N more" when there are more.
    QStringList previewChips() const;
    QString morePhrasesText() const;
    QStringList emojiOptions() const;
    // {"name", "hex", "isSelected"} for the sixteen swatches.
    QVariantList colorOptions() const;

    // Save (an edited persona: the record takes the fields) or Create (a new record, kept for the
    // tab). False while `canSave` does not hold.
    Q_INVOKABLE bool commit();
    std::shared_ptr<CustomPersona> persona() const { return m_persona; }
    // The persona Create made.
    std::shared_ptr<CustomPersona> created() const { return m_created; }

signals:
    void changed();

private:
    std::shared_ptr<CustomPersona> m_persona;
    std::shared_ptr<CustomPersona> m_created;
    QString m_name;
    QString m_shortName;
    QString m_emoji = QStringLiteral("🎭");
    QString m_colorHex = QStringLiteral("#8B5CF6");
    QString m_personaDescription;
    QString m_systemPrompt;
    QString m_welcomeMessage;
    QString m_triggerPattern;
    bool m_isEnabled = true;
    std::optional<QByteArray> m_imageData;
};

}  // namespace tanvo
