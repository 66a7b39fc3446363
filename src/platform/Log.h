#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace tanvo {

// One line per event on standard output: emoji, component, ": ", message
// ("📅 CalendarService: Auto-sync timer stopped"). Components that log without an emoji pass an
// empty emoji. Never pass a secret. Safe to call from any thread.
//
// A line holds at most `maximumLineLength` UTF-16 units of what it was given (48 KB of UTF-8 at
// most, the journal's own line limit): a longer one (a model's whole answer of megabytes) keeps
// its start, cut where a character ends, and ends with the marker `cutLineMarker` names.
namespace Log {

constexpr qsizetype maximumLineLength = 16 * 1024;
// " … [1234 more characters not logged]": what ends a line cut to the bound.
QString cutLineMarker(qsizetype leftOut);
// The line as it is logged: itself, or its start and the marker.
QString boundedLine(const QString& line);

void write(QStringView emoji, QStringView component, QStringView message);
// A line that is already formatted.
void writeLine(const QString& line);

// Receives each line as it is logged, already bounded.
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
