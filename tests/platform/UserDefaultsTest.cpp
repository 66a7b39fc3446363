// The settings store: types survive a reopen, absent stays distinct from a stored default,
// lenient and strict readers, the change signal per key, a removed secret that leaves no byte of
// itself in the files, and the bound on what one value may hold.
#include "platform/Log.h"
#include "platform/SqliteDatabase.h"
#include "platform/UserDefaults.h"

#include "support/TestEnvironment.h"

#include <QDataStream>
#include <QIODevice>
#include <QSignalSpy>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>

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

// A value of the wrong type is named once in the log with its key and the type expected; where
// a sensible reading exists it is used.
TEST(UserDefaultsStore, WronglyTypedValuesAreLoggedOnceAndReadSensiblyWherePossible)
{
    UserDefaults defaults(test::makeTemporaryFolder(QStringLiteral("defaults")) + QStringLiteral("/d.sqlite"));
    struct Case {
        const char* key;
        QVariant stored;
        std::function<QVariant()> read;
        QVariant reading;
        const char* logLine;  // empty: nothing logged
    };
    const Case cases[] = {
        {"calendarICSSources", QStringLiteral("/home/ann/work.ics"),
         [&] { return QVariant(defaults.stringListValue(QStringLiteral("calendarICSSources"))); },
         QStringList{QStringLiteral("/home/ann/work.ics")},
         "⚠️ UserDefaults: setting \"calendarICSSources\" holds text where a list of texts is expected; reading it as a "
         "list of that one text"},
        {"contactsVCardSources", qint64(3),
         [&] { return QVariant(defaults.stringListValue(QStringLiteral("contactsVCardSources"))); }, QStringList{},
         "⚠️ UserDefaults: setting \"contactsVCardSources\" holds an integer where a list of texts is expected; ignoring it"},
        {"mixedList", QVariantList{QStringLiteral("/a.ics"), qint64(2)},
         [&] { return QVariant(defaults.stringListValue(QStringLiteral("mixedList"))); }, QStringList{QStringLiteral("/a.ics")},
         "⚠️ UserDefaults: setting \"mixedList\" holds a list where a list of texts is expected; using its 1 text items"},
        {"textFlag", QStringLiteral("yes"), [&] { return QVariant(defaults.boolValue(QStringLiteral("textFlag"))); }, true,
         "setting \"textFlag\" holds text where a Bool is expected; reading it as true"},
        {"listFlag", QVariantList{}, [&] { return QVariant(defaults.boolValue(QStringLiteral("listFlag"))); }, false,
         "setting \"listFlag\" holds a list where a Bool is expected; ignoring it"},
        {"textCount", QStringLiteral(" 15 "), [&] { return QVariant(defaults.integerValue(QStringLiteral("textCount"))); },
         qint64(15), "setting \"textCount\" holds text where an integer is expected; reading it as 15"},
        {"strictFlag", qint64(0),
         [&] { return QVariant(defaults.optionalBool(QStringLiteral("strictFlag")).value_or(true)); }, true,
         "setting \"strictFlag\" holds an integer where a Bool is expected; ignoring it"},
        {"numberName", 7.5, [&] { return QVariant(defaults.stringValue(QStringLiteral("numberName")).value_or(QString())); },
         QStringLiteral("7.5"), "setting \"numberName\" holds a number where text is expected; reading it as \"7.5\""},
        {"rightType", QStringList{QStringLiteral("a")},
         [&] { return QVariant(defaults.stringListValue(QStringLiteral("rightType"))); }, QStringList{QStringLiteral("a")}, ""},
        {"absent", QVariant(), [&] { return QVariant(defaults.stringListValue(QStringLiteral("absent"))); }, QStringList{}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        defaults.setValue(QString::fromLatin1(c.key), c.stored);
        LogCapture log;
        EXPECT_EQ(c.read(), c.reading);
        EXPECT_EQ(c.read(), c.reading);
        if (QByteArray(c.logLine).isEmpty()) {
            EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u'\n').toStdString();
            continue;
        }
        ASSERT_EQ(log.lines().size(), 1) << "logged once: " << log.lines().join(u'\n').toStdString();
        EXPECT_TRUE(log.lines().first().contains(QString::fromUtf8(c.logLine))) << log.lines().first().toStdString();
    }

    // A new value of the key is a new fault, logged again; the right type ends the reports.
    LogCapture log;
    defaults.setValue(QStringLiteral("calendarICSSources"), QStringLiteral("/home/ann/other.ics"));
    EXPECT_EQ(defaults.stringListValue(QStringLiteral("calendarICSSources")), QStringList{QStringLiteral("/home/ann/other.ics")});
    defaults.setValue(QStringLiteral("calendarICSSources"), QStringList{QStringLiteral("/home/ann/other.ics")});
    EXPECT_EQ(defaults.stringListValue(QStringLiteral("calendarICSSources")), QStringList{QStringLiteral("/home/ann/other.ics")});
    EXPECT_EQ(log.lines().size(), 1);
}

namespace {

const QString secretKey = QStringLiteral("openRouterAPIKey");
const QString secret = QStringLiteral("sk-or-v1-5ecre7-4711-never-on-disk");

// The names of the store's files holding the secret, joined for a readable failure.
std::string filesHoldingTheSecret(const QString& path)
{
    return test::sqliteFilesHolding(path, secret).join(u' ').toStdString();
}

// A store with the secret among other values, written over a few times as a store in use is.
void writeSecretAmongOthers(UserDefaults& defaults)
{
    defaults.setValue(QStringLiteral("modelHubBaseURL"), QStringLiteral("https://hub.example"));
    defaults.setValue(secretKey, secret);
    for (int round = 0; round < 20; ++round)
        defaults.setValue(QStringLiteral("recentSearches"), QStringList(round + 1, QStringLiteral("budget review")));
}

}  // namespace

TEST(UserDefaultsStore, ARemovedSecretLeavesNothingOfItInTheFiles)
{
    const QString path = test::makeTemporaryFolder(QStringLiteral("defaults")) + QStringLiteral("/defaults.sqlite");
    UserDefaults defaults(path);
    writeSecretAmongOthers(defaults);
    ASSERT_FALSE(filesHoldingTheSecret(path).empty()) << "the probe finds the secret while it is stored";

    // A plain removal leaves the pages that held it in the write-ahead log.
    defaults.remove(secretKey);
    EXPECT_EQ(filesHoldingTheSecret(path), "defaults.sqlite-wal");

    defaults.setValue(secretKey, secret);
    defaults.removeSecret(secretKey);
    EXPECT_FALSE(defaults.contains(secretKey));
    EXPECT_EQ(filesHoldingTheSecret(path), "");
    // Everything else is still there, also after a reopen.
    UserDefaults reopened(path);
    EXPECT_FALSE(reopened.contains(secretKey));
    EXPECT_EQ(reopened.stringValue(QStringLiteral("modelHubBaseURL")), QStringLiteral("https://hub.example"));
    EXPECT_EQ(reopened.stringListValue(QStringLiteral("recentSearches")).size(), 20);
    EXPECT_EQ(filesHoldingTheSecret(path), "");
}

TEST(UserDefaultsStore, WhatAnEarlierVersionRemovedIsErasedAtTheFirstStart)
{
    // An earlier version stored the secret and removed it with a plain DELETE: its bytes stay in
    // the file's free space, also after the log was folded in at quit.
    const QString path = test::makeTemporaryFolder(QStringLiteral("defaults")) + QStringLiteral("/defaults.sqlite");
    {
        UserDefaults defaults(path);
        writeSecretAmongOthers(defaults);
    }
    {
        SqliteDatabase earlier(path);
        earlier.execute(QStringLiteral("PRAGMA secure_delete=OFF; PRAGMA user_version=0"));
        auto removal = earlier.prepare(QStringLiteral("DELETE FROM defaults WHERE key = ?"));
        removal.bindText(1, secretKey);
        removal.run();
        ASSERT_TRUE(earlier.checkpoint());
    }
    ASSERT_EQ(filesHoldingTheSecret(path), "defaults.sqlite");

    UserDefaults defaults(path);
    EXPECT_EQ(filesHoldingTheSecret(path), "");
    EXPECT_EQ(defaults.stringValue(QStringLiteral("modelHubBaseURL")), QStringLiteral("https://hub.example"));
    EXPECT_FALSE(defaults.contains(secretKey));
}

namespace {

// A value as the store keeps it, written into the file by other means (an earlier version, a
// hand edit, another program).
void writeStoredValue(const QString& path, const QString& key, const QVariant& value)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_6_4);
    stream << value;
    SqliteDatabase database(path);
    auto statement = database.prepare(QStringLiteral("INSERT OR REPLACE INTO defaults (key, value) VALUES (?, ?)"));
    statement.bindText(1, key);
    statement.bindBlob(2, bytes);
    statement.run();
}

}  // namespace

// What one setting may hold is bounded: a longer value is refused with a line that says so and
// the key keeps what it held; one found in the file at the start is left there unread, with a
// line that names it, and everything else is read (values of megabytes too, which are read on a
// worker and there for the first read that asks).
TEST(UserDefaultsStore, AValueLongerThanASettingMayHoldIsRefusedOrLeftUnreadAndTheRestIsRead)
{
    const QString path = test::makeTemporaryFolder(QStringLiteral("defaults")) + QStringLiteral("/defaults.sqlite");
    QStringList imported;
    for (int i = 0; i < 100'000; ++i)
        imported.append(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    {
        UserDefaults defaults(path);
        defaults.setValue(QStringLiteral("userName"), QStringLiteral("Ada"));
        defaults.setValue(QStringLiteral("contacts.importedAddressBookIDs.v1"), imported);
        defaults.setValue(QStringLiteral("notes"), QStringLiteral("short"));

        LogCapture log;
        QSignalSpy changed(&defaults, &UserDefaults::valueChanged);
        defaults.setValue(QStringLiteral("notes"), QString(17'000'000, u'n'));
        EXPECT_EQ(defaults.stringValue(QStringLiteral("notes")), QStringLiteral("short"));
        EXPECT_EQ(changed.count(), 0);
        EXPECT_TRUE(log.contains(QStringLiteral("❌ UserDefaults: Refused to store \"notes\": its value takes 34.0 MB, more than the "
                                                "32.0 MB a setting may hold; the setting keeps what it held")))
            << log.lines().join(u'\n').toStdString();
    }
    writeStoredValue(path, QStringLiteral("hostile"), QString(25'000'000, u'x'));

    LogCapture log;
    UserDefaults defaults(path);
    EXPECT_TRUE(log.contains(QStringLiteral("⚠️ UserDefaults: setting \"hostile\" holds 50.0 MB, more than the 32.0 MB a setting may "
                                            "hold; it is left unread in the settings file")))
        << log.lines().join(u'\n').toStdString();
    EXPECT_FALSE(defaults.contains(QStringLiteral("hostile")));
    EXPECT_EQ(defaults.stringValue(QStringLiteral("userName")), QStringLiteral("Ada"));
    EXPECT_EQ(defaults.stringListValue(QStringLiteral("contacts.importedAddressBookIDs.v1")), imported);
    EXPECT_TRUE(defaults.allKeys().contains(QStringLiteral("contacts.importedAddressBookIDs.v1")));
    {
        // Nothing the user had is gone from the file.
        SqliteDatabase reader(path, SqliteDatabase::Mode::ReadOnly);
        auto length = reader.prepare(QStringLiteral("SELECT length(value) FROM defaults WHERE key = 'hostile'"));
        ASSERT_TRUE(length.step());
        EXPECT_GT(length.columnInt(0), UserDefaults::largestValueBytes);
    }
    // A write replaces it, as any write does.
    defaults.setValue(QStringLiteral("hostile"), QStringLiteral("fine"));
    EXPECT_EQ(defaults.stringValue(QStringLiteral("hostile")), QStringLiteral("fine"));
}

// A long value written or removed before the worker's reading of it is taken in keeps what the
// write made of it.
TEST(UserDefaultsStore, AWriteOfALongValueBeforeItIsReadWins)
{
    const QString path = test::makeTemporaryFolder(QStringLiteral("defaults")) + QStringLiteral("/defaults.sqlite");
    const QString longText(1'000'000, u'l');
    {
        UserDefaults defaults(path);
        defaults.setValue(QStringLiteral("written"), longText);
        defaults.setValue(QStringLiteral("removed"), longText);
        defaults.setValue(QStringLiteral("kept"), longText);
    }
    UserDefaults defaults(path);
    defaults.setValue(QStringLiteral("written"), QStringLiteral("new"));
    defaults.remove(QStringLiteral("removed"));
    EXPECT_EQ(defaults.stringValue(QStringLiteral("kept")), longText);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("written")), QStringLiteral("new"));
    EXPECT_FALSE(defaults.contains(QStringLiteral("removed")));
    EXPECT_EQ(defaults.allKeys(), (QStringList{"kept", "written"}));
}
