#pragma once

// Pushes a meeting's action items into a reminders list: one reminder per item, made on the
// first push and rewritten on later ones (title, notes naming the meeting and assignee,
// priority, completion and due date). Which reminder belongs to which item is kept in the
// setting "macActionItemReminderIDMap" (item id → reminder identifier); the target list is
// "macRemindersPreferredListID", else the default list. An item completed in the application
// completes its reminder on the next push, even when completed items are otherwise left out.
// Main thread only.

#include "integrations/RemindersStore.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <stdexcept>

namespace tanvo {

class Meeting;
struct ActionItem;
class UserDefaults;

// The push's failures, each with its user-facing text.
class RemindersError : public std::runtime_error {
public:
    enum Kind { saveFailed, permissionDenied, noList };
    RemindersError(Kind kind, const QString& underlying = {});
    Kind kind() const { return m_kind; }
    QString localizedDescription() const { return m_description; }

private:
    Kind m_kind;
    QString m_description;
};

class MacRemindersService : public QObject {
    Q_OBJECT
    Q_PROPERTY(int authorizationStatus READ authorizationStatus NOTIFY authorizationStatusChanged)
    Q_PROPERTY(QString lastSyncSummary READ lastSyncSummaryText NOTIFY lastSyncSummaryChanged)
    Q_PROPERTY(bool isSyncing READ isSyncing NOTIFY isSyncingChanged)
    Q_PROPERTY(QString preferredListID READ preferredListIDText WRITE setPreferredListIDText NOTIFY preferredListIDChanged)
    Q_PROPERTY(QString storeFolder READ storeFolder NOTIFY storeFolderChanged)

public:
    struct SyncResult {
        int created = 0;
        int updated = 0;
        int skipped = 0;
        std::optional<QString> listName;
    };

    // `storeFolder`: the lists' folder (the configured one when empty).
    explicit MacRemindersService(UserDefaults& defaults, const QString& storeFolder = {}, QObject* parent = nullptr);
    ~MacRemindersService() override;
    // The installed instance, else one over the standard settings made on first use.
    static MacRemindersService& shared();
    static void installShared(MacRemindersService* service);

    static QString preferredListKey() { return QStringLiteral("macRemindersPreferredListID"); }
    static QString mappingKey() { return QStringLiteral("macActionItemReminderIDMap"); }

    RemindersStore& store() { return *m_store; }
    int authorizationStatus() const { return m_authorizationStatus; }
    std::optional<QString> lastSyncSummary() const { return m_lastSyncSummary; }
    QString lastSyncSummaryText() const { return m_lastSyncSummary.value_or(QString()); }
    bool isSyncing() const { return m_isSyncing; }
    std::optional<QString> preferredListID() const { return m_preferredListID; }
    void setPreferredListID(const std::optional<QString>& identifier);
    QString preferredListIDText() const { return m_preferredListID.value_or(QString()); }
    void setPreferredListIDText(const QString& identifier);

    QCoro::Task<bool> requestAccess();
    // Publishes the access the lists' folder gives now (it may have changed outside the
    // application).
    void refreshAuthorizationStatus() { setAuthorizationStatus(currentStatus()); }
    // The folder of the lists; choosing another stores it under "macRemindersFolderPath" (an
    // empty text goes back to the default folder) and reads the lists from there.
    QString storeFolder() const { return m_store->folder(); }
    void setStoreFolder(const QString& folder);
    // Throws RemindersError.
    QCoro::Task<SyncResult> syncActionItems(std::shared_ptr<Meeting> meeting, bool includeCompleted);
    // Opens the reminders folder with the desktop's handler for folders; false when the desktop
    // has none (or the folder cannot be made).
    bool openRemindersApp();

    std::optional<ReminderList> targetList();
    static QString reminderNotes(const ActionItem& item, const Meeting& meeting);
    static QString summaryText(const SyncResult& result);
    static int priorityFor(const std::optional<QString>& priorityRaw);

signals:
    void authorizationStatusChanged();
    void lastSyncSummaryChanged();
    void isSyncingChanged();
    void preferredListIDChanged();
    void storeFolderChanged();

private:
    int currentStatus() const;
    void setAuthorizationStatus(int status);
    void setIsSyncing(bool value);

    UserDefaults& m_defaults;
    std::unique_ptr<RemindersStore> m_store;
    int m_authorizationStatus = 0;
    std::optional<QString> m_lastSyncSummary;
    bool m_isSyncing = false;
    std::optional<QString> m_preferredListID;
};

}  // namespace tanvo
