#pragma once

// The custom template editor: a form over copies of a template's fields (or the defaults of a
// new template) that writes the record only on Save, then saves the data context and asks to be
// dismissed. Main thread only.

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

namespace tanvo {

class CustomMeetingTemplate;
class DataContext;

class MacCustomTemplateEditorViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // The record to edit (UUID text), or empty for a new template. Set before `loadTemplate`.
    Q_PROPERTY(QString templateID READ templateID WRITE setTemplateID NOTIFY templateIDChanged)
    Q_PROPERTY(QString title READ title NOTIFY templateIDChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString templateDescription READ templateDescription WRITE setTemplateDescription NOTIFY templateDescriptionChanged)
    Q_PROPERTY(QString iconName READ iconName WRITE setIconName NOTIFY iconNameChanged)
    Q_PROPERTY(QString colorHex READ colorHex WRITE setColorHex NOTIFY colorHexChanged)
    Q_PROPERTY(int duration READ duration WRITE setDuration NOTIFY durationChanged)
    Q_PROPERTY(QString durationLabel READ durationLabel NOTIFY durationChanged)
    Q_PROPERTY(bool canIncrementDuration READ canIncrementDuration NOTIFY durationChanged)
    Q_PROPERTY(bool canDecrementDuration READ canDecrementDuration NOTIFY durationChanged)
    Q_PROPERTY(QString agendaText READ agendaText WRITE setAgendaText NOTIFY agendaTextChanged)
    Q_PROPERTY(QString topicsText READ topicsText WRITE setTopicsText NOTIFY topicsTextChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY nameChanged)
    // Each: "name", "icon" / "name", "hex".
    Q_PROPERTY(QVariantList iconOptions READ iconOptions CONSTANT)
    Q_PROPERTY(QVariantList colorOptions READ colorOptions CONSTANT)
    // The position of the current value among the options, -1 when it is none of them.
    Q_PROPERTY(int iconIndex READ iconIndex NOTIFY iconNameChanged)
    Q_PROPERTY(int colorIndex READ colorIndex NOTIFY colorHexChanged)

public:
    static constexpr int minimumDuration = 5;
    static constexpr int maximumDuration = 480;
    static constexpr int durationStep = 5;

    explicit MacCustomTemplateEditorViewModel(QObject* parent = nullptr);

    QString templateID() const { return m_templateID; }
    void setTemplateID(const QString& id);
    QString title() const;
    QString name() const { return m_name; }
    void setName(const QString& value);
    QString templateDescription() const { return m_description; }
    void setTemplateDescription(const QString& value);
    QString iconName() const { return m_iconName; }
    void setIconName(const QString& value);
    QString colorHex() const { return m_colorHex; }
    void setColorHex(const QString& value);
    int duration() const { return m_duration; }
    void setDuration(int minutes);
    QString durationLabel() const;
    bool canIncrementDuration() const { return m_duration < maximumDuration; }
    bool canDecrementDuration() const { return m_duration > minimumDuration; }
    QString agendaText() const { return m_agendaText; }
    void setAgendaText(const QString& value);
    QString topicsText() const { return m_topicsText; }
    void setTopicsText(const QString& value);
    bool canSave() const;
    QVariantList iconOptions() const;
    QVariantList colorOptions() const;
    int iconIndex() const;
    int colorIndex() const;

    // Fills the form from the record named by `templateID`; a new template keeps the defaults.
    Q_INVOKABLE void loadTemplate();
    // The stepper: one step up or down, within 5 to 480 minutes.
    Q_INVOKABLE void incrementDuration();
    Q_INVOKABLE void decrementDuration();
    Q_INVOKABLE void chooseIcon(int index);
    Q_INVOKABLE void chooseColor(int index);
    // Writes the form into the record (or a new one), saves and asks to be dismissed; nothing
    // for a name that is empty after trimming.
    Q_INVOKABLE void save();
    Q_INVOKABLE void cancel();

    // A list from one item per line: split at every line break, each piece trimmed of spaces
    // and tabs, empty pieces dropped.
    static QStringList itemsFromLines(const QString& text);

signals:
    void templateIDChanged();
    void nameChanged();
    void templateDescriptionChanged();
    void iconNameChanged();
    void colorHexChanged();
    void durationChanged();
    void agendaTextChanged();
    void topicsTextChanged();
    void dismissed();

private:
    std::shared_ptr<CustomMeetingTemplate> record() const;

    QPointer<DataContext> m_context;
    QString m_templateID;
    QString m_name;
    QString m_description;
    QString m_iconName = QStringLiteral("doc.text");
    QString m_colorHex = QStringLiteral("007AFF");
    int m_duration = 30;
    QString m_agendaText;
    QString m_topicsText;
};

}  // namespace tanvo
