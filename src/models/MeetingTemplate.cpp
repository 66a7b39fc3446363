/*
 * Supplies the ready-made meeting templates and turns the user's own stored ones into the same
 * value type. The built-in list is made on the first call of `builtInTemplates()` and then shared
 * read-only; `templatesInCategory()` looks templates up in it by id, so the ids in the list and
 * those in `categoryTemplateIds()` must agree letter for letter. Further functions derive things
 * from one template: the notes text, fresh topics, equality and a hash that has to agree with it.
 * A custom template is a record described by `schema()`, filled by `make()` and copied out by
 * `asMeetingTemplate()`.
 */
#include "models/MeetingTemplate.h"

#include "models/RawText.h"
#include "platform/ColorHex.h"
#include "platform/Ids.h"

#include <QHash>

namespace tanvo {

namespace {

// The raw texts in both directions and the list of categories come from this table. A new category
// needs a row here and a case in `categoryTemplateIds()`, or it has no templates.
const RawCase<MeetingTemplateCategory> categories[] = {
    {MeetingTemplateCategory::team, u"Team"},
    {MeetingTemplateCategory::client, u"Client"},
    {MeetingTemplateCategory::agile, u"Agile"},
    {MeetingTemplateCategory::hr, u"HR"},
    {MeetingTemplateCategory::general, u"General"},
};

// Fixed values for the named system colours the built-in templates use.
namespace NamedColor {
const QColor gray(142, 142, 147);
// The same colour as the custom templates' default "007AFF": 00 is 0, 7A is 7 * 16 + 10 = 122 and
// FF is 255.
const QColor blue(0, 122, 255);
const QColor orange(255, 149, 0);
const QColor yellow(255, 204, 0);
const QColor green(52, 199, 89);
const QColor purple(175, 82, 222);
const QColor teal(48, 176, 199);
const QColor red(255, 59, 48);
const QColor indigo(88, 86, 214);
}  // namespace NamedColor

// Fills each template by position, in the order the struct declares its members. Several
// neighbours share a type, so two swapped texts or lists still compile; moving a member in the
// struct means moving it in each entry here.
QList<MeetingTemplate> makeBuiltInTemplates()
{
    // "blank" has three empty lists, so its `agendaText()` is empty and its `keyTopics()` has no
    // entries. An id must occur only once, as `templatesInCategory()` appends each entry whose id
    // matches.
    return {
        {QStringLiteral("blank"), QStringLiteral("Blank Meeting"), QStringLiteral("doc"), NamedColor::gray,
         QStringLiteral("Start with a clean slate"), 30, {}, {}, {}},
        {QStringLiteral("one_on_one"), QStringLiteral("1:1 Meeting"), QStringLiteral("person.2.fill"), NamedColor::blue,
         QStringLiteral("One-on-one check-in with a team member"), 30,
         {QStringLiteral("How are you doing? (Personal check-in)"), QStringLiteral("What's going well?"),
          QStringLiteral("What challenges are you facing?"), QStringLiteral("Career development discussion"),
          QStringLiteral("Feedback (both ways)"), QStringLiteral("Action items from last meeting"),
          QStringLiteral("Priorities for next week")},
         {QStringLiteral("Career Growth"), QStringLiteral("Feedback"), QStringLiteral("Blockers"), QStringLiteral("Goals")},
         {QStringLiteral("Manager"), QStringLiteral("Direct Report")}},
        {QStringLiteral("standup"), QStringLiteral("Daily Standup"), QStringLiteral("person.3.fill"), NamedColor::orange,
         QStringLiteral("Quick daily sync with the team"), 15,
         {QStringLiteral("What did you accomplish yesterday?"), QStringLiteral("What are you working on today?"),
          QStringLiteral("Any blockers or impediments?"), QStringLiteral("Quick announcements")},
         {QStringLiteral("Progress"), QStringLiteral("Blockers"), QStringLiteral("Priorities")},
         {QStringLiteral("Team Member 1"), QStringLiteral("Team Member 2"), QStringLiteral("Team Member 3")}},
        {QStringLiteral("brainstorm"), QStringLiteral("Brainstorm Session"), QStringLiteral("lightbulb.fill"),
         NamedColor::yellow, QStringLiteral("Creative ideation and problem-solving"), 60,
         {QStringLiteral("Define the problem/opportunity"),
          QStringLiteral("Set ground rules (no judgment, quantity over quality)"),
          QStringLiteral("Individual ideation (5 min)"), QStringLiteral("Share and discuss ideas"),
          QStringLiteral("Group and categorize ideas"), QStringLiteral("Vote on top ideas"),
          QStringLiteral("Define next steps")},
         {QStringLiteral("Problem Statement"), QStringLiteral("Ideas"), QStringLiteral("Solutions"),
          QStringLiteral("Next Steps")},
         {QStringLiteral("Facilitator"), QStringLiteral("Participant 1"), QStringLiteral("Participant 2"),
          QStringLiteral("Participant 3")}},
        {QStringLiteral("client_call"), QStringLiteral("Client Call"), QStringLiteral("building.2.fill"),
         NamedColor::green, QStringLiteral("Meeting with external client or stakeholder"), 45,
         {QStringLiteral("Introductions and rapport building"), QStringLiteral("Review previous action items"),
          QStringLiteral("Project status update"), QStringLiteral("Demo/presentation (if applicable)"),
          QStringLiteral("Client feedback and concerns"), QStringLiteral("Timeline and milestone review"),
          QStringLiteral("Next steps and action items"), QStringLiteral("Schedule follow-up")},
         {QStringLiteral("Status Update"), QStringLiteral("Feedback"), QStringLiteral("Timeline"),
          QStringLiteral("Deliverables")},
         {QStringLiteral("Account Manager"), QStringLiteral("Client Contact"), QStringLiteral("Technical Lead")}},
        {QStringLiteral("sprint_planning"), QStringLiteral("Sprint Planning"), QStringLiteral("chart.bar.fill"),
         NamedColor::purple, QStringLiteral("Plan work for the upcoming sprint"), 120,
         {QStringLiteral("Review sprint goal"), QStringLiteral("Capacity planning"),
          QStringLiteral("Backlog grooming review"), QStringLiteral("Story point estimation"),
          QStringLiteral("Sprint backlog selection"), QStringLiteral("Task breakdown"),
          QStringLiteral("Identify dependencies and risks"), QStringLiteral("Commitment and wrap-up")},
         {QStringLiteral("Sprint Goal"), QStringLiteral("Capacity"), QStringLiteral("User Stories"),
          QStringLiteral("Estimates")},
         {QStringLiteral("Product Owner"), QStringLiteral("Scrum Master"), QStringLiteral("Development Team")}},
        {QStringLiteral("retrospective"), QStringLiteral("Retrospective"), QStringLiteral("arrow.counterclockwise"),
         NamedColor::teal, QStringLiteral("Reflect on what went well and what to improve"), 60,
         {QStringLiteral("Set the stage (icebreaker)"), QStringLiteral("What went well? (Keep doing)"),
          QStringLiteral("What didn't go well? (Stop doing)"), QStringLiteral("What should we try? (Start doing)"),
          QStringLiteral("Vote on improvement items"), QStringLiteral("Define action items"),
          QStringLiteral("Appreciate team members")},
         {QStringLiteral("Wins"), QStringLiteral("Challenges"), QStringLiteral("Improvements"),
          QStringLiteral("Action Items")},
         {QStringLiteral("Facilitator"), QStringLiteral("Team Members")}},
        {QStringLiteral("project_kickoff"), QStringLiteral("Project Kickoff"), QStringLiteral("flag.fill"),
         NamedColor::red, QStringLiteral("Launch a new project with the team"), 90,
         {QStringLiteral("Project overview and objectives"), QStringLiteral("Stakeholder introductions"),
          QStringLiteral("Scope and deliverables"), QStringLiteral("Timeline and milestones"),
          QStringLiteral("Roles and responsibilities"), QStringLiteral("Communication plan"),
          QStringLiteral("Risks and assumptions"), QStringLiteral("Q&A and next steps")},
         {QStringLiteral("Objectives"), QStringLiteral("Scope"), QStringLiteral("Timeline"), QStringLiteral("Roles"),
          QStringLiteral("Risks")},
         {QStringLiteral("Project Manager"), QStringLiteral("Sponsor"), QStringLiteral("Team Leads"),
          QStringLiteral("Stakeholders")}},
        {QStringLiteral("interview_debrief"), QStringLiteral("Interview Debrief"), QStringLiteral("person.badge.plus"),
         NamedColor::indigo, QStringLiteral("Discuss candidate after interviews"), 30,
         {QStringLiteral("Quick impressions (2 min each)"), QStringLiteral("Technical skills assessment"),
          QStringLiteral("Cultural fit discussion"), QStringLiteral("Strengths and concerns"),
          QStringLiteral("Questions for next round (if applicable)"), QStringLiteral("Hiring decision/recommendation")},
         {QStringLiteral("Technical Skills"), QStringLiteral("Culture Fit"), QStringLiteral("Strengths"),
          QStringLiteral("Concerns")},
         {QStringLiteral("Hiring Manager"), QStringLiteral("Interviewer 1"), QStringLiteral("Interviewer 2")}},
    };
}

// A template may stand in more than one category: "standup" is under team and agile, "one_on_one"
// under team and HR, "brainstorm" under team and general. That makes 12 entries for nine
// templates, so joining the categories gives duplicates.
QStringList categoryTemplateIds(MeetingTemplateCategory category)
{
    switch (category) {
    case MeetingTemplateCategory::team:
        return {QStringLiteral("one_on_one"), QStringLiteral("standup"), QStringLiteral("brainstorm")};
    case MeetingTemplateCategory::client:
        return {QStringLiteral("client_call"), QStringLiteral("project_kickoff")};
    case MeetingTemplateCategory::agile:
        return {QStringLiteral("standup"), QStringLiteral("sprint_planning"), QStringLiteral("retrospective")};
    case MeetingTemplateCategory::hr:
        return {QStringLiteral("one_on_one"), QStringLiteral("interview_debrief")};
    case MeetingTemplateCategory::general:
        return {QStringLiteral("blank"), QStringLiteral("brainstorm")};
    }
    // Reached only with a number cast to the enum that matches no case; the caller then gets an
    // empty list.
    return {};
}

size_t hashList(const QStringList& list, size_t seed)
{
    // The size marks where one list ends and the next begins. Without it, agenda {A, B} with no
    // topics and agenda {A} with topic {B} would feed the same sequence; with it they feed 2, A,
    // B, 0 and 1, A, 1, B.
    seed = qHashMulti(seed, list.size());
    for (const QString& item : list)
        seed = qHashMulti(seed, item);
    return seed;
}

}  // namespace

QString rawValue(MeetingTemplateCategory category) { return rawTextIn(categories, category); }
std::optional<MeetingTemplateCategory> meetingTemplateCategoryFromRaw(QStringView raw) { return caseIn(categories, raw); }
QList<MeetingTemplateCategory> allMeetingTemplateCategories() { return casesIn(categories); }

const QList<MeetingTemplate>& MeetingTemplate::builtInTemplates()
{
    // A local static is initialised once, on the first call, even when several threads arrive
    // together. Later calls return a reference to the same list.
    static const QList<MeetingTemplate> templates = makeBuiltInTemplates();
    return templates;
}

// Walks the ids outside and the templates inside, so the result follows the category's order and
// not that of the built-in list. The entries are copies, which a caller can change without
// touching the shared list.
QList<MeetingTemplate> MeetingTemplate::templatesInCategory(MeetingTemplateCategory category)
{
    QList<MeetingTemplate> result;
    for (const QString& id : categoryTemplateIds(category)) {
        for (const MeetingTemplate& candidate : builtInTemplates()) {
            // An id that matches no template adds nothing and raises no error, so a misspelt id in
            // `categoryTemplateIds()` shows only as a missing entry.
            if (candidate.id == id)
                result.append(candidate);
        }
    }
    return result;
}

QString MeetingTemplate::agendaText(const QStringList& agendaItems)
{
    // No items means no text at all, not even the notes heading, so the blank template gives empty
    // notes.
    if (agendaItems.isEmpty())
        return QString();
    QString text = QStringLiteral("## Agenda\n\n");
    // Indexes start at 0 and the numbering at 1. An item with a line break in it runs over two
    // lines under one number.
    for (qsizetype i = 0; i < agendaItems.size(); ++i)
        text += QString::number(i + 1) + QStringLiteral(". ") + agendaItems[i] + u'\n';
    text += QStringLiteral("\n## Notes\n\n");
    return text;
}

// Two calls on the same template give topics that differ in id, since `KeyTopic::make()` creates a
// new one each time; keep the result when the ids must stay the same.
QList<KeyTopic> MeetingTemplate::keyTopics() const
{
    QList<KeyTopic> topics;
    topics.reserve(suggestedTopics.size());
    for (const QString& topic : suggestedTopics)
        topics.append(KeyTopic::make(topic));
    return topics;
}

bool MeetingTemplate::operator==(const MeetingTemplate& other) const
{
    // Keep these fields in step with `qHash()`: a field may be compared without being hashed, but
    // one that is hashed without being compared could give equal templates different hashes.
    return id == other.id && name == other.name && icon == other.icon && color == other.color &&
           description == other.description && suggestedDuration == other.suggestedDuration &&
           agendaItems == other.agendaItems && suggestedTopics == other.suggestedTopics &&
           participants == other.participants;
}

size_t qHash(const MeetingTemplate& value, size_t seed)
{
    // `rgba64()` gives 16 bits a channel, 64 in all, so the whole colour with its alpha is hashed
    // as one integer.
    const QRgba64 rgba = value.color.rgba64();
    // Negative zero equals zero, so it must hash alike.
    const double duration = value.suggestedDuration == 0 ? 0.0 : value.suggestedDuration;
    seed = qHashMulti(seed, value.id, value.name, value.icon, quint64(rgba), value.description, duration);
    seed = hashList(value.agendaItems, seed);
    seed = hashList(value.suggestedTopics, seed);
    return hashList(value.participants, seed);
}

const RecordType& CustomMeetingTemplate::schema()
{
    // The fields stand in the order of the `Field` enumerators, by which the accessors name them,
    // so add or move a field in both places. The lambda at the end makes a record with the
    // defaults; the constructor calls `schema()`, so the lambda must not run while this static is
    // still being initialised.
    static const RecordType type{
        QStringLiteral("CustomMeetingTemplate"),
        {
            uuidField(QStringLiteral("id")),
            textField(QStringLiteral("name"), QStringLiteral("New Template")),
            textField(QStringLiteral("templateDescription")),
            textField(QStringLiteral("iconName"), QStringLiteral("doc.text")),
            textField(QStringLiteral("colorHex"), QStringLiteral("007AFF")),
            integerField(QStringLiteral("suggestedDuration"), 30),
            textListField(QStringLiteral("agendaItems")),
            textListField(QStringLiteral("suggestedTopics")),
            dateField(QStringLiteral("createdAt")),
            dateField(QStringLiteral("updatedAt")),
        },
        {},
        [] { return std::make_shared<CustomMeetingTemplate>(); }};
    return type;
}

CustomMeetingTemplate::CustomMeetingTemplate() : Record(schema()) {}

std::shared_ptr<CustomMeetingTemplate> CustomMeetingTemplate::make(const QString& name, const QString& templateDescription,
                                                                   const QString& iconName, const QString& colorHex,
                                                                   qint64 suggestedDuration, const QStringList& agendaItems,
                                                                   const QStringList& suggestedTopics)
{
    // Starts from the defaults and overwrites seven fields without looking at the values, so an
    // empty name does not bring back "New Template". The id and both dates are left to the record
    // itself.
    auto record = std::make_shared<CustomMeetingTemplate>();
    record->setName(name);
    record->setTemplateDescription(templateDescription);
    record->setIconName(iconName);
    record->setColorHex(colorHex);
    record->setSuggestedDuration(suggestedDuration);
    record->setAgendaItems(agendaItems);
    record->setSuggestedTopics(suggestedTopics);
    return record;
}

MeetingTemplate CustomMeetingTemplate::asMeetingTemplate() const
{
    // No built-in id starts with "custom_", so both kinds can share a list without equal ids. The
    // members go by position. The duration needs its explicit cast because braces refuse the
    // narrowing from `qint64` to `double`.
    return {QStringLiteral("custom_") + uuidText(id()),
            name(),
            iconName(),
            colorFromHex(colorHex()),
            templateDescription(),
            double(suggestedDuration()),
            agendaItems(),
            suggestedTopics(),
            {}};
}

}  // namespace tanvo
