#pragma once

// The settings the settings window and the onboarding bind, with their types and defaults. A key
// with no stored value, or with a value of another type, reads as its default; the services that
// read these keys fall back to the same values. Enumerated settings are stored as raw text.

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

namespace tanvo {

class UserDefaults;

namespace SettingsKeys {

enum class Kind { boolean, integer, real, text };

struct Key {
    QString name;
    Kind kind;
    QVariant defaultValue;
};

// Every key, grouped by the tab that binds it (General, AI Models, Analysis, Speech), then the
// onboarding's own.
const QList<Key>& all();
// The key of this name; nullptr for a key the table does not hold.
const Key* find(const QString& name);

// The stored value when it has the key's type, else the default (a default-constructed value for
// a key the table does not hold).
QVariant read(const UserDefaults& defaults, const QString& name);
bool readBool(const UserDefaults& defaults, const QString& name);
qint64 readInteger(const UserDefaults& defaults, const QString& name);
double readDouble(const UserDefaults& defaults, const QString& name);
QString readText(const UserDefaults& defaults, const QString& name);

}  // namespace SettingsKeys

// The base of a settings tab's view model: reads its keys with their defaults, writes a key only
// when the value changes (so opening a tab and leaving it writes nothing), and tells a property
// when its key changed anywhere (another window, the onboarding, a reset).
class SettingsTabModel : public QObject {
    Q_OBJECT

public:
    UserDefaults& defaults() const { return m_defaults; }

protected:
    explicit SettingsTabModel(UserDefaults& defaults, QObject* parent = nullptr);

    bool boolSetting(const QString& key) const { return SettingsKeys::readBool(m_defaults, key); }
    qint64 integerSetting(const QString& key) const { return SettingsKeys::readInteger(m_defaults, key); }
    double doubleSetting(const QString& key) const { return SettingsKeys::readDouble(m_defaults, key); }
    QString textSetting(const QString& key) const { return SettingsKeys::readText(m_defaults, key); }
    // Writes `value` unless the key already reads as it; true when it wrote.
    bool writeSetting(const QString& key, const QVariant& value);
    // `changed` runs whenever the key is written or removed.
    void watch(const QString& key, std::function<void()> changed);

private:
    UserDefaults& m_defaults;
    QHash<QString, QList<std::function<void()>>> m_watchers;
};

}  // namespace tanvo
