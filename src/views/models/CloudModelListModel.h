#pragma once

#include "ai/OpenRouterRecords.h"

#include <QAbstractListModel>
#include <QQmlEngine>

namespace tanvo {

class OpenRouterService;

// The cloud models the user imported, in the order of the fetched list, as the cloud rows and the
// settings' imported list show them. `searchText` keeps models whose display name, provider or
// id contains it (case-insensitive, not trimmed). Follows the cloud client.
class CloudModelListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        modelIDRole = Qt::UserRole + 1,
        displayNameRole,
        providerRole,
        contextTextRole,       // "200K context"
        contextShortTextRole,  // "128K ctx", empty without a context length
        priceLabelRole,
        supportsVisionRole,
        isActiveRole,
        removeTitleRole,
        defaultDetailRole,     // "openai - 128K context"
    };

    explicit CloudModelListModel(QObject* parent = nullptr);
    explicit CloudModelListModel(OpenRouterService& cloud, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QString& searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    int count() const { return int(m_rows.size()); }
    const QList<OpenRouterModel>& models() const { return m_rows; }

    static bool matches(const OpenRouterModel& model, const QString& searchText);

signals:
    void searchTextChanged();
    void countChanged();

private:
    void rebuild();

    OpenRouterService& m_cloud;
    QString m_searchText;
    QList<OpenRouterModel> m_rows;
};

}  // namespace tanvo
