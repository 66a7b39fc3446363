// A meeting's action items stored by a save over a real store, where a merge hands the save the
// text's UTF-8 made on a worker: the store holds the text the meeting holds when it saves
// (never bytes of an earlier value), as text, and reads back whole after reopening.
#include "StoreFixture.h"
#include "models/Meeting.h"
#include "models/MeetingValueRecords.h"
#include "platform/SqliteDatabase.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tanvo;

namespace {

std::shared_ptr<Meeting> storedMeeting(test::StoreFixture& store)
{
    auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Backlog"), std::nullopt, std::nullopt,
                                   MeetingStatus::completed, {}, {}, {});
    meeting->setActionItems({ActionItem::make(QStringLiteral("Earlier task"))});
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
