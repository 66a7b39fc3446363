/*
 * Sits between a settings form and the cloud service. It holds only the typed key, its visibility
 * and a pending removal, and asks the service for the rest on each read. A typed key waits on a
 * timer and reaches the service through commitKey(), which the timeout, the end of editing, a
 * fetch and the destructor also use. The service's signals are gathered into keyStateChanged,
 * fetchStateChanged and modelsChanged, so that properties are read again in groups.
 */
#include "views/models/OpenRouterSettingsTabModel.h"

#include "ai/OpenRouterService.h"
#include "platform/Text.h"
#include "views/models/CloudModelListModel.h"
#include "views/models/ModelRowText.h"

#include <QDesktopServices>
#include <QUrl>

namespace tanvo {

namespace {
// Typing pauses this long before the key goes to the keychain.
constexpr int keyWriteDelayMs = 400;
}  // namespace

OpenRouterSettingsTabModel::OpenRouterSettingsTabModel(QObject* parent) : OpenRouterSettingsTabModel(OpenRouterService::shared(), parent) {}

// The service is held by reference and may be used as late as the destructor, so it must outlive
// this object.
OpenRouterSettingsTabModel::OpenRouterSettingsTabModel(OpenRouterService& cloud, QObject* parent)
    : QObject(parent), m_cloud(cloud), m_imported(new CloudModelListModel(cloud, this))
{
    // Single shot together with a restart on each change makes one write out of a burst: several
    // characters typed less than 400 ms apart lead to one commit after the last.
    m_keyWrite.setSingleShot(true);
    m_keyWrite.setInterval(keyWriteDelayMs);
    connect(&m_keyWrite, &QTimer::timeout, this, &OpenRouterSettingsTabModel::commitKey);
    connect(&m_cloud, &OpenRouterService::apiKeyChanged, this, &OpenRouterSettingsTabModel::keyStateChanged);
    connect(&m_cloud, &OpenRouterService::apiKeyAvailabilityChanged, this, &OpenRouterSettingsTabModel::keyStateChanged);
    connect(&m_cloud, &OpenRouterService::isConfiguredChanged, this, &OpenRouterSettingsTabModel::fetchStateChanged);
    for (auto signal : {&OpenRouterService::isFetchingModelsChanged, &OpenRouterService::isConnectedChanged,
                        &OpenRouterService::lastErrorChanged, &OpenRouterService::availableModelsChanged})
        connect(&m_cloud, signal, this, &OpenRouterSettingsTabModel::fetchStateChanged);
    // availableModelsChanged is in both loops because the model list feeds the status texts as
    // well as the model choices.
    for (auto signal : {&OpenRouterService::availableModelsChanged, &OpenRouterService::importedModelIDsChanged,
                        &OpenRouterService::defaultModelIDChanged})
        connect(&m_cloud, signal, this, &OpenRouterSettingsTabModel::modelsChanged);
}

OpenRouterSettingsTabModel::~OpenRouterSettingsTabModel()
{
    // A key typed just before the window closed is not lost.
    if (m_keyWrite.isActive())
        commitKey();
}

void OpenRouterSettingsTabModel::setKeyDraft(const QString& text)
{
    if (text == m_keyDraft)
        return;
    m_keyDraft = text;
    // An empty draft can mean two things, and this flag tells them apart. Untouched, the stored
    // key counts; emptied by the user, the empty text is itself the new key and is stored when the
    // timer fires.
    m_draftTouched = true;
    m_keyWrite.start();
    emit keyDraftChanged();
    // The service has not seen the draft yet and so sends no signal, but the prefix warning and
    // canFetch() already depend on it.
    emit keyStateChanged();
    emit fetchStateChanged();
}

void OpenRouterSettingsTabModel::setApiKeyVisible(bool visible)
{
    if (visible == m_apiKeyVisible)
        return;
    m_apiKeyVisible = visible;
    emit apiKeyVisibleChanged();
}

QString OpenRouterSettingsTabModel::effectiveKey() const
{
    // Answers with the key as it will be once the pending write is done, so callers need not wait
    // for the timer.
    return m_draftTouched ? m_keyDraft : m_cloud.apiKey();
}

bool OpenRouterSettingsTabModel::hasStoredKey() const
{
    return !m_cloud.apiKey().isEmpty();
}

QString OpenRouterSettingsTabModel::keyPlaceholder() const
{
    if (hasStoredKey() && m_keyDraft.isEmpty())
        return QStringLiteral("Saved in the keyring — type a new key to replace it");
    return ModelRowText::cloudKeyPrefix + QStringLiteral("...");
}

bool OpenRouterSettingsTabModel::showsPrefixWarning() const
{
    const QString key = effectiveKey();
    return !key.isEmpty() && !key.startsWith(ModelRowText::cloudKeyPrefix);
}

QString OpenRouterSettingsTabModel::prefixWarningText() const
{
    return QStringLiteral("Key should start with ") + ModelRowText::cloudKeyPrefix;
}

bool OpenRouterSettingsTabModel::showsRemoveKey() const
{
    return hasStoredKey() && m_keyDraft.isEmpty();
}

QString OpenRouterSettingsTabModel::keyStatusText() const
{
    // Empty while the keychain answers; otherwise what keeps the key from being read or stored.
    return m_cloud.apiKeyAvailabilityText();
}

bool OpenRouterSettingsTabModel::canFetch() const
{
    // Judging the effective key lets a fetch start right after typing; startFetch() then stores
    // the key first.
    return !Text::isBlank(effectiveKey()) && !m_cloud.isFetchingModels();
}

bool OpenRouterSettingsTabModel::isFetching() const
{
    return m_cloud.isFetchingModels();
}

bool OpenRouterSettingsTabModel::isConnected() const
{
    return m_cloud.isConnected();
}

QString OpenRouterSettingsTabModel::statusText() const
{
    if (!m_cloud.isConnected())
        return QStringLiteral("Not connected");
    return QStringLiteral("Connected - ") + Text::countedNoun(m_cloud.availableModels().size(), QStringLiteral("model"))
           + QStringLiteral(" available");
}

QString OpenRouterSettingsTabModel::errorText() const
{
    return m_cloud.lastErrorText();
}

QString OpenRouterSettingsTabModel::addressProblemText() const
{
    const QString problem = m_cloud.baseAddressProblem();
    // When the last error already carries the same text, it is left out here so that it is not
    // shown twice.
    return problem == errorText() ? QString() : problem;
}

bool OpenRouterSettingsTabModel::showsBrowseButton() const
{
    return m_cloud.isConnected() && !m_cloud.availableModels().isEmpty();
}

QString OpenRouterSettingsTabModel::availableCountText() const
{
    return QStringLiteral("%1 available").arg(m_cloud.availableModels().size());
}

bool OpenRouterSettingsTabModel::showsImportedSections() const
{
    return !m_cloud.importedModels().isEmpty();
}

QVariantList OpenRouterSettingsTabModel::defaultOptions() const
{
    // "None" takes index 0 with an empty id, which moves imported model i to index i + 1.
    // defaultIndex() and chooseDefault() rely on the same shift, so the three have to change
    // together.
    QVariantList options{QVariantMap{{QStringLiteral("value"), QString()}, {QStringLiteral("text"), QStringLiteral("None")}}};
    for (const OpenRouterModel& model : m_cloud.importedModels())
        options.append(QVariantMap{{QStringLiteral("value"), model.id}, {QStringLiteral("text"), model.displayName()}});
    return options;
}

int OpenRouterSettingsTabModel::defaultIndex() const
{
    const QString id = m_cloud.defaultModelID();
    if (id.isEmpty())
        return 0;
    const QList<OpenRouterModel> imported = m_cloud.importedModels();
    for (int i = 0; i < imported.size(); ++i) {
        if (imported[i].id == id)
            return i + 1;
    }
    // The default is set but not among the imported models. With a and b imported, a default of b
    // gives 2 and a default of c ends here, distinct from the 0 of "None".
    return -1;
}

bool OpenRouterSettingsTabModel::hasDefaultDetail() const
{
    return defaultIndex() > 0;
}

QString OpenRouterSettingsTabModel::defaultDetailName() const
{
    const int index = defaultIndex();
    // The list is fetched again after the index was found; value() returns a default-constructed
    // model instead of reading past the end if it no longer fits.
    return index > 0 ? m_cloud.importedModels().value(index - 1).displayName() : QString();
}

QString OpenRouterSettingsTabModel::defaultDetailLine() const
{
    const int index = defaultIndex();
    // Covers both no default (0) and a default that is not imported (-1).
    if (index <= 0)
        return QStringLiteral("Choose the cloud model Tanvo should use by default when OpenRouter is selected.");
    const OpenRouterModel model = m_cloud.importedModels().value(index - 1);
    return model.provider() + QStringLiteral(" - ") + model.contextLengthLabel() + QStringLiteral(" context");
}

QString OpenRouterSettingsTabModel::keyPageAddress() const
{
    return QStringLiteral("https://openrouter.ai/keys");
}

void OpenRouterSettingsTabModel::commitKey()
{
    // Commits also come from outside the timer, and stopping it keeps a second one from following.
    m_keyWrite.stop();
    // An untouched draft is empty and must not overwrite the stored key. An unchanged key is not
    // written again.
    if (!m_draftTouched || m_keyDraft == m_cloud.apiKey())
        return;
    m_cloud.setApiKey(m_keyDraft);
}

void OpenRouterSettingsTabModel::finishKeyEditing()
{
    commitKey();
    // This has to come after the commit, which does nothing once the flag is down. From here on
    // the stored key counts again and the field can be emptied without erasing it.
    m_draftTouched = false;
    setApiKeyVisible(false);
    if (!m_keyDraft.isEmpty()) {
        m_keyDraft.clear();
        emit keyDraftChanged();
    }
    emit keyStateChanged();
    emit fetchStateChanged();
}

void OpenRouterSettingsTabModel::removeKey()
{
    // A write still pending could bring the key back after its removal, so the timer and the draft
    // are dropped before the service is called. Handlers of its signals then already see the empty
    // draft.
    m_keyWrite.stop();
    m_draftTouched = false;
    m_keyDraft.clear();
    emit keyDraftChanged();
    m_cloud.setApiKey(QString());
    emit keyStateChanged();
    emit fetchStateChanged();
}

QCoro::Task<void> OpenRouterSettingsTabModel::fetchModels()
{
    // Stores a key still waiting on the timer, so that the service has it before the fetch begins.
    // Unlike startFetch(), this does not ask canFetch() and lets the caller wait for the end.
    commitKey();
    co_await m_cloud.fetchModels();
}

void OpenRouterSettingsTabModel::startFetch()
{
    if (!canFetch())
        return;
    // The fetch lives in the service; it runs on when the tab goes.
    commitKey();
    QCoro::Task<void> running = m_cloud.fetchModels();
}

void OpenRouterSettingsTabModel::chooseDefault(int optionIndex)
{
    // defaultIndex() uses -1 for a default outside the list, and handing that back changes
    // nothing.
    if (optionIndex < 0)
        return;
    if (optionIndex == 0) {
        m_cloud.setDefaultModelID(QString());
        return;
    }
    const QList<OpenRouterModel> imported = m_cloud.importedModels();
    // The imported list may have become shorter since the options were built, so an index past its
    // end is ignored. Index 3 stands for imported[2].
    if (optionIndex - 1 < imported.size())
        m_cloud.setDefaultModelID(imported[optionIndex - 1].id);
}

void OpenRouterSettingsTabModel::requestRemove(const QString& modelID)
{
    // Only remembers the id; the service is not touched until confirmRemove(). A second request
    // replaces the first.
    m_modelToRemove = modelID;
    emit removeStateChanged();
}

void OpenRouterSettingsTabModel::confirmRemove()
{
    // Without a pending request nothing is removed. Clearing the id afterwards keeps a repeated
    // confirmation from removing again.
    if (m_modelToRemove)
        m_cloud.removeImportedModel(*m_modelToRemove);
    m_modelToRemove.reset();
    emit removeStateChanged();
}

void OpenRouterSettingsTabModel::cancelRemove()
{
    m_modelToRemove.reset();
    emit removeStateChanged();
}

void OpenRouterSettingsTabModel::openKeyPage()
{
    QDesktopServices::openUrl(QUrl(keyPageAddress()));
}

}  // namespace tanvo
