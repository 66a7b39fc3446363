// The co-pilot service over the real model service (scripted engine), a real store and vector
// store, with a live transcript fed turn by turn: following a recording, marks into highlights,
// persona choice, suggestions, live action items, fact checks and questions.

#include "CopilotTestSupport.h"

#include "integrations/copilot/CopilotText.h"
#include "models/Client.h"
#include "models/Contact.h"
#include "models/CustomPersona.h"
#include "models/Project.h"
#include "platform/Dates.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace tanvo;
using tanvo::test::CopilotFixture;
using tanvo::test::run;

namespace {

// The system prompt of a recorded call. An empty conversation gives an empty text, so a test fails
// on its comparison instead of reading past the end.
QString systemOf(const QList<LMMessage>& conversation)
{
    return conversation.isEmpty() ? QString() : conversation.first().content;
}

// The user message stands second, after the system prompt; a shorter conversation gives an empty
// text.
QString userOf(const QList<LMMessage>& conversation)
{
    return conversation.size() < 2 ? QString() : conversation.at(1).content;
}

}  // namespace

// --- Following a recording --------------------------------------------------------------------

TEST(CopilotLifecycle, MarksBecomeHighlightsSortedByTimeWhenTheRecordingStops)
{
    CopilotFixture fixture;
    auto meeting = fixture.followNewMeeting();
    MeetingHighlight existing;
    existing.id = QUuid::createUuid();
    // Lies between the marks at 3 and 12.5 seconds, so the marks have to be sorted in among the
    // stored highlights and not just appended.
    existing.timestamp = 7;
    existing.text = QStringLiteral("Already there");
    existing.createdAt = Dates::now();
    meeting->setHighlights({existing});
    EXPECT_TRUE(fixture.copilot->isRefreshTimerActive());

    // A mark takes its time from the capture. The marks are set out of order, 12.5 before 3, so
    // that sorting shows.
    fixture.capture.seconds = 12.5;
    // Without a label the highlight gets the text "Bookmarked moment" when the recording stops.
    // The label of a single space further down is not empty and stays as it is.
    fixture.copilot->addMark(QString());
    fixture.capture.seconds = 3.0;
    fixture.copilot->addMark(QStringLiteral("Budget"));
    fixture.capture.seconds = 20;
    fixture.copilot->addMark(QStringLiteral(" "));
    ASSERT_EQ(fixture.copilot->marks().size(), 3);
    // Fractions of a second are cut off: 12.5 becomes 0:12.
    EXPECT_EQ(fixture.copilot->marks().first().timeLabel(), QStringLiteral("0:12"));

    fixture.copilot->finishRecording(meeting->id(), &fixture.models.context());

    const auto highlights = meeting->highlights();
    // The three marks and the stored highlight, in the order 3, 7, 12.5 and 20 seconds.
    ASSERT_EQ(highlights.size(), 4);
    EXPECT_EQ(highlights[0].text, QStringLiteral("Budget"));
    EXPECT_EQ(highlights[1].text, QStringLiteral("Already there"));
    EXPECT_EQ(highlights[2].text, QStringLiteral("Bookmarked moment"));
    EXPECT_EQ(highlights[3].text, QStringLiteral(" "));
    EXPECT_EQ(highlights[2].highlightType, MeetingHighlight::HighlightType::important);
    EXPECT_TRUE(highlights[2].note.isEmpty());
    // Finishing saves the context itself, so no change is left for the caller to save.
    EXPECT_FALSE(fixture.models.context().hasChanges());
    EXPECT_FALSE(fixture.copilot->activeMeeting());
    EXPECT_TRUE(fixture.copilot->marks().isEmpty());
    EXPECT_FALSE(fixture.copilot->isRefreshTimerActive());
}

TEST(CopilotLifecycle, StoppingAnotherMeetingOrMarkingWhileIdleChangesNothing)
{
    CopilotFixture fixture;
    // No meeting is followed yet, so the mark has nowhere to go and is dropped.
    fixture.copilot->addMark(QStringLiteral("idle"));
    EXPECT_TRUE(fixture.copilot->marks().isEmpty());

    auto followed = fixture.followNewMeeting();
    fixture.copilot->addMark(QStringLiteral("kept"));
    // An id that belongs to no followed meeting: the recording goes on, the mark stays a mark and
    // nothing is written to the meeting.
    fixture.copilot->finishRecording(QUuid::createUuid(), &fixture.models.context());
    EXPECT_EQ(fixture.copilot->activeMeeting(), followed);
    EXPECT_EQ(fixture.copilot->marks().size(), 1);
    EXPECT_TRUE(fixture.copilot->isRefreshTimerActive());
    EXPECT_TRUE(followed->highlights().isEmpty());
}

TEST(CopilotLifecycle, StartingAnotherMeetingFinishesTheOneFollowedBefore)
{
    CopilotFixture fixture;
    auto first = fixture.followNewMeeting(QStringLiteral("First"));
    fixture.capture.seconds = 42;
    fixture.copilot->addMark(QStringLiteral("Decision on pricing"));

    auto second = fixture.models.insertMeeting(QStringLiteral("Second"), QString());
    // No finishRecording came for the first meeting. Starting the second has to write the first
    // one's marks to its highlights and save them, or they would be lost or end up on the wrong
    // meeting.
    fixture.copilot->start(second);

    ASSERT_EQ(first->highlights().size(), 1);
    EXPECT_EQ(first->highlights().first().text, QStringLiteral("Decision on pricing"));
    EXPECT_DOUBLE_EQ(first->highlights().first().timestamp, 42);
    EXPECT_FALSE(fixture.models.context().hasChanges());
    EXPECT_EQ(fixture.copilot->activeMeeting(), second);
    // The marks start empty for the second meeting; none are carried over.
    EXPECT_TRUE(fixture.copilot->marks().isEmpty());
}

TEST(CopilotLifecycle, FactCheckSettingIsStoredAndReadAtCreation)
{
    CopilotFixture fixture;
    // Off as long as nothing is stored.
    EXPECT_FALSE(fixture.copilot->factCheckEnabled());
    QSignalSpy changed(fixture.copilot.get(), &MacCopilotService::factCheckEnabledChanged);
    fixture.copilot->setFactCheckEnabled(true);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(fixture.models.defaults->optionalBool(MacCopilotService::factCheckEnabledKey), true);
    // A second service over the same settings plays the next start and has to read what the first
    // one stored.
    MacCopilotService again(*fixture.models.mlx, fixture.capture, *fixture.models.defaults, fixture.vectors);
    EXPECT_TRUE(again.factCheckEnabled());
}

// --- Persona -----------------------------------------------------------------------------------

struct PersonaCase {
    const char* name;
    const char* title;
    bool engEnabled;
    const char* expected;  // "" for none
};

// Sales has sort order 1 and the words acme and renewal, Eng has 0 and the words Sprint and
// standup. "Acme sprint review" matches both, so the lower order decides for Eng, and with Eng
// disabled Sales is next.
TEST(CopilotPersona, AutoSelectionByTriggerWordsInSortOrder)
{
    const PersonaCase cases[] = {
        {"sort order 0 tried first", "Acme sprint review", true, "Eng"},
        {"disabled persona skipped", "Acme sprint review", false, "Sales"},
        {"substring match", "Renewals sync", true, "Sales"},
        {"no match", "Lunch", true, ""},
    };
    for (const PersonaCase& row : cases) {
        SCOPED_TRACE(row.name);
        CopilotFixture fixture;
        // Trigger words are separated by commas here and by a line break for the other persona.
        // Case does not matter, and a word may match inside a longer one: renewal is found in
        // "Renewals sync".
        auto sales = CustomPersona::make(QStringLiteral("Sales"), {}, QStringLiteral("💼"), QStringLiteral("6366F1"), {}, {}, {},
                                         std::nullopt, true, 1, QStringLiteral("acme, renewal"));
        auto eng = CustomPersona::make(QStringLiteral("Eng"), {}, QStringLiteral("🛠"), QStringLiteral("0EA5E9"), {}, {}, {},
                                       std::nullopt, row.engEnabled, 0, QStringLiteral("Sprint\nstandup"));
        fixture.models.context().insert(sales);
        // Inserted second although it comes first by sort order, so the order of insertion cannot
        // explain the result.
        fixture.models.context().insert(eng);
        fixture.models.context().save();
        fixture.followNewMeeting(QString::fromUtf8(row.title));
        const auto& active = fixture.copilot->activePersona();
        EXPECT_EQ(active ? active->name() : QString(), QString::fromUtf8(row.expected));
        // The flag is set exactly when a persona was found; with no match it stays off.
        EXPECT_EQ(fixture.copilot->isActivePersonaAutoSelected(), bool(active));
        if (active)
            EXPECT_EQ(fixture.models.defaults->optionalString(MacCopilotService::activePersonaIDKey),
                      active->id().toString(QUuid::WithoutBraces).toUpper());
    }
}

// Tells a persona the user picked from one the service picked: the first outlives a title that
// would select another, the second lasts only until a meeting that matches nothing.
TEST(CopilotPersona, AChosenPersonaStaysAndAnAutomaticOneIsClearedWhenNothingMatches)
{
    CopilotFixture fixture;
    auto sales = CustomPersona::make(QStringLiteral("Sales"), {}, {}, {}, {}, {}, {}, std::nullopt, true, 0, QStringLiteral("acme"));
    auto coach = CustomPersona::make(QStringLiteral("Coach"), {}, {}, {}, {}, {}, {}, std::nullopt, true, 1, std::nullopt);
    fixture.models.context().insert(sales);
    fixture.models.context().insert(coach);
    fixture.models.context().save();

    // Coach has no trigger words and the title matches Sales, so Coach can stay active only
    // because it was chosen.
    fixture.copilot->setActivePersona(coach);
    fixture.followNewMeeting(QStringLiteral("Acme kickoff"));
    EXPECT_EQ(fixture.copilot->activePersona(), coach);
    EXPECT_FALSE(fixture.copilot->isActivePersonaAutoSelected());

    // Taking the choice back lets the trigger words decide again.
    fixture.copilot->setActivePersona(nullptr);
    fixture.followNewMeeting(QStringLiteral("Acme kickoff"));
    EXPECT_EQ(fixture.copilot->activePersona(), sales);
    // The title matches neither persona, so the automatic choice is cleared, and its stored id
    // with it.
    fixture.followNewMeeting(QStringLiteral("Lunch"));
    EXPECT_FALSE(fixture.copilot->activePersona());
    EXPECT_FALSE(fixture.models.defaults->contains(MacCopilotService::activePersonaIDKey));

    // The stored choice comes back in a new window only when nothing is active.
    fixture.copilot->setActivePersona(coach);
    MacCopilotService again(*fixture.models.mlx, fixture.capture, *fixture.models.defaults, fixture.vectors);
    // The stored value is only an id, so the caller passes the personas it is looked up among.
    again.restoreActivePersona({sales, coach});
    EXPECT_EQ(again.activePersona(), coach);
}

// --- Suggestions -------------------------------------------------------------------------------

TEST(CopilotSuggestions, RunOnlyAfterEnoughGrowthUnlessForced)
{
    CopilotFixture fixture;
    fixture.followNewMeeting();
    // One character short of the 220 an unforced run needs, so the engine is not called.
    fixture.capture.transcript = QString(219, QLatin1Char('a'));
    run(fixture.copilot->refreshSuggestions(false));
    EXPECT_TRUE(fixture.models.script->calls().isEmpty());

    fixture.capture.transcript = QString(220, QLatin1Char('a'));
    // The JSON has to be found behind a thinking block and some talk. Of its five questions the
    // blank one is dropped and the first three of the rest are kept, so "Five?" does not appear.
    fixture.models.script->push(QStringLiteral("<think>hmm</think>Sure: {\"questions\": [\"Who owns it?\", \"  \", \"When?\", \"Why?\", \"Five?\"]}"));
    run(fixture.copilot->refreshSuggestions(false));
    ASSERT_EQ(fixture.models.script->calls().size(), 1);
    QStringList texts;
    for (const SuggestedQuestion& question : fixture.copilot->suggestions())
        texts << question.text;
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Who owns it?"), QStringLiteral("When?"), QStringLiteral("Why?")}));
    EXPECT_EQ(systemOf(fixture.models.script->calls().first()), Copilot::suggestionsSystemPrompt());
    EXPECT_EQ(fixture.models.script->settings.first().maxTokens, 350);
    // The engine samples in single precision: the temperature arrives rounded to a float.
    EXPECT_FLOAT_EQ(float(fixture.models.script->settings.first().temperature), 0.6f);
    // The flag is down again once the run is over.
    EXPECT_FALSE(fixture.copilot->isRefreshingSuggestions());

    // Unchanged transcript: only a forced run asks again; an unusable answer keeps the list.
    run(fixture.copilot->refreshSuggestions(false));
    EXPECT_EQ(fixture.models.script->calls().size(), 1);
    // Questions given as a text and not as a list cannot be used, so the three from before stay.
    fixture.models.script->push(QStringLiteral("{\"questions\": \"one text\"}"));
    run(fixture.copilot->refreshSuggestions(true));
    EXPECT_EQ(fixture.models.script->calls().size(), 2);
    EXPECT_EQ(fixture.copilot->suggestions().size(), 3);
}

TEST(CopilotSuggestions, SendOnlyTheTranscriptTail)
{
    CopilotFixture fixture;
    fixture.followNewMeeting();
    // 3001 characters, one more than is sent: the X at the front is cut off and the 3000 after it
    // remain.
    fixture.capture.transcript = QStringLiteral("X") + QString(3000, QLatin1Char('b'));
    // An empty list is a valid answer and leaves no suggestions, unlike an unreadable one, which
    // keeps the old ones.
    fixture.models.script->push(QStringLiteral("{\"questions\": []}"));
    run(fixture.copilot->refreshSuggestions(true));
    const QString user = userOf(fixture.models.script->calls().first());
    EXPECT_EQ(user, QStringLiteral("Live transcript so far:\n\n") + QString(3000, QLatin1Char('b')));
    EXPECT_TRUE(fixture.copilot->suggestions().isEmpty());
}

// Forcing a run skips the wait for growth but not the two conditions tested here: a followed
// meeting and a transcript with more in it than white space.
TEST(CopilotSuggestions, NothingWithoutAMeetingOrTranscript)
{
    CopilotFixture fixture;
    fixture.capture.transcript = QString(500, QLatin1Char('a'));
    run(fixture.copilot->refreshSuggestions(true));
    fixture.followNewMeeting();
    fixture.capture.transcript = QStringLiteral("  \n ");
    run(fixture.copilot->refreshSuggestions(true));
    EXPECT_TRUE(fixture.models.script->calls().isEmpty());
}

// --- Live action items -------------------------------------------------------------------------

namespace {

// Builds the model's answer from plain texts. They are put in unescaped, so a quote or a backslash
// in a text would break the JSON.
QString itemsAnswer(const QStringList& texts)
{
    QStringList items;
    for (const QString& text : texts)
        items << QStringLiteral("{\"text\": \"%1\"}").arg(text);
    return QStringLiteral("{\"items\": [") + items.join(QStringLiteral(", ")) + QStringLiteral("]}");
}

// The texts of the live items in list order, for comparing them as one list.
QStringList liveTexts(const MacCopilotService& copilot)
{
    QStringList texts;
    for (const LiveActionItem& item : copilot.liveActionItems())
        texts << item.text;
    return texts;
}

}  // namespace

TEST(CopilotLiveActions, MergeSkipsRepeatsAndResolvesOwners)
{
    CopilotFixture fixture;
    // The name that "You" stands for when an owner is resolved.
    fixture.models.defaults->setValue(QStringLiteral("userName"), QStringLiteral("Dana"));
    auto meeting = fixture.followNewMeeting();
    meeting->setParticipantsString(QStringLiteral("Priya Shah, , Bob"));
    fixture.capture.say(QStringLiteral("You"), QStringLiteral("I'll send the deck tonight."));
    fixture.capture.talk(300);
    // Five items of which three stay. "send the deck!" equals the first without case and
    // punctuation, and "?!" has nothing left to compare. "**You:**" becomes Dana, "priya shah"
    // takes the spelling of the participant, and "remote" is a side of the call and no name, so
    // that item has no owner.
    fixture.models.script->push(QStringLiteral(
        "{\"items\": [{\"text\": \"Send the deck\", \"assignee\": \"**You:**\"}, {\"text\": \"send the deck!\"},"
        " {\"text\": \"Book the room\", \"assignee\": \"remote\"}, {\"text\": \"Review budget\", \"assignee\": \"priya shah\"},"
        " {\"text\": \"?!\", \"assignee\": null}]}"));
    run(fixture.copilot->refreshLiveActions(false));

    const auto& items = fixture.copilot->liveActionItems();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].assignee, QStringLiteral("Dana"));
    EXPECT_EQ(items[1].assignee, QString());
    EXPECT_EQ(items[2].assignee, QStringLiteral("Priya Shah"));
    const QString system = systemOf(fixture.models.script->calls().first());
    // The empty entry between the two commas is left out of the participants the model is told
    // about.
    EXPECT_TRUE(system.contains(QStringLiteral("## Known participants for this meeting\n• Priya Shah\n• Bob")));
    EXPECT_TRUE(userOf(fixture.models.script->calls().first()).contains(QStringLiteral("**You:** I'll send the deck tonight.")));
    EXPECT_EQ(fixture.models.script->settings.first().maxTokens, 600);
}

TEST(CopilotLiveActions, TheListKeepsTwelveDroppingTheOldestUnconfirmed)
{
    CopilotFixture fixture;
    fixture.followNewMeeting();
    fixture.capture.talk(300);
    fixture.models.script->push(itemsAnswer({QStringLiteral("Order apples"), QStringLiteral("Order pears"), QStringLiteral("Order plums")}));
    run(fixture.copilot->refreshLiveActions(true));
    // Confirmed items are not dropped for the limit, so these three hold their places while the
    // rest move on.
    fixture.copilot->confirmAllLiveActions();
    ASSERT_EQ(fixture.copilot->liveActionItems().size(), 3);

    const QStringList fruit{QStringLiteral("Order kiwis"),   QStringLiteral("Order limes"),  QStringLiteral("Order mangos"),
                            QStringLiteral("Order figs"),    QStringLiteral("Order dates"),  QStringLiteral("Order grapes"),
                            QStringLiteral("Order lemons"),  QStringLiteral("Order melons"), QStringLiteral("Order olives"),
                            QStringLiteral("Order papayas"), QStringLiteral("Order quinces")};
    // Eleven more make fourteen, two over the limit of twelve. The two oldest unconfirmed ones,
    // kiwis and limes, have to go.
    fixture.models.script->push(itemsAnswer(fruit));
    run(fixture.copilot->refreshLiveActions(true));
    const QStringList texts = liveTexts(*fixture.copilot);
    ASSERT_EQ(texts.size(), 12);
    EXPECT_EQ(texts.mid(0, 3), (QStringList{QStringLiteral("Order apples"), QStringLiteral("Order pears"), QStringLiteral("Order plums")}));
    // The nine that are left start at the third fruit, mangos.
    EXPECT_EQ(texts.mid(3), fruit.mid(2));
}

TEST(CopilotLiveActions, ADismissedTextDoesNotComeBackAfterTheCapDroppedIt)
{
    CopilotFixture fixture;
    fixture.followNewMeeting();
    fixture.capture.talk(300);
    fixture.models.script->push(itemsAnswer({QStringLiteral("Cancel the vendor contract")}));
    run(fixture.copilot->refreshLiveActions(true));
    // The dismissal has to be remembered apart from the list, since the item itself is about to be
    // pushed out of it.
    fixture.copilot->dismissLiveAction(fixture.copilot->liveActionItems().first().id);

    // Twelve new texts, enough to fill the list by themselves.
    QStringList many;
    for (const char* word : {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel", "india", "juliet", "kilo", "lima"})
        many << QStringLiteral("Ping %1").arg(QLatin1String(word));
    fixture.models.script->push(itemsAnswer(many));
    run(fixture.copilot->refreshLiveActions(true));
    // Makes sure the old item has really left the list; otherwise the last step would only test
    // the check for repeats.
    ASSERT_FALSE(liveTexts(*fixture.copilot).contains(QStringLiteral("Cancel the vendor contract")));

    // The same text with a full stop at the end still counts as the dismissed one.
    fixture.models.script->push(itemsAnswer({QStringLiteral("Cancel the vendor contract.")}));
    run(fixture.copilot->refreshLiveActions(true));
    EXPECT_FALSE(liveTexts(*fixture.copilot).contains(QStringLiteral("Cancel the vendor contract.")));
}

// Confirming a live item either adds an action item to the meeting or links to one with the same
// text. Dismissing it may remove only the first kind, since the second was there before the
// recording.
TEST(CopilotLiveActions, DismissingRemovesOnlyAStoredItemThisRecordingCreated)
{
    CopilotFixture fixture;
    auto meeting = fixture.followNewMeeting();
    ActionItem existing = ActionItem::make(QStringLiteral("Send the deck"), QStringLiteral("Dana"));
    // Notes and due date are things a live item does not bring along, so they show at the end that
    // the stored item was neither replaced nor removed.
    existing.notes = QStringLiteral("Use the March template");
    existing.dueDate = Dates::now().addDays(3);
    meeting->setActionItems({existing});
    fixture.models.context().save();
    fixture.capture.talk(300);
    fixture.models.script->push(QStringLiteral("{\"items\": [{\"text\": \"Send the deck\"}, {\"text\": \"Book the venue\"}]}"));
    // "Send the deck" is already captured on the meeting, so the model's repeat is skipped;
    // the user confirms the new one and a hand-made live copy of the stored one.
    run(fixture.copilot->refreshLiveActions(true));
    ASSERT_EQ(liveTexts(*fixture.copilot), QStringList{QStringLiteral("Book the venue")});

    const QUuid venue = fixture.copilot->liveActionItems().first().id;
    fixture.copilot->confirmLiveAction(venue);
    // Confirming records which stored item belongs to the live one; dismissing goes by that link.
    ASSERT_TRUE(fixture.copilot->liveActionItems().first().persistedActionItemID);
    ASSERT_EQ(meeting->actionItems().size(), 2);
    // Confirming saves at once and does not wait for the recording to stop.
    EXPECT_FALSE(fixture.models.context().hasChanges());

    fixture.copilot->dismissLiveAction(venue);
    // Only the item that the confirmation had added is gone.
    ASSERT_EQ(meeting->actionItems().size(), 1);
    EXPECT_EQ(meeting->actionItems().first().id, existing.id);

    // A live item that links to the stored item (same text) leaves it alone when dismissed.
    fixture.models.script->push(QStringLiteral("{\"items\": [{\"text\": \"Send the slides to Priya\"}]}"));
    run(fixture.copilot->refreshLiveActions(true));
    // Renamed only after the run. Had the stored item carried this text before, the model's item
    // would have been skipped as a repeat and there would be nothing to confirm.
    meeting->updateActionItemDescription(existing.id, QStringLiteral("Send the slides to Priya"));
    // New items are appended, so the latest one is the last.
    const QUuid slides = fixture.copilot->liveActionItems().last().id;
    fixture.copilot->confirmLiveAction(slides);
    // The text now matches the stored item, so confirming links to it and adds no second one.
    EXPECT_EQ(fixture.copilot->liveActionItems().last().persistedActionItemID, existing.id);
    fixture.copilot->dismissLiveAction(slides);
    ASSERT_EQ(meeting->actionItems().size(), 1);
    EXPECT_EQ(meeting->actionItems().first().notes, QStringLiteral("Use the March template"));
    EXPECT_TRUE(meeting->actionItems().first().dueDate);
}

TEST(CopilotLiveActions, ConfirmedItemsAreSavedWhenTheRecordingStops)
{
    CopilotFixture fixture;
    auto meeting = fixture.followNewMeeting();
    fixture.capture.talk(300);
    fixture.models.script->push(itemsAnswer({QStringLiteral("Draft the memo")}));
    run(fixture.copilot->refreshLiveActions(true));
    // Confirmed while the store refused nothing: persisted at once; the stop adds no copy.
    fixture.copilot->confirmLiveAction(fixture.copilot->liveActionItems().first().id);
    // The item was stored when it was confirmed, so finishing has to recognize it by then and not
    // add it again.
    fixture.copilot->finishRecording(meeting->id(), &fixture.models.context());
    ASSERT_EQ(meeting->actionItems().size(), 1);
    EXPECT_EQ(meeting->actionItems().first().description, QStringLiteral("Draft the memo"));
    // A confirmed item is marked as the user's own choice.
    EXPECT_EQ(meeting->actionItems().first().isUserCuratedRaw, true);
}

// Ann is on the project's team and "ann" among the participants. The names are the same apart from
// case, so one entry stays, in the team's spelling and ahead of Bob; the empty entry is dropped.
TEST(CopilotLiveActions, RosterPutsTheProjectTeamFirstAndDropsRepeats)
{
    CopilotFixture fixture;
    auto ann = Contact::create(QStringLiteral("Ann"), {}, {}, {}, {});
    auto project = Project::make(QUuid::createUuid(), QStringLiteral("Apollo"), std::nullopt, {}, {}, {});
    project->setTeamMemberIDs({ann->id()});
    fixture.models.context().insert(ann);
    fixture.models.context().insert(project);
    auto meeting = fixture.followNewMeeting();
    // Project and participants are set after following began, and the roster still has to show
    // them.
    meeting->setProjectId(project->id());
    meeting->setParticipantsString(QStringLiteral("ann, , Bob"));
    fixture.models.context().save();
    EXPECT_EQ(fixture.copilot->knownParticipants(), (QStringList{QStringLiteral("Ann"), QStringLiteral("Bob")}));
}

// --- Fact check -------------------------------------------------------------------------------

TEST(CopilotFactCheck, ClaimsWithoutEvidenceAreUncertainAndSavedOnTheMeeting)
{
    CopilotFixture fixture;
    auto meeting = fixture.followNewMeeting();
    fixture.capture.talk(300);
    // The longest claim that is accepted; one character more is tested beside it.
    const QString longest = QString(240, QLatin1Char('x'));
    // Four claims of which two are kept: "too short" is dropped, the second is trimmed, the one of
    // 240 characters passes and the one of 241 adds no entry. Both %1 are filled by the single arg
    // call.
    fixture.models.script->push(QStringLiteral("{\"assertions\": [\"too short\", \"  We launched pricing in Q2  \", \"%1\", \"%1y\"]}").arg(longest));
    run(fixture.copilot->runFactCheck(true));

    ASSERT_EQ(fixture.models.script->calls().size(), 1);  // no verification without evidence
    const auto& checks = fixture.copilot->factChecks();
    ASSERT_EQ(checks.size(), 2);
    EXPECT_EQ(checks[0].assertion, QStringLiteral("We launched pricing in Q2"));
    EXPECT_EQ(checks[0].verdict, LiveFactCheckVerdict::uncertain);
    EXPECT_EQ(checks[0].rationale, QStringLiteral("No prior meetings or project docs discuss this yet."));
    EXPECT_EQ(checks[1].assertion, longest);
    // The checks are written to the meeting as well as kept in the service.
    ASSERT_EQ(meeting->factChecks().size(), 2);
    EXPECT_EQ(meeting->factChecks().first().verdictRaw, QStringLiteral("uncertain"));
    EXPECT_FALSE(fixture.copilot->isCheckingFacts());

    // The same claims again (other case and punctuation) are not checked twice.
    fixture.models.script->push(QStringLiteral("{\"assertions\": [\"we launched PRICING in Q2!\"]}"));
    run(fixture.copilot->runFactCheck(true));
    EXPECT_EQ(fixture.copilot->factChecks().size(), 2);

    // Dismissing takes the check out of the live list and off the meeting.
    fixture.copilot->dismissFactCheck(checks[0].id);
    EXPECT_EQ(fixture.copilot->factChecks().size(), 1);
    EXPECT_EQ(meeting->factChecks().size(), 1);
}

// One reply of the model to the verification prompt, and the verdict and reason that should come
// of it.
struct VerdictCase {
    const char* name;
    const char* answer;
    LiveFactCheckVerdict verdict;
    const char* rationale;
};

TEST(CopilotFactCheck, EarlierMeetingsOfTheSeriesAreEvidenceForTheVerdict)
{
    // "Conflict" is read as contradicted, and a missing reason is replaced by a standard one. For
    // uncertain the standard text is used even when the model gave a reason, and an answer without
    // JSON counts as uncertain.
    const VerdictCase cases[] = {
        {"conflict word, no rationale", R"({"verdict": "Conflict"})", LiveFactCheckVerdict::contradicted, "Evidence conflicts with this claim."},
        {"supported with reason", R"({"verdict": "supported", "rationale": "Minutes say so."})", LiveFactCheckVerdict::supported, "Minutes say so."},
        {"uncertain drops the model's reason", R"({"verdict": "uncertain", "rationale": "meh"})", LiveFactCheckVerdict::uncertain,
         "Multiple project meetings are related, but the evidence is not direct enough to confirm."},
        {"unreadable answer", "no json", LiveFactCheckVerdict::uncertain,
         "Multiple project meetings are related, but the evidence is not direct enough to confirm."},
    };
    for (const VerdictCase& row : cases) {
        SCOPED_TRACE(row.name);
        CopilotFixture fixture;
        const QUuid series = QUuid::createUuid();
        QList<std::shared_ptr<Meeting>> earlier;
        // Two earlier meetings of the series, 7 and 14 days back, each with its text in the vector
        // store under its own source id. That id is what leads from a hit back to the meeting.
        for (int at = 0; at < 2; ++at) {
            auto prior = fixture.models.insertMeeting(QStringLiteral("Pricing sync %1").arg(at + 1), QString());
            prior->setRecurringGroupId(series);
            prior->setStartTime(Dates::now().addDays(-7 * (at + 1)));
            fixture.vectors.addDocument(QStringLiteral("We launched the new pricing in Q2 for every region."), prior->vectorSourceID());
            earlier << prior;
        }
        auto meeting = fixture.followNewMeeting(QStringLiteral("Pricing sync 3"));
        // Puts the meeting into the series before the check runs; this makes the other two "prior
        // in series".
        meeting->setRecurringGroupId(series);
        fixture.models.context().save();
        fixture.capture.talk(300);
        // The scripted replies are used up in order: the first answers the search for claims, the
        // second the verdict on the one claim found.
        fixture.models.script->push(QStringLiteral("{\"assertions\": [\"We launched the new pricing in Q2\"]}"));
        fixture.models.script->push(QString::fromUtf8(row.answer));
        run(fixture.copilot->runFactCheck(true));

        // One call to find the claims and one to verify. Without evidence the second would not be
        // made.
        ASSERT_EQ(fixture.models.script->calls().size(), 2);
        const QString evidence = userOf(fixture.models.script->calls().last());
        EXPECT_TRUE(evidence.startsWith(QStringLiteral("Claim:\nWe launched the new pricing in Q2\n\nEvidence:\n[1] Pricing sync 1 (prior in series)\n")));
        ASSERT_EQ(fixture.copilot->factChecks().size(), 1);
        const LiveFactCheck& check = fixture.copilot->factChecks().first();
        EXPECT_EQ(check.verdict, row.verdict);
        EXPECT_EQ(check.rationale, QString::fromUtf8(row.rationale));
        ASSERT_EQ(check.sources.size(), 2);
        EXPECT_EQ(check.sources.first().meetingID, earlier.first()->id());
    }
}

// The document search is replaced, so the test sees which documents are asked for and decides what
// they answer.
TEST(CopilotFactCheck, ProjectDocumentsAreEvidenceThatNamesTheDocumentNotAMeeting)
{
    QStringList asked;
    MacCopilotService::Searches searches;
    // At most two excerpts are asked for per document. The second one returned is blank and must
    // not become a source.
    searches.documentExcerpts = [&asked](const QString&, const QString& documentID, int limit) {
        asked << documentID;
        EXPECT_EQ(limit, 2);
        return QStringList{QStringLiteral("Page 3:\nPricing moved to Q2."), QStringLiteral(" \n ")};
    };
    CopilotFixture fixture(true, searches);
    const QUuid documentID = QUuid::createUuid();
    auto project = Project::make(QUuid::createUuid(), QStringLiteral("Apollo"), std::nullopt, {}, {}, {});
    // The indexed document has an empty title, and its source is then shown as "📄 Project
    // document".
    ProjectDocumentRef indexed;
    indexed.title = QString();
    indexed.urlString = QStringLiteral("file:///home/user/plan.pdf");
    indexed.pdfDocumentID = documentID;
    // A link without an indexed document behind it. There is nothing to search in it, so its id is
    // not among those asked for.
    ProjectDocumentRef link;
    link.title = QStringLiteral("Wiki");
    project->setDocuments({link, indexed});
    fixture.models.context().insert(project);
    auto meeting = fixture.followNewMeeting();
    meeting->setProjectId(project->id());
    fixture.models.context().save();
    fixture.capture.talk(300);
    fixture.models.script->push(QStringLiteral("{\"assertions\": [\"Pricing moved to the second quarter\"]}"));
    fixture.models.script->push(QStringLiteral("{\"verdict\": \"supported\"}"));
    run(fixture.copilot->runFactCheck(true));

    EXPECT_EQ(asked, QStringList{documentID.toString(QUuid::WithoutBraces).toUpper()});
    ASSERT_EQ(fixture.copilot->factChecks().size(), 1);
    const LiveFactCheck& check = fixture.copilot->factChecks().first();
    EXPECT_EQ(check.rationale, QStringLiteral("Evidence directly supports this claim."));
    ASSERT_EQ(check.sources.size(), 1);
    const LiveFactCheckSource& source = check.sources.first();
    EXPECT_EQ(source.meetingTitle, QStringLiteral("📄 Project document"));
    // The line break inside the excerpt has become a space.
    EXPECT_EQ(source.snippet, QStringLiteral("Page 3: Pricing moved to Q2."));
    EXPECT_EQ(source.documentID, documentID);
    EXPECT_EQ(source.documentURL, QStringLiteral("file:///home/user/plan.pdf"));
    // A document's source has no meeting: the id is null in the live check and absent in the
    // stored one, so neither can be taken for a link to a meeting.
    EXPECT_TRUE(source.meetingID.isNull());
    ASSERT_EQ(meeting->factChecks().first().sources.size(), 1);
    EXPECT_FALSE(meeting->factChecks().first().sources.first().meetingID);
}

// --- Asking -----------------------------------------------------------------------------------

TEST(CopilotAsk, WithoutAModelTheQuestionIsAnsweredWithTheNoModelText)
{
    // A fixture without a loaded model.
    CopilotFixture fixture(false);
    run(fixture.copilot->ask(QStringLiteral("  What did Acme say?  ")));
    // Nothing but white space is no question and adds no exchange, so the history holds one entry.
    // The real question is stored trimmed.
    run(fixture.copilot->ask(QStringLiteral(" \n ")));
    ASSERT_EQ(fixture.copilot->askHistory().size(), 1);
    const AskExchange& exchange = fixture.copilot->askHistory().first();
    EXPECT_EQ(exchange.question, QStringLiteral("What did Acme say?"));
    EXPECT_EQ(exchange.answer, QStringLiteral("No on-device AI model loaded. Open Settings → AI Models to download one."));
    EXPECT_FALSE(exchange.isStreaming);
    EXPECT_FALSE(fixture.copilot->isAnswering());
}

// Meetings found through a client named in the question are numbered first, then the excerpts of
// the search. The model's [n] has to mean the same entry in the prompt and in the sources shown to
// the user.
TEST(CopilotAsk, EntityMeetingsAndExcerptsAreNumberedAlikeInPromptAndSources)
{
    // Captured by reference and filled later, because the searches go into the fixture's
    // constructor while the excerpts need meetings from the fixture's store.
    QList<CopilotMeetingExcerpt> excerpts;
    MacCopilotService::Searches searches;
    searches.meetingChunks = [&excerpts](QString, int limit) -> QCoro::Task<QList<CopilotMeetingExcerpt>> {
        EXPECT_EQ(limit, 4);
        co_return excerpts;
    };
    CopilotFixture fixture(true, searches);
    auto acme = Client::create(QStringLiteral("Acme"), QStringLiteral("ops@acme.test"), QStringLiteral("Acme Corp"), {});
    fixture.models.context().insert(acme);
    for (int at = 0; at < 2; ++at) {
        auto linked = fixture.models.insertMeeting(QStringLiteral("Acme call %1").arg(at + 1), QStringLiteral("**Remote:** hello"));
        // The client link brings these two in: the question names acme, in lower case, and the
        // search returns neither of them.
        linked->setClientId(acme->id());
        linked->setStartTime(Dates::now().addDays(-10 + at));
    }
    // Three excerpts after two linked meetings get the numbers 3 to 5, which the checks on the
    // prompt and on the fifth source look for.
    for (int at = 0; at < 3; ++at)
        excerpts << CopilotMeetingExcerpt{fixture.models.insertMeeting(QStringLiteral("Other %1").arg(at + 1), QString()),
                                          QStringLiteral("excerpt %1").arg(at + 1)};
    fixture.models.context().save();
    // 500 characters more than the prompt takes; it has to end in exactly 2000 of them, right
    // after the heading.
    fixture.capture.transcript = QString(2500, QLatin1Char('t'));

    fixture.models.script->push(QStringLiteral("Acme agreed [1]."));
    run(fixture.copilot->ask(QStringLiteral("What did acme agree?")));

    const QString system = systemOf(fixture.models.script->calls().first());
    EXPECT_TRUE(system.contains(QStringLiteral("Known entities the user has set up:\nClients (1):\n• Acme (Acme Corp) · ops@acme.test")));
    EXPECT_TRUE(system.contains(QStringLiteral("\nRelevant excerpts from past meetings:\n\n[3] Other 1 — ")));
    EXPECT_TRUE(system.contains(QStringLiteral("[5] Other 3")));
    EXPECT_TRUE(system.endsWith(QStringLiteral("(most recent at the bottom):\n") + QString(2000, QLatin1Char('t'))));
    const AskExchange& exchange = fixture.copilot->askHistory().first();
    EXPECT_EQ(exchange.answer, QStringLiteral("Acme agreed [1]."));
    ASSERT_EQ(exchange.sources.size(), 5);
    EXPECT_EQ(exchange.sources[0].meetingTitle, QStringLiteral("Acme call 1"));
    // No search excerpt belongs to this meeting, so its source shows the transcript it was
    // inserted with.
    EXPECT_EQ(exchange.sources[0].excerpt, QStringLiteral("**Remote:** hello"));
    EXPECT_EQ(exchange.sources[4].index, 5);
    EXPECT_EQ(exchange.sources[4].excerpt, QStringLiteral("excerpt 3"));
    EXPECT_FALSE(fixture.copilot->isAnswering());
}

TEST(CopilotAsk, EmptyAnswersAndFailuresBecomeTheirTexts)
{
    MacCopilotService::Searches searches;
    // The records hold no meeting for the period asked about.
    searches.meetingsInInterval = [](QDateTime, QDateTime) { return QList<std::shared_ptr<Meeting>>(); };
    CopilotFixture fixture(true, searches);
    // A blank answer to a question about a period becomes a text that names the period. The next
    // question has no period, so its empty answer gets the general text.
    fixture.models.script->push(QStringLiteral("   "));
    run(fixture.copilot->ask(QStringLiteral("What happened yesterday?")));
    fixture.models.script->push(QString());
    run(fixture.copilot->ask(QStringLiteral("Anything on pricing?")));
    // The prefix makes the scripted engine fail with the message after it, which ends up in the
    // answer. The exchange still has to finish streaming.
    fixture.models.script->push(QStringLiteral("!error:engine stopped"));
    run(fixture.copilot->ask(QStringLiteral("And now?")));

    const auto& history = fixture.copilot->askHistory();
    ASSERT_EQ(history.size(), 3);
    EXPECT_EQ(history[0].answer, QStringLiteral("I don't see any meetings in your records for yesterday."));
    EXPECT_TRUE(systemOf(fixture.models.script->calls().first())
                    .contains(QStringLiteral("The user asked about yesterday. There are no meetings in your records during that window")));
    EXPECT_EQ(history[1].answer, QStringLiteral("I couldn't find anything relevant in your past meetings to answer that."));
    EXPECT_EQ(history[2].answer, QStringLiteral("Couldn't generate an answer: engine stopped"));
    EXPECT_FALSE(history[2].isStreaming);

    // Re-running the middle one keeps the others in place and appends a new exchange.
    const QUuid middle = history[1].id;
    fixture.models.script->push(QStringLiteral("Nothing on pricing."));
    run(fixture.copilot->rerunAsk(middle));
    const auto& after = fixture.copilot->askHistory();
    // One removed and one appended: yesterday's question stays first, "And now?" moves up to
    // second, and the repeated one is last under a new id.
    ASSERT_EQ(after.size(), 3);
    EXPECT_EQ(after[2].question, QStringLiteral("Anything on pricing?"));
    EXPECT_NE(after[2].id, middle);
    EXPECT_EQ(after[2].answer, QStringLiteral("Nothing on pricing."));
}

// No meeting is followed here: a persona set by hand applies to questions outside a recording too.
TEST(CopilotAsk, APersonaSpeaksThroughTheSystemPrompt)
{
    CopilotFixture fixture;
    auto coach = CustomPersona::make(QStringLiteral("Coach"), {}, {}, {}, {}, QStringLiteral("Be encouraging."), {});
    fixture.models.context().insert(coach);
    fixture.models.context().save();
    fixture.copilot->setActivePersona(coach);
    fixture.models.script->push(QStringLiteral("Keep going."));
    run(fixture.copilot->ask(QStringLiteral("How am I doing?")));
    // The persona's name and its instructions come before everything else in the system prompt;
    // the usual context follows after them.
    EXPECT_TRUE(systemOf(fixture.models.script->calls().first())
                    .startsWith(QStringLiteral("You are answering as the \"Coach\" persona.\n\nBe encouraging.\n\nOperating context:")));
}
