/*
 * Picks a downloaded catalogue model and has the service load it, but only when the service has no
 * other way to answer.
 */
#include "ai/ModelReadiness.h"

#include "ai/MLXService.h"
#include "platform/AppNotificationCenter.h"

namespace tanvo {

void ModelNeeded::openModelSettings()
{
    AppNotificationCenter::shared().post(QString::fromLatin1(AppNotificationCenter::macOpenModelSettings));
}

std::optional<LMModel> downloadedCatalogueModel(const MLXService& service, const QString& selectedModelID)
{
    const QList<LMModel>& catalogue = MLXService::availableModels();
    // Two passes, so that a downloaded selection wins over earlier entries: with A and C
    // downloaded out of A, B and C, selecting C gives C and selecting B gives A.
    for (const LMModel& entry : catalogue)
        if (entry.id == selectedModelID && service.isModelDownloaded(entry))
            return entry;
    for (const LMModel& entry : catalogue)
        if (service.isModelDownloaded(entry))
            return entry;
    return std::nullopt;
}

QCoro::Task<void> ensureModelReady(MLXService& service, QString selectedModelID, DomainError noModel)
{
    // Any loaded model will do, even one other than `selectedModelID`.
    if (service.shouldRouteToOpenRouter() || service.loadedModelID())
        co_return;
    const std::optional<LMModel> entry = downloadedCatalogueModel(service, selectedModelID);
    if (!entry)
        throw noModel;
    co_await service.load(*entry, false);
}

}  // namespace tanvo
