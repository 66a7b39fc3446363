// Commitment extraction: the message the model gets, how the answer is cut out and read, and
// which commitments are stored in the real store.

#include "AnalysisTestSupport.h"

#include "analysis/CommitmentExtractionService.h"
#include "models/Commitment.h"
#include "platform/Dates.h"

#include <gtest/gtest.h>

using namespace tanvo;
using namespace tanvo::test;

namespace {

// The order of the members matters: the service is given a reference to the fixture's model
// service, so the fixture is built first and destroyed last.
class CommitmentTest : public ::testing::Test {
protected:
    ModelFixture fixture;
    CommitmentExtractionService service{*fixture.mlx};

    void SetUp() override { service.setModelContext(&fixture.context()); }

    // Runs one extraction to its end and returns the commitments it created. A thrown error fails
    // the test with its description, and the list returned is then empty.
    QList<std::shared_ptr<Commitment>> extract(const std::shared_ptr<Meeting>& meeting)
    {
        QList<std::shared_ptr<Commitment>> created;
        // The lambda is kept in a variable until the coroutine has ended, because its captures
        // live in the lambda object and not in the coroutine's frame.
        const auto run = [&]() -> QCoro::Task<void> { created = co_await service.extractCommitments(meeting); };
        const auto error = runToEnd(run());
        EXPECT_FALSE(error) << (error ? error->description().toStdString() : std::string());
        return created;
    }
};

TEST_F(CommitmentTest, SystemPromptHasItsFixedLength)
{
    // Pins the exact text length, so even a small edit of the prompt has to be made here as well.
    EXPECT_EQ(CommitmentExtractionService::systemPrompt().size(), 1192);
    EXPECT_TRUE(CommitmentExtractionService::systemPrompt().endsWith(QStringLiteral("- If no commitments exist, return {\"commitments\": []}.")));
}

TEST_F(CommitmentTest, EmptyTranscriptNeverCallsTheModel)
{
    auto meeting = fixture.insertMeeting(QStringLiteral("m"), QString());
    EXPECT_TRUE(extract(meeting).isEmpty());
    // An empty result alone could also come from an empty answer; the missing call shows that the
    // transcript was checked first.
    EXPECT_TRUE(fixture.script->calls().isEmpty());
}

TEST_F(CommitmentTest, UserMessageNamesDateAndAttendees)
{
    auto meeting = fixture.insertMeeting(QStringLiteral("m"), QString(13000, u'x'));
    meeting->setCreatedAt(QDateTime(QDate(2025, 3, 4), QTime(9, 30), Qt::UTC));
    // Splitting at the commas gives "Ann", a blank and "Bob"; the blank is dropped and the names
    // are trimmed.
    meeting->setParticipantsString(QStringLiteral("Ann, ,Bob"));
    const QString message = CommitmentExtractionService::userMessage(*meeting, meeting->transcript());
    EXPECT_TRUE(message.startsWith(QStringLiteral("Meeting date: 2025-03-04T09:30:00Z\nAttendees: Ann, Bob\n\nTranscript:\n\"\"\"\n")));
    EXPECT_TRUE(message.endsWith(QString(12000, u'x') + QStringLiteral("\n\"\"\"")));
    // The names the user gave the transcript's speakers are attendees too, each person once.
    meeting->setSpeakerLabels({{QStringLiteral("Speaker A"), QStringLiteral("Ravi Kumar")}, {QStringLiteral("Speaker B"), QStringLiteral("bob")}});
    // "bob" is the same person as "Bob", so the participant's spelling stays and only "Ravi Kumar"
    // is added, after the participants.
    EXPECT_TRUE(CommitmentExtractionService::userMessage(*meeting, QStringLiteral("t")).contains(QStringLiteral("\nAttendees: Ann, Bob, Ravi Kumar\n")));
    meeting->setParticipantsString(QString());
    // Without participants the speaker names stand alone, in label order, and "bob" now keeps its
    // own spelling.
    EXPECT_TRUE(CommitmentExtractionService::userMessage(*meeting, QStringLiteral("t")).contains(QStringLiteral("\nAttendees: Ravi Kumar, bob\n")));
    meeting->setSpeakerLabels({});
    // With neither source of names, a placeholder takes the place of the list.
    EXPECT_TRUE(CommitmentExtractionService::userMessage(*meeting, QStringLiteral("t")).contains(QStringLiteral("Attendees: (unknown attendees)")));
}

TEST_F(CommitmentTest, FirstObjectIgnoresBracesInStringsAndNeedsItsEnd)
{
    // The first closing brace lies inside a string, the escaped quote does not end that string,
    // and the brace after it is not counted either. Only the last brace closes the object, so the
    // fence before it and the tail after it are cut off.
    EXPECT_EQ(CommitmentExtractionService::firstJSONObject(QStringLiteral("Sure:\n```json\n{\"a\": \"}\\\"{\"} tail")),
              QStringLiteral("{\"a\": \"}\\\"{\"}"));
    // An object cut short gives no value, not the part that did arrive.
    EXPECT_FALSE(CommitmentExtractionService::firstJSONObject(QStringLiteral("{\"commitments\": [")));
    EXPECT_FALSE(CommitmentExtractionService::firstJSONObject(QStringLiteral("no object")));
}

TEST_F(CommitmentTest, AnswerItemsAndDueDates)
{
    // Five items go in and three come out: the one without a text and the one with an empty text
    // are dropped. The thinking block, the null person and the unknown "extra" key do no harm.
    const auto parsed = CommitmentExtractionService::parseCommitments(QStringLiteral(
        "<think>hmm</think>{\"commitments\": [{\"text\": \"Send deck\", \"dueDateISO\": \"2025-03-07T17:00:00Z\"},"
        "{\"text\": \"Call legal\", \"dueDateISO\": \"2025-03-08\", \"toPerson\": null},"
        "{\"text\": \"Draft\", \"dueDateISO\": \"Friday\", \"extra\": 4}, {\"fromPerson\": \"Ann\"}, {\"text\": \"\"}]}"));
    ASSERT_EQ(parsed.size(), 3);
    EXPECT_EQ(parsed[0].dueDate, QDateTime(QDate(2025, 3, 7), QTime(17, 0), Qt::UTC));
    // A date without a time is read as midnight UTC.
    EXPECT_EQ(parsed[1].dueDate, QDateTime(QDate(2025, 3, 8), QTime(0, 0), Qt::UTC));
    // "Friday" is not a date the parser reads; the item stays and merely has no due date.
    EXPECT_FALSE(parsed[2].dueDate);
    // A text of the wrong type drops its item, just as a missing one does.
    EXPECT_TRUE(CommitmentExtractionService::parseCommitments(QStringLiteral("{\"commitments\": [{\"text\": 5}]}")).isEmpty());
    EXPECT_TRUE(CommitmentExtractionService::parseCommitments(QStringLiteral("{\"items\": []}")).isEmpty());
}

TEST_F(CommitmentTest, StoresNewCommitmentsOnceAndLinksThem)
{
    auto meeting = fixture.insertMeeting(QStringLiteral("Planning"), QStringLiteral("**Ann:** I'll send it."));
    const QUuid project = QUuid::createUuid();
    meeting->setProjectId(project);
    meeting->setProjectName(QStringLiteral("Apollo"));
    // The third entry holds only spaces and is not stored, which leaves two.
    fixture.script->push(QStringLiteral("```json\n{\"commitments\": [{\"text\": \"Send the deck\", \"fromPerson\": \"Ann\", \"snippet\": \"I'll send it\"},"
                                        " {\"text\": \"Send the deck\"}, {\"text\": \"   \"}]}\n```"));
    const auto first = extract(meeting);
    ASSERT_EQ(first.size(), 2);  // the same commitment twice in one answer: both stored
    EXPECT_EQ(first[0]->statusRaw(), QStringLiteral("pending"));
    // The commitment carries the meeting's id, project, title and date itself, taken from the
    // meeting and not from the answer.
    EXPECT_EQ(first[0]->meetingId(), meeting->id());
    EXPECT_EQ(first[0]->projectId(), project);
    EXPECT_EQ(first[0]->projectName(), QStringLiteral("Apollo"));
    EXPECT_EQ(first[0]->meetingTitle(), QStringLiteral("Planning"));
    EXPECT_EQ(first[0]->utteredAt(), meeting->createdAt());

    // The user resolves one of them; a new run replaces the other (untouched) one with what it
    // finds, and does not bring back the one the user resolved.
    first[0]->setStatus(CommitmentStatus::fulfilled);
    first[0]->setResolvedAt(Dates::now());
    // Status, resolution time and update time have all moved, so this commitment is no longer as
    // the extraction left it.
    first[0]->setUpdatedAt(Dates::now().addSecs(5));
    // A pending commitment that belongs to no meeting; runs for this meeting must leave it alone.
    auto manual = Commitment::make(QUuid::createUuid(), QStringLiteral("Written by hand"), QString(), QString(), std::nullopt,
                                   QStringLiteral("Manually recorded"), std::nullopt, QString(), std::nullopt, QString(), Dates::now());
    fixture.context().insert(manual);
    fixture.context().save();
    // Trimmed and compared without case, "  send the DECK " is the fulfilled "Send the deck", so
    // only the room booking is new.
    fixture.script->push(QStringLiteral("{\"commitments\": [{\"text\": \"  send the DECK \"}, {\"text\": \"Book the room\"}]}"));
    const auto second = extract(meeting);
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(second[0]->text(), QStringLiteral("Book the room"));
    QStringList stored;
    for (const auto& commitment : fixture.context().fetch<Commitment>())
        stored.append(commitment->text() + u'/' + commitment->statusRaw());
    // Sorted because the order in which the store returns its records is not what is tested.
    stored.sort();
    // Three were stored before the run: the untouched duplicate went, the booking came, and the
    // other two stayed.
    EXPECT_EQ(stored, (QStringList{QStringLiteral("Book the room/pending"), QStringLiteral("Send the deck/fulfilled"),
                                   QStringLiteral("Written by hand/pending")}));

    // An unreadable answer changes nothing; an answer of no commitments clears the untouched ones.
    fixture.script->push(QStringLiteral("I could not find any."));
    EXPECT_TRUE(extract(meeting).isEmpty());
    EXPECT_EQ(fixture.context().fetch<Commitment>().size(), 3);
    fixture.script->push(QStringLiteral("{\"commitments\": []}"));
    EXPECT_TRUE(extract(meeting).isEmpty());
    EXPECT_EQ(fixture.context().fetch<Commitment>().size(), 2) << "the resolved and the hand-written one stay";

    service.setModelContext(nullptr);
    fixture.script->push(QStringLiteral("{\"commitments\": [{\"text\": \"Another\"}]}"));
    // Without a context there is nowhere to store a commitment, so none is returned.
    EXPECT_TRUE(extract(meeting).isEmpty());
    // Two answers with new commitments, one unreadable, one empty and one without a context make
    // five.
    EXPECT_EQ(fixture.script->calls().size(), 5);  // the model was still asked
}

TEST_F(CommitmentTest, ModelErrorIsThrown)
{
    auto meeting = fixture.insertMeeting(QStringLiteral("m"), QStringLiteral("t"));
    fixture.script->push(QStringLiteral("!error:no model"));
    // `runToEnd` hands the exception back as a value. Its description must arrive unchanged, since
    // callers can show it.
    const auto error = runToEnd(service.extractCommitments(meeting));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description(), QStringLiteral("no model"));
}

}  // namespace
