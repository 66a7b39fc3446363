#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace tanvo::test {

// Points HOME and the XDG folders at a fresh temporary folder, fixes TZ to UTC (unless the test
// run set TZ) and the C library's locale to C.UTF-8. Call before the Qt application exists.
void prepareEnvironment();
// Ends the test program with `status` as the application ends (without the libraries' teardown
// at exit), after removing the temporary home. Call once the Qt application is gone.
[[noreturn]] void endRun(int status);
// The temporary home of this test run.
QString temporaryHome();
// A new empty folder inside the temporary home.
QString makeTemporaryFolder(const QString& name);
// The source tree's folder of fixtures ("tests/fixtures").
QString fixturesFolder();
// The permission bits of a file or folder (a link itself, not its target); -1 when missing.
int fileMode(const QString& path);
// The names of the files of an SQLite database (the file, its write-ahead log and its index)
// that hold `text` as UTF-8 or as UTF-16 (big-endian, as QDataStream writes a text).
QStringList sqliteFilesHolding(const QString& databasePath, const QString& text);
// Runs the event loop until the condition holds or the time is up; true when it held. Use it in
// an ASSERT or EXPECT: Qt's QTRY macros report to Qt's test logger, not to GoogleTest, so a
// failing QTRY check in a GoogleTest body would pass unnoticed. The default limit is generous: a
// wait that holds returns at once, and a suite run in parallel on a loaded machine (software
// rendering, sanitizers) can take seconds to lay out a page. A wait that must not hold names its
// own short limit.
bool waitUntil(const std::function<bool()>& condition, int milliseconds = 20000);

}  // namespace tanvo::test
