/*
 * Works out the badge, the dot and the unload button from LocalModelStatus at each read and stores
 * no copy, so forwarding stateChanged as changed is enough to refresh them.
 */
#include "app/ModelStatusViewModel.h"

#include "app/CaptureControl.h"

namespace tanvo {

ModelStatusViewModel::ModelStatusViewModel(QObject* parent) : ModelStatusViewModel(LocalModelStatus::shared(), parent) {}

ModelStatusViewModel::ModelStatusViewModel(LocalModelStatus& models, QObject* parent) : QObject(parent), m_models(models)
{
    connect(&m_models, &LocalModelStatus::stateChanged, this, &ModelStatusViewModel::changed);
}

std::optional<QString> ModelStatusViewModel::loadedModelDisplayName() const
{
    if (!m_models.cloudModelName().isEmpty())
        return m_models.cloudModelName();
    const QString loaded = m_models.loadedModelID();
    if (loaded.isEmpty())
        return std::nullopt;
    for (const auto& entry : m_models.catalogue()) {
        if (entry.id == loaded)
            return entry.name;
    }
    // An identifier that the catalogue lacks shows as "No model", not as the raw identifier.
    return std::nullopt;
}

bool ModelStatusViewModel::canUnload() const
{
    return m_models.hasAvailableModel();
}

QString ModelStatusViewModel::unloadTooltip() const
{
    return canUnload() ? QStringLiteral("Unload model from memory") : QStringLiteral("No loaded model to unload");
}

void ModelStatusViewModel::unload()
{
    // QML can invoke this whatever state the button shows, so the condition is tested again.
    if (canUnload())
        m_models.unloadModel();
}

}  // namespace tanvo
