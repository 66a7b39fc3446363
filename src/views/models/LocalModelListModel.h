#pragma once

#include "views/models/ModelServices.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QQmlEngine>

namespace tanvo {

struct LMModel;

// The rows of the on-device catalogue as the model rows show them: each entry's badges, size,
// whether it is on disk, loaded or in use, the running download's progress and why the last one
// failed. Follows the model
// runtime and the cloud client (a download's progress updates only its row); whether a model is
// on disk is read again on `refresh` (after a delete or a change of the models folder), which
// also gives every row a new identity, so rows drop their own state.
//
// `searchText` keeps entries whose name or id contains it (case-insensitive, not trimmed);
// `sortBySize` lists them smallest first (stable), else in catalogue order.
class LocalModelListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool sortBySize READ sortBySize WRITE setSortBySize NOTIFY sortBySizeChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int downloadedCount READ downloadedCount NOTIFY downloadedCountChanged)
    Q_PROPERTY(int refreshTick READ refreshTick NOTIFY refreshTickChanged)

public:
    enum Role {
        modelIDRole = Qt::UserRole + 1,
        nameRole,
        sizeTextRole,
        isDownloadedRole,
        isLoadedRole,
        isActiveRole,
        isDownloadingRole,
        progressFractionRole,
        percentTextRole,
        progressTextRole,
        showsRecommendedRole,
        showsVisionRole,
        deleteHelpRole,
        deleteTitleRole,
        deleteMessageRole,
        identityRole,
        memoryWarningRole,
        // Why the model's last download or load failed (a full disk, a refused file), shown on
        // its row until another load starts; empty otherwise.
        failureTextRole,
    };

    explicit LocalModelListModel(QObject* parent = nullptr);
    // `physicalMemoryBytes`: the machine's memory for the memory warnings (0: read it).
    explicit LocalModelListModel(ModelServices services, qint64 physicalMemoryBytes = 0, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QString& searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    bool sortBySize() const { return m_sortBySize; }
    void setSortBySize(bool value);
    int count() const { return int(m_rows.size()); }
    // Catalogue entries on disk, of the whole catalogue (the search plays no part).
    int downloadedCount() const;
    int refreshTick() const { return m_refreshTick; }

    // The ids of the shown rows, in order.
    QStringList modelIDs() const;
    // A row's value by id and role name, for tests and the onboarding.
    Q_INVOKABLE QVariant value(const QString& modelID, const QString& roleName) const;
    // Reads which models are on disk again and rebuilds every row.
    Q_INVOKABLE void refresh();

signals:
    void searchTextChanged();
    void sortBySizeChanged();
    void countChanged();
    void downloadedCountChanged();
    void refreshTickChanged();

private:
    void rebuild();
    void readDownloaded();
    void runtimeChanged();
    void progressChanged();
    QVariant rowValue(const LMModel& model, int role) const;

    ModelServices m_services;
    qint64 m_physicalMemory = 0;
    QString m_searchText;
    bool m_sortBySize = false;
    int m_refreshTick = 0;
    QList<const LMModel*> m_rows;
    QHash<QString, bool> m_downloaded;
};

}  // namespace tanvo
