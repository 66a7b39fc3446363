// The template library and the custom template editor over a real store: categories and search
// over built-in and custom templates, the confirmation's title and agenda preview, the meeting a
// template makes, deletion, and the editor's loading, one-per-line lists, stepper and saving.
#include "MeetingListFixture.h"

#include "models/Meeting.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "views/meetings/MacCustomTemplateEditorViewModel.h"
#include "views/meetings/MacMeetingTemplatePickerViewModel.h"

#include <QSignalSpy>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace tanvo;

namespace {

// The view models below are built without arguments, yet they see what is saved here. Each test
// therefore creates its fixture first and works on the store through context().
struct Fixture : test::MeetingListFixture {

    // Saves at once, so a test starts with no pending changes and hasChanges() can later prove
    // that a view model wrote nothing. The returned record stays usable for checks after the
    // editor or picker has run.
    std::shared_ptr<CustomMeetingTemplate> addTemplate(const QString& name, const QStringList& agenda = {},
                                                       const QStringList& topics = {}, qint64 minutes = 30)
    {
        auto record = CustomMeetingTemplate::make(name, QStringLiteral("Mine"), QStringLiteral("star.fill"),
                                                  QStringLiteral("FF2D55"), minutes, agenda, topics);
        context().insert(record);
        context().save();
        return record;
    }
    // The id must be text that uuidFromText can parse, because its result is dereferenced
    // directly. An id with no stored meeting gives null, which is why callers assert the pointer
    // before reading from it.
    std::shared_ptr<Meeting> meeting(const QString& id)
    {
        const auto found = context().fetch<Meeting>(FetchDescriptor().whereEqual(QStringLiteral("id"), *uuidFromText(id)));
        return found.isEmpty() ? nullptr : found.front();
    }
};

// Keeps the order of the list, so comparing the result checks the sorting as well as the
// membership.
QStringList names(const QList<MeetingTemplate>& templates)
{
    QStringList list;
    for (const auto& value : templates)
        list.append(value.name);
    return list;
}

// Reads the records afresh on each call, so the result follows the picker's current search and
// deletions.
QStringList customNames(MacMeetingTemplatePickerViewModel& picker)
{
    QStringList list;
    for (const auto& record : picker.customTemplates()->records())
        list.append(record->name());
    return list;
}

}  // namespace

TEST(MeetingTemplatePicker, CategoriesAndSearchOverBothGrids)
{
    Fixture fixture;
    fixture.addTemplate(QStringLiteral("Board prep"), {}, {QStringLiteral("Runway")});
    // Moves the clock on a minute so that the second template has the later change time. With
    // equal times, the newest-first order expected below would not be decided.
    Dates::setNowForTesting(Dates::now().addSecs(60));
    fixture.addTemplate(QStringLiteral("Vendor sync"));
    MacMeetingTemplatePickerViewModel picker;
    EXPECT_EQ(names(picker.filteredBuiltInTemplates()),
              (QStringList{"Blank Meeting", "1:1 Meeting", "Daily Standup", "Brainstorm Session", "Client Call", "Sprint Planning",
                           "Retrospective", "Project Kickoff", "Interview Debrief"}));
    // Newest changed first.
    EXPECT_EQ(customNames(picker), (QStringList{"Vendor sync", "Board prep"}));
    EXPECT_EQ(picker.customRowTitle(), QStringLiteral("Custom (2)"));

    // An empty category or search means no restriction. The two lists hold the expected names in
    // display order.
    struct Case {
        const char* name;
        QString category;
        QString search;
        QStringList builtIn;
        QStringList custom;
    };
    // Category and search must both hold for a built-in template, while custom ones answer to the
    // search alone. For example "  CAREER\n" is trimmed and matched without regard to case,
    // finding the topic "Career Growth" of "1:1 Meeting". That template appears under both "Team"
    // and "HR", so a template can belong to more than one category.
    const Case cases[] = {
        {"a category narrows the built-ins only", "Team", "", {"1:1 Meeting", "Daily Standup", "Brainstorm Session"}, {"Vendor sync", "Board prep"}},
        {"suggested topics are searched, either case", "", "  CAREER\n", {"1:1 Meeting"}, {}},
        {"agenda items are not", "", "icebreaker", {}, {}},
        {"descriptions are", "", "external client", {"Client Call"}, {}},
        {"custom topics", "", "runway", {}, {"Board prep"}},
        {"blank search applies none", "HR", " \n ", {"1:1 Meeting", "Interview Debrief"}, {"Vendor sync", "Board prep"}},
        {"nothing in the category matches", "Agile", "kickoff", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One picker serves all rows, so both filters are set every time; otherwise a row would
        // inherit a value from the one before.
        picker.setSelectedCategoryText(c.category);
        picker.setSearchText(c.search);
        EXPECT_EQ(names(picker.filteredBuiltInTemplates()), c.builtIn);
        EXPECT_EQ(customNames(picker), c.custom);
        // True only when both grids are empty, as in the "icebreaker" and "kickoff" rows. A hit in
        // either grid is enough to make it false.
        EXPECT_EQ(picker.hasNoMatches(), c.builtIn.isEmpty() && c.custom.isEmpty());
    }

    // Deleting: at once, and with the last one the "Yours" row goes.
    picker.setSearchText(QString());
    // Attached after the search is cleared, so only signals from the deletions are counted.
    QSignalSpy count(&picker, &MacMeetingTemplatePickerViewModel::customTemplateCountChanged);
    // A copy: each deletion replaces the picker's list.
    const auto saved = picker.customTemplates()->records();
    for (const auto& record : saved)
        picker.deleteCustomTemplate(uuidText(record->id()));
    EXPECT_EQ(picker.customTemplateCount(), 0);
    // A lower bound: each of the two deletions must announce a new count, and extra signals are
    // tolerated.
    EXPECT_GE(count.count(), 2);
    // Asks the store itself, which shows that the records are gone and not merely filtered out of
    // the picker.
    EXPECT_EQ(fixture.context().fetchCount<CustomMeetingTemplate>(), 0);
    EXPECT_FALSE(picker.hasFilteredCustomTemplates());
}

// One picker makes three meetings in a row, and the spy collects the id of each as the signal's
// first argument. Later steps therefore read created.last() instead of a fixed position.
TEST(MeetingTemplatePicker, ConfirmationAndTheMeetingATemplateMakes)
{
    Fixture fixture;
    const QDateTime now(QDate(2025, 6, 3), QTime(14, 0), QTimeZone::utc());
    // Start and end times are compared exactly, so the clock has to be fixed before any meeting is
    // made.
    Dates::setNowForTesting(now);
    MacMeetingTemplatePickerViewModel picker;
    QSignalSpy created(&picker, &MacMeetingTemplatePickerViewModel::created);

    // "Blank Meeting": no title, so nothing can be created yet, and no agenda preview.
    picker.useTemplate(QStringLiteral("blank"));
    EXPECT_TRUE(picker.hasPendingTemplate());
    EXPECT_EQ(picker.meetingTitle(), QString());
    EXPECT_FALSE(picker.canCreateMeeting());
    EXPECT_TRUE(picker.pendingTemplate().value().agendaItems.isEmpty());
    // createMeeting() checks the title itself and does not rely on the caller asking
    // canCreateMeeting(). The refused call also leaves the template pending, since the title set
    // below is enough to finish without choosing it again.
    picker.createMeeting();
    EXPECT_EQ(created.count(), 0);
    picker.setMeetingTitle(QStringLiteral(" \t "));
    EXPECT_FALSE(picker.canCreateMeeting());
    picker.setMeetingTitle(QStringLiteral("\t Quick chat  "));
    picker.createMeeting();
    ASSERT_EQ(created.count(), 1);
    EXPECT_FALSE(picker.hasPendingTemplate());
    auto blank = fixture.meeting(created[0][0].toString());
    ASSERT_TRUE(blank);
    // createMeeting() saves on its own; the caller has nothing left to commit.
    EXPECT_FALSE(fixture.context().hasChanges());
    EXPECT_EQ(blank->title(), QStringLiteral("Quick chat"));
    // With no agenda the notes stay wholly empty, without even the "## Agenda" and "## Notes"
    // headings.
    EXPECT_TRUE(blank->notes().isEmpty());
    EXPECT_TRUE(blank->keyTopics().isEmpty());
    EXPECT_TRUE(blank->participantsString().isEmpty());
    EXPECT_EQ(blank->statusRaw(), QStringLiteral("scheduled"));
    EXPECT_EQ(blank->startTime(), now);
    // The blank template lasts 30 minutes, so a 14:00 start ends at 14:30.
    EXPECT_EQ(blank->endTime(), now.addSecs(30 * 60));

    // "1:1 Meeting": seven agenda items, four previewed and "+ 3 more".
    picker.useTemplate(QStringLiteral("one_on_one"));
    EXPECT_EQ(picker.meetingTitle(), QStringLiteral("1:1 Meeting"));
    const QVariantMap pending = picker.pendingTemplateValues();
    EXPECT_EQ(pending.value("agendaPreview").toStringList(),
              (QStringList{"1. How are you doing? (Personal check-in)", "2. What's going well?", "3. What challenges are you facing?",
                           "4. Career development discussion"}));
    EXPECT_EQ(pending.value("moreAgendaText").toString(), QStringLiteral("+ 3 more"));
    // Cancel keeps the typed title; the next use sets it anew.
    picker.setMeetingTitle(QStringLiteral("Typed"));
    picker.cancelPendingTemplate();
    EXPECT_FALSE(picker.hasPendingTemplate());
    EXPECT_EQ(picker.meetingTitle(), QStringLiteral("Typed"));
    picker.useTemplate(QStringLiteral("one_on_one"));
    picker.createMeeting();
    auto oneOnOne = fixture.meeting(created.last()[0].toString());
    ASSERT_TRUE(oneOnOne);
    // The notes hold the full numbered agenda, not the four previewed items, followed by an empty
    // notes section. The exact blank lines matter to both checks.
    EXPECT_TRUE(oneOnOne->notes().startsWith(QStringLiteral("## Agenda\n\n1. How are you doing? (Personal check-in)\n")));
    EXPECT_TRUE(oneOnOne->notes().endsWith(QStringLiteral("7. Priorities for next week\n\n## Notes\n\n")));
    EXPECT_EQ(oneOnOne->participants(), (QStringList{"Manager", "Direct Report"}));
    ASSERT_EQ(oneOnOne->keyTopics().size(), 4);
    EXPECT_EQ(oneOnOne->keyTopics()[0].title, QStringLiteral("Career Growth"));

    // A custom template: its name as it is, even "Blank Meeting"; no participants; 0 minutes
    // ends where it starts.
    auto custom = fixture.addTemplate(QStringLiteral("Blank Meeting"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")},
                                      {}, 0);
    // Custom templates are looked up by their id, and this one was stored after the picker was
    // built, so the lookup must also find later additions.
    picker.useCustomTemplate(uuidText(custom->id()));
    EXPECT_EQ(picker.meetingTitle(), QStringLiteral("Blank Meeting"));
    // Four items is the boundary: all are previewed and nothing remains for a "more" text.
    EXPECT_EQ(picker.pendingTemplateValues().value("agendaPreview").toStringList().size(), 4);
    EXPECT_EQ(picker.pendingTemplateValues().value("moreAgendaText").toString(), QString());
    // The pending id carries a "custom_" prefix, whereas useCustomTemplate() takes the bare id.
    EXPECT_EQ(picker.pendingTemplateValues().value("id").toString(), QStringLiteral("custom_") + uuidText(custom->id()));
    picker.createMeeting();
    auto fromCustom = fixture.meeting(created.last()[0].toString());
    ASSERT_TRUE(fromCustom);
    EXPECT_EQ(fromCustom->startTime(), fromCustom->endTime());
    EXPECT_TRUE(fromCustom->participantsString().isEmpty());

    // The fraction is dropped, not rounded: 44.9 gives 44.
    EXPECT_EQ(MacMeetingTemplatePickerViewModel::minutesText(44.9), QStringLiteral("44 min"));
    EXPECT_EQ(MacMeetingTemplatePickerViewModel::minutesText(0), QStringLiteral("0 min"));
    EXPECT_EQ(MacMeetingTemplatePickerViewModel::agendaCountText(0), QString());
    EXPECT_EQ(MacMeetingTemplatePickerViewModel::agendaCountText(1), QStringLiteral("1 item"));
    EXPECT_EQ(MacMeetingTemplatePickerViewModel::agendaCountText(7), QStringLiteral("7 items"));
}

TEST(CustomTemplateEditor, OneItemPerLine)
{
    struct Case {
        const char* name;
        QString text;
        QStringList items;
    };
    // Text is split at line breaks, each piece is trimmed and blank pieces are dropped: "Intro\n\n
    // Wrap up \n" leaves two items. The literals after \x0B and \x0C are split because a hex
    // escape takes in every hex digit that follows, so an adjoining "e" or "f" would become part
    // of the character.
    const Case cases[] = {
        {"empty lines and spaces", QStringLiteral("Intro\n\n  Wrap up \n"), {"Intro", "Wrap up"}},
        {"carriage return and line feed", QStringLiteral("a\r\nb\r\n"), {"a", "b"}},
        {"a line of spaces", QStringLiteral("a\n \t \nb"), {"a", "b"}},
        {"repeats stay", QStringLiteral("a\na"), {"a", "a"}},
        {"other line breaks", QStringLiteral("a\u2028b\u0085c\u2029d\x0B" "e\x0C" "f"), {"a", "b", "c", "d", "e", "f"}},
        {"no-break space is a space", QStringLiteral("\u00A0a\u00A0"), {"a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MacCustomTemplateEditorViewModel::itemsFromLines(c.text), c.items);
    }
}

TEST(CustomTemplateEditor, NewTemplateFromANameOnly)
{
    Fixture fixture;
    const QDateTime now(QDate(2025, 6, 3), QTime(14, 0), QTimeZone::utc());
    Dates::setNowForTesting(now);
    MacCustomTemplateEditorViewModel editor;
    QSignalSpy dismissed(&editor, &MacCustomTemplateEditorViewModel::dismissed);
    EXPECT_EQ(editor.title(), QStringLiteral("New Custom Template"));
    // Without a template id, loading leaves the defaults of a new template in place, which the
    // saved record shows below.
    editor.loadTemplate();
    for (const char* blank : {"", "  \t "}) {
        editor.setName(QString::fromUtf8(blank));
        EXPECT_FALSE(editor.canSave());
        // With a blank name save() does nothing: it neither stores a record nor dismisses the
        // editor.
        editor.save();
    }
    EXPECT_EQ(dismissed.count(), 0);
    EXPECT_EQ(fixture.context().fetchCount<CustomMeetingTemplate>(), 0);

    editor.setName(QStringLiteral("  Design crit  "));
    EXPECT_TRUE(editor.canSave());
    editor.save();
    EXPECT_EQ(dismissed.count(), 1);
    const auto records = fixture.context().fetch<CustomMeetingTemplate>();
    ASSERT_EQ(records.size(), 1);
    const auto& record = *records.front();
    EXPECT_EQ(record.name(), QStringLiteral("Design crit"));
    EXPECT_EQ(record.templateDescription(), QString());
    EXPECT_EQ(record.iconName(), QStringLiteral("doc.text"));
    EXPECT_EQ(record.colorHex(), QStringLiteral("007AFF"));
    EXPECT_EQ(record.suggestedDuration(), 30);
    EXPECT_TRUE(record.agendaItems().isEmpty());
    EXPECT_TRUE(record.suggestedTopics().isEmpty());
    // A new record gets the same instant for both times; only later edits move updatedAt.
    EXPECT_EQ(record.createdAt(), now);
    EXPECT_EQ(record.updatedAt(), now);
}

TEST(CustomTemplateEditor, EditingKeepsIdentityAndCancelWritesNothing)
{
    Fixture fixture;
    // The 33 minutes and the item containing a line break are values that the stepper and the
    // one-per-line text would not produce themselves, which tests how the editor carries them
    // through.
    auto record = fixture.addTemplate(QStringLiteral("Weekly"), {QStringLiteral("Wins"), QStringLiteral("Two\nlines")},
                                      {QStringLiteral("Hiring")}, 33);
    record->setIconName(QStringLiteral("bolt.fill"));
    // addTemplate() has already saved, so the icon change needs its own save; left pending, it
    // would make the hasChanges() check after cancel fail.
    fixture.context().save();
    const QUuid id = record->id();
    const QDateTime created = record->createdAt();
    const QDateTime updated = record->updatedAt();

    {
        MacCustomTemplateEditorViewModel editor;
        // The id has to be set before loadTemplate(), which fills the fields from that record.
        editor.setTemplateID(uuidText(id));
        EXPECT_EQ(editor.title(), QStringLiteral("Edit Template"));
        editor.loadTemplate();
        EXPECT_EQ(editor.name(), QStringLiteral("Weekly"));
        // An item with a line break shows on two lines.
        EXPECT_EQ(editor.agendaText(), QStringLiteral("Wins\nTwo\nlines"));
        EXPECT_EQ(editor.topicsText(), QStringLiteral("Hiring"));
        EXPECT_EQ(editor.durationLabel(), QStringLiteral("Suggested duration: 33 min"));
        // The stored icon is not among the editor's choices, so no position is selected, yet the
        // name itself is kept.
        EXPECT_EQ(editor.iconIndex(), -1);
        editor.setName(QStringLiteral("Changed"));
        editor.cancel();
    }
    EXPECT_EQ(record->name(), QStringLiteral("Weekly"));
    EXPECT_EQ(record->updatedAt(), updated);
    EXPECT_FALSE(fixture.context().hasChanges());

    // Moves the clock two minutes past the old change time, so a renewed updatedAt can be told
    // apart from an untouched one.
    Dates::setNowForTesting(updated.addSecs(120));
    MacCustomTemplateEditorViewModel editor;
    editor.setTemplateID(uuidText(id));
    editor.loadTemplate();
    editor.setTemplateDescription(QStringLiteral("  spaced  "));
    editor.save();
    const auto saved = fixture.context().fetch<CustomMeetingTemplate>();
    // Still one record: saving changes the existing template and does not add a second.
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0]->id(), id);
    EXPECT_EQ(saved[0]->createdAt(), created);
    EXPECT_EQ(saved[0]->updatedAt(), updated.addSecs(120));
    // The agenda is joined to text and split again on saving, so "Two\nlines" comes back as two
    // items, and two items become three.
    EXPECT_EQ(saved[0]->agendaItems(), (QStringList{"Wins", "Two", "lines"}));
    // Unlike the name, the description is stored without trimming.
    EXPECT_EQ(saved[0]->templateDescription(), QStringLiteral("  spaced  "));
    // Values outside the choices and off the stepper's steps stay as they are.
    EXPECT_EQ(saved[0]->iconName(), QStringLiteral("bolt.fill"));
    EXPECT_EQ(saved[0]->suggestedDuration(), 33);
}

TEST(CustomTemplateEditor, StepperStaysWithinItsRange)
{
    Fixture fixture;
    MacCustomTemplateEditorViewModel editor;
    struct Case {
        int from;
        bool up;
        int to;
    };
    // Steps are 5 minutes within 5 to 480 and do not snap to multiples: 33 goes to 38. A step past
    // a limit stops there, so 478 gives 480 and 7 gives 5. A value already outside is not pulled
    // back by a step away from the range: 500 up stays 500 and 2 down stays 2, while 500 down
    // lands on 480.
    const Case cases[] = {{30, true, 35}, {33, true, 38}, {478, true, 480}, {480, true, 480}, {500, true, 500},
                          {5, false, 5},  {7, false, 5},   {2, false, 2},    {500, false, 480}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        // Setting a duration directly applies no limits, which is how 2 and 500 can be starting
        // points.
        editor.setDuration(c.from);
        if (c.up)
            editor.incrementDuration();
        else
            editor.decrementDuration();
        EXPECT_EQ(editor.duration(), c.to);
    }
    // Choices are made by position, but what the editor holds is the icon name or colour text
    // itself.
    editor.chooseIcon(3);
    EXPECT_EQ(editor.iconName(), QStringLiteral("lightbulb.fill"));
    editor.chooseColor(10);
    EXPECT_EQ(editor.colorHex(), QStringLiteral("8E8E93"));
    EXPECT_EQ(editor.iconOptions().size(), 24);
    EXPECT_EQ(editor.colorOptions().size(), 11);
}
