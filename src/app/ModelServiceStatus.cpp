#include "app/ModelServiceStatus.h"

#include "ai/MLXService.h"
#include "platform/UserDefaults.h"

namespace tanvo {

ModelServiceStatus::ModelServiceStatus(MLXService& models, UserDefaults& defaults, QObject* parent)
    : LocalModelStatus(parent), m_models(models)
{
    QList<CatalogueEntry> catalogue;
    for (const LMModel& model : MLXService::availableModels())
        catalogue.append({model.id, model.name});
    setCatalogue(catalogue);
    // A model becomes available when it is loaded, when a download ends and when the settings
    // route generation to the cloud model.
    connect(&m_models, &MLXService::loadedModelIDChanged, this, &ModelServiceStatus::publish);
    connect(&m_models, &MLXService::downloadingModelIDChanged, this, &ModelServiceStatus::publish);
    connect(&m_models, &MLXService::isLoadingChanged, this, &ModelServiceStatus::publish);
    connect(&defaults, &UserDefaults::valueChanged, this, &ModelServiceStatus::publish);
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
}

}  // namespace tanvo
