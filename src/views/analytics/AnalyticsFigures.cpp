/*
 * Turns stored meetings into the figures of the analytics page. A row of stored fields becomes a
 * meeting through `fromValues`, whose last step, `prepare`, works out the instants and local days
 * that the later counting relies on. `computeAnalyticsPage` keeps the meetings already held,
 * splits them into a current and a prior period, passes these to one function per section and
 * packs the results into a map of named sections. Between those steps meetings travel as pointers
 * into the caller's list, so that list must stay unchanged during the computation. Nothing is
 * written back, and the tables kept between calls are per thread or constant.
 */
#include "views/analytics/AnalyticsFigures.h"

#include "models/ActionItemListScan.h"
#include "models/DecisionListScan.h"
#include "models/Meeting.h"
#include "models/MeetingValueRecords.h"
#include "models/PersonText.h"
#include "platform/DateFormat.h"
#include "platform/Dates.h"
#include "platform/JsonFlatListReader.h"
#include "platform/Percent.h"
#include "platform/Text.h"
#include "store/ActionItemsInbox.h"
#include "store/FetchedValues.h"

#include <QHash>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <limits>

namespace tanvo {

namespace {

// A stored optional date; one that does not read as a date counts as absent.
std::optional<QDateTime> optionalDate(const QVariant& value)
{
    const auto date = optionalDateValue(value);
    return date && date->isValid() ? date : std::nullopt;
}

// The offset from UTC of local time in the hour that holds an instant, in seconds. The C
// library's own conversion, which local date-times are made by too, gives it in one call; a
// local date-time asked for its offset would convert twice, each time under Qt's time-zone lock.
int localOffsetOfHour(qint64 hour)
{
    const time_t instant = time_t(hour * 3600);
    struct tm local {};
    // The reentrant form fills a struct of its own, which matters because several workers convert
    // at once. `tm_gmtoff` is in seconds east of UTC, 3600 for UTC+1. When the C library cannot
    // convert the instant it returns null, and Qt's slower conversion answers instead.
    if (localtime_r(&instant, &local))
        return int(local.tm_gmtoff);
    return QDateTime::fromMSecsSinceEpoch(hour * 3600000).offsetFromUtc();
}

// The value under `key` in a thread's own table, else `compute()`d and kept there. Each thread
// keeps its own: the workers decoding meetings side by side meet mostly different days, and a
// table shared between them made them wait for each other's lock at every day one of them met.
template <typename Value, typename Compute>
Value remembered(QHash<qint64, Value>& table, qint64 key, Compute compute)
{
    // The value is returned as a copy, since a later insertion may move the table's contents.
    // `compute` may itself fill another table, as the day lookup does with the hour table, but it
    // must not touch this one.
    if (const auto found = table.constFind(key); found != table.constEnd())
        return *found;
    return *table.insert(key, compute());
}

// The local day of an instant. The offset from UTC changes only at a zone's transitions, on the
// hour and a few times a year: a UTC day that starts with the offset the next day starts with
// keeps it throughout, and only a day that holds a transition is looked at hour by hour. Days
// next to each other share the hour between them, so a run of days costs one conversion each.
QDate localDayOf(qint64 msecs)
{
    constexpr qint64 hourMs = 3600000;
    constexpr qint64 hoursPerDay = 24;
    thread_local QHash<qint64, std::optional<int>> offsetByDay;  // none: the day holds a transition
    thread_local QHash<qint64, int> offsetByHour;
    // Both divisions round down rather than toward zero, so instants before 1970 land in the right
    // hour and day. For -1 ms the hour is (-1 - 3599999) / 3600000 = -1 and the day (-1 - 23) / 24
    // = -1, where plain division would give 0 for both.
    const qint64 hour = msecs >= 0 ? msecs / hourMs : (msecs - (hourMs - 1)) / hourMs;
    const qint64 day = hour >= 0 ? hour / hoursPerDay : (hour - (hoursPerDay - 1)) / hoursPerDay;
    const auto offsetOfHour = [](qint64 someHour) {
        return remembered(offsetByHour, someHour, [someHour] { return localOffsetOfHour(someHour); });
    };
    // Compares the offset at the day's first hour with that of the next day's first hour. In a
    // zone that goes from 3600 to 7200 during the day the two differ, and the day is remembered as
    // having no single offset.
    std::optional<int> offset = remembered(offsetByDay, day, [&] {
        const int first = offsetOfHour(day * hoursPerDay);
        const int next = offsetOfHour((day + 1) * hoursPerDay);
        return first == next ? std::optional<int>(first) : std::nullopt;
    });
    // On a day with a transition the instant's own hour decides, so times before and after the
    // change each get their own offset.
    if (!offset)
        offset = offsetOfHour(hour);
    // The instant is shifted by the offset and then read as if it were UTC, which avoids a local
    // conversion. 23:30 UTC with an offset of 3600 becomes 00:30, so the date is the next day.
    return QDateTime::fromMSecsSinceEpoch(msecs + qint64(*offset) * 1000, Qt::UTC).date();
}

// Goes through the date instead of setting the time to 00:00: where a clock change skips midnight,
// Qt returns the first moment that exists on that day.
QDateTime startOfDay(const QDateTime& instant) { return instant.toLocalTime().date().startOfDay(); }

// The first letter of each word upper-cased, the others lower-cased.
QString capitalizedWords(const QString& text)
{
    // Words are split at white space alone, so "follow-up NOTES" becomes "Follow-up Notes" and the
    // letter after the hyphen stays small. The white space itself is kept as it was.
    QString out;
    out.reserve(text.size());
    bool wordStart = true;
    for (const QChar c : text) {
        if (c.isSpace()) {
            wordStart = true;
            out.append(c);
        } else {
            out.append(wordStart ? c.toUpper() : c.toLower());
            wordStart = false;
        }
    }
    return out;
}

QString number(qint64 value) { return QString::number(value); }

QString plural(qint64 count, const QString& word) { return number(count) + u' ' + word + (count == 1 ? QString() : QStringLiteral("s")); }

// A meeting without both a start and an end adds nothing to a sum of minutes, though it still
// counts as a meeting.
qint64 minutesOf(const AnalyticsMeeting& meeting) { return meeting.durationMinutes().value_or(0); }

QVariantMap trendMap(const std::optional<AnalyticsTrend>& trend, bool isDuration = false)
{
    // An empty map stands for "no comparison", which is what all time has.
    if (!trend)
        return {};
    return {{QStringLiteral("delta"), trend->delta},
            {QStringLiteral("isUp"), trend->isUp},
            {QStringLiteral("isFlat"), trend->isFlat},
            {QStringLiteral("text"), deltaChipText(*trend, isDuration)}};
}

QVariantList numbers(const QList<qint64>& values)
{
    QVariantList list;
    list.reserve(values.size());
    for (qint64 value : values)
        list.append(value);
    return list;
}

qint64 msecs(const QDateTime& date) { return date.toMSecsSinceEpoch(); }

}  // namespace

// --- Ranges and trends ------------------------------------------------------------------------

const QList<AnalyticsTimeRange>& allAnalyticsTimeRanges()
{
    // `analyticsTimeRange` searches this list, so a new range has to be added here as well as to
    // the switches, or its text will not be recognised.
    static const QList<AnalyticsTimeRange> ranges{AnalyticsTimeRange::week, AnalyticsTimeRange::month,
                                                  AnalyticsTimeRange::quarter, AnalyticsTimeRange::year,
                                                  AnalyticsTimeRange::allTime};
    return ranges;
}

QString rawText(AnalyticsTimeRange range)
{
    switch (range) {
    case AnalyticsTimeRange::week: return QStringLiteral("Week");
    case AnalyticsTimeRange::month: return QStringLiteral("Month");
    case AnalyticsTimeRange::quarter: return QStringLiteral("Quarter");
    case AnalyticsTimeRange::year: return QStringLiteral("Year");
    case AnalyticsTimeRange::allTime: return QStringLiteral("All Time");
    }
    return {};
}

std::optional<AnalyticsTimeRange> analyticsTimeRange(const QString& text)
{
    // Matches the texts of `rawText` exactly, case included: "Week" is found, "week" is not. Using
    // the same function in both directions keeps the texts in one place.
    for (AnalyticsTimeRange range : allAnalyticsTimeRanges())
        if (rawText(range) == text)
            return range;
    return std::nullopt;
}

std::optional<int> spanDays(AnalyticsTimeRange range)
{
    // No span for all time is what leaves `AnalyticsPeriod` without a start, and the later
    // functions test that start to tell a bounded range from an open one.
    switch (range) {
    case AnalyticsTimeRange::week: return 7;
    case AnalyticsTimeRange::month: return 30;
    case AnalyticsTimeRange::quarter: return 90;
    case AnalyticsTimeRange::year: return 365;
    case AnalyticsTimeRange::allTime: return std::nullopt;
    }
    return std::nullopt;
}

AnalyticsTrend AnalyticsTrend::make(qint64 current, qint64 previous)
{
    // Compares two whole numbers. 3 against 4 gives a delta of -1 and -25 %; 3 against 0 gives a
    // delta of 3 and no percentage, since there is nothing to divide by, and the chip then shows
    // the delta.
    AnalyticsTrend trend;
    trend.delta = current - previous;
    // In floating point, divided first and then multiplied, truncated toward zero: 129 against
    // 100 is 28 %, since 0.29 * 100 is just under 29 in binary floating point.
    if (previous != 0)
        trend.percent = qint64(std::trunc(double(trend.delta) / double(previous) * 100.0));
    trend.isUp = trend.delta > 0;
    trend.isFlat = trend.delta == 0;
    return trend;
}

QString AnalyticsTrend::chipText() const
{
    // The sign is dropped because the direction travels separately in `isUp` and `isFlat`. A small
    // change can read "0%" and still be up: 1001 against 1000 is 0.1 %, truncated to 0.
    if (percent)
        return QString::number(std::abs(*percent)) + u'%';
    return QString::number(std::abs(delta));
}

QString deltaChipText(const AnalyticsTrend& trend, bool isDuration)
{
    // Without a percentage the chip would show a bare number of minutes. For a duration it is
    // spelled out instead: from 0 to 90 minutes gives "1h 30m" rather than "90".
    if (isDuration && !trend.percent)
        return durationText(std::abs(trend.delta));
    return trend.chipText();
}

// --- Meetings ---------------------------------------------------------------------------------

const QStringList& AnalyticsMeeting::storedFields()
{
    // The order is a contract: `fromValues` and `isInboxRow` read a row by position, from the id
    // at 0 to the location at 17. A field inserted in the middle shifts those after it, so the
    // numbers there must change with it.
    static const QStringList fields{
        QStringLiteral("id"),           QStringLiteral("title"),           QStringLiteral("createdAt"),
        QStringLiteral("updatedAt"),    QStringLiteral("startTime"),       QStringLiteral("endTime"),
        QStringLiteral("audioDuration"), QStringLiteral("participantsString"), QStringLiteral("clientName"),
        QStringLiteral("projectName"),  QStringLiteral("recurringGroupId"), QStringLiteral("recurringGroupName"),
        QStringLiteral("calendarEventId"), QStringLiteral("keyTopicsJSON"), QStringLiteral("actionItemsJSON"),
        QStringLiteral("decisionsJSON"), QStringLiteral("deadlinesJSON"), QStringLiteral("location"),
    };
    return fields;
}

bool AnalyticsMeeting::isInboxRow(const QVariantList& values, const std::optional<QUuid>& inboxMeetingID)
{
    // Either sign is enough: the known identifier of the inbox meeting, or the marker in the
    // location field, which also works when no identifier was given.
    if (inboxMeetingID && values.value(0).toUuid() == *inboxMeetingID)
        return true;
    return values.value(17).toString() == QLatin1String(ActionItemsInbox::locationMarker);
}

namespace {

// The stored lists are read for the few fields the page uses, by the rules their records decode
// by (a list that would not decode counts as empty): see `fromJson` of each record. Each is read
// straight from its text by the flat list reader where it is sure of the list, by the scan
// (which decides) otherwise: the page reads every meeting's lists each time it opens, and the
// scan's conversion to UTF-8 and parse took most of the read of 50,000 meetings.

std::optional<QString> scannedText(const Json::ScannedValue& value)
{
    if (const auto* text = std::get_if<std::string>(&value))
        return QString::fromStdString(*text);
    return std::nullopt;
}

// The elements `flat` reads of `json`, each made by `fromFlat`; else (a list it is not sure
// of) those `scan` reads, each made by `fromScanned`; none when the list does not decode.
template <typename T, typename FromFlat, typename FromScanned>
QList<T> readList(const QString& json, const Json::ListScan& scan, const Json::FlatListReader& flat, FromFlat fromFlat,
                  FromScanned fromScanned)
{
    QList<T> list;
    if (flat.read(json, [&](Json::FlatElement& element) { list.append(fromFlat(element)); }))
        return list;
    // The flat reader may have handed over some elements before giving up, so they are dropped;
    // otherwise the scan would add them a second time.
    list.clear();
    if (scan.scan(json, [&](const Json::ScannedElement& element) { list.append(fromScanned(element)); }))
        return list;
    // An empty list rather than `list`, which may hold the elements read before the scan failed: a
    // list counts whole or not at all.
    return {};
}

// The number of elements of a list, as `scan` counts it.
qint64 listCount(const QString& json, const Json::ListScan& scan, const Json::FlatListReader& flat)
{
    // With no callback the reader just counts. If it is not sure of the list the scan counts, and
    // a list that does not decode gives 0.
    if (const auto count = flat.read(json, {}))
        return *count;
    return scan.count(json).value_or(0);
}

QString topicTitle(QString title, std::optional<QString> summary)
{
    // The summary is needed though just the title is returned, because the split works on the
    // topic as a whole. Both readers end here, so a topic gets the same title whichever of them
    // read it.
    KeyTopic topic;
    topic.title = std::move(title);
    topic.summary = std::move(summary);
    return topic.withAnswerFieldsSplit().title;
}

QStringList topicTitlesOf(const QString& json)
{
    // Elements are read by their position in this list: 1 is the title and 2 the summary.
    // Reordering the fields means changing the indices in the two functions below. As function
    // statics, the scan and its reader are built once, at the first call.
    static const Json::ListScan scan{{"id", Json::FieldKind::uuid, true},
                                     {"title", Json::FieldKind::text, true},
                                     {"summary", Json::FieldKind::text, false},
                                     {"discussionDuration", Json::FieldKind::number, false}};
    static const Json::FlatListReader flat(scan);
    return readList<QString>(
        json, scan, flat,
        [](Json::FlatElement& element) { return topicTitle(std::move(std::get<QString>(element[1])), Json::optionalText(element[2])); },
        [](const Json::ScannedElement& element) { return topicTitle(scannedText(element[1]).value_or(QString()), scannedText(element[2])); });
}

AnalyticsActionItem actionItemOf(bool isCompleted, double createdAt, const double* completedAt)
{
    AnalyticsActionItem item;
    item.isCompleted = isCompleted;
    item.createdAt = Dates::fromReferenceSeconds(createdAt);
    // A null pointer means that no completion date is stored, which is kept apart from an item
    // being marked completed.
    if (completedAt)
        item.completedAt = Dates::fromReferenceSeconds(*completedAt);
    return item;
}

QList<AnalyticsActionItem> actionItemsOf(const QString& json)
{
    return readList<AnalyticsActionItem>(
        json, actionItemListScan(), actionItemFlatListReader(),
        [](Json::FlatElement& element) {
            // Positions 3, 4 and 5 follow the field order of `actionItemListScan`. `std::get`
            // throws when the type at a position differs, so a change to that scan has to be
            // followed here and in the second reader; `std::get_if` gives null for an absent
            // completion date.
            return actionItemOf(std::get<bool>(element[3]), std::get<double>(element[4]), std::get_if<double>(&element[5]));
        },
        [](const Json::ScannedElement& element) {
            return actionItemOf(std::get<bool>(element[3]), std::get<double>(element[4]), std::get_if<double>(&element[5]));
        });
}

const Json::ListScan& deadlineScan()
{
    // Deadlines are just counted here, yet the fields are declared in full because they settle
    // whether the list decodes, and so whether it counts.
    static const Json::ListScan scan{{"id", Json::FieldKind::uuid, true},
                                     {"description", Json::FieldKind::text, true},
                                     {"dueDate", Json::FieldKind::number, true},
                                     {"relatedActionItemId", Json::FieldKind::uuid, false},
                                     {"isCompleted", Json::FieldKind::boolean, true},
                                     {"createdAt", Json::FieldKind::number, true}};
    return scan;
}

}  // namespace

AnalyticsMeeting AnalyticsMeeting::fromValues(const QVariantList& values)
{
    // Takes one row in the order of `storedFields`. `value(i)` gives an invalid variant beyond the
    // end of the row, so a short row leaves fields empty instead of reading out of range.
    AnalyticsMeeting meeting;
    meeting.id = values.value(0).toUuid();
    meeting.title = values.value(1).toString();
    meeting.createdAt = values.value(2).toDateTime();
    meeting.updatedAt = values.value(3).toDateTime();
    meeting.startTime = optionalDate(values.value(4));
    meeting.endTime = optionalDate(values.value(5));
    const QVariant duration = values.value(6);
    // Absent is kept apart from 0: a missing length leaves the optional empty.
    if (duration.isValid() && !duration.isNull())
        meeting.audioDuration = duration.toDouble();
    meeting.participants = Meeting::splitCommaList(values.value(7).toString());
    meeting.clientName = values.value(8).toString();
    meeting.projectName = values.value(9).toString();
    // A null identifier counts as no group. Kept, it would equal the null identifier of unrelated
    // meetings, and `isSameSeries` would join them all into one series.
    if (const auto group = optionalUuidValue(values.value(10)); group && !group->isNull())
        meeting.recurringGroupId = group;
    meeting.recurringGroupName = values.value(11).toString();
    meeting.calendarEventId = values.value(12).toString();
    meeting.topicTitles = topicTitlesOf(values.value(13).toString());
    meeting.actionItems = actionItemsOf(values.value(14).toString());
    static const Json::FlatListReader decisions(decisionListScan());
    static const Json::FlatListReader deadlines(deadlineScan());
    meeting.decisionCount = listCount(values.value(15).toString(), decisionListScan(), decisions);
    meeting.deadlineCount = listCount(values.value(16).toString(), deadlineScan(), deadlines);
    // Has to come last, since it works from the dates and action items filled in above.
    meeting.prepare();
    return meeting;
}

void AnalyticsMeeting::prepare()
{
    // In UTC every later difference of two instants is plain arithmetic.
    createdAt = createdAt.toUTC();
    if (startTime)
        startTime = startTime->toUTC();
    if (endTime)
        endTime = endTime->toUTC();
    // Taken after the conversions, so the date is derived from times in UTC. The milliseconds
    // serve the comparisons with the period's bounds, the local day the counts per day.
    const QDateTime when = date();
    dateMs = when.toMSecsSinceEpoch();
    localDay = localDayOf(dateMs);
    for (AnalyticsActionItem& item : actionItems) {
        // An item whose date is not valid keeps its day unset, which is how `velocityFigures`
        // knows to leave it out.
        if (item.createdAt.isValid()) {
            item.createdMs = item.createdAt.toMSecsSinceEpoch();
            item.createdDay = localDayOf(item.createdMs);
        }
        if (item.completedAt && item.completedAt->isValid()) {
            item.completedMs = item.completedAt->toMSecsSinceEpoch();
            item.completedDay = localDayOf(item.completedMs);
        }
    }
}

std::optional<qint64> AnalyticsMeeting::durationMinutes() const
{
    if (!startTime || !endTime)
        return std::nullopt;
    // Whole minutes, with the rest cut off: 59,999 ms are 59 s and so 0 minutes, and 30 minutes 50
    // seconds are 30.
    return startTime->msecsTo(*endTime) / 1000 / 60;
}

// --- Shared helpers ---------------------------------------------------------------------------

QString durationText(qint64 minutes)
{
    // Anything below one minute, negative values included, reads "0m". Above that, 45 gives "45m",
    // 120 gives "2h" and 125 gives "2h 5m".
    if (minutes < 1)
        return QStringLiteral("0m");
    if (minutes < 60)
        return number(minutes) + u'm';
    const qint64 hours = minutes / 60;
    const qint64 rest = minutes % 60;
    return rest == 0 ? number(hours) + u'h' : number(hours) + QStringLiteral("h ") + number(rest) + u'm';
}

qint64 uniqueParticipantCount(const MeetingRefs& meetings)
{
    // Names are compared without case or outer white space, so "Ana" in one meeting and "ana " in
    // another are one person. Blank names count for nobody.
    QSet<QString> names;
    for (const AnalyticsMeeting* meeting : meetings)
        for (const QString& name : meeting->participants) {
            const QString key = name.toLower().trimmed();
            if (!key.isEmpty())
                names.insert(key);
        }
    return names.size();
}

QString initials(const QString& name)
{
    // Words are split at spaces and the first two are used: "Mary Ann Smith" gives "MA", a single
    // word gives one letter, and a name with no words gives "?".
    const QStringList pieces = name.split(u' ', Qt::SkipEmptyParts);
    QString out;
    // The first user-perceived character of each: a letter with its combining accents, a
    // flag or a family emoji stays whole.
    for (qsizetype i = 0; i < std::min<qsizetype>(2, pieces.size()); ++i)
        out += Text::graphemePrefix(pieces[i], 1);
    return out.isEmpty() ? QStringLiteral("?") : out.toUpper();
}

QString avatarColor(const QString& name)
{
    // The colour the person has in every other view.
    return PersonText::avatarColorHex(PersonText::avatarColorIndex(name));
}

QString normalizedTitleKey(const QString& title)
{
    // Reduces a title to lower-case a–z, digits and single spaces, so that punctuation and spacing
    // do not keep two titles apart: "Q3 Sync – Design!" becomes "q3 sync design". Other letters
    // turn into spaces as well, "Café sync" giving "caf sync", and a title wholly in another
    // script gives an empty key, which `isSameSeries` refuses to match.
    const QString lower = title.toLower();
    QString replaced;
    replaced.reserve(lower.size());
    for (const char32_t scalar : lower.toUcs4()) {
        const bool keep = (scalar >= U'a' && scalar <= U'z') || (scalar >= U'0' && scalar <= U'9') || scalar == U' ';
        replaced.append(keep ? QChar(char16_t(scalar)) : QChar(u' '));
    }
    return replaced.split(u' ', Qt::SkipEmptyParts).join(u' ');
}

bool isGenericTitleKey(const QString& key)
{
    static const QSet<QString> generic{
        QStringLiteral("meeting"), QStringLiteral("call"),    QStringLiteral("sync"),    QStringLiteral("standup"),
        QStringLiteral("daily"),   QStringLiteral("weekly"),  QStringLiteral("monthly"), QStringLiteral("review"),
        QStringLiteral("checkin"), QStringLiteral("huddle"),  QStringLiteral("untitled"), QStringLiteral("event"),
    };
    // Just a key of a single word can be generic: "weekly" is, "weekly sync" is not, although both
    // its words are in the set.
    const QStringList pieces = key.split(u' ', Qt::SkipEmptyParts);
    return pieces.size() == 1 && generic.contains(pieces.first());
}

// --- Period model -----------------------------------------------------------------------------

AnalyticsPeriod AnalyticsPeriod::make(const MeetingRefs& meetings, AnalyticsTimeRange range, const QDateTime& now)
{
    AnalyticsPeriod period;
    period.range = range;
    // In local time `addDays` moves by calendar days and keeps the time of day across a clock
    // change, which subtracting multiples of 24 hours would not.
    period.now = now.toLocalTime();
    period.nowMs = period.now.toMSecsSinceEpoch();
    if (const auto days = spanDays(range)) {
        // The ranges roll back from the present moment instead of following calendar weeks or
        // months. For a week, at 10:00 on 15 March, the current period starts on 8 March at 10:00
        // and the prior one on 1 March at 10:00.
        period.currentStart = period.now.addDays(-*days);
        period.priorStart = period.now.addDays(-2 * *days);
        period.currentStartMs = period.currentStart->toMSecsSinceEpoch();
        period.priorStartMs = period.priorStart->toMSecsSinceEpoch();
    }
    for (const AnalyticsMeeting* meeting : meetings) {
        // All time takes everything and leaves the prior range empty, so no trend can be made from
        // it.
        if (!period.currentStart) {
            period.inRange.append(meeting);
            continue;
        }
        // A meeting exactly at the start belongs to the current period, and one before the prior
        // start to neither. There is no upper bound here: the caller has to remove meetings that
        // lie ahead of now.
        if (meeting->dateMs >= period.currentStartMs)
            period.inRange.append(meeting);
        else if (meeting->dateMs >= period.priorStartMs)
            period.inPriorRange.append(meeting);
    }
    return period;
}

QList<qint64> periodSeries(AnalyticsSeries series, const AnalyticsPeriod& period, const MeetingRefs& meetings, int buckets)
{
    // Guards the division by the number of buckets below.
    if (buckets <= 0)
        return {};
    QList<qint64> totals(buckets, 0);
    if (meetings.isEmpty())
        return totals;
    qint64 origin = 0;
    if (period.currentStart) {
        origin = period.currentStartMs;
    } else {
        // An open range starts at its earliest meeting. The list need not be sorted, so the
        // minimum is searched for.
        origin = meetings.first()->dateMs;
        for (const AnalyticsMeeting* meeting : meetings)
            origin = std::min(origin, meeting->dateMs);
    }
    // At least one second, so the width cannot be 0 when the sole meeting is at this very moment.
    // Over a week with 7 buckets the width is 86400 s, and a meeting 216000 s after the start has
    // the quotient 2.5 and goes to bucket 2.
    const double span = std::max(1.0, (period.nowMs - origin) / 1000.0);
    const double width = span / buckets;
    for (const AnalyticsMeeting* meeting : meetings) {
        const double offset = (meeting->dateMs - origin) / 1000.0;
        if (offset < 0)
            continue;
        // A meeting exactly at the end has a quotient equal to the number of buckets, one past the
        // last index, so it is held to the last bucket.
        const int index = int(std::min<double>(buckets - 1, std::trunc(offset / width)));
        qint64 value = 0;
        switch (series) {
        case AnalyticsSeries::recordedMinutes:
            value = meeting->audioDuration ? qint64(*meeting->audioDuration / 60) : 0;
            break;
        case AnalyticsSeries::scheduledMinutes: value = minutesOf(*meeting); break;
        case AnalyticsSeries::meetingCount: value = 1; break;
        case AnalyticsSeries::actionItemCount: value = meeting->actionItems.size(); break;
        // Adds up attendances: somebody in two meetings counts twice here, whereas the figure on
        // the Collaborators tile counts each name once.
        case AnalyticsSeries::participantCount: value = meeting->participants.size(); break;
        }
        totals[index] += value;
    }
    return totals;
}

// --- Hero card and time tiles -----------------------------------------------------------------

QString conversationLine(AnalyticsTimeRange range, qint64 minutes)
{
    const double hours = minutes / 60.0;
    // From one hour up the amount has one decimal, so 90 minutes read "1.5 hours" and 60 read "1.0
    // hours"; 45 read "45 min".
    const QString amount = hours >= 1.0 ? QString::asprintf("%.1f hours", hours) : number(minutes) + QStringLiteral(" min");
    QString label;
    switch (range) {
    case AnalyticsTimeRange::week: label = QStringLiteral("vs last week"); break;
    case AnalyticsTimeRange::month: label = QStringLiteral("vs last 30 days"); break;
    case AnalyticsTimeRange::quarter: label = QStringLiteral("vs last quarter"); break;
    case AnalyticsTimeRange::year: label = QStringLiteral("vs last year"); break;
    case AnalyticsTimeRange::allTime: break;
    }
    // All time has nothing to compare with, so the line ends differently instead of naming an
    // earlier period.
    if (label.isEmpty())
        return amount + QStringLiteral(" of conversation captured");
    return amount + QStringLiteral(" of conversation • ") + label;
}

namespace {

qint64 totalMinutes(const MeetingRefs& meetings)
{
    qint64 total = 0;
    for (const AnalyticsMeeting* meeting : meetings)
        total += minutesOf(*meeting);
    return total;
}

qint64 actionItemCount(const MeetingRefs& meetings)
{
    qint64 total = 0;
    for (const AnalyticsMeeting* meeting : meetings)
        total += meeting->actionItems.size();
    return total;
}

qint64 averageMinutes(const MeetingRefs& meetings)
{
    // Meetings of unknown length are part of the divisor with 0 minutes, so they pull the average
    // down: 60 minutes and one unknown give 30.
    return meetings.isEmpty() ? 0 : totalMinutes(meetings) / std::max<qint64>(meetings.size(), 1);
}

}  // namespace

qint64 recordedMinutes(const MeetingRefs& meetings)
{
    qint64 total = 0;
    // A length that is not finite cannot be converted to an integer and is left out. The minutes
    // are cut per meeting before adding, so three recordings of 90 s give 3 minutes, not 4.
    for (const AnalyticsMeeting* meeting : meetings)
        if (meeting->audioDuration && std::isfinite(*meeting->audioDuration))
            total += qint64(*meeting->audioDuration / 60);
    return total;
}

AnalyticsHero heroFigures(const AnalyticsPeriod& period)
{
    AnalyticsHero hero;
    hero.meetingCount = period.inRange.size();
    if (period.range != AnalyticsTimeRange::allTime)
        hero.trend = AnalyticsTrend::make(hero.meetingCount, period.inPriorRange.size());
    hero.conversationLine = conversationLine(period.range, totalMinutes(period.inRange));
    hero.activity = periodSeries(AnalyticsSeries::meetingCount, period, period.inRange);
    // Kept at 1 or more so that a period without meetings still has a usable scale. `max_element`
    // is dereferenced at once, which relies on the default number of buckets being above 0.
    hero.activityMax = std::max<qint64>(1, *std::max_element(hero.activity.begin(), hero.activity.end()));
    qint64 total = 0;
    qint64 completed = 0;
    for (const AnalyticsMeeting* meeting : period.inRange) {
        for (const AnalyticsActionItem& item : meeting->actionItems) {
            ++total;
            completed += item.isCompleted ? 1 : 0;
        }
        hero.decisionCount += meeting->decisionCount;
        hero.deadlineCount += meeting->deadlineCount;
    }
    // A dash when there are no action items sets "nothing to complete" apart from 0 %, which means
    // that none of the existing ones is done.
    hero.completionText = total < 1 ? QStringLiteral("—") : number(wholePercent(completed, total)) + u'%';
    hero.peopleCount = uniqueParticipantCount(period.inRange);
    return hero;
}

QList<AnalyticsKpiTile> timeKpiTiles(const AnalyticsPeriod& period)
{
    const MeetingRefs& now = period.inRange;
    const MeetingRefs& before = period.inPriorRange;
    // For all time the prior range is empty, and a trend against it would present the whole
    // library as growth, so there is none.
    const auto trend = [&](qint64 current, qint64 prior) -> std::optional<AnalyticsTrend> {
        if (period.range == AnalyticsTimeRange::allTime)
            return std::nullopt;
        return AnalyticsTrend::make(current, prior);
    };
    const QList<qint64> scheduled = periodSeries(AnalyticsSeries::scheduledMinutes, period, now);
    const QList<qint64> counts = periodSeries(AnalyticsSeries::meetingCount, period, now);
    QList<qint64> averages(scheduled.size(), 0);
    // The two series use the same period and number of buckets, so index i is the same stretch of
    // time in both. Two meetings with 90 minutes together give 45, and an empty bucket gives 0
    // instead of a division by zero.
    for (qsizetype i = 0; i < scheduled.size(); ++i)
        averages[i] = counts[i] == 0 ? 0 : scheduled[i] / counts[i];
    const qint64 total = totalMinutes(now);
    const qint64 recorded = recordedMinutes(now);
    const qint64 average = averageMinutes(now);
    const qint64 items = actionItemCount(now);
    const qint64 people = uniqueParticipantCount(now);
    // The closing `true` marks the tiles whose delta is in minutes, so `trendMap` can write it as
    // a duration. Tints are given without "#", which `computeAnalyticsPage` puts in front.
    return {
        {QStringLiteral("Total Time"), durationText(total), QStringLiteral("clock.fill"), QStringLiteral("8B5CF6"),
         scheduled, trend(total, totalMinutes(before)), true},
        {QStringLiteral("Time Recorded"), durationText(recorded), QStringLiteral("waveform.circle.fill"),
         QStringLiteral("EC4899"), periodSeries(AnalyticsSeries::recordedMinutes, period, now),
         trend(recorded, recordedMinutes(before)), true},
        {QStringLiteral("Avg Duration"), durationText(average), QStringLiteral("timer"), QStringLiteral("F59E0B"),
         averages, trend(average, averageMinutes(before)), true},
        {QStringLiteral("Action Items"), number(items), QStringLiteral("checklist"), QStringLiteral("10B981"),
         periodSeries(AnalyticsSeries::actionItemCount, period, now), trend(items, actionItemCount(before))},
        {QStringLiteral("Collaborators"), number(people), QStringLiteral("person.3.fill"), QStringLiteral("0EA5E9"),
         periodSeries(AnalyticsSeries::participantCount, period, now), trend(people, uniqueParticipantCount(before))},
    };
}

// --- Velocity ---------------------------------------------------------------------------------

namespace {

QList<QDateTime> daysInWindow(const QDateTime& lower, const QDateTime& upper)
{
    QList<QDateTime> days;
    QDate day = startOfDay(lower).date();
    const QDate last = startOfDay(upper).date();
    // Steps by calendar date, since a local day can last 23 or 25 hours. Both ends are included,
    // so 1 to 3 March gives three days. An invalid date ends the loop, and an invalid lower bound
    // gives no days.
    while (day.isValid() && day <= last) {
        days.append(day.startOfDay());
        day = day.addDays(1);
    }
    return days;
}

// All time: the earliest day … the latest day of the dates, one day wider when they are one day.
std::pair<QDateTime, QDateTime> spanOfDays(QList<QDateTime> days, const QDateTime& today)
{
    if (days.isEmpty())
        return {today, today};
    std::sort(days.begin(), days.end());
    const QDateTime first = days.first();
    const QDateTime last = days.last();
    if (last > first)
        return {first, last};
    // A single day would be a domain of no length, on which no position can be worked out, so the
    // next day closes it.
    return {first, first.date().addDays(1).startOfDay()};
}

}  // namespace

AnalyticsVelocity velocityFigures(const AnalyticsPeriod& period, const MeetingRefs& allMeetings)
{
    AnalyticsVelocity velocity;
    const QDateTime today = startOfDay(period.now);
    QDateTime lower;
    QDateTime upper;
    // The window runs from the day that holds the period's start through today, both included: a
    // week yields eight days, such as 8 to 15 March.
    if (period.currentStart) {
        lower = startOfDay(*period.currentStart);
        upper = today;
    } else if (allMeetings.isEmpty()) {
        lower = upper = today;
    } else {
        // For all time the window spans the local days of the meetings themselves, in whatever
        // order they come; action item dates do not widen it.
        QDate first = allMeetings.first()->localDay;
        QDate last = first;
        for (const AnalyticsMeeting* meeting : allMeetings) {
            first = std::min(first, meeting->localDay);
            last = std::max(last, meeting->localDay);
        }
        std::tie(lower, upper) = spanOfDays({first.startOfDay(), last.startOfDay()}, today);
    }
    QHash<QDate, qint64> meetings;
    QHash<QDate, qint64> created;
    QHash<QDate, qint64> closed;
    // Tests the instant and not the day. With a period starting on 8 March at 10:00, an item
    // created that day at 09:00 is left out, although 8 March is plotted.
    const auto counts = [&](qint64 instant) { return !period.currentStart || instant >= period.currentStartMs; };
    // Action items are taken from the meetings within the range. An item of an older meeting is
    // not counted, even if it was completed during the period.
    for (const AnalyticsMeeting* meeting : period.inRange) {
        ++meetings[meeting->localDay];
        for (const AnalyticsActionItem& item : meeting->actionItems) {
            if (item.createdDay.isValid() && counts(item.createdMs))
                ++created[item.createdDay];
            if (item.completedDay.isValid() && counts(item.completedMs))
                ++closed[item.completedDay];
        }
    }
    // Days without an entry read 0 from the tables, so the chart gets one point per day with no
    // gaps. The totals are summed from these same points, which keeps the caption in step with
    // what is drawn.
    for (const QDateTime& day : daysInWindow(lower, upper)) {
        const QDate date = day.date();
        VelocityDay point{day, meetings.value(date), created.value(date), closed.value(date)};
        velocity.createdTotal += point.created;
        velocity.closedTotal += point.completed;
        velocity.days.append(point);
    }
    // The domain: the window, except that a one-day all-time window widens to the next day.
    if (period.currentStart) {
        velocity.domainStart = lower;
        velocity.domainEnd = upper;
    } else {
        QList<QDateTime> dates;
        for (const VelocityDay& day : velocity.days)
            dates.append(day.day);
        // Just the case without meetings still has a single day at this point, today, and it is
        // widened to tomorrow; other all-time windows were widened above.
        std::tie(velocity.domainStart, velocity.domainEnd) = spanOfDays(dates, today);
    }
    // Axis marks: from the upper bound back by a step of a quarter of the span, capped per range.
    const qint64 span = velocity.domainStart.date().daysTo(velocity.domainEnd.date());
    qint64 cap = 30;
    switch (period.range) {
    case AnalyticsTimeRange::week: cap = 1; break;
    case AnalyticsTimeRange::month: cap = 7; break;
    case AnalyticsTimeRange::quarter: cap = 14; break;
    case AnalyticsTimeRange::year:
    case AnalyticsTimeRange::allTime: cap = 30; break;
    }
    // A span of 7 days gives a step of 1, 30 days give 7, and 90 days give 22, held to the
    // quarter's cap of 14. Below 4 days the quotient would be 0 and the loop below would not end,
    // hence the fixed step of 1.
    const qint64 step = span < 4 ? 1 : std::min(span / 4, cap);
    // Walks back from the end, so the last day has a mark, while the first has one just when the
    // span is a multiple of the step. Prepending leaves the marks in ascending order.
    for (QDate date = velocity.domainEnd.date(); date.isValid() && date >= velocity.domainStart.date(); date = date.addDays(-step))
        velocity.axisDates.prepend(date.startOfDay());
    return velocity;
}

// --- Cadence heatmap --------------------------------------------------------------------------

QList<HeatmapWeek> heatmapWeeks(AnalyticsTimeRange range, const QDateTime& now, const MeetingRefs& allMeetings)
{
    // The map shows more weeks than the range covers, 4 for a week and 8 for a month, so that a
    // rhythm can be seen. That is why it is filled from the full list of meetings and not from the
    // period's.
    int weeks = 26;
    switch (range) {
    case AnalyticsTimeRange::week: weeks = 4; break;
    case AnalyticsTimeRange::month: weeks = 8; break;
    case AnalyticsTimeRange::quarter: weeks = 14; break;
    case AnalyticsTimeRange::year:
    case AnalyticsTimeRange::allTime: weeks = 26; break;
    }
    const QDate today = now.toLocalTime().date();
    // Steps back to this week's Monday: on a Wednesday, day 3, that is two days, and on a Monday
    // none.
    const QDate thisMonday = today.addDays(-(today.dayOfWeek() - 1));  // Qt: Monday is 1
    if (!thisMonday.isValid())
        return {};
    QHash<QDate, qint64> tally;
    for (const AnalyticsMeeting* meeting : allMeetings)
        ++tally[meeting->localDay];
    QList<HeatmapWeek> list;
    const QLocale locale;
    for (int i = 0; i < weeks; ++i) {
        // The oldest week comes first. With 4 weeks, i = 0 starts 21 days before this Monday and i
        // = 3 on this Monday.
        const QDate weekStart = thisMonday.addDays(-7 * (weeks - 1 - i));
        if (!weekStart.isValid())
            continue;
        HeatmapWeek week;
        week.weekStart = weekStart.startOfDay();
        for (int d = 0; d < 7; ++d) {
            // The current week keeps its seven cells, and its days still to come show 0.
            const QDate day = weekStart.addDays(d);
            if (day.isValid())
                week.days.append({day.startOfDay(), tally.value(day)});
        }
        // A month's name goes to a week that starts within seven days of the first of the month: a
        // Monday on the 5th is labelled, one on the 12th is not. This keeps the name from being
        // repeated over each column.
        const QDateTime monthStart = QDate(weekStart.year(), weekStart.month(), 1).startOfDay();
        if (monthStart.isValid() && monthStart.secsTo(week.weekStart) <= 604800)
            week.label = locale.toString(weekStart, QStringLiteral("MMM"));
        list.append(week);
    }
    return list;
}

QString cadenceSubtitle(const QList<HeatmapWeek>& weeks)
{
    qint64 totals[7] = {0, 0, 0, 0, 0, 0, 0};  // Sunday first
    qint64 busiestDay = 0;
    for (const HeatmapWeek& week : weeks)
        for (const HeatmapDay& day : week.days) {
            // Qt numbers Sunday 7, and the remainder moves it to index 0 to match the names below;
            // Monday to Saturday stay 1 to 6.
            totals[day.date.date().dayOfWeek() % 7] += day.count;
            busiestDay = std::max(busiestDay, day.count);
        }
    if (busiestDay == 0)
        return QStringLiteral("Your meeting cadence over time");
    static const char* names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    // `max_element` returns the first of equal values, so a tie goes to the day nearer the start
    // of the list: Monday and Thursday with the same total give "Mon".
    const auto best = std::max_element(std::begin(totals), std::end(totals)) - std::begin(totals);
    return QStringLiteral("Busiest day overall: ") + QLatin1String(names[best]);
}

double heatmapIntensityOpacity(qint64 count, qint64 maxCount)
{
    if (count == 0)
        return 0;
    const double intensity = std::min(1.0, double(count) / double(std::max<qint64>(maxCount, 1)));
    if (intensity <= 0.001)
        return 0;
    // Starts at 0.2 so that a day with one meeting can still be told from an empty one. One
    // meeting against a maximum of 4 is 0.25 and gives 0.4; the busiest day gives 1.
    return 0.2 + 0.8 * intensity;
}

QString heatmapCellHelp(const HeatmapDay& day)
{
    return number(day.count) + QStringLiteral(" meeting") + (day.count == 1 ? QString() : QStringLiteral("s"))
           + QStringLiteral(" on ") + QLocale().toString(day.date.date(), QStringLiteral("MMM d, yyyy"));
}

// --- Clients, projects and people -------------------------------------------------------------

QList<TimeBreakdownEntry> timeBreakdown(const MeetingRefs& meetings, QString AnalyticsMeeting::*field)
{
    // One function serves clients and projects, the caller naming the field through the member
    // pointer. The table maps a lower-cased name to its position in `entries`, so it can be used
    // just until the list is sorted. The first spelling met is the one shown: "Acme" followed by
    // "ACME" stays "Acme" with a count of 2.
    QHash<QString, qsizetype> index;
    QList<TimeBreakdownEntry> entries;
    for (const AnalyticsMeeting* meeting : meetings) {
        const QString name = (meeting->*field).trimmed();
        if (name.isEmpty())
            continue;
        const QString key = name.toLower();
        const qint64 minutes = minutesOf(*meeting);
        const auto found = index.constFind(key);
        if (found != index.constEnd()) {
            entries[*found].minutes += minutes;
            entries[*found].count += 1;
        } else {
            index.insert(key, entries.size());
            entries.append({name, minutes, 1});
        }
    }
    // Most minutes first, then most meetings; entries equal in both keep the order in which they
    // were met. `breakdownList` relies on the first entry having the most minutes.
    std::stable_sort(entries.begin(), entries.end(), [](const TimeBreakdownEntry& a, const TimeBreakdownEntry& b) {
        return a.minutes != b.minutes ? a.minutes > b.minutes : a.count > b.count;
    });
    return entries;
}

QList<CollaboratorEntry> topCollaborators(const MeetingRefs& meetings, const QString& userName)
{
    const QString userKey = userName.toLower().trimmed();
    QHash<QString, qsizetype> index;
    QList<CollaboratorEntry> entries;
    for (const AnalyticsMeeting* meeting : meetings) {
        const qint64 minutes = minutesOf(*meeting);
        for (const QString& participant : meeting->participants) {
            const QString name = participant.trimmed();
            if (name.isEmpty())
                continue;
            const QString key = name.toLower();
            // The user is left out of their own list, compared without case or outer white space.
            // When no name is set nobody is excluded.
            if (!userKey.isEmpty() && key == userKey)
                continue;
            const auto found = index.constFind(key);
            if (found != index.constEnd()) {
                entries[*found].meetings += 1;
                entries[*found].minutes += minutes;
            } else {
                index.insert(key, entries.size());
                entries.append({name, 1, minutes});
            }
        }
    }
    // Here the number of meetings outranks the minutes, the reverse of `timeBreakdown`: three
    // short calls place a person above one long workshop.
    std::stable_sort(entries.begin(), entries.end(), [](const CollaboratorEntry& a, const CollaboratorEntry& b) {
        return a.meetings != b.meetings ? a.meetings > b.meetings : a.minutes > b.minutes;
    });
    return entries;
}

// --- Topics and durations ---------------------------------------------------------------------

QList<TopicCount> topTopics(const MeetingRefs& meetings)
{
    QHash<QString, qsizetype> index;
    QList<std::pair<QString, qint64>> counts;
    for (const AnalyticsMeeting* meeting : meetings)
        for (const QString& title : meeting->topicTitles) {
            // The lower-cased title is both the key and the source of the text shown, so the
            // original capitals are lost: "API design" and "Api Design" are one topic and read
            // "Api Design".
            const QString key = Text::trimmedOfSpacesAndTabs(title.toLower());
            if (key.isEmpty())
                continue;
            const auto found = index.constFind(key);
            if (found != index.constEnd()) {
                counts[*found].second += 1;
            } else {
                index.insert(key, counts.size());
                counts.append({key, 1});
            }
        }
    // Equal counts keep the order in which the topics were first met.
    std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    QList<TopicCount> list;
    list.reserve(counts.size());
    for (const auto& [key, count] : counts)
        list.append({capitalizedWords(key), count});
    return list;
}

QList<DurationBucket> durationMix(const MeetingRefs& meetings)
{
    static const QStringList labels{QStringLiteral("<30m"), QStringLiteral("30–60m"), QStringLiteral("1–2h"),
                                    QStringLiteral(">2h")};
    qint64 counters[4] = {0, 0, 0, 0};
    for (const AnalyticsMeeting* meeting : meetings) {
        const auto minutes = meeting->durationMinutes();
        if (!minutes)
            continue;
        // The lower limit of each bucket belongs to it: 29 minutes are "<30m", 30 are "30–60m", 60
        // are "1–2h" and 120 are ">2h". Meetings of unknown length were skipped above, as they fit
        // none.
        const int bucket = *minutes < 30 ? 0 : *minutes < 60 ? 1 : *minutes < 120 ? 2 : 3;
        ++counters[bucket];
    }
    QList<DurationBucket> list;
    // Empty buckets are dropped, so the result may have fewer than four entries and its positions
    // do not identify a bucket; the label does.
    for (int i = 0; i < 4; ++i)
        if (counters[i] > 0)
            list.append({labels[i], counters[i]});
    return list;
}

QString durationBucketColor(const QString& range)
{
    // The colour is found by the label's text, which must match the labels of `durationMix` to the
    // letter, the en dash included. Another text gets the colour of ">2h".
    if (range == QStringLiteral("<30m"))
        return QStringLiteral("10B981");
    if (range == QStringLiteral("30–60m"))
        return QStringLiteral("0EA5E9");
    if (range == QStringLiteral("1–2h"))
        return QStringLiteral("F59E0B");
    return QStringLiteral("EF4444");
}

// --- Recurring series -------------------------------------------------------------------------

namespace {

QString seriesTitle(const AnalyticsMeeting& meeting)
{
    // The series name is preferred because the title of a single occurrence may have been edited.
    return meeting.recurringGroupName.isEmpty() ? meeting.title : meeting.recurringGroupName;
}

QSet<QString> lowerCasedParticipants(const AnalyticsMeeting& meeting)
{
    // A set in lower case, so neither capitals nor a name listed twice in one meeting distort the
    // overlap that `isSameSeries` works out.
    QSet<QString> names;
    for (const QString& name : meeting.participants)
        names.insert(name.toLower());
    return names;
}

}  // namespace

bool isSeriesCandidate(const AnalyticsMeeting& meeting)
{
    // One trace of a series is enough: a group identifier, a group name or a calendar event.
    // Without this test, unrelated one-off meetings with the same title and people would be joined
    // as a series.
    return meeting.recurringGroupId || !meeting.recurringGroupName.trimmed().isEmpty()
           || !meeting.calendarEventId.trimmed().isEmpty();
}

bool isSameSeries(const AnalyticsMeeting& member, const AnalyticsMeeting& candidate)
{
    // The tests run from the surest to the weakest: same group identifier, same calendar event,
    // then same title together with shared people. Different group identifiers do not rule out a
    // match by the later tests.
    if (member.recurringGroupId && candidate.recurringGroupId && *member.recurringGroupId == *candidate.recurringGroupId)
        return true;
    // Without the test for empty text, two meetings that have no calendar event would match each
    // other.
    if (!member.calendarEventId.isEmpty() && member.calendarEventId == candidate.calendarEventId)
        return true;
    const QString key = normalizedTitleKey(seriesTitle(member));
    if (key.isEmpty() || key != normalizedTitleKey(seriesTitle(candidate)))
        return false;
    const QSet<QString> a = lowerCasedParticipants(member);
    const QSet<QString> b = lowerCasedParticipants(candidate);
    // With nobody listed on one side the title alone must decide, so it has to say something:
    // "design sync" joins the two, "sync" does not.
    if (a.isEmpty() || b.isEmpty())
        return !isGenericTitleKey(key);
    // The overlap is measured against the smaller group, so guests joining one occurrence do not
    // break the series. With {ana, ben} and {ana, carl, dee, eve} one of two is shared, 0.5, which
    // is just enough. Neither set is empty here, so the division holds.
    const QSet<QString>& smaller = a.size() <= b.size() ? a : b;
    const QSet<QString>& larger = a.size() <= b.size() ? b : a;
    qsizetype overlap = 0;
    for (const QString& name : smaller)
        overlap += larger.contains(name) ? 1 : 0;
    return double(overlap) / double(smaller.size()) >= 0.5;
}

QString seriesDisplayName(const MeetingRefs& group)
{
    QHash<QString, int> frequency;
    // Titles are kept in the order they were met, because a hash table has no order to rely on and
    // ties would otherwise come out differently from run to run.
    QStringList order;
    for (const AnalyticsMeeting* meeting : group) {
        const QString title = seriesTitle(*meeting).trimmed();
        if (title.isEmpty())
            continue;
        if (!frequency.contains(title))
            order.append(title);
        ++frequency[title];
    }
    if (order.isEmpty())
        return QStringLiteral("Recurring Meeting");
    QString best = order.first();
    for (const QString& title : order) {
        const int count = frequency.value(title);
        const int bestCount = frequency.value(best);
        // The most frequent title wins, a tie goes to the longer one, and equal lengths keep the
        // one met first.
        if (count > bestCount || (count == bestCount && title.size() > best.size()))
            best = title;
    }
    return best;
}

QList<RecurringSeriesSummary> recurringSeries(const MeetingRefs& meetings)
{
    QList<MeetingRefs> groups;
    for (const AnalyticsMeeting* meeting : meetings) {
        if (!isSeriesCandidate(*meeting))
            continue;
        bool joined = false;
        // A meeting joins the first group in which some member matches it, so a group can hold two
        // meetings linked just through a third. Groups are not merged afterwards, which makes the
        // outcome depend on the order of the meetings. The work grows with the square of the
        // number of candidates.
        for (MeetingRefs& group : groups) {
            for (const AnalyticsMeeting* member : group)
                if (isSameSeries(*member, *meeting)) {
                    joined = true;
                    break;
                }
            if (joined) {
                group.append(meeting);
                break;
            }
        }
        if (!joined)
            groups.append(MeetingRefs{meeting});
    }
    QList<RecurringSeriesSummary> list;
    list.reserve(groups.size());
    for (const MeetingRefs& group : groups) {
        RecurringSeriesSummary summary;
        // Taken from the first member: its group identifier, or its own when it has none. The row
        // thus has an identifier even when the series was recognised by title or calendar event.
        summary.groupId = group.first()->recurringGroupId.value_or(group.first()->id);
        summary.name = seriesDisplayName(group);
        summary.count = group.size();
        for (const AnalyticsMeeting* member : group)
            summary.minutes += minutesOf(*member);
        list.append(summary);
    }
    // More meetings first, then more minutes, then the name in the user's collation, ignoring
    // case.
    std::stable_sort(list.begin(), list.end(), [](const RecurringSeriesSummary& a, const RecurringSeriesSummary& b) {
        if (a.count != b.count)
            return a.count > b.count;
        if (a.minutes != b.minutes)
            return a.minutes > b.minutes;
        return QString::localeAwareCompare(a.name.toLower(), b.name.toLower()) < 0;
    });
    return list;
}

// --- The page ---------------------------------------------------------------------------------

namespace {

QString subtitlePhrase(AnalyticsTimeRange range)
{
    switch (range) {
    case AnalyticsTimeRange::week: return QStringLiteral("this week");
    case AnalyticsTimeRange::month: return QStringLiteral("this month");
    case AnalyticsTimeRange::quarter: return QStringLiteral("this quarter");
    case AnalyticsTimeRange::year: return QStringLiteral("this year");
    case AnalyticsTimeRange::allTime: return QStringLiteral("across your library");
    }
    return {};
}

QVariantList breakdownList(const QList<TimeBreakdownEntry>& entries)
{
    // Expects the order of `timeBreakdown`, where the first entry has the most minutes, so bars of
    // 120 and 30 minutes get the fractions 1 and 0.25. The floor of 1 avoids dividing by zero when
    // no entry has a known length.
    const qint64 maximum = entries.isEmpty() ? 1 : std::max<qint64>(1, entries.first().minutes);
    QVariantList rows;
    for (qsizetype i = 0; i < std::min<qsizetype>(4, entries.size()); ++i) {
        const auto& entry = entries[i];
        rows.append(QVariantMap{{QStringLiteral("name"), entry.name},
                                {QStringLiteral("minutesText"), durationText(entry.minutes)},
                                {QStringLiteral("count"), entry.count},
                                {QStringLiteral("fraction"), double(entry.minutes) / double(maximum)}});
    }
    return rows;
}

}  // namespace

AnalyticsPage computeAnalyticsPage(const QList<AnalyticsMeeting>& meetings, AnalyticsTimeRange range,
                                   const QDateTime& now, const QString& userName)
{
    // The page charts what was captured: a meeting scheduled ahead of now has not taken place
    // and counts in no period, series or list.
    MeetingRefs all;
    // The list holds pointers to the elements of `meetings`, not copies. They are used within this
    // call alone, and the page returned carries values.
    all.reserve(meetings.size());
    // Prepared meetings hold their dates in UTC: against a "now" in UTC too, each comparison is
    // arithmetic rather than a conversion from local time.
    const QDateTime nowUtc = now.toUTC();
    for (const AnalyticsMeeting& meeting : meetings)
        if (Meeting::isHeldBy(meeting.date(), nowUtc))
            all.append(&meeting);
    const AnalyticsPeriod period = AnalyticsPeriod::make(all, range, now);

    AnalyticsPage page;
    page.hasMeetings = !all.isEmpty();
    page.subtitle = period.inRange.isEmpty() ? QStringLiteral("No meetings in this range")
                                             : plural(period.inRange.size(), QStringLiteral("meeting")) + u' '
                                                   + subtitlePhrase(range);
    // The texts used as keys below are how a reader of the page finds its sections, so renaming
    // one has to be matched wherever it is read.
    QVariantMap& s = page.sections;

    const AnalyticsHero hero = heroFigures(period);
    s.insert(QStringLiteral("hero"),
             QVariantMap{{QStringLiteral("meetingCount"), hero.meetingCount},
                         {QStringLiteral("trend"), trendMap(hero.trend)},
                         {QStringLiteral("conversationLine"), hero.conversationLine},
                         {QStringLiteral("activity"), numbers(hero.activity)},
                         {QStringLiteral("activityMax"), hero.activityMax},
                         {QStringLiteral("completionText"), hero.completionText},
                         {QStringLiteral("decisionCount"), hero.decisionCount},
                         {QStringLiteral("deadlineCount"), hero.deadlineCount},
                         {QStringLiteral("peopleCount"), hero.peopleCount}});

    QVariantList tiles;
    for (const AnalyticsKpiTile& tile : timeKpiTiles(period))
        tiles.append(QVariantMap{{QStringLiteral("title"), tile.title},
                                 {QStringLiteral("value"), tile.value},
                                 {QStringLiteral("icon"), tile.icon},
                                 {QStringLiteral("tint"), QStringLiteral("#") + tile.tint},
                                 {QStringLiteral("spark"), numbers(tile.spark)},
                                 {QStringLiteral("delta"), trendMap(tile.delta, tile.isDuration)}});
    s.insert(QStringLiteral("tiles"), tiles);

    // The full list sets the window for all time, while the counts themselves come from the
    // period's own meetings.
    const AnalyticsVelocity velocity = velocityFigures(period, all);
    // The days as one list of numbers per figure rather than a map per day: all time over years
    // is thousands of days, and a map per day made the view convert thousands of keyed objects at
    // each change. Lists of numbers reach the view, and the chart's fill, as they are: a list of
    // variants was copied into a script array and back for each of them.
    QList<double> dates;
    QList<double> meetingCounts;
    QList<double> createdCounts;
    QList<double> completedCounts;
    dates.reserve(velocity.days.size());
    meetingCounts.reserve(velocity.days.size());
    createdCounts.reserve(velocity.days.size());
    completedCounts.reserve(velocity.days.size());
    // Two maxima because there are two scales: one for meetings, one shared by opened and closed
    // items so that those two can be compared with each other.
    qint64 meetingMax = 0;
    qint64 actionMax = 0;
    for (const VelocityDay& day : velocity.days) {
        dates.append(double(msecs(day.day)));
        meetingCounts.append(double(day.meetings));
        createdCounts.append(double(day.created));
        completedCounts.append(double(day.completed));
        meetingMax = std::max(meetingMax, day.meetings);
        actionMax = std::max({actionMax, day.created, day.completed});
    }
    // Each mark at its own date: where it falls across the domain (0 at its start, 1 at its end)
    // and its label, the abbreviated month and the day in the user's locale.
    QVariantList axis;
    const DateFormat::Formatter monthDay = DateFormat::Formatter::withSkeleton(QStringLiteral("MMMd"));
    // In a domain of 30 days of equal length, a mark 7 days before the end is at 23 / 30, about
    // 0.77. A domain of no length puts its marks at 0 instead of dividing by zero.
    const double domainLength = double(velocity.domainStart.msecsTo(velocity.domainEnd));
    for (const QDateTime& date : velocity.axisDates)
        axis.append(QVariantMap{{QStringLiteral("date"), msecs(date)},
                                {QStringLiteral("position"), domainLength > 0 ? double(velocity.domainStart.msecsTo(date)) / domainLength : 0.0},
                                {QStringLiteral("label"), monthDay.format(date)}});
    s.insert(QStringLiteral("velocity"),
             QVariantMap{{QStringLiteral("dates"), QVariant::fromValue(dates)},
                         {QStringLiteral("meetings"), QVariant::fromValue(meetingCounts)},
                         {QStringLiteral("created"), QVariant::fromValue(createdCounts)},
                         {QStringLiteral("completed"), QVariant::fromValue(completedCounts)},
                         {QStringLiteral("meetingMax"), meetingMax},
                         {QStringLiteral("actionMax"), actionMax},
                         {QStringLiteral("domainStart"), msecs(velocity.domainStart)},
                         {QStringLiteral("domainEnd"), msecs(velocity.domainEnd)},
                         {QStringLiteral("axisMarks"), axis},
                         {QStringLiteral("actionSubtitle"), number(velocity.closedTotal) + QStringLiteral(" closed of ")
                                                                + number(velocity.createdTotal) + QStringLiteral(" opened")},
                         {QStringLiteral("hasActionFlow"), velocity.createdTotal > 0 || velocity.closedTotal > 0},
                         {QStringLiteral("hasMeetingPoints"), !velocity.days.isEmpty()}});

    const QList<HeatmapWeek> weeks = heatmapWeeks(range, now, all);
    // The busiest day on display sets the full strength, so the shades are relative to the weeks
    // shown and not to a fixed number of meetings.
    qint64 maxCount = 1;
    for (const HeatmapWeek& week : weeks)
        for (const HeatmapDay& day : week.days)
            maxCount = std::max(maxCount, day.count);
    QVariantList weekList;
    for (const HeatmapWeek& week : weeks) {
        QVariantList cells;
        for (const HeatmapDay& day : week.days)
            cells.append(QVariantMap{{QStringLiteral("opacity"), heatmapIntensityOpacity(day.count, maxCount)},
                                     {QStringLiteral("help"), heatmapCellHelp(day)}});
        weekList.append(QVariantMap{{QStringLiteral("label"), week.label}, {QStringLiteral("days"), cells}});
    }
    s.insert(QStringLiteral("cadence"),
             QVariantMap{{QStringLiteral("subtitle"), cadenceSubtitle(weeks)}, {QStringLiteral("weeks"), weekList}});

    s.insert(QStringLiteral("clients"), breakdownList(timeBreakdown(period.inRange, &AnalyticsMeeting::clientName)));
    s.insert(QStringLiteral("projects"), breakdownList(timeBreakdown(period.inRange, &AnalyticsMeeting::projectName)));

    const QList<CollaboratorEntry> people = topCollaborators(period.inRange, userName);
    QVariantList collaborators;
    // Seven people are listed at most, whereas the subtitle below counts all those found.
    for (qsizetype i = 0; i < std::min<qsizetype>(7, people.size()); ++i) {
        const auto& person = people[i];
        collaborators.append(QVariantMap{
            {QStringLiteral("name"), person.name},
            {QStringLiteral("initials"), initials(person.name)},
            {QStringLiteral("color"), QStringLiteral("#") + avatarColor(person.name)},
            {QStringLiteral("caption"), plural(person.meetings, QStringLiteral("meeting")) + QStringLiteral(" · ")
                                            + durationText(person.minutes)},
            {QStringLiteral("meetings"), person.meetings}});
    }
    s.insert(QStringLiteral("collaborators"), collaborators);
    s.insert(QStringLiteral("collaboratorsSubtitle"),
             people.isEmpty() ? QStringLiteral("We’ll list people once they show up in meetings")
                              : number(people.size()) + QStringLiteral(" people across ") + number(period.inRange.size())
                                    + QStringLiteral(" meetings"));

    const QList<TopicCount> topics = topTopics(period.inRange);
    QVariantList topicRows;
    // The topics are sorted by count, so the first has the highest and the fractions run up to 1.
    // It is read inside the loop, which does not run for an empty list.
    for (qsizetype i = 0; i < std::min<qsizetype>(7, topics.size()); ++i)
        topicRows.append(QVariantMap{{QStringLiteral("topic"), topics[i].topic},
                                     {QStringLiteral("count"), topics[i].count},
                                     {QStringLiteral("fraction"), double(topics[i].count) / double(topics.first().count)}});
    s.insert(QStringLiteral("topics"), topicRows);

    QVariantList mix;
    // Sums the buckets instead of using the period's size: meetings without a known length are in
    // no bucket, and the shares should add up to the whole.
    qint64 mixTotal = 0;
    for (const DurationBucket& bucket : durationMix(period.inRange)) {
        mix.append(QVariantMap{{QStringLiteral("range"), bucket.range},
                               {QStringLiteral("count"), bucket.count},
                               {QStringLiteral("color"), QStringLiteral("#") + durationBucketColor(bucket.range)}});
        mixTotal += bucket.count;
    }
    s.insert(QStringLiteral("durationMix"), mix);
    s.insert(QStringLiteral("durationTotal"), mixTotal);

    QVariantList series;
    for (const RecurringSeriesSummary& summary : recurringSeries(period.inRange))
        series.append(QVariantMap{{QStringLiteral("groupId"), summary.groupId.toString(QUuid::WithoutBraces)},
                                  {QStringLiteral("name"), summary.name},
                                  {QStringLiteral("count"), summary.count},
                                  {QStringLiteral("caption"), plural(summary.count, QStringLiteral("meeting"))
                                                                  + QStringLiteral(" · ") + durationText(summary.minutes)
                                                                  + QStringLiteral(" total")}});
    s.insert(QStringLiteral("recurring"), series);
    return page;
}

}  // namespace tanvo
