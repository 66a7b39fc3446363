// The real main window over a generated workspace, as a user meets it: the application's own
// start-up, services and QML views (offscreen), driven by posted mouse, wheel and key events.
// It prints the time from process start to the main loop's first answer and the longest time the
// window went unanswered after it showed (work before exec() included: a thread pings the main
// loop every 10 ms); for every section the time to its first drawn rows and the longest
// main-thread stall while it opens, while each of its filters or periods changes, while a search
// is typed, and while its list is wheeled down to the end and back up (the longest step, and the
// memory the scrolling kept); for the meetings, the longest stall while the list's scroll bar is
// dragged to the end; the longest stall while the sidebar's search field is typed in key
// by key and cleared again; the opening and scrolling of a transcript of thousands of turns; then
// tasks completed one by one on the Action Items page by clicks on their rows (the longest stall
// of a click, and the resident memory before and after all of them); a commitment's status
// changed again and again on the Commitments page by clicks on its detail's status buttons (the
// longest stall of a save, and the resident memory before and after); a long note (48,000 words)
// indexed for search at the first start, opened, left for Today five times (edited or not), typed
// over whole and undone with Ctrl+Z; the longest stall of a calendar sync with Today shown, of a
// restart over the imported events, and resident memory after start, after visiting every
// section, and during and after a recording of speech and one of silence (with the longest stall
// of each one's start).
//
// The workspace is the generator's with 40 clients, every action item created at one moment (as
// an import leaves them: thousands on one day of the Analytics charts), one meeting of 3,000
// turns, and calendar events that all fall inside the sync's window (each one imported). Every
// transcript has its turns on lines of their own with no blank line between them, as imported
// and pasted transcripts do (--blank-lined-turns: a blank line between turns).
//
// A stall is one event the main thread's loop delivers (a timer, input, a posted call, a frame:
// where the window cannot answer), timed from outside; the driver's own look-ups are not counted.
//
//   bench_main_window                      the full form: 2,000 and 10,000 meetings (5 action
//                                          items each) with 2,000 calendar events, recordings of
//                                          60 s, each size in a process of its own
//   bench_main_window --quick              the test suite's form: 300 meetings, 200 events, 5 s
//                                          recordings, at most 150 wheel steps each way, a
//                                          transcript of 600 turns
//   bench_main_window --meetings N [--events E] [--recording-seconds S]   one run
//   bench_main_window ... --open-at-once   the first section opened as soon as Today is drawn,
//                                          while the start-up's own work still runs
//   bench_main_window ... --blank-lined-turns   transcripts with a blank line between turns
//   bench_main_window ... --saved-at-once  every meeting created and saved within the last hour
//                                          (an import, a restored backup): all of them in
//                                          Today's 90-day window
//   bench_main_window ... --task-completions N   tasks completed one by one (50 unless told; the
//                                          quick form 5; 0 completes none); --sections Tasks
//                                          runs them alone
//   bench_main_window ... --commitment-saves N   a commitment's status saved N times (20 unless
//                                          told; the quick form 3; 0: none); --sections
//                                          Commitment saves runs them alone
//   bench_main_window ... --long-note-words W   the long note's words (48,000; the quick form
//                                          4,800; 0: no long note)
//   bench_main_window ... --calendar-rewrites S   after the calendar sync, its file rewritten in
//                                          place every 200 ms for S seconds, with Today shown
//                                          (the longest stall, the stalls over 100 ms)
//
// A calendar of 100,000 events:  bench_main_window --meetings 300 --events 100000
//                                    --sections Today --recording-seconds 0 --calendar-rewrites 150
//
// The full form then runs 10,000 and 50,000 meetings saved at once. Today is also reopened from
// Chat and from Meetings, twice each, after every section was visited.
//
// Goals: no stall over 100 ms; first rows within 300 ms; a scroll step within 50 ms and the
// scrolling within 50 MB; without a language model at most 400 MB after start and after the
// sections, at most 600 MB during and after a recording, at most 1 GB while it is transcribed. The recordings need the sound server
// of scripts/with-pulseaudio (scripts/run-tests provides it); without one they are skipped.
#include "StallBench.h"

#include "app/TanvoApplication.h"
#include "audio/MacAudioCaptureService.h"
#include "audio/VoxwellService.h"
#include "integrations/CalendarService.h"
#include "models/Meeting.h"
#include "models/MosswickNote.h"
#include "store/NoteService.h"
#include "platform/Ids.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "platform/AppNotificationCenter.h"
#include "platform/ApplicationShutdown.h"

#include "views/ListScrolling.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <cmath>
#include <limits>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <malloc.h>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(Tanvo_AppPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)

using namespace tanvo;
using namespace std::chrono_literals;

namespace {

constexpr double stallGoalMs = 100;
constexpr double firstRowsGoalMs = 300;
constexpr double scrollStepGoalMs = 50;
constexpr double scrollMemoryGoalMb = 50;
constexpr double idleMemoryGoalMb = 400;
constexpr double recordingMemoryGoalMb = 600;
// The transcription of a recording: its speech decoders keep the process within 1 GB.
constexpr double transcriptionMemoryGoalMb = 1024;
// Tasks completed one after another keep the memory flat: what one completion adds is let go of.
constexpr double completionMemoryGoalMb = 20;
constexpr double notMeasured = std::numeric_limits<double>::quiet_NaN();

QElapsedTimer processClock;

double megabytes(qint64 bytes)
{
    return double(bytes) / double(1 << 20);
}

// Times every event the main thread delivers (outermost deliveries only). The driver marks the
// deliveries that are its own bookkeeping, which are left out. Threads with event loops of their
// own (the QML type loader's, workers') deliver through here too: theirs are passed on untimed.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        if (event->type() == QEvent::Expose && onWindowShown && receiver->objectName() == u"main"
            && qobject_cast<QWindow*>(receiver)) {
            onWindowShown(processClock.elapsed());
            onWindowShown = nullptr;
        }
        if (m_depth++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        // The receiver may be gone after the delivery.
        // With its parent's class: a timer or thread is known by its owner.
        QByteArray receiverName;
        if (verbose) {
            receiverName = receiver->metaObject()->className();
            if (!receiver->objectName().isEmpty())
                receiverName += " '" + receiver->objectName().toUtf8() + "'";
            if (const QObject* owner = receiver->parent())
                receiverName += QByteArray(" of ") + owner->metaObject()->className();
        }
        const QEvent::Type type = event->type();
        const bool trackedBefore = tracked && tracked();
        QElapsedTimer clock;
        clock.start();
        const qint64 cpuBefore = verbose ? threadCpuNs() : 0;
        const qint64 waitBefore = verbose ? threadRunQueueNs() : 0;
        const bool handled = QApplication::notify(receiver, event);
        const qint64 elapsed = clock.nsecsElapsed();
        --m_depth;
        if (m_driverDelivery) {
            m_driverDelivery = false;
            return handled;
        }
        longestNs = std::max(longestNs, elapsed);
        if (trackedBefore || (tracked && tracked()))
            trackedLongestNs = std::max(trackedLongestNs, elapsed);
        if (elapsed > stallGoalNs)
            ++stallsOverGoal;
        if (elapsed > busyNs)
            lastBusyMs = processClock.elapsed();
        // With the monotonic clock's reading at its start, to find it in a profile.
        // With the time the thread ran on a processor: on a busy machine the rest was spent
        // waiting for one.
        // And the time it was ready to run but waited for a processor: the rest of the delivery
        // it was blocked (on a lock, the disk, another thread).
        if (verbose && elapsed > verboseNs)
            std::fprintf(stderr, "  stall %.0f ms (%.0f ms on a processor, %.0f ms waiting for one, monotonic %.3f): %s to %s\n",
                         double(elapsed) / 1e6, double(threadCpuNs() - cpuBefore) / 1e6, double(threadRunQueueNs() - waitBefore) / 1e6,
                         double(clock.msecsSinceReference()) / 1000.0, eventName(type), receiverName.constData());
        return handled;
    }

    // The delivery running now is the driver's own. Not when the driver was resumed inside
    // another delivery (a nested loop ran its timer): the outer delivery is still timed.
    void markDriverDelivery()
    {
        if (m_depth == 1)
            m_driverDelivery = true;
    }
    double longestMs() const { return double(longestNs) / 1e6; }
    void restartWindow()
    {
        longestNs = 0;
        stallsOverGoal = 0;
    }

    qint64 longestNs = 0;
    // Deliveries over the stall goal since the last restartWindow().
    int stallsOverGoal = 0;
    static constexpr qint64 stallGoalNs = qint64(stallGoalMs * 1e6);
    qint64 lastBusyMs = 0;
    // A delivery longer than this counts as work still going on.
    qint64 busyNs = 20'000'000;
    bool verbose = false;
    // Told once, at the main window's first expose.
    std::function<void(qint64)> onWindowShown;
    // The deliveries made while `tracked` holds (before or after them) are also timed apart.
    std::function<bool()> tracked;
    qint64 trackedLongestNs = 0;
    // BENCH_VERBOSE's threshold: the deliveries printed (BENCH_VERBOSE_MS, 100 ms unless set).
    qint64 verboseNs = 100'000'000;

private:
    static qint64 threadCpuNs()
    {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    }

    // The time this thread has waited on a run queue, from the scheduler's statistics (0 where
    // the kernel keeps none).
    static qint64 threadRunQueueNs()
    {
        FILE* file = std::fopen("/proc/thread-self/schedstat", "r");
        if (!file)
            return 0;
        unsigned long long running = 0, waiting = 0;
        const int read = std::fscanf(file, "%llu %llu", &running, &waiting);
        std::fclose(file);
        return read == 2 ? qint64(waiting) : 0;
    }

    static const char* eventName(QEvent::Type type)
    {
        switch (type) {
        case QEvent::Timer: return "a timer";
        case QEvent::MetaCall: return "a queued call";
        case QEvent::UpdateRequest: return "a frame";
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: return "a click";
        case QEvent::Wheel: return "a wheel step";
        case QEvent::KeyPress:
        case QEvent::KeyRelease: return "a key";
        default: return "an event";
        }
    }

    int m_depth = 0;
    bool m_driverDelivery = false;
};

TimedApplication* application = nullptr;

// Pings the main thread's loop every 10 ms from a thread of its own, as input reaches a window:
// how long a ping waits for its answer is how long the window could not answer, also for work
// that is not one of the loop's deliveries (the start-up before exec()). Answers are recorded
// while it runs.
class MainLoopPinger {
public:
    explicit MainLoopPinger(QObject* receiver) : m_receiver(receiver), m_mainThread(::gettid())
    {
        m_thread = std::thread([this] {
            while (!m_done) {
                const qint64 sentMs = processClock.elapsed();
                QMetaObject::invokeMethod(m_receiver, [this, sentMs] { answered(sentMs); }, Qt::QueuedConnection);
                std::this_thread::sleep_for(10ms);
                sampleIfHeld(processClock.elapsed());
            }
        });
    }
    ~MainLoopPinger() { stop(); }
    MainLoopPinger(const MainLoopPinger&) = delete;
    MainLoopPinger& operator=(const MainLoopPinger&) = delete;

    void stop()
    {
        m_done = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // From process start to the first answer; -1 before it.
    qint64 firstAnswerMs() const { return m_firstAnswerMs; }
    // The main window showed (its first expose) at `ms`: from then on unanswered time counts.
    void windowShown(qint64 ms)
    {
        if (m_shownMs < 0)
            m_shownMs = ms;
    }
    qint64 shownMs() const { return m_shownMs; }
    // The longest wait of a ping for its answer since the window showed.
    qint64 longestSinceShownMs() const { return m_longestSinceShownMs; }

private:
    // With BENCH_VERBOSE, while the main thread has left pings unanswered for 50 ms: where it is
    // in the kernel (its system call and its arguments, what it waits on, its kernel stack), a
    // few readings a wait, printed with the wait. A wait that runs no processor time is blocked on
    // something (the disk, a lock, another thread), and these say what.
    void sampleIfHeld(qint64 now)
    {
        if (!application || !application->verbose || now - m_lastAnswerMs.load() < 50)
            return;
        std::lock_guard lock(m_samplesMutex);
        if (m_samples.size() >= 6)
            return;
        const QString task = QStringLiteral("/proc/self/task/%1/").arg(m_mainThread);
        const auto read = [&](const char* name) {
            QFile file(task + QLatin1String(name));
            return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
        };
        QByteArray stack = read("stack");
        stack.replace('\n', " < ");
        m_samples.push_back(QByteArray::number(now - m_lastAnswerMs.load()) + " ms in: syscall " + read("syscall") + "; wchan " +
                            read("wchan") + "; stack " + stack);
    }

    void answered(qint64 sentMs)
    {
        const qint64 now = processClock.elapsed();
        m_lastAnswerMs = now;
        std::vector<QByteArray> samples;
        {
            std::lock_guard lock(m_samplesMutex);
            samples.swap(m_samples);
        }
        if (m_firstAnswerMs < 0)
            m_firstAnswerMs = now;
        if (m_shownMs >= 0 && now > m_shownMs) {
            const qint64 waited = now - std::max(sentMs, m_shownMs);
            if (waited > m_longestSinceShownMs && application && application->verbose && waited * 1'000'000 > application->verboseNs)
                std::fprintf(stderr, "  unanswered %lld ms (monotonic %.3f to %.3f)\n", static_cast<long long>(waited),
                             double(processClock.msecsSinceReference() + now - waited) / 1000.0,
                             double(processClock.msecsSinceReference() + now) / 1000.0);
            if (waited > 60 && application && application->verbose && waited * 1'000'000 > application->verboseNs) {
                for (const QByteArray& sample : samples)
                    std::fprintf(stderr, "    main thread %s\n", sample.constData());
            }
            m_longestSinceShownMs = std::max(m_longestSinceShownMs, waited);
        }
    }

    QObject* m_receiver;
    const pid_t m_mainThread;
    std::atomic<qint64> m_lastAnswerMs{0};
    std::mutex m_samplesMutex;
    std::vector<QByteArray> m_samples;
    std::atomic<bool> m_done{false};
    std::thread m_thread;
    qint64 m_firstAnswerMs = -1;
    qint64 m_shownMs = -1;
    qint64 m_longestSinceShownMs = 0;
};

MainLoopPinger* pinger = nullptr;

// With BENCH_VERBOSE, where the resident memory lies: the kernel's split (heap and other
// anonymous maps, mapped files, shared memory) and the C library's heap in use and kept free.
void printMemoryBreakdown(const char* when)
{
    if (!application || !application->verbose)
        return;
    QFile status(QStringLiteral("/proc/self/status"));
    QByteArray lines;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("RssAnon") || line.startsWith("RssFile") || line.startsWith("RssShmem"))
                lines += line.simplified() + "  ";
        }
    }
    const struct mallinfo2 heap = ::mallinfo2();
    std::fprintf(stderr, "  memory %s: %s heap in use %.0f MB, free in the heap %.0f MB, large blocks %.0f MB\n", when,
                 lines.constData(), megabytes(qint64(heap.uordblks)), megabytes(qint64(heap.fordblks)),
                 megabytes(qint64(heap.hblkhd)));
    // The anonymous maps holding 4 MB or more resident (the main heap, the threads' heaps of
    // 64 MB each, large blocks), then each heap's size and use as the C library counts them.
    QFile maps(QStringLiteral("/proc/self/smaps"));
    if (maps.open(QIODevice::ReadOnly)) {
        QByteArray range;
        bool anonymous = false;
        for (const QByteArray& line : maps.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() >= 5 && fields[0].contains('-') && !line.startsWith("VmFlags")) {
                range = fields[0] + " " + fields.value(5);
                anonymous = fields.size() < 6 || fields[5] == "[heap]";
            } else if (anonymous && fields.size() >= 2 && fields[0] == "Rss:" && fields[1].toLongLong() >= 4096) {
                std::fprintf(stderr, "    resident %6lld kB  %s\n", fields[1].toLongLong(), range.constData());
            }
        }
    }
    ::malloc_stats();
}

void step(const QString& what)
{
    // With the clock's own reading too, to find the step in a profile (perf report --time).
    if (application->verbose)
        std::fprintf(stderr, "  [%7.1f s, monotonic %.3f] %s\n", double(processClock.elapsed()) / 1000.0,
                     double(processClock.msecsSinceReference() + processClock.elapsed()) / 1000.0, qPrintable(what));
}

// Waits, then marks the delivery that resumes the driver as the driver's own.
QCoro::Task<void> pause(std::chrono::milliseconds time)
{
    co_await QCoro::sleepFor(time);
    application->markDriverDelivery();
}

// Runs `action` as an event of its own, as the loop would deliver a user's action.
void postAction(std::function<void()> action)
{
    QMetaObject::invokeMethod(application, std::move(action), Qt::QueuedConnection);
}

void collect(QQuickItem* root, const std::function<bool(QQuickItem*)>& wanted, QList<QQuickItem*>& found)
{
    if (!root || !root->isVisible())
        return;
    if (wanted(root))
        found.append(root);
    for (QQuickItem* child : root->childItems())
        collect(child, wanted, found);
}

// Whether a page below `root` is still working out what a change asked for on its worker (its
// view model says `isComputing`): its result is part of the change's cost, not of the next one's.
bool anyComputing(QQuickItem* root)
{
    QList<QQuickItem*> found;
    collect(
        root,
        [](QQuickItem* item) {
            const auto* model = item->property("viewModel").value<QObject*>();
            return model && model->property("isComputing").toBool();
        },
        found);
    return !found.isEmpty();
}

// The visible items named `name` (or, ending in "*", whose name begins so) below `root`, with a size.
QList<QQuickItem*> shown(QQuickItem* root, const QString& name)
{
    const bool prefix = name.endsWith(u'*');
    const QString stem = prefix ? name.chopped(1) : name;
    QList<QQuickItem*> found;
    collect(
        root,
        [&](QQuickItem* item) {
            const QString objectName = item->objectName();
            return (prefix ? objectName.startsWith(stem) : objectName == stem) && item->width() > 0 && item->height() > 0;
        },
        found);
    return found;
}

QQuickItem* firstShown(QQuickItem* root, const QString& name)
{
    return shown(root, name).value(0);
}

// The topmost of the items named `name` shown under `root` (the first row of a list as drawn).
QQuickItem* topmostShown(QQuickItem* root, const QString& name)
{
    QQuickItem* top = nullptr;
    for (QQuickItem* item : shown(root, name)) {
        if (!top || item->mapToScene(QPointF()).y() < top->mapToScene(QPointF()).y())
            top = item;
    }
    return top;
}

QPointF centreOf(QQuickItem* item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
}

// A click at the item's centre, delivered as the window system delivers input (in an event of
// its own, as the loop delivers a user's click). The press and the release are sent to the
// window as they are: QTest's click runs the event loop after them, and the driver's own timer,
// run there, made the whole click count as the driver's.
//
// Each event carries its time, as the window system's do, on a clock no earlier than the one the
// wheel events are stamped with: a press stamped 0 after wheel events stamped with the time since
// start reads to the pointer's handlers as one held since long before.
quint64 inputTimestamp()
{
    return quint64(processClock.elapsed()) + 1;
}

void postClick(QQuickWindow* window, QQuickItem* item)
{
    if (!item)
        return;
    const QPoint at = centreOf(item).toPoint();
    postAction([window = QPointer<QQuickWindow>(window), at] {
        if (!window)
            return;
        QMouseEvent press(QEvent::MouseButtonPress, at, window->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        press.setTimestamp(inputTimestamp());
        QCoreApplication::sendEvent(window, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, window->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        release.setTimestamp(inputTimestamp());
        if (window)
            QCoreApplication::sendEvent(window, &release);
    });
}

void postKey(QQuickWindow* window, int key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    postAction([window = QPointer<QQuickWindow>(window), key, text, modifiers] {
        if (!window)
            return;
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QCoreApplication::sendEvent(window, &press);
        QCoreApplication::sendEvent(window, &release);
    });
}

// --- What is measured ---------------------------------------------------------------------------

struct Figure {
    QString label;
    double value = notMeasured;
    double goal = 0;    // 0: no goal
    QString unit = QStringLiteral("ms");
    bool met() const { return goal <= 0 || value <= goal; }
};

struct Report {
    QString title;
    std::vector<Figure> figures;
    void add(const QString& label, double value, double goal, const QString& unit = QStringLiteral("ms"))
    {
        figures.push_back({label, value, goal, unit});
    }
    int print() const
    {
        int missed = 0;
        std::printf("\n== %s\n", qPrintable(title));
        for (const Figure& figure : figures) {
            if (std::isnan(figure.value)) {
                std::printf("  %-64s       —\n", qPrintable(figure.label));
                continue;
            }
            const char* mark = figure.goal <= 0 ? "" : figure.met() ? "  ok" : "  OVER GOAL";
            if (figure.goal > 0 && !figure.met())
                ++missed;
            std::printf("  %-64s %8.1f %s%s%s\n", qPrintable(figure.label), figure.value, qPrintable(figure.unit),
                        figure.goal > 0 ? qPrintable(QStringLiteral("  (goal %1)").arg(figure.goal)) : "", mark);
        }
        std::fflush(stdout);
        return missed;
    }
};

// The stalls of one edit repeated on a page (a task's completion, a commitment's save): how many
// were made, the longest and how many went over the goal, reported with the resident memory
// before and after them all.
struct RepeatedEdits {
    int made = 0;
    int over = 0;
    double longest = 0;
    void add(double stall)
    {
        ++made;
        longest = std::max(longest, stall);
        over += stall > stallGoalMs ? 1 : 0;
    }
    // `edits` names them in the labels ("clicks", "saves"); `asked` is how many were wanted.
    void report(Report& report, const QString& label, const QString& edits, int asked, qint64 before, qint64 after,
                bool withMemoryAfter) const
    {
        report.add(label + QStringLiteral(" (%1 of %2 %3): longest stall").arg(made).arg(asked).arg(edits),
                   made > 0 ? longest : notMeasured, stallGoalMs);
        report.add(label + QStringLiteral(": %1 over %2 ms").arg(edits).arg(stallGoalMs), double(over), 0, QString());
        report.add(label + QStringLiteral(": resident memory before"), megabytes(before), 0, QStringLiteral("MB"));
        if (withMemoryAfter)
            report.add(label + QStringLiteral(": resident memory after"), megabytes(after), 0, QStringLiteral("MB"));
        report.add(label + QStringLiteral(": resident memory added"), megabytes(after - before), completionMemoryGoalMb,
                   QStringLiteral("MB"));
    }
};

// A section as the benchmark drives it: the rows that show it is drawn, its list, its search
// field and its filters. A filter is a set of items clicked one after the other (each a choice),
// opened first by `opener` when they sit in a menu; `within` narrows where they are looked for.
struct FilterSet {
    QString label;
    QString item;
    QString opener;
    QString within;
    int limit = 6;
};

struct Section {
    QString title;
    QString rows;
    QString list;
    QString search;
    std::vector<FilterSet> filters;
};

const std::vector<Section>& sections()
{
    static const std::vector<Section> all{
        {QStringLiteral("Today"), QStringLiteral("actionItemCard"), QStringLiteral("todaySections"), {}, {}},
        {QStringLiteral("Meetings"), QStringLiteral("meetingRow"), QStringLiteral("meetingList"), QStringLiteral("meetingSearchField"),
         {{QStringLiteral("date range"), QStringLiteral("dateRangeMenuItem"), QStringLiteral("dateRangeChip"), {}, 6},
          {QStringLiteral("sort"), QStringLiteral("sortMenuItem"), QStringLiteral("sortChip"), {}, 9},
          {QStringLiteral("client"), QStringLiteral("clientMenuItem"), QStringLiteral("clientChip"), {}, 3}}},
        {QStringLiteral("Favorites"), QStringLiteral("favoriteRow"), QStringLiteral("favoritesList"), QStringLiteral("favoritesSearchField"), {}},
        {QStringLiteral("Action Items"), QStringLiteral("actionItemRow"), QStringLiteral("actionItemsList"), QStringLiteral("actionItemsSearchField"),
         {{QStringLiteral("filter"), QStringLiteral("filterChip"), {}, {}, 8}}},
        {QStringLiteral("Commitments"), QStringLiteral("commitmentRow"), QStringLiteral("commitmentsList"), QStringLiteral("commitmentsSearchField"),
         {{QStringLiteral("filter"), QStringLiteral("commitmentFilterChip"), {}, {}, 8}}},
        {QStringLiteral("Decisions"), QStringLiteral("decisionCard"), QStringLiteral("ledgerList"), QStringLiteral("ledgerSearchField"),
         {{QStringLiteral("range"), QStringLiteral("rangeChip_*"), {}, {}, 8},
          {QStringLiteral("project"), QStringLiteral("projectMenuItem"), QStringLiteral("projectChip"), {}, 3}}},
        {QStringLiteral("Follow-ups"), QStringLiteral("followUpRow"), QStringLiteral("followUpsList"), {},
         {{QStringLiteral("priority"), QStringLiteral("segment_*"), {}, QStringLiteral("priorityPicker"), 6}}},
        {QStringLiteral("Analytics"), QStringLiteral("analyticsHero"), QStringLiteral("analyticsScroll"), {},
         {{QStringLiteral("period"), QStringLiteral("segment_*"), {}, QStringLiteral("analyticsRangePicker"), 6}}},
        {QStringLiteral("Chat"), QStringLiteral("composerBar"), {}, {}, {}},
        {QStringLiteral("Notes"), QStringLiteral("noteRow"), QStringLiteral("noteList"), QStringLiteral("noteSearchField"), {}},
        {QStringLiteral("Contacts"), QStringLiteral("personRow"), QStringLiteral("columnList"), QStringLiteral("columnSearchField"),
         {{QStringLiteral("sort"), QStringLiteral("segment_*"), {}, QStringLiteral("columnSortPicker"), 4}}},
        {QStringLiteral("Clients"), QStringLiteral("personRow"), QStringLiteral("columnList"), QStringLiteral("columnSearchField"),
         {{QStringLiteral("sort"), QStringLiteral("segment_*"), {}, QStringLiteral("columnSortPicker"), 4}}},
        {QStringLiteral("Projects"), QStringLiteral("projectRow"), QStringLiteral("projectList"), QStringLiteral("projectSearchField"),
         {{QStringLiteral("status"), QStringLiteral("statusItem"), QStringLiteral("statusChip"), {}, 4},
          {QStringLiteral("client"), QStringLiteral("clientItem"), QStringLiteral("clientChip"), {}, 3}}},
    };
    return all;
}

struct Options {
    int meetings = 0;
    int events = 2000;
    int recordingSeconds = 60;
    bool quick = false;
    bool restartOnly = false;
    QString home;
    // Only these sections (all when empty), for looking at one closely.
    QStringList sections;
    bool calendarSync = true;
    // Wheel steps each way at most (the quick form wheels a part of the longest lists only).
    int maximumScrollSteps = 4000;
    // The turns of the one long meeting's transcript.
    int transcriptTurns = 3000;
    // The first section is opened as soon as Today is drawn, while the start-up's own work
    // (the contacts' rebuild, the indexing) still runs: a user who clicks at once.
    bool openAtOnce = false;
    // Every meeting created and saved within the last hour.
    bool savedAtOnce = false;
    // The transcripts' turns on lines of their own, with no blank line between them (as
    // imported and pasted transcripts are): the long transcript is then one block of text.
    bool oneLineTurns = true;
    // Tasks completed one by one on the Action Items page by clicks on their rows (0: none).
    int taskCompletions = 50;
    // Saves of a commitment's status on the Commitments page by clicks in its detail (0: none).
    int commitmentSaves = 20;
    // The words of the workspace's long note, not yet indexed for search (0: none).
    int longNoteWords = 48000;
    // After the calendar sync, the calendar's file rewritten in place every 200 ms for this many
    // seconds (0: not), as a sync client that rewrites it again and again.
    int calendarRewriteSeconds = 0;
};

// The workspace's long note (generate_workspace --long-note-words).
const QString longNoteTitle = QStringLiteral("All-day planning notes");

// The workspace's meeting with the long transcript.
const QString longMeetingTitle = QStringLiteral("All-day planning offsite");

// --- The driver ---------------------------------------------------------------------------------

class Driver {
public:
    explicit Driver(const Options& options) : m_options(options) {}

    QCoro::Task<void> run();
    int missedGoals = 0;

private:
    QCoro::Task<bool> waitForWindow();
    // Waits until no delivery has been busy for `quietMs` (at most `limitMs`); the longest stall
    // since the last restartWindow().
    QCoro::Task<double> settle(qint64 quietMs = 300, qint64 limitMs = 20000);
    QCoro::Task<bool> waitUntil(const std::function<bool()>& condition, qint64 limitMs);
    // Milliseconds from `start` until a frame was drawn after `condition` held; -1 when it did not.
    QCoro::Task<double> firstDrawn(const QElapsedTimer& start, const std::function<bool()>& condition, qint64 limitMs = 20000);
    QCoro::Task<void> visit(const Section& section, Report& report);
    QCoro::Task<void> changeFilters(const Section& section, Report& report);
    QCoro::Task<void> typeSearch(const Section& section, Report& report);
    QCoro::Task<void> scroll(const Section& section, Report& report);
    QCoro::Task<void> calendarSync(Report& report);
    QCoro::Task<void> calendarRewrites(Report& report);
    QCoro::Task<void> sidebarSearch(Report& report);
    QCoro::Task<void> longTranscript(Report& report);
    QCoro::Task<void> firstIndexing(Report& report);
    QCoro::Task<void> longNote(Report& report);
    // Opens the long note from the Notes section: the longest stall while it goes in, and the
    // milliseconds until it is in whole (-1: it did not come whole in a minute).
    QCoro::Task<std::pair<double, double>> openLongNote(const QString& text);
    void reportLongNoteEditor(const QString& expected);
    QCoro::Task<void> reopenToday(Report& report);
    QCoro::Task<double> scrollToEnds(QQuickItem* list, QString* steps);
    QCoro::Task<void> record(bool speech, Report& report);
    QCoro::Task<void> dragScrollBar(const Section& section, Report& report);
    QCoro::Task<void> completeTasks(Report& report);
    QCoro::Task<void> saveCommitments(Report& report);
    // Opens the section `title` and waits (30 s at most) until its page, the item `pageName`,
    // shows an item `shownName`, then for the window to settle; false when none showed. The
    // names are copies: they outlive the caller's temporaries across the waits.
    QCoro::Task<bool> openPage(QString title, QString pageName, QString shownName);
    QQuickItem* content() const { return m_window ? m_window->contentItem() : nullptr; }
    void selectSection(const QString& title);

    Options m_options;
    QPointer<QQuickWindow> m_window;
    QPointer<QObject> m_mainViewModel;
    int m_frames = 0;
    qint64 m_lastFrameMs = 0;
};

QCoro::Task<bool> Driver::waitForWindow()
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000) {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            auto* quick = qobject_cast<QQuickWindow*>(window);
            if (quick && quick->objectName() == u"main" && quick->isVisible()) {
                m_window = quick;
                QObject::connect(quick, &QQuickWindow::frameSwapped, quick, [this] {
                    ++m_frames;
                    m_lastFrameMs = processClock.elapsed();
                }, Qt::DirectConnection);
                break;
            }
        }
        if (m_window) {
            if (QQuickItem* mainView = firstShown(content(), QStringLiteral("mainView"))) {
                m_mainViewModel = mainView->property("viewModel").value<QObject*>();
                co_return m_mainViewModel != nullptr;
            }
        }
        co_await pause(10ms);
    }
    co_return false;
}

QCoro::Task<double> Driver::settle(qint64 quietMs, qint64 limitMs)
{
    QElapsedTimer clock;
    clock.start();
    // Something the last action started may not have been delivered yet.
    co_await pause(30ms);
    while (clock.elapsed() < limitMs && processClock.elapsed() - application->lastBusyMs < quietMs)
        co_await pause(10ms);
    co_return application->longestMs();
}

QCoro::Task<bool> Driver::waitUntil(const std::function<bool()>& condition, qint64 limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < limitMs) {
        if (condition())
            co_return true;
        co_await pause(5ms);
    }
    co_return condition();
}

QCoro::Task<double> Driver::firstDrawn(const QElapsedTimer& start, const std::function<bool()>& condition, qint64 limitMs)
{
    if (!co_await waitUntil(condition, limitMs))
        co_return -1.0;
    const int frames = m_frames;
    const qint64 readyMs = processClock.elapsed();
    co_await waitUntil([&] { return m_frames > frames; }, 2000);
    const qint64 drawnMs = m_frames > frames ? m_lastFrameMs : readyMs;
    co_return double(start.nsecsElapsed()) / 1e6 - double(processClock.elapsed() - drawnMs);
}

int sidebarIndex(const QString& title)
{
    const QStringList titles{QStringLiteral("Today"),     QStringLiteral("Meetings"),   QStringLiteral("Favorites"),
                             QStringLiteral("Action Items"), QStringLiteral("Commitments"), QStringLiteral("Decisions"),
                             QStringLiteral("Follow-ups"), QStringLiteral("Analytics"),  QStringLiteral("Chat"),
                             QStringLiteral("Notes"),     QStringLiteral("Contacts"),   QStringLiteral("Clients"),
                             QStringLiteral("Projects")};
    return int(titles.indexOf(title));
}

void Driver::selectSection(const QString& title)
{
    QPointer<QObject> model = m_mainViewModel;
    const int index = sidebarIndex(title);
    // What a click on its sidebar row does.
    postAction([model, index] {
        if (model)
            model->setProperty("selectedSidebar", index);
    });
}

QCoro::Task<void> Driver::visit(const Section& section, Report& report)
{
    printMemoryBreakdown(qPrintable(QStringLiteral("before opening %1").arg(section.title)));
    application->restartWindow();
    QElapsedTimer opened;
    opened.start();
    step(section.title + QStringLiteral(": opening"));
    // The section shown since start-up (Today) has its rows on screen before it is chosen: the
    // wait for a frame after them timed whatever drew next (a second's recompute of the page).
    const bool drawnBefore = m_mainViewModel->property("selectedSidebar").toInt() == sidebarIndex(section.title)
                             && firstShown(content(), section.rows) != nullptr;
    selectSection(section.title);
    const std::function<bool()> shownRows = [&] { return firstShown(content(), section.rows) != nullptr; };
    double firstRows = 0.0;
    if (!drawnBefore)
        firstRows = co_await firstDrawn(opened, shownRows);
    if (application->verbose)
        std::fprintf(stderr, "  %s shows %s\n", qPrintable(section.title), qPrintable(m_mainViewModel->property("detailTitle").toString()));
    report.add(section.title + QStringLiteral(": first rows drawn"), firstRows < 0 ? notMeasured : firstRows, firstRowsGoalMs);
    report.add(section.title + QStringLiteral(": longest stall while opening"), co_await settle(), stallGoalMs);
    step(section.title + QStringLiteral(": opened"));
    if (firstRows < 0)
        co_return;
    co_await changeFilters(section, report);
    co_await typeSearch(section, report);
    co_await scroll(section, report);
    if (section.title == u"Meetings")
        co_await dragScrollBar(section, report);
}

// The vertical scroll bar of `list` (attached to it, or beside it in its scroll view).
QQuickItem* verticalScrollBar(QQuickItem* list)
{
    QList<QQuickItem*> found;
    collect(
        list ? list->parentItem() : nullptr,
        [](QQuickItem* item) {
            return item->inherits("QQuickScrollBar") && item->property("orientation").toInt() == Qt::Vertical && item->height() > 0;
        },
        found);
    return found.value(0);
}

// The list's scroll bar handle dragged by the mouse from the top to the end, in steps of a
// frame, as a user drags it: each step moves the list by many pages at once, and the rows of
// each new place are made within the step.
QCoro::Task<void> Driver::dragScrollBar(const Section& section, Report& report)
{
    const QString label = section.title + QStringLiteral(": dragging the scroll bar to the end");
    QQuickItem* list = firstShown(content(), section.list);
    QQuickItem* bar = verticalScrollBar(list);
    if (!bar || bar->property("size").toDouble() >= 1.0) {
        report.add(label + QStringLiteral(" (no scroll bar)"), notMeasured, 0);
        co_return;
    }
    step(label);
    const auto at = [bar](double fraction) {
        return bar->mapToScene(QPointF(bar->width() / 2, std::clamp(fraction, 0.0, 1.0) * bar->height())).toPoint();
    };
    const double size = bar->property("size").toDouble();
    const auto send = [window = m_window](QEvent::Type type, QPoint point, Qt::MouseButton button, Qt::MouseButtons buttons) {
        postAction([window, type, point, button, buttons] {
            if (!window)
                return;
            QMouseEvent event(type, point, window->mapToGlobal(point), button, buttons, Qt::NoModifier);
            event.setTimestamp(inputTimestamp());
            QCoreApplication::sendEvent(window, &event);
        });
    };
    // The handle is pressed at its middle and moved until its middle is at the bar's end.
    const double from = bar->property("position").toDouble() + size / 2;
    const int moves = 40;
    application->restartWindow();
    double longest = 0;
    int over = 0;
    send(QEvent::MouseButtonPress, at(from), Qt::LeftButton, Qt::LeftButton);
    co_await pause(16ms);
    for (int move = 1; move <= moves; ++move) {
        application->restartWindow();
        send(QEvent::MouseMove, at(from + (1.0 - size / 2 - from) * move / moves + (move == moves ? size : 0)), Qt::NoButton,
             Qt::LeftButton);
        co_await pause(16ms);
        const double stall = application->longestMs();
        longest = std::max(longest, stall);
        over += stall > stallGoalMs ? 1 : 0;
    }
    application->restartWindow();
    send(QEvent::MouseButtonRelease, at(1.0), Qt::LeftButton, Qt::NoButton);
    const double settled = co_await settle(300, 10000);
    longest = std::max(longest, settled);
    over += settled > stallGoalMs ? 1 : 0;
    const bool atEnd = list->property("atYEnd").toBool();
    report.add(label + (atEnd ? QString() : QStringLiteral(" (did not reach the end)")) + QStringLiteral(": longest stall"), longest,
               stallGoalMs);
    report.add(label + QStringLiteral(": steps over %1 ms (of %2)").arg(stallGoalMs).arg(moves + 1), double(over), 0,
               QStringLiteral(""));
    // Back to the top for what follows.
    postAction([list = QPointer<QQuickItem>(list)] {
        if (list)
            list->setProperty("contentY", list->property("originY"));
    });
    co_await settle();
}

QCoro::Task<bool> Driver::openPage(QString title, QString pageName, QString shownName)
{
    selectSection(title);
    const std::function<bool()> itemShown = [&] {
        QQuickItem* view = firstShown(content(), pageName);
        return view && firstShown(view, shownName) != nullptr;
    };
    auto showing = waitUntil(itemShown, 30000);
    if (!co_await std::move(showing))
        co_return false;
    co_await settle();
    co_return true;
}

// Tasks completed one by one on the Action Items page, under its "Open" filter, each by a click
// on the completion control of the first row shown: the completed task leaves the list and the
// next one takes its place. The longest stall of each click (until the row left and the window
// settled) and the resident memory before and after all of them (each once the window had been
// quiet for two seconds).
QCoro::Task<void> Driver::completeTasks(Report& report)
{
    const QString label = QStringLiteral("Action Items: completing tasks one by one");
    // The page's own rows (Today shows tasks in rows of the same kind).
    const auto page = [this] { return firstShown(content(), QStringLiteral("actionItemsView")); };
    auto opening = openPage(QStringLiteral("Action Items"), QStringLiteral("actionItemsView"), QStringLiteral("completionButton"));
    if (!co_await std::move(opening)) {
        report.add(label + QStringLiteral(" (no task shown)"), notMeasured, 0);
        co_return;
    }
    // The "Open" chip, unless it is the one selected.
    for (QQuickItem* chip : shown(page(), QStringLiteral("filterChip"))) {
        if (chip->property("raw").toString() == u"Open" && !chip->property("isSelected").toBool()) {
            postClick(m_window, chip);
            co_await pause(30ms);
        }
    }
    co_await settle(2000, 20000);
    const qint64 before = test::residentBytes();
    printMemoryBreakdown("before the task completions");
    // The rows in the order they are drawn: the first is the topmost.
    const auto firstRow = [&] { return topmostShown(page(), QStringLiteral("actionItemRow")); };
    RepeatedEdits completions;
    for (int click = 0; click < m_options.taskCompletions; ++click) {
        QQuickItem* row = firstRow();
        QQuickItem* button = row ? firstShown(row, QStringLiteral("completionButton")) : nullptr;
        if (!button)
            break;
        const QString itemID = row->property("itemID").toString();
        step(label + QStringLiteral(": task %1").arg(click + 1));
        application->restartWindow();
        postClick(m_window, button);
        const std::function<bool()> left = [&] {
            for (QQuickItem* shownRow : shown(page(), QStringLiteral("actionItemRow"))) {
                if (shownRow->property("itemID").toString() == itemID)
                    return false;
            }
            return true;
        };
        auto leaving = waitUntil(left, 10000);
        const bool gone = co_await std::move(leaving);
        const double stall = co_await settle(150, 10000);
        if (application->verbose) {
            const QQuickItem* badge = firstShown(page(), QStringLiteral("countBadgeText"));
            std::fprintf(stderr, "  task %s: %s, longest stall %.1f ms, the list shows %s\n", qPrintable(itemID), gone ? "left the list" : "still shown",
                         stall, badge ? qPrintable(badge->property("text").toString()) : "no count");
        }
        if (!gone)
            break;
        completions.add(stall);
    }
    co_await settle(2000, 20000);
    const qint64 after = test::residentBytes();
    printMemoryBreakdown("after the task completions");
    completions.report(report, label, QStringLiteral("clicks"), m_options.taskCompletions, before, after, true);
}

// A commitment's status changed again and again on the Commitments page, under its "All" filter:
// the topmost row is selected by a click, then each click on one of the detail's status buttons
// (Fulfilled and Pending by turns) saves it, as a user updates a promise. The longest
// stall of each save (until the row shows the new status and the window settled) and the
// resident memory before and after all of them.
QCoro::Task<void> Driver::saveCommitments(Report& report)
{
    const QString label = QStringLiteral("Commitments: saving a commitment's status");
    const auto page = [this] { return firstShown(content(), QStringLiteral("commitmentsView")); };
    auto opening = openPage(QStringLiteral("Commitments"), QStringLiteral("commitmentsView"), QStringLiteral("commitmentRow"));
    if (!co_await std::move(opening)) {
        report.add(label + QStringLiteral(" (no commitment shown)"), notMeasured, 0);
        co_return;
    }
    // The "All" chip, unless it is the one selected: under "Overdue" a fulfilled promise would
    // leave the list. It lies past the end of its bar, which is scrolled to its end first, as
    // the user would scroll it there.
    if (QQuickItem* bar = firstShown(page(), QStringLiteral("commitmentChips"))) {
        postAction([bar = QPointer<QQuickItem>(bar)] {
            if (bar)
                bar->setProperty("contentX", std::max(0.0, bar->property("contentWidth").toDouble() - bar->width()));
        });
        co_await pause(150ms);
    }
    for (QQuickItem* chip : shown(page(), QStringLiteral("commitmentFilterChip"))) {
        if (chip->property("label").toString() == u"All" && !chip->property("isSelected").toBool()) {
            postClick(m_window, chip);
            co_await pause(30ms);
            break;
        }
    }
    co_await settle(2000, 20000);
    QQuickItem* first = topmostShown(page(), QStringLiteral("commitmentRow"));
    QQuickItem* area = first ? firstShown(first, QStringLiteral("rowMouseArea")) : nullptr;
    if (!area) {
        report.add(label + QStringLiteral(" (no row to select)"), notMeasured, 0);
        co_return;
    }
    application->restartWindow();
    postClick(m_window, area);
    const std::function<bool()> buttonsShown = [&] { return !shown(page(), QStringLiteral("statusButton")).isEmpty(); };
    auto selecting = waitUntil(buttonsShown, 10000);
    if (!co_await std::move(selecting)) {
        report.add(label + QStringLiteral(" (no status buttons shown)"), notMeasured, 0);
        co_return;
    }
    report.add(QStringLiteral("Commitments: selecting a commitment: longest stall"), co_await settle(), stallGoalMs);
    co_await settle(2000, 20000);
    const qint64 before = test::residentBytes();
    // The selected row: the one whose card is drawn as selected.
    const auto selectedRow = [&]() -> QQuickItem* {
        for (QQuickItem* row : shown(page(), QStringLiteral("commitmentRow"))) {
            if (row->property("isSelected").toBool())
                return row;
        }
        return nullptr;
    };
    RepeatedEdits saves;
    for (int click = 0; click < m_options.commitmentSaves; ++click) {
        QQuickItem* row = selectedRow();
        // Fulfilled and pending by turns: each save changes what the row shows.
        const QString wanted = click % 2 == 0 ? QStringLiteral("Fulfilled") : QStringLiteral("Pending");
        QQuickItem* button = nullptr;
        for (QQuickItem* candidate : shown(page(), QStringLiteral("statusButton"))) {
            const QQuickItem* text = firstShown(candidate, QStringLiteral("statusButtonLabel"));
            if (text && text->property("text").toString() == wanted) {
                button = candidate;
                break;
            }
        }
        if (!row || !button) {
            std::fprintf(stderr, "bench_main_window: %s\n", !row ? "no selected commitment shown" : "no status button to click");
            break;
        }
        const QString symbolBefore = row->property("statusSymbol").toString();
        step(label + QStringLiteral(": save %1").arg(click + 1));
        application->restartWindow();
        postClick(m_window, button);
        const std::function<bool()> changed = [&] {
            QQuickItem* now = selectedRow();
            return now && now->property("statusSymbol").toString() != symbolBefore;
        };
        auto showingChange = waitUntil(changed, 10000);
        const bool shownChanged = co_await std::move(showingChange);
        const double stall = co_await settle(150, 10000);
        if (application->verbose)
            std::fprintf(stderr, "  save %d: %s, longest stall %.1f ms\n", click + 1, shownChanged ? "the row shows it" : "the row shows no change",
                         stall);
        if (!shownChanged)
            break;
        saves.add(stall);
    }
    co_await settle(2000, 20000);
    const qint64 after = test::residentBytes();
    saves.report(report, label, QStringLiteral("saves"), m_options.commitmentSaves, before, after, false);
}

QCoro::Task<void> Driver::changeFilters(const Section& section, Report& report)
{
    for (const FilterSet& filter : section.filters) {
        double longest = notMeasured;
        int changes = 0;
        QString first;
        // Named before they are awaited: g++ 12 may destroy a temporary inside a co_await twice.
        const std::function<bool()> menuShown = [&] { return !shown(content(), filter.item).isEmpty(); };
        const std::function<bool()> idle = [&] { return !anyComputing(content()); };
        for (int choice = 0; choice < filter.limit; ++choice) {
            QQuickItem* scope = filter.within.isEmpty() ? content() : firstShown(content(), filter.within);
            if (!filter.opener.isEmpty()) {
                QQuickItem* opener = firstShown(content(), filter.opener);
                if (!opener) {
                    std::fprintf(stderr, "bench_main_window: %s: no %s shown\n", qPrintable(section.title), qPrintable(filter.opener));
                    break;
                }
                // A chip scrolled out of its bar (the ledger's, narrower than its chips) comes
                // into view when it takes the focus, as the user would scroll it there.
                if (opener->activeFocusOnTab() && !opener->hasActiveFocus()) {
                    opener->forceActiveFocus(Qt::TabFocusReason);
                    co_await pause(150ms);
                }
                postClick(m_window, opener);
                auto opening = waitUntil(menuShown, 3000);
                if (!co_await std::move(opening)) {
                    std::fprintf(stderr, "bench_main_window: %s: %s showed no %s\n", qPrintable(section.title),
                                 qPrintable(filter.opener), qPrintable(filter.item));
                    break;
                }
                co_await pause(150ms);
                scope = content();
            }
            const QList<QQuickItem*> items = shown(scope, filter.item);
            if (choice >= items.size()) {
                if (!filter.opener.isEmpty())
                    postKey(m_window, Qt::Key_Escape, {});
                break;
            }
            QPointer<QQuickItem> item = items[choice];
            // A choice that opens a form of its own (a custom range) is left out.
            if (item->property("text").toString().startsWith(QStringLiteral("Custom"))) {
                postKey(m_window, Qt::Key_Escape, {});
                co_await pause(200ms);
                continue;
            }
            co_await settle(150, 3000);
            // The page may make its choices again while it settles (a chip's count arriving from
            // a worker): the choice is then found again at its place.
            if (!item) {
                QQuickItem* scopeNow = !filter.opener.isEmpty() || filter.within.isEmpty() ? content()
                                                                                           : firstShown(content(), filter.within);
                item = shown(scopeNow, filter.item).value(choice);
                if (!item)
                    break;
            }
            // A chip past the end of its bar (the Action Items page's, narrower than its chips)
            // comes into view as it takes the focus, as the user would scroll it there: a click
            // at its place would land on whatever lies there instead.
            if (filter.opener.isEmpty() && item->activeFocusOnTab() && !item->hasActiveFocus()) {
                item->forceActiveFocus(Qt::TabFocusReason);
                co_await pause(150ms);
                if (!item)
                    break;
            }
            application->restartWindow();
            step(section.title + QStringLiteral(": ") + filter.label + QStringLiteral(" choice %1").arg(choice));
            postClick(m_window, item);
            co_await pause(30ms);
            auto computing = waitUntil(idle, 10000);
            co_await std::move(computing);
            const double stall = co_await settle();
            longest = std::isnan(longest) ? stall : std::max(longest, stall);
            ++changes;
        }
        // Back to the first choice.
        if (changes > 0) {
            if (!filter.opener.isEmpty()) {
                if (QQuickItem* opener = firstShown(content(), filter.opener)) {
                    postClick(m_window, opener);
                    auto opening = waitUntil(menuShown, 3000);
                    if (co_await std::move(opening)) {
                        co_await pause(150ms);
                        postClick(m_window, shown(content(), filter.item).value(0));
                    }
                }
            } else if (QQuickItem* scope = filter.within.isEmpty() ? content() : firstShown(content(), filter.within)) {
                QPointer<QQuickItem> item = shown(scope, filter.item).value(0);
                // Scrolled out of its bar by the last choices: into view first, as above.
                if (item && item->activeFocusOnTab() && !item->hasActiveFocus()) {
                    item->forceActiveFocus(Qt::TabFocusReason);
                    co_await pause(150ms);
                }
                if (item)
                    postClick(m_window, item);
            }
            co_await pause(30ms);
            auto computing = waitUntil(idle, 10000);
            co_await std::move(computing);
            co_await settle();
        }
        report.add(section.title + QStringLiteral(": longest stall changing ") + filter.label
                       + QStringLiteral(" (%1 choices)").arg(changes),
                   longest, stallGoalMs);
    }
}

QCoro::Task<void> Driver::typeSearch(const Section& section, Report& report)
{
    if (section.search.isEmpty())
        co_return;
    QQuickItem* field = firstShown(content(), section.search);
    if (!field) {
        report.add(section.title + QStringLiteral(": longest stall typing a search"), notMeasured, stallGoalMs);
        co_return;
    }
    step(section.title + QStringLiteral(": typing a search"));
    postClick(m_window, field);
    co_await settle(150, 3000);
    application->restartWindow();
    const QString text = QStringLiteral("budget");
    for (const QChar c : text) {
        postKey(m_window, Qt::Key_A + (c.toUpper().unicode() - u'A'), QString(c));
        co_await pause(120ms);
    }
    double longest = co_await settle();
    application->restartWindow();
    for (int i = 0; i < int(text.size()); ++i) {
        postKey(m_window, Qt::Key_Backspace, {});
        co_await pause(120ms);
    }
    longest = std::max(longest, co_await settle());
    report.add(section.title + QStringLiteral(": longest stall typing a search (and clearing it)"), longest, stallGoalMs);
}

QCoro::Task<void> Driver::scroll(const Section& section, Report& report)
{
    if (section.list.isEmpty())
        co_return;
    QQuickItem* list = firstShown(content(), section.list);
    // The list may be a scroll view: its flickable is the item that scrolls.
    if (list && !list->property("atYEnd").isValid())
        list = list->property("contentItem").value<QQuickItem*>() ? list : nullptr;
    while (list && !list->property("atYEnd").isValid()) {
        QQuickItem* flickable = nullptr;
        for (QQuickItem* child : list->childItems()) {
            if (child->property("atYEnd").isValid()) {
                flickable = child;
                break;
            }
        }
        list = flickable;
    }
    if (!list) {
        report.add(section.title + QStringLiteral(": longest scroll step"), notMeasured, scrollStepGoalMs);
        co_return;
    }
    step(section.title + QStringLiteral(": scrolling"));
    const qint64 before = test::residentBytes();
    QString steps;
    QString* const stepsOut = &steps;
    const double longestStep = co_await scrollToEnds(list, stepsOut);
    report.add(section.title + QStringLiteral(": longest scroll step (%1 steps down and up)").arg(steps), longestStep,
               scrollStepGoalMs);
    report.add(section.title + QStringLiteral(": memory kept by scrolling"), megabytes(test::residentBytes() - before),
               scrollMemoryGoalMb, QStringLiteral("MB"));
}

QCoro::Task<void> Driver::reopenToday(Report& report)
{
    // Today is the first section, already shown when its visit begins: here it comes back from
    // another section, as a user returns to it, each time. From Chat the figures are Today's
    // own; from Meetings they include letting go of the meeting list.
    const Section& today = sections().front();
    for (const QString& from : {QStringLiteral("Chat"), QStringLiteral("Meetings")}) {
        double firstRows = 0;
        double longest = 0;
        for (int time = 0; time < 2; ++time) {
            selectSection(from);
            co_await settle();
            application->restartWindow();
            QElapsedTimer opened;
            opened.start();
            step(QStringLiteral("Today: reopening from ") + from);
            selectSection(today.title);
            // Named before it is awaited: g++ 12 may destroy a temporary inside a co_await twice.
            const std::function<bool()> rowsShown = [&] { return firstShown(content(), today.rows) != nullptr; };
            auto drawing = firstDrawn(opened, rowsShown);
            const double drawn = co_await std::move(drawing);
            firstRows = drawn < 0 || firstRows < 0 ? -1 : std::max(firstRows, drawn);
            longest = std::max(longest, co_await settle());
        }
        const QString label = QStringLiteral("Today reopened from %1 (twice): ").arg(from);
        report.add(label + QStringLiteral("first rows drawn"), firstRows < 0 ? notMeasured : firstRows, firstRowsGoalMs);
        report.add(label + QStringLiteral("longest stall"), longest, stallGoalMs);
    }
}

QCoro::Task<void> Driver::calendarSync(Report& report)
{
    // The full calendar replaces the empty one the application started with; its watcher starts
    // the sync.
    selectSection(QStringLiteral("Today"));
    co_await settle();
    const QString calendar = m_options.home + QStringLiteral("/Calendars/work.ics");
    application->restartWindow();
    QElapsedTimer clock;
    clock.start();
    step(QStringLiteral("calendar sync"));
    QFile::remove(calendar);
    QFile::rename(calendar + QStringLiteral(".full"), calendar);
    CalendarService& service = CalendarService::shared();
    const bool started = co_await waitUntil([&] { return service.isSyncing(); }, 10000);
    if (!started)
        postAction([] { CalendarService::shared().performSync(); });
    co_await waitUntil([&] { return service.isSyncing(); }, 5000);
    // The most memory the sync takes, looked at as it goes.
    qint64 mostResident = test::residentBytes();
    const std::function<bool()> synced = [&] {
        mostResident = std::max(mostResident, test::residentBytes());
        return !service.isSyncing();
    };
    auto syncing = waitUntil(synced, 600000);
    co_await std::move(syncing);
    const double syncMs = double(clock.elapsed());
    const double longest = co_await settle(1000, 60000);
    const QString label = QStringLiteral("Calendar sync of %1 events").arg(m_options.events);
    report.add(label + QStringLiteral(" with Today shown: longest stall"), longest, stallGoalMs);
    report.add(label + QStringLiteral(": stalls over %1 ms").arg(stallGoalMs), double(application->stallsOverGoal), 0, QString());
    report.add(label + QStringLiteral(": whole sync"), syncMs, 0);
    report.add(label + QStringLiteral(": most resident memory during it"), megabytes(mostResident), 0, QStringLiteral("MB"));
    report.add(label + QStringLiteral(": resident memory after it"), megabytes(test::residentBytes()), idleMemoryGoalMb,
               QStringLiteral("MB"));
}

QCoro::Task<void> Driver::calendarRewrites(Report& report)
{
    // The imported calendar's file rewritten in place every 200 ms (FileRewriter), with Today
    // shown: each write is a change that the file's watcher reports and a sync reads.
    selectSection(QStringLiteral("Today"));
    co_await settle();
    const QString calendar = m_options.home + QStringLiteral("/Calendars/work.ics");
    const int seconds = m_options.calendarRewriteSeconds;
    step(QStringLiteral("calendar rewritten in place"));
    application->restartWindow();
    qint64 mostResident = test::residentBytes();
    int writes = 0;
    {
        bench::FileRewriter rewriter(calendar, seconds);
        const std::function<bool()> written = [&] {
            mostResident = std::max(mostResident, test::residentBytes());
            return !rewriter.isWriting();
        };
        auto waiting = waitUntil(written, qint64(seconds) * 1000 + 60000);
        co_await std::move(waiting);
        writes = rewriter.writes();
    }
    // The syncs the last writes started.
    CalendarService& service = CalendarService::shared();
    const std::function<bool()> synced = [&] {
        mostResident = std::max(mostResident, test::residentBytes());
        return !service.isSyncing();
    };
    auto syncing = waitUntil(synced, 600000);
    co_await std::move(syncing);
    const double longest = co_await settle(1000, 60000);
    const QString label =
        QStringLiteral("Calendar of %1 events rewritten in place every 200 ms for %2 s (%3 writes)").arg(m_options.events).arg(seconds).arg(writes);
    report.add(label + QStringLiteral(": longest stall"), longest, stallGoalMs);
    report.add(label + QStringLiteral(": stalls over %1 ms").arg(stallGoalMs), double(application->stallsOverGoal), 0, QString());
    report.add(label + QStringLiteral(": most resident memory"), megabytes(mostResident), 0, QStringLiteral("MB"));
}

QCoro::Task<void> Driver::sidebarSearch(Report& report)
{
    // From the Meetings section, as a user starts a search from wherever they are.
    selectSection(QStringLiteral("Meetings"));
    co_await settle();
    QQuickItem* field = firstShown(content(), QStringLiteral("searchField"));
    if (!field) {
        report.add(QStringLiteral("Sidebar search: longest stall typing key by key"), notMeasured, stallGoalMs);
        co_return;
    }
    step(QStringLiteral("sidebar search: typing"));
    postClick(m_window, field);
    co_await settle(150, 3000);
    const QString text = QStringLiteral("budget");
    application->restartWindow();
    QElapsedTimer clock;
    for (const QChar c : text) {
        postKey(m_window, Qt::Key_A + (c.toUpper().unicode() - u'A'), QString(c));
        clock.start();
        co_await pause(120ms);
    }
    // The hits of the whole word are drawn once its results view no longer works on a query.
    const std::function<bool()> resultsShown = [&] {
        QQuickItem* results = firstShown(content(), QStringLiteral("searchResults"));
        const auto* model = results ? results->property("searchModel").value<QObject*>() : nullptr;
        return model && !model->property("isComputing").toBool()
               && (firstShown(results, QStringLiteral("searchResultRow")) || firstShown(results, QStringLiteral("noMatches")));
    };
    const double resultsMs = co_await firstDrawn(clock, resultsShown, 30000);
    double longest = co_await settle();
    report.add(QStringLiteral("Sidebar search: hits drawn after the last key of \"%1\"").arg(text), resultsMs < 0 ? notMeasured : resultsMs,
               0);
    step(QStringLiteral("sidebar search: clearing"));
    application->restartWindow();
    for (int i = 0; i < int(text.size()); ++i) {
        postKey(m_window, Qt::Key_Backspace, {});
        co_await pause(120ms);
    }
    longest = std::max(longest, co_await settle());
    report.add(QStringLiteral("Sidebar search: longest stall typing key by key (and clearing)"), longest, stallGoalMs);
}

QCoro::Task<double> Driver::scrollToEnds(QQuickItem* list, QString* stepsText)
{
    double longestStep = 0;
    int steps = 0;
    for (const bool down : {true, false}) {
        const char* end = down ? "atYEnd" : "atYBeginning";
        for (int step = 0; step < m_options.maximumScrollSteps && !list->property(end).toBool(); ++step) {
            application->restartWindow();
            postAction([window = m_window, list = QPointer<QQuickItem>(list), down] {
                if (window && list)
                    test::wheelStep(*window, list, down, 6);
            });
            co_await pause(12ms);
            longestStep = std::max(longestStep, application->longestMs());
            ++steps;
        }
        co_await settle(150, 3000);
        longestStep = std::max(longestStep, application->longestMs());
    }
    *stepsText = QString::number(steps);
    co_return longestStep;
}

QCoro::Task<void> Driver::longTranscript(Report& report)
{
    const QString label = (m_options.oneLineTurns ? QStringLiteral("Transcript of %1 turns on single lines")
                                                  : QStringLiteral("Transcript of %1 turns"))
                              .arg(m_options.transcriptTurns);
    // The meeting is looked up by the driver (not counted), then opened as a search hit or a
    // notification opens a meeting.
    QString meetingId;
    {
        application->markDriverDelivery();
        FetchDescriptor descriptor;
        descriptor.where.append({QStringLiteral("title"), FieldCondition::Op::Equal, longMeetingTitle});
        const auto found = DataController::shared().mainContext().fetch<Meeting>(descriptor);
        if (!found.isEmpty())
            meetingId = uuidText(found.first()->id());
    }
    if (meetingId.isEmpty()) {
        report.add(label + QStringLiteral(" (no such meeting)"), notMeasured, 0);
        co_return;
    }
    step(label + QStringLiteral(": opening its meeting"));
    postAction([meetingId] {
        AppNotificationCenter::shared().post(QString::fromLatin1(AppNotificationCenter::macNavigateToMeeting),
                                             {{QStringLiteral("meetingID"), meetingId}});
    });
    const std::function<bool()> detailShown = [&] { return firstShown(content(), QStringLiteral("tab_Transcript")) != nullptr; };
    if (!co_await waitUntil(detailShown, 20000)) {
        report.add(label + QStringLiteral(" (its meeting did not open)"), notMeasured, 0);
        co_return;
    }
    co_await settle();
    application->restartWindow();
    QElapsedTimer opened;
    opened.start();
    step(label + QStringLiteral(": opening the Transcript tab"));
    postClick(m_window, firstShown(content(), QStringLiteral("tab_Transcript")));
    const std::function<bool()> turnsShown = [&] { return firstShown(content(), QStringLiteral("transcriptTurn")) != nullptr; };
    const double firstTurns = co_await firstDrawn(opened, turnsShown);
    report.add(label + QStringLiteral(": first turns drawn"), firstTurns < 0 ? notMeasured : firstTurns, firstRowsGoalMs);
    report.add(label + QStringLiteral(": longest stall while its tab opens"), co_await settle(), stallGoalMs);
    QQuickItem* scroll = firstShown(content(), QStringLiteral("detailScroll"));
    QQuickItem* flickable = scroll ? scroll->property("contentItem").value<QQuickItem*>() : nullptr;
    if (!flickable || !flickable->property("atYEnd").isValid()) {
        report.add(label + QStringLiteral(": longest scroll step"), notMeasured, scrollStepGoalMs);
        co_return;
    }
    step(label + QStringLiteral(": scrolling"));
    const qint64 before = test::residentBytes();
    QString steps;
    QString* const stepsOut = &steps;
    const double longestStep = co_await scrollToEnds(flickable, stepsOut);
    report.add(label + QStringLiteral(": longest scroll step (%1 steps down and up)").arg(steps), longestStep, scrollStepGoalMs);
    report.add(label + QStringLiteral(": memory kept by scrolling"), megabytes(test::residentBytes() - before), scrollMemoryGoalMb,
               QStringLiteral("MB"));
    // Back to the list, leaving the meeting.
    selectSection(QStringLiteral("Today"));
    co_await settle();
}

// The long note, as stored (the driver's look-up, not counted).
std::shared_ptr<MosswickNote> storedLongNote()
{
    application->markDriverDelivery();
    const auto found = DataController::shared().mainContext().fetch<MosswickNote>(
        FetchDescriptor().whereEqual(QStringLiteral("title"), longNoteTitle));
    return found.value(0);
}

// At the first start the search index takes in every note not yet indexed, the long one too.
QCoro::Task<void> Driver::firstIndexing(Report& report)
{
    const auto note = storedLongNote();
    const QString label = QStringLiteral("First start: notes indexed for search, the long note among them");
    if (!note) {
        report.add(label + QStringLiteral(" (no long note)"), notMeasured, 0);
        co_return;
    }
    step(QStringLiteral("first start: the long note indexed"));
    const std::function<bool()> indexed = [&] { return note->isIndexed() && !NoteService::shared().isIndexing(); };
    const bool done = co_await waitUntil(indexed, 120000);
    report.add(label + (done ? QString() : QStringLiteral(" (not indexed in two minutes)")) + QStringLiteral(": longest stall"),
               double(application->trackedLongestNs) / 1e6, stallGoalMs);
    report.add(QStringLiteral("First start: the long note indexed (from process start)"),
               done ? double(processClock.elapsed()) : notMeasured, 0);
    application->tracked = nullptr;
}

// What the editors hold when the long note did not come whole into one: whether each is still
// loading, and how much of the text it holds, beside the text expected and the note as stored.
void Driver::reportLongNoteEditor(const QString& expected)
{
    const auto stored = storedLongNote();
    std::fprintf(stderr, "bench_main_window: the long note did not come whole into its editor: %lld characters expected, %lld stored; "
                         "the section shows \"%s\"\n",
                 qlonglong(expected.size()), stored ? qlonglong(stored->content().size()) : -1LL,
                 qPrintable(m_mainViewModel ? m_mainViewModel->property("detailTitle").toString() : QString()));
    for (QQuickItem* body : shown(content(), QStringLiteral("noteBodyEditor"))) {
        const auto* model = body->property("model").value<QObject*>();
        const QString held = body->property("text").toString();
        qsizetype same = 0;
        while (same < held.size() && same < expected.size() && held[same] == expected[same])
            ++same;
        std::fprintf(stderr, "  an editor: isLoading %d, isReplacing %d, %lld characters, the first %lld as expected\n",
                     model ? int(model->property("isLoading").toBool()) : -1, model ? int(model->property("isReplacing").toBool()) : -1,
                     qlonglong(held.size()), qlonglong(same));
    }
}

// Whether the middle of `row` lies in the part of `list` that is shown: what a user can click.
bool isShownIn(QQuickItem* row, QQuickItem* list)
{
    if (!row || !list)
        return false;
    const QRectF shownPart = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
    return shownPart.contains(centreOf(row));
}

QCoro::Task<std::pair<double, double>> Driver::openLongNote(const QString& text)
{
    selectSection(QStringLiteral("Notes"));
    co_await settle();
    const auto longNoteRow = [&]() -> QQuickItem* {
        for (QQuickItem* candidate : shown(content(), QStringLiteral("noteRow"))) {
            if (QQuickItem* title = firstShown(candidate, QStringLiteral("rowTitle")); title && title->property("text").toString() == longNoteTitle)
                return candidate;
        }
        return nullptr;
    };
    // The note is the newest: its row is the list's first. A list that shows another part of its
    // rows (as the Notes section's scrolling left it) is brought back to its top, as the user
    // scrolls back to the note; the row is clicked once it is drawn where it is seen.
    QQuickItem* list = firstShown(content(), QStringLiteral("noteList"));
    const std::function<bool()> rowShown = [&] { return isShownIn(longNoteRow(), list); };
    if (list && !rowShown()) {
        if (application->verbose) {
            QQuickItem* row = longNoteRow();
            std::fprintf(stderr, "  the long note's row is not where the list shows it (its middle at y %.0f, the list's contentY %.0f): "
                                 "the list is put at its top\n",
                         row ? centreOf(row).y() : -1.0, list->property("contentY").toDouble());
        }
        postAction([list = QPointer<QQuickItem>(list)] {
            if (list)
                QMetaObject::invokeMethod(list, "positionViewAtBeginning");
        });
        co_await waitUntil(rowShown, 10000);
        co_await settle();
    }
    QQuickItem* row = longNoteRow();
    if (!isShownIn(row, list)) {
        std::fprintf(stderr, "bench_main_window: the long note's row is not shown in the Notes list\n");
        co_return std::pair{notMeasured, -1.0};
    }
    const std::function<bool()> inWhole = [&] {
        QQuickItem* body = firstShown(content(), QStringLiteral("noteBodyEditor"));
        const auto* model = body ? body->property("model").value<QObject*>() : nullptr;
        return model && !model->property("isLoading").toBool() && body->property("text").toString() == text;
    };
    application->restartWindow();
    QElapsedTimer clock;
    clock.start();
    postClick(m_window, row);
    const bool whole = co_await waitUntil(inWhole, 60000);
    if (!whole)
        reportLongNoteEditor(text);
    const double wholeMs = whole ? double(clock.elapsed()) : -1.0;
    co_return std::pair{co_await settle(), wholeMs};
}

// The long note opened, left for Today (every other time after a character typed into it), then
// its whole text typed over and undone with Ctrl+Z, as the user does it: clicks and keys.
QCoro::Task<void> Driver::longNote(Report& report)
{
    const QString label = QStringLiteral("Long note of %1 words").arg(m_options.longNoteWords);
    const auto note = storedLongNote();
    if (!note) {
        report.add(label + QStringLiteral(" (no such note)"), notMeasured, 0);
        co_return;
    }
    QString text = note->content();
    const auto body = [&] { return firstShown(content(), QStringLiteral("noteBodyEditor")); };
    const auto bodyText = [&] {
        QQuickItem* editor = body();
        return editor ? editor->property("text").toString() : QString();
    };
    double opening = 0;
    double wholeIn = 0;
    double leaving = 0;
    bool opened = true;
    for (int time = 0; time < 5 && opened; ++time) {
        step(label + QStringLiteral(": opening it (%1 of 5)").arg(time + 1));
        const auto [stall, wholeMs] = co_await openLongNote(text);
        opened = wholeMs >= 0;
        opening = std::max(opening, stall);
        wholeIn = std::max(wholeIn, wholeMs);
        if (opened && time % 2 == 1) {
            // The middle of what the editor shows (its text area is as tall as the whole note).
            postClick(m_window, body());
            co_await settle(150, 3000);
            postKey(m_window, Qt::Key_X, QStringLiteral("x"));
            const std::function<bool()> typed = [&] { return bodyText().size() == text.size() + 1; };
            if (co_await waitUntil(typed, 5000))
                text = bodyText();
            else
                std::fprintf(stderr, "bench_main_window: the character typed did not reach the long note\n");
            co_await settle();
        }
        step(label + QStringLiteral(": leaving it for Today (%1 of 5)").arg(time + 1));
        application->restartWindow();
        selectSection(QStringLiteral("Today"));
        leaving = std::max(leaving, co_await settle());
    }
    const QString notOpened = opened ? QString() : QStringLiteral(" (it did not open whole)");
    report.add(label + QStringLiteral(": opening it (each piece of its text going in)") + notOpened + QStringLiteral(", longest stall"),
               opening, stallGoalMs);
    report.add(label + QStringLiteral(": opening it, until its text is in whole"), opened ? wholeIn : notMeasured, 0);
    report.add(label + QStringLiteral(": leaving it for Today (5 times, edited or not), longest stall"), leaving, stallGoalMs);
    if (!opened)
        co_return;

    // Ctrl+A, a word typed over the whole text, Ctrl+Z.
    step(label + QStringLiteral(": typed over whole and undone"));
    co_await openLongNote(text);
    postClick(m_window, body());
    co_await settle(150, 3000);
    application->restartWindow();
    postKey(m_window, Qt::Key_A, QString(), Qt::ControlModifier);
    const double selecting = co_await settle();
    application->restartWindow();
    const QString word = QStringLiteral("word");
    for (const QChar c : word) {
        postKey(m_window, Qt::Key_A + (c.unicode() - u'a'), QString(c));
        co_await pause(120ms);
    }
    const std::function<bool()> replaced = [&] { return bodyText() == word; };
    const bool isReplaced = co_await waitUntil(replaced, 10000);
    const double typing = co_await settle();
    application->restartWindow();
    QElapsedTimer clock;
    clock.start();
    postKey(m_window, Qt::Key_Z, QString(), Qt::ControlModifier);
    const std::function<bool()> restored = [&] {
        QQuickItem* editor = body();
        const auto* model = editor ? editor->property("model").value<QObject*>() : nullptr;
        return model && !model->property("isLoading").toBool() && bodyText() == text;
    };
    const bool isRestored = co_await waitUntil(restored, 60000);
    const double restoredMs = double(clock.elapsed());
    const double undoing = co_await settle();
    // What the note holds once the editor saved it (the driver's look-up).
    application->markDriverDelivery();
    const bool isSaved = note->content() == text;
    report.add(label + QStringLiteral(": selecting all of it (Ctrl+A), longest stall"), selecting, stallGoalMs);
    report.add(label + QStringLiteral(": typing a word over all of it") + (isReplaced ? QString() : QStringLiteral(" (not replaced)"))
                   + QStringLiteral(", longest stall"),
               typing, stallGoalMs);
    report.add(label + QStringLiteral(": undoing that with Ctrl+Z")
                   + (isRestored && isSaved ? QString() : QStringLiteral(" (the whole text did not come back)"))
                   + QStringLiteral(", longest stall"),
               undoing, stallGoalMs);
    report.add(label + QStringLiteral(": undoing that, until the whole text is back"), isRestored ? restoredMs : notMeasured, 0);
    application->restartWindow();
    selectSection(QStringLiteral("Today"));
    report.add(label + QStringLiteral(": leaving it after the undo, longest stall"), co_await settle(), stallGoalMs);
}

QString speechFile(const QString& folder, int seconds)
{
    // About 2.5 words a second of ordinary meeting talk, spoken by espeak-ng (or Festival).
    static const QStringList sentences{
        QStringLiteral("We agreed to move the launch to the second week of March."),
        QStringLiteral("Can you send the updated budget to the finance team by Friday?"),
        QStringLiteral("The migration of the customer database is almost finished."),
        QStringLiteral("I will follow up with the vendor about the contract renewal."),
        QStringLiteral("Our main risk is the security review that is still open."),
    };
    QString text;
    for (int i = 0; text.size() < seconds * 15; ++i)
        text += sentences[i % sentences.size()] + u' ';
    const QString path = folder + QStringLiteral("/speech.wav");
    QProcess process;
    if (!QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty()) {
        process.start(QStringLiteral("espeak-ng"), {QStringLiteral("-s"), QStringLiteral("150"), QStringLiteral("-w"), path, text});
    } else {
        QFile input(folder + QStringLiteral("/speech.txt"));
        input.open(QIODevice::WriteOnly);
        input.write(text.toUtf8());
        input.close();
        process.start(QStringLiteral("text2wave"), {QStringLiteral("-o"), path, input.fileName()});
    }
    process.waitForFinished(120000);
    return process.exitCode() == 0 && QFile::exists(path) ? path : QString();
}

QCoro::Task<void> Driver::record(bool speech, Report& report)
{
    const QString kind = speech ? QStringLiteral("speech") : QStringLiteral("silence");
    const QString label = QStringLiteral("Recording of %1 s of %2").arg(m_options.recordingSeconds).arg(kind);
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) {
        report.add(label + QStringLiteral(" (no sound server: skipped)"), notMeasured, 0);
        co_return;
    }
    std::unique_ptr<QProcess> player;
    QString file;
    if (speech) {
        file = speechFile(m_options.home, m_options.recordingSeconds);
        if (file.isEmpty()) {
            report.add(label + QStringLiteral(" (no speech synthesiser: skipped)"), notMeasured, 0);
            co_return;
        }
    }
    MacAudioCaptureService& capture = MacAudioCaptureService::shared();
    VoxwellService& voxwell = VoxwellService::shared();
    application->restartWindow();
    postAction([] { AppNotificationCenter::shared().post(QString::fromLatin1(AppNotificationCenter::macStartQuickRecording)); });
    if (!co_await waitUntil([&] { return capture.isCapturing(); }, 30000)) {
        report.add(label + QStringLiteral(" (the recording did not start)"), notMeasured, 0);
        co_return;
    }
    if (speech) {
        player = std::make_unique<QProcess>();
        player->start(QStringLiteral("paplay"), {QStringLiteral("--device=tanvo_microphone"), file});
    }
    // The start: what the recording's start leaves to the turns after the capture runs (the
    // co-pilot's window, the list and the detail view following the new meeting) included.
    co_await pause(1500ms);
    const double startStall = application->longestMs();
    application->restartWindow();
    qint64 most = test::residentBytes();
    QElapsedTimer clock;
    clock.start();
    printMemoryBreakdown("as the recording runs");
    qint64 shown = most;
    while (clock.elapsed() < m_options.recordingSeconds * 1000) {
        co_await pause(250ms);
        const qint64 resident = test::residentBytes();
        // With BENCH_VERBOSE, where the memory lies each time the recording's peak grew by 20 MB.
        if (resident > shown + (20 << 20)) {
            shown = resident;
            printMemoryBreakdown(qPrintable(QStringLiteral("while recording (%1 s in)").arg(clock.elapsed() / 1000)));
        }
        most = std::max(most, resident);
    }
    // The transcription after the stop runs as many speech decoders as the process's memory
    // budget allows: its peak is told apart from the recording's.
    qint64 mostTranscribing = test::residentBytes();
    const double recordingStall = application->longestMs();
    application->restartWindow();
    postAction([] { AppNotificationCenter::shared().post(QString::fromLatin1(AppNotificationCenter::macStopActiveMeetingRecording)); });
    co_await waitUntil([&] { return !capture.isCapturing(); }, 30000);
    // The recording is finished, transcribed and stored.
    co_await waitUntil([&] { return capture.isFinalizingTranscription() || voxwell.isTranscribing(); }, 5000);
    QElapsedTimer finishing;
    finishing.start();
    while (finishing.elapsed() < 600000 && (capture.isFinalizingTranscription() || voxwell.isTranscribing())) {
        co_await pause(250ms);
        mostTranscribing = std::max(mostTranscribing, test::residentBytes());
    }
    const double afterStall = co_await settle(1000, 60000);
    if (player)
        player->waitForFinished(1000);
    report.add(label + QStringLiteral(": longest stall while it starts"), startStall, stallGoalMs);
    report.add(label + QStringLiteral(": longest stall while recording"), recordingStall, stallGoalMs);
    report.add(label + QStringLiteral(": longest stall while it is stopped and transcribed"), afterStall, stallGoalMs);
    report.add(label + QStringLiteral(": most resident memory while recording"), megabytes(most), recordingMemoryGoalMb,
               QStringLiteral("MB"));
    report.add(label + QStringLiteral(": most resident memory while it is transcribed"), megabytes(mostTranscribing),
               transcriptionMemoryGoalMb, QStringLiteral("MB"));
    report.add(label + QStringLiteral(": resident memory after it"), megabytes(test::residentBytes()), recordingMemoryGoalMb,
               QStringLiteral("MB"));
}

QCoro::Task<void> Driver::run()
{
    Report report;
    report.title = m_options.restartOnly
                       ? QStringLiteral("Restart over %1 meetings and %2 imported events").arg(m_options.meetings).arg(m_options.events)
                       : QStringLiteral("Main window over %1 meetings (%2 action items), %3 calendar events")
                             .arg(m_options.meetings)
                             .arg(m_options.meetings * 5)
                             .arg(m_options.events);
    application->restartWindow();
    if (!co_await waitForWindow()) {
        std::fprintf(stderr, "bench_main_window: the main window did not show\n");
        missedGoals = 1;
        QCoreApplication::exit(1);
        co_return;
    }
    // From now on the deliveries made while notes are indexed for search are timed apart.
    application->tracked = [] { return NoteService::shared().isIndexing(); };
    QElapsedTimer since;
    since.start();
    const double firstToday = co_await firstDrawn(since, [&] { return firstShown(content(), QStringLiteral("todayView")) != nullptr; });
    report.add(QStringLiteral("Start-up: Today drawn (from process start)"), firstToday < 0 ? notMeasured : double(processClock.elapsed()), 0);
    const double startup = m_options.openAtOnce && !m_options.restartOnly ? application->longestMs() : co_await settle(2000, 120000);
    report.add(QStringLiteral("Start-up: main loop's first answer (from process start)"),
               pinger->firstAnswerMs() < 0 ? notMeasured : double(pinger->firstAnswerMs()), 0);
    report.add(QStringLiteral("Start-up: window shown (from process start)"),
               pinger->shownMs() < 0 ? notMeasured : double(pinger->shownMs()), 0);
    report.add(QStringLiteral("Start-up: longest stall from the window showing until everything settled"),
               std::max(startup, double(pinger->longestSinceShownMs())), stallGoalMs);
    pinger->stop();
    report.add(QStringLiteral("Start-up: resident memory"), megabytes(test::residentBytes()), idleMemoryGoalMb, QStringLiteral("MB"));
    printMemoryBreakdown("after start-up");
    if (!m_options.restartOnly && m_options.longNoteWords > 0)
        co_await firstIndexing(report);
    if (!m_options.restartOnly) {
        for (const Section& section : sections()) {
            if (m_options.sections.isEmpty() || m_options.sections.contains(section.title))
                co_await visit(section, report);
        }
        if (m_options.sections.isEmpty() || m_options.sections.contains(QStringLiteral("Today")))
            co_await reopenToday(report);
        if (m_options.sections.isEmpty() || m_options.sections.contains(QStringLiteral("Search")))
            co_await sidebarSearch(report);
        if (m_options.sections.isEmpty() || m_options.sections.contains(QStringLiteral("Transcript")))
            co_await longTranscript(report);
        if (m_options.taskCompletions > 0 && (m_options.sections.isEmpty() || m_options.sections.contains(QStringLiteral("Tasks"))))
            co_await completeTasks(report);
        if (m_options.commitmentSaves > 0
            && (m_options.sections.isEmpty() || m_options.sections.contains(QStringLiteral("Commitment saves"))))
            co_await saveCommitments(report);
        if (m_options.longNoteWords > 0 && (m_options.sections.isEmpty() || m_options.sections.contains(QStringLiteral("Long note"))))
            co_await longNote(report);
        // Idle memory: once the window has been quiet for a while (what it let go of is handed
        // back to the system a second after a section is left).
        co_await settle(2000, 20000);
        report.add(QStringLiteral("Resident memory after visiting every section"), megabytes(test::residentBytes()), idleMemoryGoalMb,
                   QStringLiteral("MB"));
        printMemoryBreakdown("after visiting every section");
        if (m_options.calendarSync)
            co_await calendarSync(report);
        if (m_options.calendarSync && m_options.calendarRewriteSeconds > 0)
            co_await calendarRewrites(report);
        selectSection(QStringLiteral("Meetings"));
        co_await settle();
        if (m_options.recordingSeconds > 0) {
            co_await record(true, report);
            co_await record(false, report);
        }
    }
    if (m_options.restartOnly) {
        // What the restart ran over, as the store holds it: the first run's sync may have
        // imported fewer events than the calendar holds (some outside its window, duplicates),
        // or none (--no-calendar-sync). Counted by the driver, after every figure.
        application->markDriverDelivery();
        DataContext& context = DataController::shared().mainContext();
        FetchDescriptor imported;
        imported.where.append({QStringLiteral("isCalendarImport"), FieldCondition::Op::Equal, true});
        report.title = QStringLiteral("Restart over %1 meetings, %2 of them imported from the calendar's %3 events")
                           .arg(context.fetchCount<Meeting>())
                           .arg(context.fetchCount<Meeting>(imported))
                           .arg(m_options.events);
    }
    missedGoals = report.print();
    QCoreApplication::exit(0);
}

// --- Set-up -------------------------------------------------------------------------------------

bool generateWorkspace(const Options& options)
{
    QProcess generator;
    generator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{QStringLiteral("--home"), options.home, QStringLiteral("--meetings"), QString::number(options.meetings),
                     QStringLiteral("--events"), QString::number(options.events), QStringLiteral("--clients"),
                     QStringLiteral("40"), QStringLiteral("--long-transcript-turns"), QString::number(options.transcriptTurns),
                     QStringLiteral("--items-created-together"), QStringLiteral("--events-in-sync-window")};
    if (options.savedAtOnce)
        arguments.append(QStringLiteral("--saved-at-once"));
    if (options.oneLineTurns)
        arguments << QStringLiteral("--one-line-turns");
    if (options.longNoteWords > 0)
        arguments << QStringLiteral("--long-note-words") << QString::number(options.longNoteWords);
    generator.start(QCoreApplication::applicationDirPath() + QStringLiteral("/generate_workspace"), arguments);
    if (!generator.waitForFinished(600000) || generator.exitCode() != 0) {
        std::fprintf(stderr, "bench_main_window: generate_workspace failed\n");
        return false;
    }
    return true;
}

void useHome(const QString& home)
{
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toLocal8Bit());
    const QString runtime = home + QStringLiteral("/.run");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// One run in this process: the application over `options.home`, driven to its end.
// Writes out the workspace's files that are still only in memory: a workspace just restored from
// an archive would otherwise make the first sync of the store wait for the whole file, which a
// user's long-written store never does.
void flushWorkspace(const QString& home)
{
    QDirIterator files(home, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            ::fsync(file.handle());
    }
}

int runOnce(int argc, char** argv, const Options& options)
{
    useHome(options.home);
    TimedApplication app(argc, argv);
    application = &app;
    MainLoopPinger startupPinger(&app);
    pinger = &startupPinger;
    app.onWindowShown = [](qint64 ms) { pinger->windowShown(ms); };
    app.verbose = qEnvironmentVariableIsSet("BENCH_VERBOSE");
    if (const int threshold = qEnvironmentVariableIntValue("BENCH_VERBOSE_MS"); threshold > 0)
        app.verboseNs = qint64(threshold) * 1'000'000;
    QApplication::setApplicationName(QStringLiteral("Tanvo"));
    QApplication::setApplicationVersion(QStringLiteral("1.0"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // A list creating rows without end would take the machine's memory with it.
    const test::MemoryWatchdog watchdog("bench_main_window", 8 * 1024);
    Driver driver(options);
    QTimer::singleShot(0, &app, [&driver] { driver.run(); });
    const int status = runTanvo(app, {QStringLiteral("tanvo")});
    return status;
}

// A child run of this program (a fresh process per measurement, as a user's start is).
int runChild(const QStringList& arguments)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    child.waitForFinished(-1);
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    processClock.start();
    Options options;
    QStringList passed;
    for (int i = 1; i < argc; ++i) {
        const QString name = QString::fromLocal8Bit(argv[i]);
        const auto value = [&] { return i + 1 < argc ? QString::fromLocal8Bit(argv[++i]) : QString(); };
        if (name == u"--quick")
            options.quick = true;
        else if (name == u"--meetings")
            options.meetings = value().toInt();
        else if (name == u"--events")
            options.events = value().toInt();
        else if (name == u"--recording-seconds")
            options.recordingSeconds = value().toInt();
        else if (name == u"--home")
            options.home = value();
        else if (name == u"--restart")
            options.restartOnly = true;
        else if (name == u"--sections")
            options.sections = value().split(u',', Qt::SkipEmptyParts);
        else if (name == u"--no-calendar-sync")
            options.calendarSync = false;
        else if (name == u"--scroll-steps")
            options.maximumScrollSteps = value().toInt();
        else if (name == u"--transcript-turns")
            options.transcriptTurns = value().toInt();
        else if (name == u"--open-at-once")
            options.openAtOnce = true;
        else if (name == u"--saved-at-once")
            options.savedAtOnce = true;
        else if (name == u"--blank-lined-turns")
            options.oneLineTurns = false;
        else if (name == u"--task-completions")
            options.taskCompletions = value().toInt();
        else if (name == u"--commitment-saves")
            options.commitmentSaves = value().toInt();
        else if (name == u"--long-note-words")
            options.longNoteWords = value().toInt();
        else if (name == u"--calendar-rewrites")
            options.calendarRewriteSeconds = value().toInt();
        else {
            std::fprintf(stderr, "usage: bench_main_window [--quick] [--meetings N] [--events E] [--recording-seconds S] "
                                 "[--sections Today,Meetings,...] [--no-calendar-sync] [--scroll-steps N] "
                                 "[--transcript-turns T] [--open-at-once] [--saved-at-once] [--blank-lined-turns] "
                                 "[--task-completions N] [--commitment-saves N] [--long-note-words W] [--calendar-rewrites SECONDS]\n");
            return 2;
        }
    }
    // A child ends as the application does, without the libraries' teardown at exit. Its clock
    // starts once the workspace is on disk: writing out a workspace of 50,000 meetings just
    // generated took seconds, and counted as the application's start-up.
    if (!options.home.isEmpty()) {
        flushWorkspace(options.home);
        processClock.start();
        ApplicationShutdown::endProcess(runOnce(argc, argv, options));
    }

    // The parent: a workspace per size, a run over it with an empty calendar (its sync comes
    // later, with Today shown), then a restart over the imported events.
    QCoreApplication parent(argc, argv);
    // Each run's number of meetings, and whether they were all saved at once.
    std::vector<std::pair<int, bool>> sizes;
    if (options.quick) {
        sizes = {{300, false}};
        options.events = 200;
        options.recordingSeconds = 5;
        options.maximumScrollSteps = 150;
        options.transcriptTurns = 600;
        options.taskCompletions = 5;
        options.commitmentSaves = 3;
        options.longNoteWords = 4800;
    } else if (options.meetings > 0) {
        sizes = {{options.meetings, options.savedAtOnce}};
    } else {
        sizes = {{2000, false}, {10000, false}, {10000, true}, {50000, true}};
    }
    int status = 0;
    for (const auto& [meetings, savedAtOnce] : sizes) {
        QTemporaryDir home;
        Options run = options;
        run.meetings = meetings;
        run.savedAtOnce = savedAtOnce;
        run.home = home.path();
        if (!generateWorkspace(run))
            return 1;
        const QString calendar = run.home + QStringLiteral("/Calendars/work.ics");
        QFile::rename(calendar, calendar + QStringLiteral(".full"));
        QFile empty(calendar);
        empty.open(QIODevice::WriteOnly);
        empty.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Tanvo//Benchmark//EN\r\nEND:VCALENDAR\r\n");
        empty.close();
        QStringList common{QStringLiteral("--home"), run.home, QStringLiteral("--meetings"), QString::number(meetings),
                           QStringLiteral("--events"), QString::number(run.events), QStringLiteral("--recording-seconds"),
                           QString::number(run.recordingSeconds)};
        if (!run.sections.isEmpty())
            common << QStringLiteral("--sections") << run.sections.join(u',');
        if (!run.calendarSync)
            common << QStringLiteral("--no-calendar-sync");
        common << QStringLiteral("--scroll-steps") << QString::number(run.maximumScrollSteps);
        common << QStringLiteral("--transcript-turns") << QString::number(run.transcriptTurns);
        if (run.openAtOnce)
            common << QStringLiteral("--open-at-once");
        if (!run.oneLineTurns)
            common << QStringLiteral("--blank-lined-turns");
        common << QStringLiteral("--task-completions") << QString::number(run.taskCompletions);
        common << QStringLiteral("--commitment-saves") << QString::number(run.commitmentSaves);
        common << QStringLiteral("--long-note-words") << QString::number(run.longNoteWords);
        if (run.calendarRewriteSeconds > 0)
            common << QStringLiteral("--calendar-rewrites") << QString::number(run.calendarRewriteSeconds);
        status = std::max(status, runChild(common));
        status = std::max(status, runChild(common + QStringList{QStringLiteral("--restart")}));
    }
    return status;
}
