#pragma once

#include "store/ModelContainer.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tanvo {

class DataContext;
class UserDefaults;

// What one erase-all removed, in the words the settings show ("12 meetings", "the voice
// profile"), and what it could not remove. Nothing is listed that was not there.
struct EraseReport {
    QStringList removed;
    QStringList failures;
    bool isComplete() const { return failures.isEmpty(); }
};

// The system's one object store ("Mosswick", schema 1.0.0) and the state of its cloud mirror.
// There is no cloud account service on this platform: the account check always answers as a
// machine with no signed-in account, and the store is local in both modes; the sync setting and
// the status texts are kept so the settings view reads as designed.
class DataController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool iCloudAvailable READ iCloudAvailable NOTIFY iCloudAvailableChanged)
    Q_PROPERTY(int iCloudStatus READ iCloudStatus NOTIFY iCloudStatusChanged)
    Q_PROPERTY(QString syncStatusMessage READ syncStatusMessage NOTIFY syncStatusMessageChanged)
    Q_PROPERTY(bool syncEnabled READ syncEnabled CONSTANT)

public:
    // The setting that turns the store's sync on or off. Its stored name is kept because the
    // settings files written so far carry it; no cloud account service stands behind it here.
    static constexpr auto syncEnabledKey = "iCloudSyncEnabled";

    // Opens the store at `path` with `schema`, reading the sync setting from `defaults`.
    // Throws StoreError when the container cannot be opened.
    DataController(const QString& path, StoreSchema schema, UserDefaults& defaults, QObject* parent = nullptr);
    ~DataController() override;

    // The application's store in the application-support folder; a store that cannot be opened
    // stops the process with "Failed to create ModelContainer: " and the error.
    static DataController& shared();
    static QString defaultStorePath();
    // Opens the store, or stops the process with "Failed to create ModelContainer: " and the
    // error: the system never runs on a substitute store.
    static DataController* openOrStop(const QString& path, StoreSchema schema, UserDefaults& defaults);
    // Points shared() at another instance (owned by the caller); nullptr restores the default.
    // The application installs the store it opened at start this way.
    static void setSharedForTesting(DataController* controller);
    static void installShared(DataController* controller) { setSharedForTesting(controller); }

    ModelContainer& container() { return *m_container; }
    // Saves what is pending in the main context, after the writes still running on the writer
    // thread: nothing when all of it is in the store, else why the save failed (the changes stay
    // pending). An edit that one of those writes failed to store, undone by its maker meanwhile,
    // is lost all the same: then the answer tells what was undone (the undo's description), one
    // line each, and why the rest could not be saved, if it could not.
    std::optional<QString> saveRemainingChanges();
    // At quit: saves what is pending in the main context and folds the write-ahead log back
    // into the store file, so that file alone holds every record (a copy is a backup).
    void closeForQuit();
    DataContext& mainContext();

    bool iCloudAvailable() const { return m_iCloudAvailable; }
    int iCloudStatus() const { return m_iCloudStatus; }
    QString syncStatusMessage() const { return m_syncStatusMessage; }
    bool syncEnabled() const { return m_syncEnabled; }

    // Asks the account status and publishes it.
    void checkiCloudStatus();
    void applyAccountStatus(int rawStatus);
    void applyAccountError(const QString& localizedDescription);
    void setSyncStatusMessage(const QString& message);
    void setICloudAvailable(bool available);

    // Removes the chat and AI-index data (chat sessions and messages, model settings, vector
    // documents) and marks every meeting for re-indexing. Never fails; progress is logged and
    // shown in `syncStatusMessage`.
    QCoro::Task<void> deleteAllData();
    // Removes every record of every type, the indexed documents, the cached reports, the voice
    // profile, the cloud API key and the onboarding settings; with `removeDownloadedModels` also
    // this application's own model download cache and what the registered steps remove for it
    // (the downloaded models). Says "complete" only when nothing is left, and reports what it
    // removed.
    QCoro::Task<EraseReport> eraseAllData(bool removeDownloadedModels);
    // One wipe of all records of `type`, page by page until none is left; false when a read or
    // save failed. `removed` receives the number of records deleted.
    bool wipeAllRecords(const RecordType& type, qsizetype* removed = nullptr);

    // How long the final waits of delete-all (5 s) and erase-all (3 s) last; tests shorten them.
    void setFinalWaitsForTesting(std::chrono::milliseconds deleteAll, std::chrono::milliseconds eraseAll);
    // Steps erase-all runs for data that lives outside the store and its folders (the cloud API
    // key in the keychain, the downloaded models, ...). Registered by the layers that own that
    // data. A reporting step is told whether downloaded model files go too and answers what it
    // removed, in the report's words.
    using EraseStep = std::function<QStringList(bool removeDownloadedModels)>;
    void addEraseStep(EraseStep step);
    void addEraseStep(std::function<void()> step);

    static QString cloudContainerIdentifier() { return QStringLiteral("iCloud.com.zq.dremo.parlwise"); }
    static QString configurationName() { return QStringLiteral("Mosswick"); }

signals:
    void iCloudAvailableChanged();
    void iCloudStatusChanged();
    void syncStatusMessageChanged();
    // The account of this machine changed (never on this platform; kept for the design's flow).
    void accountChanged();

private:
    std::unique_ptr<ModelContainer> m_container;
    UserDefaults& m_defaults;
    std::chrono::milliseconds m_deleteAllWait{5000};
    std::chrono::milliseconds m_eraseAllWait{3000};
    QList<EraseStep> m_eraseSteps;
    bool m_iCloudAvailable = false;
    int m_iCloudStatus = 0;
    QString m_syncStatusMessage = QStringLiteral("Checking cloud sync...");
    bool m_syncEnabled = true;
};

// The seventeen record types of the application's store, in schema order.
StoreSchema applicationStoreSchema();

}  // namespace tanvo
