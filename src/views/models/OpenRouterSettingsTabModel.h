#pragma once

#include "views/models/CloudModelListModel.h"
#include <QObject>
#include <QQmlEngine>
#include <QTimer>
#include <QVariantList>

#include <qcoro/qcorotask.h>

namespace tanvo {

class OpenRouterService;

// The cloud model settings tab: the API key, the model list fetch (the connection test), the
// browser of the service's models, the default cloud model and the imported models, all living
// in the cloud client.
//
// The key field holds only what the user types now: a stored key is never put back into it, so
// the eye button can reveal the key being typed but never the one saved. The typed key goes to
// the keychain shortly after each change (and at once when the field is left or a fetch starts);
// when the field is left it is emptied again and says the key is saved. "Remove Key" deletes a
// stored key.
class OpenRouterSettingsTabModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString keyDraft READ keyDraft WRITE setKeyDraft NOTIFY keyDraftChanged)
    Q_PROPERTY(bool apiKeyVisible READ apiKeyVisible WRITE setApiKeyVisible NOTIFY apiKeyVisibleChanged)
    Q_PROPERTY(bool hasStoredKey READ hasStoredKey NOTIFY keyStateChanged)
    Q_PROPERTY(QString keyPlaceholder READ keyPlaceholder NOTIFY keyStateChanged)
    Q_PROPERTY(bool showsPrefixWarning READ showsPrefixWarning NOTIFY keyStateChanged)
    Q_PROPERTY(QString prefixWarningText READ prefixWarningText CONSTANT)
    Q_PROPERTY(bool showsRemoveKey READ showsRemoveKey NOTIFY keyStateChanged)
    Q_PROPERTY(QString keyStatusText READ keyStatusText NOTIFY keyStateChanged)
    Q_PROPERTY(bool canFetch READ canFetch NOTIFY fetchStateChanged)
    Q_PROPERTY(bool isFetching READ isFetching NOTIFY fetchStateChanged)
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY fetchStateChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY fetchStateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY fetchStateChanged)
    // Why the configured cloud address cannot be used (plain http to another computer), when the
    // error line does not say it already; empty otherwise.
    Q_PROPERTY(QString addressProblemText READ addressProblemText NOTIFY fetchStateChanged)
    Q_PROPERTY(bool showsBrowseButton READ showsBrowseButton NOTIFY fetchStateChanged)
    Q_PROPERTY(QString availableCountText READ availableCountText NOTIFY fetchStateChanged)
    Q_PROPERTY(bool showsImportedSections READ showsImportedSections NOTIFY modelsChanged)
    Q_PROPERTY(QVariantList defaultOptions READ defaultOptions NOTIFY modelsChanged)
    Q_PROPERTY(int defaultIndex READ defaultIndex NOTIFY modelsChanged)
    Q_PROPERTY(bool hasDefaultDetail READ hasDefaultDetail NOTIFY modelsChanged)
    Q_PROPERTY(QString defaultDetailName READ defaultDetailName NOTIFY modelsChanged)
    Q_PROPERTY(QString defaultDetailLine READ defaultDetailLine NOTIFY modelsChanged)
    Q_PROPERTY(tanvo::CloudModelListModel* importedModels READ importedModels CONSTANT)
    Q_PROPERTY(bool showRemoveConfirm READ showRemoveConfirm NOTIFY removeStateChanged)
    Q_PROPERTY(QString keyPageAddress READ keyPageAddress CONSTANT)

public:
    explicit OpenRouterSettingsTabModel(QObject* parent = nullptr);
    explicit OpenRouterSettingsTabModel(OpenRouterService& cloud, QObject* parent = nullptr);
    ~OpenRouterSettingsTabModel() override;

    const QString& keyDraft() const { return m_keyDraft; }
    void setKeyDraft(const QString& text);
    bool apiKeyVisible() const { return m_apiKeyVisible; }
    void setApiKeyVisible(bool visible);
    bool hasStoredKey() const;
    QString keyPlaceholder() const;
    // The key (as typed now, else as stored) is not empty and does not begin with the prefix.
    bool showsPrefixWarning() const;
    QString prefixWarningText() const;
    bool showsRemoveKey() const;
    // Whether the keychain holds the key, in the user's words; empty while nothing is to be said.
    QString keyStatusText() const;

    bool canFetch() const;
    bool isFetching() const;
    bool isConnected() const;
    QString statusText() const;
    QString errorText() const;
    QString addressProblemText() const;
    bool showsBrowseButton() const;
    QString availableCountText() const;

    bool showsImportedSections() const;
    // "None" (value "") and one entry per imported model: {"value": id, "text": display name}.
    QVariantList defaultOptions() const;
    // The entry of the default model; -1 when it names no imported model.
    int defaultIndex() const;
    bool hasDefaultDetail() const;
    QString defaultDetailName() const;
    QString defaultDetailLine() const;
    CloudModelListModel* importedModels() const { return m_imported; }
    bool showRemoveConfirm() const { return m_modelToRemove.has_value(); }
    QString keyPageAddress() const;

    // Writes a typed key that has not reached the keychain yet.
    Q_INVOKABLE void commitKey();
    // The field was left: the typed key is stored and the field emptied (and masked) again.
    Q_INVOKABLE void finishKeyEditing();
    Q_INVOKABLE void removeKey();
    Q_INVOKABLE void toggleKeyVisible() { setApiKeyVisible(!m_apiKeyVisible); }
    QCoro::Task<void> fetchModels();
    Q_INVOKABLE void startFetch();
    Q_INVOKABLE void chooseDefault(int optionIndex);
    Q_INVOKABLE void requestRemove(const QString& modelID);
    Q_INVOKABLE void confirmRemove();
    Q_INVOKABLE void cancelRemove();
    Q_INVOKABLE void openKeyPage();

signals:
    void keyDraftChanged();
    void apiKeyVisibleChanged();
    void keyStateChanged();
    void fetchStateChanged();
    void modelsChanged();
    void removeStateChanged();

private:
    QString effectiveKey() const;

    OpenRouterService& m_cloud;
    QString m_keyDraft;
    bool m_draftTouched = false;
    bool m_apiKeyVisible = false;
    QTimer m_keyWrite;
    CloudModelListModel* m_imported;
    std::optional<QString> m_modelToRemove;
};

}  // namespace tanvo
