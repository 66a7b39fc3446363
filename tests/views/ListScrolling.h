#pragma once

// Scrolling a list as a user does, one mouse-wheel step at a time, and what the process holds
// while it does: for the tests that check a list creates only the rows it shows.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

#include "ItemPolish.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <unistd.h>

namespace tanvo::test {

// The process's resident memory in bytes (0 when /proc cannot be read).
inline qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

// A bound on how much the resident memory may grow, for `bytes` of the program's own: under
// AddressSanitizer freed blocks wait in its quarantine (256 MB by default) before they are used
// again, so that much more stays resident there whatever the list does.
inline qint64 growthAllowance(qint64 bytes)
{
#if defined(__SANITIZE_ADDRESS__)
    return bytes + (qint64(256) << 20);
#else
    return bytes;
#endif
}

// While it lives, ends the test program when its resident memory grows by more than
// `limitMegabytes`: a list that creates rows without end does so inside one delivery of the
// event loop, where the test itself never gets to check.
class MemoryWatchdog {
public:
    MemoryWatchdog(const char* what, qint64 limitMegabytes) : m_what(what)
    {
        const qint64 limit = residentBytes() + growthAllowance(limitMegabytes << 20);
        m_thread = std::thread([this, limit, limitMegabytes] {
            while (!m_done) {
                if (residentBytes() > limit) {
                    std::fprintf(stderr, "%s: resident memory grew by more than %lld MB; stopping the test\n", m_what,
                                 static_cast<long long>(limitMegabytes));
                    std::fflush(stderr);
                    std::_Exit(EXIT_FAILURE);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    ~MemoryWatchdog()
    {
        m_done = true;
        m_thread.join();
    }
    MemoryWatchdog(const MemoryWatchdog&) = delete;
    MemoryWatchdog& operator=(const MemoryWatchdog&) = delete;

private:
    const char* m_what;
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// A view in a window of its own made in QML, as the application's windows are (a window made
// in C++ lays out and builds list rows differently): `view` fills it.
struct QmlWindowHost {
    std::unique_ptr<QObject> object;
    QQuickWindow* window = nullptr;
    QQuickItem* view = nullptr;
    QString errors;

    QmlWindowHost(QQmlEngine& engine, const QByteArray& imports, const QByteArray& viewType, QSize size)
    {
        QQmlComponent component(&engine);
        component.setData(imports + "\nimport QtQuick.Controls.Basic\nApplicationWindow { width: " + QByteArray::number(size.width())
                              + "; height: " + QByteArray::number(size.height()) + "; visible: true\n    " + viewType
                              + " { objectName: \"hostedView\"; anchors.fill: parent }\n}\n",
                          QUrl(QStringLiteral("qrc:/host.qml")));
        object.reset(component.create());
        errors = component.errorString();
        window = qobject_cast<QQuickWindow*>(object.get());
        if (window) {
            QTest::qWaitForWindowExposed(window);
            view = window->findChild<QQuickItem*>(QStringLiteral("hostedView"));
        }
    }
};

// One wheel event of `notches` notches (120 eighths of a degree each) over the centre of
// `item`: down when `down`.
inline void wheelStep(QQuickWindow& window, QQuickItem* item, bool down, int notches = 1)
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QWheelEvent event(centre, window.mapToGlobal(centre), QPoint(), QPoint(0, (down ? -120 : 120) * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Flickable tells a wheel's speed from the times of its events.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    event.setTimestamp(quint64(clock.elapsed()) + 1);
    QCoreApplication::sendEvent(&window, &event);
}

// Wheels the flickable `page` until `control` lies between its top and bottom edges, at most
// `maximumSteps` steps; after each step waits (up to 2 s, however slowly a loaded machine draws)
// until the page has moved or stands at the end it was wheeled to. True when it got there.
inline bool wheelIntoView(QQuickWindow& window, QQuickItem* page, QQuickItem* control, int maximumSteps = 200)
{
    const auto sceneBox = [](QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
    for (int step = 0; step < maximumSteps; ++step) {
        polishWithAncestors(control);
        const QRectF shown = sceneBox(page);
        const QRectF at = sceneBox(control);
        if (at.top() >= shown.top() && at.bottom() <= shown.bottom())
            return true;
        const bool down = at.bottom() > shown.bottom();
        const qreal before = page->property("contentY").toReal();
        wheelStep(window, page, down);
        QTest::qWaitFor([&] {
            return page->property("contentY").toReal() != before || page->property(down ? "atYEnd" : "atYBeginning").toBool();
        }, 2000);
    }
    return false;
}

// Wheels the flickable `list` to its end (down) or its start (up), `settleMs` of events after
// each step, calling `afterStep` after each; at most `maximumSteps` steps, or more within a
// minute (a loaded machine's steps can move the list less). True when it got there and stays
// there once its motion has ended: rows made at the end as it comes there can push the end
// further, and then it wheels on.
inline bool wheelToEnd(QQuickWindow& window, QQuickItem* list, bool down, const std::function<void()>& afterStep,
                       int maximumSteps = 400, int settleMs = 16)
{
    const char* end = down ? "atYEnd" : "atYBeginning";
    QElapsedTimer wheeling;
    wheeling.start();
    for (int step = 0;; ++step) {
        if (list->property(end).toBool()) {
            // The last step's motion ends without more wheeling, however slowly a loaded machine
            // draws it.
            QElapsedTimer settling;
            settling.start();
            while (list->property("moving").toBool() && settling.elapsed() < 10000)
                QTest::qWait(settleMs);
            QTest::qWait(settleMs);
            if (list->property(end).toBool())
                return true;
        }
        if (step >= maximumSteps && wheeling.elapsed() >= 60000)
            return false;
        wheelStep(window, list, down);
        QTest::qWait(settleMs);
        afterStep();
    }
}

// Wheels the flickable that holds `last` (its nearest flickable ancestor) to its end and gives
// the space between the bottom of `last` and the flickable's bottom edge; -1 when `last` lies in
// no flickable or the end is not reached.
inline double spaceUnderAtEnd(QQuickWindow& window, QQuickItem* last)
{
    QQuickItem* flickable = last ? last->parentItem() : nullptr;
    while (flickable && !flickable->inherits("QQuickFlickable"))
        flickable = flickable->parentItem();
    if (!flickable || !wheelToEnd(window, flickable, true, [] {}))
        return -1;
    return flickable->mapToScene(QPointF(0, flickable->height())).y() - last->mapToScene(QPointF(0, last->height())).y();
}

}  // namespace tanvo::test
