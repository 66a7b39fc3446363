#pragma once

// What the benchmarks of the main thread's stalls share: a private home for the application's
// files, the longest gap between the turns of a 1 ms timer while watched, running the event
// loop until a condition holds, phases of a user's road watched for their longest stall and
// the resident memory they added, and a file rewritten in place again and again.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QString>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <thread>

#include <unistd.h>

namespace tanvo::bench {

// Points the home, the XDG folders and the runtime folder into `home` and the display at the
// offscreen platform unless QT_QPA_PLATFORM names one (xcb on a virtual X display draws as the
// application's window does): never the user's own files. Call before the application is made.
inline void usePrivateHome(const QString& home)
{
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", home.toUtf8());
    qputenv("XDG_DATA_HOME", home.toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString runtime = home + QStringLiteral("/run");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
}

// The longest time the main thread did not come back to its event loop while it is watched.
// With STALLS set in the environment, each gap over 30 ms is printed with the CLOCK_MONOTONIC
// time it ended at, to be found in a profile (`perf record -k CLOCK_MONOTONIC`, then
// `perf script --time`).
class StallMonitor {
public:
    StallMonitor()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 gap = m_sinceTick.restart() - m_uncounted;
            m_uncounted = 0;
            if (gap > 30 && qEnvironmentVariableIsSet("STALLS")) {
                timespec now;
                clock_gettime(CLOCK_MONOTONIC, &now);
                std::fprintf(stderr, "STALL %lld ms ending at %ld.%06ld\n", qint64(gap), long(now.tv_sec), long(now.tv_nsec / 1000));
            }
            m_longest = std::max(m_longest, gap);
            m_longStalls += gap > longStallMs ? 1 : 0;
        });
    }
    // A gap longer than this is a stall a user notices.
    static constexpr qint64 longStallMs = 100;

    void start()
    {
        m_longest = 0;
        m_longStalls = 0;
        m_uncounted = 0;
        m_sinceTick.start();
        m_timer.start();
    }
    // The longest gap in milliseconds, the one that is running included.
    qint64 stop()
    {
        m_timer.stop();
        const qint64 running = m_sinceTick.elapsed() - m_uncounted;
        m_longStalls += running > longStallMs ? 1 : 0;
        return std::max(m_longest, running);
    }
    // How many gaps were longer than `longStallMs` while watched (read after `stop`).
    int longStalls() const { return m_longStalls; }
    // Runs the benchmark's own look-up (walking thousands of rows for the one it waits for)
    // without counting its time in the gap it falls into: the application did not spend it.
    template <typename Look>
    auto uncounted(const Look& look)
    {
        QElapsedTimer clock;
        clock.start();
        auto result = look();
        m_uncounted += clock.elapsed();
        return result;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longest = 0;
    int m_longStalls = 0;
    qint64 m_uncounted = 0;
};

// Runs the event loop until `done` holds or `timeoutMs` passed.
inline bool runUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // What `deleteLater` left (a view taken off the screen) goes, as the application's own
        // event loop deletes it: `processEvents` outside a running loop never does, so views
        // replaced long ago went on following every save.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

inline void runFor(int milliseconds)
{
    runUntil([] { return false; }, milliseconds);
}

// The process's resident memory in bytes (0 when /proc cannot be read).
inline qint64 residentMemory()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

inline double megabytes(qint64 bytes)
{
    return double(bytes) / double(1 << 20);
}

// One step of a user's road: its longest main-thread stall, how long it took to be done, and the
// resident memory it added.
struct Phase {
    const char* name;
    qint64 stallMs = 0;
    qint64 elapsedMs = 0;
    qint64 memoryBytes = 0;
    bool done = false;
};

// Watches the main thread and the resident memory while `start` runs and until `done` holds
// (its own time not counted as a stall), and for 300 ms after: what the loop still had queued
// once the condition held belongs to the phase too.
inline Phase measure(const char* name, const std::function<void()>& start, const std::function<bool()>& done, int timeoutMs)
{
    StallMonitor monitor;
    Phase phase{name};
    const qint64 before = residentMemory();
    QElapsedTimer clock;
    clock.start();
    monitor.start();
    start();
    phase.done = runUntil([&] { return monitor.uncounted(done); }, timeoutMs);
    runFor(300);
    phase.stallMs = monitor.stop();
    phase.elapsedMs = clock.elapsed();
    phase.memoryBytes = residentMemory() - before;
    return phase;
}

inline void printPhaseHeader()
{
    std::printf("%-44s %14s %12s %14s\n", "phase (goal: stall <= 100 ms)", "longest stall", "took", "memory added");
}

inline void printPhase(const Phase& phase)
{
    std::printf("%-44s %11lld ms %9lld ms %11.1f MB%s\n", phase.name, static_cast<long long>(phase.stallMs),
                static_cast<long long>(phase.elapsedMs), megabytes(phase.memoryBytes), phase.done ? "" : "   (not finished!)");
}

inline void printPhases(const QList<Phase>& phases)
{
    printPhaseHeader();
    for (const Phase& phase : phases)
        printPhase(phase);
}

// The same reading under the name the calendar benches use.
inline qint64 residentBytes()
{
    return residentMemory();
}

// Rewrites a file in place (truncated and written again with the bytes it held, as a sync client
// that writes it again and again) every `intervalMs` for `seconds`, from a thread of its own, so
// that the main thread's figures are the application's alone. The changes reach the application
// through its file watcher.
class FileRewriter {
public:
    FileRewriter(const QString& path, int seconds, int intervalMs = 200)
    {
        QByteArray bytes;
        {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                bytes = file.readAll();
        }
        m_thread = std::thread([this, path, bytes, seconds, intervalMs] {
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < qint64(seconds) * 1000) {
                QFile file(path);
                if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                    file.write(bytes);
                    file.close();
                    ++m_writes;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
            }
            m_isWriting = false;
        });
    }
    ~FileRewriter() { m_thread.join(); }
    FileRewriter(const FileRewriter&) = delete;
    FileRewriter& operator=(const FileRewriter&) = delete;

    bool isWriting() const { return m_isWriting; }
    int writes() const { return m_writes; }

private:
    std::atomic<bool> m_isWriting = true;
    std::atomic<int> m_writes = 0;
    std::thread m_thread;
};

}  // namespace tanvo::bench
