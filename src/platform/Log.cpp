/*
 * Sends each log line, cut to a maximum length, to one process-wide sink, or to standard output
 * while none is set. A capture puts its own sink in place for its lifetime, records and prints
 * each line, and then puts back the sink it found, so nested captures must end in reverse order.
 */
#include "platform/Log.h"

#include "platform/Text.h"

#include <QMutex>
#include <QMutexLocker>

#include <cstdio>
#include <memory>

namespace tanvo {
namespace {

QMutex& sinkMutex()
{
    static QMutex mutex;
    return mutex;
}

Log::Sink& currentSink()
{
    static Log::Sink sink;
    return sink;
}

void printLine(const QString& line)
{
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    // Flushed per line so that output shows at once, even through a pipe.
    std::fflush(stdout);
}

}  // namespace

namespace Log {

void write(QStringView emoji, QStringView component, QStringView message)
{
    QString line;
    line.reserve(emoji.size() + component.size() + message.size() + 3);
    if (!emoji.isEmpty()) {
        line += emoji;
        line += u' ';
    }
    line += component;
    line += QStringLiteral(": ");
    line += message;
    writeLine(line);
}

QString cutLineMarker(qsizetype leftOut)
{
    return QStringLiteral(" … [%1 more characters not logged]").arg(leftOut);
}

QString boundedLine(const QString& line)
{
    if (line.size() <= maximumLineLength)
        return line;
    // The cut may keep less than the limit, so the marker counts from what was kept; the marker
    // itself comes on top of the limit.
    const QStringView kept = Text::startWithinAtCluster(line, maximumLineLength);
    return kept.toString() + cutLineMarker(line.size() - kept.size());
}

void writeLine(const QString& given)
{
    const QString line = boundedLine(given);
    // The sink is copied under the lock and called outside it: the mutex is not recursive, so a
    // sink that logs or sets another would otherwise deadlock.
    Sink sink;
    {
        QMutexLocker lock(&sinkMutex());
        sink = currentSink();
    }
    if (sink)
        sink(line);
    else
        printLine(line);
}

Sink setSink(Sink sink)
{
    QMutexLocker lock(&sinkMutex());
    Sink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

}  // namespace Log

struct LogCapture::State {
    mutable QMutex mutex;
    QStringList lines;
};

LogCapture::LogCapture()
    : m_state(new State)
{
    State* state = m_state;
    m_previous = Log::setSink([state](const QString& line) {
        {
            QMutexLocker lock(&state->mutex);
            state->lines.append(line);
        }
        printLine(line);
    });
}

LogCapture::~LogCapture()
{
    // The old sink returns before the delete, so that later lines are not sent to a deleted state.
    Log::setSink(std::move(m_previous));
    delete m_state;
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->lines;
}

bool LogCapture::contains(const QString& fragment) const
{
    QMutexLocker lock(&m_state->mutex);
    for (const QString& line : m_state->lines) {
        if (line.contains(fragment))
            return true;
    }
    return false;
}

void LogCapture::clear()
{
    QMutexLocker lock(&m_state->mutex);
    m_state->lines.clear();
}

}  // namespace tanvo
