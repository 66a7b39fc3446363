// A meeting's action items stored by a save over a real store, where a merge hands the save the
// text's UTF-8 made on a worker: the store holds the text the meeting holds when it saves
// (never bytes of an earlier value), as text, and reads back whole after reopening. An edit of
// one item of a long list, whose text is made later: every save stores the list the meeting
// holds, a stale text never replaces a later edit, and an autosave stores it in the end.
#include "StoreFixture.h"
#include "models/Meeting.h"
#include "models/MeetingValueRecords.h"
#include "platform/SqliteDatabase.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tanvo;

namespace {

std::shared_ptr<Meeting> storedMeeting(test::StoreFixture& store,
                                       const QList<ActionItem>& items = {ActionItem::make(QStringLiteral("Earlier task"))})
{
    auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Backlog"), std::nullopt, std::nullopt,
                                   MeetingStatus::completed, {}, {}, {});
    meeting->setActionItems(items);
    store.insert(meeting);
    store.context().save();
    return meeting;
}

MergedActionItems mergeFor(const Meeting& meeting, const QStringList& descriptions)
{
    QList<ActionItem> extracted;
    for (const QString& description : descriptions)
        extracted.append(ActionItem::make(description));
    return Meeting::mergedActionItems(meeting.actionItemsJSON(), meeting.dismissedActionItemSignaturesJSON(), extracted, true);
}

void applyMerge(Meeting& meeting, const MergedActionItems& merged)
{
    meeting.applyMergedExtraction(QStringLiteral("Summary"), {}, merged, {}, {}, 0.85);
}

struct Case {
    const char* name;
    std::function<void(test::StoreFixture&, Meeting&)> steps;  // ends with changes left to save
};

const QStringList extracted{QStringLiteral("Ünïcode task ✓ 😀"), QStringLiteral("Second task")};

const Case cases[] = {
    {"a merge stored as it was worked out", [](test::StoreFixture&, Meeting& meeting) { applyMerge(meeting, mergeFor(meeting, extracted)); }},
    {"items edited after the merge, before the save",
     [](test::StoreFixture&, Meeting& meeting) {
         applyMerge(meeting, mergeFor(meeting, extracted));
         meeting.setActionItems({ActionItem::make(QStringLiteral("Edited since"))});
     }},
    {"the merge saved, then the items edited",
     [](test::StoreFixture& store, Meeting& meeting) {
         applyMerge(meeting, mergeFor(meeting, extracted));
         store.context().save();
         meeting.setActionItems({ActionItem::make(QStringLiteral("Edited after saving"))});
     }},
    {"a merge worked out before an edit, merged again",
     [](test::StoreFixture&, Meeting& meeting) {
         const MergedActionItems early = mergeFor(meeting, extracted);
         meeting.setActionItems({ActionItem::make(QStringLiteral("Typed meanwhile"))});
         applyMerge(meeting, early);
     }},
    {"an edit, a merge and an edit again",
     [](test::StoreFixture&, Meeting& meeting) {
         applyMerge(meeting, mergeFor(meeting, extracted));
         const QString merged = meeting.actionItemsJSON();
         meeting.setActionItems({});
         meeting.setActionItemsJSON(merged);
     }},
};

}  // namespace

TEST(MeetingActionItemsSave, TheStoreHoldsTheTextTheMeetingHoldsWhenItSaves)
{
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::StoreFixture store;
        auto meeting = storedMeeting(store);
        testCase.steps(store, *meeting);
        store.context().save();
        const QString expected = meeting->actionItemsJSON();

        {
            SqliteDatabase reader(store.controller->container().path(), SqliteDatabase::Mode::ReadOnly);
            auto row = reader.prepare(QStringLiteral("SELECT typeof(\"actionItemsJSON\"), \"actionItemsJSON\" FROM \"Meeting\""));
            ASSERT_TRUE(row.step());
            EXPECT_EQ(row.columnText(0), QStringLiteral("text"));
            EXPECT_EQ(row.columnText(1), expected);
        }

        const QString path = store.controller->container().path();
        store.controller.reset();
        DataController reopened(path, applicationStoreSchema(), store.defaults);
        const auto meetings = reopened.mainContext().fetch<Meeting>();
        ASSERT_EQ(meetings.size(), 1);
        EXPECT_EQ(meetings.front()->actionItemsJSON(), expected);
    }
}

namespace {

// A meeting of a list long enough that a single-item edit leaves its text to be stored later.
std::shared_ptr<Meeting> longListMeeting(test::StoreFixture& store)
{
    QList<ActionItem> items;
    for (qsizetype at = 0; at < Meeting::actionItemsEncodedLaterAbove + 10; ++at)
        items.append(ActionItem::make(QStringLiteral("Backlog ticket %1").arg(at)));
    return storedMeeting(store, items);
}

QUuid idAt(const Meeting& meeting, qsizetype at)
{
    return meeting.actionItems().at(at).id;
}

QString storedText(test::StoreFixture& store)
{
    SqliteDatabase reader(store.controller->container().path(), SqliteDatabase::Mode::ReadOnly);
    auto row = reader.prepare(QStringLiteral("SELECT \"actionItemsJSON\" FROM \"Meeting\""));
    return row.step() ? row.columnText(0) : QString();
}

struct LongCase {
    const char* name;
    // Ends with changes left to save; gives what the first two tasks' completion should be.
    std::function<QList<bool>(test::StoreFixture&, Meeting&)> steps;
};

const LongCase longCases[] = {
    {"an edit saved as it is",
     [](test::StoreFixture&, Meeting& meeting) {
         meeting.toggleActionItemCompletion(idAt(meeting, 0));
         return QList<bool>{true, false};
     }},
    {"an edit's text made on the side and stored",
     [](test::StoreFixture&, Meeting& meeting) {
         meeting.toggleActionItemCompletion(idAt(meeting, 0));
         EXPECT_TRUE(meeting.storeEncodedActionItems(Meeting::encodedActionItems(*meeting.actionItemsAwaitingText())));
         EXPECT_FALSE(meeting.actionItemsAwaitingText().has_value());
         return QList<bool>{true, false};
     }},
    {"an earlier list's text refused after a later edit",
     [](test::StoreFixture&, Meeting& meeting) {
         meeting.toggleActionItemCompletion(idAt(meeting, 0));
         const EncodedActionItems early = Meeting::encodedActionItems(*meeting.actionItemsAwaitingText());
         meeting.toggleActionItemCompletion(idAt(meeting, 1));
         EXPECT_FALSE(meeting.storeEncodedActionItems(early));
         EXPECT_TRUE(meeting.actionItemsAwaitingText().has_value());
         return QList<bool>{true, true};
     }},
    {"the text read while it awaits, as a merge reads it",
     [](test::StoreFixture&, Meeting& meeting) {
         meeting.toggleActionItemCompletion(idAt(meeting, 1));
         const auto readBack = decodeJsonList<ActionItem>(meeting.actionItemsJSON());
         EXPECT_EQ(readBack, meeting.actionItems());
         return QList<bool>{false, true};
     }},
    {"a whole list written over the edit awaiting its text",
     [](test::StoreFixture&, Meeting& meeting) {
         QList<ActionItem> items = meeting.actionItems();
         meeting.toggleActionItemCompletion(idAt(meeting, 0));
         items[1].isCompleted = true;
         meeting.setActionItems(items);
         EXPECT_FALSE(meeting.actionItemsAwaitingText().has_value());
         return QList<bool>{false, true};
     }},
    {"a rollback of the edit awaiting its text, then another edit",
     [](test::StoreFixture& store, Meeting& meeting) {
         meeting.toggleActionItemCompletion(idAt(meeting, 0));
         store.context().rollback();
         EXPECT_FALSE(meeting.actionItemsAwaitingText().has_value());
         EXPECT_FALSE(meeting.actionItems().front().isCompleted);
         meeting.toggleActionItemCompletion(idAt(meeting, 1));
         return QList<bool>{false, true};
     }},
};

}  // namespace

// A single-item edit of a long list keeps the edited list and stores its text later: every save
// stores the text of the list the meeting holds, and a fresh read of the file gives that list.
TEST(MeetingActionItemsSave, AnEditOfALongListIsStoredByTheNextSave)
{
    for (const LongCase& testCase : longCases) {
        SCOPED_TRACE(testCase.name);
        test::StoreFixture store;
        auto meeting = longListMeeting(store);
        const qsizetype count = meeting->actionItems().size();
        const QList<bool> expected = testCase.steps(store, *meeting);
        EXPECT_TRUE(store.context().hasChanges());
        store.context().save();
        EXPECT_FALSE(store.context().hasChanges());
        EXPECT_FALSE(meeting->actionItemsAwaitingText().has_value());

        const auto stored = decodeJsonList<ActionItem>(storedText(store));
        ASSERT_TRUE(stored.has_value());
        ASSERT_EQ(stored->size(), count);
        EXPECT_EQ((QList<bool>{stored->at(0).isCompleted, stored->at(1).isCompleted}), expected);
        EXPECT_EQ(*stored, meeting->actionItems());
        EXPECT_EQ(storedText(store), meeting->actionItemsJSON());
    }
}

// An autosave waits for a long list's text while a worker makes it, but not for good: an edit
// whose text nobody makes is stored by the autosave all the same.
TEST(MeetingActionItemsSave, AnAutosaveStoresAnEditOfALongListWhoseTextNobodyMakes)
{
    test::StoreFixture store;
    store.context().setAutosaveEnabled(true);
    auto meeting = longListMeeting(store);
    meeting->toggleActionItemCompletion(idAt(*meeting, 0));
    ASSERT_TRUE(meeting->actionItemsAwaitingText().has_value());
    ASSERT_TRUE(test::waitUntil([&] { return !store.context().hasChanges(); }, 60'000));
    EXPECT_FALSE(meeting->actionItemsAwaitingText().has_value());
    const auto stored = decodeJsonList<ActionItem>(storedText(store));
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(stored->front().isCompleted);
    EXPECT_EQ(*stored, meeting->actionItems());
}
