#include "platform/Dates.h"

#include <QMutex>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

namespace tanvo::Dates {
namespace {

QMutex& nowMutex()
{
    static QMutex mutex;
    return mutex;
}

std::optional<QDateTime>& fixedNow()
{
    static std::optional<QDateTime> value;
    return value;
}

}  // namespace

const QDateTime& referenceDate()
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return reference;
}

double toReferenceSeconds(const QDateTime& time)
{
    return double(time.toMSecsSinceEpoch() - referenceDate().toMSecsSinceEpoch()) / 1000.0;
}

QDateTime fromReferenceSeconds(double seconds)
{
    const qint64 msecs = referenceDate().toMSecsSinceEpoch() + qint64(std::llround(seconds * 1000.0));
    // In UTC as a time spec, not as a time zone: such a date is held inside the QDateTime itself,
    // while one with a QTimeZone takes a block of the heap of its own. A store of thousands of
    // meetings, action items and segments holds hundreds of thousands of these dates.
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

QString toIso8601(const QDateTime& time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + u'Z';
}

std::optional<QDateTime> fromIso8601(QStringView text)
{
    // Only the internet date-time form: date, "T", time to the second, "Z" or an offset.
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    QDateTime parsed = QDateTime::fromString(text.toString(), Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed.toUTC();
}

QDateTime now()
{
    {
        QMutexLocker lock(&nowMutex());
        if (fixedNow())
            return *fixedNow();
    }
    return QDateTime::currentDateTimeUtc();
}

void setNowForTesting(std::optional<QDateTime> fixed)
{
    QMutexLocker lock(&nowMutex());
    fixedNow() = std::move(fixed);
}

}  // namespace tanvo::Dates
