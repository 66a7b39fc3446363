#include "integrations/ExportSupport.h"

#include "platform/DateFormat.h"
#include "platform/DesktopApplications.h"
#include "platform/Text.h"
#include "platform/TemporaryFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QUuid>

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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(data) != data.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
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

QString trimmedWhitespaceAndNewlines(QStringView text) { return Text::trimmed(text); }

}  // namespace ExportSupport

}  // namespace tanvo
