/*
 * Holds the table of typed settings with their defaults and the reads that go through it, plus the
 * base class that settings tabs build on. A read looks the name up in the table, asks the store
 * for a value of that key's kind and otherwise returns the table's default. SettingsTabModel
 * writes through the same lookup and turns the store's change signal into callbacks registered per
 * key.
 */
#include "views/settings/SettingsKeys.h"

#include "platform/UserDefaults.h"

namespace tanvo {

namespace SettingsKeys {

namespace {

// The default's C++ type decides what the QVariant holds, which is why integer defaults are
// written as qint64, the type readInteger returns.
Key key(const char* name, Kind kind, QVariant defaultValue)
{
    return {QString::fromLatin1(name), kind, std::move(defaultValue)};
}

}  // namespace

const QList<Key>& all()
{
    // Built once on the first call and never changed afterwards, so the pointers that find returns
    // into it stay valid.
    static const QList<Key> keys{
        // General.
        key("useDarkMode", Kind::boolean, false),
        key("userName", Kind::text, QString()),
        key("notificationsEnabled", Kind::boolean, false),
        key("meetingReminderMinutes", Kind::integer, qint64(15)),
        key("macMenuBarExtraEnabled", Kind::boolean, true),
        key("macAutoEndMeetingsAtScheduledEnd", Kind::boolean, false),
        key("macKeepRunningInBackground", Kind::boolean, true),
        // AI Models.
        key("selectedModelID", Kind::text, QString()),
        key("maxGenerationTokens", Kind::integer, qint64(1024)),
        // Analysis.
        key("analysisDepth", Kind::text, QStringLiteral("standard")),
        key("analysisTone", Kind::text, QStringLiteral("professional")),
        key("analysisExtractActionItems", Kind::boolean, true),
        key("analysisExtractDecisions", Kind::boolean, true),
        key("analysisExtractDeadlines", Kind::boolean, true),
        key("analysisExtractKeyTopics", Kind::boolean, true),
        key("analysisExtractAssignees", Kind::boolean, true),
        key("analysisExtractInsights", Kind::boolean, true),
        key("analysisExtractRisks", Kind::boolean, true),
        key("analysisInferImplicitTasks", Kind::boolean, true),
        key("analysisBulletDensity", Kind::real, 0.5),
        key("analysisCustomInstructions", Kind::text, QString()),
        key("analysisAutoAnalyzeRecordings", Kind::boolean, false),
        // Speech.
        key("diarizationModel", Kind::text, QStringLiteral("channel_plus_sortformer")),
        key("aecEnabled", Kind::boolean, true),
        key("systemAudioCapturePipeline", Kind::text, QStringLiteral("tarvel_style")),
        key("micGain", Kind::real, 4.0),
        key("micBleedSuppression", Kind::boolean, true),
        key("liveTranscriptionEngine", Kind::text, QStringLiteral("parakeet")),
        key("macScreenRecordingPermissionRequested", Kind::boolean, false),
        // The onboarding's permissions step.
        key("hasRequestedSystemAudioOnlyPermission", Kind::boolean, false),
    };
    return keys;
}

const Key* find(const QString& name)
{
    for (const Key& entry : all()) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

QVariant read(const UserDefaults& defaults, const QString& name)
{
    // A name the table lacks gives an invalid QVariant, which the typed readers turn into false,
    // 0, 0.0 or an empty string.
    const Key* entry = find(name);
    if (!entry)
        return {};
    // Each case asks only for its own kind; when the store has nothing of that kind, the break
    // leads to the default below.
    switch (entry->kind) {
    case Kind::boolean:
        if (const auto stored = defaults.optionalBool(name))
            return *stored;
        break;
    case Kind::integer:
        if (const auto stored = defaults.optionalInteger(name))
            return *stored;
        break;
    case Kind::real:
        if (const auto stored = defaults.optionalDouble(name))
            return *stored;
        break;
    case Kind::text:
        if (const auto stored = defaults.optionalString(name))
            return *stored;
        break;
    }
    return entry->defaultValue;
}

bool readBool(const UserDefaults& defaults, const QString& name)
{
    return read(defaults, name).toBool();
}

qint64 readInteger(const UserDefaults& defaults, const QString& name)
{
    return read(defaults, name).toLongLong();
}

double readDouble(const UserDefaults& defaults, const QString& name)
{
    return read(defaults, name).toDouble();
}

QString readText(const UserDefaults& defaults, const QString& name)
{
    return read(defaults, name).toString();
}

}  // namespace SettingsKeys

SettingsTabModel::SettingsTabModel(UserDefaults& defaults, QObject* parent) : QObject(parent), m_defaults(defaults)
{
    // One connection serves all watched keys. A key without watchers is ignored; otherwise its
    // callbacks run in the order they were registered.
    connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
        const auto found = m_watchers.constFind(key);
        if (found == m_watchers.constEnd())
            return;
        for (const auto& changed : *found)
            changed();
    });
}

bool SettingsTabModel::writeSetting(const QString& key, const QVariant& value)
{
    // A table key is compared by its effective value, default included: setting micGain to 4.0
    // while nothing is stored writes nothing and returns false. Any other key is compared with
    // what is stored.
    const QVariant current = SettingsKeys::find(key) ? SettingsKeys::read(m_defaults, key) : m_defaults.value(key);
    // An invalid current value means that a key outside the table has nothing stored, so the write
    // goes ahead.
    if (current.isValid() && current == value)
        return false;
    m_defaults.setValue(key, value);
    return true;
}

void SettingsTabModel::watch(const QString& key, std::function<void()> changed)
{
    // Appending lets several callbacks share a key; a later watch does not replace an earlier one.
    m_watchers[key].append(std::move(changed));
}

}  // namespace tanvo
