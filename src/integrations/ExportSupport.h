#pragma once

// What the export and sharing services share: the user interaction they need (a save panel,
// an alert, the beep, opening a link), handed in as callbacks so that the QML views provide the
// dialogs and tests script them; the atomic write; the private temporary folder; the date forms.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace tanvo {

struct SavePanelRequest {
    QString title;         // "Export Draft", "Export Meeting", "Export Note", "Export smart clip"
    QString message;       // "Save " + the proposed name, or the clip panel's message
    QString proposedName;  // the file name in the name field
    // The only allowed file extension (without the dot), or empty for no restriction.
    QString allowedExtension;
    bool canCreateFolders = true;
    bool showsExtension = true;
};

enum class AlertStyle { warning, informational };

// The dialogs and system services an export uses. A callback left empty behaves as the user
// cancelling (save panel), as nothing shown (alert, beep), or as a link that did not open.
struct ExportInteraction {
    // Runs the modal save panel; gives the chosen path, or nothing when cancelled.
    std::function<std::optional<QString>(const SavePanelRequest&)> runSavePanel;
    std::function<void(AlertStyle, const QString& message, const QString& informativeText)> showAlert;
    std::function<void()> beep;
    // Hands a link to the desktop's default application; true when one was started for it (false
    // when no installed application handles the link).
    std::function<bool(const QUrl&)> openUrl;

    // The desktop's own services: the application the desktop opens each link with. Save panels, alerts and the beep
    // stay empty until a view installs them.
    static ExportInteraction desktop();
    // The desktop's services for a view that asked for the location itself: the save panel
    // answers `path`, and alerts go to `showAlert`.
    static ExportInteraction toChosenPath(const QString& path,
                                          std::function<void(AlertStyle, const QString&, const QString&)> showAlert);

    std::optional<QString> savePanel(const SavePanelRequest& request) const;
    void alert(AlertStyle style, const QString& message, const QString& informativeText) const;
    void soundBeep() const;
    bool open(const QUrl& url) const;
};

namespace ExportSupport {

// Writes through a new file in the target's folder that then replaces what stands at `path`:
// a file, or a symbolic link itself (never the file it points to). A replaced file's permissions
// are kept; a new file, also one that replaces a link, gets the user's default. Gives the
// error's description on failure; nothing at `path` changes then.
std::optional<QString> writeAtomically(const QString& path, const QByteArray& data);

// The folder exports are proposed in: the desktop's documents folder (XDG_DOCUMENTS_DIR of the
// user's user-dirs settings, else ~/Documents), made when it does not exist yet; the home
// folder when it cannot be made.
QString documentsFolder();
// `fileName` in documentsFolder(), as the location a save dialog opens on.
QUrl proposedSaveLocation(const QString& fileName);

// The file a save dialog's answer names: what it shows in its file-name field (`typedName`; a
// relative name, sub-folders included, is taken in `folder`, the folder it shows), else the file
// it gives (`chosen`: a local file address, or a path without its "file:" scheme), else
// `proposedName` in `folder`. A folder given as the file gets `proposedName` too, and a name
// without any extension gets ".`extension`" (when one is given). Empty when nothing names a file.
QString savedFilePath(const QUrl& chosen, const QUrl& folder, const QString& typedName, const QString& proposedName,
                      const QString& extension);
// What an export says when the dialog's answer names no file.
inline const QString noFileChosenTitle = QStringLiteral("Export failed");
inline const QString noFileChosenText =
    QStringLiteral("The save dialog gave no file to write to. Choose a folder, type a file name and press Save.");

// A folder private to this user and process (mode 0700, a unique name under the system's
// temporary folder), created on first use and removed when the process ends.
QString privateTemporaryFolder();
// prefix + a fresh upper-case UUID + "." + extension inside the private folder.
QString uniqueTemporaryPath(const QString& prefix, const QString& extension);

// Date forms in the user's locale and time zone.
QString mediumDateShortTime(const QDateTime& time);  // "Mar 14, 2026, 3:05 PM"
QString mediumDate(const QDateTime& time);           // "Mar 14, 2026"
QString fileNameDate(const QDateTime& time);         // "2026-03-14"

// Removes every one of the given characters.
QString removingCharacters(QString text, QStringView characters);
// The ten characters that file names avoid: / : \ ? % * | " < >
QStringView fileNameHostileCharacters();
// The text without the dots (and the white space between them) it begins with: a file whose
// name begins with a dot is hidden.
QString withoutLeadingDots(QStringView text);
// The most bytes a file name holds on Linux file systems (ext4, btrfs, xfs: NAME_MAX).
constexpr qsizetype maximumFileNameBytes = 255;
// `before` + `base` + `after`, with `base` cut (where a character ends) so that the name takes
// at most `maximumFileNameBytes` bytes of UTF-8: a proposed name the save dialog would refuse is
// no proposal. `before` and `after` (a date, an extension) are kept whole.
QString fileNameWithin(QStringView before, QStringView base, QStringView after);
// Trimmed of white space and the newline set at both ends.
QString trimmedWhitespaceAndNewlines(QStringView text);

}  // namespace ExportSupport

}  // namespace tanvo
