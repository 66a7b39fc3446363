// User preferences over a real settings store: first start writes all thirteen "pref_" keys,
// stored raw values load only when they match exactly, the focus 0 becomes 128, and a write
// rewrites every key while notifying only real changes.
#include "models/UserPreferences.h"

#include "platform/UserDefaults.h"
#include "support/TestEnvironment.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tanvo;

namespace {

// Exercises UserPreferences together with the store behind it, checking the loaded values on one
// side and the written keys on the other. gtest builds the fixture anew for each test, so defaults
// exists before the body runs and outlives the preferences declared inside it. Loading happens
// during construction, so a test that needs stored values seeds them first and constructs
// UserPreferences afterwards.
class UserPreferencesTest : public ::testing::Test {
protected:
    UserDefaults defaults{test::makeTemporaryFolder(QStringLiteral("prefs")) + QStringLiteral("/d.sqlite")};
};

}  // namespace

TEST_F(UserPreferencesTest, EmptyStoreLoadsDefaultsAndWritesThirteenKeys)
{
    // No setter runs in this test: construction alone puts the keys into the store.
    const UserPreferences preferences(defaults);
    EXPECT_TRUE(preferences.userName().isEmpty());
    EXPECT_EQ(preferences.conversationTone(), ConversationTone::casual);
    EXPECT_EQ(preferences.emojiUsage(), EmojiUsage::light);
    EXPECT_EQ(preferences.detailLevel(), DetailLevel::concise);
    EXPECT_EQ(preferences.reasoningStyle(), ReasoningStyle::briefExplanation);
    EXPECT_EQ(preferences.creativityLevel(), CreativityLevel::balanced);
    EXPECT_EQ(preferences.sourcePreference(), SourcePreference::mixed);
    EXPECT_EQ(preferences.memoryBehavior(), MemoryBehavior::longTermContext);
    EXPECT_EQ(preferences.safetyLevel(), SafetyLevel::balanced);
    EXPECT_EQ(preferences.followUpBehavior(), FollowUpBehavior::suggestNextSteps);
    EXPECT_EQ(preferences.domainFocus().rawValue, 128);
    EXPECT_FALSE(preferences.hasCompletedPersonalization());

    EXPECT_EQ(defaults.keysWithPrefix(QStringLiteral("pref_")).size(), 13);
    EXPECT_EQ(defaults.optionalInteger(QStringLiteral("pref_domainFocus")), std::optional<qint64>(128));
    EXPECT_EQ(defaults.optionalString(QStringLiteral("pref_followUpBehavior")), std::optional(QStringLiteral("suggest")));
    // An empty name is stored as an empty string, not left out, so the key counts among the
    // thirteen.
    EXPECT_EQ(defaults.optionalString(QStringLiteral("pref_userName")), std::optional(QStringLiteral("")));
    EXPECT_EQ(defaults.optionalBool(QStringLiteral("pref_alwaysCiteSources")), std::optional(false));
    // The completion flag lies outside the "pref_" keys, and loading it as false does not create
    // it.
    EXPECT_FALSE(defaults.contains(QStringLiteral("hasCompletedPersonalization")));
}

TEST_F(UserPreferencesTest, StoredValuesLoadOnlyOnExactRawValues)
{
    defaults.setValue(QStringLiteral("pref_detailLevel"), QStringLiteral("Exhaustive"));
    // This is the enumerator's name, not its raw value, which is "stop", so loading falls back to
    // suggestNextSteps.
    defaults.setValue(QStringLiteral("pref_followUpBehavior"), QStringLiteral("stopAfterAnswer"));
    defaults.setValue(QStringLiteral("pref_conversationTone"), QStringLiteral("friendly_mentor"));
    // 5 is 0b101, two bits set. Only 0 is replaced on load, so this stays 5.
    defaults.setValue(QStringLiteral("pref_domainFocus"), 5);
    defaults.setValue(QStringLiteral("pref_userName"), QStringLiteral("Ana"));
    defaults.setValue(QStringLiteral("hasCompletedPersonalization"), true);
    {
        // The inner scope ends this instance before the store is changed for the second load.
        const UserPreferences preferences(defaults);
        EXPECT_EQ(preferences.detailLevel(), DetailLevel::concise);
        EXPECT_EQ(preferences.followUpBehavior(), FollowUpBehavior::suggestNextSteps);
        EXPECT_EQ(preferences.conversationTone(), ConversationTone::friendlyMentor);
        EXPECT_EQ(preferences.domainFocus().rawValue, 5);
        EXPECT_EQ(preferences.userName(), u"Ana");
        EXPECT_TRUE(preferences.hasCompletedPersonalization());
    }
    // A non-zero focus loads as it is and nothing was written: the unmatched text stays stored.
    EXPECT_EQ(defaults.optionalString(QStringLiteral("pref_detailLevel")), std::optional(QStringLiteral("Exhaustive")));

    // Replacing the 0 triggers a write of all keys, not just the focus. The detail level had
    // loaded as concise, so this write also overwrites the "Exhaustive" that the first load had
    // left in place.
    defaults.setValue(QStringLiteral("pref_domainFocus"), 0);
    const UserPreferences reloaded(defaults);
    EXPECT_EQ(reloaded.domainFocus().rawValue, 128);
    EXPECT_EQ(defaults.optionalInteger(QStringLiteral("pref_domainFocus")), std::optional<qint64>(128));
    EXPECT_EQ(defaults.optionalString(QStringLiteral("pref_detailLevel")), std::optional(QStringLiteral("concise")));
}

TEST_F(UserPreferencesTest, EveryWriteRewritesAllKeysButNotifiesOnlyChanges)
{
    UserPreferences preferences(defaults);
    // Set before the spies attach, so the signals of this first, real change are not counted
    // below.
    preferences.setUserName(QStringLiteral("Ana"));
    QSignalSpy nameSpy(&preferences, &UserPreferences::userNameChanged);
    QSignalSpy storeSpy(&defaults, &UserDefaults::valueChanged);

    preferences.setUserName(QStringLiteral("Ana"));
    EXPECT_EQ(nameSpy.count(), 0);
    // One store signal per key, although no value differs: the filter for real changes sits in the
    // preferences, not in the store.
    EXPECT_EQ(storeSpy.count(), 13);

    QSignalSpy toneSpy(&preferences, &UserPreferences::conversationToneChanged);
    preferences.setConversationTone(ConversationTone::minimal);
    EXPECT_EQ(toneSpy.count(), 1);
    EXPECT_EQ(defaults.optionalString(QStringLiteral("pref_conversationTone")), std::optional(QStringLiteral("minimal")));
    preferences.setFollowUpBehavior(FollowUpBehavior::askClarifying);
    EXPECT_EQ(defaults.optionalString(QStringLiteral("pref_followUpBehavior")), std::optional(QStringLiteral("clarify")));
}

TEST_F(UserPreferencesTest, RawValuesAndDomainFocusSets)
{
    EXPECT_EQ(rawValue(FollowUpBehavior::stopAfterAnswer), u"stop");
    EXPECT_EQ(rawValue(MemoryBehavior::preferencesOnly), u"preferences_only");
    EXPECT_EQ(preferenceFromRaw<SourcePreference>(u"ask_first"), SourcePreference::askFirst);
    // Matching is case-sensitive, and a failed match gives an empty result instead of a default;
    // the fallback is left to the caller.
    EXPECT_FALSE(preferenceFromRaw<EmojiUsage>(u"None"));

    // a holds bits 1 and 2, b holds bits 0 and 1, so they share only bit 1. Union gives 7,
    // intersection 2, symmetric difference 5, and a without b 4.
    const DomainFocus a{0b0110};
    const DomainFocus b{0b0011};
    EXPECT_EQ(a.united(b).rawValue, 0b0111);
    EXPECT_EQ(a.intersected(b).rawValue, 0b0010);
    EXPECT_EQ(a.symmetricDifference(b).rawValue, 0b0101);
    EXPECT_EQ(a.subtracting(b).rawValue, 0b0100);
    EXPECT_TRUE(DomainFocus{0b0100}.isSubset(a));
    // Bit 0 of b is missing from a.
    EXPECT_FALSE(b.isSubset(a));
    EXPECT_EQ(DomainFocus::fromMembers({}).rawValue, 0);
    // The members' bits are combined: 1 | 128 = 129. No members give 0, which is a valid set here
    // even though loading replaces a stored 0.
    EXPECT_EQ(DomainFocus::fromMembers({{1}, {128}}).rawValue, 129);
}

TEST_F(UserPreferencesTest, SharedInstanceLoadsFromTheStandardStore)
{
    // The store is swapped in and seeded before shared() is called, because the instance has to
    // find the name when it loads.
    UserDefaults::setStandardForTesting(&defaults);
    defaults.setValue(QStringLiteral("pref_userName"), QStringLiteral("Shared"));
    UserPreferences& first = UserPreferences::shared();
    EXPECT_EQ(&first, &UserPreferences::shared());
    EXPECT_EQ(first.userName(), u"Shared");
    // The fixture destroys defaults after the body, so the standard store must no longer point to
    // it by then.
    UserDefaults::setStandardForTesting(nullptr);
}
