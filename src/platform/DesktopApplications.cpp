/*
 * Turns a URL into a running program from the desktop's association files and entries. `open` asks
 * `typesFor` for the types to look up, `applicationFor` for the first usable entry of each type
 * and `commandFor` for its command line, and moves on to the next type while either of the last
 * two gives nothing. Nothing is kept between calls. Association lists and entry files meet only
 * through the entry identifier, so `entriesById` and `entriesDeclaring` have to derive it from a
 * path in the same way.
 */
#include "platform/DesktopApplications.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

namespace tanvo::DesktopApplications {

namespace {

// `readApplication` accepts a terminal entry only when this program is found and `commandFor`
// starts it, so both have to use the same name.
constexpr auto terminalProgram = "x-terminal-emulator";

// The groups of a key file ("[Group]" lines, "key=value" lines); comments, blank lines and
// localised keys ("Name[de]") are left out. QSettings cannot stand in: it reads "/" in a key
// ("x-scheme-handler/mailto") as a group separator.
using KeyFile = QHash<QString, QHash<QString, QString>>;

// A file that cannot be opened gives no groups, just like an empty one, so callers can pass paths
// that may not exist. Values are returned raw, with their escapes still in place.
KeyFile readKeyFile(const QString& path)
{
    KeyFile groups;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return groups;
    QString group;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            group = line.mid(1, line.size() - 2);
            continue;
        }
        // Only the first "=" separates: "Exec=env A=1 foo" gives the key "Exec" and the value "env
        // A=1 foo". A line without "=" or with nothing before it is skipped, as is one ahead of
        // the first group.
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0 || group.isEmpty())
            continue;
        const QString key = line.left(equals).trimmed();
        if (key.contains(u'['))
            continue;
        auto& values = groups[group];
        // The first value of a repeated key wins, also when its group header appears a second
        // time.
        if (!values.contains(key))
            values.insert(key, line.mid(equals + 1).trimmed());
    }
    return groups;
}

// A list value ("a.desktop;b.desktop;"), empty items left out.
QStringList listValue(const QString& value)
{
    QStringList items = value.split(u';', Qt::SkipEmptyParts);
    for (QString& item : items)
        item = item.trimmed();
    // Needed after trimming: in "a.desktop; ;b.desktop" the middle item is a space, which the
    // split keeps and only the trim makes empty.
    items.removeAll(QString());
    return items;
}

// The general escapes of a desktop entry's string values.
QString unescapeString(const QString& value)
{
    QString result;
    result.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (c != u'\\' || i + 1 == value.size()) {
            result.append(c);
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's': result.append(u' '); break;
        case 'n': result.append(u'\n'); break;
        case 't': result.append(u'\t'); break;
        case 'r': result.append(u'\r'); break;
        case '\\': result.append(u'\\'); break;
        default:
            // Not a string escape: kept for the Exec line's own quoting rules.
            result.append(c);
            result.append(next);
        }
    }
    return result;
}

// Every desktop entry under the applications folders by its identifier; an identifier found in a
// more important folder hides the same one further down.
QHash<QString, QString> entriesById(const QStringList& applicationFolders)
{
    QHash<QString, QString> entries;
    for (const QString& folder : applicationFolders) {
        const QDir root(folder);
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString id = root.relativeFilePath(path).replace(u'/', u'-');
            // Folders come most important first, so an identifier already present must not be
            // overwritten.
            if (!entries.contains(id))
                entries.insert(id, path);
        }
    }
    return entries;
}

// A name with a slash is checked as a path, a bare name is searched for in PATH.
bool programExists(const QString& program)
{
    if (program.isEmpty())
        return false;
    if (program.contains(u'/')) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable();
    }
    return !QStandardPaths::findExecutable(program).isEmpty();
}

// Gives nothing for an entry that cannot be started. There is no fallback to an entry with the
// same identifier in a less important folder: `entriesById` has already chosen the file, so a
// Hidden entry in the user's folder also switches off the system's one.
std::optional<Application> readApplication(const QString& id, const QString& path)
{
    const KeyFile file = readKeyFile(path);
    const auto entry = file.value(QStringLiteral("Desktop Entry"));
    if (entry.isEmpty())
        return std::nullopt;
    const QString type = entry.value(QStringLiteral("Type"), QStringLiteral("Application"));
    if (type != QLatin1String("Application") || entry.value(QStringLiteral("Hidden")) == QLatin1String("true"))
        return std::nullopt;
    // TryExec is a single program, not a command line, so it is unescaped but not split.
    const QString tryExec = unescapeString(entry.value(QStringLiteral("TryExec")));
    if (!tryExec.isEmpty() && !programExists(tryExec))
        return std::nullopt;
    // Passed on raw because `splitExec` does the unescaping itself; doing it here too would
    // consume one level of backslashes too many.
    const auto exec = splitExec(entry.value(QStringLiteral("Exec")));
    if (!exec || exec->isEmpty() || !programExists(exec->first()))
        return std::nullopt;
    Application application;
    application.id = id;
    application.path = path;
    application.name = unescapeString(entry.value(QStringLiteral("Name")));
    application.exec = *exec;
    application.runsInTerminal = entry.value(QStringLiteral("Terminal")) == QLatin1String("true");
    if (application.runsInTerminal && !programExists(QString::fromLatin1(terminalProgram)))
        return std::nullopt;
    return application;
}

// The "mimeapps.list" files in the order they are consulted.
QStringList associationFiles(const Folders& folders)
{
    // With the desktop name "gnome" and the folders /a and /b the order is /a/gnome-mimeapps.list,
    // /a/mimeapps.list, /b/gnome-mimeapps.list, /b/mimeapps.list. `applicationFor` relies on this
    // order for precedence.
    QStringList files;
    const auto add = [&](const QString& folder) {
        for (const QString& desktop : folders.desktopNames)
            files.append(folder + u'/' + desktop + QStringLiteral("-mimeapps.list"));
        files.append(folder + QStringLiteral("/mimeapps.list"));
    };
    for (const QString& folder : folders.configFolders)
        add(folder);
    for (const QString& folder : folders.applicationFolders)
        add(folder);
    return files;
}

// The entries of one applications folder that name `mimeType` in their MimeType key: from the
// folder's cache when it has one, else from the entries themselves.
QStringList entriesDeclaring(const QString& folder, const QString& mimeType)
{
    const QString cache = folder + QStringLiteral("/mimeinfo.cache");
    // An existing cache is the only source for its folder: when it does not list the type, the
    // entries are not searched.
    if (QFileInfo::exists(cache))
        return listValue(readKeyFile(cache).value(QStringLiteral("MIME Cache")).value(mimeType));
    QStringList ids;
    const QDir root(folder);
    QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const auto entry = readKeyFile(path).value(QStringLiteral("Desktop Entry"));
        if (listValue(entry.value(QStringLiteral("MimeType"))).contains(mimeType))
            ids.append(root.relativeFilePath(path).replace(u'/', u'-'));
    }
    // Directory iteration promises no order; sorting keeps the choice between several applications
    // the same from run to run.
    ids.sort();
    return ids;
}

}  // namespace

Folders Folders::ofSession()
{
    Folders folders;
    folders.configFolders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    folders.applicationFolders = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    // "ubuntu:GNOME" gives "ubuntu" and then "gnome"; the order carries over to the association
    // files.
    for (const QString& name : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts))
        folders.desktopNames.append(name.toLower());
    return folders;
}

std::optional<QStringList> splitExec(const QString& value)
{
    const QString line = unescapeString(value);
    QStringList arguments;
    QString current;
    // Kept apart from `current` so that an empty quoted argument counts: `foo "" "a b"c` gives
    // three arguments, "foo", an empty one and "a bc".
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            // Before any other character the backslash stays in the argument, and outside quotes
            // it is an ordinary character.
            if (c == u'\\' && i + 1 < line.size()) {
                const QChar next = line.at(i + 1);
                if (next == u'"' || next == u'`' || next == u'$' || next == u'\\') {
                    current.append(next);
                    ++i;
                    continue;
                }
            }
            if (c == u'"')
                quoted = false;
            else
                current.append(c);
            continue;
        }
        if (c == u'"') {
            quoted = true;
            inArgument = true;
        } else if (c == u' ' || c == u'\t' || c == u'\n') {
            if (inArgument)
                arguments.append(current);
            current.clear();
            inArgument = false;
        } else {
            current.append(c);
            inArgument = true;
        }
    }
    if (quoted)
        return std::nullopt;
    if (inArgument)
        arguments.append(current);
    return arguments;
}

std::optional<Application> applicationFor(const QString& mimeType, const Folders& folders)
{
    const QHash<QString, QString> entries = entriesById(folders.applicationFolders);
    // Remembers each entry's result, also that it is not usable, so an identifier named in several
    // lists is read from disk once.
    QHash<QString, std::optional<Application>> read;
    const auto installed = [&](const QString& id) -> std::optional<Application> {
        if (!read.contains(id))
            read.insert(id, entries.contains(id) ? readApplication(id, entries.value(id)) : std::nullopt);
        return read.value(id);
    };

    const QStringList files = associationFiles(folders);
    QList<KeyFile> lists;
    for (const QString& file : files)
        lists.append(readKeyFile(file));

    // The defaults of all lists are tried before any association. A default that is not installed
    // is passed over for the next one, and "Removed Associations" has no say here.
    for (const KeyFile& list : lists) {
        for (const QString& id : listValue(list.value(QStringLiteral("Default Applications")).value(mimeType))) {
            if (auto application = installed(id))
                return application;
        }
    }

    QSet<QString> removed;
    QStringList candidates;
    // Within a list the additions are taken before its removals, so a removal affects only less
    // important lists and the entries' own declarations. If the first list removes x and the
    // second adds it, x is left out; the other way round it stays.
    for (const KeyFile& list : lists) {
        for (const QString& id : listValue(list.value(QStringLiteral("Added Associations")).value(mimeType))) {
            if (!removed.contains(id) && !candidates.contains(id))
                candidates.append(id);
        }
        for (const QString& id : listValue(list.value(QStringLiteral("Removed Associations")).value(mimeType)))
            removed.insert(id);
    }
    for (const QString& folder : folders.applicationFolders) {
        for (const QString& id : entriesDeclaring(folder, mimeType)) {
            if (!removed.contains(id) && !candidates.contains(id))
                candidates.append(id);
        }
    }
    // Entries are read only until the first usable one.
    for (const QString& id : candidates) {
        if (auto application = installed(id))
            return application;
    }
    return std::nullopt;
}

QStringList typesFor(const QUrl& url)
{
    // A URL without a scheme has no type to look up, which makes `open` return false.
    if (!url.isLocalFile())
        return url.scheme().isEmpty() ? QStringList{} : QStringList{QStringLiteral("x-scheme-handler/") + url.scheme().toLower()};
    const QString path = url.toLocalFile();
    if (QFileInfo(path).isDir())
        return {QStringLiteral("inode/directory")};
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    QStringList types{type.name()};
    for (const QString& ancestor : type.allAncestors()) {
        // Nearly every type descends from this one, so its handlers would match almost any file. A
        // file whose own type it is still keeps it, as the first item.
        if (ancestor != QLatin1String("application/octet-stream") && !types.contains(ancestor))
            types.append(ancestor);
    }
    return types;
}

// Field codes are expanded inside arguments that are already split, so spaces or quotes in a link
// or path never create further arguments.
QStringList commandFor(const Application& application, const QUrl& url)
{
    const QString link = QString::fromUtf8(url.toEncoded());
    const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    bool takesTarget = false;
    QStringList command;
    for (const QString& argument : application.exec) {
        QString expanded;
        bool dropped = false;
        for (qsizetype i = 0; i < argument.size(); ++i) {
            const QChar c = argument.at(i);
            if (c != u'%' || i + 1 == argument.size()) {
                expanded.append(c);
                continue;
            }
            switch (argument.at(++i).unicode()) {
            case '%': expanded.append(u'%'); break;
            case 'u':
            case 'U':
                expanded.append(link);
                takesTarget = true;
                break;
            case 'f':
            case 'F':
                // A program that takes files only cannot be given a link.
                if (path.isEmpty())
                    return {};
                expanded.append(path);
                takesTarget = true;
                break;
            case 'c': expanded.append(application.name); break;
            case 'k': expanded.append(application.path); break;
            default:
                // %i (no icon given), the deprecated codes and unknown ones leave nothing.
                dropped = true;
                break;
            }
        }
        // A lone "%i" disappears, whereas "--icon=%i" remains as "--icon=" and an argument that
        // was empty from the start is kept.
        if (dropped && expanded.isEmpty())
            continue;
        command.append(expanded);
    }
    if (command.isEmpty())
        return {};
    if (!takesTarget)
        command.append(link);
    if (application.runsInTerminal) {
        const QString terminal = QStandardPaths::findExecutable(QString::fromLatin1(terminalProgram));
        if (terminal.isEmpty())
            return {};
        command = QStringList{terminal, QStringLiteral("-e")} + command;
    }
    return command;
}

bool open(const QUrl& url, const Folders& folders)
{
    for (const QString& type : typesFor(url)) {
        const auto application = applicationFor(type, folders);
        if (!application)
            continue;
        const QStringList command = commandFor(*application, url);
        if (command.isEmpty())
            continue;
        // The first command that can be built decides: if it fails to start, no further type is
        // tried. True means that the program started, not that it managed to open the link.
        return QProcess::startDetached(command.first(), command.mid(1), QDir::homePath());
    }
    return false;
}

}  // namespace tanvo::DesktopApplications
