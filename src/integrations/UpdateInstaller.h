#pragma once

#include <QString>

#include <optional>

namespace tanvo {

// What the install script needs to know; every path is absolute except `executablePath`.
struct UpdateInstallPlan {
    QString logPath;          // the script's log, emptied at the start of each run
    QString archivePath;      // the verified release archive (.tar.gz of the application tree)
    QString unpackFolder;     // a private folder in which the script unpacks the archive
    QString applicationPath;  // the installed application tree that is replaced in place
    QString executablePath;   // the program inside the tree that is relaunched ("bin/tanvo")
    qint64 processId = 0;     // the running application, which must end before the swap
    // How many half-second tries the script waits for the application to end (60: about 30 s).
    // When it is still running after that, the script installs nothing.
    int waitTries = 60;
};

// The install script and its launch. The script outlives the application: it waits for the
// application's process to end, unpacks the archive, copies the new tree next to the installed
// one, checks it, swaps the two by renames inside the same folder (the old tree is kept as a
// backup until the new one is in place, and renamed back when promoting fails), deletes the
// archive and relaunches the program. Every step is logged; a failure is shown in a dialog when
// a desktop is there to show it.
namespace UpdateInstaller {

// The text as one single-quoted shell word: spaces, quotes, "$", backquotes, backslashes and
// newlines are all taken literally.
QString shellQuoted(const QString& text);

QString scriptText(const UpdateInstallPlan& plan);

// Writes the script atomically (a temporary file that replaces any earlier one) with mode 0755.
// Gives the error's description on failure.
std::optional<QString> writeScript(const QString& path, const QString& text);

// Starts "/bin/bash <scriptPath>" as a detached child with standard output and error on the
// null device, inheriting environment and working folder. Gives the error's description on
// failure.
std::optional<QString> launch(const QString& scriptPath);

// False for folders that are not the application's own tree and must never be swapped ("/",
// "/usr", "/usr/local", "/opt", the home folder): the application then was installed by other
// means than a release archive.
bool isReplaceableApplicationFolder(const QString& path);

}  // namespace UpdateInstaller

}  // namespace tanvo
