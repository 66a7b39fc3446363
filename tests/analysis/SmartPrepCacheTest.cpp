// The smart preparation cache: 24-hour freshness, pruning on save, the stored JSON array under
// its user-defaults key, restarts, the summary preview, and the fingerprint of a meeting's inputs.

#include "analysis/SmartPrepCache.h"
#include "analysis/SmartPrepFingerprint.h"
#include "models/Meeting.h"
#include "platform/Dates.h"
#include "platform/UserDefaults.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>

using namespace tanvo;

namespace {

// The clock is fixed at this moment, so ages are exact. With a running clock, an entry of exactly
// 24 hours would be past the limit by the time it is looked up.
const QDateTime now(QDate(2025, 3, 5), QTime(10, 0), Qt::UTC);

// The cache takes no store as an argument, so the tests put a temporary database in place of the
// standard defaults before any cache loads or saves.
class SmartPrepCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_defaults = std::make_unique<UserDefaults>(test::makeTemporaryFolder(QStringLiteral("prep"))
                                                    + QStringLiteral("/defaults.sqlite"));
        UserDefaults::setStandardForTesting(m_defaults.get());
        Dates::setNowForTesting(now);
    }
    // The overrides are withdrawn here because m_defaults is destroyed with the fixture right
    // afterwards, and the standard defaults would otherwise point to a dead object.
    void TearDown() override
    {
        Dates::setNowForTesting(std::nullopt);
        UserDefaults::setStandardForTesting(nullptr);
    }

    // The age counts back from the fixed time, so a negative one lies in the future: -3600 gives
    // 11:00. Each call makes a new meeting id, so entries never replace each other in the map.
    static CachedSmartPrep entry(qint64 ageSeconds, std::optional<QString> fingerprint = QStringLiteral("abc"))
    {
        return {QUuid::createUuid(), QStringLiteral("Summary"), {QStringLiteral("One"), QStringLiteral("Two")},
                now.addSecs(-ageSeconds), fingerprint};
    }
    // Reads the saved bytes directly, without going through the cache, so a test can tell what was
    // written from what the cache holds in memory.
    nlohmann::json stored() const
    {
        const QByteArray data = m_defaults->dataValue(SmartPrepCache::smartPrepCacheKey);
        return nlohmann::json::parse(data.constData(), data.constData() + data.size());
    }

    std::unique_ptr<UserDefaults> m_defaults;
};

// An age of exactly 86400 seconds is still fresh, and so is an entry from the future; only the
// 25-hour one is too old.
TEST_F(SmartPrepCacheTest, FreshnessOnLookupAndPruningOnSave)
{
    SmartPrepCache cache;
    const CachedSmartPrep recent = entry(23 * 3600);
    const CachedSmartPrep limit = entry(86400);
    const CachedSmartPrep future = entry(-3600);
    const CachedSmartPrep old = entry(25 * 3600);
    for (const auto& e : {recent, limit, future, old})
        cache.entries().insert(e.meetingId, e);

    EXPECT_EQ(cache.cachedSmartPrep(recent.meetingId), recent);
    EXPECT_EQ(cache.cachedSmartPrep(limit.meetingId), limit);
    EXPECT_EQ(cache.cachedSmartPrep(future.meetingId), future);
    EXPECT_FALSE(cache.cachedSmartPrep(old.meetingId));
    EXPECT_TRUE(cache.entries().contains(old.meetingId));  // lookups never remove
    EXPECT_FALSE(cache.cachedSmartPrep(QUuid::createUuid()));

    // Saving is what removes stale entries, from the map in memory as well as from the store, so
    // both must be down to three.
    cache.save();
    EXPECT_FALSE(cache.entries().contains(old.meetingId));
    EXPECT_EQ(cache.entries().size(), 3);
    EXPECT_EQ(stored().size(), 3u);

    // A second cache object plays the restart, since it can only know what load reads from the
    // store.
    SmartPrepCache restarted;
    restarted.load();
    EXPECT_EQ(restarted.entries(), cache.entries());
}

TEST_F(SmartPrepCacheTest, StoredFormAndAbsentFingerprint)
{
    SmartPrepCache cache;
    CachedSmartPrep e = entry(0, std::nullopt);
    cache.entries().insert(e.meetingId, e);
    cache.save();

    const nlohmann::json array = stored();
    ASSERT_TRUE(array.is_array());
    ASSERT_EQ(array.size(), 1u);
    const nlohmann::json& object = array[0];
    // A missing fingerprint leaves its key out altogether instead of writing null, and loading
    // turns the absent key back into no value. The id is stored in upper case without braces, and
    // the date as a number of seconds.
    EXPECT_FALSE(object.contains("sourceFingerprint"));
    EXPECT_EQ(object["meetingId"], e.meetingId.toString(QUuid::WithoutBraces).toUpper().toStdString());
    EXPECT_EQ(object["suggestedAgenda"], nlohmann::json::array({"One", "Two"}));
    EXPECT_DOUBLE_EQ(object["generatedAt"].get<double>(), Dates::toReferenceSeconds(now));

    SmartPrepCache restarted;
    restarted.load();
    const auto loaded = restarted.cachedSmartPrep(e.meetingId);
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->sourceFingerprint);
    EXPECT_EQ(*loaded, e);
}

TEST_F(SmartPrepCacheTest, UndecodableStoreStartsEmptyAndIsOverwritten)
{
    // An object instead of an array, plain text, an entry without its id and a number as an entry:
    // each makes the whole store unreadable, and loading then gives an empty cache without an
    // error. The bytes stay as they are until the next save, which replaces them with an empty
    // array.
    for (const char* text : {"{\"meetingId\": 1}", "not json", "[{\"summary\": \"no id\"}]", "[1]"}) {
        SCOPED_TRACE(text);
        m_defaults->setValue(SmartPrepCache::smartPrepCacheKey, QByteArray(text));
        SmartPrepCache cache;
        cache.load();
        EXPECT_TRUE(cache.entries().isEmpty());
        EXPECT_EQ(m_defaults->dataValue(SmartPrepCache::smartPrepCacheKey), QByteArray(text));  // untouched
        cache.save();
        EXPECT_EQ(stored(), nlohmann::json::array());
    }
}

TEST_F(SmartPrepCacheTest, RemovedEntryIsGoneAfterRestart)
{
    SmartPrepCache cache;
    const CachedSmartPrep a = entry(10);
    const CachedSmartPrep b = entry(20);
    cache.entries().insert(a.meetingId, a);
    cache.entries().insert(b.meetingId, b);
    cache.save();
    // Removing an entry changes only the map. The second save makes it last, because it writes the
    // whole map anew and does not add to what is stored.
    cache.entries().remove(a.meetingId);
    cache.save();

    SmartPrepCache restarted;
    restarted.load();
    EXPECT_FALSE(restarted.cachedSmartPrep(a.meetingId));
    EXPECT_TRUE(restarted.cachedSmartPrep(b.meetingId));
}

TEST(CachedSmartPrepPreviewTest, FirstParagraphPlainAndCut)
{
    CachedSmartPrep e;
    // The blank line ends the preview, and the bold, underscore and hash marks are removed while
    // their words stay.
    e.summary = QStringLiteral("**Context:** Quarterly _review_ with #finance.\n\nMore text follows.");
    EXPECT_EQ(e.summaryPreview(110), QStringLiteral("Context: Quarterly review with finance."));

    // Cutting at 110 leaves 105 letters and five blanks. The blanks are dropped before the
    // ellipsis is added, so the preview has 106 characters. A text of exactly 110 is not cut and
    // gets no ellipsis.
    e.summary = QString(105, u'a') + QStringLiteral("     ") + QString(190, u'b');
    EXPECT_EQ(e.summaryPreview(110), QString(105, u'a') + QChar(0x2026));
    e.summary = QString(110, u'c');
    EXPECT_EQ(e.summaryPreview(110), QString(110, u'c'));
}

TEST(SmartPrepFingerprintTest, Fnv1aKnownValues)
{
    // Empty text gives the starting value of 64-bit FNV-1a, as no byte has been mixed in yet.
    EXPECT_EQ(fnv1aHex(QString()), QStringLiteral("cbf29ce484222325"));
    EXPECT_EQ(fnv1aHex(QStringLiteral("a")), QStringLiteral("af63dc4c8601ec8c"));
    EXPECT_EQ(fnv1aHex(QStringLiteral("foobar")), QStringLiteral("85944171f73967e8"));
    // UTF-8 bytes (C3 A9), not UTF-16 units; both hashes have a leading zero, which is dropped.
    EXPECT_EQ(fnv1aHex(QStringLiteral("\u00e9")), QStringLiteral("ac21707b7181e01"));
    EXPECT_EQ(fnv1aHex(QStringLiteral("10")), QStringLiteral("7f89207b4ba08a4"));
}

TEST(SmartPrepFingerprintTest, FollowsOnlyTheFourTexts)
{
    auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Sync"), std::nullopt, std::nullopt,
                                   MeetingStatus::completed, {QStringLiteral("Ann")}, {}, {});
    // The value is fixed although the meeting id is random, so the id cannot be part of the
    // fingerprint. A change in how the texts are joined or hashed shows up here.
    EXPECT_EQ(smartPrepSourceFingerprint(*meeting), QStringLiteral("848a06552ceecb0d"));
    const QString base = smartPrepSourceFingerprint(*meeting);

    meeting->setSummary(QStringLiteral("A summary"));
    EXPECT_EQ(smartPrepSourceFingerprint(*meeting), base);
    // Notes go into the fingerprint untrimmed, so none, one blank and two blanks give three
    // different values. The check for own context ignores blanks and stays false.
    meeting->setNotes(QStringLiteral(" "));
    const QString withSpace = smartPrepSourceFingerprint(*meeting);
    EXPECT_NE(withSpace, base);
    meeting->setNotes(QStringLiteral("  "));
    EXPECT_NE(smartPrepSourceFingerprint(*meeting), withSpace);
    EXPECT_FALSE(hasOwnPrepContext(*meeting));

    meeting->setSmartPrepUserContext(QStringLiteral(" \n\t"));
    meeting->setTranscript(QStringLiteral("\n \n"));
    EXPECT_FALSE(hasOwnPrepContext(*meeting));
    // Real text in the transcript alone is enough to count as own context, with notes and user
    // context still blank.
    meeting->setTranscript(QStringLiteral("You: hello"));
    EXPECT_TRUE(hasOwnPrepContext(*meeting));
}

}  // namespace
