// The attendee editor of the Attendees tab over a real store: adding, renaming (with the e-mail
// map, speaker labels and contacts following), addresses written while typing and carried to the
// contact and other meetings a pause after the last keystroke or when the tab goes away, address-book suggestions from a vCard file,
// the speaker-label mapping, and showing the tab records the meeting on its contacts only once.

#include "MeetingDetailFixture.h"

#include "models/Contact.h"
#include "models/MeetingValueRecords.h"
#include "models/PersonText.h"
#include "platform/ColorHex.h"
#include "platform/Dates.h"
#include "store/ContactService.h"
#include "views/analytics/AnalyticsFigures.h"
#include "views/meetingdetail/MacAttendeesTabViewModel.h"
#include "views/meetings/MeetingRowPresentation.h"
#include "views/people/PeopleFormatting.h"
#include "views/today/UpcomingPrep.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tanvo;

namespace {

// Runs every editor test against its own store. ContactService::shared() is one object for the
// whole process, so its address-book sources and model context have to be set back around each
// test, or one test's state would reach the next.
class AttendeesEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture = std::make_unique<test::MeetingDetailFixture>(false);
        // With no sources the address book has nothing to suggest; a test that needs suggestions
        // sets its own before calling show().
        ContactService::shared().addressBook().setSources({});
    }
    void TearDown() override
    {
        // The order matters. Destroying the editor carries a pending address to the contact and
        // the other meetings, so the view model and the store must still exist. The shared service
        // outlives the fixture, so it lets go of the context before the fixture is destroyed.
        editor.reset();
        detail.reset();
        ContactService::shared().setModelContext(nullptr);
        ContactService::shared().addressBook().setSources({});
        fixture.reset();
    }

    // A saved meeting with these participants and transcript, shown in the editor.
    std::shared_ptr<Meeting> show(const QString& participants, const QString& transcript = {})
    {
        auto record = fixture->meeting(QStringLiteral("Design review"), transcript);
        record->setParticipantsString(participants);
        fixture->context().save();
        // The participants are saved before the view model is built. The editor is given only a
        // raw pointer to it, so detail has to outlive editor.
        detail = fixture->viewModel(*record);
        editor = std::make_unique<MacAttendeesTabViewModel>();
        editor->setDetail(detail.get());
        // appear() is the step that records the meeting on its contacts, so after show() the
        // contacts of the listed people can be looked up.
        editor->appear();
        // Returns the meeting the view model works on, so that tests check the object the editor
        // writes to.
        return detail->meeting();
    }

    // A second meeting in the same store that the editor never shows. Tests read it to see whether
    // an address reached beyond the meeting being edited.
    std::shared_ptr<Meeting> otherMeeting(const QString& participants)
    {
        auto record = fixture->meeting(QStringLiteral("Other"));
        record->setParticipantsString(participants);
        fixture->context().save();
        return record;
    }

    // Looks the contact up anew at each call and gives null when there is none, which is how tests
    // check that a contact is missing.
    std::shared_ptr<Contact> contact(const QString& name)
    {
        return ContactService::shared().findContactByName(name, &fixture->context());
    }

    // Reads one role of the attendee rows, top to bottom. A row without a value gives an empty
    // string, so the result has one entry for each row.
    QStringList rowValues(const QString& role) const
    {
        QStringList values;
        for (const QVariant& value : editor->attendees()->column(role))
            values.append(value.toString());
        return values;
    }

    // Members are destroyed in reverse order of declaration, so this order also takes the editor
    // down first and the store last.
    std::unique_ptr<test::MeetingDetailFixture> fixture;
    std::unique_ptr<MacMeetingDetailViewModel> detail;
    std::unique_ptr<MacAttendeesTabViewModel> editor;
};

}  // namespace

TEST(AttendeeLooks, InitialsAndAvatarColours)
{
    // The initials come from the first two words, not the first and last: "Ada Grace Lovelace"
    // gives AG, not AL. Extra spaces are skipped, but a tab does not part words, so
    // "ada\tlovelace" counts as one. An empty name gives a question mark.
    const std::pair<const char*, const char*> cases[] = {
        {"Ada Grace Lovelace", "AG"}, {"ada", "A"}, {"  ada   lovelace", "AL"}, {"élodie martin", "ÉM"}, {"ada\tlovelace", "A"}, {"", "?"},
    };
    for (const auto& [name, initials] : cases)
        EXPECT_EQ(MacAttendeesTabViewModel::attendeeInitials(QString::fromUtf8(name)), QString::fromUtf8(initials)) << name;
}

// One person has one avatar colour: the attendee row, the meeting row's participant, Today's
// chips, the analytics collaborator and the contact of that name draw it alike, and the colour
// is the same in every run (Qt's own string hash is seeded per process, so a fixed value is
// checked too: "ab" is 97 × 31 + 98 = 3105, index 0).
TEST(AttendeeLooks, APersonHasOneAvatarColourInEveryView)
{
    // The names include one with a non-ASCII letter and one that is empty, since the views must
    // agree on those too.
    for (const QString name : {QStringLiteral("Ann Lee"), QStringLiteral("Björn Lindqvist"), QStringLiteral("Bo"), QString()}) {
        SCOPED_TRACE(name.toStdString());
        const QString colour = MacAttendeesTabViewModel::avatarColor(name);
        EXPECT_EQ(MeetingRowPresentation::avatarColorHex(name), colour);
        EXPECT_EQ(today::avatarColors(name).first, colour);
        EXPECT_EQ(avatarColor(name), colour);
        // A contact carries a colour index rather than a hex string, so its colour is compared
        // after PeopleFormatting has turned the index into a colour.
        const auto contact = Contact::create(name, {}, {}, {}, QStringLiteral("manual"));
        EXPECT_EQ(PeopleFormatting::contactAvatarColor(int(contact->avatarColorIndex())), colorFromHex(colour));
        // Upper-casing also changes the ö of Björn, so ignoring case has to work beyond ASCII
        // letters.
        EXPECT_EQ(MacAttendeesTabViewModel::avatarColor(name.toUpper() + QStringLiteral("  ")), colour) << "case and spaces aside";
    }
    EXPECT_EQ(PersonText::avatarColorIndex(QStringLiteral("ab")), 0);
    // Ties index 0 to a fixed hex value. If the palette were reordered, the views could still
    // agree with each other, and only this check would notice.
    EXPECT_EQ(MacAttendeesTabViewModel::avatarColor(QStringLiteral("ab")), QStringLiteral("EC4899"));
}

TEST_F(AttendeesEditorTest, ShowingTheTabRecordsTheMeetingOnItsContactsOnce)
{
    const auto meeting = show(QStringLiteral("Ann, Bo"));
    ASSERT_TRUE(contact(QStringLiteral("Ann")));
    ASSERT_TRUE(contact(QStringLiteral("Bo")));
    // The contact was made by showing the tab and already carries the time of a meeting.
    EXPECT_TRUE(contact(QStringLiteral("Ann"))->lastMeetingAt());
    // The user removes a contact; showing the tab again does not record the meeting anew.
    fixture->context().remove(contact(QStringLiteral("Bo")));
    // Saved before the tab is shown again, so that appear() meets a store in which the contact is
    // really gone.
    fixture->context().save();
    editor->appear();
    editor->appear();
    EXPECT_FALSE(contact(QStringLiteral("Bo")));
    // The rows come from the meeting's participants, not from the contacts, so Bo keeps a row
    // after the contact is removed.
    EXPECT_EQ(rowValues(QStringLiteral("name")), (QStringList{QStringLiteral("Ann"), QStringLiteral("Bo")}));
    EXPECT_EQ(rowValues(QStringLiteral("subtitle")), (QStringList{QStringLiteral("No email on file"), QStringLiteral("No email on file")}));
    EXPECT_FALSE(editor->showsEmailSummary());
}

TEST_F(AttendeesEditorTest, AddsAttendeesWithAndWithoutAddresses)
{
    const auto meeting = show(QStringLiteral("Ann,Bo"));
    const auto other = otherMeeting(QStringLiteral("Cy"));

    // A name of only spaces and tabs counts as empty. addAttendee() is called regardless, to show
    // that it refuses by itself and does not rely on the caller asking canAdd() first.
    editor->setNewAttendeeName(QStringLiteral(" \t "));
    EXPECT_FALSE(editor->canAdd());
    editor->addAttendee();
    EXPECT_EQ(meeting->participantsString(), QStringLiteral("Ann,Bo"));

    // Blanks around both the name and the address are dropped before they are stored, so the map
    // key is "Cy" and matches the participant list.
    editor->setNewAttendeeName(QStringLiteral(" Cy "));
    editor->setNewAttendeeEmail(QStringLiteral(" cy@x.io "));
    ASSERT_TRUE(editor->canAdd());
    editor->addAttendee();
    EXPECT_EQ(meeting->participantsString(), QStringLiteral("Ann,Bo,Cy"));
    EXPECT_EQ(meeting->attendeeEmails().value(QStringLiteral("Cy")), QStringLiteral("cy@x.io"));
    // An address given while adding reaches the other meeting and the contact at once, without the
    // pause that applies to typing in a row.
    EXPECT_EQ(other->attendeeEmails().value(QStringLiteral("Cy")), QStringLiteral("cy@x.io"));
    EXPECT_EQ(contact(QStringLiteral("Cy"))->email(), QStringLiteral("cy@x.io"));
    EXPECT_TRUE(editor->newAttendeeName().isEmpty());
    EXPECT_TRUE(editor->newAttendeeEmail().isEmpty());
    // Only Cy has an address among the three attendees; the count rises to two when Ann is given
    // one below.
    EXPECT_EQ(editor->emailSummaryText(), QStringLiteral("1 of 3 have emails"));

    // A name already listed is not added again; its address is replaced.
    editor->setNewAttendeeName(QStringLiteral("Ann"));
    editor->setNewAttendeeEmail(QStringLiteral("ann@x.io"));
    editor->addAttendee();
    EXPECT_EQ(meeting->participantsString(), QStringLiteral("Ann,Bo,Cy"));
    EXPECT_EQ(editor->emailSummaryText(), QStringLiteral("2 of 3 have emails"));

    editor->copyAllEmails();
    // Ann comes first although her address was entered last, and Bo, who has none, leaves no gap
    // in the copied text.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ann@x.io, cy@x.io"));
}

TEST_F(AttendeesEditorTest, RenameIsValidatedAndReKeysEverything)
{
    const QString transcript = QStringLiteral("Speaker 1: hi\nSpeaker 2: hello");
    // The list holds a blank before a comma and Ann twice on purpose: the blank shows whether the
    // list was rewritten, the second Ann whether a rename touches more than one entry.
    const auto meeting = show(QStringLiteral("Ann , Bo,Ann"), transcript);
    meeting->setAttendeeEmail(QStringLiteral("ann@x.io"), QStringLiteral("Ann"));
    meeting->setSpeakerLabels({{QStringLiteral("Speaker 1"), QStringLiteral("Ann")}, {QStringLiteral("Speaker 2"), QStringLiteral("Bo")}});
    fixture->context().save();
    // Taken after the setup is saved, so a later difference can only come from the editor.
    const QDateTime stamped = meeting->updatedAt();

    struct Refusal {
        const char* draft;
        const char* error;
    };
    // The draft is compared with blanks trimmed and case ignored, so " bo " collides with Bo and
    // three spaces count as empty.
    const Refusal refusals[] = {{"   ", "Name can't be empty"}, {"ann", "Already in attendees"}, {" bo ", "Already in attendees"}};
    for (const Refusal& refusal : refusals) {
        editor->beginRename(QStringLiteral("Ann"));
        editor->setRenameDraft(QString::fromUtf8(refusal.draft));
        editor->commitRename(QStringLiteral("Ann"));
        EXPECT_EQ(editor->renameError(), QString::fromUtf8(refusal.error)) << refusal.draft;
        // A refused rename stays open with the draft exactly as typed, blanks included, so the
        // user can correct it.
        EXPECT_TRUE(editor->isRenaming());
        EXPECT_EQ(editor->renameDraft(), QString::fromUtf8(refusal.draft));
    }
    // The unchanged name closes rename mode and writes nothing.
    editor->beginRename(QStringLiteral("Ann"));
    // Beginning again clears the error that the last refusal left behind.
    EXPECT_TRUE(editor->renameError().isEmpty());
    // Rename mode is matched by name, not by row, so both Ann rows report it.
    EXPECT_EQ(editor->attendees()->column(QStringLiteral("isRenaming")), (QVariantList{true, false, true}));
    editor->commitRename(QStringLiteral("Ann"));
    EXPECT_FALSE(editor->isRenaming());
    EXPECT_EQ(editor->attendees()->column(QStringLiteral("isRenaming")), (QVariantList{false, false, false}));
    // Ann is in the list twice, yet committing the unchanged name is not refused as a duplicate:
    // it ends the mode without a write, and the list keeps its odd blank.
    EXPECT_EQ(meeting->updatedAt(), stamped);
    EXPECT_EQ(meeting->participantsString(), QStringLiteral("Ann , Bo,Ann"));

    editor->beginRename(QStringLiteral("Ann"));
    editor->setRenameDraft(QStringLiteral(" Anna "));
    editor->commitRename(QStringLiteral("Ann"));
    EXPECT_FALSE(editor->isRenaming());
    // Only the first occurrence, the list written back without blanks.
    EXPECT_EQ(meeting->participantsString(), QStringLiteral("Anna,Bo,Ann"));
    // The address moves to the new key. The Ann still in the list is left without one.
    EXPECT_EQ(meeting->attendeeEmails(), (TextMap{{QStringLiteral("Anna"), QStringLiteral("ann@x.io")}}));
    EXPECT_EQ(meeting->speakerLabels(),
              (TextMap{{QStringLiteral("Speaker 1"), QStringLiteral("Anna")}, {QStringLiteral("Speaker 2"), QStringLiteral("Bo")}}));
    // The stored transcript keeps its "Speaker 1" labels. Names are put in when it is read through
    // transcriptWithSpeakerNames(), so a rename only has to change the label map.
    EXPECT_EQ(meeting->transcript(), transcript);
    EXPECT_EQ(meeting->transcriptWithSpeakerNames(), QStringLiteral("Anna: hi\nBo: hello"));
    EXPECT_TRUE(contact(QStringLiteral("Anna")));
    // Renaming gives the new name a contact but does not remove the one under the old name.
    EXPECT_TRUE(contact(QStringLiteral("Ann")));
    EXPECT_GT(meeting->updatedAt(), stamped);
    EXPECT_EQ(rowValues(QStringLiteral("subtitle")).first(), QStringLiteral("ann@x.io"));
}

TEST_F(AttendeesEditorTest, HighlightsQuoteSpeakersUnderTheirNewNames)
{
    // One label is plain and the other is wrapped in Markdown bold, so both forms of a quote's
    // opening label are covered.
    const auto meeting = show(QStringLiteral("Ann,Bo"), QStringLiteral("Speaker A: we ship Friday\n**Speaker B:** fine"));
    const auto highlight = [](double at, const char* text) {
        MeetingHighlight made;
        made.id = QUuid::createUuid();
        made.timestamp = at;
        made.text = QString::fromUtf8(text);
        made.highlightType = MeetingHighlight::HighlightType::decision;
        made.createdAt = Dates::now();
        return made;
    };
    meeting->setHighlights({highlight(4, "Speaker A: we ship Friday"), highlight(9, "**Speaker B:** fine, Speaker A agreed")});
    fixture->context().save();
    // Reads the column anew at each call, so it can be used after every change to see what the
    // timeline shows then.
    const auto shownTexts = [&] { return detail->highlightsTab()->highlights()->column(QStringLiteral("text")); };
    EXPECT_EQ(shownTexts(), (QVariantList{QStringLiteral("Speaker A: we ship Friday"), QStringLiteral("**Speaker B:** fine, Speaker A agreed")}));

    // A label given a name, then the attendee behind it renamed: the timeline follows both,
    // and the stored highlights stay as they were taken.
    editor->setSpeakerName(QStringLiteral("Speaker A"), QStringLiteral("Ann"));
    editor->setSpeakerName(QStringLiteral("Speaker B"), QStringLiteral("Bo"));
    // Only the label that opens a quote is replaced, and its bold marks are kept. "Speaker A
    // agreed" inside the second quote stays as spoken.
    EXPECT_EQ(shownTexts(), (QVariantList{QStringLiteral("Ann: we ship Friday"), QStringLiteral("**Bo:** fine, Speaker A agreed")}));
    editor->beginRename(QStringLiteral("Ann"));
    editor->setRenameDraft(QStringLiteral("Ann Lee"));
    editor->commitRename(QStringLiteral("Ann"));
    // The rename changes the name stored for Speaker A from Ann to Ann Lee, and the shown text
    // follows from that.
    EXPECT_EQ(shownTexts().first(), QStringLiteral("Ann Lee: we ship Friday"));
    EXPECT_EQ(meeting->highlights().first().text, QStringLiteral("Speaker A: we ship Friday"));
}

TEST_F(AttendeesEditorTest, AnAddressSpreadsAPauseAfterTheLastKeystroke)
{
    const auto meeting = show(QStringLiteral("Ann"));
    const auto other = otherMeeting(QStringLiteral("ann"));
    const ContactService& contacts = ContactService::shared();

    // Each keystroke that changes the trimmed address is written to this meeting at once; the
    // contact and the other meeting wait for a pause, each keystroke starting it again.
    for (const QString typed : {QStringLiteral("a"), QStringLiteral("an"), QStringLiteral("ann@x")}) {
        editor->editEmail(QStringLiteral("Ann"), typed);
        EXPECT_EQ(meeting->attendeeEmails().value(QStringLiteral("Ann")), typed);
    }
    // The pending entry is found under "ann" although the row edited is "Ann", so it does not
    // depend on letter case.
    EXPECT_TRUE(contacts.hasPendingPropagation(QStringLiteral("ann")));
    EXPECT_TRUE(other->attendeeEmails().isEmpty());
    EXPECT_TRUE(contact(QStringLiteral("Ann"))->email().isEmpty());

    // No Return, no focus change: the pause alone carries the last address. The other meeting
    // lists the attendee in other letter case; the address goes under the edited name.
    ASSERT_TRUE(test::waitUntil([&] { return !contacts.hasPendingPropagation(QStringLiteral("ann")); }, 5000));
    EXPECT_EQ(other->attendeeEmails().value(QStringLiteral("Ann")), QStringLiteral("ann@x"));
    EXPECT_EQ(contact(QStringLiteral("Ann"))->email(), QStringLiteral("ann@x"));

    // A trailing blank writes nothing and schedules nothing.
    const QDateTime stamped = meeting->updatedAt();
    // Trimmed, the text equals the stored address, so there is no change to write and the meeting
    // keeps its time stamp.
    editor->editEmail(QStringLiteral("Ann"), QStringLiteral("ann@x "));
    EXPECT_EQ(meeting->updatedAt(), stamped);
    EXPECT_FALSE(contacts.hasPendingPropagation(QStringLiteral("ann")));

    // The tab goes away within the pause: the completed address, which replaces the one the
    // first propagation wrote, is carried at once.
    editor->editEmail(QStringLiteral("Ann"), QStringLiteral("ann@x.io"));
    // The other meeting still has the earlier address, which proves that the next step, and not
    // the pause, carries the new one.
    EXPECT_EQ(other->attendeeEmails().value(QStringLiteral("Ann")), QStringLiteral("ann@x"));
    // Destroying the editor stands for the tab going away.
    editor.reset();
    EXPECT_FALSE(contacts.hasPendingPropagation(QStringLiteral("ann")));
    EXPECT_EQ(other->attendeeEmails().value(QStringLiteral("Ann")), QStringLiteral("ann@x.io"));
    EXPECT_EQ(contact(QStringLiteral("Ann"))->email(), QStringLiteral("ann@x.io"));
    // The early propagation also saves, so nothing is left unsaved in the store.
    EXPECT_FALSE(fixture->context().hasChanges());

    // Clearing the field removes the entry at once.
    editor = std::make_unique<MacAttendeesTabViewModel>();
    editor->setDetail(detail.get());
    editor->appear();
    editor->editEmail(QStringLiteral("Ann"), QString());
    EXPECT_FALSE(meeting->attendeeEmails().contains(QStringLiteral("Ann")));
    EXPECT_EQ(rowValues(QStringLiteral("subtitle")), QStringList{QStringLiteral("No email on file")});
}

TEST_F(AttendeesEditorTest, SuggestionsFromTheAddressBookAreOfferedAndUsed)
{
    const QString folder = test::makeTemporaryFolder(QStringLiteral("vcards"));
    QFile card(folder + QStringLiteral("/people.vcf"));
    ASSERT_TRUE(card.open(QIODevice::WriteOnly));
    // Ann's card has an address and a company, Bo's has neither, and Cy has no card at all. This
    // gives the three cases that the suggestion column has to tell apart.
    card.write("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ann-1\r\nFN:Ann Lee\r\nN:Lee;Ann;;;\r\nEMAIL:ann@book.io\r\nORG:Acme\r\nEND:VCARD\r\n"
               "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:bo-1\r\nFN:Bo Ray\r\nN:Ray;Bo;;;\r\nEND:VCARD\r\n");
    // Closing writes out the buffered data before the address book reads the folder.
    card.close();
    ContactService::shared().addressBook().setSources({folder});

    const auto meeting = show(QStringLiteral("Ann Lee,Bo Ray,Cy"));
    // Suggestions load asynchronously after the tab appears, so the columns are read only once
    // loading has ended.
    ASSERT_TRUE(test::waitUntil([&] { return !editor->isLoadingSuggestions(); }));
    // Bo's card gives an empty suggestion just like Cy's missing one, because a card without an
    // address has nothing to offer here.
    EXPECT_EQ(rowValues(QStringLiteral("suggestionEmail")), (QStringList{QStringLiteral("ann@book.io"), QString(), QString()}));
    EXPECT_EQ(editor->attendees()->column(QStringLiteral("showsSuggestion")),
              (QVariantList{true, false, false}));

    editor->applySuggestion(QStringLiteral("Ann Lee"));
    EXPECT_EQ(meeting->attendeeEmails().value(QStringLiteral("Ann Lee")), QStringLiteral("ann@book.io"));
    // Using a suggestion fills in more than the address: the contact also takes the card's company
    // and its UID as identifier.
    EXPECT_EQ(contact(QStringLiteral("Ann Lee"))->company(), QStringLiteral("Acme"));
    EXPECT_EQ(contact(QStringLiteral("Ann Lee"))->contactStoreIdentifier(), QStringLiteral("ann-1"));
    // Once Ann has an address her row stops offering the suggestion, although the suggestion
    // itself stays loaded.
    EXPECT_EQ(editor->attendees()->column(QStringLiteral("showsSuggestion")), (QVariantList{false, false, false}));
    EXPECT_TRUE(editor->suggestions().contains(QStringLiteral("Ann Lee")));
}

TEST_F(AttendeesEditorTest, SpeakerLabelsMapToPeopleWithoutStampingTheMeeting)
{
    const auto meeting = show(QStringLiteral("bo,Ann"), QStringLiteral("Speaker 2: a\nSpeaker 10: b\nSpeaker 2: c"));
    meeting->setAssignees({MeetingAssignee{QUuid::createUuid(), QStringLiteral("Ann"), {}, std::nullopt},
                           MeetingAssignee{QUuid::createUuid(), QStringLiteral("Zed"), {}, std::nullopt}});
    fixture->context().save();
    editor->appear();

    EXPECT_TRUE(editor->showsSpeakerNames());
    // The entries are the participants and assignees together, each name once, behind a fixed
    // first entry. Capitals sort before small letters, so "bo" comes after "Zed".
    EXPECT_EQ(editor->speakerMenuEntries(),
              (QStringList{QStringLiteral("Unassigned"), QStringLiteral("Ann"), QStringLiteral("Zed"), QStringLiteral("bo")}));
    // Each label is listed once however often it speaks, and the order is that of text: "Speaker
    // 10" comes before "Speaker 2". The later column checks rely on this row order.
    EXPECT_EQ(editor->speakers()->column(QStringLiteral("label")), (QVariantList{QStringLiteral("Speaker 10"), QStringLiteral("Speaker 2")}));

    // The choices follow the people, whoever changes them: an assignee saved elsewhere, a rename
    // here.
    QSignalSpy changes(editor.get(), &MacAttendeesTabViewModel::changed);
    meeting->setAssignees({MeetingAssignee{QUuid::createUuid(), QStringLiteral("Ann"), {}, std::nullopt},
                           MeetingAssignee{QUuid::createUuid(), QStringLiteral("Amy"), {}, std::nullopt}});
    fixture->context().save();
    // One save leads to one signal, so the view is not refreshed several times for a single
    // change.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(editor->speakerMenuEntries(),
              (QStringList{QStringLiteral("Unassigned"), QStringLiteral("Amy"), QStringLiteral("Ann"), QStringLiteral("bo")}));
    editor->beginRename(QStringLiteral("bo"));
    editor->setRenameDraft(QStringLiteral("Bob"));
    editor->commitRename(QStringLiteral("bo"));
    EXPECT_EQ(editor->speakerMenuEntries(),
              (QStringList{QStringLiteral("Unassigned"), QStringLiteral("Amy"), QStringLiteral("Ann"), QStringLiteral("Bob")}));
    EXPECT_TRUE(editor->hasSpeakerChoices());
    // Puts the people back as they were, so that the index checks below start from a known menu:
    // Unassigned 0, Ann 1, Zed 2, bo 3.
    meeting->setAssignees({MeetingAssignee{QUuid::createUuid(), QStringLiteral("Ann"), {}, std::nullopt},
                           MeetingAssignee{QUuid::createUuid(), QStringLiteral("Zed"), {}, std::nullopt}});
    meeting->setParticipantsString(QStringLiteral("bo,Ann"));
    fixture->context().save();
    EXPECT_EQ(editor->speakerMenuEntries(),
              (QStringList{QStringLiteral("Unassigned"), QStringLiteral("Ann"), QStringLiteral("Zed"), QStringLiteral("bo")}));
    // Taken after the last save of the setup, so it isolates the effect of the speaker mapping.
    const QDateTime stamped = meeting->updatedAt();

    // Indexed for search before the names were given, the meeting is found under them after.
    ASSERT_FALSE(test::runToEnd(MeetingIntelligenceService::shared().indexMeeting(meeting)));
    ASSERT_TRUE(meeting->isIndexed());
    editor->setSpeakerName(QStringLiteral("Speaker 2"), QStringLiteral("Ann"));
    editor->setSpeakerName(QStringLiteral("Speaker 10"), QStringLiteral("Ann"));
    EXPECT_EQ(meeting->transcriptWithSpeakerNames(), QStringLiteral("Ann: a\nAnn: b\nAnn: c"));
    // The search index is brought up to date in the background after a name is set, so the test
    // waits until the stored document carries the name.
    ASSERT_TRUE(test::waitUntil([&] {
        const auto documents = VectorDBService::shared().allDocuments(meeting->vectorSourceID());
        return !documents.isEmpty() && documents.first().text.contains(QStringLiteral("Ann: a"));
    }));
    // Two labels may stand for the same person. Both rows point at entry 1, Ann, as entry 0 is
    // Unassigned.
    EXPECT_EQ(editor->speakers()->column(QStringLiteral("choiceIndex")), (QVariantList{1, 1}));
    EXPECT_EQ(meeting->updatedAt(), stamped);

    editor->clearSpeaker(QStringLiteral("Speaker 10"));
    EXPECT_EQ(meeting->speakerLabels(), (TextMap{{QStringLiteral("Speaker 2"), QStringLiteral("Ann")}}));
    // An empty name removes the mapping, the same result as clearSpeaker().
    editor->setSpeakerName(QStringLiteral("Speaker 2"), QString());
    EXPECT_TRUE(meeting->speakerLabels().isEmpty());

    // A stored name no longer offered stays mapped and matches no entry.
    meeting->setSpeakerLabel(QStringLiteral("Gone"), QStringLiteral("Speaker 2"));
    fixture->context().save();
    EXPECT_EQ(editor->speakers()->column(QStringLiteral("isMapped")), (QVariantList{false, true}));
    // Speaker 10 has no mapping and gets 0, the Unassigned entry. Speaker 2 is mapped to a name
    // outside the menu and gets -1, so a lost name can be told from no name.
    EXPECT_EQ(editor->speakers()->column(QStringLiteral("choiceIndex")), (QVariantList{0, -1}));
}

TEST_F(AttendeesEditorTest, WithoutLabelsOrPeopleTheMappingHasNothingToOffer)
{
    // "You" is a speaker in the transcript but not a label to be mapped, so with no participants
    // either, both halves of the mapping are empty.
    show(QString(), QStringLiteral("**You:** hello"));
    EXPECT_FALSE(editor->hasAttendees());
    EXPECT_FALSE(editor->showsSpeakerNames());
    EXPECT_EQ(editor->speakerMenuEntries(), QStringList{QStringLiteral("Unassigned")});
    // The fixed Unassigned entry does not count as a choice.
    EXPECT_FALSE(editor->hasSpeakerChoices());
}
