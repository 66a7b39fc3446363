// Reading a saved store straight from its file on a connection of its own: the fields a list
// asks for, whether long texts are filled without reading them into the rows, and a scan of a
// few text fields as UTF-8. What the data context holds unsaved is not seen.
#include "StoreFixture.h"

#include "models/Meeting.h"
#include "store/ModelContainer.h"
#include "store/StoreError.h"
#include "store/StoreFileReader.h"

#include <gtest/gtest.h>

using namespace tanvo;

namespace {

struct Fixture : test::StoreFixture {
    // Stored in this order: a transcript only, a summary only, neither (a transcript written and
    // emptied again), and both with non-ASCII text.
    Fixture()
    {
        add(QStringLiteral("Transcript only"), QStringLiteral("**You:** hello"), {});
        add(QStringLiteral("Summary only"), {}, QStringLiteral("Ship it."));
        auto emptied = add(QStringLiteral("Neither"), QStringLiteral("soon gone"), {});
        emptied->setTranscript(QString());
        context().save();
        add(QStringLiteral("Both"), QStringLiteral("Straße"), QStringLiteral("Übersicht"));
    }
    std::shared_ptr<Meeting> add(const QString& title, const QString& transcript, const QString& summary)
    {
        auto meeting = Meeting::create(QUuid::createUuid(), title, std::nullopt, std::nullopt, MeetingStatus::completed, {}, {}, {});
        meeting->setTranscript(transcript);
        meeting->setSummary(summary);
        insert(meeting);
        context().save();
        return meeting;
    }
    QString path() { return context().container().path(); }
};

}  // namespace

TEST(StoreFileReader, TellsFilledTextsWithoutReadingThem)
{
    Fixture fixture;
    // Unsaved: not in the file.
    fixture.insert(Meeting::create(QUuid::createUuid(), QStringLiteral("Unsaved"), std::nullopt, std::nullopt,
                                   MeetingStatus::completed, {}, {}, {}));
    StoreFileReader reader(fixture.path());
    const QList<QVariantList> rows = reader.values(Meeting::schema(), {QStringLiteral("title")}, {{QStringLiteral("title"), true}},
                                                   {QStringLiteral("transcript"), QStringLiteral("summary")});
    const QList<QVariantList> expected{
        {QStringLiteral("Both"), true, true},
        {QStringLiteral("Neither"), false, false},
        {QStringLiteral("Summary only"), false, true},
        {QStringLiteral("Transcript only"), true, false},
    };
    EXPECT_EQ(rows, expected);
    EXPECT_THROW(reader.values(Meeting::schema(), {QStringLiteral("title")}, {}, {QStringLiteral("nothing")}), StoreError);
    EXPECT_THROW(reader.values(Meeting::schema(), {QStringLiteral("title")}, {}, {QStringLiteral("audioData")}), StoreError)
        << "an externally stored field";
}

TEST(StoreFileReader, ScansChosenFieldsAsUtf8)
{
    Fixture fixture;
    StoreFileReader reader(fixture.path());
    QStringList seen;
    reader.forEachRow(Meeting::schema(), {QStringLiteral("title"), QStringLiteral("transcript")}, [&](const StoreFileReader::Row& row) {
        seen.append(row.value(0).toString() + u'=' + QString::fromUtf8(row.utf8(1).data(), qsizetype(row.utf8(1).size())));
        return true;
    });
    EXPECT_EQ(seen, (QStringList{"Transcript only=**You:** hello", "Summary only=", "Neither=", "Both=Straße"}));

    // Stopping early.
    int visited = 0;
    reader.forEachRow(Meeting::schema(), {QStringLiteral("id")}, [&](const StoreFileReader::Row&) { return ++visited < 2; });
    EXPECT_EQ(visited, 2);
    EXPECT_THROW(reader.forEachRow(Meeting::schema(), {QStringLiteral("nothing")}, [](const StoreFileReader::Row&) { return true; }),
                 StoreError);
}

// A read narrowed to the records a field's value picks (the starred meetings) keeps the query's
// order and filled flags; a read by keys gives each key's records in the order the keys come,
// nothing for a key no record holds, and stops when told.
TEST(StoreFileReader, ReadsOnlyTheRecordsAValuePicksOrKeysName)
{
    Fixture fixture;
    const QList<QVariantList> all = StoreFileReader(fixture.path()).values(Meeting::schema(), {QStringLiteral("id"), QStringLiteral("title")});
    ASSERT_EQ(all.size(), 4);
    for (const auto& meeting : fixture.context().fetch<Meeting>()) {
        if (meeting->title() == u"Both" || meeting->title() == u"Summary only")
            meeting->setIsFavorite(true);
        // An indexed optional field (found through its index) and one that is not.
        if (meeting->title() == u"Both" || meeting->title() == u"Transcript only")
            meeting->setProjectId(QUuid::createUuid());
        if (meeting->title() == u"Neither")
            meeting->setClientId(QUuid::createUuid());
    }
    fixture.context().save();
    StoreFileReader reader(fixture.path());
    const RecordType& type = Meeting::schema();
    const QList<int> indexes = StoreFileReader::fieldIndexes(type, {QStringLiteral("title")});
    const auto titles = [&](const QList<FieldCondition>& where) {
        QList<QVariantList> rows;
        reader.forEachStoredValues(
            type, {QStringLiteral("title")}, {{QStringLiteral("title"), false}}, {QStringLiteral("summary")},
            [&](StoreFileReader::StoredValues&& values) {
                rows.append(StoreFileReader::valuesOf(type, indexes, std::move(values)));
                return true;
            },
            where);
        return rows;
    };
    EXPECT_EQ(titles({{QStringLiteral("isFavorite"), FieldCondition::Op::Equal, true}}),
              (QList<QVariantList>{{QStringLiteral("Summary only"), true}, {QStringLiteral("Both"), true}}));
    EXPECT_EQ(titles({{QStringLiteral("isFavorite"), FieldCondition::Op::Equal, false}}),
              (QList<QVariantList>{{QStringLiteral("Transcript only"), false}, {QStringLiteral("Neither"), false}}));
    EXPECT_EQ(titles({}).size(), 4);
    EXPECT_EQ(titles({{QStringLiteral("projectId"), FieldCondition::Op::IsPresent, {}}}),
              (QList<QVariantList>{{QStringLiteral("Transcript only"), false}, {QStringLiteral("Both"), true}}));
    EXPECT_EQ(titles({{QStringLiteral("projectId"), FieldCondition::Op::IsPresent, {}},
                      {QStringLiteral("isFavorite"), FieldCondition::Op::Equal, true}}),
              (QList<QVariantList>{{QStringLiteral("Both"), true}}));
    EXPECT_EQ(titles({{QStringLiteral("clientId"), FieldCondition::Op::IsPresent, {}}}),
              (QList<QVariantList>{{QStringLiteral("Neither"), false}}));
    for (const FieldCondition& refused : {FieldCondition{QStringLiteral("isFavorite"), FieldCondition::Op::NotEqual, true},
                                          FieldCondition{QStringLiteral("nothing"), FieldCondition::Op::Equal, true},
                                          FieldCondition{QStringLiteral("audioData"), FieldCondition::Op::Equal, QByteArray("x")},
                                          FieldCondition{QStringLiteral("startTime"), FieldCondition::Op::Equal, QVariant()}}) {
        SCOPED_TRACE(refused.field.toStdString());
        EXPECT_THROW(titles({refused}), StoreError);
    }

    // By keys: the last meeting, an unknown one, then the first.
    const QVariantList keys{all[3][0], QUuid::createUuid(), all[0][0]};
    QStringList byKeys;
    reader.forEachStoredValuesWithKeys(type, {QStringLiteral("title")}, QStringLiteral("id"), keys, [&](StoreFileReader::StoredValues&& values) {
        byKeys.append(StoreFileReader::valuesOf(type, indexes, std::move(values)).value(0).toString());
        return true;
    });
    EXPECT_EQ(byKeys, (QStringList{all[3][1].toString(), all[0][1].toString()}));
    int visited = 0;
    reader.forEachStoredValuesWithKeys(type, {QStringLiteral("title")}, QStringLiteral("id"), keys,
                                       [&](StoreFileReader::StoredValues&&) { return ++visited < 1; });
    EXPECT_EQ(visited, 1);
    EXPECT_THROW(reader.forEachStoredValuesWithKeys(type, {QStringLiteral("title")}, QStringLiteral("nothing"), keys,
                                                    [](StoreFileReader::StoredValues&&) { return true; }),
                 StoreError);
}
