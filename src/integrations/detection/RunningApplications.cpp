#include "integrations/detection/DetectionReaders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace tanvo::RunningApplications {

namespace {

QByteArray readSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(64 * 1024);
}

std::optional<QString> nonEmpty(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

}  // namespace

std::optional<RunningApplication> read(int32_t processIdentifier, const QString& procRoot)
{
    const QString folder = procRoot + u'/' + QString::number(processIdentifier);
    struct stat status {};
    if (::stat(QFile::encodeName(folder).constData(), &status) != 0 || status.st_uid != ::getuid())
        return std::nullopt;
    RunningApplication application;
    application.processIdentifier = processIdentifier;
    // The executable's own name; a process that exec'd a deleted file reads "name (deleted)".
    QString executable = QFileInfo(QFile::symLinkTarget(folder + QStringLiteral("/exe"))).fileName();
    executable.remove(QStringLiteral(" (deleted)"));
    const QString processName = QString::fromUtf8(readSmallFile(folder + QStringLiteral("/comm"))).trimmed();
    // argv[0] is the name the program was started under (a symlink's name, `exec -a`).
    const QByteArray commandLine = readSmallFile(folder + QStringLiteral("/cmdline"));
    const QString firstWord = QFileInfo(QString::fromUtf8(commandLine.left(commandLine.indexOf('\0')))).fileName();
    application.bundleIdentifier = nonEmpty(executable.isEmpty() ? processName : executable);
    application.localizedName = nonEmpty(firstWord.isEmpty() ? processName : firstWord);
    if (!application.bundleIdentifier && !application.localizedName)
        return std::nullopt;
    return application;
}

std::vector<RunningApplication> list(const QString& procRoot)
{
    std::vector<int32_t> ids;
    const QStringList entries = QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isNumber = false;
        const int32_t id = entry.toInt(&isNumber);
        if (isNumber && id > 0)
            ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    std::vector<RunningApplication> applications;
    applications.reserve(ids.size());
    for (int32_t id : ids)
        if (auto application = read(id, procRoot))
            applications.push_back(std::move(*application));
    return applications;
}

}  // namespace tanvo::RunningApplications
