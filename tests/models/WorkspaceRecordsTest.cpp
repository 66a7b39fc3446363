// The smaller workspace records: commitments (status fallback, overdue on both sides of now),
// action item edits (the initializer replaces every default), model settings and meeting chat
// sessions (declared defaults), and the schema entries the store builds tables from.
#include "models/ActionItemEdit.h"
#include "models/Commitment.h"
#include "models/MeetingChatSession.h"
#include "models/ModelSettings.h"

#include "platform/Dates.h"

#include <gtest/gtest.h>

using namespace tanvo;

namespace {

// Creates workspace records through make(), their constructors or their schema, and reads back
// what they hold under a clock pinned to one instant. SetUp pins Dates to fixedNow and TearDown
// lifts the pin, so timestamps can be compared for equality and due dates placed a second to
// either side of now. The commitment tests share makeCommitment, which fixes everything but the
// due date.
const QDateTime fixedNow(QDate(2026, 5, 4), QTime(15, 0, 0), Qt::UTC);

class WorkspaceRecordsTest : public ::testing::Test {
protected:
    void SetUp() override { Dates::setNowForTesting(fixedNow); }
    // gtest calls this even after a failed assertion, so a clock moved inside a test does not
    // reach the next one.
    void TearDown() override { Dates::setNowForTesting(std::nullopt); }

    static std::shared_ptr<Commitment> makeCommitment(const std::optional<QDateTime>& due)
    {
        // The last argument, the time of utterance, is a day before now so that it can't be
        // confused with createdAt, which comes from the clock.
        return Commitment::make(QUuid::createUuid(), QStringLiteral("Send the deck"), QStringLiteral("Ana"),
                                QStringLiteral("Ben"), due, QStringLiteral("I'll send the deck"), QUuid::createUuid(),
                                QStringLiteral("Weekly"), std::nullopt, QString(), fixedNow.addDays(-1));
    }
};

}  // namespace

TEST_F(WorkspaceRecordsTest, NewCommitmentIsPendingWithNothingResolved)
{
    const auto commitment = makeCommitment(std::nullopt);
    EXPECT_EQ(commitment->status(), CommitmentStatus::pending);
    EXPECT_EQ(commitment->statusRaw(), u"pending");
    EXPECT_FALSE(commitment->isOverdue());
    EXPECT_FALSE(commitment->resolvedAt());
    EXPECT_TRUE(commitment->notes().isEmpty());
    EXPECT_EQ(commitment->utteredAt(), fixedNow.addDays(-1));
    EXPECT_EQ(commitment->createdAt(), fixedNow);
    EXPECT_EQ(commitment->meetingTitle(), u"Weekly");
    // Adding or removing a field in the schema means changing this count as well.
    EXPECT_EQ(Commitment::schema().fields.size(), 16);
    EXPECT_EQ(Commitment::schema().name, u"Commitment");
}

TEST_F(WorkspaceRecordsTest, InitializerArgumentsLeftOutTakeTheirDefaults)
{
    const auto commitment = Commitment::make();
    EXPECT_EQ(commitment->utteredAt(), fixedNow);
    EXPECT_FALSE(commitment->meetingId() || commitment->projectId() || commitment->dueDate());
    EXPECT_TRUE(commitment->text().isEmpty());

    const auto edit = ActionItemEdit::make();
    EXPECT_TRUE(edit->wasAIExtracted());
    EXPECT_EQ(edit->editedAt(), fixedNow);
    // Ids left out are separate random UUIDs, not null ones, so the two differ.
    EXPECT_NE(edit->meetingId(), edit->actionItemId());
}

TEST_F(WorkspaceRecordsTest, CommitmentOverdueOnlyWhilePendingAndPastDue)
{
    const struct {
        // Raw text, not the enum, so that rows can hold values no status has. "Pending", "done"
        // and "" count as pending and can be overdue; the three settled statuses never are, even
        // 100 seconds late.
        const char16_t* statusRaw;
        // Offset from fixedNow. The due time must be strictly earlier than now: -1 is overdue,
        // while 0, due at this very second, is not.
        int dueInSeconds;
        bool overdue;
    } cases[] = {
        {u"pending", -1, true},     {u"pending", 1, false},    {u"pending", 0, false},
        {u"Pending", -1, true},     {u"done", -1, true},       {u"", -1, true},
        {u"fulfilled", -100, false}, {u"broken", -100, false}, {u"cancelled", -100, false},
    };
    for (const auto& row : cases) {
        // Names the failing row by its status and offset, since all rows share the same assertion.
        SCOPED_TRACE(QString::fromUtf16(row.statusRaw).toStdString() + " " + std::to_string(row.dueInSeconds));
        const auto commitment = makeCommitment(fixedNow.addSecs(row.dueInSeconds));
        commitment->setStatusRaw(QString::fromUtf16(row.statusRaw));
        EXPECT_EQ(commitment->isOverdue(), row.overdue);
    }
    // The parser itself rejects unknown text with an empty result; the fallback to pending is
    // applied by the record when it evaluates its status.
    EXPECT_FALSE(commitmentStatusFromRaw(u"Pending"));
}

TEST_F(WorkspaceRecordsTest, AssigningCommitmentStatusChangesNothingElse)
{
    const auto commitment = makeCommitment(std::nullopt);
    // Moves the clock on by a minute, so that a time stamped by setStatus would read 15:01 and
    // differ from the 15:00 of creation.
    Dates::setNowForTesting(fixedNow.addSecs(60));
    commitment->setStatus(CommitmentStatus::fulfilled);
    EXPECT_EQ(commitment->statusRaw(), u"fulfilled");
    EXPECT_FALSE(commitment->resolvedAt());
    EXPECT_EQ(commitment->updatedAt(), fixedNow);
}

TEST_F(WorkspaceRecordsTest, ActionItemEditHoldsExactlyTheGivenValues)
{
    const QUuid id = QUuid::createUuid();
    const QUuid meeting = QUuid::createUuid();
    const QUuid item = QUuid::createUuid();
    // Differs from the pinned now, so an edit that ignored the argument and took the clock's time
    // would fail below.
    const QDateTime editedAt = fixedNow.addSecs(-30);
    const auto edit = ActionItemEdit::make(id, meeting, item, QStringLiteral("draft"), QStringLiteral("Draft plan"),
                                           QString(), QStringLiteral("Ana"), false, editedAt);
    EXPECT_EQ(edit->id(), id);
    EXPECT_EQ(edit->meetingId(), meeting);
    EXPECT_EQ(edit->actionItemId(), item);
    EXPECT_EQ(edit->afterDescription(), u"Draft plan");
    EXPECT_EQ(edit->afterAssignee(), u"Ana");
    EXPECT_FALSE(edit->wasAIExtracted());
    EXPECT_EQ(edit->editedAt(), editedAt);

    // Built without make(): the defaults come from the record itself, ids included.
    const ActionItemEdit bare;
    EXPECT_TRUE(bare.wasAIExtracted());
    EXPECT_FALSE(bare.meetingId().isNull());
    EXPECT_NE(bare.meetingId(), bare.actionItemId());
    EXPECT_EQ(ActionItemEdit::schema().fields.size(), 9);
    // The enumerator serves as an index into the schema's field list, so the enum and the list
    // must keep the same order.
    EXPECT_FALSE(ActionItemEdit::schema().fields[ActionItemEdit::MeetingId].isOptional);
}

TEST_F(WorkspaceRecordsTest, ModelSettingsAndMeetingChatSessionDefaults)
{
    const auto settings = ModelSettings::schema().create();
    // create() returns the base record; the cast holds because this schema's factory builds a
    // ModelSettings.
    const auto& typed = static_cast<const ModelSettings&>(*settings);
    EXPECT_EQ(typed.maxTokens(), 1024);
    EXPECT_DOUBLE_EQ(typed.temperature(), 0.7);
    EXPECT_DOUBLE_EQ(typed.topP(), 0.9);
    EXPECT_DOUBLE_EQ(typed.repetitionPenalty(), 1.0);
    EXPECT_TRUE(typed.modelId().isEmpty() && typed.systemPrompt().isEmpty());
    EXPECT_EQ(ModelSettings::schema().fields.size(), 6);
    // fieldIndex gives -1 for a name the schema lacks: unlike the records above, model settings
    // declare no id field.
    EXPECT_EQ(ModelSettings::schema().fieldIndex(u"id"), -1);

    const MeetingChatSession session;
    EXPECT_EQ(session.title(), u"New Chat");
    EXPECT_TRUE(session.isGlobalChat());
    EXPECT_EQ(session.sessionTypeRaw(), u"global");
    // No messages is stored as an empty JSON array, not as empty text.
    EXPECT_EQ(session.messagesJSON(), u"[]");
    // Each operand tests whether an optional is set, so a title that was present but empty would
    // fail here too.
    EXPECT_FALSE(session.meetingId() || session.meetingTitle() || session.noteId() || session.noteTitle());
    EXPECT_EQ(MeetingChatSession::schema().fields.size(), 11);
}
