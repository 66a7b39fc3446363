#pragma once

#include "views/models/LocalModelActions.h"
#include "views/models/LocalModelListModel.h"
#include "views/models/ModelServices.h"
#include "views/settings/SettingsKeys.h"

#include <QQmlEngine>
#include <QVariantList>

#include <qcoro/qcorotask.h>

namespace tanvo {


// The AI Models tab: the model that answers, the models folder (with moving the models along),
// every catalogue model smallest first with download, load and delete and the memory warning,
// and the response length.
//
// Changing the folder is refused while a model downloads or loads (its files would move under
// it), and while another move runs.
class AISettingsTabModel : public SettingsTabModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString activeModelName READ activeModelName NOTIFY activeModelChanged)
    Q_PROPERTY(bool hasActiveModel READ hasActiveModel NOTIFY activeModelChanged)
    Q_PROPERTY(QString activeModelIcon READ activeModelIcon NOTIFY activeModelChanged)
    Q_PROPERTY(QString activeModelDetail READ activeModelDetail NOTIFY activeModelChanged)
    Q_PROPERTY(QString storagePath READ storagePath NOTIFY storageChanged)
    Q_PROPERTY(bool isUsingCustomDirectory READ isUsingCustomDirectory NOTIFY storageChanged)
    Q_PROPERTY(QString storageSymbol READ storageSymbol NOTIFY storageChanged)
    Q_PROPERTY(QString storageKindText READ storageKindText NOTIFY storageChanged)
    Q_PROPERTY(QString spaceUsedText READ spaceUsedText NOTIFY storageChanged)
    Q_PROPERTY(int refreshTick READ refreshTick NOTIFY storageChanged)
    Q_PROPERTY(bool isMigratingStorage READ isMigratingStorage NOTIFY storageChanged)
    Q_PROPERTY(bool canChangeStorage READ canChangeStorage NOTIFY storageChanged)
    Q_PROPERTY(QString storageStatusMessage READ storageStatusMessage NOTIFY storageChanged)
    Q_PROPERTY(QString storageErrorMessage READ storageErrorMessage NOTIFY storageChanged)
    Q_PROPERTY(int maxGenerationTokens READ maxGenerationTokens WRITE setMaxGenerationTokens NOTIFY maxGenerationTokensChanged)
    Q_PROPERTY(double sliderValue READ sliderValue NOTIFY maxGenerationTokensChanged)
    Q_PROPERTY(QString tokensText READ tokensText NOTIFY maxGenerationTokensChanged)
    Q_PROPERTY(QVariantList presets READ presets NOTIFY maxGenerationTokensChanged)
    Q_PROPERTY(tanvo::LocalModelListModel* models READ models CONSTANT)
    Q_PROPERTY(tanvo::LocalModelActions* actions READ actions CONSTANT)

public:
    static constexpr int defaultTokens = 1024;
    static constexpr int sliderMinimum = 256;
    static constexpr int sliderMaximum = 65536;
    static constexpr int fieldMinimum = 64;
    static constexpr int fieldMaximum = 131072;

    explicit AISettingsTabModel(QObject* parent = nullptr);
    // `physicalMemoryBytes`: for the memory warnings (0: the machine's).
    AISettingsTabModel(ModelServices services, qint64 physicalMemoryBytes = 0, QObject* parent = nullptr);

    // The cloud default when it is one of the imported models, else the loaded local model.
    QString activeModelName() const;
    bool hasActiveModel() const { return !activeModelName().isEmpty(); }
    // "cloud.fill" while requests go to the cloud model, else "cpu".
    QString activeModelIcon() const;
    QString activeModelDetail() const;

    QString storagePath() const;
    bool isUsingCustomDirectory() const;
    QString storageSymbol() const;
    QString storageKindText() const;
    // "1.2 GB used".
    QString spaceUsedText() const;
    int refreshTick() const { return m_refreshTick; }
    bool isMigratingStorage() const { return m_isMigratingStorage; }
    // No move runs and no model downloads or loads.
    bool canChangeStorage() const;
    QString storageStatusMessage() const { return m_storageStatusMessage; }
    QString storageErrorMessage() const { return m_storageErrorMessage; }

    // Moves the models into `folder` (a local file address or a path); nothing when it is the
    // folder in use or a change is not allowed now.
    QCoro::Task<void> changeStorageLocation(QString folder);
    QCoro::Task<void> resetStorageLocation();
    Q_INVOKABLE void chooseStorageLocation(const QVariant& location);
    Q_INVOKABLE void startResetStorageLocation();
    Q_INVOKABLE void showStorageInFileManager();
    Q_INVOKABLE void dismissStorageError();
    // The folder the chooser starts in.
    Q_INVOKABLE QUrl storageFolderAddress() const;

    int maxGenerationTokens() const { return int(integerSetting(QStringLiteral("maxGenerationTokens"))); }
    // Keeps the value from 64 to 131,072.
    void setMaxGenerationTokens(int tokens);
    double sliderValue() const;
    // The value in the user's locale, with its grouping ("1,024").
    QString tokensText() const;
    // A number typed in the field (read in the user's locale, grouping allowed); other text
    // changes nothing.
    Q_INVOKABLE void setTokensText(const QString& text);
    Q_INVOKABLE void setSliderValue(double value);
    Q_INVOKABLE void resetMaxGenerationTokens() { setMaxGenerationTokens(defaultTokens); }
    // {"value", "label", "isSelected"} for 512 … 32768.
    QVariantList presets() const;

    LocalModelListModel* models() const { return m_models; }
    LocalModelActions* actions() const { return m_actions; }

    // "512", "1K", "1.5K", "16K".
    static QString formatTokenCount(qint64 count);

signals:
    void activeModelChanged();
    void storageChanged();
    void maxGenerationTokensChanged();

private:
    // Moves into `folder`, or back to the default folder without one.
    QCoro::Task<void> runStorageChange(std::optional<QString> folder);
    void applyMigrationOutcome(int kind, int itemCount, qint64 bytes, const QString& error);

    ModelServices m_services;
    LocalModelListModel* m_models;
    LocalModelActions* m_actions;
    int m_refreshTick = 0;
    bool m_isMigratingStorage = false;
    QString m_storageStatusMessage;
    QString m_storageErrorMessage;
};

}  // namespace tanvo
