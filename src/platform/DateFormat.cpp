#include "platform/DateFormat.h"

#include <QLocale>
#include <QTimeZone>

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>

namespace tanvo::DateFormat {

namespace {

icu::Locale icuLocaleNamed(const QString& locale)
{
    const QByteArray localeName = (locale.isEmpty() ? QLocale().bcp47Name() : locale).toUtf8();
    UErrorCode status = U_ZERO_ERROR;
    return icu::Locale::forLanguageTag(localeName.constData(), status);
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

}  // namespace

QString withSkeleton(const QDateTime& time, const QString& skeleton, const QString& locale)
{
    const icu::Locale icuLocale = icuLocaleNamed(locale);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(icuLocale, status));
    if (U_FAILURE(status))
        return time.toLocalTime().toString(Qt::ISODate);
    const icu::UnicodeString icuSkeleton(reinterpret_cast<const char16_t*>(skeleton.utf16()), int32_t(skeleton.size()));
    const icu::UnicodeString pattern = generator->getBestPattern(icuSkeleton, status);
    icu::SimpleDateFormat format(pattern, icuLocale, status);
    if (U_FAILURE(status))
        return time.toLocalTime().toString(Qt::ISODate);
    return formatLocal(format, time);
}

QString longDateShortTime(const QDateTime& time, const QString& locale)
{
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kLong, icu::DateFormat::kShort, icuLocaleNamed(locale)));
    if (!format)
        return time.toLocalTime().toString(Qt::ISODate);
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

}  // namespace tanvo::DateFormat
