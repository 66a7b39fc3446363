#pragma once

// Meeting templates: the nine built-in ones fixed in the program, grouped into five categories,
// and the user's own, stored as `CustomMeetingTemplate` records. Both are presented and applied
// as one value type, `MeetingTemplate`: a new meeting from a template lasts
// `suggestedDuration` minutes, takes `agendaText()` as its notes and `keyTopics()` as its topics.

#include "models/MeetingValueRecords.h"
#include "models/Record.h"
#include "models/StoredText.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tanvo {

enum class MeetingTemplateCategory { team, client, agile, hr, general };

QString rawValue(MeetingTemplateCategory category);  // "Team", "Client", "Agile", "HR", "General"
// Exact, case-sensitive ("team" gives no category).
std::optional<MeetingTemplateCategory> meetingTemplateCategoryFromRaw(QStringView raw);
QList<MeetingTemplateCategory> allMeetingTemplateCategories();

// An immutable template value; never stored. Identity in lists is `id`; equality compares all
// nine fields.
struct MeetingTemplate {
    QString id;
    QString name;
    QString icon;  // a symbol image name
    QColor color;
    QString description;
    double suggestedDuration = 0;  // minutes
    QStringList agendaItems;
    QStringList suggestedTopics;
    QStringList participants;  // participant roles

    // The nine built-in templates, made once and shared: blank, one_on_one, standup,
    // brainstorm, client_call, sprint_planning, retrospective, project_kickoff, interview_debrief.
    static const QList<MeetingTemplate>& builtInTemplates();
    // A new list of the built-in templates of a category, in the category's order.
    static QList<MeetingTemplate> templatesInCategory(MeetingTemplateCategory category);

    // "## Agenda\n\n1. First\n2. Second\n\n## Notes\n\n"; empty without agenda items. Items are
    // copied as they are (no trimming, line breaks kept).
    static QString agendaText(const QStringList& agendaItems);
    QString agendaText() const { return agendaText(agendaItems); }
    // The same text, under the name the meeting form uses for it.
    QString notesTemplate() const { return agendaText(); }
    // One topic per suggested topic, in order, each with a fresh id, no summary and no duration.
    QList<KeyTopic> keyTopics() const;

    bool operator==(const MeetingTemplate& other) const;
};

size_t qHash(const MeetingTemplate& value, size_t seed = 0);

// The user's own template, a stored record. The two lists are stored as text lists.
class CustomMeetingTemplate : public Record {
public:
    enum Field {
        Id, Name, TemplateDescription, IconName, ColorHex, SuggestedDuration, AgendaItems, SuggestedTopics,
        CreatedAt, UpdatedAt,
    };

    static const RecordType& schema();

    // Defaults: "New Template", icon "doc.text", colour "007AFF", 30 minutes, empty lists.
    CustomMeetingTemplate();
    // The designated initializer: a fresh `id`, these fields, `createdAt` and `updatedAt` now.
    static std::shared_ptr<CustomMeetingTemplate> make(const QString& name, const QString& templateDescription,
                                                       const QString& iconName, const QString& colorHex,
                                                       qint64 suggestedDuration, const QStringList& agendaItems,
                                                       const QStringList& suggestedTopics);

    QUuid id() const { return uuidValue(Id); }
    void setId(const QUuid& value) { setValue(Id, value); }
    QString name() const { return textValue(Name); }
    void setName(const QString& value) { setValue(Name, storedText(value)); }
    QString templateDescription() const { return textValue(TemplateDescription); }
    void setTemplateDescription(const QString& value) { setValue(TemplateDescription, storedText(value)); }
    QString iconName() const { return textValue(IconName); }
    void setIconName(const QString& value) { setValue(IconName, storedText(value)); }
    QString colorHex() const { return textValue(ColorHex); }
    void setColorHex(const QString& value) { setValue(ColorHex, storedText(value)); }
    qint64 suggestedDuration() const { return integerValue(SuggestedDuration); }
    void setSuggestedDuration(qint64 value) { setValue(SuggestedDuration, value); }
    QStringList agendaItems() const { return textListValue(AgendaItems); }
    void setAgendaItems(const QStringList& value) { setValue(AgendaItems, value); }
    QStringList suggestedTopics() const { return textListValue(SuggestedTopics); }
    void setSuggestedTopics(const QStringList& value) { setValue(SuggestedTopics, value); }
    QDateTime createdAt() const { return dateValue(CreatedAt); }
    void setCreatedAt(const QDateTime& value) { setValue(CreatedAt, value); }
    QDateTime updatedAt() const { return dateValue(UpdatedAt); }
    void setUpdatedAt(const QDateTime& value) { setValue(UpdatedAt, value); }

    // As a template value: id "custom_" + the record's UUID text, colour from `colorHex`, the
    // duration as minutes, no participant roles.
    MeetingTemplate asMeetingTemplate() const;
};

}  // namespace tanvo
