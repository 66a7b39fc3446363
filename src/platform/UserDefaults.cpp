#include "platform/UserDefaults.h"

#include "platform/Log.h"
#include "platform/SqliteDatabase.h"
#include "platform/WorkerPool.h"

#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QHash>
#include <QIODevice>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>

namespace tanvo {
namespace {

QVariant normalised(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QVariant(value.toLongLong());
    case QMetaType::Float:
        return QVariant(value.toDouble());
    case QMetaType::QStringList:
        return QVariant(QVariantList(value.toList()));
    case QMetaType::QVariantList: {
        QVariantList items;
        for (const QVariant& item : value.toList())
            items.append(normalised(item));
        return items;
    }
    case QMetaType::QVariantMap: {
        QVariantMap map;
        const QVariantMap source = value.toMap();
        for (auto it = source.begin(); it != source.end(); ++it)
            map.insert(it.key(), normalised(it.value()));
        return map;
    }
    default:
        return value;
    }
}

QByteArray serialise(const QVariant& value)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_6_4);
    stream << value;
    return bytes;
}

QVariant deserialise(const QByteArray& bytes)
{
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_6_4);
    QVariant value;
    stream >> value;
    return stream.status() == QDataStream::Ok ? value : QVariant();
}

bool isNumber(const QVariant& value)
{
    return value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Double;
}

std::atomic<UserDefaults*> overrideInstance{nullptr};

QString typeName(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return QStringLiteral("a Bool");
    case QMetaType::LongLong:
        return QStringLiteral("an integer");
    case QMetaType::Double:
        return QStringLiteral("a number");
    case QMetaType::QString:
        return QStringLiteral("text");
    case QMetaType::QByteArray:
        return QStringLiteral("bytes");
    case QMetaType::QDateTime:
        return QStringLiteral("a date");
    case QMetaType::QVariantList:
        return QStringLiteral("a list");
    case QMetaType::QVariantMap:
        return QStringLiteral("a map");
    default:
        return QString::fromLatin1(value.typeName());
    }
}

const QString ignored = QStringLiteral("ignoring it");

// Values longer than this (as stored) are read on a worker, so that opening the store never
// holds its thread for them: a few megabytes took a hundred milliseconds and more on a busy
// machine.
constexpr qint64 readAtOnceBytes = 256 * 1024;

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / 1e6, 'f', 1) + QStringLiteral(" MB");
}

// The file's format version (SQLite's user_version) once it has been rewritten with secure
// delete on: earlier versions removed values with a plain DELETE, which leaves their bytes in the
// file's free space (an API key that moved to the keyring among them).
constexpr int erasedFileVersion = 1;

// Once per file: rewrites a file of an earlier version from its live rows only (VACUUM), then
// folds the log into it and empties the log. A failure is logged and tried again at the next start.
void eraseRemainsOfEarlierVersions(SqliteDatabase& database)
{
    try {
        {
            auto version = database.prepare(QStringLiteral("PRAGMA user_version"));
            if (version.step() && version.columnInt(0) >= erasedFileVersion)
                return;
        }
        database.execute(QStringLiteral("VACUUM; PRAGMA user_version=%1").arg(erasedFileVersion));
        database.checkpoint();
    } catch (const SqliteError& error) {
        Log::write(u"⚠️", u"UserDefaults",
                   QStringLiteral("Could not rewrite the settings file: %1").arg(QString::fromUtf8(error.what())));
    }
}

}  // namespace

struct UserDefaults::Private {
    // Guards the values in memory (and the mistype reports): every read takes it, so it is never
    // held across a write to the file.
    mutable QMutex mutex;
    // Guards the file: one write at a time, each ending with its value in memory while it is
    // held, so writes of one key reach the file and the memory in the same order. Taken before
    // `mutex`.
    QMutex fileMutex;
    std::unique_ptr<SqliteDatabase> database;
    QHash<QString, QVariant> values;
    // The keys of long values still being read on a worker (see readAtOnceBytes); the first
    // call that needs one of them waits for the worker. A write or removal of a key takes it
    // out: the value read for it is then dropped.
    QSet<QString> late;
    QFuture<QHash<QString, QVariant>> lateValues;
    // Key and expected type of each mistyped value already logged; a write forgets the key.
    mutable QSet<std::pair<QString, QString>> reportedMistypes;

    // Called with the mutex held.
    void forgetReportsOf(const QString& key)
    {
        reportedMistypes.removeIf([&key](const std::pair<QString, QString>& entry) { return entry.first == key; });
    }

    // Waits for the worker when `key` is one of the late keys, then takes in every late value
    // not written or removed meanwhile. Called without the mutex held.
    void waitForLateValue(const QString& key)
    {
        {
            QMutexLocker lock(&mutex);
            if (!late.contains(key))
                return;
        }
        lateValues.waitForFinished();
        const QHash<QString, QVariant> read = lateValues.result();
        QMutexLocker lock(&mutex);
        for (auto value = read.cbegin(); value != read.cend(); ++value) {
            if (late.contains(value.key()))
                values.insert(value.key(), value.value());
        }
        late.clear();
    }
};

void UserDefaults::reportMistyped(const QString& key, const QVariant& stored, const char* expected, const QString& reading) const
{
    {
        QMutexLocker lock(&d->mutex);
        if (!d->values.contains(key))
            return;
        const auto entry = std::pair(key, QString::fromLatin1(expected));
        if (d->reportedMistypes.contains(entry))
            return;
        d->reportedMistypes.insert(entry);
    }
    Log::write(u"⚠️", u"UserDefaults",
               QStringLiteral("setting \"%1\" holds %2 where %3 is expected; %4").arg(key, typeName(stored), QString::fromLatin1(expected), reading));
}

UserDefaults::UserDefaults(const QString& path, QObject* parent)
    : QObject(parent), d(std::make_unique<Private>())
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    d->database = std::make_unique<SqliteDatabase>(path);
    // Secure delete: what a removed or replaced value held is overwritten in the file, not only
    // unlinked, so that a secret that moves to the keyring leaves nothing readable behind.
    d->database->execute(QStringLiteral(
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA secure_delete=ON;"
        "CREATE TABLE IF NOT EXISTS defaults (key TEXT PRIMARY KEY NOT NULL, value BLOB NOT NULL)"));
    eraseRemainsOfEarlierVersions(*d->database);
    // The lengths first, read without the values: a value past the bound is never read (it stays
    // in the file, unread), and long ones are read on a worker.
    QStringList lateKeys;
    auto lengths = d->database->prepare(QStringLiteral("SELECT key, length(value) FROM defaults WHERE length(value) > ?"));
    lengths.bindInt(1, readAtOnceBytes);
    while (lengths.step()) {
        const QString key = lengths.columnText(0);
        const qint64 bytes = lengths.columnInt(1);
        if (bytes <= largestValueBytes) {
            lateKeys.append(key);
            continue;
        }
        Log::write(u"⚠️", u"UserDefaults",
                   QStringLiteral("setting \"%1\" holds %2, more than the %3 a setting may hold; it is left unread in the settings file")
                       .arg(key, megabytes(bytes), megabytes(largestValueBytes)));
    }
    auto statement = d->database->prepare(QStringLiteral("SELECT key, value FROM defaults WHERE length(value) <= ?"));
    statement.bindInt(1, readAtOnceBytes);
    while (statement.step()) {
        const QVariant value = deserialise(statement.columnBlob(1));
        if (value.isValid())
            d->values.insert(statement.columnText(0), value);
    }
    if (lateKeys.isEmpty())
        return;
    d->late = QSet<QString>(lateKeys.cbegin(), lateKeys.cend());
    d->lateValues = QtConcurrent::run(WorkerPool::shared(), [path, lateKeys] {
        QHash<QString, QVariant> read;
        try {
            SqliteDatabase database(path, SqliteDatabase::Mode::ReadOnly);
            auto row = database.prepare(QStringLiteral("SELECT value FROM defaults WHERE key = ?"));
            for (const QString& key : lateKeys) {
                row.reset();
                row.bindText(1, key);
                if (!row.step())
                    continue;
                const QVariant value = deserialise(row.columnBlob(0));
                if (value.isValid())
                    read.insert(key, value);
            }
        } catch (const SqliteError& error) {
            Log::write(u"⚠️", u"UserDefaults", QStringLiteral("Could not read the longer settings: %1").arg(QString::fromUtf8(error.what())));
        }
        return read;
    });
}

UserDefaults::~UserDefaults()
{
    // The worker reads the file still.
    d->lateValues.waitForFinished();
}

bool UserDefaults::checkpoint()
{
    // The worker's reading would hold back the pages it reads from being folded in.
    d->lateValues.waitForFinished();
    QMutexLocker lock(&d->fileMutex);
    return d->database->checkpoint();
}

QString UserDefaults::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Tanvo/defaults.sqlite");
}

UserDefaults& UserDefaults::standard()
{
    if (UserDefaults* instance = overrideInstance.load())
        return *instance;
    static UserDefaults* shared = new UserDefaults(defaultPath());
    return *shared;
}

void UserDefaults::setStandardForTesting(UserDefaults* defaults)
{
    overrideInstance.store(defaults);
}

bool UserDefaults::contains(const QString& key) const
{
    // A long value that does not decode is absent, as a short one is.
    d->waitForLateValue(key);
    QMutexLocker lock(&d->mutex);
    return d->values.contains(key);
}

QVariant UserDefaults::value(const QString& key) const
{
    d->waitForLateValue(key);
    QMutexLocker lock(&d->mutex);
    return d->values.value(key);
}

QStringList UserDefaults::allKeys() const
{
    QMutexLocker lock(&d->mutex);
    QStringList keys = d->values.keys();
    for (const QString& key : std::as_const(d->late)) {
        if (!d->values.contains(key))
            keys.append(key);
    }
    keys.sort();
    return keys;
}

QStringList UserDefaults::keysWithPrefix(const QString& prefix) const
{
    QStringList keys;
    for (const QString& key : allKeys()) {
        if (key.startsWith(prefix))
            keys.append(key);
    }
    return keys;
}

bool UserDefaults::boolValue(const QString& key) const
{
    const QVariant stored = value(key);
    bool reading = false;
    switch (stored.typeId()) {
    case QMetaType::Bool:
        return stored.toBool();
    case QMetaType::UnknownType:
        return false;
    case QMetaType::LongLong:
        reading = stored.toLongLong() != 0;
        break;
    case QMetaType::Double:
        reading = stored.toDouble() != 0.0;
        break;
    case QMetaType::QString: {
        const QString text = stored.toString().trimmed().toLower();
        reading = text == u"true" || text == u"yes" || text.toLongLong() != 0;
        break;
    }
    default:
        reportMistyped(key, stored, "a Bool", ignored);
        return false;
    }
    reportMistyped(key, stored, "a Bool", reading ? QStringLiteral("reading it as true") : QStringLiteral("reading it as false"));
    return reading;
}

qint64 UserDefaults::integerValue(const QString& key) const
{
    const QVariant stored = value(key);
    qint64 reading = 0;
    switch (stored.typeId()) {
    case QMetaType::LongLong:
        return stored.toLongLong();
    case QMetaType::UnknownType:
        return 0;
    case QMetaType::Bool:
        reading = stored.toBool() ? 1 : 0;
        break;
    case QMetaType::Double:
        reading = qint64(stored.toDouble());
        break;
    case QMetaType::QString:
        reading = stored.toString().trimmed().toLongLong();
        break;
    default:
        reportMistyped(key, stored, "an integer", ignored);
        return 0;
    }
    reportMistyped(key, stored, "an integer", QStringLiteral("reading it as %1").arg(reading));
    return reading;
}

double UserDefaults::doubleValue(const QString& key) const
{
    const QVariant stored = value(key);
    double reading = 0.0;
    switch (stored.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Double:
        return stored.toDouble();
    case QMetaType::UnknownType:
        return 0.0;
    case QMetaType::Bool:
        reading = stored.toBool() ? 1.0 : 0.0;
        break;
    case QMetaType::QString:
        reading = stored.toString().trimmed().toDouble();
        break;
    default:
        reportMistyped(key, stored, "a number", ignored);
        return 0.0;
    }
    reportMistyped(key, stored, "a number", QStringLiteral("reading it as %1").arg(reading));
    return reading;
}

std::optional<QString> UserDefaults::stringValue(const QString& key) const
{
    const QVariant stored = value(key);
    if (stored.typeId() == QMetaType::QString)
        return stored.toString();
    if (isNumber(stored)) {
        reportMistyped(key, stored, "text", QStringLiteral("reading it as \"%1\"").arg(stored.toString()));
        return stored.toString();
    }
    if (stored.isValid())
        reportMistyped(key, stored, "text", ignored);
    return std::nullopt;
}

QByteArray UserDefaults::dataValue(const QString& key) const
{
    const QVariant stored = value(key);
    if (stored.typeId() == QMetaType::QByteArray)
        return stored.toByteArray();
    if (stored.isValid())
        reportMistyped(key, stored, "bytes", ignored);
    return {};
}

QStringList UserDefaults::stringListValue(const QString& key) const
{
    const QVariant stored = value(key);
    if (stored.typeId() == QMetaType::QString) {
        // One path written where a list of paths belongs: the list of that one path.
        reportMistyped(key, stored, "a list of texts", QStringLiteral("reading it as a list of that one text"));
        return {stored.toString()};
    }
    if (stored.typeId() != QMetaType::QVariantList) {
        if (stored.isValid())
            reportMistyped(key, stored, "a list of texts", ignored);
        return {};
    }
    QStringList texts;
    bool hasOtherItems = false;
    for (const QVariant& item : stored.toList()) {
        if (item.typeId() == QMetaType::QString)
            texts.append(item.toString());
        else
            hasOtherItems = true;
    }
    if (hasOtherItems)
        reportMistyped(key, stored, "a list of texts", QStringLiteral("using its %1 text items").arg(texts.size()));
    return texts;
}

QVariantList UserDefaults::listValue(const QString& key) const
{
    const QVariant stored = value(key);
    if (stored.typeId() == QMetaType::QVariantList)
        return stored.toList();
    if (stored.isValid())
        reportMistyped(key, stored, "a list", ignored);
    return {};
}

QVariantMap UserDefaults::mapValue(const QString& key) const
{
    const QVariant stored = value(key);
    if (stored.typeId() == QMetaType::QVariantMap)
        return stored.toMap();
    if (stored.isValid())
        reportMistyped(key, stored, "a map", ignored);
    return {};
}

std::optional<bool> UserDefaults::optionalBool(const QString& key) const
{
    const QVariant stored = value(key);
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    if (stored.isValid())
        reportMistyped(key, stored, "a Bool", ignored);
    return std::nullopt;
}

std::optional<qint64> UserDefaults::optionalInteger(const QString& key) const
{
    const QVariant stored = value(key);
    if (stored.typeId() == QMetaType::LongLong)
        return stored.toLongLong();
    if (stored.isValid())
        reportMistyped(key, stored, "an integer", ignored);
    return std::nullopt;
}

std::optional<double> UserDefaults::optionalDouble(const QString& key) const
{
    const QVariant stored = value(key);
    if (isNumber(stored))
        return stored.toDouble();
    if (stored.isValid())
        reportMistyped(key, stored, "a number", ignored);
    return std::nullopt;
}

std::optional<QString> UserDefaults::optionalString(const QString& key) const
{
    const QVariant stored = value(key);
    if (stored.typeId() == QMetaType::QString)
        return stored.toString();
    if (stored.isValid())
        reportMistyped(key, stored, "text", ignored);
    return std::nullopt;
}

void UserDefaults::setValue(const QString& key, const QVariant& value)
{
    if (!value.isValid()) {
        remove(key);
        return;
    }
    const QVariant stored = normalised(value);
    // Converted and written without the readers' lock: a large value written from a worker (a
    // pending list of thousands of reminders) keeps no read of any key waiting for the disk.
    const QByteArray bytes = serialise(stored);
    if (bytes.size() > largestValueBytes) {
        Log::write(u"❌", u"UserDefaults",
                   QStringLiteral("Refused to store \"%1\": its value takes %2, more than the %3 a setting may hold; the setting keeps what it held")
                       .arg(key, megabytes(bytes.size()), megabytes(largestValueBytes)));
        return;
    }
    {
        QMutexLocker fileLock(&d->fileMutex);
        try {
            auto statement = d->database->prepare(
                QStringLiteral("INSERT OR REPLACE INTO defaults (key, value) VALUES (?, ?)"));
            statement.bindText(1, key);
            statement.bindBlob(2, bytes);
            statement.run();
        } catch (const SqliteError& error) {
            Log::write(u"❌", u"UserDefaults", QStringLiteral("Failed to store %1: %2").arg(key, QString::fromUtf8(error.what())));
            return;
        }
        QMutexLocker lock(&d->mutex);
        d->values.insert(key, stored);
        d->late.remove(key);
        d->forgetReportsOf(key);
    }
    emit valueChanged(key);
}

void UserDefaults::remove(const QString& key)
{
    {
        QMutexLocker fileLock(&d->fileMutex);
        bool held = false;
        {
            QMutexLocker lock(&d->mutex);
            held = d->values.contains(key) || d->late.contains(key);
        }
        if (!held)
            return;
        try {
            auto statement = d->database->prepare(QStringLiteral("DELETE FROM defaults WHERE key = ?"));
            statement.bindText(1, key);
            statement.run();
        } catch (const SqliteError& error) {
            Log::write(u"❌", u"UserDefaults", QStringLiteral("Failed to remove %1: %2").arg(key, QString::fromUtf8(error.what())));
            return;
        }
        QMutexLocker lock(&d->mutex);
        d->values.remove(key);
        d->late.remove(key);
        d->forgetReportsOf(key);
    }
    emit valueChanged(key);
}

void UserDefaults::removeSecret(const QString& key)
{
    remove(key);
    // The value's bytes are zeroed in the page that held it (secure delete), but earlier
    // versions of that page stay in the write-ahead log until it is folded in and emptied.
    checkpoint();
}

void UserDefaults::removeKeysWithPrefix(const QString& prefix)
{
    for (const QString& key : keysWithPrefix(prefix))
        remove(key);
}

void UserDefaults::clear()
{
    for (const QString& key : allKeys())
        remove(key);
}

}  // namespace tanvo
