/*
 * Opens the application's store, publishes the cloud sync state and gets unsaved changes written
 * before the application quits. Construction builds the container and turns autosave on; a store
 * that cannot be opened ends the process when it goes through `openOrStop`, as the shared instance
 * does. An account status runs from the check through `applyAccountStatus` into the two setters,
 * which emit only when a value really changes. At quit, pending changes are saved first and the
 * store is checkpointed after that.
 */
#include "store/DataController.h"

#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "store/DataContext.h"
#include "store/StoreError.h"

#include <QStandardPaths>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace tanvo {
namespace {

// Null means `shared` uses its own instance. The pointer is only borrowed: nothing here deletes
// what it points to.
std::atomic<DataController*> sharedOverride{nullptr};

// The account status this machine reports: there is no cloud account service, so no account.
constexpr int noAccountStatus = 3;

}  // namespace

DataController::DataController(const QString& path, StoreSchema schema, UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults)
{
    // Absent or not a Boolean counts as on.
    m_syncEnabled = defaults.optionalBool(QString::fromLatin1(DataController::syncEnabledKey)).value_or(true);
    // Replaces whatever version the caller's schema carried, and has to come before the schema is
    // moved into the container.
    schema.version = QStringLiteral("1.0.0");
    Log::write({}, u"DataController",
               m_syncEnabled ? QStringLiteral("Configuring the local store (cloud sync on, but no cloud account here)")
                             : QStringLiteral("Configuring the local store (cloud sync off)"));
    m_container = std::make_unique<ModelContainer>(path, std::move(schema));
    m_container->mainContext().setAutosaveEnabled(true);
    Log::write({}, u"DataController", QStringLiteral("Store opened successfully"));

    // With sync off, no account check is scheduled or connected, so this message stays until a
    // status or an error is applied directly.
    if (!m_syncEnabled) {
        setSyncStatusMessage(QStringLiteral("Local only (cloud sync off)"));
        return;
    }
    // Runs once the event loop turns, so whoever creates the controller can connect to its signals
    // first.
    QTimer::singleShot(0, this, &DataController::checkiCloudStatus);
    connect(this, &DataController::accountChanged, this, &DataController::checkiCloudStatus, Qt::QueuedConnection);
}

DataController::~DataController() = default;

QString DataController::defaultStorePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Mosswick.store");
}

DataController& DataController::shared()
{
    // Looked up on every call and ahead of the static, so an override set before the first call
    // keeps the default store from being opened.
    if (DataController* controller = sharedOverride.load())
        return *controller;
    static DataController* instance = openOrStop(defaultStorePath(), applicationStoreSchema(), UserDefaults::standard());
    return *instance;
}

// Never returns null: the caller gets a controller it owns, or the process aborts with the reason
// on stderr. Exceptions other than `StoreError` pass through.
DataController* DataController::openOrStop(const QString& path, StoreSchema schema, UserDefaults& defaults)
{
    try {
        return new DataController(path, std::move(schema), defaults);
    } catch (const StoreError& error) {
        const QByteArray message = (QStringLiteral("Failed to create ModelContainer: ") + error.description()).toUtf8();
        std::fprintf(stderr, "%s\n", message.constData());
        std::fflush(stderr);
        std::abort();
    }
}

std::optional<QString> DataController::saveRemainingChanges()
{
    DataContext& context = mainContext();
    // A write still running counts as unsaved even with nothing else pending, because it can yet
    // fail.
    if (!context.hasChanges() && !context.isSavingInBackground())
        return std::nullopt;
    // The save first waits for the writes still running on the writer thread. An edit that one
    // of them fails to store is undone by whoever made it, and that change is then as unsaved
    // as one still pending: the user is told of it (in its maker's words), not left to find it
    // gone at the next start.
    QStringList undone;
    QString lastFailure;
    // Ends both connections when the function returns. It is declared after the locals that the
    // lambdas capture by reference, so it is destroyed before them.
    QObject listener;
    connect(&context, &DataContext::saveFailed, &listener, [&lastFailure](const QString& reason) { lastFailure = reason; });
    connect(&context, &DataContext::editUndone, &listener, [&undone, &lastFailure](const QString& description) {
        const QString told = description.isEmpty()
                                 ? QStringLiteral("A change could not be saved (%1) and was undone.").arg(lastFailure)
                                 : description;
        if (!undone.contains(told))
            undone.append(told);
    });
    std::optional<QString> failure;
    try {
        context.save();
    } catch (const StoreError& error) {
        failure = error.description();
    }
    // Without undone edits the result is the save's own failure, or nothing if it succeeded. With
    // them, text is returned even after a successful save: one undone edit and a failed save give
    // two lines.
    if (undone.isEmpty())
        return failure;
    if (failure)
        undone.append(QStringLiteral("The other changes could not be saved either: ") + *failure + QStringLiteral("."));
    return undone.join(u'\n');
}

void DataController::closeForQuit()
{
    // A failure is only logged, and the checkpoint below still runs.
    if (const auto failure = saveRemainingChanges())
        Log::write(u"⚠️", u"DataController", QStringLiteral("Unsaved changes at quit: ") + *failure);
    if (m_container->checkpoint())
        Log::write({}, u"DataController", QStringLiteral("Store written back into its file"));
}

void DataController::setSharedForTesting(DataController* controller)
{
    // The controller must outlive its use as the override; passing null brings back the regular
    // instance.
    sharedOverride.store(controller);
}

DataContext& DataController::mainContext()
{
    return m_container->mainContext();
}

void DataController::checkiCloudStatus()
{
    applyAccountStatus(noAccountStatus);
}

void DataController::applyAccountStatus(int rawStatus)
{
    // Only this signal depends on the status being new. After status 3 and then an account error,
    // applying 3 again emits no status change but still replaces the error message.
    if (m_iCloudStatus != rawStatus) {
        m_iCloudStatus = rawStatus;
        emit iCloudStatusChanged();
    }
    switch (rawStatus) {
    case 0:
        setICloudAvailable(false);
        setSyncStatusMessage(QStringLiteral("Could not determine the cloud account status"));
        break;
    case 1:
        setICloudAvailable(true);
        setSyncStatusMessage(QStringLiteral("Cloud sync enabled"));
        break;
    case 2:
        setICloudAvailable(false);
        setSyncStatusMessage(QStringLiteral("Cloud sync is restricted"));
        break;
    case 3:
        setICloudAvailable(false);
        setSyncStatusMessage(QStringLiteral("Local only — no cloud account on this computer"));
        break;
    case 4:
        setICloudAvailable(false);
        setSyncStatusMessage(QStringLiteral("Cloud sync temporarily unavailable"));
        break;
    default:
        setICloudAvailable(false);
        setSyncStatusMessage(QStringLiteral("Unknown cloud account status"));
        break;
    }
}

void DataController::applyAccountError(const QString& localizedDescription)
{
    // The last raw status is left as it was.
    setICloudAvailable(false);
    setSyncStatusMessage(QStringLiteral("Cloud account error: ") + localizedDescription);
}

void DataController::setSyncStatusMessage(const QString& message)
{
    if (m_syncStatusMessage == message)
        return;
    // Stored before the signal, so a slot that reads the message sees the new one.
    m_syncStatusMessage = message;
    emit syncStatusMessageChanged();
}

void DataController::setICloudAvailable(bool available)
{
    if (m_iCloudAvailable == available)
        return;
    m_iCloudAvailable = available;
    emit iCloudAvailableChanged();
}

}  // namespace tanvo
