// The background reader's items made slice by slice while the store file is read: over rows that
// fill several slices and part of one more, the items come in the query's order, each made once,
// as the context's own read gives their values; an item that cannot be made gives its error once
// the other slices handed out are done. Values read with the least work and finished later are
// those of the plain read, for every stored field of a meeting, set or not.
#include "StoreFixture.h"

#include "models/Meeting.h"
#include "store/SqlValues.h"
#include "store/BackgroundRead.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>

using namespace tanvo;

namespace {

const QDateTime start(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc());

// Three full slices and part of a fourth, meeting i starting i minutes after `start`, stored in
// an order that is not the start order.
struct Fixture : test::StoreFixture {
    static constexpr int meetingCount = int(3 * BackgroundRead::sliceRows + 17);

    Fixture()
    {
        for (int i = 0; i < meetingCount; ++i) {
            const int minute = (i * 7) % meetingCount;
            insert(Meeting::create(QUuid::createUuid(), QStringLiteral("Meeting %1").arg(minute), start.addSecs(60LL * minute),
                                   std::nullopt, MeetingStatus::completed, {}, {}, {}));
        }
        context().save();
    }

    QString path() { return context().container().path(); }
};

const QStringList fields{QStringLiteral("title"), QStringLiteral("startTime")};
const QList<SortKey> newestFirst{{QStringLiteral("startTime"), false}};

}  // namespace

TEST(BackgroundRead, ItemsMadeSliceBySliceKeepTheQueryOrder)
{
    Fixture fixture;
    const QList<QVariantList> expected = fixture.context().fetchValues(Meeting::schema(), fields, newestFirst);
    ASSERT_EQ(expected.size(), Fixture::meetingCount);

    std::atomic<int> made = 0;
    StoreFileReader reader(fixture.path());
    const QList<QString> titles = BackgroundRead::mappedRows<QString>(reader, Meeting::schema(), fields, newestFirst,
                                                                      [&made](const QVariantList& values) {
                                                                          ++made;
                                                                          return values.value(0).toString();
                                                                      });
    EXPECT_EQ(made.load(), Fixture::meetingCount) << "each row made once";
    ASSERT_EQ(titles.size(), Fixture::meetingCount);
    for (int i = 0; i < Fixture::meetingCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(titles[i], expected[i].value(0).toString());
    }
    EXPECT_EQ(titles.front(), QStringLiteral("Meeting %1").arg(Fixture::meetingCount - 1));
    EXPECT_EQ(titles.back(), QStringLiteral("Meeting 0"));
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
