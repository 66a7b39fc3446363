// The background reader's items made slice by slice while the store file is read: over rows that
// fill several slices and part of one more, the items come in the query's order, each made once,
// as the context's own read gives their values; an item that cannot be made gives its error once
// the other slices handed out are done. A store large enough to be read in parts gives the same
// items in the same order, each made once, and an item that cannot be made gives its error once
// every part is done. Values read with the least work and finished later are
// those of the plain read, for every stored field of a meeting, set or not.
#include "StoreFixture.h"

#include "models/Meeting.h"
#include "store/SqlValues.h"
#include "store/BackgroundRead.h"

#include <QScopeGuard>
#include <QThreadPool>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

using namespace tanvo;

namespace {

const QDateTime start(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc());

// `count` meetings, meeting i starting i minutes after `start`, stored in an order that is not
// the start order (`step` shares no factor with `count`).
template <int count, int step>
struct Meetings : test::StoreFixture {
    static constexpr int meetingCount = count;

    Meetings()
    {
        for (int i = 0; i < meetingCount; ++i) {
            const int minute = (i * step) % meetingCount;
            insert(Meeting::create(QUuid::createUuid(), QStringLiteral("Meeting %1").arg(minute), start.addSecs(60LL * minute),
                                   std::nullopt, MeetingStatus::completed, {}, {}, {}));
        }
        context().save();
    }

    QString path() { return context().container().path(); }
};

// Three full slices and part of a fourth.
using Fixture = Meetings<int(3 * BackgroundRead::sliceRows + 17), 7>;
// Enough meetings for several parts.
using LargeFixture = Meetings<int(3 * BackgroundRead::minimumPartRows + 40), 13>;

const QStringList fields{QStringLiteral("title"), QStringLiteral("startTime")};
const QList<SortKey> newestFirst{{QStringLiteral("startTime"), false}};

// That the titles `mappedRows` makes of the `meetingCount` meetings of `fixture` (meeting i
// starting i minutes after `start`) come in the order of the context's own read, each made once.
void expectTitlesInQueryOrder(test::StoreFixture& fixture, int meetingCount)
{
    const QList<QVariantList> expected = fixture.context().fetchValues(Meeting::schema(), fields, newestFirst);
    ASSERT_EQ(expected.size(), meetingCount);

    std::atomic<int> made = 0;
    StoreFileReader reader(fixture.context().container().path());
    const QList<QString> titles = BackgroundRead::mappedRows<QString>(reader, Meeting::schema(), fields, newestFirst,
                                                                      [&made](const QVariantList& values) {
                                                                          ++made;
                                                                          return values.value(0).toString();
                                                                      });
    EXPECT_EQ(made.load(), meetingCount) << "each row made once";
    ASSERT_EQ(titles.size(), meetingCount);
    for (int i = 0; i < meetingCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(titles[i], expected[i].value(0).toString());
    }
    EXPECT_EQ(titles.front(), QStringLiteral("Meeting %1").arg(meetingCount - 1));
    EXPECT_EQ(titles.back(), QStringLiteral("Meeting 0"));
}

}  // namespace

TEST(BackgroundRead, ItemsMadeSliceBySliceKeepTheQueryOrder)
{
    Fixture fixture;
    expectTitlesInQueryOrder(fixture, Fixture::meetingCount);
}

TEST(BackgroundRead, AnItemThatCannotBeMadeGivesItsErrorOnceEverySliceIsDone)
{
    Fixture fixture;
    // "Meeting 300" lies in the second slice, newest first; its slice stops there.
    constexpr int failing = 300;
    constexpr int position = Fixture::meetingCount - 1 - failing;
    constexpr int sliceEnd = std::min<int>((position / BackgroundRead::sliceRows + 1) * BackgroundRead::sliceRows, Fixture::meetingCount);
    std::atomic<int> made = 0;
    StoreFileReader reader(fixture.path());
    const auto make = [&made](const QVariantList& values) {
        ++made;
        if (values.value(0).toString() == QStringLiteral("Meeting %1").arg(failing))
            throw std::runtime_error("cannot be made");
        return values.value(0).toString();
    };
    EXPECT_THROW((BackgroundRead::mappedRows<QString>(reader, Meeting::schema(), fields, newestFirst, make)), std::runtime_error);
    // Every other slice ran to its end before the error came back.
    EXPECT_EQ(made.load(), Fixture::meetingCount - (sliceEnd - position - 1));
}

// With every worker busy (a start-up's other reads), the rows read wait only for the slices
// already handed out: the reading thread makes the next slices itself as it reads, instead of
// reading the whole store ahead of the workers, and the items still come in the query's order,
// each made once.
TEST(BackgroundRead, WithEveryWorkerBusyTheReadingThreadMakesSlicesItself)
{
    Fixture fixture;
    QThreadPool& pool = *WorkerPool::shared();
    const int threads = pool.maxThreadCount();
    const auto restore = qScopeGuard([&pool, threads] { pool.setMaxThreadCount(threads); });
    pool.setMaxThreadCount(2);
    std::mutex mutex;
    std::condition_variable changed;
    int busy = 0;
    bool released = false;
    for (int i = 0; i < 2; ++i) {
        pool.start([&] {
            std::unique_lock lock(mutex);
            ++busy;
            changed.notify_all();
            changed.wait(lock, [&] { return released; });
        });
    }
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return busy == 2; }));
    }
    const auto release = qScopeGuard([&] {
        {
            std::lock_guard lock(mutex);
            released = true;
        }
        changed.notify_all();
        pool.waitForDone();
    });

    const QList<QVariantList> expected = fixture.context().fetchValues(Meeting::schema(), fields, newestFirst);
    // A condition that keeps every meeting: the read goes slice by slice through its index.
    const QList<FieldCondition> every{{QStringLiteral("startTime"), FieldCondition::Op::IsPresent, {}}};
    std::atomic<int> made = 0;
    std::atomic<int> firstMade = -1;
    StoreFileReader reader(fixture.path());
    const QList<QString> titles = BackgroundRead::mappedRows<QString>(
        reader, Meeting::schema(), fields, newestFirst,
        [&](const QVariantList& values) {
            ++made;
            const QString title = values.value(0).toString();
            int none = -1;
            firstMade.compare_exchange_strong(none, title.mid(QStringLiteral("Meeting ").size()).toInt());
            return title;
        },
        {}, every);
    EXPECT_EQ(made.load(), Fixture::meetingCount) << "each row made once";
    ASSERT_EQ(titles.size(), Fixture::meetingCount);
    for (int i = 0; i < Fixture::meetingCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(titles[i], expected[i].value(0).toString());
    }
    // Newest first: the first two slices wait for the busy workers, the third is the first made.
    EXPECT_EQ(firstMade.load(), Fixture::meetingCount - 1 - 2 * int(BackgroundRead::sliceRows))
        << "the reading thread made no slice while it read";
}

TEST(BackgroundRead, ItemsMadeInPartsKeepTheQueryOrder)
{
    LargeFixture fixture;
    const QString path = fixture.path();
    {
        StoreFileReader reader(path);
        ASSERT_TRUE(reader.parts(Meeting::schema(), fields, newestFirst, {}, BackgroundRead::maximumParts, BackgroundRead::minimumPartRows))
            << "the store is read in parts";
    }
    expectTitlesInQueryOrder(fixture, LargeFixture::meetingCount);

    StoreFileReader reader(path);
    // An item that cannot be made: its error comes back once every part is done, none running on.
    std::atomic<int> running = 0;
    std::atomic<int> runningAfterwards = -1;
    const auto failing = [&running](const QVariantList& values) {
        ++running;
        const auto done = qScopeGuard([&running] { --running; });
        if (values.value(0).toString() == QStringLiteral("Meeting 5"))
            throw std::runtime_error("cannot be made");
        return values.value(0).toString();
    };
    try {
        BackgroundRead::mappedRows<QString>(reader, Meeting::schema(), fields, newestFirst, failing);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error&) {
        runningAfterwards = running.load();
    }
    EXPECT_EQ(runningAfterwards.load(), 0);
}

TEST(BackgroundRead, ValuesFinishedLaterAreThoseOfThePlainRead)
{
    test::StoreFixture store;
    // One meeting with every kind of field set (texts, identifiers, dates, numbers, flags, bytes),
    // one with its optional fields left unset.
    auto full = Meeting::create(QUuid::createUuid(), QStringLiteral("Café planning ✓"), start, start.addSecs(1800),
                                MeetingStatus::completed, {QStringLiteral("Ann Lee"), QStringLiteral("Bo Chen")},
                                QStringLiteral("Room 4"), {QStringLiteral("q3")});
    full->setClientId(QUuid::createUuid());
    full->setProjectId(QUuid::createUuid());
    full->setAudioDuration(1799.5);
    full->setIsFavorite(true);
    full->setActionItems({ActionItem::make(QStringLiteral("Send the notes"))});
    store.insert(full);
    store.insert(Meeting::create(QUuid::createUuid(), QString(), std::nullopt, std::nullopt, MeetingStatus::scheduled, {}, {}, {}));
    store.context().save();

    const RecordType& type = Meeting::schema();
    QStringList fields;
    for (const FieldSpec& field : type.fields) {
        if (!isExternal(field))
            fields.append(field.name);
    }
    // With the filled flags of two texts after the values.
    const QStringList filled{QStringLiteral("location"), QStringLiteral("summary")};
    StoreFileReader reader(store.context().container().path());
    const QList<QVariantList> plain = reader.values(type, fields, {}, filled);
    const QList<int> indexes = StoreFileReader::fieldIndexes(type, fields);
    QList<QVariantList> finished;
    reader.forEachStoredValues(type, fields, {}, filled, [&](StoreFileReader::StoredValues&& stored) {
        finished.append(StoreFileReader::valuesOf(type, indexes, std::move(stored)));
        return true;
    });
    ASSERT_EQ(finished.size(), 2);
    ASSERT_EQ(finished, plain) << "the values finished later differ from the plain read";
    for (qsizetype row = 0; row < plain.size(); ++row) {
        ASSERT_EQ(plain[row].size(), fields.size() + filled.size());
        for (qsizetype i = 0; i < plain[row].size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(finished[row][i].metaType(), plain[row][i].metaType());
        }
    }
}

// A read whose future is cancelled while it runs ends at its next rows on every reading thread,
// without a result, whether it is read in parts or slice by slice: a list left before its read
// was in does not keep the workers from the next list's read.
TEST(BackgroundRead, ACancelledReadStopsAtItsNextRows)
{
    const auto readCancelled = [](test::StoreFixture& fixture, int meetingCount) {
        SCOPED_TRACE(meetingCount);
        std::mutex lock;
        std::condition_variable released;
        bool cancelled = false;
        std::atomic<int> made = 0;
        QFuture<QList<QString>> read = BackgroundRead::items<QString>(fixture.context(), Meeting::schema(), fields, newestFirst,
                                                                      [&](const QVariantList& values) {
                                                                          // Every row waits until the read is cancelled.
                                                                          ++made;
                                                                          std::unique_lock held(lock);
                                                                          released.wait(held, [&] { return cancelled; });
                                                                          return values.value(0).toString();
                                                                      });
        ASSERT_TRUE(test::waitUntil([&] { return made > 0; }));
        read.cancel();
        {
            const std::lock_guard held(lock);
            cancelled = true;
        }
        released.notify_all();
        read.waitForFinished();
        EXPECT_EQ(read.resultCount(), 0);
        // The rows under way when it was cancelled: one per reading thread, or the slices handed
        // out by then.
        EXPECT_LT(made.load(), meetingCount / 2);
    };
    LargeFixture large;
    readCancelled(large, LargeFixture::meetingCount);
    Fixture sliced;
    readCancelled(sliced, Fixture::meetingCount);
}

// A read in parts gives first the records its pick chose from every record's keys (as stored:
// the identifier's text, the start as seconds), in the order it chose them, read whole with their
// filled flags; then every record as the plain read gives them. A pick of none, or of half the
// records or more, gives no first part, and the whole read still comes.
TEST(BackgroundRead, AReadInPartsGivesThePickedRecordsFirstThenEveryRecord)
{
    Fixture fixture;
    const QList<QVariantList> plain = fixture.context().fetchValues(Meeting::schema(), fields, newestFirst);
    const QStringList keyFields{QStringLiteral("id"), QStringLiteral("startTime")};
    const auto read = [&](qsizetype picked) {
        // The `picked` latest starts, the latest last.
        return BackgroundRead::itemsInParts<QVariantList>(
            fixture.context(), Meeting::schema(), fields, newestFirst, [](const QVariantList& values) { return values; },
            {QStringLiteral("summary")}, keyFields, [picked](const QList<QVariantList>& keys) {
                QList<QVariantList> latest = keys;
                std::sort(latest.begin(), latest.end(), [](const auto& a, const auto& b) { return a[1].toDouble() > b[1].toDouble(); });
                QVariantList ids;
                for (qsizetype i = std::min(picked, latest.size()) - 1; i >= 0; --i)
                    ids.append(latest[i][0].toByteArray());
                return ids;
            });
    };
    auto parts = read(3);
    parts.all.waitForFinished();
    ASSERT_TRUE(parts.first.isFinished());
    ASSERT_EQ(parts.first.resultCount(), 1);
    const QList<QVariantList> first = parts.first.result();
    const QList<QVariantList> expectedFirst{plain[2] + QVariantList{false}, plain[1] + QVariantList{false},
                                            plain[0] + QVariantList{false}};
    EXPECT_EQ(first, expectedFirst);
    const QList<QVariantList> all = parts.all.result();
    ASSERT_EQ(all.size(), plain.size());
    for (qsizetype i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(all[i], plain[i] + QVariantList{false});
    }

    for (const qsizetype picked : {qsizetype(0), qsizetype(Fixture::meetingCount / 2 + 1), qsizetype(Fixture::meetingCount)}) {
        SCOPED_TRACE(picked);
        auto whole = read(picked);
        whole.all.waitForFinished();
        whole.first.waitForFinished();
        EXPECT_EQ(whole.first.resultCount(), 0);
        EXPECT_EQ(whole.all.result().size(), plain.size());
    }
}
