#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

namespace tanvo {

class SqliteDatabase;

// The user-defaults store: typed values (bool, integer, double, text, bytes, time, lists, maps)
// under any key text, kept in a key/value table of its own SQLite file. An absent key is
// distinct from a stored default. Every write is durable when the call returns and emits
// `valueChanged(key)`. Reads come from memory; a value of more than a few hundred kilobytes is
// read into it on a worker after opening, and the first read of one waits for that. A value
// takes at most `largestValueBytes` as stored: a longer one is refused (the key keeps what it
// held) and one found in the file is left there unread, both with a log line that says so.
// Safe to call from any thread; the signal is emitted on the calling thread (connections to
// main-thread objects are queued by Qt).
class UserDefaults : public QObject {
    Q_OBJECT

public:
    // The most one value may take as stored (text takes two bytes a character), well above what
    // the application keeps under one key of a large calendar or address book.
    static constexpr qint64 largestValueBytes = 32'000'000;

    // Opens the store file at `path` (created with its folder when missing).
    explicit UserDefaults(const QString& path, QObject* parent = nullptr);
    ~UserDefaults() override;

    // The application's store: "Tanvo/defaults.sqlite" in the user's configuration folder.
    static UserDefaults& standard();
    // Points standard() at another instance (owned by the caller); nullptr restores the default.
    // The application installs the settings it opened at start this way.
    static void setStandardForTesting(UserDefaults* defaults);
    static void installStandard(UserDefaults* defaults) { setStandardForTesting(defaults); }
    static QString defaultPath();

    bool contains(const QString& key) const;
    // The stored value, or an invalid QVariant when absent. Integers read as qint64.
    QVariant value(const QString& key) const;
    QStringList allKeys() const;
    QStringList keysWithPrefix(const QString& prefix) const;

    // A value of another type than a reader expects is logged once (key, the type found and the
    // type expected, and what is made of it) until the key is written again.
    //
    // Lenient readers, as the platform's store has them: absent gives false / 0 / 0.0 / nothing.
    // A Boolean reads numbers (non-zero is true) and the texts "true", "yes", "1" (any case).
    // A list of texts reads a single text as a list of that one text, and keeps the text items
    // of a list that holds other values too.
    bool boolValue(const QString& key) const;
    qint64 integerValue(const QString& key) const;
    double doubleValue(const QString& key) const;
    std::optional<QString> stringValue(const QString& key) const;  // text, or a number's text
    QByteArray dataValue(const QString& key) const;
    QStringList stringListValue(const QString& key) const;
    QVariantList listValue(const QString& key) const;
    QVariantMap mapValue(const QString& key) const;

    // Strict readers: a value only when the stored value has that type (numbers of either kind
    // read as double).
    std::optional<bool> optionalBool(const QString& key) const;
    std::optional<qint64> optionalInteger(const QString& key) const;
    std::optional<double> optionalDouble(const QString& key) const;
    std::optional<QString> optionalString(const QString& key) const;

    // Folds the write-ahead log into the settings file and empties it (at quit).
    bool checkpoint();

    // Writing an invalid QVariant removes the key.
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    // Removes a value that must not stay readable on disk (a password, an API key): as remove(),
    // and then nothing of it is left in the file or its write-ahead log (the store overwrites
    // what it removes, and the log is folded into the file and emptied).
    void removeSecret(const QString& key);
    void removeKeysWithPrefix(const QString& prefix);
    void clear();

signals:
    void valueChanged(const QString& key);

private:
    // Logs, once per key and expected type, that `stored` is not what the reader expects.
    void reportMistyped(const QString& key, const QVariant& stored, const char* expected, const QString& reading) const;

    struct Private;
    std::unique_ptr<Private> d;
};

}  // namespace tanvo
