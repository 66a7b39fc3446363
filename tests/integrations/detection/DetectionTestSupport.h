#pragma once

// Real signals for call detection tests: a program running under a conferencing application's
// name (a symlink to /bin/sleep), a recording stream of such a program on the test run's sound
// server (parec with the client identifier set), and a private Xvfb display with top-level
// windows the test makes and names.

#include "support/PrivateDesktop.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace tanvo::test {

// A sleeping child started as `name` (argv[0] and the process name are the name).
class NamedProcess {
public:
    explicit NamedProcess(const QString& name, const QStringList& arguments = {QStringLiteral("60")})
    {
        const QString folder = makeTemporaryFolder(QStringLiteral("programs-") + name);
        const QString link = folder + u'/' + name;
        QFile::link(QStringLiteral("/bin/sleep"), link);
        m_process.start(link, arguments);
        m_process.waitForStarted();
    }
    ~NamedProcess()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    int32_t pid() const { return int32_t(m_process.processId()); }

private:
    QProcess m_process;
};

// A recording stream on the sound server whose client carries `applicationID`; started as a
// program named `name`.
class RecordingClient {
public:
    RecordingClient(const QString& name, const QString& applicationID)
    {
        const QString folder = makeTemporaryFolder(QStringLiteral("recorders-") + name);
        const QString link = folder + u'/' + name;
        QFile::link(QStringLiteral("/usr/bin/parec"), link);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PULSE_PROP"), QStringLiteral("application.id=") + applicationID);
        m_process.setProcessEnvironment(environment);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(link, {QStringLiteral("--raw"), QStringLiteral("--latency-msec=100")});
        m_process.waitForStarted();
    }
    ~RecordingClient()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    int32_t pid() const { return int32_t(m_process.processId()); }
    bool isRunning() const { return m_process.state() == QProcess::Running; }

private:
    QProcess m_process;
};

// Waits, letting events run, until `ready` holds or the time is up.
template <typename Ready>
bool waitUntil(Ready ready, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!ready()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

// A private X server for one test; $DISPLAY points at it while it lives.
class XvfbServer {
public:
    XvfbServer()
    {
        m_previousDisplay = qEnvironmentVariable("DISPLAY");
        m_display = PrivateDesktop::startServer(m_process, QSize(1280, 800));
        if (m_display.isEmpty())
            return;
        qputenv("DISPLAY", m_display.toLocal8Bit());
        m_connection = xcb_connect(m_display.toLocal8Bit().constData(), nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        xcb_ewmh_init_atoms_replies(&m_ewmh, xcb_ewmh_init_atoms(m_connection, &m_ewmh), nullptr);
        m_ready = true;
    }
    ~XvfbServer()
    {
        if (m_ready)
            xcb_ewmh_connection_wipe(&m_ewmh);
        if (m_connection)
            xcb_disconnect(m_connection);
        m_process.terminate();
        m_process.waitForFinished();
        if (m_previousDisplay.isEmpty())
            qunsetenv("DISPLAY");
        else
            qputenv("DISPLAY", m_previousDisplay.toLocal8Bit());
    }
    bool isReady() const { return m_ready; }

    // A mapped top-level window with a title, a class and optionally a process id.
    xcb_window_t addWindow(const QString& title, const QString& windowClass, std::optional<int32_t> pid, int x, int y,
                           int width, int height, bool mapped = true)
    {
        const xcb_window_t window = xcb_generate_id(m_connection);
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_root, int16_t(x), int16_t(y), uint16_t(width),
                          uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const QByteArray name = title.toUtf8();
        xcb_ewmh_set_wm_name(&m_ewmh, window, uint32_t(name.size()), name.constData());
        const QByteArray classBytes = windowClass.toUtf8() + '\0' + windowClass.toUtf8() + '\0';
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            uint32_t(classBytes.size()), classBytes.constData());
        if (pid)
            xcb_ewmh_set_wm_pid(&m_ewmh, window, uint32_t(*pid));
        if (mapped)
            xcb_map_window(m_connection, window);
        m_windows.push_back(window);
        xcb_aux_sync();
        return window;
    }

    // Stands in for a window manager's client list.
    void publishClientList()
    {
        xcb_ewmh_set_client_list(&m_ewmh, 0, uint32_t(m_windows.size()), m_windows.data());
        xcb_aux_sync();
    }

    void setWindowType(xcb_window_t window, xcb_atom_t type)
    {
        xcb_ewmh_set_wm_window_type(&m_ewmh, window, 1, &type);
        xcb_aux_sync();
    }
    xcb_ewmh_connection_t& ewmh() { return m_ewmh; }

private:
    void xcb_aux_sync()
    {
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    QProcess m_process;
    QString m_display;
    QString m_previousDisplay;
    xcb_connection_t* m_connection = nullptr;
    xcb_ewmh_connection_t m_ewmh {};
    xcb_window_t m_root = 0;
    std::vector<xcb_window_t> m_windows;
    bool m_ready = false;
};

}  // namespace tanvo::test
