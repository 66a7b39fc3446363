/*
 * Turns the text of a name field and the folder shown into one file address to write, and says in
 * words when it can't. Each attempt goes through resolve(), which classifies the text as file,
 * folder or refusal, and then saveTo(), which opens the folder, asks about replacing, or makes
 * missing folders and publishes the chosen address. The export's file itself is not written here.
 * Moving between folders ends in goTo(), which starts a listing on a worker thread; the rows come
 * back to the main thread, where the members are changed. An open replace question belongs to one
 * name in one folder, so a change of either drops it.
 */
#include "views/shared/SavePanelModel.h"

#include "platform/Text.h"
#include "platform/WorkerPool.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace tanvo {

namespace {

// Quoted as the panel's messages quote names.
QString quoted(const QString& text)
{
    return QStringLiteral("\u201C") + text + QStringLiteral("\u201D");
}

// A name in the field may start with "~" for the home folder, as in a terminal.
QString expandedHome(const QString& typed)
{
    // Only "~" alone or followed by a slash is expanded; "~draft" stays an ordinary file name. In
    // "~/notes" the slash is kept by mid(1), giving the home path plus "/notes".
    if (typed == QLatin1String("~"))
        return QDir::homePath();
    if (typed.startsWith(QLatin1String("~/")))
        return QDir::homePath() + typed.mid(1);
    return typed;
}

// The nearest folder above `path` that is there, or the root; `blocker` gets a file in the
// way (a file where a folder of the path would have to be).
QString nearestExisting(const QString& path, QString* blocker)
{
    QString current = path;
    // Climbs one level at a time until something exists. For "/a/b/c" with a file at "/a/b", the
    // first step finds nothing, the second stops at "/a/b" and reports it as the blocker.
    while (!current.isEmpty() && current != QLatin1String("/")) {
        const QFileInfo info(current);
        if (info.exists()) {
            if (!info.isDir() && blocker)
                *blocker = current;
            return current;
        }
        current = info.path();
    }
    return QStringLiteral("/");
}

// Folders and files of a folder, without hidden ones, read on a worker thread.
struct Listing {
    QString folder;
    QList<QVariantMap> rows;
    // Tells a folder that can't be read from one that is merely empty; both have no rows.
    bool readable = true;
};

// Runs off the main thread, so it works on its arguments alone and touches no member of the model.
Listing listFolder(const QString& folder, const QString& extension)
{
    Listing listing;
    listing.folder = folder;
    const QDir dir(folder);
    if (!QFileInfo(folder).isReadable() || !dir.exists()) {
        listing.readable = false;
        return listing;
    }
    QFileInfoList infos = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Numbers in names compare by value, so "file2" comes before "file10".
    collator.setNumericMode(true);
    std::sort(infos.begin(), infos.end(), [&](const QFileInfo& a, const QFileInfo& b) {
        if (a.isDir() != b.isDir())
            return a.isDir();
        return collator.compare(a.fileName(), b.fileName()) < 0;
    });
    // Lower case on both sides: "md" becomes ".md" and matches "Notes.MD". Without an extension
    // every file is enabled.
    const QString wanted = extension.isEmpty() ? QString() : u'.' + extension.toLower();
    for (const QFileInfo& info : infos) {
        const bool isFolder = info.isDir();
        // Files of another extension stay in the list but disabled; choose() and open() pass over
        // them.
        const bool enabled = isFolder || wanted.isEmpty() || info.fileName().toLower().endsWith(wanted);
        listing.rows.append({{QStringLiteral("path"), info.absoluteFilePath()},
                             {QStringLiteral("name"), info.fileName()},
                             {QStringLiteral("isFolder"), isFolder},
                             {QStringLiteral("isEnabled"), enabled},
                             {QStringLiteral("symbol"), isFolder ? QStringLiteral("folder.fill") : QStringLiteral("doc")}});
    }
    return listing;
}

}  // namespace

// The order of the checks decides the outcome: an existing folder wins before the extension is
// added, so typing "Reports" opens that folder rather than naming "Reports.md".
SavePanelModel::Target SavePanelModel::resolve(const QString& folder, const QString& typed, const QString& extension)
{
    Target target;
    const QString name = expandedHome(Text::trimmed(typed));
    if (name.isEmpty()) {
        target.message = QStringLiteral("Nothing was saved: type a name for the file.");
        return target;
    }
    // Noted now because cleanPath() below removes the trailing slash.
    const bool namesFolder = name.endsWith(u'/');
    // An absolute name ignores the folder shown. "../b" typed in "/home/a" becomes "/home/b".
    const QString path = QDir::cleanPath(name.startsWith(u'/') ? name : QDir(folder).filePath(name));
    const QFileInfo info(path);
    if (info.isDir()) {
        target.kind = Target::Kind::folder;
        target.path = path;
        return target;
    }
    if (namesFolder) {
        target.message = info.exists() ? quoted(info.fileName()) + QStringLiteral(" is a file, not a folder.")
                                       : QStringLiteral("There is no folder ") + quoted(path)
                                             + QStringLiteral(". Make it with New Folder, or type a file name after it.");
        return target;
    }
    QString file = path;
    // With "md", "notes" becomes "notes.md" and "notes.txt" becomes "notes.txt.md", while
    // "Notes.MD" is left alone.
    if (!extension.isEmpty() && !info.fileName().toLower().endsWith(u'.' + extension.toLower()))
        file += u'.' + extension;
    const QFileInfo fileInfo(file);
    // Counted in UTF-8 bytes and with the extension added: 130 letters "é" take 260 bytes and are
    // refused.
    if (fileInfo.fileName().toUtf8().size() > 255) {
        target.message = QStringLiteral("The name is too long: a file name holds at most 255 bytes.");
        return target;
    }
    QString blocker;
    const QString parent = fileInfo.path();
    const QString existing = nearestExisting(parent, &blocker);
    if (!blocker.isEmpty()) {
        target.message = quoted(QFileInfo(blocker).fileName()) + QStringLiteral(" is a file, not a folder: nothing can be saved in it.");
        return target;
    }
    target.kind = Target::Kind::file;
    target.path = file;
    // With "/home/a" there but no "Reports" in it, "Reports/typed" has the parent
    // "/home/a/Reports" and the nearest folder "/home/a"; they differ, so the folder must be made.
    target.needsFolder = existing != parent;
    // exists() follows links and is false for a link to nothing, so the link itself is tested too.
    target.exists = fileInfo.exists() || fileInfo.isSymLink();
    if (fileInfo.isSymLink())
        target.linkTarget = fileInfo.symLinkTarget();
    return target;
}

// These role names must match the keys that listFolder() puts in its rows.
SavePanelModel::SavePanelModel(QObject* parent)
    : QObject(parent),
      m_entries({"path", "name", "isFolder", "isEnabled", "symbol"}, "path")
{
}

void SavePanelModel::start(const QUrl& proposedFile)
{
    const QFileInfo proposed(proposedFile.isLocalFile() ? proposedFile.toLocalFile() : proposedFile.path());
    m_chosenFile.clear();
    emit chosenFileChanged();
    // Cleared here as well because setName() returns early, clearing nothing, when the proposed
    // name equals the one already in the field.
    setReplaceQuestion(QString());
    setMessage(QString());
    m_fileName = proposed.fileName();
    setName(m_fileName);
    const QString asked = m_fileName.isEmpty() ? QString() : QStringLiteral("Save ") + m_fileName;
    if (asked != m_proposedMessage) {
        m_proposedMessage = asked;
        emit proposedMessageChanged();
    }
    const QString folder = proposed.path();
    goTo(!proposedFile.isEmpty() && QFileInfo(folder).isDir() ? proposed.absolutePath() : QDir::homePath());
}

void SavePanelModel::setFolderUrl(const QUrl& url)
{
    // Addresses that are not local files are ignored, and the folder shown stays.
    if (url.isLocalFile())
        goTo(url.toLocalFile());
}

void SavePanelModel::goTo(const QString& path)
{
    const QString cleaned = QDir::cleanPath(path);
    // A path that is no folder changes nothing, not even the open question.
    if (!QFileInfo(cleaned).isDir())
        return;
    // confirmReplace() resolves the name in the folder shown at that time, so a question kept
    // across a move could confirm a different file.
    setReplaceQuestion(QString());
    if (cleaned != m_folder) {
        m_folder = cleaned;
        emit folderChanged();
    }
    // Also runs when the folder is the same, which rereads its contents.
    list();
}

void SavePanelModel::goUp()
{
    if (canGoUp())
        goTo(QFileInfo(m_folder).path());
}

void SavePanelModel::goHome()
{
    goTo(QDir::homePath());
}

bool SavePanelModel::canGoUp() const
{
    return !m_folder.isEmpty() && m_folder != QLatin1String("/");
}

QVariantList SavePanelModel::crumbs() const
{
    QVariantList list;
    if (m_folder.isEmpty())
        return list;
    list.append(QVariantMap{{QStringLiteral("name"), QStringLiteral("/")}, {QStringLiteral("path"), QStringLiteral("/")}});
    QString path;
    // "/home/a" gives "/", then "home" with "/home", then "a" with "/home/a".
    for (const QString& part : m_folder.split(u'/', Qt::SkipEmptyParts)) {
        path += u'/' + part;
        list.append(QVariantMap{{QStringLiteral("name"), part}, {QStringLiteral("path"), path}});
    }
    return list;
}

void SavePanelModel::setName(const QString& name)
{
    // Setting the same text again leaves a standing message or question in place.
    if (name == m_name)
        return;
    m_name = name;
    emit nameChanged();
    // A new name is a new question: an old refusal or replace question no longer applies.
    setMessage(QString());
    setReplaceQuestion(QString());
}

void SavePanelModel::setExtension(const QString& extension)
{
    if (extension == m_extension)
        return;
    m_extension = extension;
    emit extensionChanged();
    // Which rows are enabled is worked out while listing, so a new extension needs a new listing.
    // Before a folder is shown there is nothing to list.
    if (!m_folder.isEmpty())
        list();
}

void SavePanelModel::choose(int row)
{
    const QVariantMap entry = m_entries.get(row);
    if (entry.isEmpty() || entry.value(QStringLiteral("isFolder")).toBool() || !entry.value(QStringLiteral("isEnabled")).toBool())
        return;
    // Remembered apart from the field's text, so that this name returns after a typed folder has
    // been opened.
    m_fileName = entry.value(QStringLiteral("name")).toString();
    setName(m_fileName);
}

bool SavePanelModel::open(int row)
{
    const QVariantMap entry = m_entries.get(row);
    if (entry.isEmpty())
        return false;
    if (entry.value(QStringLiteral("isFolder")).toBool()) {
        goTo(entry.value(QStringLiteral("path")).toString());
        return false;
    }
    if (!entry.value(QStringLiteral("isEnabled")).toBool())
        return false;
    // Must come before save(): a changed name clears the question that save() may then ask. As the
    // listed file normally exists, the usual result is that question and false.
    setName(entry.value(QStringLiteral("name")).toString());
    return save();
}

bool SavePanelModel::createFolder(const QString& typed)
{
    const QString name = Text::trimmed(typed);
    QString refusal;
    if (name.isEmpty())
        refusal = QStringLiteral("Type a name for the new folder.");
    else if (name.contains(u'/'))
        refusal = QStringLiteral("A folder name can't contain \u201C/\u201D.");
    else if (name == QLatin1String(".") || name == QLatin1String(".."))
        refusal = quoted(name) + QStringLiteral(" can't be the name of a folder.");
    else if (QFileInfo::exists(QDir(m_folder).filePath(name)))
        refusal = quoted(name) + QStringLiteral(" already exists in this folder.");
    // The name is a single path component by now, since a slash, "." and ".." were refused, so the
    // new folder lies directly in the one shown.
    if (refusal.isEmpty()) {
        std::error_code error;
        const QString path = QDir(m_folder).filePath(name);
        if (std::filesystem::create_directory(path.toStdString(), error) && !error) {
            setMessage(QString());
            goTo(path);
            return true;
        }
        refusal = QStringLiteral("Couldn't make the folder ") + quoted(name) + QStringLiteral(": ")
                  + QString::fromStdString(error.message());
    }
    setMessage(refusal);
    return false;
}

bool SavePanelModel::save()
{
    return saveTo(resolve(m_folder, m_name, m_extension), false);
}

bool SavePanelModel::confirmReplace()
{
    // Resolved afresh rather than kept from save(), so a change on disk since the question counts:
    // if a folder is now at that path, it opens.
    const Target target = resolve(m_folder, m_name, m_extension);
    setReplaceQuestion(QString());
    return saveTo(target, true);
}

void SavePanelModel::cancelReplace()
{
    setReplaceQuestion(QString());
}

bool SavePanelModel::saveTo(const Target& target, bool replaceConfirmed)
{
    switch (target.kind) {
    case Target::Kind::refused:
        setMessage(target.message);
        return false;
    case Target::Kind::folder:
        // A typed folder opens, and the field gets back the file name it proposed.
        goTo(target.path);
        setName(m_fileName);
        return false;
    case Target::Kind::file:
        break;
    }
    // Asked before any folder is made or the chosen file is set, so cancelling leaves the disk as
    // it was.
    if (target.exists && !replaceConfirmed) {
        const QString name = quoted(QFileInfo(target.path).fileName());
        if (target.linkTarget.isEmpty())
            setReplaceQuestion(name + QStringLiteral(" already exists. Do you want to replace it?"));
        else
            setReplaceQuestion(name + QStringLiteral(" already exists as a link to ") + quoted(target.linkTarget)
                               + QStringLiteral(". Replacing it replaces the link with the new file; the file the link "
                                                "points to is not changed. Do you want to replace it?"));
        return false;
    }
    if (target.needsFolder) {
        std::error_code error;
        const QString folder = QFileInfo(target.path).path();
        // Makes all missing levels. Only the error code is checked, because the return value is
        // also false when the folder has appeared in the meantime, which is no failure.
        std::filesystem::create_directories(folder.toStdString(), error);
        if (error) {
            setMessage(QStringLiteral("Nothing was saved: the folder ") + quoted(folder) + QStringLiteral(" couldn't be made (")
                       + QString::fromStdString(error.message()) + QStringLiteral(")."));
            return false;
        }
    }
    setMessage(QString());
    m_chosenFile = QUrl::fromLocalFile(target.path);
    // Emitted even when the address equals the previous one, so each successful save is announced.
    emit chosenFileChanged();
    return true;
}

void SavePanelModel::list()
{
    // Each listing takes a number. If folder A gets 1 and B gets 2, and A finishes last, 1 no
    // longer matches and A's rows are dropped instead of replacing B's.
    const quint64 generation = ++m_listGeneration;
    ++m_listing;
    if (m_listing == 1)
        emit entriesChanged();
    QPointer<SavePanelModel> self(this);
    // Copies for the worker, which must not read members that the main thread may change. The
    // continuation is given this object as context, so it runs in the object's thread and needs no
    // lock.
    const QString folder = m_folder;
    const QString extension = m_extension;
    // A folder on a slow or network disk must not hold the window.
    QtConcurrent::run(WorkerPool::shared(), [folder, extension] { return listFolder(folder, extension); })
        .then(this, [self, generation](const Listing& listing) {
            if (!self)
                return;
            // Counted down for outdated listings too; otherwise isListing() would stay true for
            // good.
            --self->m_listing;
            if (generation == self->m_listGeneration) {
                // The previous rows stay until this point. An unreadable folder arrives with no
                // rows, so the former folder's entries don't linger under its name.
                self->m_entries.resetRows(listing.rows);
                if (!listing.readable)
                    self->setMessage(QStringLiteral("The contents of ") + quoted(QFileInfo(listing.folder).fileName())
                                     + QStringLiteral(" can't be read."));
            }
            emit self->entriesChanged();
        });
}

void SavePanelModel::setMessage(const QString& message)
{
    if (message == m_message)
        return;
    m_message = message;
    emit messageChanged();
}

void SavePanelModel::setReplaceQuestion(const QString& question)
{
    // Callers clear the question without checking for one; the signal goes out only on a real
    // change.
    if (question == m_replaceQuestion)
        return;
    m_replaceQuestion = question;
    emit replaceQuestionChanged();
}

}  // namespace tanvo
