#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace tanvo {

// One line per event on standard output: emoji, component, ": ", message
// ("📅 CalendarService: Auto-sync timer stopped"). Components that log without an emoji pass an
// empty emoji. Never pass a secret. Safe to call from any thread.
namespace Log {

void write(QStringView emoji, QStringView component, QStringView message);
// A line that is already formatted.
void writeLine(const QString& line);

using Sink = std::function<void(const QString& line)>;
// Replaces where lines go (standard output when unset); returns the previous sink.
Sink setSink(Sink sink);

}  // namespace Log

// Collects every line logged while it lives, and still prints them. For tests.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const;
    bool contains(const QString& fragment) const;
    void clear();

private:
    struct State;
    State* m_state;
    Log::Sink m_previous;
};

}  // namespace tanvo
