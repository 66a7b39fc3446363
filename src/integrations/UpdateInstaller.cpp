/*
 * Builds the bash script that replaces the installed application tree, writes it to disk and
 * starts it as a process that outlives the application. scriptText quotes the plan's values and
 * puts them into the template; writeScript stores the result and launch runs it, so they are
 * called in that order, once isReplaceableApplicationFolder has accepted the target. The script
 * stages the new tree as a hidden sibling of the installed one, which keeps both moves inside one
 * folder and lets the old tree be moved back when the second move fails.
 */
#include "integrations/UpdateInstaller.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSaveFile>

namespace tanvo {
namespace {

// The script. "@NAME@" marks where a value is inserted, each as one quoted shell word; the
// substitution is one pass, so a value that itself contains "@NAME@" stays as it is.
constexpr auto scriptTemplate = R"SCRIPT(#!/bin/bash
set -u

LOG=@LOG@
: > "$LOG"
exec >> "$LOG" 2>&1

# Tells the user about a failure: the application is gone by now, so a dialog is the only way.
# Without a desktop (no display) the log line is all there is.
show_dialog() {
  echo "[tanvo-update] $1"
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    if command -v zenity >/dev/null 2>&1; then
      zenity --error --title="Tanvo" --ok-label="OK" --text="$1"
    elif command -v kdialog >/dev/null 2>&1; then
      kdialog --title "Tanvo" --error "$1"
    elif command -v xmessage >/dev/null 2>&1; then
      xmessage -center -buttons OK:0 -default OK "$1"
    elif command -v notify-send >/dev/null 2>&1; then
      notify-send --urgency=critical "Tanvo" "$1"
    fi
  fi
}

# A process that has ended but was not yet reaped by its parent (a zombie) counts as ended.
app_running() {
  kill -0 @PID@ 2>/dev/null || return 1
  case "$(ps -o stat= -p @PID@ 2>/dev/null)" in
    Z*) return 1 ;;
  esac
  return 0
}

echo "[tanvo-update] $(date) starting"
echo "[tanvo-update] archive="@ARCHIVE@
echo "[tanvo-update] app="@APP@
echo "[tanvo-update] waiting for pid @PID@ to exit"
for i in $(seq 1 @TRIES@); do
  app_running || break
  sleep 0.5
done
# The tree is never swapped under a running application.
if app_running; then
  show_dialog "Tanvo is still running, so the update was not installed. See $LOG for details."
  exit 1
fi
echo "[tanvo-update] app exited, beginning install"

echo "[tanvo-update] unpacking the archive"
mkdir -p @UNPACK_PARENT@
MOUNT_POINT=$(mktemp -d @UNPACK_PARENT@/unpacked.XXXXXX)
if [ -z "$MOUNT_POINT" ] || [ ! -d "$MOUNT_POINT" ]; then
  show_dialog "Failed to unpack the update archive. See $LOG for details."
  exit 1
fi
ATTACH_OUT=$(tar -xzf @ARCHIVE@ -C "$MOUNT_POINT" --no-same-owner 2>&1)
ATTACH_RC=$?
echo "[tanvo-update] tar rc=$ATTACH_RC"
echo "$ATTACH_OUT"
echo "[tanvo-update] mount=$MOUNT_POINT"
if [ "$ATTACH_RC" -ne 0 ]; then
  rm -rf "$MOUNT_POINT"
  show_dialog "Failed to unpack the update archive. See $LOG for details."
  exit 1
fi

APP_SOURCE=$(find "$MOUNT_POINT" -mindepth 1 -maxdepth 1 -type d -print -quit)
echo "[tanvo-update] source=$APP_SOURCE"
if [ -z "$APP_SOURCE" ] || [ ! -d "$APP_SOURCE" ]; then
  rm -rf "$MOUNT_POINT"
  show_dialog "No application folder found inside the update archive. See $LOG for details."
  exit 1
fi

APP_PARENT=$(dirname @APP@)
APP_NAME=$(basename @APP@)
STAGED_APP="$APP_PARENT/.${APP_NAME}.update.$$"
BACKUP_APP="$APP_PARENT/.${APP_NAME}.backup.$$"
echo "[tanvo-update] staging update to $STAGED_APP"

rm -rf "$STAGED_APP" "$BACKUP_APP"
if ! cp -a "$APP_SOURCE" "$STAGED_APP"; then
  rm -rf "$STAGED_APP"
  rm -rf "$MOUNT_POINT"
  show_dialog "Failed to stage the update bundle. See $LOG for details."
  exit 1
fi

# The archive's digest was checked before the install started; what is left to check is that
# the unpacked tree holds the program that is relaunched.
echo "[tanvo-update] verifying staged bundle"
test -f "$STAGED_APP"/@EXECUTABLE@ && test -x "$STAGED_APP"/@EXECUTABLE@
VERIFY_RC=$?
echo "[tanvo-update] staged check rc=$VERIFY_RC"
if [ "$VERIFY_RC" -ne 0 ]; then
  rm -rf "$STAGED_APP"
  rm -rf "$MOUNT_POINT"
  show_dialog "The downloaded update holds no Tanvo program to start. See $LOG for details."
  exit 1
fi

echo "[tanvo-update] moving current app to backup"
if [ -e @APP@ ] || [ -L @APP@ ]; then
  if ! mv -T @APP@ "$BACKUP_APP"; then
    rm -rf "$STAGED_APP"
    rm -rf "$MOUNT_POINT"
    show_dialog "Failed to prepare the existing app for replacement. See $LOG for details."
    exit 1
  fi
fi

echo "[tanvo-update] promoting staged app into place"
if ! mv -T "$STAGED_APP" @APP@; then
  echo "[tanvo-update] promote failed, attempting rollback"
  if [ -e "$BACKUP_APP" ]; then
    mv -T "$BACKUP_APP" @APP@ 2>/dev/null
  fi
  rm -rf "$STAGED_APP"
  rm -rf "$MOUNT_POINT"
  show_dialog "Failed to install the update. The previous app was restored if possible. See $LOG for details."
  exit 1
fi

echo "[tanvo-update] removing backup bundle"
rm -rf "$BACKUP_APP"

echo "[tanvo-update] removing the unpacked archive"
rm -rf "$MOUNT_POINT"

echo "[tanvo-update] removing the downloaded archive"
rm -f @ARCHIVE@

echo "[tanvo-update] relaunching"
cd @APP@ && setsid @APP@/@EXECUTABLE@ < /dev/null > /dev/null 2>&1 &
echo "[tanvo-update] done"
)SCRIPT";

// Scans left to right and appends to a separate result, so inserted values are never scanned
// again. A name that is not in the table is left as text. With PID as 42, "a@b@PID@" first tries
// "b", copies "a@" and goes on from "b"; the next "@" then opens the real marker, giving "a@b42".
QString substitute(const QString& text, const QHash<QString, QString>& values)
{
    QString result;
    result.reserve(text.size() * 2);
    qsizetype position = 0;
    while (position < text.size()) {
        const qsizetype start = text.indexOf(u'@', position);
        if (start < 0)
            break;
        const qsizetype end = text.indexOf(u'@', start + 1);
        if (end < 0)
            break;
        const auto value = values.constFind(text.mid(start + 1, end - start - 1));
        if (value == values.constEnd()) {
            // Not a marker: keep the "@" and look again from the next character.
            result += text.mid(position, start + 1 - position);
            // Goes on just past the opening "@", not past the closing one, because that closing
            // "@" may itself open the next marker.
            position = start + 1;
            continue;
        }
        result += text.mid(position, start - position);
        result += *value;
        position = end + 1;
    }
    // Copies what follows the last marker, including a lone "@" that has no partner. When the text
    // ends with a marker this adds nothing.
    result += text.mid(position);
    return result;
}

}  // namespace

namespace UpdateInstaller {

// Inside single quotes the shell gives no character a special meaning except the closing quote.
// Each quote in the text therefore closes the word, adds an escaped quote and opens the word
// again: it's becomes 'it'\''s'. An empty text gives '', which still counts as one word.
QString shellQuoted(const QString& text)
{
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

// The template must not put double quotes around a marker, because the values bring their own
// single quotes. Neighbouring pieces join into one word: @APP@/@EXECUTABLE@ becomes
// '/opt/tanvo'/'bin/tanvo'. A marker added to the template needs an entry here, otherwise its
// "@NAME@" text stays in the script. PID and TRIES go in unquoted, as they are plain decimal
// numbers.
QString scriptText(const UpdateInstallPlan& plan)
{
    const QHash<QString, QString> values{
        {QStringLiteral("LOG"), shellQuoted(plan.logPath)},
        {QStringLiteral("ARCHIVE"), shellQuoted(plan.archivePath)},
        {QStringLiteral("UNPACK_PARENT"), shellQuoted(plan.unpackFolder)},
        {QStringLiteral("APP"), shellQuoted(plan.applicationPath)},
        {QStringLiteral("EXECUTABLE"), shellQuoted(plan.executablePath)},
        {QStringLiteral("PID"), QString::number(plan.processId)},
        {QStringLiteral("TRIES"), QString::number(std::max(1, plan.waitTries))},
    };
    return substitute(QString::fromUtf8(scriptTemplate), values);
}

// Gives nullopt on success, so a caller tests for a value to find a failure.
std::optional<QString> writeScript(const QString& path, const QString& text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const QByteArray bytes = text.toUtf8();
    // Compares with the size in UTF-8 bytes, which can be larger than the number of characters in
    // the text. A short write counts as a failure, since half a script must not take the place of
    // a whole one.
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    // Only here does the new text appear under the path; until then an earlier script there is
    // unchanged.
    if (!file.commit())
        return file.errorString();
    // Set after the commit, when the path names the new file. If this step fails the script is
    // already in place, although an error is returned. launch does not depend on the execute bits,
    // because it passes the file to bash as an argument.
    constexpr auto mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                          | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    QFile written(path);
    if (!written.setPermissions(mode))
        return written.errorString();
    return std::nullopt;
}

// Success means only that bash was started, not that the update was installed. The script reports
// its own result later through its log and dialogs, when the application may have ended. The
// process is detached, so destroying the local QProcess does not stop it.
std::optional<QString> launch(const QString& scriptPath)
{
    QProcess process;
    process.setProgram(QStringLiteral("/bin/bash"));
    process.setArguments({scriptPath});
    // The script must not depend on the terminal or pipes of an application that is about to end.
    // It redirects its own output to the log file as one of its first steps.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!process.startDetached()) {
        const QString reason = process.errorString();
        // The fallback keeps the returned reason from being blank when Qt supplies no text.
        return reason.isEmpty() ? QStringLiteral("The install script could not be started.") : reason;
    }
    return std::nullopt;
}

// The tree is taken from where the program lies, so a program in /usr/bin gives "/usr" and one in
// a "bin" folder of the home folder gives the home folder itself. Swapping such a tree would move
// away everything else in it. Only exact matches are refused: "/opt" is, "/opt/tanvo" is not.
bool isReplaceableApplicationFolder(const QString& path)
{
    // Brings different spellings to one form before comparing: "/opt/" becomes "/opt" and
    // "/usr/local/.." becomes "/usr".
    const QString cleaned = QDir::cleanPath(QDir(path).absolutePath());
    // The emptiness test looks at the original path, because QDir turns an empty one into the
    // current folder and the cleaned path would hide it.
    if (path.isEmpty() || cleaned == u"/")
        return false;
    static const QStringList sharedFolders{QStringLiteral("/usr"), QStringLiteral("/usr/local"),
                                           QStringLiteral("/opt"), QStringLiteral("/bin"),
                                           QStringLiteral("/home")};
    if (sharedFolders.contains(cleaned))
        return false;
    return cleaned != QDir::cleanPath(QDir::homePath());
}

}  // namespace UpdateInstaller

}  // namespace tanvo
