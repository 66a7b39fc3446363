// Strict typed decoding: required keys, optional keys (absent or null), wrong types, and the
// stored forms of timestamps and UUIDs.
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Json.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace tanvo;

TEST(JsonDecoding, RequiredOptionalAndWrongTypes)
{
    const auto value = Json::parse(QStringLiteral(
        R"({"name":"Ann","count":3,"whole":4.0,"part":4.5,"flag":true,"none":null,
            "id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","list":["a","b"]})"));
    ASSERT_TRUE(value);
    EXPECT_EQ(Json::requireString(*value, "name"), QStringLiteral("Ann"));
    EXPECT_EQ(Json::requireInt(*value, "count"), 3);
    EXPECT_EQ(Json::requireInt(*value, "whole"), 4);
    EXPECT_THROW(Json::requireInt(*value, "part"), Json::DecodeError);
    EXPECT_DOUBLE_EQ(Json::requireDouble(*value, "count"), 3.0);
    EXPECT_TRUE(Json::requireBool(*value, "flag"));
    EXPECT_FALSE(Json::optionalString(*value, "none").has_value());
    EXPECT_FALSE(Json::optionalString(*value, "missing").has_value());
    EXPECT_THROW(Json::requireString(*value, "missing"), Json::DecodeError);
    EXPECT_THROW(Json::optionalString(*value, "count"), Json::DecodeError);
    EXPECT_THROW(Json::optionalBool(*value, "count"), Json::DecodeError);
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
    EXPECT_DOUBLE_EQ(object["at"].get<double>(), 86401.5);
    EXPECT_EQ(object["iso"].get<std::string>(), "2001-01-02T00:00:01Z");
    EXPECT_EQ(Json::requireDate(object, "at"), time);
    EXPECT_EQ(*Json::optionalIsoDate(object, "iso"), QDateTime(QDate(2001, 1, 2), QTime(0, 0, 1), QTimeZone::utc()));
    EXPECT_FALSE(Dates::fromIso8601(u"2001-01-02").has_value());
    EXPECT_EQ(*Dates::fromIso8601(u"2001-01-02T02:00:00+02:00"), QDateTime(QDate(2001, 1, 2), QTime(0, 0), QTimeZone::utc()));
}

TEST(JsonLists, AnyBadElementGivesNoList)
{
    const auto decodeName = [](const Json::Value& element) { return Json::requireString(element, "name"); };
    EXPECT_EQ(Json::decodeList<QString>(u"[{\"name\":\"a\"},{\"name\":\"b\"}]", decodeName), (QList<QString>{"a", "b"}));
    EXPECT_FALSE(Json::decodeList<QString>(u"[{\"name\":\"a\"},{\"nom\":\"b\"}]", decodeName).has_value());
    EXPECT_FALSE(Json::decodeList<QString>(u"{}", decodeName).has_value());
}
