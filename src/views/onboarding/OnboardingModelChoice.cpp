/*
 * Filters and sorts the catalogue once, then serves it as rows whose changing parts come from the
 * model service and from a few fields here. Two kinds of choice are kept apart: m_selectedModelID
 * is only the highlight, while the shared m_latestChoice names the model last tapped and decides
 * whether a waiting load may still start and be stored. select() sets both and starts
 * loadChosenModel(), a coroutine that holds its own copies and so needs no live row model. Service
 * signals come back through downloadingModelChanged() and progressChanged(), failures through
 * setError(), and each ends in dataChanged for the rows and roles concerned.
 */
#include "views/onboarding/OnboardingModelChoice.h"

#include "ai/MLXService.h"
#include "ai/ModelReadiness.h"
#include "ai/ModelStorageService.h"
#include "platform/DomainError.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "views/models/ModelRowText.h"

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <cmath>
#include <exception>

namespace tanvo {

namespace {

// Why a load failed, or nothing when it ended well (no co_await inside a try block of the
// caller, where g++ 12 mishandles the frame's locals).
QCoro::Task<std::optional<QString>> loadFailure(QPointer<MLXService> mlx, LMModel model, bool allowDownload)
{
    // Both catch branches only fill the reason, so the fallbacks below serve either kind of
    // exception.
    QString reason;
    try {
        auto loading = mlx->load(model, allowDownload);
        co_await loading;
        co_return std::nullopt;
    } catch (const DomainError& error) {
        reason = error.description();
    } catch (const std::exception& error) {
        reason = QString::fromUtf8(error.what());
    }
    // An exception without text falls back to the service's own error message, and then to
    // "unknown error", so a failure never reaches the row without a reason.
    if (reason.isEmpty() && mlx)
        reason = mlx->errorMessageText();
    co_return reason.isEmpty() ? QStringLiteral("unknown error") : reason;
}

// Runs in three stages: wait for the service to be idle, load, then store the choice. The
// arguments are taken by value because the coroutine goes on after select() has returned;
// latestChoice is a shared pointer, so later taps are seen here.
QCoro::Task<void> loadChosenModel(QPointer<MLXService> mlx, QPointer<UserDefaults> defaults, LMModel model,
                                  bool wasDownloaded, std::shared_ptr<QString> latestChoice,
                                  std::function<void(const QString&)> reportFailure)
{
    // A loop, because another load may have started by the time this one wakes. The one-second
    // limit makes it test both conditions again even when no signal arrives.
    while (mlx && mlx->isLoading()) {
        // The running load (of another choice, or of the main view) ends first.
        auto loadEnded = qCoro(mlx.data(), &MLXService::isLoadingChanged, std::chrono::seconds(1));
        co_await loadEnded;
    }
    // With A loading, a tap on B and then on C leaves B waiting; when B wakes, the latest choice
    // is C, so B ends here without loading.
    if (!mlx || *latestChoice != model.id)
        co_return;
    // Downloading is allowed only if the model was not on disk when it was tapped.
    auto loading = loadFailure(mlx, model, !wasDownloaded);
    const std::optional<QString> failure = co_await loading;
    // A failure is reported to its own row even if another model has been tapped since; only the
    // stored setting depends on the latest choice.
    if (failure) {
        Log::writeLine(QStringLiteral("🧭 Onboarding: model ") + model.id + QStringLiteral(" failed: ") + *failure);
        reportFailure(*failure);
        co_return;
    }
    // Tested again, since a later tap may have come while this model was loading; the settings
    // object may be gone by then too.
    if (defaults && *latestChoice == model.id)
        defaults->setValue(QString::fromLatin1(OnboardingModelChoice::selectedModelKey), model.id);
}

}  // namespace

OnboardingModelChoice::OnboardingModelChoice(MLXService& mlx, UserDefaults& defaults, const QList<LMModel>& catalogue,
                                             QObject* parent)
    : QAbstractListModel(parent), m_mlx(&mlx), m_defaults(&defaults), m_models(recommendedOnboardingModels(catalogue))
{
    // A download may already be running when the step is built, and its change signal has passed,
    // so the current ID is read once here.
    m_downloadingModelID = mlx.downloadingModelIDText();
    connect(&mlx, &MLXService::downloadingModelIDChanged, this, &OnboardingModelChoice::downloadingModelChanged);
    connect(&mlx, &MLXService::downloadProgressChanged, this, &OnboardingModelChoice::progressChanged);
}

QList<LMModel> OnboardingModelChoice::recommendedOnboardingModels(const QList<LMModel>& catalogue)
{
    QList<LMModel> offered;
    for (const LMModel& model : catalogue) {
        if (model.id.contains(QStringLiteral("qwen3.5")) || model.id.contains(QStringLiteral("gemma4")))
            offered.append(model);
    }
    // Recommended models come first whatever their size: a recommended 4 GB, a plain 2 GB and a
    // recommended 3 GB end as 3, 4, 2. The stable sort keeps catalogue order for equal entries.
    std::stable_sort(offered.begin(), offered.end(), [](const LMModel& a, const LMModel& b) {
        const bool aRecommended = showsRecommendedBadge(a);
        const bool bRecommended = showsRecommendedBadge(b);
        if (aRecommended != bRecommended)
            return aRecommended;
        return a.estimatedSize < b.estimatedSize;
    });
    return offered;
}

QString OnboardingModelChoice::progressText(double fraction, qint64 completedUnits, qint64 totalUnits)
{
    return ModelRowText::progressText(fraction, completedUnits, totalUnits);
}

QString OnboardingModelChoice::percentText(double fraction)
{
    // Rows are given fractions from 0 to 1; anything else shows as its nearest end.
    const double percent = std::isfinite(fraction) ? std::clamp(fraction * 100.0, 0.0, 100.0) : 0.0;
    // Rounded to a whole number: 0.456 gives 45.6 and shows "46%", 1.2 is held to "100%", and a
    // fraction that is not a number shows "0%".
    return QString::number(qint64(std::round(percent))) + u'%';
}

QString OnboardingModelChoice::descriptionLine(const LMModel& model)
{
    return model.bestFor.isEmpty() ? model.description : QStringLiteral("Best for: ") + model.bestFor;
}

QString OnboardingModelChoice::sizeText(const LMModel& model)
{
    return formattedFileSize(model.estimatedSize);
}

bool OnboardingModelChoice::showsVisionBadge(const LMModel& model)
{
    // Either sign is enough: "vl" anywhere in the id, or the vlm type.
    return model.id.contains(QStringLiteral("vl")) || model.type == ModelType::vlm;
}

bool OnboardingModelChoice::showsRecommendedBadge(const LMModel& model)
{
    return model.badges.contains(ModelBadge::recommended);
}

int OnboardingModelChoice::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_models.size());
}

QVariant OnboardingModelChoice::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_models.size())
        return {};
    const LMModel& model = m_models[index.row()];
    // Compared with the cached ID rather than the service's, so the row agrees with the last
    // downloadingModelChanged(). The other rows report zero progress, since the service's figures
    // belong to one download.
    const bool downloading = !m_downloadingModelID.isEmpty() && m_downloadingModelID == model.id;
    const double fraction = downloading && m_mlx ? m_mlx->modelDownloadFraction() : 0.0;
    const qint64 completed = downloading && m_mlx ? m_mlx->modelDownloadCompletedUnits() : 0;
    const qint64 total = downloading && m_mlx ? m_mlx->modelDownloadTotalUnits() : 0;
    switch (role) {
    case IdentifierRole:
        return model.id;
    case NameRole:
        return model.name;
    case DescriptionLineRole:
        return descriptionLine(model);
    case SizeTextRole:
        return sizeText(model);
    case ShowsRecommendedBadgeRole:
        return showsRecommendedBadge(model);
    case ShowsVisionBadgeRole:
        return showsVisionBadge(model);
    case IsSelectedRole:
        return !m_selectedModelID.isEmpty() && m_selectedModelID == model.id;
    case IsDownloadedRole:
        // Asked afresh on every build of the row: the files may have arrived or gone.
        return m_mlx && m_mlx->isModelDownloaded(model);
    case IsDownloadingRole:
        return downloading;
    case ProgressFractionRole:
        return fraction;
    case PercentTextRole:
        return percentText(fraction);
    case ProgressTextRole:
        return progressText(fraction, completed, total);
    case ErrorTextRole:
        // An earlier failure is hidden while the same model downloads, so the row never shows
        // progress and an error together.
        return downloading ? QString() : m_errors.value(model.id);
    default:
        return {};
    }
}

QHash<int, QByteArray> OnboardingModelChoice::roleNames() const
{
    return {
        {IdentifierRole, "modelID"},
        {NameRole, "name"},
        {DescriptionLineRole, "descriptionLine"},
        {SizeTextRole, "sizeText"},
        {ShowsRecommendedBadgeRole, "showsRecommendedBadge"},
        {ShowsVisionBadgeRole, "showsVisionBadge"},
        {IsSelectedRole, "isSelected"},
        {IsDownloadedRole, "isDownloaded"},
        {IsDownloadingRole, "isDownloading"},
        {ProgressFractionRole, "progressFraction"},
        {PercentTextRole, "percentText"},
        {ProgressTextRole, "progressText"},
        {ErrorTextRole, "errorText"},
    };
}

// Gives the first row with this id, or -1 for an id not offered; callers test for that before
// building an index.
int OnboardingModelChoice::rowOf(const QString& id) const
{
    for (int row = 0; row < m_models.size(); ++row) {
        if (m_models[row].id == id)
            return row;
    }
    return -1;
}

void OnboardingModelChoice::setSelectedModelID(const QString& id)
{
    if (id == m_selectedModelID)
        return;
    // The old row must be found before the field is overwritten, so that both the row losing the
    // highlight and the one gaining it are announced. A -1 is skipped in the loop.
    const int before = rowOf(m_selectedModelID);
    m_selectedModelID = id;
    for (int row : {before, rowOf(id)}) {
        if (row >= 0)
            emit dataChanged(index(row), index(row), {IsSelectedRole});
    }
    emit selectedModelIDChanged();
}

void OnboardingModelChoice::preselect()
{
    if (!m_selectedModelID.isEmpty() || !m_downloadingModelID.isEmpty() || m_models.isEmpty())
        return;
    const auto recommended = std::find_if(m_models.begin(), m_models.end(), showsRecommendedBadge);
    // The list is sorted with recommended models in front, so the match is the smallest
    // recommended one. This sets the highlight only: m_latestChoice stays as it was and nothing
    // loads.
    setSelectedModelID(recommended != m_models.end() ? recommended->id : m_models.first().id);
}

void OnboardingModelChoice::highlight(const QString& modelID)
{
    if (rowOf(modelID) >= 0)
        setSelectedModelID(modelID);
}

void OnboardingModelChoice::select(const QString& modelID)
{
    const int row = rowOf(modelID);
    if (row < 0 || !m_mlx || modelID == m_downloadingModelID)
        return;
    const LMModel& model = m_models[row];
    const bool downloaded = m_mlx->isModelDownloaded(model);
    // The highlight and the latest choice are set before loadChosenModel() is called: a QCoro task
    // runs at once up to its first wait, and would otherwise find an older choice and give up.
    setSelectedModelID(model.id);
    *m_latestChoice = model.id;
    Log::writeLine(QStringLiteral("🧭 Onboarding: model chosen: ") + model.id + (downloaded ? QString() : QStringLiteral(" (downloading)")));
    // A new try clears what the last one reported.
    setError(model.id, QString());
    // Not awaited: the load outlives this step and the flow; its failure reaches the row while
    // the step is there.
    QPointer<OnboardingModelChoice> self(this);
    const QString id = model.id;
    // The callback holds a weak pointer and its own copy of the id, so a failure arriving after
    // this object is destroyed is dropped.
    loadChosenModel(m_mlx, m_defaults, model, downloaded, m_latestChoice, [self, id](const QString& reason) {
        if (self)
            self->setError(id, failureText(reason));
    });
}

QString OnboardingModelChoice::failureText(const QString& reason)
{
    return QStringLiteral("Download failed: ") + reason;
}

void OnboardingModelChoice::setError(const QString& modelID, const QString& text)
{
    // A missing entry reads as an empty string, so clearing an error that was never set announces
    // nothing.
    if (m_errors.value(modelID) == text)
        return;
    if (text.isEmpty())
        m_errors.remove(modelID);
    else
        m_errors.insert(modelID, text);
    if (const int row = rowOf(modelID); row >= 0)
        emit dataChanged(index(row), index(row), {ErrorTextRole});
}

void OnboardingModelChoice::openModelSettings()
{
    ModelNeeded::openModelSettings();
}

QString OnboardingModelChoice::openModelSettingsTitle() const
{
    return ModelNeeded::openSettingsTitle;
}

void OnboardingModelChoice::downloadingModelChanged()
{
    if (!m_mlx)
        return;
    m_downloadingModelID = m_mlx->downloadingModelIDText();
    // Every row: the one that stopped may now be on disk, the one that started shows progress.
    if (!m_models.isEmpty())
        emit dataChanged(index(0), index(int(m_models.size()) - 1));
}

void OnboardingModelChoice::progressChanged()
{
    // With no download the cached ID is empty and normally matches no row. Only the progress roles
    // are named, so frequent progress signals do not make views read the whole row again.
    const int row = rowOf(m_downloadingModelID);
    if (row >= 0)
        emit dataChanged(index(row), index(row), {ProgressFractionRole, PercentTextRole, ProgressTextRole});
}

}  // namespace tanvo
