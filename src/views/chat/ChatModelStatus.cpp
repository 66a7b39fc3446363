/*
 * Folds the change signals of MLXService and OpenRouterService into one changed() signal and
 * forwards both queries to MLXService at call time, so no answer is cached here and a listener
 * asks again after each signal.
 */
#include "views/chat/ChatModelStatus.h"

#include "ai/MLXService.h"
#include "ai/OpenRouterService.h"

namespace tanvo {

ChatModelStatus::ChatModelStatus(MLXService& mlx, OpenRouterService& cloud, QObject* parent)
    : QObject(parent), m_mlx(mlx), m_cloud(cloud)
{
    // The braced list deduces one element type, so its signals must share a signature.
    for (auto signal : {&MLXService::loadedModelIDChanged, &MLXService::downloadingModelIDChanged, &MLXService::isLoadingChanged})
        connect(&m_mlx, signal, this, &ChatModelStatus::changed);
    for (auto signal : {&OpenRouterService::defaultModelIDChanged, &OpenRouterService::importedModelIDsChanged,
                        &OpenRouterService::availableModelsChanged, &OpenRouterService::isConfiguredChanged})
        connect(&m_cloud, signal, this, &ChatModelStatus::changed);
}

std::optional<QString> ChatModelStatus::activeModelName() const
{
    return m_mlx.answeringModelName();
}

bool ChatModelStatus::hasAvailableModel() const
{
    return m_mlx.hasAvailableModel();
}

}  // namespace tanvo
