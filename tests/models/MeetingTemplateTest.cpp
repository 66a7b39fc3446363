// Meeting templates: the nine built-ins (order, texts, categories), the agenda text, key topics,
// equality and hashing, and a user template's conversion to a template value.
#include "models/MeetingTemplate.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace tanvo;

namespace {

// Hands out a reference to the list's own entry, so a test that wants to change a template first
// copies it into a value.
const MeetingTemplate& builtIn(const QString& id)
{
    for (const MeetingTemplate& candidate : MeetingTemplate::builtInTemplates()) {
        if (candidate.id == id)
            return candidate;
    }
    // Throwing makes a mistyped id fail the test at once, where a fallback entry could let later
    // checks run against the wrong template.
    throw std::runtime_error("no such template");
}

// Comparing ids alone checks membership and order together and keeps the failure output short.
QStringList idsOf(const QList<MeetingTemplate>& templates)
{
    QStringList ids;
    for (const MeetingTemplate& entry : templates)
        ids.append(entry.id);
    return ids;
}

}  // namespace

TEST(MeetingTemplates, BuiltInsInOrderWithTheirTexts)
{
    EXPECT_EQ(idsOf(MeetingTemplate::builtInTemplates()),
              (QStringList{"blank", "one_on_one", "standup", "brainstorm", "client_call", "sprint_planning",
                           "retrospective", "project_kickoff", "interview_debrief"}));
    const struct {
        const char* id;
        const char* name;
        const char* icon;
        double minutes;
        // The counts follow the minutes in each row: standup's 15, 4, 3, 3 means 15 minutes, 4
        // agenda items, 3 topics and 3 participants. Adding or removing a text in a built-in means
        // changing its row.
        int agenda, topics, participants;
    } rows[] = {
        {"blank", "Blank Meeting", "doc", 30, 0, 0, 0},
        {"one_on_one", "1:1 Meeting", "person.2.fill", 30, 7, 4, 2},
        {"standup", "Daily Standup", "person.3.fill", 15, 4, 3, 3},
        {"brainstorm", "Brainstorm Session", "lightbulb.fill", 60, 7, 4, 4},
        {"client_call", "Client Call", "building.2.fill", 45, 8, 4, 3},
        {"sprint_planning", "Sprint Planning", "chart.bar.fill", 120, 8, 4, 3},
        {"retrospective", "Retrospective", "arrow.counterclockwise", 60, 7, 4, 2},
        {"project_kickoff", "Project Kickoff", "flag.fill", 90, 8, 5, 4},
        {"interview_debrief", "Interview Debrief", "person.badge.plus", 30, 6, 4, 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        const MeetingTemplate& entry = builtIn(QString::fromLatin1(row.id));
        EXPECT_EQ(entry.name, QString::fromLatin1(row.name));
        EXPECT_EQ(entry.icon, QString::fromLatin1(row.icon));
        // Exact comparison of doubles is fine here, because whole minutes are represented exactly.
        EXPECT_EQ(entry.suggestedDuration, row.minutes);
        EXPECT_EQ(entry.agendaItems.size(), row.agenda);
        EXPECT_EQ(entry.suggestedTopics.size(), row.topics);
        EXPECT_EQ(entry.participants.size(), row.participants);
        EXPECT_TRUE(entry.color.isValid());
    }
    // The index is zero-based, so this is the third agenda item. The table above checks only the
    // sizes of the lists; these lines sample the wording itself.
    EXPECT_EQ(builtIn("retrospective").agendaItems[2], u"What didn't go well? (Stop doing)");
    EXPECT_EQ(builtIn("one_on_one").description, u"One-on-one check-in with a team member");
    EXPECT_EQ(builtIn("project_kickoff").agendaItems.last(), u"Q&A and next steps");
}

TEST(MeetingTemplates, CategoriesListTheirTemplatesInOrder)
{
    // A template may belong to several categories: standup is listed under team and agile,
    // one_on_one under team and hr. Within a category the entries keep the order of the built-in
    // list.
    const struct {
        MeetingTemplateCategory category;
        QStringList ids;
    } rows[] = {
        {MeetingTemplateCategory::team, {"one_on_one", "standup", "brainstorm"}},
        {MeetingTemplateCategory::client, {"client_call", "project_kickoff"}},
        {MeetingTemplateCategory::agile, {"standup", "sprint_planning", "retrospective"}},
        {MeetingTemplateCategory::hr, {"one_on_one", "interview_debrief"}},
        {MeetingTemplateCategory::general, {"blank", "brainstorm"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(rawValue(row.category).toStdString());
        EXPECT_EQ(idsOf(MeetingTemplate::templatesInCategory(row.category)), row.ids);
    }
    // Matching the raw text is case-sensitive: "team" gives no category, while "HR" is found.
    EXPECT_FALSE(meetingTemplateCategoryFromRaw(u"team"));
    EXPECT_EQ(meetingTemplateCategoryFromRaw(u"HR"), MeetingTemplateCategory::hr);
    EXPECT_EQ(allMeetingTemplateCategories().size(), 5);
}

TEST(MeetingTemplates, AgendaTextNumbersItemsBetweenHeadings)
{
    EXPECT_EQ(MeetingTemplate::agendaText({QStringLiteral("Intro"), QStringLiteral("Wrap-up")}),
              u"## Agenda\n\n1. Intro\n2. Wrap-up\n\n## Notes\n\n");
    // Items are inserted verbatim, without trimming, so the leading space yields two spaces after
    // "1." and the line break stays inside the item without starting a new number.
    EXPECT_EQ(MeetingTemplate::agendaText({QStringLiteral(" a\nb ")}), u"## Agenda\n\n1.  a\nb \n\n## Notes\n\n");
    // With no agenda items the result is empty text, not the two headings with nothing between
    // them.
    EXPECT_TRUE(builtIn("blank").agendaText().isEmpty());
    EXPECT_TRUE(builtIn("blank").keyTopics().isEmpty());

    const QString sprint = builtIn("sprint_planning").notesTemplate();
    // The leading line break pins the number to the start of a line. The template has 8 items, so
    // numbering must begin at 1, reach 8 and not go on to 9.
    EXPECT_TRUE(sprint.contains(u"\n1. Review sprint goal\n"));
    EXPECT_TRUE(sprint.contains(u"\n8. Commitment and wrap-up\n"));
    EXPECT_FALSE(sprint.contains(u"\n9. "));
}

TEST(MeetingTemplates, KeyTopicsGetFreshIdsEachCall)
{
    const MeetingTemplate& standup = builtIn("standup");
    const auto first = standup.keyTopics();
    const auto second = standup.keyTopics();
    // Stops here on a wrong size; an empty list would otherwise skip the loop and pass without
    // checking anything.
    ASSERT_EQ(first.size(), 3);
    for (qsizetype i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].title, standup.suggestedTopics[i]);
        EXPECT_EQ(first[i].title, second[i].title);
        // The titles repeat but the ids do not, so topics taken from one template for two meetings
        // stay distinct.
        EXPECT_NE(first[i].id, second[i].id);
        EXPECT_FALSE(first[i].summary || first[i].discussionDuration);
    }
}

TEST(MeetingTemplates, EqualityAndHashCoverEveryField)
{
    MeetingTemplate copy = builtIn("standup");
    EXPECT_EQ(copy, builtIn("standup"));
    EXPECT_EQ(qHash(copy), qHash(builtIn("standup")));
    // The id is still "standup", so the copy can only differ through its contents: equality is not
    // decided by the id alone.
    copy.participants.removeLast();
    EXPECT_FALSE(copy == builtIn("standup"));

    MeetingTemplate zero = builtIn("blank");
    zero.suggestedDuration = 0.0;
    MeetingTemplate negativeZero = zero;
    // 0.0 and -0.0 compare equal but have different bit patterns. A hash taken over the raw bytes
    // would give equal templates different hashes, and a QSet or QHash could then hold both.
    negativeZero.suggestedDuration = -0.0;
    EXPECT_EQ(zero, negativeZero);
    EXPECT_EQ(qHash(zero), qHash(negativeZero));
}

TEST(MeetingTemplates, UserTemplateConvertsToATemplateValue)
{
    // Constructed directly, without make(), to see the defaults a new user template starts with.
    const CustomMeetingTemplate fresh;
    EXPECT_EQ(fresh.name(), u"New Template");
    EXPECT_EQ(fresh.iconName(), u"doc.text");
    EXPECT_EQ(fresh.colorHex(), u"007AFF");
    EXPECT_EQ(fresh.suggestedDuration(), 30);

    // A duration of 0 is passed on purpose: it has to survive the conversion as 0 and not be
    // replaced by the default of 30.
    const auto record = CustomMeetingTemplate::make(QStringLiteral("Weekly"), QStringLiteral("Sync"),
                                                    QStringLiteral("star"), QStringLiteral("007AFF"), 0,
                                                    {QStringLiteral("Intro")}, {QStringLiteral("Plans")});
    const MeetingTemplate converted = record->asMeetingTemplate();
    // "custom_" takes 7 characters and the hyphenated id 36, which makes 43. The prefix sets these
    // ids apart from the built-in ones, none of which starts with it.
    EXPECT_EQ(converted.id.size(), 43);
    EXPECT_TRUE(converted.id.startsWith(u"custom_"));
    EXPECT_EQ(converted.id.mid(7), converted.id.mid(7).toUpper());
    // The hex text is read as three byte pairs: 00, 7A and FF give 0, 122 and 255.
    EXPECT_EQ(converted.color, QColor(0, 122, 255));
    EXPECT_EQ(converted.suggestedDuration, 0.0);
    // make() takes no participants, so the converted value has none to offer.
    EXPECT_TRUE(converted.participants.isEmpty());
    EXPECT_EQ(converted.agendaItems, QStringList{QStringLiteral("Intro")});
    EXPECT_EQ(converted.description, u"Sync");
    // The enumerator serves as the field's position in the schema. Agenda items are stored as a
    // text list, unlike the meeting's own lists, which are kept as JSON text.
    EXPECT_EQ(CustomMeetingTemplate::schema().fields[CustomMeetingTemplate::AgendaItems].type, FieldType::TextList);
}
