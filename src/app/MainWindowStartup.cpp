/*
 * A coroutine that passes a row of checks, each ending it with false, before awaiting a single
 * load, whose failure becomes a log line.
 */
#include "app/MainWindowStartup.h"

#include "ai/MLXService.h"
#include "ai/ModelCatalogue.h"
#include "platform/DomainError.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <exception>

namespace tanvo {

QCoro::Task<bool> autoLoadSelectedModel(MLXService& mlx, UserDefaults& defaults)
{
    const QString selected = defaults.stringValue(QStringLiteral("selectedModelID")).value_or(QString());
    if (selected.isEmpty())
        co_return false;
    const LMModel* model = catalogueModel(selected);
    if (!model || !mlx.isModelDownloaded(*model))
        co_return false;
    if (mlx.loadedModelID() == selected)
        co_return false;
    // Trying again by itself could end the process at every start, so the service reports the
    // model instead.
    if (mlx.interruptedLoadModelID() == selected) {
        mlx.reportInterruptedLoad(*model);
        co_return false;
    }
    QString failure;
    try {
        // The coroutine is suspended during the load and holds only references, so the service
        // must outlive the task.
        auto load = mlx.load(*model, false);
        co_await load;
        co_return true;
    } catch (const DomainError& error) {
        failure = error.description();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    Log::writeLine(QStringLiteral("MacApp: Failed to auto-load model: ") + failure);
    co_return false;
}

}  // namespace tanvo
