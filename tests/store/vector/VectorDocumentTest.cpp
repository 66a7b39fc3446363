// The vector store's record, its JSON fields, the search result's relative date and the error
// texts.
#include "VectorStoreFixture.h"

#include "platform/Dates.h"
#include "platform/Json.h"
#include "store/ModelContainer.h"

#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace tanvo;

// Builds records in memory to check what the constructor derives from its arguments and how the
// JSON text reads back, then takes one record through a save and a second container opened on the
// same file. The remaining tests compare relative dates and error descriptions with exact English
// strings. Only the save test needs the store fixture. The date test changes two process-wide
// settings, the default locale and the test clock, so the order of its steps matters.
TEST(VectorDocumentRecord, ConstructorFillsEmbeddingMagnitudeAndMetadata)
{
    const QUuid id = QUuid::createUuid();
    VectorDocument plain(id, QStringLiteral("  Kept As Written "), {3.0, 4.0}, QStringLiteral("note:X"));
    EXPECT_EQ(plain.id(), id);
    EXPECT_EQ(plain.text(), QStringLiteral("  Kept As Written "));
    EXPECT_EQ(plain.embeddingJSON(), QStringLiteral("[3,4]"));
    // The magnitude is the Euclidean length of the vector: sqrt(3*3 + 4*4) = 5.
    EXPECT_DOUBLE_EQ(plain.magnitude(), 5.0);
    // Leaving the metadata argument out gives an empty string, while passing an empty map, as
    // below, gives "{}". QString's == treats null and empty alike, so either would pass here.
    EXPECT_EQ(plain.metadataJSON(), QString());

    VectorDocument empty(id, QStringLiteral("t"), {}, QStringLiteral("c"), VectorDBService::Metadata{});
    EXPECT_EQ(empty.embeddingJSON(), QStringLiteral("[]"));
    EXPECT_EQ(empty.magnitude(), 0.0);
    EXPECT_EQ(empty.metadataJSON(), QStringLiteral("{}"));

    VectorDocument withMetadata(id, QStringLiteral("t"), {0.1, -2.5e-7}, QStringLiteral("c"),
                                VectorDBService::Metadata{{"sessionId", "a\"b"}, {"role", "user"}});
    // Compared exactly, so the numbers must survive the trip through JSON text without losing a
    // bit, small exponents included.
    EXPECT_EQ(withMetadata.embeddingVector(), (std::vector<double>{0.1, -2.5e-7}));
    // Parsed instead of compared as text, so key order is left open. The quote in a"b checks
    // escaping: unescaped, it would end the string early and the parse would fail.
    const auto metadata = Json::parse(withMetadata.metadataJSON());
    EXPECT_EQ(withMetadata.metadataJSON().contains(u' '), false);
    EXPECT_EQ(QString::fromStdString((*metadata)["sessionId"].get<std::string>()), QStringLiteral("a\"b"));
    EXPECT_EQ(QString::fromStdString((*metadata)["role"].get<std::string>()), QStringLiteral("user"));
}

TEST(VectorDocumentRecord, EmbeddingThatIsNotAnArrayOfNumbersReadsEmpty)
{
    struct Case {
        const char* json;
        std::vector<double> expected;
    };
    // Reading is all or nothing: one bad element empties the whole result, so [1,"2"] gives {} and
    // not {1}. 1e999 is valid JSON syntax but exceeds the range of a double, 01 has a forbidden
    // leading zero, and "[1] [2]" has text after the first array.
    const Case cases[] = {
        {"[1,2.5,-3e2]", {1, 2.5, -300}},
        {" [ 1 , 0.25 ]\n", {1, 0.25}},
        {"[]", {}},
        {"", {}},
        {"not json", {}},
        {"[1,\"2\"]", {}},
        {"[1,]", {}},
        {"{\"a\":1}", {}},
        {"[01]", {}},
        {"[1e999]", {}},
        {"[NaN]", {}},
        {"[1] [2]", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        VectorDocument document;
        document.setEmbeddingJSON(QString::fromUtf8(c.json));
        EXPECT_EQ(document.embeddingVector(), c.expected);
    }
}

TEST(VectorDocumentRecord, FieldsSurviveTheStoreInDeclarationOrder)
{
    // No embedder is needed, because the record below is given its vector directly.
    test::VectorStore store(nullptr);
    const auto& fields = VectorDocument::schema().fields;
    QStringList names;
    for (const FieldSpec& field : fields)
        names.append(field.name);
    // The list is compared in order, so moving a field in the schema fails here just as renaming
    // one does.
    EXPECT_EQ(names, (QStringList{"id", "text", "embeddingJSON", "magnitude", "category", "createdAt", "metadataJSON"}));
    VectorDocument fresh;
    EXPECT_EQ(fresh.embeddingJSON(), QStringLiteral("[]"));
    EXPECT_EQ(fresh.text(), QString(""));

    auto document = std::make_shared<VectorDocument>(QUuid::createUuid(), QStringLiteral("budget review"),
                                                      std::vector<double>{0.6, 0.8}, QStringLiteral("meeting:A"),
                                                      VectorDBService::Metadata{{"k", "v"}});
    store.context().insert(document);
    store.context().save();
    // A second container on the same path has its own context, so the values checked below come
    // from the saved file and not from the object still held in memory.
    ModelContainer reopened(store.controller.container().path(), StoreSchema{{&VectorDocument::schema()}});
    const auto loaded = reopened.mainContext().fetch<VectorDocument>();
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded[0]->id(), document->id());
    EXPECT_EQ(loaded[0]->embeddingVector(), (std::vector<double>{0.6, 0.8}));
    EXPECT_DOUBLE_EQ(loaded[0]->magnitude(), 1.0);
    EXPECT_EQ(loaded[0]->category(), QStringLiteral("meeting:A"));
    EXPECT_EQ(loaded[0]->metadataJSON(), QStringLiteral("{\"k\":\"v\"}"));
    // Compared in whole seconds, so a loss of milliseconds in storage would not fail the test.
    EXPECT_EQ(loaded[0]->createdAt().toSecsSinceEpoch(), document->createdAt().toSecsSinceEpoch());
}

TEST(VectorSearchResultDates, RelativeTextUsesFullUnits)
{
    const QDateTime now(QDate(2026, 6, 15), QTime(12, 0), QTimeZone::utc());
    struct Case {
        qint64 offsetSeconds;
        const char* expected;
    };
    // Only the largest unit is shown and the remainder is dropped: 400 days is one year and 35
    // days, giving "1 year ago". A zero offset takes the future form.
    const Case cases[] = {
        {-2 * 86400, "2 days ago"}, {-3 * 3600, "3 hours ago"}, {-1 * 60, "1 minute ago"},
        {0, "in 0 seconds"},        {5 * 3600, "in 5 hours"},  {-400 * 86400, "1 year ago"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(relativeDateTimeText(now.addSecs(c.offsetSeconds), now, QStringLiteral("en_US")), QString::fromUtf8(c.expected));
    }
    // In the default locale, also when that is C: "in 1 week", never "in 1 weeks".
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale::c()}) {
        QLocale::setDefault(locale);
        EXPECT_EQ(relativeDateTimeText(now.addDays(7), now), QStringLiteral("in 1 week")) << locale.name().toStdString();
    }
    // The loop ends with the C locale as default, and relativeDateText below takes no locale
    // argument, so the default is set to US English first.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(VectorSearchResult{}.relativeDateText(), QString());
    // relativeDateText takes no current time either; pinning the clock makes the two-day distance
    // exact.
    Dates::setNowForTesting(now);
    VectorSearchResult dated;
    dated.createdAt = now.addDays(-2);
    EXPECT_EQ(dated.relativeDateText(), QStringLiteral("2 days ago"));
    // Unpins the clock, which would otherwise stay fixed for later tests in the same process.
    Dates::setNowForTesting(std::nullopt);
}

TEST(VectorDBErrors, DescriptionsCarryTheirTexts)
{
    const QString uuid = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    // The dots are appended even when nothing was cut: this 36-character id appears whole.
    EXPECT_EQ(VectorDBError::documentNotFound(uuid).description(), QStringLiteral("Document not found: ") + uuid + "...");
    // Of these 80 characters the first 50 are kept, so all the a's remain and no b does.
    const QString long80 = QString(50, u'a') + QString(30, u'b');
    EXPECT_EQ(VectorDBError::documentNotFound(long80).description(), QStringLiteral("Document not found: ") + QString(50, u'a') + "...");
    EXPECT_EQ(VectorDBError::databaseError("disk full").description(), QStringLiteral("Database error: disk full"));
    EXPECT_EQ(VectorDBError::failedToCalculateEmbedding().description(), QStringLiteral("Failed to calculate text embedding"));
    EXPECT_EQ(VectorDBError::embeddingNotAvailable().description(),
              QStringLiteral("Sentence embedding model not available for this language"));
}
