#include "app/ModelServiceStatus.h"

#include "ai/MLXService.h"
#include "ai/ModelStorageLocation.h"
#include "ai/OpenRouterService.h"
#include "platform/UserDefaults.h"

namespace tanvo {

ModelServiceStatus::ModelServiceStatus(MLXService& models, OpenRouterService& cloud, UserDefaults& defaults, QObject* parent)
    : LocalModelStatus(parent), m_models(models)
{
    QList<CatalogueEntry> catalogue;
    for (const LMModel& model : MLXService::availableModels())
        catalogue.append({model.id, model.name});
    setCatalogue(catalogue);
    // A model becomes available when it is loaded, when a download ends, when the models folder
    // moves and when generation is routed to the cloud model (checking the model folders reads
    // the disk, so other settings changes do not).
    connect(&m_models, &MLXService::loadedModelIDChanged, this, &ModelServiceStatus::publish);
    connect(&m_models, &MLXService::downloadingModelIDChanged, this, &ModelServiceStatus::publish);
    connect(&m_models, &MLXService::isLoadingChanged, this, &ModelServiceStatus::publish);
    connect(&cloud, &OpenRouterService::isConfiguredChanged, this, &ModelServiceStatus::publish);
    connect(&cloud, &OpenRouterService::defaultModelIDChanged, this, &ModelServiceStatus::publish);
    connect(&cloud, &OpenRouterService::importedModelIDsChanged, this, &ModelServiceStatus::publish);
    connect(&defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == ModelStorageLocation::customPathKey)
            publish();
    });
    publish();
}

void ModelServiceStatus::unloadModel()
{
    m_models.unloadModel();
    publish();
}

void ModelServiceStatus::publish()
{
    setLoadedModelID(m_models.loadedModelID().value_or(QString()));
    setHasAvailableModel(m_models.hasAvailableModel());
    setCloudModelName(m_models.shouldRouteToOpenRouter() ? m_models.answeringModelName().value_or(QString()) : QString());
}

}  // namespace tanvo
