#include "platform/DateFormat.h"

#include <QLocale>
#include <QTimeZone>

#include <unicode/dtptngen.h>
#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>

namespace tanvo::DateFormat {

namespace {

icu::Locale icuLocale(const QString& locale)
{
    const QByteArray localeName = (locale.isEmpty() ? QLocale().bcp47Name() : locale).toUtf8();
    UErrorCode status = U_ZERO_ERROR;
    return icu::Locale::forLanguageTag(localeName.constData(), status);
}

icu::UnicodeString icuText(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size()));
}

// Formats in the local zone, as Qt sees it (TZ included).
QString formatLocal(icu::DateFormat& format, const QDateTime& time)
{
    const QByteArray zoneId = QTimeZone::systemTimeZoneId();
    format.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneId.constData())));
    icu::UnicodeString out;
    format.format(UDate(time.toMSecsSinceEpoch()), out);
    return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

QString withIcuPattern(const QDateTime& time, const icu::UnicodeString& pattern, const icu::Locale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status))
        return time.toLocalTime().toString(Qt::ISODate);
    return formatLocal(format, time);
}

}  // namespace

QString withSkeleton(const QDateTime& time, const QString& skeleton, const QString& locale)
{
    const icu::Locale names = icuLocale(locale);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(names, status));
    if (U_FAILURE(status))
        return time.toLocalTime().toString(Qt::ISODate);
    const icu::UnicodeString pattern = generator->getBestPattern(icuText(skeleton), status);
    if (U_FAILURE(status))
        return time.toLocalTime().toString(Qt::ISODate);
    return withIcuPattern(time, pattern, names);
}

QString withPattern(const QDateTime& time, const QString& pattern, const QString& locale)
{
    return withIcuPattern(time, icuText(pattern), icuLocale(locale));
}

QString longDateShortTime(const QDateTime& time, const QString& locale)
{
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kLong, icu::DateFormat::kShort, icuLocale(locale)));
    if (!format)
        return time.toLocalTime().toString(Qt::ISODate);
    return formatLocal(*format, time);
}

QString shortDate(const QDateTime& time, const QString& locale)
{
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, icuLocale(locale)));
    if (!format)
        return time.toLocalTime().date().toString(Qt::ISODate);
    return formatLocal(*format, time);
}

QString abbreviatedDate(const QDateTime& time, const QString& locale)
{
    return withSkeleton(time, QStringLiteral("yMMMd"), locale);
}

QString abbreviatedWeekdayMonthDay(const QDateTime& time, const QString& locale)
{
    return withSkeleton(time, QStringLiteral("EEEMMMd"), locale);
}

QString relativeShort(const QDateTime& time, const QDateTime& now, const QString& locale)
{
    const qint64 seconds = now.secsTo(time);
    const qint64 magnitude = seconds < 0 ? -seconds : seconds;
    const QDate from = now.toLocalTime().date();
    const QDate to = time.toLocalTime().date();
    // Whole calendar months between the two days, truncated toward zero.
    qint64 months = (to.year() - from.year()) * 12LL + (to.month() - from.month());
    if (months > 0 && to.day() < from.day())
        --months;
    else if (months < 0 && to.day() > from.day())
        ++months;
    double value = 0;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    if (magnitude < 60) {
        value = double(seconds);
    } else if (magnitude < 3600) {
        value = double(seconds / 60);
        unit = UDAT_REL_UNIT_MINUTE;
    } else if (magnitude < 86400) {
        value = double(seconds / 3600);
        unit = UDAT_REL_UNIT_HOUR;
    } else if (magnitude < 7 * 86400) {
        value = double(seconds / 86400);
        unit = UDAT_REL_UNIT_DAY;
    } else if (months == 0) {
        value = double(seconds / (7 * 86400));
        unit = UDAT_REL_UNIT_WEEK;
    } else if (months > -12 && months < 12) {
        value = double(months);
        unit = UDAT_REL_UNIT_MONTH;
    } else {
        value = double(months / 12);
        unit = UDAT_REL_UNIT_YEAR;
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(icuLocale(locale), nullptr, UDAT_STYLE_SHORT, UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status))
        return time.toLocalTime().toString(Qt::ISODate);
    icu::UnicodeString out;
    formatter.formatNumeric(value, unit, out, status);
    if (U_FAILURE(status))
        return time.toLocalTime().toString(Qt::ISODate);
    return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

}  // namespace tanvo::DateFormat
