#include "integrations/ExportSupport.h"

#include "platform/DateFormat.h"
#include "platform/DesktopApplications.h"
#include "platform/Text.h"
#include "platform/TemporaryFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <mutex>

namespace tanvo {

ExportInteraction ExportInteraction::desktop()
{
    ExportInteraction interaction;
    interaction.openUrl = [](const QUrl& url) { return DesktopApplications::open(url); };
    return interaction;
}

ExportInteraction ExportInteraction::toChosenPath(const QString& path,
                                                  std::function<void(AlertStyle, const QString&, const QString&)> showAlert)
{
    ExportInteraction interaction = desktop();
    interaction.runSavePanel = [path](const SavePanelRequest&) { return std::optional<QString>(path); };
    interaction.showAlert = std::move(showAlert);
    return interaction;
}

std::optional<QString> ExportInteraction::savePanel(const SavePanelRequest& request) const
{
    return runSavePanel ? runSavePanel(request) : std::nullopt;
}

void ExportInteraction::alert(AlertStyle style, const QString& message, const QString& informativeText) const
{
    if (showAlert)
        showAlert(style, message, informativeText);
}

void ExportInteraction::soundBeep() const
{
    if (beep)
        beep();
}

bool ExportInteraction::open(const QUrl& url) const { return openUrl ? openUrl(url) : false; }

namespace ExportSupport {

std::optional<QString> writeAtomically(const QString& path, const QByteArray& data)
{
    // Not QSaveFile: it follows a symbolic link and replaces the file the link points to,
    // wherever that is. Here a new file in the link's own folder takes the link's place; the
    // file it pointed to is left as it was.
    const QByteArray target = QFile::encodeName(path);
    struct stat existing {};
    const bool exists = ::lstat(target.constData(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        return QStringLiteral("\u201C%1\u201D is a folder.").arg(QFileInfo(path).fileName());

    // A name of its own beside the target (a rename replaces atomically only within one file
    // system), made with O_EXCL so that nothing already there is written through. The mode is
    // the user's default for new files (the umask applies), or that of the regular file replaced.
    const QString folder = QFileInfo(path).absolutePath();
    QByteArray temporary;
    int descriptor = -1;
    for (int attempt = 0; descriptor < 0 && attempt < 16; ++attempt) {
        // Cut to what a name holds: a target name of 255 bytes is no reason to fail.
        const QString name = fileNameWithin(u".", QFileInfo(path).fileName(),
                                            u'.' + QString::number(QRandomGenerator::system()->generate64(), 36));
        temporary = QFile::encodeName(folder + u'/' + name);
        descriptor = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST)
            break;
    }
    if (descriptor < 0)
        return qt_error_string(errno);
    const auto fail = [&](int error) {
        ::close(descriptor);
        ::unlink(temporary.constData());
        return std::optional<QString>(qt_error_string(error));
    };
    for (qsizetype written = 0; written < data.size();) {
        const ssize_t count = ::write(descriptor, data.constData() + written, size_t(data.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return fail(count < 0 ? errno : ENOSPC);
        written += count;
    }
    if (exists && S_ISREG(existing.st_mode) && ::fchmod(descriptor, existing.st_mode & 07777) != 0)
        return fail(errno);
    if (::fsync(descriptor) != 0)
        return fail(errno);
    if (::close(descriptor) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return qt_error_string(error);
    }
    // rename() replaces the name itself: a link there is replaced, not followed.
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return qt_error_string(error);
    }
    return std::nullopt;
}

QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && (QFileInfo(documents).isDir() || QDir().mkpath(documents)))
        return documents;
    return QDir::homePath();
}

QUrl proposedSaveLocation(const QString& fileName)
{
    return QUrl::fromLocalFile(documentsFolder() + u'/' + fileName);
}

namespace {

// A local path from a dialog's address: a "file:" address, or a bare absolute path.
QString localPath(const QUrl& address)
{
    if (address.isLocalFile())
        return address.toLocalFile();
    if (address.scheme().isEmpty() && address.path().startsWith(u'/'))
        return address.path();
    return {};
}

}  // namespace

QString savedFilePath(const QUrl& chosen, const QUrl& folder, const QString& typedName, const QString& proposedName,
                      const QString& extension)
{
    const QString shownFolder = localPath(folder);
    const QString name = Text::trimmed(typedName);
    QString path;
    if (!name.isEmpty() && (name.startsWith(u'/') || !shownFolder.isEmpty()))
        path = name.startsWith(u'/') ? name : QDir(shownFolder).filePath(name);
    else
        path = localPath(chosen);
    if (path.isEmpty())
        path = shownFolder;
    if (path.isEmpty())
        return {};
    if (path.endsWith(u'/') || QFileInfo(path).isDir()) {
        if (proposedName.isEmpty())
            return {};
        path = QDir(path).filePath(proposedName);
    }
    if (!extension.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += u'.' + extension;
    return QDir::cleanPath(path);
}

QString privateTemporaryFolder()
{
    // QTemporaryDir makes a fresh, unpredictable folder readable by this user only.
    static std::unique_ptr<QTemporaryDir> folder;
    static std::once_flag once;
    std::call_once(once, [] {
        folder = std::make_unique<QTemporaryDir>(TemporaryFiles::folderTemplate(QStringLiteral("export")));
    });
    return folder->isValid() ? folder->path() : QString();
}

QString uniqueTemporaryPath(const QString& prefix, const QString& extension)
{
    const QString folder = privateTemporaryFolder();
    if (folder.isEmpty())
        return {};
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return folder + u'/' + prefix + uuid + u'.' + extension;
}

QString mediumDateShortTime(const QDateTime& time) { return DateFormat::withSkeleton(time, QStringLiteral("yMMMdjmm")); }

QString mediumDate(const QDateTime& time) { return DateFormat::withSkeleton(time, QStringLiteral("yMMMd")); }

QString fileNameDate(const QDateTime& time) { return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd")); }

QString removingCharacters(QString text, QStringView characters)
{
    text.removeIf([characters](QChar c) { return characters.contains(c); });
    return text;
}

QStringView fileNameHostileCharacters() { return u"/:\\?%*|\"<>"; }

QString withoutLeadingDots(QStringView text)
{
    qsizetype start = 0;
    while (start < text.size() && (text[start] == u'.' || text[start].isSpace()))
        ++start;
    return text.mid(start).toString();
}

QString fileNameWithin(QStringView before, QStringView base, QStringView after)
{
    const qsizetype room = maximumFileNameBytes - Text::utf8Length(before) - Text::utf8Length(after);
    QString name;
    const QStringView kept = Text::startWithinUtf8(base, room);
    name.reserve(before.size() + kept.size() + after.size());
    name.append(before);
    name.append(kept);
    name.append(after);
    return name;
}

QString trimmedWhitespaceAndNewlines(QStringView text) { return Text::trimmed(text); }

}  // namespace ExportSupport

}  // namespace tanvo
