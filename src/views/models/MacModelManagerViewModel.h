#pragma once

#include "views/models/CloudModelListModel.h"
#include "views/models/LocalModelActions.h"
#include "views/models/LocalModelListModel.h"
#include "views/models/ModelServices.h"

#include <QObject>
#include <QQmlEngine>

namespace tanvo {


// The model manager sheet: the imported cloud models above the on-device catalogue, one search
// over both, the counts under the title, and the choice of the model in use. Choosing a cloud
// model makes it the cloud client's default and records "openrouter:" and its id; loading an
// on-device model records its id and empties the cloud default; a finished download records
// nothing.
class MacModelManagerViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString headerSubtitle READ headerSubtitle NOTIFY countsChanged)
    Q_PROPERTY(bool showsCloudSection READ showsCloudSection NOTIFY sectionsChanged)
    Q_PROPERTY(bool showsLocalSection READ showsLocalSection NOTIFY sectionsChanged)
    Q_PROPERTY(bool showsEmptyState READ showsEmptyState NOTIFY sectionsChanged)
    Q_PROPERTY(tanvo::LocalModelListModel* localModels READ localModels CONSTANT)
    Q_PROPERTY(tanvo::CloudModelListModel* cloudModels READ cloudModels CONSTANT)
    Q_PROPERTY(tanvo::LocalModelActions* actions READ actions CONSTANT)

public:
    static inline const QString cloudSelectionPrefix = QStringLiteral("openrouter:");

    explicit MacModelManagerViewModel(QObject* parent = nullptr);
    explicit MacModelManagerViewModel(ModelServices services, QObject* parent = nullptr);
    ~MacModelManagerViewModel() override;

    const QString& searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    // "2 downloaded", "2 downloaded · 3 OpenRouter" (the search changes neither count).
    QString headerSubtitle() const;
    bool showsCloudSection() const;
    bool showsLocalSection() const;
    bool showsEmptyState() const;

    LocalModelListModel* localModels() const { return m_local; }
    CloudModelListModel* cloudModels() const { return m_cloud; }
    // The on-device rows' download, load and delete (the choice is recorded after a load).
    LocalModelActions* actions() const { return m_actions; }

    // The cloud row's "Use": the cloud default, then "selectedModelID" = "openrouter:" + id.
    Q_INVOKABLE void useCloudModel(const QString& modelID);
    // The cloud row's confirmed removal; the cloud client moves its default on, the recorded
    // choice stays.
    Q_INVOKABLE void removeCloudModel(const QString& modelID);

signals:
    void searchTextChanged();
    void countsChanged();
    void sectionsChanged();

private:
    ModelServices m_services;
    QString m_searchText;
    LocalModelListModel* m_local;
    CloudModelListModel* m_cloud;
    CloudModelListModel* m_allCloud;  // unfiltered, for the count
    LocalModelActions* m_actions;
};

}  // namespace tanvo
