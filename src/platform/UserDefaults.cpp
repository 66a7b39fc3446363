#include "platform/UserDefaults.h"

#include "platform/Log.h"
#include "platform/SqliteDatabase.h"

#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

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

}  // namespace

struct UserDefaults::Private {
    mutable QMutex mutex;
    std::unique_ptr<SqliteDatabase> database;
    QHash<QString, QVariant> values;
};

UserDefaults::UserDefaults(const QString& path, QObject* parent)
    : QObject(parent), d(std::make_unique<Private>())
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    d->database = std::make_unique<SqliteDatabase>(path);
    d->database->execute(QStringLiteral(
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
        "CREATE TABLE IF NOT EXISTS defaults (key TEXT PRIMARY KEY NOT NULL, value BLOB NOT NULL)"));
    auto statement = d->database->prepare(QStringLiteral("SELECT key, value FROM defaults"));
    while (statement.step()) {
        const QVariant value = deserialise(statement.columnBlob(1));
        if (value.isValid())
            d->values.insert(statement.columnText(0), value);
    }
}

UserDefaults::~UserDefaults() = default;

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
    QMutexLocker lock(&d->mutex);
    return d->values.contains(key);
}

QVariant UserDefaults::value(const QString& key) const
{
    QMutexLocker lock(&d->mutex);
    return d->values.value(key);
}

QStringList UserDefaults::allKeys() const
{
    QMutexLocker lock(&d->mutex);
    QStringList keys = d->values.keys();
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
    switch (stored.typeId()) {
    case QMetaType::Bool:
        return stored.toBool();
    case QMetaType::LongLong:
        return stored.toLongLong() != 0;
    case QMetaType::Double:
        return stored.toDouble() != 0.0;
    case QMetaType::QString: {
        const QString text = stored.toString().trimmed().toLower();
        return text == u"true" || text == u"yes" || text.toLongLong() != 0;
    }
    default:
        return false;
    }
}

qint64 UserDefaults::integerValue(const QString& key) const
{
    const QVariant stored = value(key);
    switch (stored.typeId()) {
    case QMetaType::Bool:
        return stored.toBool() ? 1 : 0;
    case QMetaType::LongLong:
        return stored.toLongLong();
    case QMetaType::Double:
        return qint64(stored.toDouble());
    case QMetaType::QString:
        return stored.toString().trimmed().toLongLong();
    default:
        return 0;
    }
}

double UserDefaults::doubleValue(const QString& key) const
{
    const QVariant stored = value(key);
    switch (stored.typeId()) {
    case QMetaType::Bool:
        return stored.toBool() ? 1.0 : 0.0;
    case QMetaType::LongLong:
    case QMetaType::Double:
        return stored.toDouble();
    case QMetaType::QString:
        return stored.toString().trimmed().toDouble();
    default:
        return 0.0;
    }
}

std::optional<QString> UserDefaults::stringValue(const QString& key) const
{
    const QVariant stored = value(key);
    if (stored.typeId() == QMetaType::QString)
        return stored.toString();
    if (isNumber(stored))
        return stored.toString();
    return std::nullopt;
}

QByteArray UserDefaults::dataValue(const QString& key) const
{
    const QVariant stored = value(key);
    return stored.typeId() == QMetaType::QByteArray ? stored.toByteArray() : QByteArray();
}

QStringList UserDefaults::stringListValue(const QString& key) const
{
    const QVariant stored = value(key);
    if (stored.typeId() != QMetaType::QVariantList)
        return {};
    QStringList texts;
    for (const QVariant& item : stored.toList()) {
        if (item.typeId() != QMetaType::QString)
            return {};
        texts.append(item.toString());
    }
    return texts;
}

QVariantList UserDefaults::listValue(const QString& key) const
{
    const QVariant stored = value(key);
    return stored.typeId() == QMetaType::QVariantList ? stored.toList() : QVariantList();
}

QVariantMap UserDefaults::mapValue(const QString& key) const
{
    const QVariant stored = value(key);
    return stored.typeId() == QMetaType::QVariantMap ? stored.toMap() : QVariantMap();
}

std::optional<bool> UserDefaults::optionalBool(const QString& key) const
{
    const QVariant stored = value(key);
    return stored.typeId() == QMetaType::Bool ? std::optional(stored.toBool()) : std::nullopt;
}

std::optional<qint64> UserDefaults::optionalInteger(const QString& key) const
{
    const QVariant stored = value(key);
    return stored.typeId() == QMetaType::LongLong ? std::optional(stored.toLongLong()) : std::nullopt;
}

std::optional<double> UserDefaults::optionalDouble(const QString& key) const
{
    const QVariant stored = value(key);
    return isNumber(stored) ? std::optional(stored.toDouble()) : std::nullopt;
}

std::optional<QString> UserDefaults::optionalString(const QString& key) const
{
    const QVariant stored = value(key);
    return stored.typeId() == QMetaType::QString ? std::optional(stored.toString()) : std::nullopt;
}

void UserDefaults::setValue(const QString& key, const QVariant& value)
{
    if (!value.isValid()) {
        remove(key);
        return;
    }
    const QVariant stored = normalised(value);
    {
        QMutexLocker lock(&d->mutex);
        try {
            auto statement = d->database->prepare(
                QStringLiteral("INSERT OR REPLACE INTO defaults (key, value) VALUES (?, ?)"));
            statement.bindText(1, key);
            statement.bindBlob(2, serialise(stored));
            statement.run();
        } catch (const SqliteError& error) {
            Log::write(u"❌", u"UserDefaults", QStringLiteral("Failed to store %1: %2").arg(key, QString::fromUtf8(error.what())));
            return;
        }
        d->values.insert(key, stored);
    }
    emit valueChanged(key);
}

void UserDefaults::remove(const QString& key)
{
    {
        QMutexLocker lock(&d->mutex);
        if (!d->values.contains(key))
            return;
        try {
            auto statement = d->database->prepare(QStringLiteral("DELETE FROM defaults WHERE key = ?"));
            statement.bindText(1, key);
            statement.run();
        } catch (const SqliteError& error) {
            Log::write(u"❌", u"UserDefaults", QStringLiteral("Failed to remove %1: %2").arg(key, QString::fromUtf8(error.what())));
            return;
        }
        d->values.remove(key);
    }
    emit valueChanged(key);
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
