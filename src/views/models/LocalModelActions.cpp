#include "views/models/LocalModelActions.h"

#include "ai/MLXService.h"
#include "ai/ModelCatalogue.h"
#include "ai/ModelStorageService.h"
#include "ai/OpenRouterService.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "views/models/TaskSupport.h"

#include <QPointer>

namespace tanvo {

namespace {

using Selection = LocalModelActions::Selection;

// The local model answers from now on: the cloud default model is emptied (written again when
// it is already empty).
void recordLocalChoice(const ModelServices& services, const QString& modelID, bool writeSelection)
{
    if (writeSelection)
        services.defaults->setValue(LocalModelActions::selectedModelKey, modelID);
    services.cloud->setDefaultModelID(QString());
}

// Holds only the services (which outlive every view), so it runs to its end after the view that
// started it is gone.
QCoro::Task<bool> runDownload(ModelServices services, LMModel model, Selection selection)
{
    QCoro::Task<std::shared_ptr<LoadedLocalModel>> loading = services.mlx->load(model, true);
    const std::optional<DomainError> failure = co_await failureOf(std::move(loading));
    if (failure) {
        if (selection == Selection::afterLoad)
            Log::writeLine(QStringLiteral("Download failed: ") + failure->description());
        else
            Log::writeLine(QStringLiteral("Download failed for ") + model.id + QStringLiteral(": ") + failure->description());
        co_return false;
    }
    if (selection == Selection::afterDownloadOrLoad)
        recordLocalChoice(services, model.id, true);
    co_return true;
}

QCoro::Task<bool> runLoad(ModelServices services, LMModel model, Selection selection)
{
    // The settings record the choice first: it stays even when the load fails.
    if (selection == Selection::afterDownloadOrLoad)
        services.defaults->setValue(LocalModelActions::selectedModelKey, model.id);
    QCoro::Task<std::shared_ptr<LoadedLocalModel>> loading = services.mlx->load(model, false);
    const std::optional<DomainError> failure = co_await failureOf(std::move(loading));
    if (failure) {
        Log::writeLine(QStringLiteral("❌ Load failed for ") + model.id + QStringLiteral(": DomainError — ") + failure->description());
        co_return false;
    }
    recordLocalChoice(services, model.id, selection == Selection::afterLoad);
    co_return true;
}

// Runs `task` and tells `actions` (while it lives) how it ended.
QCoro::Task<void> reporting(QPointer<LocalModelActions> actions, QString modelID, QCoro::Task<bool> task)
{
    const bool loaded = co_await std::move(task);
    if (actions)
        emit actions->finished(modelID, loaded);
}

}  // namespace

LocalModelActions::LocalModelActions(QObject* parent) : LocalModelActions(ModelServices::shared(), parent) {}

LocalModelActions::LocalModelActions(ModelServices services, QObject* parent) : QObject(parent), m_services(services) {}

void LocalModelActions::setSelection(Selection selection)
{
    if (selection == m_selection)
        return;
    m_selection = selection;
    emit selectionChanged();
}

QCoro::Task<bool> LocalModelActions::download(QString modelID)
{
    const LMModel* model = catalogueModel(modelID);
    if (!model)
        return []() -> QCoro::Task<bool> { co_return false; }();
    return runDownload(m_services, *model, m_selection);
}

QCoro::Task<bool> LocalModelActions::load(QString modelID)
{
    const LMModel* model = catalogueModel(modelID);
    if (!model)
        return []() -> QCoro::Task<bool> { co_return false; }();
    return runLoad(m_services, *model, m_selection);
}

void LocalModelActions::startDownload(const QString& modelID)
{
    // Not kept: the task runs on by itself once its handle is gone.
    QCoro::Task<void> running = reporting(this, modelID, download(modelID));
}

void LocalModelActions::startLoad(const QString& modelID)
{
    QCoro::Task<void> running = reporting(this, modelID, load(modelID));
}

void LocalModelActions::cancel()
{
    m_services.mlx->cancelLoad();
}

bool LocalModelActions::deleteModel(const QString& modelID)
{
    const LMModel* model = catalogueModel(modelID);
    if (!model)
        return false;
    const bool deleted = m_services.storage->deleteModel(*model);
    emit modelDeleted(modelID);
    return deleted;
}

}  // namespace tanvo
