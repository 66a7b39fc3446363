#include "support/PrivateDesktop.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryFile>

#include <csignal>

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace tanvo::test {

namespace {

// Whether a window manager announced itself on the screen (EWMH's supporting-window check).
bool hasWindowManager(const QString& display)
{
    QProcess query;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    query.setProcessEnvironment(environment);
    query.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    if (!query.waitForFinished(5000))
        return false;
    return query.exitCode() == 0 && query.readAllStandardOutput().contains("window id #");
}

}  // namespace

QString PrivateDesktop::startServer(QProcess& server, QSize screen)
{
    // The server writes the number of the display it found free into this pipe.
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {};
    server.setChildProcessModifier([writeEnd = pipeEnds[1], readEnd = pipeEnds[0]] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::close(readEnd);
        ::fcntl(writeEnd, F_SETFD, 0);
    });
    const QString size = QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height());
    server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QString::number(pipeEnds[1]), QStringLiteral("-screen"),
                                          QStringLiteral("0"), size, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    ::close(pipeEnds[1]);
    QByteArray number;
    char character = 0;
    while (::read(pipeEnds[0], &character, 1) == 1 && character != '\n')
        number.append(character);
    ::close(pipeEnds[0]);
    return number.trimmed().isEmpty() ? QString() : QStringLiteral(":") + QString::fromLatin1(number.trimmed());
}

PrivateDesktop::PrivateDesktop(QSize screen)
{
    m_display = startServer(m_server, screen);
    if (m_display.isEmpty()) {
        m_failure = QStringLiteral("Xvfb did not start: ") + m_server.errorString();
        return;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    // openbox has once kept running on a loaded machine without ever announcing itself on the
    // screen; a second one, started after the first is stopped, is given the screen anew. What
    // it wrote on its error channel goes into the failure, to tell why.
    constexpr int attempts = 3;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        QTemporaryFile errors(QDir::tempPath() + QStringLiteral("/tanvo-openbox-XXXXXX.log"));
        errors.open();
        m_windowManager.setProcessEnvironment(environment);
        // It ends with the test program, also when a time-out kills it.
        m_windowManager.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_windowManager.setStandardOutputFile(QProcess::nullDevice());
        m_windowManager.setStandardErrorFile(errors.fileName());
        m_windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!m_windowManager.waitForStarted(5000)) {
            m_failure = QStringLiteral("openbox did not start: ") + m_windowManager.errorString();
            return;
        }
        // A generous limit: on a loaded machine openbox and each xprop asked after it can take
        // long to start.
        const QDeadlineTimer deadline(60000);
        while (!hasWindowManager(m_display) && m_windowManager.state() != QProcess::NotRunning && !deadline.hasExpired())
            m_windowManager.waitForFinished(50);  // a pause that also sees openbox end
        if (hasWindowManager(m_display))
            break;
        const bool ended = m_windowManager.state() == QProcess::NotRunning;
        m_failure = ended ? QStringLiteral("openbox ended before it took the screen (exit code %1)").arg(m_windowManager.exitCode())
                          : QStringLiteral("openbox did not take the screen in a minute");
        m_failure += QStringLiteral(", attempt %1 of %2; it wrote: ").arg(attempt).arg(attempts)
                     + QString::fromLocal8Bit(errors.readAll().right(2000));
        if (!ended) {
            m_windowManager.kill();
            m_windowManager.waitForFinished(5000);
        }
        if (attempt == attempts)
            return;
        qWarning("%s", qPrintable(m_failure));
    }
    m_failure.clear();
    qputenv("DISPLAY", m_display.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    m_ready = true;
}

PrivateDesktop::~PrivateDesktop()
{
    for (QProcess* process : {&m_windowManager, &m_server}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(5000)) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
}

std::unique_ptr<PrivateDesktop> PrivateDesktop::fromEnvironment()
{
    const QString wanted = qEnvironmentVariable("TANVO_TEST_DESKTOP");
    if (wanted.isEmpty())
        return nullptr;
    const QStringList sides = wanted.split(u'x');
    QSize size(1920, 1080);
    if (sides.size() == 2 && sides[0].toInt() > 0 && sides[1].toInt() > 0)
        size = QSize(sides[0].toInt(), sides[1].toInt());
    return std::make_unique<PrivateDesktop>(size);
}

}  // namespace tanvo::test
