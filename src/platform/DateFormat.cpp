/*
 * Turns times into localized text, through ICU except for shortTime, which uses QLocale. Most of
 * the free functions look up a format in a per-thread cache keyed by locale and kind, make it on a
 * miss, and hand it to formatLocal, which applies the system's zone. A Formatter goes round the
 * caches: it makes its format when it is created and keeps it. A format ICU cannot make is held as
 * null, and the caller then gets ISO text instead. The two relative functions share a cached
 * formatter but choose units differently, one by average lengths and the other by calendar months.
 */
#include "platform/DateFormat.h"

#include <QHash>
#include <QLocale>
#include <QTimeZone>

#include <unicode/dtptngen.h>
#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>

namespace tanvo::DateFormat {

namespace {

// Takes a BCP 47 tag such as "zh-TW"; an empty one stands for the default QLocale at the time of
// the call.
icu::Locale icuLocale(const QString& locale)
{
    const QByteArray localeName = (locale.isEmpty() ? QLocale().bcp47Name() : locale).toUtf8();
    UErrorCode status = U_ZERO_ERROR;
    return icu::Locale::forLanguageTag(localeName.constData(), status);
}

// Both libraries hold UTF-16, so the units are copied as they are, with no conversion.
icu::UnicodeString icuText(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// Formats in the local zone, as Qt sees it (TZ included).
QString formatLocal(icu::DateFormat& format, const QDateTime& time)
{
    // Making an ICU zone reads its rules: one per thread, made again only when the zone changes.
    thread_local QByteArray cachedZoneId;
    thread_local std::unique_ptr<icu::TimeZone> cachedZone;
    // Asked for on each call, so a change of the system's zone shows in the next text formatted.
    const QByteArray zoneId = QTimeZone::systemTimeZoneId();
    if (!cachedZone || zoneId != cachedZoneId) {
        cachedZone.reset(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneId.constData())));
        cachedZoneId = zoneId;
    }
    // A format kept from earlier still carries the zone it was last given. setTimeZone clones its
    // argument, so cachedZone stays owned here.
    if (format.getTimeZone() != *cachedZone)
        format.setTimeZone(*cachedZone);
    icu::UnicodeString out;
    // UDate is milliseconds since the epoch as a double, the same count Qt gives.
    format.format(UDate(time.toMSecsSinceEpoch()), out);
    return fromIcu(out);
}

std::unique_ptr<icu::DateFormat> patternFormat(const icu::UnicodeString& pattern, const icu::Locale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    if (U_FAILURE(status))
        return nullptr;
    return format;
}

// A skeleton names the fields wanted, not their order: the generator finds the locale's own
// pattern for them, so "yMMMd" becomes "MMM d, y" in American English and "d. MMM y" in German.
std::unique_ptr<icu::DateFormat> skeletonFormat(const QString& skeleton, const icu::Locale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status))
        return nullptr;
    const icu::UnicodeString pattern = generator->getBestPattern(icuText(skeleton), status);
    if (U_FAILURE(status))
        return nullptr;
    return patternFormat(pattern, locale);
}

// Takes the null that patternFormat and skeletonFormat return on failure and gives local ISO text,
// such as 2024-03-05T14:07:00.
QString formatOrFallback(const std::unique_ptr<icu::DateFormat>& format, const QDateTime& time)
{
    if (!format)
        return time.toLocalTime().toString(Qt::ISODate);
    return formatLocal(*format, time);
}

// A format of a locale, made once per thread by `make` and found again by `kind` (a skeleton,
// a pattern or a style): making one (above all the pattern generator a skeleton needs) costs
// far more than formatting with it, and lists format a date per row. ICU formats are not
// shared between threads.
template <typename Make>
const std::unique_ptr<icu::DateFormat>& cachedFormat(const QString& kind, const QString& locale, Make make)
{
    constexpr qsizetype maximumFormats = 64;
    // QHash needs values it can copy, which a unique_ptr is not, hence the shared_ptr around it.
    // It also keeps the returned reference valid when the table grows, though not past a clear, so
    // callers use it at once and do not store it.
    thread_local QHash<QString, std::shared_ptr<std::unique_ptr<icu::DateFormat>>> formats;
    const QString localeName = locale.isEmpty() ? QLocale().bcp47Name() : locale;
    // The default locale is resolved to its name first, so changing it leads to other entries. The
    // prefixes callers put in `kind` keep the skeleton "yMMMd" apart from a pattern spelled the
    // same.
    const QString key = localeName + u'\n' + kind;
    if (const auto found = formats.constFind(key); found != formats.constEnd())
        return **found;
    // A full table is emptied whole; what is still in use gets made again on its next call.
    if (formats.size() >= maximumFormats)
        formats.clear();
    // A null result is stored as well, so a format that fails is not tried again on every row.
    auto format = std::make_shared<std::unique_ptr<icu::DateFormat>>(make(icuLocale(localeName)));
    formats.insert(key, format);
    return *format;
}

// The locale's own date and time styles (`icu::DateFormat::kNone` leaves the part out).
const std::unique_ptr<icu::DateFormat>& cachedStyleFormat(icu::DateFormat::EStyle date, icu::DateFormat::EStyle time,
                                                          const QString& locale)
{
    // The key is built from the enum values: a long date with a short time gives "style:1,3".
    return cachedFormat(QStringLiteral("style:%1,%2").arg(int(date)).arg(int(time)), locale, [&](const icu::Locale& chosen) {
        return std::unique_ptr<icu::DateFormat>(icu::DateFormat::createDateTimeInstance(date, time, chosen));
    });
}

// The short relative formatter of a locale, made once per thread like `cachedFormat`: a list
// that gives each row a relative date would otherwise load the locale's data for every row.
// Null when ICU cannot make one.
const icu::RelativeDateTimeFormatter* cachedRelativeFormatter(const QString& locale)
{
    constexpr qsizetype maximumFormatters = 16;
    thread_local QHash<QString, std::shared_ptr<const icu::RelativeDateTimeFormatter>> formatters;
    const QString localeName = locale.isEmpty() ? QLocale().bcp47Name() : locale;
    if (const auto found = formatters.constFind(localeName); found != formatters.constEnd())
        return found->get();
    if (formatters.size() >= maximumFormatters)
        formatters.clear();
    UErrorCode status = U_ZERO_ERROR;
    // The null number format makes ICU use the locale's default one.
    auto formatter = std::make_shared<const icu::RelativeDateTimeFormatter>(icuLocale(localeName), nullptr, UDAT_STYLE_SHORT,
                                                                            UDISPCTX_CAPITALIZATION_NONE, status);
    // The empty pointer is remembered too, and callers test for it. What is returned is borrowed
    // from the table and lasts until the next clear.
    if (U_FAILURE(status))
        formatter.reset();
    formatters.insert(localeName, formatter);
    return formatter.get();
}

}  // namespace

QString withSkeleton(const QDateTime& time, const QString& skeleton, const QString& locale)
{
    const auto make = [&](const icu::Locale& chosen) { return skeletonFormat(skeleton, chosen); };
    return formatOrFallback(cachedFormat(QStringLiteral("s:") + skeleton, locale, make), time);
}

QString withPattern(const QDateTime& time, const QString& pattern, const QString& locale)
{
    const auto make = [&](const icu::Locale& chosen) { return patternFormat(icuText(pattern), chosen); };
    return formatOrFallback(cachedFormat(QStringLiteral("p:") + pattern, locale, make), time);
}

QString shortTime(const QDateTime& time, const QString& locale)
{
    const QLocale chosen = locale.isEmpty() ? QLocale() : QLocale(locale);
    return chosen.toString(time.toLocalTime().time(), QLocale::ShortFormat);
}

QString longDateShortTime(const QDateTime& time, const QString& locale)
{
    return formatOrFallback(cachedStyleFormat(icu::DateFormat::kLong, icu::DateFormat::kShort, locale), time);
}

QString abbreviatedDateShortTime(const QDateTime& time, const QString& locale)
{
    return formatOrFallback(cachedStyleFormat(icu::DateFormat::kMedium, icu::DateFormat::kShort, locale), time);
}

QString relativeAbbreviated(const QDateTime& time, const QDateTime& now, const QString& locale)
{
    // Negative for the past. The size is compared without the sign, which is put back after the
    // cut to whole units.
    const double seconds = double(now.msecsTo(time)) / 1000.0;
    const double magnitude = seconds < 0 ? -seconds : seconds;
    constexpr double minute = 60, hour = 3600, day = 86400, week = 7 * day, month = 30.436875 * day, year = 365.2425 * day;
    struct Step {
        double limit;
        double unit;
        URelativeDateTimeUnit name;
    };
    // Limits must rise, since the first one above the magnitude wins; the 0 of the last row marks
    // no limit. Ten days ago is 864,000 seconds, under the month's 2,629,746, so the unit is the
    // week: 864,000 / 604,800 is cut to 1 and the count is -1.
    static const Step steps[] = {
        {minute, 1, UDAT_REL_UNIT_SECOND}, {hour, minute, UDAT_REL_UNIT_MINUTE}, {day, hour, UDAT_REL_UNIT_HOUR},
        {week, day, UDAT_REL_UNIT_DAY},    {month, week, UDAT_REL_UNIT_WEEK},    {year, month, UDAT_REL_UNIT_MONTH},
        {0, year, UDAT_REL_UNIT_YEAR},
    };
    const Step* chosen = &steps[6];
    for (const Step& step : steps) {
        if (step.limit > 0 && magnitude < step.limit) {
            chosen = &step;
            break;
        }
    }
    // Whole units, cut toward zero; the sign says past or future.
    const double count = double(qint64(magnitude / chosen->unit)) * (seconds < 0 ? -1 : 1);
    const icu::RelativeDateTimeFormatter* formatter = cachedRelativeFormatter(locale);
    if (!formatter)
        return QString::number(qint64(count));
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString out;
    formatter->formatNumeric(count, chosen->name, out, status);
    if (U_FAILURE(status))
        return QString::number(qint64(count));
    return fromIcu(out);
}

struct Formatter::Implementation {
    std::unique_ptr<icu::DateFormat> format;
};

// The locale is settled here, so a later change of the default does not reach this formatter; the
// zone is still looked up at each format call.
Formatter Formatter::withSkeleton(const QString& skeleton, const QString& locale)
{
    Formatter formatter;
    formatter.m_implementation = std::make_shared<Implementation>(Implementation{skeletonFormat(skeleton, icuLocale(locale))});
    return formatter;
}

Formatter Formatter::withPattern(const QString& pattern, const QString& locale)
{
    Formatter formatter;
    formatter.m_implementation = std::make_shared<Implementation>(Implementation{patternFormat(icuText(pattern), icuLocale(locale))});
    return formatter;
}

Formatter Formatter::abbreviatedDate(bool withTime, const QString& locale)
{
    Formatter formatter;
    formatter.m_implementation = std::make_shared<Implementation>();
    if (withTime) {
        formatter.m_implementation->format.reset(
            icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, icuLocale(locale)));
    } else {
        // The same skeleton as the free abbreviatedDate, so the two give the same text for a
        // locale.
        formatter.m_implementation->format = skeletonFormat(QStringLiteral("yMMMd"), icuLocale(locale));
    }
    return formatter;
}

QString Formatter::format(const QDateTime& time) const
{
    // Lets a Formatter without an implementation take the same ISO fallback; it is a named object
    // because both branches must be lvalues for the reference to bind without a copy.
    static const std::unique_ptr<icu::DateFormat> none;
    return formatOrFallback(m_implementation ? m_implementation->format : none, time);
}

QString shortDate(const QDateTime& time, const QString& locale)
{
    const auto& format = cachedStyleFormat(icu::DateFormat::kShort, icu::DateFormat::kNone, locale);
    // Has its own fallback because the one in formatOrFallback would add the time of day.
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
    // In American English this reads like "Tue, Mar 5".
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
    // A month counts only once its day is reached: from 31 January to 1 March the difference is 2,
    // but day 1 comes before day 31, so 1 is left.
    if (months > 0 && to.day() < from.day())
        --months;
    else if (months < 0 && to.day() > from.day())
        ++months;
    double value = 0;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    // Below a week the elapsed seconds decide, and integer division cuts toward zero: -5400
    // seconds is -1 hour.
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
        // Reached from seven days up while no whole month has passed: 15 January to 14 February is
        // 30 days, which gives 4 weeks.
        value = double(seconds / (7 * 86400));
        unit = UDAT_REL_UNIT_WEEK;
    } else if (months > -12 && months < 12) {
        value = double(months);
        unit = UDAT_REL_UNIT_MONTH;
    } else {
        // Twelve months or more either way, cut to whole years: 30 months is 2 years.
        value = double(months / 12);
        unit = UDAT_REL_UNIT_YEAR;
    }
    const icu::RelativeDateTimeFormatter* formatter = cachedRelativeFormatter(locale);
    if (!formatter)
        return time.toLocalTime().toString(Qt::ISODate);
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString out;
    formatter->formatNumeric(value, unit, out, status);
    if (U_FAILURE(status))
        return time.toLocalTime().toString(Qt::ISODate);
    return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

}  // namespace tanvo::DateFormat
