#pragma once

// The model step of the onboarding flow: the recommended catalogue models as rows, which one
// is highlighted, and the tap that downloads (when needed) and loads a model through the model
// service. The service's download fields drive the rows; a row is rebuilt whenever they change.
//
// A load started here belongs to no view: it runs to its end after the step or the whole flow
// is gone. Loads run one at a time: a model chosen while another load runs waits for it, and a
// choice replaced by a later one before its turn never starts. "selectedModelID" is written
// only once the chosen model has loaded, and only while it is still the latest choice.

#include "ai/LMModel.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include <memory>

namespace tanvo {

class MLXService;
class UserDefaults;

class OnboardingModelChoice : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the onboarding flow")
    Q_PROPERTY(int count READ count CONSTANT)
    Q_PROPERTY(QString selectedModelID READ selectedModelID NOTIFY selectedModelIDChanged)

public:
    static constexpr auto selectedModelKey = "selectedModelID";

    enum Role {
        IdentifierRole = Qt::UserRole + 1,
        NameRole,
        DescriptionLineRole,
        SizeTextRole,
        ShowsRecommendedBadgeRole,
        ShowsVisionBadgeRole,
        IsSelectedRole,
        IsDownloadedRole,
        IsDownloadingRole,
        ProgressFractionRole,
        PercentTextRole,
        ProgressTextRole,
        // Why the row's last download or load failed ("" when it did not): the row says it and
        // offers the model settings.
        ErrorTextRole,
    };

    // `catalogue`: the models to choose from (the built-in catalogue in the application).
    OnboardingModelChoice(MLXService& mlx, UserDefaults& defaults, const QList<LMModel>& catalogue,
                          QObject* parent = nullptr);

    // The entries whose id contains "qwen3.5" or "gemma4", recommended ones first, then the
    // smaller estimated size first; otherwise in catalogue order.
    static QList<LMModel> recommendedOnboardingModels(const QList<LMModel>& catalogue);

    // The texts of a row.
    static QString progressText(double fraction, qint64 completedUnits, qint64 totalUnits);
    static QString percentText(double fraction);
    static QString descriptionLine(const LMModel& model);
    static QString sizeText(const LMModel& model);
    static bool showsVisionBadge(const LMModel& model);
    static bool showsRecommendedBadge(const LMModel& model);

    int count() const { return int(m_models.size()); }
    const QList<LMModel>& models() const { return m_models; }
    QString selectedModelID() const { return m_selectedModelID; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Each time the step is shown: highlights the first recommended row (else the first row)
    // unless a row is highlighted already or a load is running.
    Q_INVOKABLE void preselect();
    // A tap on a row: highlights it and starts its load (downloading it first when it is not on
    // disk). Returns at once; a tap on the row whose load is running does nothing.
    Q_INVOKABLE void select(const QString& modelID);
    // The arrow keys' move: highlights the row and starts nothing (Return or Space then chooses
    // it as a tap does). An unknown id changes nothing.
    Q_INVOKABLE void highlight(const QString& modelID);
    // A failed row's button: the settings window on its AI Models tab.
    Q_INVOKABLE void openModelSettings();
    Q_INVOKABLE QString openModelSettingsTitle() const;
    // The text of a failed download or load of `model` ("Download failed: " and the reason).
    static QString failureText(const QString& reason);

signals:
    void selectedModelIDChanged();

private:
    void setSelectedModelID(const QString& id);
    int rowOf(const QString& id) const;
    void downloadingModelChanged();
    void progressChanged();
    void setError(const QString& modelID, const QString& text);

    QPointer<MLXService> m_mlx;
    QPointer<UserDefaults> m_defaults;
    QList<LMModel> m_models;
    QString m_selectedModelID;
    QString m_downloadingModelID;
    // The latest choice made in this flow, shared with the loads it started (which outlive it).
    std::shared_ptr<QString> m_latestChoice = std::make_shared<QString>();
    QHash<QString, QString> m_errors;
};

}  // namespace tanvo
