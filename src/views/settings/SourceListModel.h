#pragma once

#include <QAbstractListModel>
#include <QQmlEngine>
#include <QStringList>

namespace tanvo {

class UserDefaults;

// A list of files and folders kept in one setting (a list of paths), as the settings show the
// calendar files ("calendarICSSources") and the address cards ("contactsVCardSources") the
// application reads: each entry with its name, path and whether it can be read, added through a
// file dialog and removed with its button. A path is stored once, absolute and cleaned.
class SourceListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool hasReadableSource READ hasReadableSource NOTIFY countChanged)

public:
    enum Role { pathRole = Qt::UserRole + 1, nameRole, isFolderRole, isReadableRole, detailRole };

    explicit SourceListModel(QObject* parent = nullptr);
    explicit SourceListModel(UserDefaults& defaults, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QString& key() const { return m_key; }
    void setKey(const QString& key);
    int count() const { return int(m_paths.size()); }
    bool hasReadableSource() const;
    QStringList paths() const { return m_paths; }

    // Adds files or folders (local file addresses or paths) that are not listed yet; true when
    // the list changed.
    Q_INVOKABLE bool add(const QVariantList& locations);
    Q_INVOKABLE void remove(int row);

signals:
    void keyChanged();
    void countChanged();
    // The setting was written.
    void sourcesChanged();

private:
    void reload();

    UserDefaults& m_defaults;
    QString m_key;
    QStringList m_paths;
};

}  // namespace tanvo
