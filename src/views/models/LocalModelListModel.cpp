/*
 * Serves the on-device catalogue as list rows by joining pointers to catalogue entries, stored
 * on-disk flags and the present state of the runtime and the cloud client. Search and sort changes
 * replace the rows through `rebuild`, while runtime and cloud signals only announce new data for
 * rows that stay in place. `rowValue` takes the on-disk state from `m_downloaded`, which
 * `readDownloaded` must have filled, and asks the services for loaded, active and progress state
 * at each read. The services and the catalogue entries must outlive this object.
 */
#include "views/models/LocalModelListModel.h"

#include "ai/MLXService.h"
#include "ai/ModelStorageLocation.h"
#include "ai/ModelStorageService.h"
#include "ai/OpenRouterService.h"
#include "views/models/ModelRowText.h"

#include <algorithm>

namespace tanvo {

LocalModelListModel::LocalModelListModel(QObject* parent) : LocalModelListModel(ModelServices::shared(), 0, parent) {}

// A positive `physicalMemoryBytes` is used as given; zero or less makes the constructor read the
// machine's memory. `mlx` and `cloud` must not be null, while `location` may be, in which case
// folder changes are not followed.
LocalModelListModel::LocalModelListModel(ModelServices services, qint64 physicalMemoryBytes, QObject* parent)
    : QAbstractListModel(parent), m_services(services),
      m_physicalMemory(physicalMemoryBytes > 0 ? physicalMemoryBytes : ModelRowText::physicalMemoryBytes())
{
    connect(m_services.mlx, &MLXService::loadedModelIDChanged, this, &LocalModelListModel::runtimeChanged);
    connect(m_services.mlx, &MLXService::downloadingModelIDChanged, this, &LocalModelListModel::runtimeChanged);
    // Progress has a handler of its own because it touches three roles of one row; the other
    // runtime signals can change several rows at once.
    connect(m_services.mlx, &MLXService::downloadProgressChanged, this, &LocalModelListModel::progressChanged);
    connect(m_services.mlx, &MLXService::errorMessageChanged, this, &LocalModelListModel::runtimeChanged);
    connect(m_services.cloud, &OpenRouterService::defaultModelIDChanged, this, &LocalModelListModel::runtimeChanged);
    // Another models folder has other models on disk (a finished download and a delete are seen
    // through the runtime and the delete action).
    if (m_services.location)
        connect(m_services.location, &ModelStorageLocation::customDirectoryChanged, this, &LocalModelListModel::refresh);
    // The signals cover later changes only, so the flags and the rows are both filled once here.
    readDownloaded();
    rebuild();
}

int LocalModelListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QHash<int, QByteArray> LocalModelListModel::roleNames() const
{
    return {{modelIDRole, "modelID"},
            {nameRole, "name"},
            {sizeTextRole, "sizeText"},
            {isDownloadedRole, "isDownloaded"},
            {isLoadedRole, "isLoaded"},
            {isActiveRole, "isActive"},
            {isDownloadingRole, "isDownloading"},
            {progressFractionRole, "progressFraction"},
            {percentTextRole, "percentText"},
            {progressTextRole, "progressText"},
            {showsRecommendedRole, "showsRecommended"},
            {showsVisionRole, "showsVision"},
            {deleteHelpRole, "deleteHelp"},
            {deleteTitleRole, "deleteTitle"},
            {deleteMessageRole, "deleteMessage"},
            {identityRole, "identity"},
            {memoryWarningRole, "memoryWarning"},
            {failureTextRole, "failureText"}};
}

QVariant LocalModelListModel::data(const QModelIndex& index, int role) const
{
    // An index kept from before a search shortened the list can lie past the end; it gets an empty
    // value.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    return rowValue(*m_rows[index.row()], role);
}

// Shared by `data` and `value`, so both give the same answer for a role. Download figures belong
// to the one model being downloaded; for another row they are replaced by zeros before the texts
// are made.
QVariant LocalModelListModel::rowValue(const LMModel& model, int role) const
{
    const MLXService& mlx = *m_services.mlx;
    const bool isLoaded = mlx.loadedModelID() == model.id;
    const bool isDownloading = mlx.downloadingModelID() == model.id;
    const double fraction = isDownloading ? mlx.modelDownloadFraction() : 0.0;
    const qint64 completed = isDownloading ? mlx.modelDownloadCompletedUnits() : 0;
    const qint64 total = isDownloading ? mlx.modelDownloadTotalUnits() : 0;
    switch (role) {
    case modelIDRole:
        return model.id;
    case nameRole:
        return model.name;
    case sizeTextRole:
        return ModelRowText::sizeText(model);
    case isDownloadedRole:
        // An id without an entry reads as false, the default value of the hash.
        return m_downloaded.value(model.id);
    case isLoadedRole:
        return isLoaded;
    case isActiveRole:
        // Loaded alone is not enough, since a cloud default model takes precedence. With a model
        // loaded and a cloud default set, its row reports isLoaded true and isActive false;
        // emptying the default makes it active without another load.
        return m_services.cloud->defaultModelID().isEmpty() && isLoaded;
    case isDownloadingRole:
        return isDownloading;
    case progressFractionRole:
        return fraction;
    case percentTextRole:
        return ModelRowText::percentText(fraction);
    case progressTextRole:
        return ModelRowText::progressText(fraction, completed, total);
    case showsRecommendedRole:
        return ModelRowText::showsRecommendedBadge(model);
    case showsVisionRole:
        return ModelRowText::showsVisionBadge(model);
    case deleteHelpRole:
        return ModelRowText::deleteHelp(isLoaded);
    case deleteTitleRole:
        return ModelRowText::deleteTitle(model);
    case deleteMessageRole:
        return ModelRowText::deleteMessage(model);
    case identityRole:
        // Id "a" at tick 2 gives "a-2", and after one `refresh` "a-3", so a view keyed on this
        // value takes the row for a new one.
        return model.id + u'-' + QString::number(m_refreshTick);
    case memoryWarningRole:
        return ModelRowText::memoryWarning(model, m_physicalMemory);
    case failureTextRole:
        // The failure text is hidden while the same model is being downloaded again, so a row does
        // not show an old error beside new progress.
        return !isDownloading && mlx.failedModelID() == model.id ? mlx.errorMessageText() : QString();
    default:
        return {};
    }
}

QVariant LocalModelListModel::value(const QString& modelID, const QString& roleName) const
{
    // An unknown role name becomes -1, which `rowValue` answers with an empty value. Only the
    // shown rows are searched, so a model filtered out by the search text gives an empty value
    // too.
    const int role = roleNames().key(roleName.toUtf8(), -1);
    for (const LMModel* model : m_rows) {
        if (model->id == modelID)
            return rowValue(*model, role);
    }
    return {};
}

QStringList LocalModelListModel::modelIDs() const
{
    QStringList ids;
    for (const LMModel* model : m_rows)
        ids.append(model->id);
    return ids;
}

void LocalModelListModel::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    // Emitted before the rebuild: a directly connected handler still finds the rows of the
    // previous search.
    emit searchTextChanged();
    rebuild();
}

void LocalModelListModel::setSortBySize(bool value)
{
    if (value == m_sortBySize)
        return;
    m_sortBySize = value;
    emit sortBySizeChanged();
    rebuild();
}

int LocalModelListModel::downloadedCount() const
{
    // The hash holds an entry for each catalogue model, on disk or not, so the true values are
    // counted instead of taking its size.
    return int(std::count_if(m_downloaded.begin(), m_downloaded.end(), [](bool on) { return on; }));
}

// The signal compares counts, not flags: if one model vanished and another arrived between two
// reads, the count stays the same and nothing is emitted. Callers therefore have to announce the
// rows themselves, by a reset or by `dataChanged`.
void LocalModelListModel::readDownloaded()
{
    const int before = downloadedCount();
    m_downloaded.clear();
    for (const LMModel& model : MLXService::availableModels())
        m_downloaded.insert(model.id, m_services.mlx->isModelDownloaded(model));
    if (downloadedCount() != before)
        emit downloadedCountChanged();
}

// Keeps the addresses of catalogue entries, not copies, so `availableModels` has to hand out a
// list that stays in place for as long as the rows are used.
void LocalModelListModel::rebuild()
{
    QList<const LMModel*> rows;
    for (const LMModel& model : MLXService::availableModels()) {
        if (m_searchText.isEmpty() || model.name.contains(m_searchText, Qt::CaseInsensitive)
            || model.id.contains(m_searchText, Qt::CaseInsensitive))
            rows.append(&model);
    }
    // The stable sort leaves equal sizes in catalogue order: sizes 4, 2, 4 become 2, then the
    // first 4, then the second.
    if (m_sortBySize)
        std::stable_sort(rows.begin(), rows.end(), [](const LMModel* a, const LMModel* b) { return a->estimatedSize < b->estimatedSize; });
    const int before = int(m_rows.size());
    beginResetModel();
    m_rows = rows;
    endResetModel();
    if (before != m_rows.size())
        emit countChanged();
}

void LocalModelListModel::refresh()
{
    // The flags and the tick are updated before the reset, because views read the rows again as
    // soon as it ends.
    readDownloaded();
    ++m_refreshTick;
    emit refreshTickChanged();
    // A new identity for every row: rebuilt from scratch, with their own state reset.
    beginResetModel();
    // The rows and their order are unchanged, so there is no call to `rebuild` and no count
    // signal.
    endResetModel();
}

void LocalModelListModel::runtimeChanged()
{
    if (m_rows.isEmpty())
        return;
    // A load that ended may have brought new files (a finished download).
    if (!m_services.mlx->downloadingModelID())
        readDownloaded();
    // No roles are named, which means that any may have changed. When one model replaces another
    // in memory, both rows change, in their active state and delete help as well as in isLoaded.
    emit dataChanged(index(0), index(int(m_rows.size()) - 1));
}

// A downloading model that the search hides has no row, so the loop ends without a signal; its
// progress is read afresh once the row is shown again.
void LocalModelListModel::progressChanged()
{
    const QString id = m_services.mlx->downloadingModelIDText();
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row]->id == id) {
            const QModelIndex changed = index(row);
            emit dataChanged(changed, changed, {progressFractionRole, percentTextRole, progressTextRole});
            return;
        }
    }
}

}  // namespace tanvo
