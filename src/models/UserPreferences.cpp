/*
 * Holds the user's assistant preferences in memory, loads them from the defaults store once at
 * construction and writes them back on each set. Choices are stored as texts, and one table per
 * enum translates both ways, so loading, saving and the public conversions agree. Every setter
 * goes through `write`, which assigns the member, emits its signal on a real change and then calls
 * `save`, which stores thirteen settings together. The members must therefore all be loaded before
 * the first setter runs.
 */
#include "models/UserPreferences.h"

#include "models/RawText.h"
#include "platform/UserDefaults.h"

namespace tanvo {

namespace {

// The texts in these tables are the persisted form. Enumerators can be renamed or reordered
// freely, but changing a text makes values already stored under the old one unknown, and
// `loadCase` then quietly gives the fallback. A new enumerator needs its row here, as both
// directions look it up in the table.
const RawCase<ConversationTone> conversationTones[] = {
    {ConversationTone::casual, u"casual"},
    {ConversationTone::professional, u"professional"},
    {ConversationTone::friendlyMentor, u"friendly_mentor"},
    {ConversationTone::minimal, u"minimal"},
};
const RawCase<EmojiUsage> emojiUsages[] = {
    {EmojiUsage::none, u"none"},
    {EmojiUsage::light, u"light"},
    {EmojiUsage::expressive, u"expressive"},
};
const RawCase<DetailLevel> detailLevels[] = {
    {DetailLevel::oneLiners, u"one_liners"},
    {DetailLevel::concise, u"concise"},
    {DetailLevel::detailed, u"detailed"},
    {DetailLevel::exhaustive, u"exhaustive"},
};
const RawCase<ReasoningStyle> reasoningStyles[] = {
    {ReasoningStyle::justAnswer, u"just_answer"},
    {ReasoningStyle::briefExplanation, u"brief_explanation"},
    {ReasoningStyle::stepByStep, u"step_by_step"},
    {ReasoningStyle::teachMe, u"teach_me"},
};
const RawCase<CreativityLevel> creativityLevels[] = {
    {CreativityLevel::factual, u"factual"},
    {CreativityLevel::balanced, u"balanced"},
    {CreativityLevel::exploratory, u"exploratory"},
};
const RawCase<SourcePreference> sourcePreferences[] = {
    {SourcePreference::documentsFirst, u"documents_first"},
    {SourcePreference::knowledgeFirst, u"knowledge_first"},
    {SourcePreference::mixed, u"mixed"},
    {SourcePreference::askFirst, u"ask_first"},
};
// "ask_first" is also a text of `sourcePreferences`, and "balanced" belongs to two tables as well.
// A stored text has a meaning only together with its key's table, so the key and table passed to
// `loadCase` must match.
const RawCase<MemoryBehavior> memoryBehaviors[] = {
    {MemoryBehavior::nothing, u"nothing"},
    {MemoryBehavior::preferencesOnly, u"preferences_only"},
    {MemoryBehavior::longTermContext, u"long_term_context"},
    {MemoryBehavior::askFirst, u"ask_first"},
};
// These texts are shorter than the enumerator names: `stopAfterAnswer` is stored as "stop", so a
// text can't be derived from its name.
const RawCase<FollowUpBehavior> followUpBehaviors[] = {
    {FollowUpBehavior::stopAfterAnswer, u"stop"},
    {FollowUpBehavior::suggestNextSteps, u"suggest"},
    {FollowUpBehavior::askClarifying, u"clarify"},
    {FollowUpBehavior::collaborator, u"collaborator"},
};
const RawCase<SafetyLevel> safetyLevels[] = {
    {SafetyLevel::conservative, u"conservative"},
    {SafetyLevel::balanced, u"balanced"},
    {SafetyLevel::direct, u"direct"},
};

constexpr qint64 defaultDomainFocus = 128;

// Changing a key abandons what is stored under the old one. These strings are built during static
// initialisation, whose order between source files is not fixed, so a `UserPreferences` must not
// be constructed from another file's static initialiser: the keys might not exist yet.
const QString userNameKey = QStringLiteral("pref_userName");
const QString conversationToneKey = QStringLiteral("pref_conversationTone");
const QString emojiUsageKey = QStringLiteral("pref_emojiUsage");
const QString detailLevelKey = QStringLiteral("pref_detailLevel");
const QString reasoningStyleKey = QStringLiteral("pref_reasoningStyle");
const QString creativityLevelKey = QStringLiteral("pref_creativityLevel");
const QString sourcePreferenceKey = QStringLiteral("pref_sourcePreference");
const QString alwaysCiteSourcesKey = QStringLiteral("pref_alwaysCiteSources");
const QString memoryBehaviorKey = QStringLiteral("pref_memoryBehavior");
const QString autoSummarizeChatsKey = QStringLiteral("pref_autoSummarizeChats");
const QString domainFocusKey = QStringLiteral("pref_domainFocus");
const QString safetyLevelKey = QStringLiteral("pref_safetyLevel");
const QString followUpBehaviorKey = QStringLiteral("pref_followUpBehavior");
const QString hasCompletedPersonalizationKey = QStringLiteral("hasCompletedPersonalization");

// The stored raw value's case, or the fallback when the key is absent or names no case.
template <typename Enum, std::size_t N>
Enum loadCase(const UserDefaults& defaults, const QString& key, const RawCase<Enum> (&table)[N], Enum fallback)
{
    // Two steps can fail, and both end in `fallback`: the key may be absent, or its text may be
    // unknown to the table. For the emoji key, "expressive" gives `EmojiUsage::expressive`, while
    // "loud" gives the `light` that the constructor passes. The table is taken by reference to an
    // array so that its length is deduced and rows can be added without touching a count.
    return caseIn(table, defaults.stringValue(key).value_or(QString())).value_or(fallback);
}

}  // namespace

DomainFocus DomainFocus::fromMembers(std::initializer_list<DomainFocus> members)
{
    // The union is built up from a default-constructed set, which is also the result for an empty
    // list. Repeated members go through `united` like the others.
    DomainFocus set;
    for (const DomainFocus member : members)
        set = set.united(member);
    return set;
}

// The overload is picked by the enum type, so a value can't be looked up in another enum's table.
// `save` stores exactly these texts.
QString rawValue(ConversationTone value) { return rawTextIn(conversationTones, value); }
QString rawValue(EmojiUsage value) { return rawTextIn(emojiUsages, value); }
QString rawValue(DetailLevel value) { return rawTextIn(detailLevels, value); }
QString rawValue(ReasoningStyle value) { return rawTextIn(reasoningStyles, value); }
QString rawValue(CreativityLevel value) { return rawTextIn(creativityLevels, value); }
QString rawValue(SourcePreference value) { return rawTextIn(sourcePreferences, value); }
QString rawValue(MemoryBehavior value) { return rawTextIn(memoryBehaviors, value); }
QString rawValue(FollowUpBehavior value) { return rawTextIn(followUpBehaviors, value); }
QString rawValue(SafetyLevel value) { return rawTextIn(safetyLevels, value); }

// Unlike `loadCase`, these give no fallback: a text outside the table yields an empty optional,
// and the caller decides what that means.
template <> std::optional<ConversationTone> preferenceFromRaw<ConversationTone>(QStringView raw) { return caseIn(conversationTones, raw); }
template <> std::optional<EmojiUsage> preferenceFromRaw<EmojiUsage>(QStringView raw) { return caseIn(emojiUsages, raw); }
template <> std::optional<DetailLevel> preferenceFromRaw<DetailLevel>(QStringView raw) { return caseIn(detailLevels, raw); }
template <> std::optional<ReasoningStyle> preferenceFromRaw<ReasoningStyle>(QStringView raw) { return caseIn(reasoningStyles, raw); }
template <> std::optional<CreativityLevel> preferenceFromRaw<CreativityLevel>(QStringView raw) { return caseIn(creativityLevels, raw); }
template <> std::optional<SourcePreference> preferenceFromRaw<SourcePreference>(QStringView raw) { return caseIn(sourcePreferences, raw); }
template <> std::optional<MemoryBehavior> preferenceFromRaw<MemoryBehavior>(QStringView raw) { return caseIn(memoryBehaviors, raw); }
template <> std::optional<FollowUpBehavior> preferenceFromRaw<FollowUpBehavior>(QStringView raw) { return caseIn(followUpBehaviors, raw); }
template <> std::optional<SafetyLevel> preferenceFromRaw<SafetyLevel>(QStringView raw) { return caseIn(safetyLevels, raw); }

UserPreferences::UserPreferences(UserDefaults& defaults, QObject* parent) : QObject(parent), m_defaults(defaults)
{
    m_userName = defaults.stringValue(userNameKey).value_or(QString());
    // The last argument is the default a new user starts with. A fallback taken here is not
    // written back at once; it reaches the store with the next `save`.
    m_conversationTone = loadCase(defaults, conversationToneKey, conversationTones, ConversationTone::casual);
    m_emojiUsage = loadCase(defaults, emojiUsageKey, emojiUsages, EmojiUsage::light);
    m_detailLevel = loadCase(defaults, detailLevelKey, detailLevels, DetailLevel::concise);
    m_reasoningStyle = loadCase(defaults, reasoningStyleKey, reasoningStyles, ReasoningStyle::briefExplanation);
    m_creativityLevel = loadCase(defaults, creativityLevelKey, creativityLevels, CreativityLevel::balanced);
    m_sourcePreference = loadCase(defaults, sourcePreferenceKey, sourcePreferences, SourcePreference::mixed);
    m_memoryBehavior = loadCase(defaults, memoryBehaviorKey, memoryBehaviors, MemoryBehavior::longTermContext);
    m_safetyLevel = loadCase(defaults, safetyLevelKey, safetyLevels, SafetyLevel::balanced);
    m_followUpBehavior = loadCase(defaults, followUpBehaviorKey, followUpBehaviors, FollowUpBehavior::suggestNextSteps);
    m_alwaysCiteSources = defaults.boolValue(alwaysCiteSourcesKey);
    m_autoSummarizeChats = defaults.boolValue(autoSummarizeChatsKey);
    m_domainFocus = {defaults.integerValue(domainFocusKey)};
    m_hasCompletedPersonalization = defaults.boolValue(hasCompletedPersonalizationKey);
    // Zero counts as "not chosen" and becomes `defaultDomainFocus`, so a focus saved as 0 comes
    // back as 128 at the next construction. This must stay after all the loads above: the setter
    // ends in `save`, which writes the other settings too, and a member not loaded yet would
    // overwrite its stored value. The signal emitted here reaches nobody, since nothing can be
    // connected to an object still under construction.
    if (m_domainFocus.rawValue == 0)
        setDomainFocus({defaultDomainFocus});
}

// As a QObject, the instance belongs to the thread that makes the first call, which decides where
// queued slots of this object run.
UserPreferences& UserPreferences::shared()
{
    // A function-local static is initialised exactly once, also when first uses race.
    static UserPreferences instance(UserDefaults::standard());
    return instance;
}

// The common path of the setters. `changed` is a pointer to the member signal to emit, and `T`
// needs only `==` and assignment.
template <typename T, typename Signal>
void UserPreferences::write(T& member, const T& value, Signal changed)
{
    // Compared before the assignment, since afterwards the two would be equal. A null and an empty
    // QString compare equal, so going from one to the other emits nothing.
    const bool isChange = !(member == value);
    member = value;
    // The signal comes after the assignment, so a directly connected slot reads the new value from
    // this object. The store still holds the previous one until `save` below, which also runs when
    // nothing changed.
    if (isChange)
        emit(this->*changed)();
    save();
}

void UserPreferences::setUserName(const QString& value) { write(m_userName, value, &UserPreferences::userNameChanged); }
void UserPreferences::setConversationTone(ConversationTone value) { write(m_conversationTone, value, &UserPreferences::conversationToneChanged); }
void UserPreferences::setEmojiUsage(EmojiUsage value) { write(m_emojiUsage, value, &UserPreferences::emojiUsageChanged); }
void UserPreferences::setDetailLevel(DetailLevel value) { write(m_detailLevel, value, &UserPreferences::detailLevelChanged); }
void UserPreferences::setReasoningStyle(ReasoningStyle value) { write(m_reasoningStyle, value, &UserPreferences::reasoningStyleChanged); }
void UserPreferences::setCreativityLevel(CreativityLevel value) { write(m_creativityLevel, value, &UserPreferences::creativityLevelChanged); }
void UserPreferences::setSourcePreference(SourcePreference value) { write(m_sourcePreference, value, &UserPreferences::sourcePreferenceChanged); }
void UserPreferences::setAlwaysCiteSources(bool value) { write(m_alwaysCiteSources, value, &UserPreferences::alwaysCiteSourcesChanged); }
void UserPreferences::setMemoryBehavior(MemoryBehavior value) { write(m_memoryBehavior, value, &UserPreferences::memoryBehaviorChanged); }
void UserPreferences::setAutoSummarizeChats(bool value) { write(m_autoSummarizeChats, value, &UserPreferences::autoSummarizeChatsChanged); }
void UserPreferences::setDomainFocus(DomainFocus value) { write(m_domainFocus, value, &UserPreferences::domainFocusChanged); }
void UserPreferences::setSafetyLevel(SafetyLevel value) { write(m_safetyLevel, value, &UserPreferences::safetyLevelChanged); }
void UserPreferences::setFollowUpBehavior(FollowUpBehavior value) { write(m_followUpBehavior, value, &UserPreferences::followUpBehaviorChanged); }

// Writes the whole group whichever setter called it, so a new preference needs a line here as well
// as a load in the constructor, under the same key.
void UserPreferences::save()
{
    // `m_userName` is null when no name was stored; the swap hands the store a non-null text.
    m_defaults.setValue(userNameKey, m_userName.isNull() ? QStringLiteral("") : m_userName);
    m_defaults.setValue(conversationToneKey, rawValue(m_conversationTone));
    m_defaults.setValue(emojiUsageKey, rawValue(m_emojiUsage));
    m_defaults.setValue(detailLevelKey, rawValue(m_detailLevel));
    m_defaults.setValue(reasoningStyleKey, rawValue(m_reasoningStyle));
    m_defaults.setValue(creativityLevelKey, rawValue(m_creativityLevel));
    m_defaults.setValue(sourcePreferenceKey, rawValue(m_sourcePreference));
    m_defaults.setValue(alwaysCiteSourcesKey, m_alwaysCiteSources);
    m_defaults.setValue(memoryBehaviorKey, rawValue(m_memoryBehavior));
    m_defaults.setValue(autoSummarizeChatsKey, m_autoSummarizeChats);
    m_defaults.setValue(domainFocusKey, m_domainFocus.rawValue);
    m_defaults.setValue(safetyLevelKey, rawValue(m_safetyLevel));
    m_defaults.setValue(followUpBehaviorKey, rawValue(m_followUpBehavior));
}

}  // namespace tanvo
