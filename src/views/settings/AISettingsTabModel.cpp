/*
 * Supplies the AI models settings page with texts, flags and commands. Most getters ask the
 * services afresh on each read, so the constructor's connections, which turn service signals into
 * this object's own notify signals, are what keep the page current. Both ways of changing the
 * models folder pass canChangeStorage() and then share one coroutine, which raises a busy flag,
 * awaits the move, records the outcome and lowers the flag. Edits of the response length from the
 * field, the slider and the reset all end in setMaxGenerationTokens(), the one place that writes
 * the setting.
 */
#include "views/settings/AISettingsTabModel.h"

#include "ai/MLXService.h"
#include "ai/ModelStorageLocation.h"
#include "ai/ModelStorageService.h"
#include "ai/OpenRouterService.h"
#include "platform/UserDefaults.h"
#include "views/models/LocalModelActions.h"
#include "views/models/LocalModelListModel.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QUrl>

#include <cmath>

namespace tanvo {

namespace {

// Each preset is a multiple of 256 inside the slider's range, so the slider can land on every one
// of them.
constexpr int tokenPresets[] = {512, 1024, 2048, 4096, 8192, 16384, 32768};

// Makes two spellings of a folder comparable: "/data/models/" and "/data/x/../models" both become
// "/data/models". This works on the text alone, so a symbolic link and its target still count as
// different folders.
QString cleanPath(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

}  // namespace

AISettingsTabModel::AISettingsTabModel(QObject* parent) : AISettingsTabModel(ModelServices::shared(), 0, parent) {}

// `services.defaults` is dereferenced for the base class before the body runs, so it must not be
// null. The two child models have this object as parent and are deleted with it.
AISettingsTabModel::AISettingsTabModel(ModelServices services, qint64 physicalMemoryBytes, QObject* parent)
    : SettingsTabModel(*services.defaults, parent), m_services(services),
      m_models(new LocalModelListModel(services, physicalMemoryBytes, this)), m_actions(new LocalModelActions(services, this))
{
    m_models->setSortBySize(true);
    m_actions->setSelection(LocalModelActions::Selection::afterDownloadOrLoad);
    // A deleted model must leave the list; the actions object does not know the list, so the two
    // are joined here.
    connect(m_actions, &LocalModelActions::modelDeleted, m_models, &LocalModelListModel::refresh);
    watch(QStringLiteral("maxGenerationTokens"), [this] { emit maxGenerationTokensChanged(); });
    // The braces deduce a single element type, so a signal added to this list must have the same
    // signature as the others.
    for (auto signal : {&OpenRouterService::defaultModelIDChanged, &OpenRouterService::importedModelIDsChanged,
                        &OpenRouterService::availableModelsChanged})
        connect(m_services.cloud, signal, this, &AISettingsTabModel::activeModelChanged);
    connect(m_services.mlx, &MLXService::loadedModelIDChanged, this, &AISettingsTabModel::activeModelChanged);
    // A load or download that starts or ends changes whether the folder may change.
    connect(m_services.mlx, &MLXService::downloadingModelIDChanged, this, &AISettingsTabModel::storageChanged);
    connect(m_services.mlx, &MLXService::isLoadingChanged, this, &AISettingsTabModel::storageChanged);
    connect(m_services.location, &ModelStorageLocation::customDirectoryChanged, this, &AISettingsTabModel::storageChanged);
}

QString AISettingsTabModel::activeModelName() const
{
    return m_services.mlx->answeringModelName().value_or(QString());
}

QString AISettingsTabModel::activeModelIcon() const
{
    return m_services.mlx->shouldRouteToOpenRouter() ? QStringLiteral("cloud.fill") : QStringLiteral("cpu");
}

// Active means a non-empty name: with no answering model activeModelName() turns the missing value
// into an empty string, and the page shows the hint to pick one.
QString AISettingsTabModel::activeModelDetail() const
{
    return hasActiveModel() ? QStringLiteral("Ready for chat and AI features") : QStringLiteral("Pick a model below to get started");
}

QString AISettingsTabModel::storagePath() const
{
    return m_services.location->currentDirectory();
}

bool AISettingsTabModel::isUsingCustomDirectory() const
{
    return m_services.location->isUsingCustomDirectory();
}

QString AISettingsTabModel::storageSymbol() const
{
    return isUsingCustomDirectory() ? QStringLiteral("externaldrive.fill") : QStringLiteral("folder.fill");
}

QString AISettingsTabModel::storageKindText() const
{
    return isUsingCustomDirectory() ? QStringLiteral("Custom location") : QStringLiteral("Default location");
}

// The size is asked for at every read and not kept here, so each storageChanged can cost a new
// measurement.
QString AISettingsTabModel::spaceUsedText() const
{
    return formattedFileSize(ModelStorageLocation::directorySize(storagePath())) + QStringLiteral(" used");
}

bool AISettingsTabModel::canChangeStorage() const
{
    return !m_isMigratingStorage && !m_services.mlx->isLoading() && !m_services.mlx->downloadingModelID();
}

// Records the result without emitting anything: the new tick and messages reach the page through
// the storageChanged that runStorageChange() sends afterwards. The list is refreshed whatever the
// outcome.
void AISettingsTabModel::applyMigrationOutcome(int kind, int itemCount, qint64 bytes, const QString& error)
{
    using Kind = ModelStorageLocation::MigrationOutcome::Kind;
    ++m_refreshTick;
    switch (Kind(kind)) {
    case Kind::migrated:
        // The first arg() fills %1, then the two-argument form fills %2 and %3 in one pass. One
        // item gives "Moved 1 model (…).", three give "Moved 3 models (…).".
        m_storageStatusMessage = QStringLiteral("Moved %1 model%2 (%3).").arg(itemCount).arg(itemCount == 1 ? QString() : QStringLiteral("s"),
                                                                                         formattedFileSize(bytes));
        break;
    case Kind::failed:
        m_storageStatusMessage.clear();
        m_storageErrorMessage = error;
        break;
    case Kind::nothingToMigrate:
        m_storageStatusMessage = QStringLiteral("Storage location updated. No files needed moving.");
        break;
    }
    m_models->refresh();
}

// `folder` is taken by value so that the coroutine frame owns the string while the move is
// awaited; a reference could outlive the caller's copy.
QCoro::Task<void> AISettingsTabModel::runStorageChange(std::optional<QString> folder)
{
    // Set before the first suspension, so a second request made during the move already finds
    // canChangeStorage() false.
    m_isMigratingStorage = true;
    emit storageChanged();
    // The settings page can be destroyed while the files move. After the await no member may be
    // touched until this pointer has been tested.
    QPointer<AISettingsTabModel> self(this);
    ModelStorageLocation* location = m_services.location;
    QCoro::Task<ModelStorageLocation::MigrationOutcome> moving =
        folder ? location->changeDirectory(*folder, true) : location->resetToDefaultDirectory(true);
    const ModelStorageLocation::MigrationOutcome outcome = co_await moving;
    if (!self)
        co_return;
    applyMigrationOutcome(int(outcome.kind), outcome.itemCount, outcome.bytes, outcome.error);
    // Lowered before the signal, so that bindings reading canChangeStorage() in response see the
    // finished state.
    m_isMigratingStorage = false;
    emit storageChanged();
}

// A plain function, not a coroutine: a refused request gets a task that is already complete, so
// callers can await either result alike. The empty test comes before the path comparison.
QCoro::Task<void> AISettingsTabModel::changeStorageLocation(QString folder)
{
    if (!canChangeStorage() || folder.isEmpty() || cleanPath(folder) == cleanPath(storagePath()))
        return []() -> QCoro::Task<void> { co_return; }();
    return runStorageChange(folder);
}

QCoro::Task<void> AISettingsTabModel::resetStorageLocation()
{
    if (!canChangeStorage())
        return []() -> QCoro::Task<void> { co_return; }();
    return runStorageChange(std::nullopt);
}

void AISettingsTabModel::chooseStorageLocation(const QVariant& location)
{
    const QUrl url = location.toUrl();
    const QString path = url.isLocalFile() ? url.toLocalFile() : location.toString();
    // The task object ends with this function, but the coroutine runs on by itself; the result is
    // reported through storageChanged.
    QCoro::Task<void> running = changeStorageLocation(path);
}

void AISettingsTabModel::startResetStorageLocation()
{
    QCoro::Task<void> running = resetStorageLocation();
}

void AISettingsTabModel::showStorageInFileManager()
{
    // Comes first so that there is a folder for the file manager to open.
    m_services.location->ensureDirectoryExists();
    QDesktopServices::openUrl(QUrl::fromLocalFile(storagePath()));
}

void AISettingsTabModel::dismissStorageError()
{
    // Without an error there is nothing to announce, and a needless storageChanged would make the
    // page read the folder size again.
    if (m_storageErrorMessage.isEmpty())
        return;
    m_storageErrorMessage.clear();
    emit storageChanged();
}

QUrl AISettingsTabModel::storageFolderAddress() const
{
    return QUrl::fromLocalFile(storagePath());
}

void AISettingsTabModel::setMaxGenerationTokens(int tokens)
{
    writeSetting(QStringLiteral("maxGenerationTokens"), qint64(std::clamp(tokens, fieldMinimum, fieldMaximum)));
}

// The field allows up to 131,072 but the slider ends at 65,536, so a larger setting shows the
// slider at its end while the stored value stays as it is.
double AISettingsTabModel::sliderValue() const
{
    return double(std::min(maxGenerationTokens(), sliderMaximum));
}

QString AISettingsTabModel::tokensText() const
{
    return QLocale().toString(maxGenerationTokens());
}

void AISettingsTabModel::setTokensText(const QString& text)
{
    bool ok = false;
    const qint64 value = QLocale().toLongLong(text.trimmed(), &ok);
    // Clamping in 64 bits first keeps the narrowing to int from wrapping. One past each limit is
    // enough, as setMaxGenerationTokens() clamps again: 5,000,000,000 becomes 131,073 here and
    // 131,072 when stored.
    if (ok)
        setMaxGenerationTokens(int(std::clamp<qint64>(value, fieldMinimum - 1, qint64(fieldMaximum) + 1)));
}

void AISettingsTabModel::setSliderValue(double value)
{
    // The slider moves in steps of 256 between 256 and 65,536.
    const double stepped = std::round(value / 256.0) * 256.0;
    // Rounding alone can leave the range: 100 rounds to 0 and is raised to 256. Within it, 1000 /
    // 256 is about 3.9, which rounds to 4 and gives 1024.
    setMaxGenerationTokens(int(std::clamp(stepped, double(sliderMinimum), double(sliderMaximum))));
}

// Selection needs an exact match, so a typed value such as 3000 leaves all presets unselected.
QVariantList AISettingsTabModel::presets() const
{
    QVariantList list;
    const int current = maxGenerationTokens();
    for (int value : tokenPresets)
        list.append(QVariantMap{{QStringLiteral("value"), value},
                                {QStringLiteral("label"), formatTokenCount(value)},
                                {QStringLiteral("isSelected"), value == current}});
    return list;
}

// K means 1024 here: 1536 gives 1.5 and "1.5K", 16384 gives exactly 16 and "16K" without a
// decimal.
QString AISettingsTabModel::formatTokenCount(qint64 count)
{
    if (count < 1024)
        return QString::number(count);
    const double k = double(count) / 1024.0;
    if (std::floor(k) == k)
        return QString::number(qint64(k)) + u'K';
    return QString::asprintf("%.1fK", k);
}

}  // namespace tanvo
