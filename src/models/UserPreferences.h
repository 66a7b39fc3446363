/*
 * Offers each personal setting as a Qt property over a plain in-memory member, so C++ callers and
 * property bindings read the same value. The choices are enums nested in the QObject, and free
 * functions outside it turn them into text and back. Focus flags travel in C++ as a small bit-set
 * type but cross the property boundary as a bare integer. The object borrows the store it loads
 * from and saves to, and has no lock of its own, so its users have to keep to one thread.
 */
#pragma once

// The user's personal profile for the assistant's answers: the user's name, twelve choices about
// how answers should sound, and whether personalization was completed. It lives in the
// user-defaults store under flat "pref_" keys (and "hasCompletedPersonalization"); one shared
// instance serves the process. Reads come from memory; every write of a property rewrites all
// thirteen "pref_" keys, and observers hear only of real changes.

#include <QObject>
#include <QString>

#include <optional>

namespace tanvo {

// A forward declaration is enough because this header only holds and passes a reference; code that
// calls into the store needs the full type.
class UserDefaults;

// A set of focus flags in one 64-bit integer; set operations are bitwise. 128 is the default.
struct DomainFocus {
    // 0 is the empty set, and it is also what a bare DomainFocus starts with; the 128 comes from
    // UserPreferences, not from this type.
    qint64 rawValue = 0;

    static DomainFocus fromMembers(std::initializer_list<DomainFocus> members);
    DomainFocus united(DomainFocus other) const { return {rawValue | other.rawValue}; }
    DomainFocus intersected(DomainFocus other) const { return {rawValue & other.rawValue}; }
    // Flips the given flags: 129 with 1 gives 128, and the same call on 128 gives 129 again.
    DomainFocus symmetricDifference(DomainFocus other) const { return {rawValue ^ other.rawValue}; }
    // Clears only bits set in `other`, so removing an absent flag changes nothing: 129 minus 1 is
    // 128, and 128 minus 1 stays 128.
    DomainFocus subtracting(DomainFocus other) const { return {rawValue & ~other.rawValue}; }
    // Looks for bits left over outside `other`. 1 is a subset of 129 because nothing remains; 3 is
    // not, because bit 2 remains. The empty set is a subset of every set.
    bool isSubset(DomainFocus other) const { return (rawValue & ~other.rawValue) == 0; }
    // Asks the subset question from the other side, so a `member` of several bits must be present
    // in full, and an empty one is always contained. To ask whether some flag is shared, test
    // intersected() against 0.
    bool contains(DomainFocus member) const { return member.isSubset(*this); }

    bool operator==(const DomainFocus&) const = default;
};

class UserPreferences : public QObject {
    Q_OBJECT

public:
    enum class ConversationTone { casual, professional, friendlyMentor, minimal };
    enum class EmojiUsage { none, light, expressive };
    enum class DetailLevel { oneLiners, concise, detailed, exhaustive };
    enum class ReasoningStyle { justAnswer, briefExplanation, stepByStep, teachMe };
    enum class CreativityLevel { factual, balanced, exploratory };
    enum class SourcePreference { documentsFirst, knowledgeFirst, mixed, askFirst };
    enum class MemoryBehavior { nothing, preferencesOnly, longTermContext, askFirst };
    enum class FollowUpBehavior { stopAfterAnswer, suggestNextSteps, askClarifying, collaborator };
    // `balanced` is also a CreativityLevel, as `askFirst` belongs to two enums above; only scoped
    // enums let these names share one class.
    enum class SafetyLevel { conservative, balanced, direct };
    // Q_ENUM has to follow the enum it names. It records the enumerator names in the meta-object,
    // which lets the property system convert between names and values.
    Q_ENUM(ConversationTone)
    Q_ENUM(EmojiUsage)
    Q_ENUM(DetailLevel)
    Q_ENUM(ReasoningStyle)
    Q_ENUM(CreativityLevel)
    Q_ENUM(SourcePreference)
    Q_ENUM(MemoryBehavior)
    Q_ENUM(FollowUpBehavior)
    Q_ENUM(SafetyLevel)

    Q_PROPERTY(QString userName READ userName WRITE setUserName NOTIFY userNameChanged)
    Q_PROPERTY(ConversationTone conversationTone READ conversationTone WRITE setConversationTone NOTIFY conversationToneChanged)
    Q_PROPERTY(EmojiUsage emojiUsage READ emojiUsage WRITE setEmojiUsage NOTIFY emojiUsageChanged)
    Q_PROPERTY(DetailLevel detailLevel READ detailLevel WRITE setDetailLevel NOTIFY detailLevelChanged)
    Q_PROPERTY(ReasoningStyle reasoningStyle READ reasoningStyle WRITE setReasoningStyle NOTIFY reasoningStyleChanged)
    Q_PROPERTY(CreativityLevel creativityLevel READ creativityLevel WRITE setCreativityLevel NOTIFY creativityLevelChanged)
    Q_PROPERTY(SourcePreference sourcePreference READ sourcePreference WRITE setSourcePreference NOTIFY sourcePreferenceChanged)
    Q_PROPERTY(bool alwaysCiteSources READ alwaysCiteSources WRITE setAlwaysCiteSources NOTIFY alwaysCiteSourcesChanged)
    Q_PROPERTY(MemoryBehavior memoryBehavior READ memoryBehavior WRITE setMemoryBehavior NOTIFY memoryBehaviorChanged)
    Q_PROPERTY(bool autoSummarizeChats READ autoSummarizeChats WRITE setAutoSummarizeChats NOTIFY autoSummarizeChatsChanged)
    Q_PROPERTY(qint64 domainFocus READ domainFocusRawValue WRITE setDomainFocusRawValue NOTIFY domainFocusChanged)
    Q_PROPERTY(SafetyLevel safetyLevel READ safetyLevel WRITE setSafetyLevel NOTIFY safetyLevelChanged)
    Q_PROPERTY(FollowUpBehavior followUpBehavior READ followUpBehavior WRITE setFollowUpBehavior NOTIFY followUpBehaviorChanged)
    Q_PROPERTY(bool hasCompletedPersonalization READ hasCompletedPersonalization CONSTANT)

    // Loads from `defaults` (which must outlive the instance). When the stored focus is 0 or
    // absent it becomes 128 through the ordinary write path, so a first start writes every key.
    explicit UserPreferences(UserDefaults& defaults, QObject* parent = nullptr);

    // The process's instance, loaded from the standard user-defaults store on first use (once,
    // even when first uses race). Use from the main thread.
    static UserPreferences& shared();

    QString userName() const { return m_userName; }
    // This is also the property's WRITE function, so a binding, setProperty() and a direct C++
    // call all arrive here. The other setters are wired the same way.
    void setUserName(const QString& value);
    ConversationTone conversationTone() const { return m_conversationTone; }
    void setConversationTone(ConversationTone value);
    EmojiUsage emojiUsage() const { return m_emojiUsage; }
    void setEmojiUsage(EmojiUsage value);
    DetailLevel detailLevel() const { return m_detailLevel; }
    void setDetailLevel(DetailLevel value);
    ReasoningStyle reasoningStyle() const { return m_reasoningStyle; }
    void setReasoningStyle(ReasoningStyle value);
    CreativityLevel creativityLevel() const { return m_creativityLevel; }
    void setCreativityLevel(CreativityLevel value);
    SourcePreference sourcePreference() const { return m_sourcePreference; }
    void setSourcePreference(SourcePreference value);
    bool alwaysCiteSources() const { return m_alwaysCiteSources; }
    void setAlwaysCiteSources(bool value);
    MemoryBehavior memoryBehavior() const { return m_memoryBehavior; }
    void setMemoryBehavior(MemoryBehavior value);
    bool autoSummarizeChats() const { return m_autoSummarizeChats; }
    void setAutoSummarizeChats(bool value);
    // C++ callers get the set type here, while reading the property of the same name yields the
    // qint64 inside it.
    DomainFocus domainFocus() const { return m_domainFocus; }
    // Replaces the whole set. To add a flag, pass domainFocus().united(flag): 128 with 1 gives
    // 129. An empty set does not survive a restart, since a stored 0 is loaded as 128.
    void setDomainFocus(DomainFocus value);
    SafetyLevel safetyLevel() const { return m_safetyLevel; }
    void setSafetyLevel(SafetyLevel value);
    FollowUpBehavior followUpBehavior() const { return m_followUpBehavior; }
    void setFollowUpBehavior(FollowUpBehavior value);
    // Read when loading; nothing here changes it.
    bool hasCompletedPersonalization() const { return m_hasCompletedPersonalization; }

    // Writes the thirteen "pref_" keys (never "hasCompletedPersonalization").
    void save();

signals:
    // The signals carry no value, so a receiver reads the getter. The member must therefore hold
    // the new value before its signal is emitted.
    void userNameChanged();
    void conversationToneChanged();
    void emojiUsageChanged();
    void detailLevelChanged();
    void reasoningStyleChanged();
    void creativityLevelChanged();
    void sourcePreferenceChanged();
    void alwaysCiteSourcesChanged();
    void memoryBehaviorChanged();
    void autoSummarizeChatsChanged();
    void domainFocusChanged();
    void safetyLevelChanged();
    void followUpBehaviorChanged();

private:
    // This pair lets the property use the built-in qint64, so the meta-object system need not know
    // DomainFocus. It can stay private because the generated property code belongs to the class.
    qint64 domainFocusRawValue() const { return m_domainFocus.rawValue; }
    // Goes through the typed setter, so integer and typed writes share one path and one signal.
    void setDomainFocusRawValue(qint64 value) { setDomainFocus({value}); }
    // T is deduced from both arguments, so `value` must have exactly the member's type. The body
    // must be visible wherever a setter calls this.
    template <typename T, typename Signal>
    void write(T& member, const T& value, Signal changed);

    UserDefaults& m_defaults;
    QString m_userName;
    ConversationTone m_conversationTone = ConversationTone::casual;
    // The starting choices are spelled out because zero would often mean another one: here it
    // would be `none` instead of `light`.
    EmojiUsage m_emojiUsage = EmojiUsage::light;
    DetailLevel m_detailLevel = DetailLevel::concise;
    ReasoningStyle m_reasoningStyle = ReasoningStyle::briefExplanation;
    CreativityLevel m_creativityLevel = CreativityLevel::balanced;
    SourcePreference m_sourcePreference = SourcePreference::mixed;
    bool m_alwaysCiteSources = false;
    MemoryBehavior m_memoryBehavior = MemoryBehavior::longTermContext;
    bool m_autoSummarizeChats = false;
    // Starts empty, not at 128, so that moving to the default while loading counts as a real
    // change and takes the write path.
    DomainFocus m_domainFocus;
    SafetyLevel m_safetyLevel = SafetyLevel::balanced;
    FollowUpBehavior m_followUpBehavior = FollowUpBehavior::suggestNextSteps;
    // Its property is CONSTANT, so bindings read it once and are never told to look again. A
    // setter added here would also need a NOTIFY signal.
    bool m_hasCompletedPersonalization = false;
};

using ConversationTone = UserPreferences::ConversationTone;
using EmojiUsage = UserPreferences::EmojiUsage;
using DetailLevel = UserPreferences::DetailLevel;
using ReasoningStyle = UserPreferences::ReasoningStyle;
using CreativityLevel = UserPreferences::CreativityLevel;
using SourcePreference = UserPreferences::SourcePreference;
using MemoryBehavior = UserPreferences::MemoryBehavior;
using FollowUpBehavior = UserPreferences::FollowUpBehavior;
using SafetyLevel = UserPreferences::SafetyLevel;

// Raw values ("friendly_mentor", "stop", ...), and back by exact comparison.
QString rawValue(ConversationTone value);
// The argument's type picks the overload, so a bare integer does not compile.
// DomainFocus::rawValue is an unrelated integer field.
QString rawValue(EmojiUsage value);
QString rawValue(DetailLevel value);
QString rawValue(ReasoningStyle value);
QString rawValue(CreativityLevel value);
QString rawValue(SourcePreference value);
QString rawValue(MemoryBehavior value);
QString rawValue(FollowUpBehavior value);
QString rawValue(SafetyLevel value);
// The enum cannot be deduced from the text, so callers name it:
// preferenceFromRaw<ConversationTone>(u"friendly_mentor"). Text that matches no value, including a
// difference in case alone, gives nullopt.
template <typename Enum>
std::optional<Enum> preferenceFromRaw(QStringView raw);
// Each specialisation is declared here so that it is known before its first use; otherwise the
// compiler would try to instantiate the general template.
template <>
std::optional<ConversationTone> preferenceFromRaw<ConversationTone>(QStringView raw);
template <>
std::optional<EmojiUsage> preferenceFromRaw<EmojiUsage>(QStringView raw);
template <>
std::optional<DetailLevel> preferenceFromRaw<DetailLevel>(QStringView raw);
template <>
std::optional<ReasoningStyle> preferenceFromRaw<ReasoningStyle>(QStringView raw);
template <>
std::optional<CreativityLevel> preferenceFromRaw<CreativityLevel>(QStringView raw);
template <>
std::optional<SourcePreference> preferenceFromRaw<SourcePreference>(QStringView raw);
template <>
std::optional<MemoryBehavior> preferenceFromRaw<MemoryBehavior>(QStringView raw);
template <>
std::optional<FollowUpBehavior> preferenceFromRaw<FollowUpBehavior>(QStringView raw);
// A further enum needs an alias, a rawValue overload and a specialisation like these, and a new
// enumerator needs its text in both directions.
template <>
std::optional<SafetyLevel> preferenceFromRaw<SafetyLevel>(QStringView raw);

}  // namespace tanvo
