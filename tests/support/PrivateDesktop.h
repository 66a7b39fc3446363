#pragma once

// An X11 desktop of the test program's own, as many users run one: a private Xvfb screen with
// the openbox window manager and no compositor. The GUI test main starts it, before the Qt
// application exists, when the test's environment names a screen size in TANVO_TEST_DESKTOP
// ("1920x1080"); the program's windows then open on it through the xcb platform instead of
// offscreen, so a test can look at the screen as the user would. Needs Xvfb, openbox and xprop.

#include <QProcess>
#include <QSize>
#include <QString>

#include <memory>

namespace tanvo::test {

class PrivateDesktop {
public:
    // Starts the X server and the window manager; DISPLAY and QT_QPA_PLATFORM point at them.
    explicit PrivateDesktop(QSize screen);
    ~PrivateDesktop();
    PrivateDesktop(const PrivateDesktop&) = delete;
    PrivateDesktop& operator=(const PrivateDesktop&) = delete;

    // Whether the screen and a window manager that manages it are up.
    bool isReady() const { return m_ready; }
    QString display() const { return m_display; }
    QString failure() const { return m_failure; }

    // The desktop TANVO_TEST_DESKTOP asks for, started; none when the variable is not set.
    static std::unique_ptr<PrivateDesktop> fromEnvironment();
    // Starts an Xvfb screen of that size in `server` on a display it finds free, and gives the
    // display's name (":7"), or an empty text when the server could not start. The server ends
    // with the test program, also when a time-out kills it.
    static QString startServer(QProcess& server, QSize screen);

private:
    QProcess m_server;
    QProcess m_windowManager;
    QString m_display;
    QString m_failure;
    bool m_ready = false;
};

}  // namespace tanvo::test
