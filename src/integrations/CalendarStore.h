#pragma once

// The calendar events the user gave the application: ICS files, or folders of them, named in
// the setting "calendarICSSources" (none by default). Each file is one calendar (its identifier
// is the file's absolute path, its title X-WR-CALNAME or the file's base name). Events are read
// with libical: recurrence rules with their exceptions (EXDATE) and overridden occurrences
// (RECURRENCE-ID), attendees (CN and mailto), location, description and URL.
//
// Identifiers are stable across runs: an event's identifier is its calendar's identifier, "#" and
// its UID; an occurrence of a recurring series adds "#" and the occurrence's original start in
// UTC ISO 8601 text, so every occurrence has an identifier of its own. The external identifier is
// the bare UID, which every copy of one invitation and every occurrence of a series share.
//
// Only regular files are read (a source or a folder's entry that is a named pipe, a device, a
// link to nothing or a loop of links is named in `readNotices` and left out), never waiting in
// an open, and each no further than a bound.
//
// Files are parsed on first use, and what their events need kept (one-off events as compact
// records, series as their own components) until they change on disk or `reset` is called; a
// QFileSystemWatcher on every source emits `changed` (the application's "calendar changed"
// notification). The object lives on the main thread; `eventsInBackground` reads and expands
// the files on a worker thread (the parsed files are shared with it under a lock).

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QThreadPool;
class QTimer;

namespace tanvo {

struct CalendarParticipant {
    std::optional<QString> name;  // CN, absent when the attendee has none
    QString url;                  // the attendee's address as written ("mailto:ann@example.com")
};

struct CalendarEvent {
    QString eventIdentifier;                    // empty for an event the store did not read
    std::optional<QString> externalIdentifier;  // the UID
    QString calendarIdentifier;                 // empty when the event has no calendar
    std::optional<QString> title;
    std::optional<QDateTime> startDate;  // UTC
    std::optional<QDateTime> endDate;
    bool isAllDay = false;
    std::optional<QString> location;
    std::optional<QString> notes;
    std::optional<QString> url;
    std::optional<QList<CalendarParticipant>> attendees;  // absent when the event lists none
    bool hasRecurrenceRules = false;

    // Whole minutes from start to end, truncated toward zero (negative when the end lies before
    // the start); absent when either date is missing.
    std::optional<qint64> durationMinutes() const;
    // "45m", "1h", "1h 30m", "-5m"; the empty text when either date is missing.
    QString durationText() const;
};

// "45m", "1h", "1h 30m" for a number of whole minutes.
QString durationTextForMinutes(qint64 minutes);

struct CalendarInfo {
    QString identifier;
    QString title;
};

class CalendarStore : public QObject {
    Q_OBJECT

public:
    // Occurrences one series gives one query at most (an event that repeats every second would
    // give hundreds of thousands); more are left out with a log line.
    static constexpr int maximumOccurrencesPerSeries = 200;

    // `sources`: files and folders; a folder contributes every *.ics file directly inside it.
    explicit CalendarStore(QStringList sources, QObject* parent = nullptr);
    ~CalendarStore() override;

    // The sources named in the setting "calendarICSSources" of the standard settings store.
    static QStringList configuredSources();
    static QString sourcesKey() { return QStringLiteral("calendarICSSources"); }
    // Adds files or folders the user picked to that setting, as absolute paths after the ones
    // already there (a path already listed is not added again). Returns how many were added.
    static int addConfiguredSources(const QStringList& paths);
    // Runs on the reading thread right after a file's text is read, before it is parsed: a test
    // writes the file there, as a calendar client that writes it while it is being read.
    static void setAfterTextReadForTesting(std::function<void(const QString& path)> hook);

    const QStringList& sources() const { return m_sources; }
    // True when at least one source exists and can be read: the platform's "full access".
    bool hasReadableSource() const { return anyReadable(m_sources); }
    static bool anyReadable(const QStringList& sources);
    // True when sources are configured but none of them can be read.
    bool hasOnlyUnreadableSources() const;

    // Every calendar file of the sources, in source order, files of a folder by name.
    QList<CalendarInfo> calendars();
    // Timed and all-day events (occurrences expanded) that overlap [start, end), of the given
    // calendars or of all of them when `calendarIdentifiers` is absent; in file order.
    QList<CalendarEvent> events(const QDateTime& start, const QDateTime& end,
                                const std::optional<QStringList>& calendarIdentifiers = std::nullopt);
    // The same, with the files read and the occurrences expanded on a worker thread; resumes on
    // the calling (main) thread.
    QCoro::Task<QList<CalendarEvent>> eventsInBackground(QDateTime start, QDateTime end,
                                                         std::optional<QStringList> calendarIdentifiers = std::nullopt);
    // The identifiers (absolute paths) of the calendar files, without reading them.
    QStringList calendarIdentifiers() const { return calendarFiles(); }
    // The event or occurrence with this identifier; for a series' identifier without an
    // occurrence part, its first occurrence.
    std::optional<CalendarEvent> event(const QString& identifier);

    // Drops every parsed file, so the next query reads the files again.
    void reset();

    // What the calendars cannot show, one line each in the user's words: a source that does not
    // exist, an entry of a folder that is no regular file (a link to a named pipe or a device, a
    // loop of links) or cannot be opened, and what the last read of each file left out (a line or
    // a part of a file too large to read); empty when every file was read whole. Files are read
    // bounded (`CalendarFileReader`), so the rest of each file still counts.
    QStringList readNotices() const;

signals:
    void changed();
    // `readNotices` changed (after a read on any thread; emitted on the main thread).
    void readNoticesChanged();

private:
    struct Cache;
    // The calendar files of the sources, and a notice for each source or entry left out.
    struct Listing {
        QStringList files;
        QStringList notices;
    };
    static Listing listSources(const QStringList& sources);
    QStringList calendarFiles() const;
    void watchSources();
    // A notice of the watcher that the file was written: its check waits for the writes to end.
    void noticeWrite(const QString& path);
    // Reads a file the watcher saw written and announces a change unless its text is the one
    // read last; one read of a file at a time, and one more when it was written meanwhile.
    void checkWrittenFile(const QString& path);

    QStringList m_sources;
    std::shared_ptr<Cache> m_cache;
    QFileSystemWatcher m_watcher;
    QHash<QString, QTimer*> m_quietTimers;
    QHash<QString, qint64> m_firstNotices;  // of a write not yet checked, on a steady clock (ms)
    QSet<QString> m_checking;
    QSet<QString> m_checkAgain;
    // Not the shared workers: a change is seen however busy they are.
    std::unique_ptr<QThreadPool> m_checks;
};

}  // namespace tanvo
