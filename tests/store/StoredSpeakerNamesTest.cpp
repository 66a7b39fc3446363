// The speaker names kept for many meetings follow each save through the meetings it wrote
// (applySavedMeetings): what every meeting's names read from the store would give, and whether
// they changed, for each kind of save. Add a case as a row: what the save does to the meeting
// named "Speaker A" = "Priya Shah", and whether that changes the names.
#include "StoreFixture.h"
#include "models/Meeting.h"
#include "store/StoredSpeakerNames.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <functional>

using namespace tanvo;

namespace {

std::shared_ptr<Meeting> makeMeeting(const QString& title)
{
    return Meeting::create(QUuid::createUuid(), title, std::nullopt, std::nullopt, MeetingStatus::completed, {}, QString(), {});
}

struct SaveCase {
    const char* name;
    // What the save does, given the context, the named meeting and an unnamed one.
    std::function<void(DataContext&, const std::shared_ptr<Meeting>&, const std::shared_ptr<Meeting>&)> change;
    bool namesChange;
};

}  // namespace

TEST(StoredSpeakerNames, SavesKeepTheNamesAsTheStoreHoldsThem)
{
    const SaveCase cases[] = {
        {"a title changed", [](DataContext&, const auto& named, const auto&) { named->setTitle(QStringLiteral("Renamed sync")); }, false},
        {"another meeting's title changed", [](DataContext&, const auto&, const auto& plain) { plain->setTitle(QStringLiteral("Other")); },
         false},
        {"a speaker renamed",
         [](DataContext&, const auto& named, const auto&) { named->setSpeakerLabel(QStringLiteral("Ravi Kumar"), QStringLiteral("Speaker A")); },
         true},
        {"a speaker named in a meeting without names",
         [](DataContext&, const auto&, const auto& plain) { plain->setSpeakerLabel(QStringLiteral("Dana"), QStringLiteral("Speaker B")); },
         true},
        {"a meeting with names inserted",
         [](DataContext& context, const auto&, const auto&) {
             auto added = makeMeeting(QStringLiteral("New"));
             added->setSpeakerLabel(QStringLiteral("Lee"), QStringLiteral("Speaker A"));
             context.insert(added);
         },
         true},
        {"a meeting without names inserted",
         [](DataContext& context, const auto&, const auto&) { context.insert(makeMeeting(QStringLiteral("New"))); }, false},
        {"the named meeting deleted", [](DataContext& context, const auto& named, const auto&) { context.remove(named); }, true},
        {"a meeting without names deleted", [](DataContext& context, const auto&, const auto& plain) { context.remove(plain); }, false},
    };
    for (const SaveCase& row : cases) {
        SCOPED_TRACE(row.name);
        test::StoreFixture store;
        DataContext& context = store.context();
        auto named = store.insert(makeMeeting(QStringLiteral("Weekly sync")));
        named->setSpeakerLabel(QStringLiteral("Priya Shah"), QStringLiteral("Speaker A"));
        auto plain = store.insert(makeMeeting(QStringLiteral("Kickoff")));
        context.save();

        SpeakerNames kept = storedSpeakerNames(context);
        bool changed = false;
        int saves = 0;
        QObject receiver;
        QObject::connect(&context, &DataContext::recordsSaved, &receiver, [&](const QString& typeName, const SavedRecords& records) {
            if (typeName != Meeting::schema().name)
                return;
            ++saves;
            changed = applySavedMeetings(kept, records) || changed;
        });
        row.change(context, named, plain);
        context.save();
        ASSERT_EQ(saves, 1);
        EXPECT_EQ(changed, row.namesChange);
        EXPECT_TRUE(kept == storedSpeakerNames(context)) << "the names kept are those the store holds";
    }
}

// The names of the meetings asked for, read on a worker by their identifiers, are those the
// store holds for them; a meeting not asked for, and an identifier no meeting holds, add nothing.
TEST(StoredSpeakerNames, TheMeetingsAskedForAreReadByTheirIdentifiers)
{
    for (const int meetings : {12, 1500}) {
        SCOPED_TRACE(meetings);
        test::StoreFixture store;
        DataContext& context = store.context();
        QList<QUuid> asked;
        QList<QUuid> notAsked;
        for (int i = 0; i < meetings; ++i) {
            auto meeting = store.insert(makeMeeting(QStringLiteral("Meeting %1").arg(i)));
            if (i % 3 == 0)
                meeting->setSpeakerLabel(QStringLiteral("Person %1").arg(i), QStringLiteral("Speaker A"));
            (i % 5 == 4 ? notAsked : asked).append(meeting->id());
        }
        context.save();
        asked.append(QUuid::createUuid());

        QFuture<SpeakerNames> reading = storedSpeakerNamesInBackground(context, asked);
        reading.waitForFinished();
        const SpeakerNames read = reading.result();
        const SpeakerNames all = storedSpeakerNames(context);
        int named = 0;
        for (const QUuid& id : std::as_const(asked)) {
            EXPECT_EQ(read.labels(id), all.labels(id));
            named += read.labels(id).isEmpty() ? 0 : 1;
        }
        EXPECT_GT(named, 0);
        for (const QUuid& id : std::as_const(notAsked))
            EXPECT_TRUE(read.labels(id).isEmpty());
    }
}
