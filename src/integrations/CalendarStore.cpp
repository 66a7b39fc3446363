#include "integrations/CalendarStore.h"

#include "platform/Dates.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <libical/ical.h>

namespace tanvo {

namespace {

// Occurrences looked at per series and query: a daily series that began decades ago still ends.
constexpr int maximumOccurrenceSteps = 200000;

QString text(const char* value)
{
    return value ? QString::fromUtf8(value) : QString();
}

std::optional<QString> optionalText(const char* value)
{
    if (!value)
        return std::nullopt;
    return QString::fromUtf8(value);
}

// A libical time as a point in time: zoned and UTC times convert exactly, floating times and
// dates are read in the local time zone.
QDateTime toDateTime(const icaltimetype& time)
{
    if (icaltime_is_null_time(time))
        return {};
    if (time.is_date || (!time.zone && !icaltime_is_utc(time))) {
        const QDate date(time.year, time.month, time.day);
        const QTime clock = time.is_date ? QTime(0, 0) : QTime(time.hour, time.minute, time.second);
        return QDateTime(date, clock, Qt::LocalTime).toUTC();
    }
    const icaltimezone* zone = time.zone ? time.zone : icaltimezone_get_utc_timezone();
    return QDateTime::fromSecsSinceEpoch(icaltime_as_timet_with_zone(time, zone), Qt::UTC);
}

QString occurrenceKey(const QDateTime& originalStart)
{
    return Dates::toIso8601(originalStart);
}

struct Override {
    icalcomponent* component;
    QDateTime recurrenceId;
};

}  // namespace

struct CalendarStore::ParsedFile {
    QString path;
    QString title;
    QDateTime modified;
    icalcomponent* root = nullptr;

    ~ParsedFile()
    {
        if (root)
            icalcomponent_free(root);
    }
};

std::optional<qint64> CalendarEvent::durationMinutes() const
{
    if (!startDate || !endDate)
        return std::nullopt;
    return startDate->secsTo(*endDate) / 60;  // integer division truncates toward zero
}

QString CalendarEvent::durationText() const
{
    const auto minutes = durationMinutes();
    return minutes ? durationTextForMinutes(*minutes) : QString();
}

QString durationTextForMinutes(qint64 minutes)
{
    if (minutes >= 60) {
        if (minutes % 60 == 0)
            return QString::number(minutes / 60) + QStringLiteral("h");
        return QString::number(minutes / 60) + QStringLiteral("h ") + QString::number(minutes % 60) + QStringLiteral("m");
    }
    return QString::number(minutes) + QStringLiteral("m");
}

CalendarStore::CalendarStore(QStringList sources, QObject* parent)
    : QObject(parent)
    , m_sources(std::move(sources))
{
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this](const QString& path) {
        // Editors replace files by renaming; watch the new file under the same name again.
        if (QFileInfo::exists(path) && !m_watcher.files().contains(path))
            m_watcher.addPath(path);
        emit changed();
    });
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString&) {
        watchSources();
        emit changed();
    });
    watchSources();
}

CalendarStore::~CalendarStore()
{
    qDeleteAll(m_cache);
}

QStringList CalendarStore::configuredSources()
{
    return UserDefaults::standard().stringListValue(sourcesKey());
}

int CalendarStore::addConfiguredSources(const QStringList& paths)
{
    QStringList sources = configuredSources();
    int added = 0;
    for (const QString& path : paths) {
        if (path.isEmpty())
            continue;
        const QString absolute = QFileInfo(path).absoluteFilePath();
        if (sources.contains(absolute))
            continue;
        sources.append(absolute);
        ++added;
    }
    if (added > 0)
        UserDefaults::standard().setValue(sourcesKey(), sources);
    return added;
}

void CalendarStore::watchSources()
{
    QStringList paths;
    for (const QString& source : m_sources)
        if (QFileInfo::exists(source))
            paths.append(QFileInfo(source).absoluteFilePath());
    for (const QString& file : calendarFiles())
        paths.append(file);
    paths.removeDuplicates();
    QStringList missing;
    const QStringList watched = m_watcher.files() + m_watcher.directories();
    for (const QString& path : paths)
        if (!watched.contains(path))
            missing.append(path);
    if (!missing.isEmpty())
        m_watcher.addPaths(missing);
}

bool CalendarStore::anyReadable(const QStringList& sources)
{
    for (const QString& source : sources) {
        const QFileInfo info(source);
        if (info.exists() && info.isReadable())
            return true;
    }
    return false;
}

bool CalendarStore::hasOnlyUnreadableSources() const
{
    return !m_sources.isEmpty() && !hasReadableSource();
}

QStringList CalendarStore::calendarFiles() const
{
    QStringList files;
    for (const QString& source : m_sources) {
        const QFileInfo info(source);
        if (info.isDir()) {
            const QDir folder(info.absoluteFilePath());
            for (const QString& name : folder.entryList({QStringLiteral("*.ics")}, QDir::Files | QDir::Readable, QDir::Name))
                files.append(folder.absoluteFilePath(name));
        } else if (info.isFile() && info.isReadable()) {
            files.append(info.absoluteFilePath());
        }
    }
    files.removeDuplicates();
    return files;
}

const CalendarStore::ParsedFile& CalendarStore::parsed(const QString& path)
{
    const QFileInfo info(path);
    auto found = m_cache.find(path);
    if (found != m_cache.end() && found.value()->modified == info.lastModified())
        return *found.value();

    auto* file = new ParsedFile;
    file->path = path;
    file->modified = info.lastModified();
    file->title = info.completeBaseName();
    QFile input(path);
    if (input.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = input.readAll();
        file->root = icalparser_parse_string(bytes.constData());
        if (file->root) {
            if (icalproperty* name = icalcomponent_get_first_property(file->root, ICAL_X_PROPERTY); name) {
                for (; name; name = icalcomponent_get_next_property(file->root, ICAL_X_PROPERTY))
                    if (qstrcmp(icalproperty_get_x_name(name), "X-WR-CALNAME") == 0 && icalproperty_get_x(name))
                        file->title = QString::fromUtf8(icalproperty_get_x(name));
            }
        }
    }
    if (found != m_cache.end()) {
        delete found.value();
        found.value() = file;
    } else {
        m_cache.insert(path, file);
    }
    return *file;
}

void CalendarStore::reset()
{
    qDeleteAll(m_cache);
    m_cache.clear();
    watchSources();
}

QList<CalendarInfo> CalendarStore::calendars()
{
    QList<CalendarInfo> result;
    for (const QString& path : calendarFiles())
        result.append({path, parsed(path).title});
    return result;
}

namespace {

// Copies the descriptive properties of one VEVENT onto an event value.
void readDetails(icalcomponent* component, CalendarEvent& event)
{
    if (icalcomponent_get_first_property(component, ICAL_SUMMARY_PROPERTY))
        event.title = text(icalcomponent_get_summary(component));
    if (icalcomponent_get_first_property(component, ICAL_LOCATION_PROPERTY))
        event.location = text(icalcomponent_get_location(component));
    if (icalcomponent_get_first_property(component, ICAL_DESCRIPTION_PROPERTY))
        event.notes = text(icalcomponent_get_description(component));
    if (icalproperty* url = icalcomponent_get_first_property(component, ICAL_URL_PROPERTY))
        event.url = optionalText(icalproperty_get_url(url));
    QList<CalendarParticipant> attendees;
    for (icalproperty* attendee = icalcomponent_get_first_property(component, ICAL_ATTENDEE_PROPERTY); attendee;
         attendee = icalcomponent_get_next_property(component, ICAL_ATTENDEE_PROPERTY)) {
        CalendarParticipant participant;
        participant.url = text(icalproperty_get_attendee(attendee));
        if (icalparameter* name = icalproperty_get_first_parameter(attendee, ICAL_CN_PARAMETER))
            participant.name = optionalText(icalparameter_get_cn(name));
        attendees.append(participant);
    }
    if (!attendees.isEmpty())
        event.attendees = attendees;
}

// The length of a VEVENT in seconds: DTEND − DTSTART, else DURATION, else none (0).
qint64 lengthSeconds(icalcomponent* component, const QDateTime& start)
{
    const icaltimetype end = icalcomponent_get_dtend(component);
    if (!icaltime_is_null_time(end) && start.isValid())
        return start.secsTo(toDateTime(end));
    return 0;
}

}  // namespace

QList<CalendarEvent> CalendarStore::events(const QDateTime& start, const QDateTime& end,
                                           const std::optional<QStringList>& calendarIdentifiers)
{
    QList<CalendarEvent> result;
    for (const QString& path : calendarFiles()) {
        if (calendarIdentifiers && !calendarIdentifiers->contains(path))
            continue;
        const ParsedFile& file = parsed(path);
        if (!file.root)
            continue;

        // Overridden occurrences, by UID, so the series' own occurrence at that time is skipped.
        QHash<QString, QList<Override>> overrides;
        QList<icalcomponent*> masters;
        for (icalcomponent* component = icalcomponent_get_first_component(file.root, ICAL_VEVENT_COMPONENT); component;
             component = icalcomponent_get_next_component(file.root, ICAL_VEVENT_COMPONENT)) {
            const QString uid = text(icalcomponent_get_uid(component));
            if (icalproperty* recurrence = icalcomponent_get_first_property(component, ICAL_RECURRENCEID_PROPERTY))
                overrides[uid].append({component, toDateTime(icalproperty_get_datetime_with_component(recurrence, component))});
            else
                masters.append(component);
        }

        auto makeEvent = [&](icalcomponent* component, const QDateTime& occurrenceStart, const std::optional<QString>& occurrence,
                             bool recurring) {
            CalendarEvent event;
            const QString uid = text(icalcomponent_get_uid(component));
            event.externalIdentifier = uid.isEmpty() ? std::nullopt : std::optional<QString>(uid);
            event.calendarIdentifier = path;
            event.eventIdentifier = path + QLatin1Char('#') + uid;
            if (occurrence)
                event.eventIdentifier += QLatin1Char('#') + *occurrence;
            const icaltimetype dtstart = icalcomponent_get_dtstart(component);
            event.isAllDay = dtstart.is_date;
            if (occurrenceStart.isValid()) {
                event.startDate = occurrenceStart;
                const qint64 length = lengthSeconds(component, toDateTime(dtstart));
                if (!icaltime_is_null_time(icalcomponent_get_dtend(component)))
                    event.endDate = occurrenceStart.addSecs(length);
                else if (event.isAllDay)
                    event.endDate = occurrenceStart.addDays(1);
            }
            event.hasRecurrenceRules = recurring;
            readDetails(component, event);
            return event;
        };
        auto overlaps = [&](const CalendarEvent& event) {
            if (!event.startDate)
                return false;
            const QDateTime eventEnd = event.endDate && *event.endDate > *event.startDate ? *event.endDate : *event.startDate;
            return *event.startDate < end && (eventEnd > start || *event.startDate >= start);
        };

        for (icalcomponent* master : masters) {
            const QString uid = text(icalcomponent_get_uid(master));
            icalproperty* rule = icalcomponent_get_first_property(master, ICAL_RRULE_PROPERTY);
            const icaltimetype dtstart = icalcomponent_get_dtstart(master);
            if (!rule) {
                CalendarEvent event = makeEvent(master, toDateTime(dtstart), std::nullopt, false);
                if (overlaps(event))
                    result.append(event);
                continue;
            }

            QSet<qint64> excluded;
            for (icalproperty* exdate = icalcomponent_get_first_property(master, ICAL_EXDATE_PROPERTY); exdate;
                 exdate = icalcomponent_get_next_property(master, ICAL_EXDATE_PROPERTY)) {
                icaltimetype time = icalproperty_get_datetime_with_component(exdate, master);
                if (!time.zone && !icaltime_is_utc(time) && !time.is_date && dtstart.zone)
                    time.zone = dtstart.zone;
                excluded.insert(toDateTime(time).toSecsSinceEpoch());
            }
            QSet<qint64> overridden;
            for (const Override& item : overrides.value(uid))
                overridden.insert(item.recurrenceId.toSecsSinceEpoch());

            const qint64 length = qMax<qint64>(0, lengthSeconds(master, toDateTime(dtstart)));
            icalrecur_iterator* iterator = icalrecur_iterator_new(icalproperty_get_rrule(rule), dtstart);
            if (!iterator)
                continue;
            for (int step = 0; step < maximumOccurrenceSteps; ++step) {
                const icaltimetype next = icalrecur_iterator_next(iterator);
                if (icaltime_is_null_time(next))
                    break;
                const QDateTime occurrenceStart = toDateTime(next);
                if (occurrenceStart >= end)
                    break;
                if (occurrenceStart.addSecs(length) < start && occurrenceStart < start)
                    continue;
                const qint64 seconds = occurrenceStart.toSecsSinceEpoch();
                if (excluded.contains(seconds) || overridden.contains(seconds))
                    continue;
                CalendarEvent event = makeEvent(master, occurrenceStart, occurrenceKey(occurrenceStart), true);
                if (overlaps(event))
                    result.append(event);
            }
            icalrecur_iterator_free(iterator);
        }

        // Overridden occurrences at their own (possibly moved) times; an override whose series
        // has a rule belongs to that series.
        for (auto it = overrides.cbegin(); it != overrides.cend(); ++it) {
            for (const Override& item : it.value()) {
                if (icalcomponent_get_status(item.component) == ICAL_STATUS_CANCELLED)
                    continue;
                CalendarEvent event = makeEvent(item.component, toDateTime(icalcomponent_get_dtstart(item.component)),
                                                occurrenceKey(item.recurrenceId), true);
                if (overlaps(event))
                    result.append(event);
            }
        }
    }
    return result;
}

std::optional<CalendarEvent> CalendarStore::event(const QString& identifier)
{
    if (identifier.isEmpty())
        return std::nullopt;
    const qsizetype hash = identifier.indexOf(QLatin1Char('#'));
    if (hash < 0)
        return std::nullopt;
    const QString calendar = identifier.left(hash);
    const QString rest = identifier.mid(hash + 1);
    const qsizetype second = rest.indexOf(QLatin1Char('#'));
    const QString uid = second < 0 ? rest : rest.left(second);
    const std::optional<QDateTime> occurrence = second < 0 ? std::nullopt : Dates::fromIso8601(rest.mid(second + 1));

    // Occurrences are expanded over a window around the one asked for, or over the series' whole
    // span from its start when no occurrence is named.
    const QDateTime from = occurrence ? occurrence->addDays(-370) : QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    const QDateTime to = occurrence ? occurrence->addDays(370) : Dates::now().addYears(2);
    std::optional<CalendarEvent> first;
    for (const CalendarEvent& event : events(from, to, QStringList{calendar})) {
        if (event.eventIdentifier == identifier)
            return event;
        if (!occurrence && event.externalIdentifier.value_or(QString()) == uid
            && (!first || (event.startDate && first->startDate && *event.startDate < *first->startDate)))
            first = event;
    }
    return first;
}

}  // namespace tanvo
