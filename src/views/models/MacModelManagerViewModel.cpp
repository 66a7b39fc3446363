/*
 * Ties one search text, two visible lists and a set of row actions into the state of a single
 * view. A search change is passed to both visible lists, and their count changes come back out as
 * sectionsChanged. The header counts use the local list's downloaded count and a second cloud list
 * that is not given the search text, so they signal separately through countsChanged. Using or
 * removing a cloud model bypasses the lists and goes directly to the services.
 */
#include "views/models/MacModelManagerViewModel.h"

#include "ai/OpenRouterService.h"
#include "platform/UserDefaults.h"
#include "views/models/CloudModelListModel.h"
#include "views/models/LocalModelActions.h"
#include "views/models/LocalModelListModel.h"

namespace tanvo {

MacModelManagerViewModel::MacModelManagerViewModel(QObject* parent) : MacModelManagerViewModel(ModelServices::shared(), parent) {}

// The cloud pointer is dereferenced while the members are built, so it must not be null here. The
// lists and the actions object are children of this object and are deleted with it.
MacModelManagerViewModel::MacModelManagerViewModel(ModelServices services, QObject* parent)
    : QObject(parent), m_services(services), m_local(new LocalModelListModel(services, 0, this)),
      m_cloud(new CloudModelListModel(*services.cloud, this)), m_allCloud(new CloudModelListModel(*services.cloud, this)),
      m_actions(new LocalModelActions(services, this))
{
    m_actions->setSelection(LocalModelActions::Selection::afterLoad);
    // Deletion runs in m_actions, so the list is told here to refresh.
    connect(m_actions, &LocalModelActions::modelDeleted, m_local, &LocalModelListModel::refresh);
    connect(m_local, &LocalModelListModel::downloadedCountChanged, this, &MacModelManagerViewModel::countsChanged);
    connect(m_allCloud, &CloudModelListModel::countChanged, this, &MacModelManagerViewModel::countsChanged);
    connect(m_local, &LocalModelListModel::countChanged, this, &MacModelManagerViewModel::sectionsChanged);
    connect(m_cloud, &CloudModelListModel::countChanged, this, &MacModelManagerViewModel::sectionsChanged);
}

MacModelManagerViewModel::~MacModelManagerViewModel() = default;

void MacModelManagerViewModel::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    m_local->setSearchText(text);
    m_cloud->setSearchText(text);
    emit searchTextChanged();
}

QString MacModelManagerViewModel::headerSubtitle() const
{
    QStringList parts{QStringLiteral("%1 downloaded").arg(m_local->downloadedCount())};
    if (m_allCloud->count() > 0)
        parts.append(QStringLiteral("%1 OpenRouter").arg(m_allCloud->count()));
    return parts.join(QStringLiteral(" · "));
}

bool MacModelManagerViewModel::showsCloudSection() const
{
    return m_cloud->count() > 0;
}

bool MacModelManagerViewModel::showsLocalSection() const
{
    return m_local->count() > 0;
}

bool MacModelManagerViewModel::showsEmptyState() const
{
    // Both counts follow the search, so a search without a match also gives the empty state.
    return m_cloud->count() == 0 && m_local->count() == 0;
}

void MacModelManagerViewModel::useCloudModel(const QString& modelID)
{
    m_services.cloud->setDefaultModelID(modelID);
    m_services.defaults->setValue(LocalModelActions::selectedModelKey, cloudSelectionPrefix + modelID);
}

void MacModelManagerViewModel::removeCloudModel(const QString& modelID)
{
    m_services.cloud->removeImportedModel(modelID);
}

}  // namespace tanvo
