// Calendar sync of 2,000 events in the next seven days (three attendees each, a tenth of them
// twice, in a second calendar) into an empty store, then the automatic sync that finds them
// all imported. Goal: no stretch of main-thread work longer than 50 ms, so the window never
// freezes. A stretch is one event the main thread's loop delivers (a timer, a finished worker,
// a posted call: where coroutines resume), plus the synchronous start of the sync itself.
// Prints the longest stretch, the whole sync's time and the meetings created.
//
// The same for a calendar of 100,000 events, and that calendar's file rewritten in place every
// 200 ms for 150 s (as a sync client that writes it again and again), each write a change that
// the file's watcher reports and a sync reads; with the resident memory after each, and the
// stretches over 100 ms. The test suite runs the 2,000-event forms only.
#include "StallBench.h"

#include "integrations/CalendarService.h"
#include "integrations/NotificationService.h"
#include "models/Meeting.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotificationCenter.h"
#include "store/ContactService.h"
#include "store/DataContext.h"
#include "store/DataController.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

using namespace tanvo;

namespace {

constexpr double goalMs = 50.0;
// A stretch this long counts as a stall of the window.
constexpr qint64 stallNs = 100'000'000;

using bench::residentBytes;

// Times every event the main thread delivers, outermost deliveries only.
class TimedApplication : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (m_depth++ > 0) {
            const bool handled = QCoreApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        // The receiver's name before the delivery (it may be gone after it): a turn of a long
        // job is a QObject named by the place that yields.
        const QByteArray name = verbose ? receiver->metaObject()->className() + QByteArray(" '") + receiver->objectName().toUtf8() + "'"
                                        : QByteArray();
        const qint64 cpuBefore = verbose ? threadCpuNs() : 0;
        const qint64 queuedBefore = verbose ? waitedForProcessorNs() : 0;
        QElapsedTimer clock;
        clock.start();
        const bool handled = QCoreApplication::notify(receiver, event);
        const qint64 elapsed = clock.nsecsElapsed();
        record(elapsed);
        // With STALLS set, each stretch over 100 ms, with the time the thread ran on a processor,
        // the time it was ready to run but waited for one (a busy machine), the rest being time it
        // slept (a lock, a read), and the monotonic clock's reading at its start, to be found in a
        // profile.
        if (verbose && elapsed > stallNs)
            std::fprintf(stderr, "STALL %.0f ms (%.0f ms on a processor, %.0f ms waiting for one, monotonic %.3f): %s\n",
                         double(elapsed) / 1e6, double(threadCpuNs() - cpuBefore) / 1e6,
                         double(waitedForProcessorNs() - queuedBefore) / 1e6, double(clock.msecsSinceReference()) / 1000.0,
                         name.constData());
        --m_depth;
        return handled;
    }

    static qint64 threadCpuNs()
    {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    }

    // The time this thread has spent ready to run on a run queue (the scheduler's statistics).
    static qint64 waitedForProcessorNs()
    {
        std::FILE* file = std::fopen("/proc/thread-self/schedstat", "r");
        if (!file)
            return 0;
        long long onProcessor = 0, waiting = 0;
        const int read = std::fscanf(file, "%lld %lld", &onProcessor, &waiting);
        std::fclose(file);
        return read == 2 ? waiting : 0;
    }

    void record(qint64 nanoseconds)
    {
        longestNs = std::max(longestNs, nanoseconds);
        stalls += nanoseconds > stallNs ? 1 : 0;
    }

    qint64 longestNs = 0;
    int stalls = 0;
    bool verbose = qEnvironmentVariableIsSet("STALLS");

private:
    int m_depth = 0;
};

TimedApplication* application = nullptr;

QString stamp(const QDateTime& time)
{
    return time.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

// `count` meetings spread over the next seven days in working hours, each with three of forty
// colleagues; every tenth is also in the second calendar (an invitation in two calendars).
void writeCalendars(const QString& folder, int count)
{
    QString first;
    QString second;
    const QDateTime base(QDate::currentDate().addDays(1), QTime(8, 0), Qt::LocalTime);
    for (int i = 0; i < count; ++i) {
        const QDateTime start = base.addDays(i % 6).addSecs(60 * (5 * (i / 6) % 600));
        QString event = QStringLiteral("BEGIN:VEVENT\r\nUID:event-%1@example.com\r\nDTSTAMP:20260101T000000Z\r\n").arg(i)
                        + QStringLiteral("DTSTART:") + stamp(start) + QStringLiteral("\r\nDTEND:") + stamp(start.addSecs(1800))
                        + QStringLiteral("\r\nSUMMARY:Project sync %1\r\nLOCATION:Room %2\r\n").arg(i).arg(i % 12);
        for (int a = 0; a < 3; ++a) {
            const int person = (i * 7 + a * 13) % 40;
            event += QStringLiteral("ATTENDEE;CN=Colleague %1:mailto:colleague%1@example.com\r\n").arg(person);
        }
        event += QStringLiteral("END:VEVENT\r\n");
        first += event;
        if (i % 10 == 0)
            second += event;
    }
    const auto write = [&](const QString& name, const QString& events) {
        QFile file(folder + u'/' + name + QStringLiteral(".ics"));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write((QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Tanvo bench//EN\r\nX-WR-CALNAME:") + name
                    + QStringLiteral("\r\n") + events + QStringLiteral("END:VCALENDAR\r\n"))
                       .toUtf8());
    };
    write(QStringLiteral("Work"), first);
    write(QStringLiteral("Shared"), second);
}

struct Setup {
    QTemporaryDir folder;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<DataController> store;
    std::unique_ptr<UserNotificationCenter> center;
    std::unique_ptr<NotificationService> notifications;
    std::unique_ptr<CalendarService> calendar;

    QString calendars = folder.path() + QStringLiteral("/calendars");

    explicit Setup(int eventCount)
    {
        QDir().mkpath(calendars);
        writeCalendars(calendars, eventCount);
        defaults = std::make_unique<UserDefaults>(folder.path() + QStringLiteral("/defaults.sqlite"));
        defaults->setValue(QString::fromLatin1(DataController::syncEnabledKey), false);
        defaults->setValue(CalendarService::autoSyncEnabledKey(), true);
        defaults->setValue(CalendarStore::sourcesKey(), QStringList{calendars});
        UserDefaults::setStandardForTesting(defaults.get());
        store = std::make_unique<DataController>(folder.path() + QStringLiteral("/Mosswick.store"), applicationStoreSchema(), *defaults);
        DataController::setSharedForTesting(store.get());
        center = std::make_unique<UserNotificationCenter>(*defaults, QDBusConnection::sessionBus());
        notifications = std::make_unique<NotificationService>(*defaults, center.get());
        NotificationService::setSharedForTesting(notifications.get());
        // Reminders on, as after onboarding: every new meeting gets one.
        defaults->setValue(QStringLiteral("notificationsEnabled"), true);
        center->requestAuthorization();
        QCoro::waitFor(notifications->refreshAuthorizationStatus());
        notifications->setModelContext(&store->mainContext());
        ContactService::shared().setModelContext(&store->mainContext());
        calendar = std::make_unique<CalendarService>(*defaults);
        CalendarService::setSharedForTesting(calendar.get());
        calendar->setModelContext(&store->mainContext());
    }
    ~Setup()
    {
        CalendarService::setSharedForTesting(nullptr);
        ContactService::shared().setModelContext(nullptr);
        NotificationService::setSharedForTesting(nullptr);
        calendar.reset();
        notifications.reset();
        center.reset();
        DataController::setSharedForTesting(nullptr);
        store.reset();
        UserDefaults::setStandardForTesting(nullptr);
    }

    // One sync to its end with what it queued after itself; the longest stretch in ms.
    double sync(int* created, double* totalMs)
    {
        QElapsedTimer whole;
        whole.start();
        application->longestNs = 0;
        application->stalls = 0;
        QElapsedTimer start;
        start.start();
        auto task = calendar->syncEvents(7);
        application->record(start.nsecsElapsed());
        *created = QCoro::waitFor(std::move(task));
        // The merge pass and the contact rebuild the sync queued.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        *totalMs = double(whole.nsecsElapsed()) / 1e6;
        return double(application->longestNs) / 1e6;
    }
};

void report(benchmark::State& state, double longestMs, double totalMs, int created)
{
    state.counters["longest_main_thread_stretch_ms"] = longestMs;
    state.counters["stretches_over_100_ms"] = application->stalls;
    state.counters["whole_sync_ms"] = totalMs;
    state.counters["meetings_created"] = created;
    state.counters["resident_mb"] = double(residentBytes()) / double(1 << 20);
    state.counters["goal_met"] = longestMs <= goalMs ? 1 : 0;
}

void FirstSync(benchmark::State& state, int eventCount)
{
    for (auto _ : state) {
        state.PauseTiming();
        Setup setup(eventCount);
        state.ResumeTiming();
        int created = 0;
        double total = 0;
        const double longest = setup.sync(&created, &total);
        report(state, longest, total, created);
    }
}
void FirstSyncOf2000Events(benchmark::State& state)
{
    FirstSync(state, 2000);
}
BENCHMARK(FirstSyncOf2000Events)->Unit(benchmark::kMillisecond)->Iterations(1);

void RepeatedSyncOf2000ImportedEvents(benchmark::State& state)
{
    Setup setup(2000);
    int created = 0;
    double total = 0;
    setup.sync(&created, &total);
    for (auto _ : state) {
        const double longest = setup.sync(&created, &total);
        report(state, longest, total, created);
    }
}
BENCHMARK(RepeatedSyncOf2000ImportedEvents)->Unit(benchmark::kMillisecond)->Iterations(1);

void FirstSyncOf100000Events(benchmark::State& state)
{
    FirstSync(state, 100000);
}
BENCHMARK(FirstSyncOf100000Events)->Unit(benchmark::kMillisecond)->Iterations(1);

// The imported calendar's file truncated and written again in place every 200 ms for 150 s,
// from a thread of its own; the changes reach the service through its watcher, as they do in
// the application. The figures span the writes and the syncs the last ones started.
void CalendarOf100000EventsRewrittenEvery200Ms(benchmark::State& state)
{
    Setup setup(100000);
    int created = 0;
    double total = 0;
    setup.sync(&created, &total);
    const QString path = setup.calendars + QStringLiteral("/Work.ics");
    for (auto _ : state) {
        QElapsedTimer whole;
        whole.start();
        application->longestNs = 0;
        application->stalls = 0;
        bench::FileRewriter rewriter(path, 150);
        while (rewriter.isWriting() || setup.calendar->isSyncing())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        state.counters["writes"] = rewriter.writes();
        report(state, double(application->longestNs) / 1e6, double(whole.nsecsElapsed()) / 1e6, setup.calendar->syncedEventsCount());
    }
}
BENCHMARK(CalendarOf100000EventsRewrittenEvery200Ms)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    // A home of its own: the store, settings and caches of the run never touch the user's.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/.cache")).toUtf8());
    TimedApplication app(argc, argv);
    application = &app;
    QCoreApplication::setApplicationName(QStringLiteral("Tanvo"));
    // The sync's log lines are written as the application writes them, only not to the terminal.
    static FILE* sink = std::fopen("/dev/null", "w");
    Log::setSink([](const QString& line) {
        std::fputs(line.toUtf8().constData(), sink);
        std::fputc('\n', sink);
    });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
