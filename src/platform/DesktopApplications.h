#pragma once

// Which installed application the desktop opens a link or a file with, and starting it.
//
// The desktop's own launchers (xdg-open, gio, kde-open) read the freedesktop associations
// between MIME types and applications: the "mimeapps.list" files of the configuration and data
// folders, and the MimeType key of the installed desktop entries (or their "mimeinfo.cache").
// This layer reads the same files, so that a link no application handles is known as such at
// once: the launchers would otherwise be started, fail later in a process of their own and leave
// the caller believing the link was opened. A link of a scheme is looked up as the type
// "x-scheme-handler/<scheme>" ("x-scheme-handler/mailto"), a local folder as "inode/directory",
// a local file by its MIME type and then that type's parents.
//
// Main thread or any thread; every call reads the files afresh (a few small files: the desktop
// entries of a folder are read one by one only when it has no "mimeinfo.cache").

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace tanvo::DesktopApplications {

// Where the associations and desktop entries live, most important first.
struct Folders {
    // Folders holding "mimeapps.list" (and "<desktop>-mimeapps.list"): $XDG_CONFIG_HOME, then
    // $XDG_CONFIG_DIRS. The applications folders below are consulted for these files after them.
    QStringList configFolders;
    // Folders of desktop entries: $XDG_DATA_HOME/applications, then each of $XDG_DATA_DIRS.
    QStringList applicationFolders;
    // Lower-case names of the running desktop ($XDG_CURRENT_DESKTOP), for the desktop's own
    // "<name>-mimeapps.list".
    QStringList desktopNames;

    // This session's folders, from the environment as it is at the call.
    static Folders ofSession();
};

// An installed desktop entry that can be started.
struct Application {
    QString id;    // "thunderbird.desktop" (a subfolder's entry "kde/foo.desktop" is "kde-foo.desktop")
    QString path;  // the entry's file
    QString name;  // its Name
    // The Exec line, split into its arguments and unquoted, field codes still in place.
    QStringList exec;
    bool runsInTerminal = false;
};

// The application the desktop opens `mimeType` with: the first installed default of the
// "[Default Applications]" groups, else the first installed application associated with the type
// ("[Added Associations]", then the entries naming it in their MimeType, less those a
// "[Removed Associations]" group takes away). Nothing when no installed application handles it.
// An entry counts as installed when its file exists, it is not Hidden, and its program (or
// TryExec) is found.
std::optional<Application> applicationFor(const QString& mimeType, const Folders& folders = Folders::ofSession());

// The MIME types under which `url` is looked up, in order: "x-scheme-handler/<scheme>" for a
// link, "inode/directory" for a local folder, a local file's type and its parents.
QStringList typesFor(const QUrl& url);

// The program and its arguments that start `application` on `url`: %u and %U become the link,
// %f and %F the local path (nothing when the link is not a local file, in which case the result
// is empty), %c the name, %k the entry's file, %i nothing (the entry gives no icon here), %% a
// percent sign; deprecated codes vanish. When the line has no %u, %U, %f or %F the link is
// appended. An application that runs in a terminal is started inside x-terminal-emulator (empty
// when there is none).
QStringList commandFor(const Application& application, const QUrl& url);

// Splits an Exec value into its arguments: double-quoted arguments may contain spaces, and a
// backslash inside them escapes `"`, `` ` ``, `$` and `\`; the value's own escapes (\s, \n, \t,
// \r, \\) are read first. Nothing for a line with an unterminated quote.
std::optional<QStringList> splitExec(const QString& value);

// Hands `url` to the application the desktop opens it with, started detached. False when no
// installed application handles it or the program could not be started.
bool open(const QUrl& url, const Folders& folders = Folders::ofSession());

}  // namespace tanvo::DesktopApplications
