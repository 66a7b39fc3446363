// A store file read in parts at once: the parts together give exactly the rows of the single
// read, in its order, for every kind of sort key (none, dates with missing values and ties,
// texts beyond ASCII, optional numbers, integers), over rowids with gaps; every part reads the
// snapshot of the moment the parts were made, whatever commits afterwards or while they start;
// few rows, or rowids stored by hand far apart, are not split.
// To add a sort case, add a row to `sortCases`.
#include "StoreFixture.h"

#include "models/Contact.h"
#include "models/Meeting.h"
#include "platform/SqliteDatabase.h"
#include "store/StoreError.h"
#include "store/StoreFileReader.h"

#include <QFuture>
#include <QTimeZone>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace tanvo;

namespace {

const QDateTime start(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc());

constexpr int partCount = 4;
constexpr qsizetype minimumPartRows = 100;

// More than enough meetings for four parts, stored in an order that is none of the sort orders:
// a tenth without a start, starts and creation times that repeat, titles that repeat and reach
// beyond ASCII (a full-width tilde sorts before an emoji in UTF-16 but after it in UTF-8, as
// the store orders texts), durations missing or repeated; every seventh meeting is deleted
// again, leaving gaps in the rowids.
struct Fixture : test::StoreFixture {
    static constexpr int meetingCount = 520;

    Fixture()
    {
        const QStringList titles{QStringLiteral("Zebra"), QStringLiteral("apple"), QStringLiteral("Äpfel"), QStringLiteral("～ wave"),
                                 QStringLiteral("😀 smile"), QString(), QStringLiteral("Apple")};
        QList<std::shared_ptr<Meeting>> deleted;
        for (int i = 0; i < meetingCount; ++i) {
            const int slot = (i * 37) % meetingCount;
            const std::optional<QDateTime> startTime = slot % 10 == 3 ? std::nullopt : std::optional(start.addSecs(600LL * (slot / 3)));
            auto meeting = insert(Meeting::create(QUuid::createUuid(), titles[slot % titles.size()] + QString::number(slot % 5),
                                                  startTime, std::nullopt, MeetingStatus::completed, {}, {}, {}));
            meeting->setCreatedAt(start.addDays(slot % 11));
            if (slot % 4 != 0)
                meeting->setAudioDuration(double(slot % 9) * 0.5);
            meeting->setRecurringIndex(slot % 6 - 2);
            meeting->setSummary(slot % 3 == 0 ? QStringLiteral("Summary %1").arg(slot) : QString());
            if (i % 7 == 5)
                deleted.append(meeting);
        }
        context().save();
        for (const auto& meeting : std::as_const(deleted))
            context().remove(meeting);
        context().save();
    }

    QString path() { return context().container().path(); }
};

const QStringList fields{QStringLiteral("id"),        QStringLiteral("title"),         QStringLiteral("startTime"),
                         QStringLiteral("createdAt"), QStringLiteral("audioDuration"), QStringLiteral("recurringIndex")};
const QStringList filled{QStringLiteral("summary")};

struct SortCase {
    const char* name;
    QList<SortKey> sortBy;
};

const SortCase sortCases[] = {
    {"storage order", {}},
    {"newest start, then newest creation", {{QStringLiteral("startTime"), false}, {QStringLiteral("createdAt"), false}}},
    {"oldest start", {{QStringLiteral("startTime"), true}}},
    {"titles", {{QStringLiteral("title"), true}}},
    {"durations, then titles backwards", {{QStringLiteral("audioDuration"), true}, {QStringLiteral("title"), false}}},
    {"recurring index backwards", {{QStringLiteral("recurringIndex"), false}}},
};

// The values of every part, read at once on threads of the pool, put in the parts' order.
QList<QVariantList> readParts(StoreFileReader::Parts& parts)
{
    const RecordType& type = Meeting::schema();
    const QList<int> indexes = StoreFileReader::fieldIndexes(type, fields);
    QList<QFuture<QList<QVariantList>>> reads;
    for (int part = 0; part < parts.count(); ++part) {
        reads.append(QtConcurrent::run([&parts, &type, &indexes, part] {
            QList<QVariantList> rows;
            parts.read(part, [&](StoreFileReader::StoredValues&& stored) {
                rows.append(StoreFileReader::valuesOf(type, indexes, std::move(stored)));
            });
            return rows;
        }));
    }
    QList<QVariantList> all;
    for (QFuture<QList<QVariantList>>& read : reads)
        all.append(read.result());
    QList<QVariantList> ordered;
    for (const qsizetype position : parts.order())
        ordered.append(all.value(position));
    return ordered;
}

}  // namespace

TEST(StoreFileReaderParts, TogetherGiveTheRowsOfOneReadInItsOrder)
{
    Fixture fixture;
    StoreFileReader reader(fixture.path());
    for (const SortCase& sortCase : sortCases) {
        SCOPED_TRACE(sortCase.name);
        const QList<QVariantList> expected = reader.values(Meeting::schema(), fields, sortCase.sortBy, filled);
        ASSERT_GT(expected.size(), partCount * minimumPartRows);
        const auto parts = reader.parts(Meeting::schema(), fields, sortCase.sortBy, filled, partCount, minimumPartRows);
        ASSERT_TRUE(parts);
        EXPECT_EQ(parts->count(), partCount);
        const QList<QVariantList> read = readParts(*parts);
        ASSERT_EQ(read.size(), expected.size());
        for (qsizetype row = 0; row < expected.size(); ++row) {
            SCOPED_TRACE(row);
            ASSERT_EQ(read[row], expected[row]);
        }
    }
}

TEST(StoreFileReaderParts, TooFewRowsOrRowidsStoredByHandAreNotSplit)
{
    Fixture fixture;
    StoreFileReader reader(fixture.path());
    // Fewer than two parts of the minimum size.
    EXPECT_FALSE(reader.parts(Meeting::schema(), fields, {}, {}, partCount, Fixture::meetingCount));
    EXPECT_FALSE(reader.parts(Meeting::schema(), fields, {}, {}, 1, minimumPartRows));
    // No rows at all.
    EXPECT_FALSE(reader.parts(Contact::schema(), {QStringLiteral("id")}, {}, {}, partCount, 1));
    EXPECT_THROW(reader.parts(Meeting::schema(), fields, {{QStringLiteral("nothing"), true}}, {}, partCount, minimumPartRows), StoreError);

    // Rowids stored by hand at the ends of their range: read at once.
    SqliteDatabase database(fixture.path());
    database.execute(QStringLiteral("INSERT INTO \"Meeting\" (\"_rowid\", \"id\", \"title\") VALUES (9223372036854775000, 'a', 'Far'), "
                                    "(-5, 'b', 'Below')"));
    EXPECT_FALSE(reader.parts(Meeting::schema(), fields, {}, {}, partCount, minimumPartRows));
    database.execute(QStringLiteral("DELETE FROM \"Meeting\" WHERE \"_rowid\" = -5"));
    EXPECT_FALSE(reader.parts(Meeting::schema(), fields, {}, {}, partCount, minimumPartRows));
}

TEST(StoreFileReaderParts, ReadTheSnapshotOfTheirMakingWhenSavesCommitAfterwards)
{
    Fixture fixture;
    StoreFileReader reader(fixture.path());
    const QList<SortKey> newestFirst{{QStringLiteral("startTime"), false}, {QStringLiteral("createdAt"), false}};
    const QList<QVariantList> before = reader.values(Meeting::schema(), fields, newestFirst, filled);
    const auto parts = reader.parts(Meeting::schema(), fields, newestFirst, filled, partCount, minimumPartRows);
    ASSERT_TRUE(parts);

    // Every meeting renamed, one more after the last rowid and the first one deleted, saved
    // before any part reads a row.
    const QList<std::shared_ptr<Meeting>> meetings = fixture.context().fetch<Meeting>(FetchDescriptor());
    for (const auto& meeting : meetings)
        meeting->setTitle(QStringLiteral("Renamed"));
    fixture.context().remove(meetings.front());
    fixture.insert(Meeting::create(QUuid::createUuid(), QStringLiteral("Added"), start, std::nullopt, MeetingStatus::completed, {}, {}, {}));
    fixture.context().save();

    EXPECT_EQ(readParts(*parts), before);
    EXPECT_NE(StoreFileReader(fixture.path()).values(Meeting::schema(), fields, newestFirst, filled), before) << "the save committed";
}

TEST(StoreFileReaderParts, AllReadOneSnapshotWhileSavesCommitAsTheyStart)
{
    Fixture fixture;
    const QString path = fixture.path();
    const qsizetype firstCount = StoreFileReader(path).values(Meeting::schema(), {QStringLiteral("id")}).size();
    // Another connection commits on and on, each commit adding a meeting at the end and giving
    // every meeting the commit's number as its title: one snapshot has one title throughout, and
    // as many rows as that number says.
    SqliteDatabase database(path);
    database.execute(QStringLiteral("PRAGMA synchronous=OFF; UPDATE \"Meeting\" SET \"title\" = '0'"));
    std::atomic<bool> stop = false;
    std::thread writer([&] {
        for (int round = 1; !stop; ++round) {
            database.execute(QStringLiteral("BEGIN IMMEDIATE; INSERT INTO \"Meeting\" (\"id\", \"title\") SELECT \"id\", 'new' FROM \"Meeting\" "
                                            "LIMIT 1; UPDATE \"Meeting\" SET \"title\" = '%1'; COMMIT")
                                 .arg(round));
            // Bursts of commits, with pauses in which parts can start without one.
            std::this_thread::sleep_for(round % 8 == 0 ? std::chrono::microseconds(10000) : std::chrono::microseconds(300));
        }
    });
    int agreed = 0;
    for (int attempt = 0; attempt < 60; ++attempt) {
        SCOPED_TRACE(attempt);
        StoreFileReader reader(path);
        const auto parts = reader.parts(Meeting::schema(), fields, {}, {}, partCount, minimumPartRows);
        if (!parts)
            continue;
        ++agreed;
        const QList<QVariantList> rows = readParts(*parts);
        ASSERT_FALSE(rows.isEmpty());
        const QString title = rows.front().value(1).toString();
        for (const QVariantList& row : rows)
            ASSERT_EQ(row.value(1).toString(), title) << "rows of different snapshots";
        const int round = title.toInt();
        EXPECT_EQ(rows.size(), firstCount + round) << "rows added after the snapshot, or missed";
    }
    stop = true;
    writer.join();
    EXPECT_GT(agreed, 0) << "no parts were ever made while the saves went on";
}
