#include "integrations/CalendarStore.h"

#include "integrations/IcsParser.h"
#include "integrations/CalendarFileReader.h"
#include "platform/Dates.h"
#include "platform/Log.h"
#include "platform/MemoryRelease.h"
#include "platform/RegularFile.h"
#include "platform/UserDefaults.h"
#include "platform/WorkerPool.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <libical/ical.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace tanvo {

namespace {

// Occurrences walked per series and query: a rule with COUNT is walked from its start, and
// even an endless one must end.
constexpr int maximumOccurrenceSteps = 200000;
const QString component = QStringLiteral("CalendarStore");
// A file from which size on its parse's memory is handed back to the system once it is freed
// (walking every heap costs milliseconds, too much for each of a folder of small files).
constexpr qsizetype largeFileBytes = qsizetype(4) << 20;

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

// `seconds` since 1970 as a time on `zone`'s clock, marked with that zone (libical's own
// conversion gives the fields of the zone's clock but marks them as UTC, which a rule's iterator
// then reads hours off).
icaltimetype timeInZone(qint64 seconds, const icaltimezone* zone)
{
    icaltimetype time = icaltime_from_timet_with_zone(time_t(seconds), 0, zone);
    time.zone = zone;
    return time;
}

// `when` as a libical time of the kind `like` is (a date, a zoned or UTC time, a floating time
// read in the local time zone).
icaltimetype icalTimeLike(const QDateTime& when, const icaltimetype& like)
{
    if (like.is_date || (!like.zone && !icaltime_is_utc(like))) {
        const QDateTime local = when.toLocalTime();
        icaltimetype time = like.is_date ? icaltime_null_date() : icaltime_null_time();
        time.year = local.date().year();
        time.month = local.date().month();
        time.day = local.date().day();
        if (!like.is_date) {
            time.hour = local.time().hour();
            time.minute = local.time().minute();
            time.second = local.time().second();
        }
        return time;
    }
    return timeInZone(when.toSecsSinceEpoch(), like.zone ? like.zone : icaltimezone_get_utc_timezone());
}

QString occurrenceKey(const QDateTime& originalStart)
{
    return Dates::toIso8601(originalStart);
}

struct Override {
    icalcomponent* component;
    QDateTime recurrenceId;
    bool thisAndFuture = false;  // RANGE=THISANDFUTURE: this and every later occurrence
    bool hasMaster = false;      // a VEVENT of the file without RECURRENCE-ID has its UID
};

// What identifies one version of a file on disk: its inode (editors replace files by renaming),
// its size and its modification time to the nanosecond. A file rewritten in place can be read
// while it is being written: its time is set as the write starts, so a read of half of it
// carries the final time, and only the size (or a later write) tells it from the whole file.
struct FileStamp {
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;

    static FileStamp of(const QString& path)
    {
        struct stat info {};
        if (::stat(QFile::encodeName(path).constData(), &info) != 0)
            return {};
        return {quint64(info.st_ino), qint64(info.st_size), qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
    }
};

// A time of an event kept without the file it came from: a zoned or UTC time as the point it
// names (its zone, perhaps one of the file's VTIMEZONEs, is read once), a date or a floating time
// as its fields, read in the local time zone whenever it is asked for, as libical's own times are.
struct Moment {
    enum class Kind : quint8 { none, fixed, floating, date };
    qint64 fixedSeconds = 0;  // since 1970, for `fixed`
    qint16 year = 0;
    qint8 month = 0;
    qint8 day = 0;
    qint8 hour = 0;
    qint8 minute = 0;
    qint8 second = 0;
    Kind kind = Kind::none;

    static Moment of(const icaltimetype& time);
    // As toDateTime() gives the libical time it was made of.
    QDateTime toDateTime() const;
};
static_assert(sizeof(Moment) == 16);

// A VEVENT without RRULE, RDATE or RECURRENCE-ID, reduced to what its one event needs. Its
// texts lie in the file's `texts` from `textsOffset` on (see packDetails).
struct SingleEvent {
    Moment start;
    Moment end;  // libical's end: DTEND, else DTSTART and the DURATION
    qsizetype textsOffset = 0;
    qint32 durationSeconds = 0;  // the DURATION property, when `hasDuration`
    qint32 lengthDays = 1;       // for an all-day event
    bool hasDuration = false;
    bool isAllDay = false;
};

// One VEVENT that is no override, in the order of the file: a single event, or a series (its own
// copy of the VEVENT, under `ParsedFile::series`).
struct Master {
    icalcomponent* series = nullptr;
    SingleEvent single;
};

// A VEVENT with a RECURRENCE-ID, kept as its own copy under `ParsedFile::series`.
struct StoredOverride {
    icalcomponent* component = nullptr;
    QString uid;
    // Whether any VEVENT of the file without RECURRENCE-ID has this UID.
    bool hasMaster = false;
};

// One version of a calendar file as the queries need it. libical's tree of a large file holds
// kilobytes per event; once read, every single event is reduced to a record and its texts, and
// only series and overrides stay libical components (their expansion needs the rules), in a
// tree of their own with copies of the VTIMEZONEs above them in the file, so their TZIDs name the
// same zones. Single events are reduced while the file is read, so its tree holds only the rest;
// the text and that tree are freed as soon as this is made.
struct ParsedFile {
    QString path;
    QString title;
    // The digest of the text read, and what the read and the parse left out: a later version of
    // the file with the same text is this one again (a client that rewrites an unchanged
    // calendar in place).
    QByteArray textDigest;
    QStringList readNotices;
    QStringList notices;
    std::vector<Master> masters;
    QList<StoredOverride> overrides;
    QByteArray texts;
    icalcomponent* series = nullptr;
    // libical walks a component with an iterator kept inside it: one thread at a time expands
    // the file.
    mutable QMutex mutex;

    bool hasEvents() const { return !masters.empty() || !overrides.isEmpty(); }

    ~ParsedFile()
    {
        if (series)
            icalcomponent_free(series);
    }
};

// What a read took of the VEVENTs of each component holding them, by its place
// (IcsParser::componentPlaces), in the order of the file: each a single event reduced as it was
// read (its texts already in the file's `texts`), or none for one left in the tree.
using TakenEvents = std::map<qsizetype, std::vector<std::optional<SingleEvent>>>;

// Whether a VEVENT is a single event (no RRULE, RDATE or RECURRENCE-ID).
bool isSingle(icalcomponent* component);

// A single event reduced to its record, its texts packed onto `texts`.
SingleEvent reduced(icalcomponent* component, QByteArray& texts);

// Fills `file`'s events from a parse of it and what the read took; `root` stays the caller's.
// False, with `file`'s events left part-filled, when the tree does not hold the events the read
// left in it.
bool keepEvents(ParsedFile& file, icalcomponent* root, const TakenEvents& taken);

// Empties what keepEvents() filled.
void dropEvents(ParsedFile& file);

// `cuts` gets a line in the user's words for every series that had to be cut short.
QList<CalendarEvent> expandEvents(const ParsedFile& file, const QDateTime& start, const QDateTime& end, QStringList& cuts);

}  // namespace

// The parsed files, shared by the store and the workers that expand them. The lock guards the
// tables only: a file is read and parsed without it (a slow disk or a large file holds up no
// query of another file), and expanded under the file's own lock. Queries that find the same
// version of a file being read wait for that read instead of reading it too: at start-up the
// dashboard, the week card, the reminders and the sync each asked for a calendar of 100,000
// events at once, and four parses of it side by side held some two gigabytes.
struct CalendarStore::Cache {
    QMutex mutex;
    // The last read of each file, and the version of the file on disk it stands for.
    struct Kept {
        std::shared_ptr<const ParsedFile> file;
        FileStamp stamp;
        // False when the file changed while it was read: `file` is then the last whole read (or,
        // with none, the part read), used until the file is read again by the next query.
        bool settled = true;
        // The last read of the file that was not changed meanwhile: `file` when settled.
        std::shared_ptr<const ParsedFile> whole;
    };
    QHash<QString, Kept> files;
    // The reads under way, by path: the version read and the parse the waiting queries get (null
    // when the read ended without one; each of them then reads the file itself).
    struct Reading {
        FileStamp stamp;
        std::promise<std::shared_ptr<const ParsedFile>> done;
        std::shared_future<std::shared_ptr<const ParsedFile>> result = done.get_future().share();
    };
    QHash<QString, std::shared_ptr<Reading>> reading;

    // The file, read and parsed again when it changed on disk.
    std::shared_ptr<const ParsedFile> parsed(const QString& path);
    // The last read of the file that it was not written during, if any.
    std::shared_ptr<const ParsedFile> lastWholeRead(const QString& path);
    // Whether `file` is the file's last read and it was not written during it.
    bool isSettled(const QString& path, const std::shared_ptr<const ParsedFile>& file);
    // Keeps a read of the file's version `stamp`.
    void keep(const QString& path, const std::shared_ptr<const ParsedFile>& file, const FileStamp& stamp, bool settled);
    // Reads and parses the file's version `before`, then hands the parse to the queries waiting
    // on `mine` (none without it).
    std::shared_ptr<const ParsedFile> read(const QString& path, const QFileInfo& info, const FileStamp& before,
                                           std::shared_ptr<Reading> mine);

    // What the last read of each file left out, and the series cut short in the queries since
    // (kept until the file is read again, so the status does not come and go with the days
    // each query asks for), under a lock of their own (a read holds the other one for long).
    // `onNoticesChanged` runs on the reading thread.
    QMutex noticesMutex;
    QHash<QString, QStringList> notices;
    QHash<QString, QStringList> seriesNotices;
    // What the last listing of the sources left out (a missing source, an entry that is no
    // regular file).
    QStringList sourceNotices;
    std::function<void()> onNoticesChanged;
    void setSourceNotices(const QStringList& notices);
    // Replaces the file's notices, its series' ones too.
    void setNotices(const QString& path, const QStringList& fileNotices);
    void addSeriesNotices(const QString& path, const QStringList& cuts);

    // Whether a query's cuts of a series are told in the notices: a lookup of one event reads
    // years of a series without anyone seeing them.
    enum class Cuts { told, untold };
    QList<CalendarEvent> events(const QStringList& paths, const QDateTime& start, const QDateTime& end,
                                const std::optional<QStringList>& calendarIdentifiers, Cuts cuts = Cuts::told);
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
    , m_cache(std::make_shared<Cache>())
{
    // Files are read on workers too: the change is announced on this object's thread.
    QPointer<CalendarStore> self(this);
    m_cache->onNoticesChanged = [self] {
        QMetaObject::invokeMethod(qApp, [self] {
            if (self)
                emit self->readNoticesChanged();
        }, Qt::QueuedConnection);
    };
    m_checks = std::make_unique<QThreadPool>();
    m_checks->setMaxThreadCount(1);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this](const QString& path) {
        // Editors replace files by renaming; watch the new file under the same name again.
        if (QFileInfo::exists(path) && !m_watcher.files().contains(path))
            m_watcher.addPath(path);
        noticeWrite(path);
    });
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString&) {
        watchSources();
        emit changed();
    });
    watchSources();
}

CalendarStore::~CalendarStore() = default;

void CalendarStore::noticeWrite(const QString& path)
{
    // A writer's notices come while it writes, one for each part written: the file is read once
    // it has been quiet for a moment, so that the read does not meet half of it, and a second
    // after the first notice at the latest however often it is written.
    constexpr qint64 quietMs = 100;
    constexpr qint64 longestWaitMs = 1000;
    const qint64 now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    QTimer*& timer = m_quietTimers[path];
    if (!timer) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, path] {
            m_firstNotices.remove(path);
            checkWrittenFile(path);
        });
    }
    const auto first = m_firstNotices.constFind(path);
    const qint64 waited = first == m_firstNotices.constEnd() ? 0 : now - first.value();
    if (first == m_firstNotices.constEnd())
        m_firstNotices.insert(path, now);
    timer->start(int(std::clamp(longestWaitMs - waited, qint64(0), quietMs)));
}

void CalendarStore::checkWrittenFile(const QString& path)
{
    if (m_checking.contains(path)) {
        m_checkAgain.insert(path);
        return;
    }
    m_checking.insert(path);
    // The read the queries would make next, made now: when it gives back the last whole read
    // (the same text), nothing changed; otherwise the queries find it read. A read the file was
    // written during announces nothing: that write's own notice reads the file again.
    const std::shared_ptr<Cache> cache = m_cache;
    const std::weak_ptr<const ParsedFile> before = cache->lastWholeRead(path);
    QFuture<bool> reading = QtConcurrent::run(m_checks.get(), [cache, path, before] {
        const std::shared_ptr<const ParsedFile> now = cache->parsed(path);
        if (!cache->isSettled(path, now))
            return false;
        const bool isSame = !before.owner_before(now) && !now.owner_before(before);
        if (isSame)
            Log::write(u"📅", component, QFileInfo(path).fileName() + QStringLiteral(" was written again with the same text: no change"));
        return !isSame;
    });
    reading.then(this, [this, path](bool isChange) {
        m_checking.remove(path);
        if (isChange)
            emit changed();
        if (m_checkAgain.remove(path))
            checkWrittenFile(path);
    });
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

CalendarStore::Listing CalendarStore::listSources(const QStringList& sources)
{
    // Why an entry that is no regular file is left out; only such an entry is opened here, and
    // asked what it is before anything would wait on it.
    const auto refusal = [](const QString& path) {
        RegularFile::Failure failure{RegularFile::Refusal::notRegular, QStringLiteral("it is not a regular file")};
        RegularFile::open(path, CalendarFileReader::maximumReadBytes, &failure);
        return failure.description;
    };
    Listing listing;
    for (const QString& source : sources) {
        const QFileInfo info(source);
        if (info.isDir()) {
            if (!info.isReadable()) {
                listing.notices.append(CalendarFileReader::unreadNotice(source, QStringLiteral("it cannot be read (Permission denied)")));
                continue;
            }
            // Every entry by that name, links to nothing and special files too (a listing of
            // files alone follows links, and a link to a named pipe counts as one): an entry that
            // is no regular file (after its links) is named, not read.
            const QDir folder(info.absoluteFilePath());
            for (const QFileInfo& entry : folder.entryInfoList({QStringLiteral("*.ics")}, QDir::Files | QDir::System, QDir::Name)) {
                if (entry.isFile())
                    listing.files.append(entry.absoluteFilePath());
                else
                    listing.notices.append(CalendarFileReader::unreadNotice(entry.fileName(), refusal(entry.absoluteFilePath())));
            }
            continue;
        }
        if (info.isFile())
            listing.files.append(info.absoluteFilePath());
        else
            listing.notices.append(CalendarFileReader::unreadNotice(source, refusal(source)));
    }
    listing.files.removeDuplicates();
    return listing;
}

QStringList CalendarStore::calendarFiles() const
{
    return listSources(m_sources).files;
}

namespace {

std::function<void(const QString&)> afterTextRead;

}  // namespace

void CalendarStore::setAfterTextReadForTesting(std::function<void(const QString& path)> hook)
{
    afterTextRead = std::move(hook);
}

std::shared_ptr<const ParsedFile> CalendarStore::Cache::parsed(const QString& path)
{
    const QFileInfo info(path);
    const FileStamp before = FileStamp::of(path);
    std::shared_ptr<Reading> mine;
    std::shared_future<std::shared_ptr<const ParsedFile>> another;
    {
        QMutexLocker lock(&mutex);
        const auto found = files.constFind(path);
        if (found != files.constEnd() && found->settled && found->stamp == before)
            return found->file;
        const auto running = reading.constFind(path);
        if (running != reading.constEnd() && running.value()->stamp == before) {
            another = running.value()->result;
        } else {
            mine = std::make_shared<Reading>();
            mine->stamp = before;
            reading.insert(path, mine);
        }
    }
    if (another.valid()) {
        if (std::shared_ptr<const ParsedFile> shared = another.get())
            return shared;
        return read(path, info, before, nullptr);
    }
    return read(path, info, before, std::move(mine));
}

std::shared_ptr<const ParsedFile> CalendarStore::Cache::lastWholeRead(const QString& path)
{
    QMutexLocker lock(&mutex);
    return files.value(path).whole;
}

bool CalendarStore::Cache::isSettled(const QString& path, const std::shared_ptr<const ParsedFile>& file)
{
    QMutexLocker lock(&mutex);
    const auto found = files.constFind(path);
    return found != files.constEnd() && found->file == file && found->settled;
}

void CalendarStore::Cache::keep(const QString& path, const std::shared_ptr<const ParsedFile>& file, const FileStamp& stamp, bool settled)
{
    QMutexLocker lock(&mutex);
    Kept& kept = files[path];
    kept.file = file;
    kept.stamp = stamp;
    kept.settled = settled;
    // A read the file was written during (half of a rewrite) is no text to compare with.
    if (settled)
        kept.whole = file;
}

std::shared_ptr<const ParsedFile> CalendarStore::Cache::read(const QString& path, const QFileInfo& info, const FileStamp& before,
                                                             std::shared_ptr<Reading> mine)
{
    // The queries waiting for this read get its parse, or null should it end without one.
    std::shared_ptr<const ParsedFile> given;
    const auto handOver = qScopeGuard([&] {
        if (!mine)
            return;
        {
            QMutexLocker lock(&mutex);
            const auto running = reading.constFind(path);
            if (running != reading.constEnd() && running.value() == mine)
                reading.erase(running);
        }
        mine->done.set_value(given);
    });

    // Bounded: a line of a hundred megabytes would keep libical busy for minutes; and only a
    // regular file is opened, so no read waits on a pipe or runs on without end.
    CalendarFileText bounded = CalendarFileReader::read(path, info.fileName());
    if (afterTextRead)
        afterTextRead(path);
    // A file written while it was read (a calendar client rewriting it in place) may have given
    // only its start: the next query reads it again instead of keeping half of it.
    const bool settled = FileStamp::of(path) == before;
    // Some part of a file being written is no version of it: a sync would import the part read
    // (with its last event perhaps cut short) until the next one. Where a whole read of the file
    // is kept, the queries get that one and nothing is parsed; the read is not kept, so the next
    // query reads the file again, and the write's own notice has it read once it is quiet.
    if (!settled) {
        if (std::shared_ptr<const ParsedFile> whole = lastWholeRead(path)) {
            bounded = {};
            keep(path, whole, before, false);
            given = whole;
            return whole;
        }
    }
    // A file written again with the text the last whole read had (a client that rewrites an
    // unchanged calendar in place, every few seconds) is not parsed again.
    const QByteArray digest =
        bounded.wasOpened ? QCryptographicHash::hash(bounded.text, QCryptographicHash::Blake2b_256) : QByteArray();
    std::shared_ptr<const ParsedFile> same;
    if (!digest.isEmpty()) {
        QMutexLocker lock(&mutex);
        const auto found = files.constFind(path);
        if (found != files.constEnd() && found->whole && found->whole->textDigest == digest
            && found->whole->readNotices == bounded.notices)
            same = found->whole;
    }
    if (same) {
        bounded = {};
        for (const QString& notice : same->notices)
            Log::write(u"⚠️", component, notice);
        setNotices(path, same->notices);
        keep(path, same, before, settled);
        given = same;
        return same;
    }
    auto file = std::make_shared<ParsedFile>();
    file->path = path;
    file->title = info.completeBaseName();
    file->textDigest = digest;
    file->readNotices = bounded.notices;
    QStringList fileNotices = bounded.notices;
    // The C library keeps a large tree's memory once it is freed: handed back to the system, it
    // is not left resident beside the events kept.
    const bool isLarge = bounded.text.size() >= largeFileBytes;
    if (bounded.wasOpened) {
        icalcomponent* root = nullptr;
        {
            // The text goes as soon as it is parsed. Single events are reduced as they are read,
            // so that the tree never holds them all: for 100,000 events it held some 350 MB.
            const QByteArray bytes = std::exchange(bounded.text, {});
            TakenEvents taken;
            const IcsParser::TakeEvent take = [&taken, &file](icalcomponent* event, qsizetype holder) {
                std::vector<std::optional<SingleEvent>>& events = taken[holder];
                if (!isSingle(event) || icalcomponent_get_first_component(event, ICAL_VEVENT_COMPONENT)) {
                    events.emplace_back();
                    return false;
                }
                events.emplace_back(reduced(event, file->texts));
                return true;
            };
            IcsParser::StreamedParse streamed = IcsParser::parse(bytes, take);
            root = streamed.root;
            // Where what was read on the way may differ from the whole tree (a zone defined
            // after the events that name it), the file is read again as a whole.
            if (!streamed.isExact || (root && !keepEvents(*file, root, taken))) {
                if (root)
                    icalcomponent_free(root);
                dropEvents(*file);
                root = IcsParser::parse(bytes);
                if (root)
                    keepEvents(*file, root, {});
            }
        }
        const auto freeTree = qScopeGuard([root] {
            if (root)
                icalcomponent_free(root);
        });
        // A calendar that shows nothing says why.
        if (!root)
            fileNotices.append(QStringLiteral("%1: holds no calendar data (no BEGIN:VCALENDAR or BEGIN:VEVENT), so it gives no events.")
                                   .arg(info.fileName()));
        else if (!file->hasEvents())
            fileNotices.append(QStringLiteral("%1: holds no events.").arg(info.fileName()));
        // The first calendar that names itself names the file.
        bool named = false;
        for (icalcomponent* calendar : IcsParser::calendars(root)) {
            for (icalproperty* name = icalcomponent_get_first_property(calendar, ICAL_X_PROPERTY); name && !named;
                 name = icalcomponent_get_next_property(calendar, ICAL_X_PROPERTY))
                if (qstrcmp(icalproperty_get_x_name(name), "X-WR-CALNAME") == 0 && icalproperty_get_x(name)) {
                    file->title = QString::fromUtf8(icalproperty_get_x(name));
                    named = true;
                }
        }
    }
    if (isLarge)
        MemoryRelease::returnFreedMemory();
    file->notices = fileNotices;
    for (const QString& notice : fileNotices)
        Log::write(u"⚠️", component, notice);
    setNotices(path, fileNotices);
    keep(path, file, before, settled);
    given = file;
    return file;
}

void CalendarStore::Cache::setSourceNotices(const QStringList& listed)
{
    QStringList added;
    {
        QMutexLocker lock(&noticesMutex);
        if (sourceNotices == listed)
            return;
        for (const QString& notice : listed)
            if (!sourceNotices.contains(notice))
                added.append(notice);
        sourceNotices = listed;
    }
    // Each source left out is logged once, when the listing first leaves it out (the sources are
    // listed again at every query).
    for (const QString& notice : added)
        Log::write(u"⚠️", component, notice);
    if (onNoticesChanged)
        onNoticesChanged();
}

void CalendarStore::Cache::setNotices(const QString& path, const QStringList& fileNotices)
{
    {
        QMutexLocker lock(&noticesMutex);
        const bool hadSeriesNotices = seriesNotices.remove(path) > 0;
        if (notices.value(path) == fileNotices && !hadSeriesNotices)
            return;
        if (fileNotices.isEmpty())
            notices.remove(path);
        else
            notices.insert(path, fileNotices);
    }
    if (onNoticesChanged)
        onNoticesChanged();
}

void CalendarStore::Cache::addSeriesNotices(const QString& path, const QStringList& cuts)
{
    {
        QMutexLocker lock(&noticesMutex);
        QStringList& known = seriesNotices[path];
        const qsizetype before = known.size();
        for (const QString& cut : cuts)
            if (!known.contains(cut))
                known.append(cut);
        if (known.size() == before)
            return;
    }
    if (onNoticesChanged)
        onNoticesChanged();
}

QStringList CalendarStore::readNotices() const
{
    const Listing listing = listSources(m_sources);
    QStringList result = listing.notices;
    QMutexLocker lock(&m_cache->noticesMutex);
    for (const QString& path : listing.files)
        result.append(m_cache->notices.value(path) + m_cache->seriesNotices.value(path));
    return result;
}

void CalendarStore::reset()
{
    {
        QMutexLocker lock(&m_cache->mutex);
        m_cache->files.clear();
    }
    watchSources();
}

QList<CalendarInfo> CalendarStore::calendars()
{
    QList<CalendarInfo> result;
    const Listing listing = listSources(m_sources);
    m_cache->setSourceNotices(listing.notices);
    for (const QString& path : listing.files)
        result.append({path, m_cache->parsed(path)->title});
    return result;
}

namespace {

// An event's identifiers: its calendar's, "#" and its UID, and "#" and the occurrence's key for an
// occurrence of a series; the UID alone is the external one.
void identify(CalendarEvent& event, const QString& path, const QString& uid, const std::optional<QString>& occurrence)
{
    event.externalIdentifier = uid.isEmpty() ? std::nullopt : std::optional<QString>(uid);
    event.calendarIdentifier = path;
    event.eventIdentifier = path + QLatin1Char('#') + uid;
    if (occurrence)
        event.eventIdentifier += QLatin1Char('#') + *occurrence;
}

// The end of an all-day event of `days` days from `start`: midnight of the local day it ends on.
QDateTime allDayEnd(const QDateTime& start, qint64 days)
{
    return QDateTime(start.toLocalTime().date().addDays(days), QTime(0, 0), Qt::LocalTime).toUTC();
}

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

// The length of a timed VEVENT in seconds: DTEND − DTSTART, else its DURATION (also when a
// DTEND is there but libical could not read it), else none.
std::optional<qint64> lengthSeconds(icalcomponent* component)
{
    const QDateTime start = toDateTime(icalcomponent_get_dtstart(component));
    const icaltimetype end = icalcomponent_get_dtend(component);
    if (!icaltime_is_null_time(end) && start.isValid())
        return start.secsTo(toDateTime(end));
    if (icalproperty* duration = icalcomponent_get_first_property(component, ICAL_DURATION_PROPERTY)) {
        const icaldurationtype value = icalproperty_get_duration(duration);
        if (!icaldurationtype_is_bad_duration(value))
            return icaldurationtype_as_int(value);
    }
    return std::nullopt;
}

// The length of an all-day VEVENT in days: from DTSTART's date to DTEND's, else its DURATION's
// whole days, else one day. Kept in days, so an all-day event on a daylight-saving change
// still ends at midnight.
qint64 lengthDays(icalcomponent* component)
{
    const icaltimetype dtstart = icalcomponent_get_dtstart(component);
    const QDate first(dtstart.year, dtstart.month, dtstart.day);
    const icaltimetype end = icalcomponent_get_dtend(component);
    if (!icaltime_is_null_time(end))
        return qMax<qint64>(0, first.daysTo(QDate(end.year, end.month, end.day)));
    if (icalproperty* duration = icalcomponent_get_first_property(component, ICAL_DURATION_PROPERTY)) {
        const icaldurationtype value = icalproperty_get_duration(duration);
        if (!icaldurationtype_is_bad_duration(value))
            return qMax<qint64>(0, icaldurationtype_as_int(value) / 86400);
    }
    return 1;
}

// A time of a property with a TZID parameter that libical left without its zone (RDATE): the
// zone from the file's VTIMEZONE of that name, else libical's built-in one, else `fallback`'s.
icaltimetype withZoneOf(icaltimetype time, icalproperty* property, icalcomponent* component, const icaltimetype& fallback)
{
    if (time.is_date || time.zone || icaltime_is_utc(time))
        return time;
    icalparameter* tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
    if (!tzid)
        return time;
    const char* name = icalparameter_get_tzid(tzid);
    icaltimezone* zone = nullptr;
    for (icalcomponent* holder = component; holder && !zone; holder = icalcomponent_get_parent(holder))
        zone = icalcomponent_get_timezone(holder, name);
    if (!zone && name)
        zone = icaltimezone_get_builtin_timezone(name);
    time.zone = zone ? zone : fallback.zone;
    return time;
}

Moment Moment::of(const icaltimetype& time)
{
    Moment moment;
    if (icaltime_is_null_time(time))
        return moment;
    if (time.is_date || (!time.zone && !icaltime_is_utc(time))) {
        moment.kind = time.is_date ? Kind::date : Kind::floating;
        moment.year = qint16(time.year);
        moment.month = qint8(time.month);
        moment.day = qint8(time.day);
        moment.hour = qint8(time.hour);
        moment.minute = qint8(time.minute);
        moment.second = qint8(time.second);
        return moment;
    }
    moment.kind = Kind::fixed;
    moment.fixedSeconds = tanvo::toDateTime(time).toSecsSinceEpoch();
    return moment;
}

QDateTime Moment::toDateTime() const
{
    switch (kind) {
    case Kind::none: return {};
    case Kind::fixed: return QDateTime::fromSecsSinceEpoch(fixedSeconds, Qt::UTC);
    case Kind::floating:
        return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime).toUTC();
    case Kind::date: return QDateTime(QDate(year, month, day), QTime(0, 0), Qt::LocalTime).toUTC();
    }
    return {};
}

// A single event's texts, one after another: each a length (0: absent, 1: present without a
// value, n + 2: n bytes of UTF-8 follow, the length itself in 7-bit groups): the UID, SUMMARY,
// LOCATION, DESCRIPTION and URL, the number of attendees, then each attendee's address and CN.
void packLength(QByteArray& texts, quint64 length)
{
    do {
        const char group = char(length & 0x7f);
        length >>= 7;
        texts.append(length ? char(group | 0x80) : group);
    } while (length);
}

void packText(QByteArray& texts, bool isPresent, const char* value)
{
    if (!isPresent) {
        packLength(texts, 0);
    } else if (!value) {
        packLength(texts, 1);
    } else {
        const qsizetype length = qsizetype(std::strlen(value));
        packLength(texts, quint64(length) + 2);
        texts.append(value, length);
    }
}

quint64 unpackLength(const char*& cursor)
{
    quint64 length = 0;
    for (int shift = 0;; shift += 7) {
        const auto group = quint8(*cursor++);
        length |= quint64(group & 0x7f) << shift;
        if (!(group & 0x80))
            return length;
    }
}

std::optional<QString> unpackText(const char*& cursor)
{
    const quint64 length = unpackLength(cursor);
    if (length == 0)
        return std::nullopt;
    if (length == 1)
        return QString();
    const QString value = QString::fromUtf8(cursor, qsizetype(length - 2));
    cursor += length - 2;
    return value;
}

// What readDetails() reads, packed onto `texts` after the UID.
void packDetails(icalcomponent* component, QByteArray& texts)
{
    packText(texts, true, icalcomponent_get_uid(component));
    packText(texts, icalcomponent_get_first_property(component, ICAL_SUMMARY_PROPERTY), icalcomponent_get_summary(component));
    packText(texts, icalcomponent_get_first_property(component, ICAL_LOCATION_PROPERTY), icalcomponent_get_location(component));
    packText(texts, icalcomponent_get_first_property(component, ICAL_DESCRIPTION_PROPERTY), icalcomponent_get_description(component));
    icalproperty* url = icalcomponent_get_first_property(component, ICAL_URL_PROPERTY);
    const char* address = url ? icalproperty_get_url(url) : nullptr;
    packText(texts, address, address);
    QList<icalproperty*> attendees;
    for (icalproperty* attendee = icalcomponent_get_first_property(component, ICAL_ATTENDEE_PROPERTY); attendee;
         attendee = icalcomponent_get_next_property(component, ICAL_ATTENDEE_PROPERTY))
        attendees.append(attendee);
    packLength(texts, quint64(attendees.size()));
    for (icalproperty* attendee : attendees) {
        packText(texts, true, icalproperty_get_attendee(attendee));
        icalparameter* name = icalproperty_get_first_parameter(attendee, ICAL_CN_PARAMETER);
        const char* cn = name ? icalparameter_get_cn(name) : nullptr;
        packText(texts, cn, cn);
    }
}

// The UID and the details packDetails() packed from `cursor` on, onto `event`.
QString unpackDetails(const char* cursor, CalendarEvent& event)
{
    const QString uid = unpackText(cursor).value_or(QString());
    event.title = unpackText(cursor);
    event.location = unpackText(cursor);
    event.notes = unpackText(cursor);
    event.url = unpackText(cursor);
    const quint64 count = unpackLength(cursor);
    if (count > 0) {
        QList<CalendarParticipant> attendees;
        attendees.reserve(qsizetype(count));
        for (quint64 i = 0; i < count; ++i) {
            CalendarParticipant participant;
            participant.url = unpackText(cursor).value_or(QString());
            participant.name = unpackText(cursor);
            attendees.append(participant);
        }
        event.attendees = attendees;
    }
    return uid;
}

// A copy of `original`'s place in the tree for the series kept of it: a component of the same
// kind under the copy of its parent, holding copies of its VTIMEZONEs. Made once per component,
// top down (no recursion, however deeply calendars nest).
icalcomponent* keptHolder(icalcomponent* original, QHash<icalcomponent*, icalcomponent*>& copies, icalcomponent*& keptRoot)
{
    QList<icalcomponent*> missing;
    for (icalcomponent* level = original; level && !copies.contains(level); level = icalcomponent_get_parent(level))
        missing.prepend(level);
    for (icalcomponent* level : missing) {
        icalcomponent_kind kind = icalcomponent_isa(level);
        if (kind == ICAL_NO_COMPONENT)
            kind = ICAL_X_COMPONENT;
        icalcomponent* copy = icalcomponent_new(kind);
        for (icalcomponent* zone = icalcomponent_get_first_component(level, ICAL_VTIMEZONE_COMPONENT); zone;
             zone = icalcomponent_get_next_component(level, ICAL_VTIMEZONE_COMPONENT))
            icalcomponent_add_component(copy, icalcomponent_new_clone(zone));
        if (icalcomponent* parent = icalcomponent_get_parent(level))
            icalcomponent_add_component(copies.value(parent), copy);
        else
            keptRoot = copy;
        copies.insert(level, copy);
    }
    return copies.value(original);
}

bool isSingle(icalcomponent* component)
{
    return !icalcomponent_get_first_property(component, ICAL_RECURRENCEID_PROPERTY)
           && !icalcomponent_get_first_property(component, ICAL_RRULE_PROPERTY)
           && !icalcomponent_get_first_property(component, ICAL_RDATE_PROPERTY);
}

SingleEvent reduced(icalcomponent* component, QByteArray& texts)
{
    SingleEvent single;
    const icaltimetype dtstart = icalcomponent_get_dtstart(component);
    single.start = Moment::of(dtstart);
    single.end = Moment::of(icalcomponent_get_dtend(component));
    single.isAllDay = dtstart.is_date;
    if (single.isAllDay)
        single.lengthDays = qint32(lengthDays(component));
    if (icalproperty* duration = icalcomponent_get_first_property(component, ICAL_DURATION_PROPERTY)) {
        const icaldurationtype value = icalproperty_get_duration(duration);
        if (!icaldurationtype_is_bad_duration(value)) {
            single.hasDuration = true;
            single.durationSeconds = icaldurationtype_as_int(value);
        }
    }
    single.textsOffset = texts.size();
    packDetails(component, texts);
    return single;
}

bool keepEvents(ParsedFile& file, icalcomponent* root, const TakenEvents& taken)
{
    enum class Role { single, series, override, taken };
    struct Found {
        icalcomponent* component;  // null for one taken while read
        icalcomponent* holder;
        Role role;
        const SingleEvent* single;
    };
    std::vector<Found> found;
    QSet<QString> overriddenUids;
    const auto find = [&](icalcomponent* component, icalcomponent* holder) {
        Role role = Role::single;
        if (icalcomponent_get_first_property(component, ICAL_RECURRENCEID_PROPERTY)) {
            role = Role::override;
            overriddenUids.insert(text(icalcomponent_get_uid(component)));
        } else if (!isSingle(component)) {
            role = Role::series;
        }
        found.push_back({component, holder, role, nullptr});
    };
    // The holders in the order of the file, each with its events: those taken while read, and
    // those left in the tree where the read left them.
    std::map<qsizetype, icalcomponent*> holders;
    const QHash<icalcomponent*, qsizetype> places = taken.empty() ? QHash<icalcomponent*, qsizetype>() : IcsParser::componentPlaces(root);
    qsizetype order = 0;
    for (icalcomponent* holder : IcsParser::eventHolders(root))
        holders.emplace(taken.empty() ? order++ : places.value(holder, -1), holder);
    auto held = holders.cbegin();
    auto read = taken.cbegin();
    while (held != holders.cend() || read != taken.cend()) {
        const qsizetype place = held == holders.cend() ? read->first
                                : read == taken.cend() ? held->first
                                                       : std::min(held->first, read->first);
        icalcomponent* holder = held != holders.cend() && held->first == place ? held->second : nullptr;
        icalcomponent* left = holder ? icalcomponent_get_first_component(holder, ICAL_VEVENT_COMPONENT) : nullptr;
        const auto next = [&] {
            icalcomponent* component = left;
            left = icalcomponent_get_next_component(holder, ICAL_VEVENT_COMPONENT);
            return component;
        };
        if (read != taken.cend() && read->first == place) {
            for (const std::optional<SingleEvent>& event : read->second) {
                if (event)
                    found.push_back({nullptr, nullptr, Role::taken, &*event});
                else if (left)
                    find(next(), holder);
                else
                    return false;
            }
            if (left)
                return false;
            ++read;
        } else {
            while (left)
                find(next(), holder);
        }
        if (holder)
            ++held;
    }

    QHash<icalcomponent*, icalcomponent*> copies;
    QSet<QString> masterUids;
    file.masters.reserve(found.size());
    for (const Found& item : found) {
        if (item.role == Role::series || item.role == Role::override) {
            icalcomponent* copy = icalcomponent_new_clone(item.component);
            icalcomponent_add_component(keptHolder(item.holder, copies, file.series), copy);
            if (item.role == Role::override) {
                file.overrides.append({copy, text(icalcomponent_get_uid(copy))});
                continue;
            }
            file.masters.push_back({copy, {}});
        } else {
            file.masters.push_back({nullptr, item.single ? *item.single : reduced(item.component, file.texts)});
        }
        if (!overriddenUids.isEmpty()) {
            QString uid;
            if (item.component) {
                uid = text(icalcomponent_get_uid(item.component));
            } else {
                const char* cursor = file.texts.constData() + item.single->textsOffset;
                uid = unpackText(cursor).value_or(QString());
            }
            if (overriddenUids.contains(uid))
                masterUids.insert(uid);
        }
    }
    for (StoredOverride& item : file.overrides)
        item.hasMaster = masterUids.contains(item.uid);
    file.texts.squeeze();
    return true;
}

void dropEvents(ParsedFile& file)
{
    file.masters.clear();
    file.overrides.clear();
    file.texts.clear();
    if (file.series)
        icalcomponent_free(std::exchange(file.series, nullptr));
}

}  // namespace

QList<CalendarEvent> CalendarStore::events(const QDateTime& start, const QDateTime& end,
                                           const std::optional<QStringList>& calendarIdentifiers)
{
    const Listing listing = listSources(m_sources);
    m_cache->setSourceNotices(listing.notices);
    return m_cache->events(listing.files, start, end, calendarIdentifiers);
}

QCoro::Task<QList<CalendarEvent>> CalendarStore::eventsInBackground(QDateTime start, QDateTime end,
                                                                    std::optional<QStringList> calendarIdentifiers)
{
    const std::shared_ptr<Cache> cache = m_cache;
    const Listing listing = listSources(m_sources);
    cache->setSourceNotices(listing.notices);
    const QStringList paths = listing.files;
    // Every awaited value is a named local: g++ 12 mishandles temporaries inside co_await.
    QFuture<QList<CalendarEvent>> expanding = QtConcurrent::run(WorkerPool::shared(), [cache, paths, start, end, calendarIdentifiers] {
        return cache->events(paths, start, end, calendarIdentifiers);
    });
    co_return co_await expanding;
}

QList<CalendarEvent> CalendarStore::Cache::events(const QStringList& paths, const QDateTime& start, const QDateTime& end,
                                                  const std::optional<QStringList>& calendarIdentifiers, Cuts cuts)
{
    QList<CalendarEvent> result;
    for (const QString& path : paths) {
        if (calendarIdentifiers && !calendarIdentifiers->contains(path))
            continue;
        const std::shared_ptr<const ParsedFile> file = parsed(path);
        if (!file->hasEvents())
            continue;
        QStringList fileCuts;
        {
            QMutexLocker lock(&file->mutex);
            result.append(expandEvents(*file, start, end, fileCuts));
        }
        if (cuts == Cuts::told && !fileCuts.isEmpty())
            addSeriesNotices(path, fileCuts);
    }
    return result;
}

namespace {

// How a series is named in the notices.
QString seriesName(icalcomponent* master)
{
    const QString title = text(icalcomponent_get_summary(master));
    return title.isEmpty() ? QStringLiteral("a series without a title") : QStringLiteral("“%1”").arg(title);
}

// The length of one period of a rule whose occurrences lie a fixed step apart: FREQ from
// SECONDLY to WEEKLY with its INTERVAL and no BY part, where every period holds exactly one
// occurrence. None for any other rule.
std::optional<qint64> fixedStepSeconds(const icalrecurrencetype& rule)
{
    if (rule.rscale && *rule.rscale)
        return std::nullopt;
    const short* const parts[] = {rule.by_second,   rule.by_minute,  rule.by_hour,  rule.by_day,   rule.by_month_day,
                                  rule.by_year_day, rule.by_week_no, rule.by_month, rule.by_set_pos};
    for (const short* part : parts)
        if (part[0] != ICAL_RECURRENCE_ARRAY_MAX)
            return std::nullopt;
    qint64 unit = 0;
    switch (rule.freq) {
    case ICAL_SECONDLY_RECURRENCE: unit = 1; break;
    case ICAL_MINUTELY_RECURRENCE: unit = 60; break;
    case ICAL_HOURLY_RECURRENCE: unit = 3600; break;
    case ICAL_DAILY_RECURRENCE: unit = 86400; break;
    case ICAL_WEEKLY_RECURRENCE: unit = 7 * 86400; break;
    default: return std::nullopt;
    }
    return unit * qMax(1, int(rule.interval));
}

// The last start a rule's UNTIL allows, compared as libical compares it: on the clock of a
// series of dates or floating times, a time without a zone on DTSTART's clock, and a date as its
// midnight (a timed series' occurrence later that day is past it).
std::optional<QDateTime> untilOf(const icalrecurrencetype& rule, const icaltimetype& dtstart)
{
    icaltimetype until = rule.until;
    if (icaltime_is_null_time(until))
        return std::nullopt;
    if (dtstart.is_date || (!dtstart.zone && !icaltime_is_utc(dtstart)))
        until.zone = nullptr;
    else if (!icaltime_is_utc(until) && !until.zone)
        until.zone = dtstart.zone;
    if (until.is_date && !dtstart.is_date) {
        until.is_date = 0;
        until.hour = until.minute = until.second = 0;
    }
    return toDateTime(until);
}

// The original starts in [from, until), in time order and at most `enough`, of a rule whose
// occurrences lie `step` seconds apart (see fixedStepSeconds): occurrence k is DTSTART moved
// on by k steps, days and weeks on the clock of DTSTART's zone (a meeting at nine stays at nine
// across daylight saving), seconds, minutes and hours in elapsed time; COUNT and UNTIL end the
// series. Computed, not walked: a series that began years ago starts at the window in one
// stride (libical walks a COUNT from DTSTART, a billion minutes since 2020 included, and its
// own start at the window loses the phase of such a rule: every 7 hours from 03:15 became
// every 7 hours from the window's start).
QList<QDateTime> fixedStepStarts(const icalrecurrencetype& rule, qint64 step, const icaltimetype& dtstart, const QDateTime& from,
                                 const QDateTime& until, qsizetype enough)
{
    const bool onTheClock = step >= 86400 || (!dtstart.zone && !icaltime_is_utc(dtstart));
    const QDateTime first = toDateTime(dtstart);
    if (!first.isValid())
        return {};
    const auto occurrence = [&](qint64 index) {
        if (!onTheClock)
            return first.addSecs(index * step);
        icaltimetype time = dtstart;
        const qint64 offset = index * step;
        icaltime_adjust(&time, int(offset / 86400), 0, 0, int(offset % 86400));
        return toDateTime(time);
    };
    // From a step before the last one before `from`: a clock that repeats an hour when daylight
    // saving ends counts one step more than the time elapsed. (On the clock, the fields of both
    // times are read as if in UTC.)
    const qint64 seconds = onTheClock ? qint64(icaltime_as_timet(icalTimeLike(from, dtstart))) - qint64(icaltime_as_timet(dtstart))
                                      : first.secsTo(from);
    const std::optional<QDateTime> last = untilOf(rule, dtstart);
    QList<QDateTime> starts;
    for (qint64 index = qMax<qint64>(0, seconds / step - 1); starts.size() < enough && (rule.count <= 0 || index < rule.count); ++index) {
        const QDateTime start = occurrence(index);
        if (!start.isValid() || start >= until || (last && start > *last))
            break;
        if (start >= from)
            starts.append(start);
    }
    return starts;
}

// Timed and all-day events of one file (occurrences expanded) that overlap [start, end).
QList<CalendarEvent> expandEvents(const ParsedFile& file, const QDateTime& start, const QDateTime& end, QStringList& cuts)
{
    const QString fileName = QFileInfo(file.path).fileName();
    const QString& path = file.path;
    QList<CalendarEvent> result;
    // Overridden occurrences, by UID, so the series' own occurrence at that time is skipped.
    QHash<QString, QList<Override>> overrides;
    for (const StoredOverride& stored : file.overrides) {
        icalcomponent* component = stored.component;
        icalproperty* recurrence = icalcomponent_get_first_property(component, ICAL_RECURRENCEID_PROPERTY);
        Override item{component, toDateTime(icalproperty_get_datetime_with_component(recurrence, component))};
        if (icalparameter* range = icalproperty_get_first_parameter(recurrence, ICAL_RANGE_PARAMETER))
            item.thisAndFuture = icalparameter_get_range(range) == ICAL_RANGE_THISANDFUTURE;
        item.hasMaster = stored.hasMaster;
        overrides[stored.uid].append(item);
    }

    // `ownLength`: the seconds a PERIOD gives one occurrence, instead of the event's own length.
    auto makeEvent = [&](icalcomponent* component, const QDateTime& occurrenceStart, const std::optional<QString>& occurrence,
                         bool recurring, std::optional<qint64> ownLength = std::nullopt) {
        CalendarEvent event;
        identify(event, path, text(icalcomponent_get_uid(component)), occurrence);
        const icaltimetype dtstart = icalcomponent_get_dtstart(component);
        event.isAllDay = dtstart.is_date;
        if (occurrenceStart.isValid()) {
            event.startDate = occurrenceStart;
            if (ownLength)
                event.endDate = occurrenceStart.addSecs(*ownLength);
            else if (event.isAllDay)
                event.endDate = allDayEnd(occurrenceStart, lengthDays(component));
            else if (const std::optional<qint64> length = lengthSeconds(component))
                event.endDate = occurrenceStart.addSecs(*length);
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

    for (const Master& kept : file.masters) {
        if (!kept.series) {
            const SingleEvent& single = kept.single;
            const QDateTime eventStart = single.start.toDateTime();
            if (!eventStart.isValid())
                continue;
            // Only the times first: the texts are read for the events in the window alone.
            std::optional<QDateTime> eventEnd;
            if (single.isAllDay)
                eventEnd = allDayEnd(eventStart, single.lengthDays);
            else if (single.end.kind != Moment::Kind::none)
                eventEnd = eventStart.addSecs(eventStart.secsTo(single.end.toDateTime()));
            else if (single.hasDuration)
                eventEnd = eventStart.addSecs(single.durationSeconds);
            CalendarEvent event;
            event.startDate = eventStart;
            event.endDate = eventEnd;
            if (!overlaps(event))
                continue;
            event.isAllDay = single.isAllDay;
            identify(event, path, unpackDetails(file.texts.constData() + single.textsOffset, event), std::nullopt);
            result.append(event);
            continue;
        }
        icalcomponent* master = kept.series;
        const QString uid = text(icalcomponent_get_uid(master));
        const icaltimetype dtstart = icalcomponent_get_dtstart(master);
        const QDateTime seriesStart = toDateTime(dtstart);
        QList<icalproperty*> rules;
        for (icalproperty* rule = icalcomponent_get_first_property(master, ICAL_RRULE_PROPERTY); rule;
             rule = icalcomponent_get_next_property(master, ICAL_RRULE_PROPERTY))
            rules.append(rule);
        QList<icalproperty*> extraDates;
        for (icalproperty* rdate = icalcomponent_get_first_property(master, ICAL_RDATE_PROPERTY); rdate;
             rdate = icalcomponent_get_next_property(master, ICAL_RDATE_PROPERTY))
            extraDates.append(rdate);

        // Exceptions: exact times, and days (a date-valued EXDATE on a timed series removes the
        // occurrence of that day, in the series' own time zone).
        QSet<qint64> excluded;
        QSet<QDate> excludedDays;
        for (icalproperty* exdate = icalcomponent_get_first_property(master, ICAL_EXDATE_PROPERTY); exdate;
             exdate = icalcomponent_get_next_property(master, ICAL_EXDATE_PROPERTY)) {
            icaltimetype time = icalproperty_get_datetime_with_component(exdate, master);
            if (time.is_date && !dtstart.is_date) {
                excludedDays.insert(QDate(time.year, time.month, time.day));
                continue;
            }
            if (!time.zone && !icaltime_is_utc(time) && !time.is_date && dtstart.zone)
                time.zone = dtstart.zone;
            excluded.insert(toDateTime(time).toSecsSinceEpoch());
        }
        // Overrides of one occurrence replace it; one with RANGE=THISANDFUTURE moves it and
        // every later one by the same offset and gives them its details.
        QSet<qint64> overridden;
        QList<Override> fromThenOn;
        for (const Override& item : overrides.value(uid)) {
            if (item.thisAndFuture)
                fromThenOn.append(item);
            else
                overridden.insert(item.recurrenceId.toSecsSinceEpoch());
        }
        std::sort(fromThenOn.begin(), fromThenOn.end(),
                  [](const Override& a, const Override& b) { return a.recurrenceId < b.recurrenceId; });
        qint64 shift = 0;
        for (const Override& item : fromThenOn)
            shift = qMax(shift, qAbs(item.recurrenceId.secsTo(toDateTime(icalcomponent_get_dtstart(item.component)))));

        // The walk covers the window widened by one occurrence's length (for one that began
        // before it and still runs) and by the largest move of an override.
        const qint64 length = dtstart.is_date ? lengthDays(master) * 86400 + 3600 : qMax<qint64>(0, lengthSeconds(master).value_or(0));
        const QDateTime from = start.addSecs(-length - shift);
        const QDateTime until = end.addSecs(shift);
        // Original starts in time order, each once, with the length a PERIOD gives it.
        std::map<qint64, std::optional<qint64>> starts;
        auto take = [&](const QDateTime& occurrenceStart, std::optional<qint64> ownLength) {
            if (occurrenceStart.isValid() && occurrenceStart >= from && occurrenceStart < until)
                starts.emplace(occurrenceStart.toSecsSinceEpoch(), ownLength);
        };
        if (rules.isEmpty())
            take(seriesStart, std::nullopt);  // DTSTART is the first occurrence of a series of dates
        // Each rule gives its occurrences in time order, so its first ones in the window are
        // enough for the query's first ones, even with exceptions taken out.
        const qsizetype enough = 4 * CalendarStore::maximumOccurrencesPerSeries + excluded.size() + overridden.size();
        int step = 0;
        for (icalproperty* rule : rules) {
            const icalrecurrencetype recurrence = icalproperty_get_rrule(rule);
            if (const std::optional<qint64> fixedStep = fixedStepSeconds(recurrence)) {
                for (const QDateTime& occurrenceStart : fixedStepStarts(recurrence, *fixedStep, dtstart, from, until, enough))
                    take(occurrenceStart, std::nullopt);
                continue;
            }
            icalrecur_iterator* iterator = icalrecur_iterator_new(recurrence, dtstart);
            if (!iterator)
                continue;
            // A rule without COUNT is walked from the window, not from a start decades back; one
            // with COUNT (and BY parts) from its start, as far as the walk may go.
            if (recurrence.count == 0 && seriesStart < from)
                icalrecur_iterator_set_start(iterator, icalTimeLike(from, dtstart));
            qsizetype taken = 0;
            for (; step < maximumOccurrenceSteps && taken < enough; ++step) {
                const icaltimetype next = icalrecur_iterator_next(iterator);
                if (icaltime_is_null_time(next))
                    break;
                const QDateTime occurrenceStart = toDateTime(next);
                if (occurrenceStart >= until)
                    break;
                if (occurrenceStart < from)
                    continue;
                take(occurrenceStart, std::nullopt);
                ++taken;
            }
            icalrecur_iterator_free(iterator);
        }
        if (step == maximumOccurrenceSteps) {
            Log::write(u"📅", component,
                       QStringLiteral("⚠️ '%1': stopped after %2 occurrences before reaching %3")
                           .arg(text(icalcomponent_get_summary(master)))
                           .arg(maximumOccurrenceSteps)
                           .arg(Dates::toIso8601(end)));
            cuts.append(QStringLiteral("%1: %2 repeats too often since %3 to be followed to the days shown (only its first %4 "
                                       "occurrences were read), so its later occurrences are missing.")
                            .arg(fileName, seriesName(master), QLocale().toString(seriesStart.toLocalTime().date(), QLocale::ShortFormat),
                                 QLocale().toString(maximumOccurrenceSteps)));
        }
        for (icalproperty* rdate : extraDates) {
            const icaldatetimeperiodtype value = icalproperty_get_rdate(rdate);
            icaltimetype time = value.time;
            std::optional<qint64> ownLength;
            if (icaltime_is_null_time(time)) {
                if (icalperiodtype_is_null_period(value.period))
                    continue;
                time = withZoneOf(value.period.start, rdate, master, dtstart);
                if (!icaltime_is_null_time(value.period.end))
                    ownLength = toDateTime(time).secsTo(toDateTime(withZoneOf(value.period.end, rdate, master, dtstart)));
                else if (!icaldurationtype_is_bad_duration(value.period.duration))
                    ownLength = icaldurationtype_as_int(value.period.duration);
            } else {
                time = withZoneOf(time, rdate, master, dtstart);
            }
            if (time.is_date && !dtstart.is_date) {
                // A date added to a timed series: that day at the series' own time.
                icaltimetype onDay = dtstart;
                onDay.year = time.year;
                onDay.month = time.month;
                onDay.day = time.day;
                time = onDay;
            }
            take(toDateTime(time), ownLength);
        }

        int read = 0;
        for (const auto& [seconds, ownLength] : starts) {
            if (excluded.contains(seconds) || overridden.contains(seconds))
                continue;
            const QDateTime original = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
            if (!excludedDays.isEmpty()) {
                const icaltimetype there = icalTimeLike(original, dtstart);
                if (excludedDays.contains(QDate(there.year, there.month, there.day)))
                    continue;
            }
            const Override* moved = nullptr;
            for (const Override& item : fromThenOn)
                if (item.recurrenceId <= original)
                    moved = &item;
            if (moved && icalcomponent_get_status(moved->component) == ICAL_STATUS_CANCELLED)
                continue;
            const QDateTime occurrenceStart =
                moved ? original.addSecs(moved->recurrenceId.secsTo(toDateTime(icalcomponent_get_dtstart(moved->component))))
                      : original;
            CalendarEvent event = makeEvent(moved ? moved->component : master, occurrenceStart, occurrenceKey(original), true,
                                            moved ? std::nullopt : ownLength);
            if (!overlaps(event))
                continue;
            if (read == CalendarStore::maximumOccurrencesPerSeries) {
                Log::write(u"📅", component,
                           QStringLiteral("⚠️ '%1' repeats more than %2 times between %3 and %4; only the first %2 are read")
                               .arg(text(icalcomponent_get_summary(master)))
                               .arg(CalendarStore::maximumOccurrencesPerSeries)
                               .arg(Dates::toIso8601(start), Dates::toIso8601(end)));
                cuts.append(QStringLiteral("%1: %2 repeats more than %3 times in the days read; only its first %3 are shown.")
                                .arg(fileName, seriesName(master))
                                .arg(CalendarStore::maximumOccurrencesPerSeries));
                break;
            }
            result.append(event);
            ++read;
        }
    }

    // Overridden occurrences at their own (possibly moved) times; an override whose series
    // has a rule belongs to that series, and one for this and later occurrences was placed
    // with the series above.
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it) {
        for (const Override& item : it.value()) {
            if (item.thisAndFuture && item.hasMaster)
                continue;
            if (icalcomponent_get_status(item.component) == ICAL_STATUS_CANCELLED)
                continue;
            CalendarEvent event = makeEvent(item.component, toDateTime(icalcomponent_get_dtstart(item.component)),
                                            occurrenceKey(item.recurrenceId), true);
            if (overlaps(event))
                result.append(event);
        }
    }
    return result;
}

}  // namespace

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

    // An occurrence is looked for on its own day (a series gives each query only so many
    // occurrences), then, for one moved far by an override, over the year around it; a series
    // named without an occurrence is read from its start, whose first occurrence it stands for.
    QList<std::pair<QDateTime, QDateTime>> windows;
    if (occurrence)
        windows = {{occurrence->addDays(-1), occurrence->addDays(1)}, {occurrence->addDays(-370), occurrence->addDays(370)}};
    else
        windows = {{QDateTime::fromSecsSinceEpoch(0, Qt::UTC), Dates::now().addYears(2)}};
    for (const auto& [from, to] : windows) {
        std::optional<CalendarEvent> first;
        const QList<CalendarEvent> found = m_cache->events(calendarFiles(), from, to, QStringList{calendar}, Cache::Cuts::untold);
        for (const CalendarEvent& event : found) {
            if (event.eventIdentifier == identifier)
                return event;
            if (!occurrence && event.externalIdentifier.value_or(QString()) == uid
                && (!first || (event.startDate && first->startDate && *event.startDate < *first->startDate)))
                first = event;
        }
        if (first)
            return first;
    }
    return std::nullopt;
}

}  // namespace tanvo
