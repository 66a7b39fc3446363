// The settings store: types survive a reopen, absent stays distinct from a stored default,
// lenient and strict readers, and the change signal per key.
#include "platform/UserDefaults.h"

#include "support/TestEnvironment.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tanvo;

TEST(UserDefaultsStore, TypesSurviveReopen)
{
    const QString path = test::makeTemporaryFolder(QStringLiteral("defaults")) + QStringLiteral("/d.sqlite");
    {
        UserDefaults defaults(path);
        defaults.setValue(QStringLiteral("flag"), false);
        defaults.setValue(QStringLiteral("count"), 15);
        defaults.setValue(QStringLiteral("ratio"), 0.5);
        defaults.setValue(QStringLiteral("name/with/slashes"), QStringLiteral("x"));
        defaults.setValue(QStringLiteral("bytes"), QByteArray("\0\1", 2));
        defaults.setValue(QStringLiteral("list"), QStringList{QStringLiteral("a"), QStringLiteral("b")});
        defaults.setValue(QStringLiteral("map"), QVariantMap{{QStringLiteral("k"), 1}});
    }
    UserDefaults reopened(path);
    EXPECT_EQ(reopened.value(QStringLiteral("flag")).typeId(), QMetaType::Bool);
    EXPECT_EQ(reopened.optionalBool(QStringLiteral("flag")), std::optional(false));
    EXPECT_EQ(reopened.optionalInteger(QStringLiteral("count")), std::optional<qint64>(15));
    EXPECT_EQ(reopened.optionalDouble(QStringLiteral("ratio")), std::optional(0.5));
    EXPECT_EQ(reopened.optionalString(QStringLiteral("name/with/slashes")), std::optional(QStringLiteral("x")));
    EXPECT_EQ(reopened.dataValue(QStringLiteral("bytes")), QByteArray("\0\1", 2));
    EXPECT_EQ(reopened.stringListValue(QStringLiteral("list")), (QStringList{"a", "b"}));
    EXPECT_EQ(reopened.mapValue(QStringLiteral("map")).value(QStringLiteral("k")).toLongLong(), 1);
}

TEST(UserDefaultsStore, AbsentIsDistinctAndReadersAreLenientOrStrict)
{
    UserDefaults defaults(test::makeTemporaryFolder(QStringLiteral("defaults")) + QStringLiteral("/d.sqlite"));
    EXPECT_FALSE(defaults.contains(QStringLiteral("flag")));
    EXPECT_FALSE(defaults.optionalBool(QStringLiteral("flag")).has_value());
    defaults.setValue(QStringLiteral("flag"), false);
    EXPECT_TRUE(defaults.contains(QStringLiteral("flag")));

    defaults.setValue(QStringLiteral("number"), 1);
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("number")));
    EXPECT_FALSE(defaults.optionalBool(QStringLiteral("number")).has_value());
    defaults.setValue(QStringLiteral("text"), QStringLiteral("YES"));
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("text")));
    EXPECT_EQ(defaults.integerValue(QStringLiteral("missing")), 0);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("number")), std::optional(QStringLiteral("1")));

    defaults.setValue(QStringLiteral("flag"), QVariant());
    EXPECT_FALSE(defaults.contains(QStringLiteral("flag")));
}

TEST(UserDefaultsStore, SignalsEachChangedKey)
{
    UserDefaults defaults(test::makeTemporaryFolder(QStringLiteral("defaults")) + QStringLiteral("/d.sqlite"));
    QSignalSpy spy(&defaults, &UserDefaults::valueChanged);
    defaults.setValue(QStringLiteral("a.v1.x"), 1);
    defaults.setValue(QStringLiteral("a.v1.y"), 2);
    defaults.remove(QStringLiteral("missing"));
    defaults.removeKeysWithPrefix(QStringLiteral("a.v1."));
    ASSERT_EQ(spy.count(), 4);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("a.v1.x"));
    EXPECT_TRUE(defaults.allKeys().isEmpty());
}
