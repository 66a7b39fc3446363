#pragma once

#include <QString>

namespace tanvo::test {

// Points HOME and the XDG folders at a fresh temporary folder, fixes TZ to UTC (unless the test
// run set TZ) and the C library's locale to C.UTF-8. Call before the Qt application exists.
void prepareEnvironment();
// The temporary home of this test run.
QString temporaryHome();
// A new empty folder inside the temporary home.
QString makeTemporaryFolder(const QString& name);
// The source tree's folder of fixtures ("tests/fixtures").
QString fixturesFolder();

}  // namespace tanvo::test
