// Strict typed decoding: required keys, optional keys (absent or null), wrong types, and the
// stored forms of timestamps and UUIDs.
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Json.h"
#include "platform/JsonListScan.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace tanvo;

// Fixes the rules for reading typed values out of JSON, first for single fields, then for dates
// and whole lists. The last test builds on them: it runs each text through decodeList, made of
// those same field readers, and through a ListScan, and demands the same verdict, count and
// values. A rule changed in the readers therefore has to change in the scan as well, or the two
// drift apart and that test fails.
TEST(JsonDecoding, RequiredOptionalAndWrongTypes)
{
    const auto value = Json::parse(QStringLiteral(
        R"({"name":"Ann","count":3,"whole":4.0,"part":4.5,"flag":true,"none":null,
            "id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","list":["a","b"]})"));
    // The checks below dereference the value, so the test has to stop here if the text did not
    // parse.
    ASSERT_TRUE(value);
    EXPECT_EQ(Json::requireString(*value, "name"), QStringLiteral("Ann"));
    EXPECT_EQ(Json::requireInt(*value, "count"), 3);
    // A number written with a fraction part still counts as an integer when it is whole: 4.0 reads
    // as 4, while 4.5 throws and is not rounded.
    EXPECT_EQ(Json::requireInt(*value, "whole"), 4);
    EXPECT_THROW(Json::requireInt(*value, "part"), Json::DecodeError);
    EXPECT_DOUBLE_EQ(Json::requireDouble(*value, "count"), 3.0);
    EXPECT_TRUE(Json::requireBool(*value, "flag"));
    EXPECT_FALSE(Json::optionalString(*value, "none").has_value());
    EXPECT_FALSE(Json::optionalString(*value, "missing").has_value());
    EXPECT_THROW(Json::requireString(*value, "missing"), Json::DecodeError);
    // Optional covers only an absent key or a null. A value of the wrong type throws here too, so
    // bad data is not mistaken for missing data.
    EXPECT_THROW(Json::optionalString(*value, "count"), Json::DecodeError);
    EXPECT_THROW(Json::optionalBool(*value, "count"), Json::DecodeError);
    // UUIDs are read in either case and written in upper case.
    EXPECT_EQ(uuidText(Json::requireUuid(*value, "id")), QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
    EXPECT_THROW(Json::requireUuid(*value, "name"), Json::DecodeError);
    EXPECT_EQ(Json::requireStringList(*value, "list"), (QStringList{"a", "b"}));
    EXPECT_FALSE(Json::parse(QStringLiteral("{not json")).has_value());
}

TEST(JsonDates, ReferenceSecondsAndIso8601)
{
    const QDateTime time(QDate(2001, 1, 2), QTime(0, 0, 1, 500), QTimeZone::utc());
    Json::Value object = Json::Value::object();
    Json::putDate(object, "at", time);
    Json::putIsoDate(object, "iso", time);
    // The number counts seconds from the start of 2001 in UTC: one day is 86400, plus 1.5 seconds,
    // gives 86401.5.
    EXPECT_DOUBLE_EQ(object["at"].get<double>(), 86401.5);
    // The ISO form drops the half second, so reading it back below gives 00:00:01 exactly, while
    // the numeric form returns the full time.
    EXPECT_EQ(object["iso"].get<std::string>(), "2001-01-02T00:00:01Z");
    EXPECT_EQ(Json::requireDate(object, "at"), time);
    EXPECT_EQ(*Json::optionalIsoDate(object, "iso"), QDateTime(QDate(2001, 1, 2), QTime(0, 0, 1), QTimeZone::utc()));
    EXPECT_FALSE(Dates::fromIso8601(u"2001-01-02").has_value());
    // An offset is converted to UTC: 02:00 at +02:00 is midnight. The line above shows that a date
    // without a time is refused.
    EXPECT_EQ(*Dates::fromIso8601(u"2001-01-02T02:00:00+02:00"), QDateTime(QDate(2001, 1, 2), QTime(0, 0), QTimeZone::utc()));
}

TEST(JsonLists, AnyBadElementGivesNoList)
{
    const auto decodeName = [](const Json::Value& element) { return Json::requireString(element, "name"); };
    EXPECT_EQ(Json::decodeList<QString>(u"[{\"name\":\"a\"},{\"name\":\"b\"}]", decodeName), (QList<QString>{"a", "b"}));
    // The second element lacks "name", so the decoder throws, and decodeList turns that into no
    // list at all; the good first element is not handed out alone.
    EXPECT_FALSE(Json::decodeList<QString>(u"[{\"name\":\"a\"},{\"nom\":\"b\"}]", decodeName).has_value());
    EXPECT_FALSE(Json::decodeList<QString>(u"{}", decodeName).has_value());
}

// A list scanned for a few fields accepts exactly what a full decode by the same rules accepts,
// and gives the same values: the decoder below is the oracle.
TEST(JsonListScan, AcceptsWhatTheFullDecodeAcceptsAndReadsTheSameValues)
{
    struct Decoded {
        QString title;
        std::optional<QString> note;
        double at = 0;
        std::optional<double> done;
        bool flag = false;
        bool operator==(const Decoded& other) const
        {
            // The note is dereferenced only after both sides are known to agree on having one.
            // Doubles are compared exactly, because both readers must arrive at the same value
            // from the same digits.
            return title == other.title && note.has_value() == other.note.has_value() && (!note || *note == *other.note)
                   && at == other.at && done == other.done && flag == other.flag;
        }
    };
    // A bad field throws and so rejects the whole list. The reads whose results are dropped still
    // matter: they make the oracle refuse a bad id, pinned, tags or link, as the scan must.
    const auto decodeOne = [](const Json::Value& object) {
        Decoded decoded;
        (void)Json::requireUuid(object, "id");
        decoded.title = Json::requireString(object, "title");
        decoded.note = Json::optionalString(object, "note");
        decoded.at = Json::requireDouble(object, "at");
        decoded.done = Json::optionalDouble(object, "done");
        decoded.flag = Json::requireBool(object, "flag");
        (void)Json::optionalBool(object, "pinned");
        (void)Json::requireStringList(object, "tags");
        (void)Json::optionalUuid(object, "link");
        return decoded;
    };
    // Names, kinds and the required flag have to match decodeOne field by field. The position in
    // this list is also the index into the scanned values further down (title 1, note 2, at 3,
    // done 4, flag 5, tags 7), so a field inserted in the middle shifts those indices.
    const Json::ListScan scan{{"id", Json::FieldKind::uuid, true},          {"title", Json::FieldKind::text, true},
                              {"note", Json::FieldKind::text, false},        {"at", Json::FieldKind::number, true},
                              {"done", Json::FieldKind::number, false},      {"flag", Json::FieldKind::boolean, true},
                              {"pinned", Json::FieldKind::boolean, false},   {"tags", Json::FieldKind::textList, true},
                              {"link", Json::FieldKind::uuid, false}};
    const QString id = QStringLiteral(R"("id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F")");
    const QString rest = QStringLiteral(R"("title":"Plan","at":12.5,"flag":true,"tags":["a"])");
    // The extra text comes after the valid fields, so a key repeated in it is the later one and
    // overrides the good value.
    const auto element = [&](const QString& extra) { return u'{' + id + u',' + rest + extra + u'}'; };
    // The rows carry no expected result, since the full decode supplies it. The row that begins
    // with "title":7 and later has "title":"Fixed" keeps the scan from refusing a field at its
    // first wrong value. 18446744073709551615 is the largest unsigned 64-bit integer and has to
    // come out as the same double from both readers; 1e999 is beyond the range of a double.
    const QStringList texts{
        QStringLiteral("[]"),
        u'[' + element({}) + u']',
        u'[' + element(QStringLiteral(R"(,"note":"n","done":3,"pinned":false,"link":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f")")) + u',' + element({}) + u']',
        u'[' + element(QStringLiteral(R"(,"note":null,"done":null,"link":null,"pinned":null)")) + u']',  // null optionals
        u'[' + element(QStringLiteral(R"(,"extra":{"deep":[1,{"x":[]}]},"more":[[],{}],"n":null)")) + u']',  // other keys
        u'[' + element(QStringLiteral(R"(,"title":"Later")")) + u']',           // a repeated key: the last counts
        u'[' + element(QStringLiteral(R"(,"title":7)")) + u']',                 // …also when it is of the wrong kind
        u'[' + element(QStringLiteral(R"(,"title":null)")) + u']',              // …or null
        u'[' + element(QStringLiteral(R"(,"at":-4)")) + u',' + element(QStringLiteral(R"(,"at":18446744073709551615)")) + u']',
        QStringLiteral(R"([{"title":7,"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","title":"Fixed","at":1,"flag":false,"tags":[]}])"),
        u'[' + element(QStringLiteral(R"(,"tags":["a",null])")) + u']',         // a list holding a null
        u'[' + element(QStringLiteral(R"(,"tags":["a",["b"]])")) + u']',        // …or a list
        u'[' + element(QStringLiteral(R"(,"tags":["a",{"b":1}])")) + u']',      // …or an object
        u'[' + element(QStringLiteral(R"(,"tags":"a")")) + u']',
        u'[' + element(QStringLiteral(R"(,"tags":null)")) + u']',
        u'[' + element(QStringLiteral(R"(,"note":{"text":"n"})")) + u']',
        u'[' + element(QStringLiteral(R"(,"note":["n"])")) + u']',
        u'[' + element(QStringLiteral(R"(,"flag":1)")) + u']',
        u'[' + element(QStringLiteral(R"(,"at":"12")")) + u']',
        u'[' + element(QStringLiteral(R"(,"link":"not an id")")) + u']',
        u'[' + element(QStringLiteral(R"(,"id":"{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}")")) + u']',
        u'[' + element({}) + QStringLiteral(R"(,{"title":"No id","at":1,"flag":true,"tags":[]}])"),
        u'[' + element({}) + QStringLiteral(",5]"),                             // an element that is no object
        u'[' + element({}) + QStringLiteral(",[]]"),
        u'[' + element({}) + QStringLiteral(",null]"),
        element({}),                                                             // an object, not a list
        QStringLiteral("5"),
        QStringLiteral("\"text\""),
        QStringLiteral("null"),
        QString(),
        u'[' + element({}),                                                      // unfinished
        u'[' + element({}) + QStringLiteral("] []"),                             // trailing text
        u'[' + element({}) + QStringLiteral(",]"),
        QStringLiteral("[1e999]"),
        u'[' + element(QStringLiteral(R"(,"at":1e999)")) + u']',
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const auto expected = Json::decodeList<Decoded>(text, decodeOne);
        QList<Decoded> scanned;
        const auto count = scan.scan(text, [&](const Json::ScannedElement& values) {
            Decoded decoded;
            // The title is required, so an accepted element must hold a string here; std::get
            // would throw on anything else.
            decoded.title = QString::fromStdString(std::get<std::string>(values[1]));
            // An optional field that was absent or null holds no string, and get_if then leaves
            // the note unset, as optionalString does in the oracle.
            if (const auto* note = std::get_if<std::string>(&values[2]))
                decoded.note = QString::fromStdString(*note);
            decoded.at = std::get<double>(values[3]);
            if (const auto* done = std::get_if<double>(&values[4]))
                decoded.done = *done;
            decoded.flag = std::get<bool>(values[5]);
            EXPECT_TRUE(std::holds_alternative<std::monostate>(values[7]));  // a list gives no value
            scanned.append(decoded);
        });
        // The verdicts must agree before count is dereferenced below. What the callback gathered
        // is compared only for accepted texts, so elements seen before a rejection do not matter.
        ASSERT_EQ(count.has_value(), expected.has_value());
        if (expected) {
            EXPECT_EQ(*count, expected->size());
            EXPECT_EQ(scanned, *expected);
            // Counting without a callback has to give the same number as the scan that hands out
            // values.
            EXPECT_EQ(scan.count(text), count);
        }
    }
}
