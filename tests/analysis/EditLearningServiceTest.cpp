// Edit learning: which edits are recorded, and the learned-style block built from them.

#include "AnalysisTestSupport.h"

#include "analysis/EditLearningService.h"
#include "models/ActionItemEdit.h"
#include "platform/Dates.h"

#include <gtest/gtest.h>

using namespace tanvo;
using namespace tanvo::test;

namespace {

// GoogleTest builds a new instance for each test, so these members carry no rows or settings from
// one test to the next. Edits get in either through the service or straight into the context with
// insertEdits; the tests then look at the stored rows, the counter and the cached block.
class EditLearningTest : public ::testing::Test {
protected:
    // Has to be declared before the service, which is constructed from its defaults and is
    // therefore destroyed first.
    ModelFixture fixture{false};
    EditLearningService service{*fixture.defaults};

    void SetUp() override { service.setModelContext(&fixture.context()); }

    qsizetype recorded() { return fixture.context().fetch<ActionItemEdit>().size(); }

    // Bypasses the service, so its recording rules and counter play no part. Within one call a
    // higher index is newer: with a count of 20, index 0 lies 20 seconds before the daysAgo mark
    // and index 19 only 1 second before it. Tests on ordering depend on this.
    void insertEdits(int count, bool aiExtracted, int daysAgo, const QString& prefix)
    {
        for (int i = 0; i < count; ++i)
            fixture.context().insert(ActionItemEdit::make(QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid(),
                                                          QStringLiteral("before"), prefix + QString::number(i), QString(),
                                                          QString(), aiExtracted,
                                                          Dates::now().addDays(-daysAgo).addSecs(-(count - i))));
        fixture.context().save();
    }

    // A missing key reads as a visible marker, so a test that expects an empty block also proves
    // that an empty value was really stored.
    QString block() { return fixture.defaults->optionalString(EditLearningService::cachedBlockKey).value_or(QStringLiteral("<absent>")); }
};

TEST_F(EditLearningTest, EditMagnitude)
{
    // Replacing one word, Ann by Bob, scores 2, while a change of capital letter plus a final full
    // stop scores 0.
    struct Case {
        const char* before;
        const char* after;
        int magnitude;
    } cases[] = {
        {"Send deck", "Send deck by Friday", 3},
        {"Send deck to Ann", "Send deck to Bob", 2},
        {"send deck", "Send deck.", 0},
    };
    for (const Case& c : cases) {
        // The rows share one assertion, so the trace is what tells which row failed.
        SCOPED_TRACE(c.after);
        EXPECT_EQ(EditLearningService::editMagnitude(QString::fromUtf8(c.before), QString::fromUtf8(c.after)), c.magnitude);
    }
}

TEST_F(EditLearningTest, WhichEditsAreRecorded)
{
    const QUuid meeting = QUuid::createUuid();
    const QUuid item = QUuid::createUuid();
    // Neither call may leave a row: the first changes only case and punctuation, the second leaves
    // a description of nothing but spaces.
    service.recordEdit(meeting, item, QStringLiteral("send deck"), QStringLiteral("Send deck."), true, std::nullopt, std::nullopt);
    service.recordEdit(meeting, item, QStringLiteral("Send deck"), QStringLiteral("  "), true, std::nullopt, std::nullopt);
    EXPECT_EQ(recorded(), 0);
    service.recordEdit(meeting, item, QStringLiteral(" Send deck "), QStringLiteral("Send deck by Friday\n"), true,
                       QStringLiteral(" Ann "), std::nullopt);
    // Stops the test here if nothing was stored, because first() needs a non-empty list.
    ASSERT_EQ(recorded(), 1);
    const auto edit = fixture.context().fetch<ActionItemEdit>().first();
    EXPECT_EQ(edit->beforeDescription(), QStringLiteral("Send deck"));
    EXPECT_EQ(edit->afterDescription(), QStringLiteral("Send deck by Friday"));
    EXPECT_EQ(edit->beforeAssignee(), QStringLiteral("Ann"));
    // An assignee passed as nullopt is read back as an empty string.
    EXPECT_EQ(edit->afterAssignee(), QString());
    EXPECT_EQ(fixture.defaults->integerValue(EditLearningService::editCountKey), 1);

    // Assignees are compared after trimming, so Ann with outer spaces is no change; removing Ann
    // altogether, as the next call does, is one.
    service.recordAssigneeEdit(meeting, item, QStringLiteral("Send deck "), QStringLiteral("Ann"), QStringLiteral(" Ann "), true);
    EXPECT_EQ(recorded(), 1);
    service.recordAssigneeEdit(meeting, item, QStringLiteral("Send deck "), QStringLiteral("Ann"), std::nullopt, false);
    EXPECT_EQ(recorded(), 2);
    EXPECT_EQ(fixture.defaults->integerValue(EditLearningService::editCountKey), 2);

    // The replacement text is a large change, so only the switch can explain why both the rows and
    // the counter stay at 2.
    fixture.defaults->setValue(EditLearningService::enabledKey, false);
    service.recordEdit(meeting, item, QStringLiteral("Send deck"), QStringLiteral("Send the whole deck to Ann by Friday"), true,
                       std::nullopt, std::nullopt);
    EXPECT_EQ(recorded(), 2);
    EXPECT_EQ(fixture.defaults->integerValue(EditLearningService::editCountKey), 2);
}

TEST_F(EditLearningTest, BlockNeedsTwentyRecentEdits)
{
    insertEdits(19, true, 1, QStringLiteral("Recent "));
    // These bring the total to 22 rows, yet the block stays empty, so edits 91 days old do not
    // count towards the twenty.
    insertEdits(3, true, 91, QStringLiteral("Old "));
    service.rebuildFewShotBlock();
    EXPECT_EQ(block(), QString());

    insertEdits(1, true, 0, QStringLiteral("Newest "));
    service.rebuildFewShotBlock();
    const QString text = block();
    ASSERT_TRUE(text.startsWith(EditLearningService::blockHeader()));
    EXPECT_EQ(EditLearningService::blockHeader().size(), 573);
    // Cutting by the header's length shows that the first entry follows it with no separator. The
    // split keeps empty parts, so a trailing line break would count as a line too.
    const QStringList lines = text.mid(EditLearningService::blockHeader().size()).split(u'\n');
    // Twenty edits qualify but the list stops at 12 lines, led by the newest edit and showing the
    // text after the change.
    EXPECT_EQ(lines.size(), 12);
    EXPECT_EQ(lines.first(), QStringLiteral("- Newest 0"));
    EXPECT_FALSE(text.contains(QStringLiteral("Old ")));
}

TEST_F(EditLearningTest, ModelExtractedEditsComeFirst)
{
    insertEdits(5, true, 2, QStringLiteral("Model "));
    // The user edits are a day newer than the model ones, so sorting by date alone would put them
    // first.
    insertEdits(20, false, 1, QStringLiteral("User "));
    service.rebuildFewShotBlock();
    const QStringList lines = block().mid(EditLearningService::blockHeader().size()).split(u'\n');
    ASSERT_EQ(lines.size(), 12);
    // Index 4 is the last of the five model edits. Index 5 then starts the user edits with number
    // 19, the newest of its batch, which leaves seven of the 12 lines to that group.
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("- Model ")));
    EXPECT_EQ(lines[5], QStringLiteral("- User 19"));

    fixture.defaults->setValue(EditLearningService::enabledKey, false);
    // Rebuilding while disabled overwrites the block built above with an empty one instead of
    // leaving it in place.
    service.rebuildFewShotBlock();
    EXPECT_EQ(block(), QString());
}

}  // namespace
