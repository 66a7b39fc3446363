/*
 * Shows a list of paths held in one setting as rows and writes changes back to that setting. The
 * setting is the source: add and remove edit a copy, store it and call reload, which is the one
 * place that replaces the rows. The store's change signal leads to the same reload, so edits made
 * elsewhere show up too. File state is read from disk whenever a row is asked for and is not
 * cached.
 */
#include "views/settings/SourceListModel.h"

#include "platform/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace tanvo {

SourceListModel::SourceListModel(QObject* parent) : SourceListModel(UserDefaults::standard(), parent) {}

SourceListModel::SourceListModel(UserDefaults& defaults, QObject* parent) : QAbstractListModel(parent), m_defaults(defaults)
{
    connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString& changed) {
        if (changed == m_key)
            reload();
    });
}

void SourceListModel::setKey(const QString& key)
{
    if (key == m_key)
        return;
    m_key = key;
    emit keyChanged();
    reload();
}

void SourceListModel::reload()
{
    // Without a key the list is empty, and add and remove do nothing.
    const QStringList paths = m_key.isEmpty() ? QStringList() : m_defaults.stringListValue(m_key);
    // After add or remove, the store's signal may already have brought the new list in; this check
    // keeps a second reload from resetting the views again.
    if (paths == m_paths)
        return;
    const int before = count();
    beginResetModel();
    m_paths = paths;
    endResetModel();
    if (before != count())
        emit countChanged();
}

bool SourceListModel::hasReadableSource() const
{
    return std::any_of(m_paths.begin(), m_paths.end(), [](const QString& path) { return QFileInfo(path).isReadable(); });
}

bool SourceListModel::add(const QVariantList& locations)
{
    QStringList paths = m_paths;
    for (const QVariant& location : locations) {
        const QUrl url = location.toUrl();
        QString path = url.isLocalFile() ? url.toLocalFile() : location.toString();
        // Drops empty entries and addresses with a scheme other than a local file, such as https.
        // A plain path has no scheme and passes.
        if (path.isEmpty() || (url.isValid() && !url.scheme().isEmpty() && !url.isLocalFile()))
            continue;
        // Brings different spellings to one form before the duplicate check: "/data/cal/../a.ics"
        // becomes "/data/a.ics". Since the check runs on the growing copy, repeats within one call
        // are caught too.
        path = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        if (!paths.contains(path))
            paths.append(path);
    }
    if (paths == m_paths || m_key.isEmpty())
        return false;
    m_defaults.setValue(m_key, paths);
    reload();
    emit sourcesChanged();
    return true;
}

void SourceListModel::remove(int row)
{
    if (row < 0 || row >= m_paths.size() || m_key.isEmpty())
        return;
    QStringList paths = m_paths;
    paths.removeAt(row);
    // Removing the last entry deletes the setting instead of storing an empty list.
    if (paths.isEmpty())
        m_defaults.remove(m_key);
    else
        m_defaults.setValue(m_key, paths);
    reload();
    emit sourcesChanged();
}

int SourceListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_paths.size());
}

QHash<int, QByteArray> SourceListModel::roleNames() const
{
    return {{pathRole, "path"}, {nameRole, "name"}, {isFolderRole, "isFolder"}, {isReadableRole, "isReadable"}, {detailRole, "detail"}};
}

QVariant SourceListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_paths.size())
        return {};
    const QString& path = m_paths[index.row()];
    const QFileInfo info(path);
    switch (role) {
    case pathRole:
        return path;
    case nameRole:
        // The root folder "/" has no file name, so its path stands in.
        return info.fileName().isEmpty() ? path : info.fileName();
    case isFolderRole:
        return info.isDir();
    case isReadableRole:
        return info.isReadable();
    case detailRole:
        // Existence is tested first because a missing file is also unreadable and would otherwise
        // get the wrong message.
        if (!info.exists())
            return QStringLiteral("Not found: ") + path;
        if (!info.isReadable())
            return QStringLiteral("Can't be read: ") + path;
        return path;
    default:
        return {};
    }
}

}  // namespace tanvo
