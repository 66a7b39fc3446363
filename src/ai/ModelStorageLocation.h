#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace tanvo {

class UserDefaults;

// Where the on-device models live: a folder the user chose ("modelStorageCustomPath"), else
// "Tanvo/Models" in the documents folder.
class ModelStorageLocation : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString currentDirectory READ currentDirectory NOTIFY customDirectoryChanged)
    Q_PROPERTY(bool isUsingCustomDirectory READ isUsingCustomDirectory NOTIFY customDirectoryChanged)
    Q_PROPERTY(QString lastMigrationSummary READ lastMigrationSummaryText NOTIFY lastMigrationSummaryChanged)

public:
    static inline const QString customPathKey = QStringLiteral("modelStorageCustomPath");
    static inline const QString migrationCompletedKey = QStringLiteral("modelStorageMigrationCompleted_v1");

    // The result of every move.
    struct MigrationOutcome {
        enum class Kind { migrated, failed, nothingToMigrate };
        Kind kind = Kind::nothingToMigrate;
        int itemCount = 0;
        qint64 bytes = 0;
        QString error;
        static MigrationOutcome failure(const QString& text) { return {Kind::failed, 0, 0, text}; }
    };

    explicit ModelStorageLocation(UserDefaults& defaults, QObject* parent = nullptr);
    static ModelStorageLocation& shared();

    // Reads the setting at every call; does not create the folder.
    static QString resolvedDirectory(const UserDefaults& defaults);
    static QString resolvedDirectory();
    static QString defaultDirectory();

    const std::optional<QString>& customDirectory() const { return m_customDirectory; }
    QString currentDirectory() const;
    bool isUsingCustomDirectory() const { return m_customDirectory.has_value(); }
    void setCustomDirectory(const std::optional<QString>& folder);
    const std::optional<QString>& lastMigrationSummary() const { return m_lastMigrationSummary; }

    // Creates the current folder with its parents. False with `error` set when it cannot.
    bool ensureDirectoryExists(QString* error = nullptr) const;
    // Bytes the folder's non-hidden files occupy on disk (allocated size, else logical size).
    static qint64 directorySize(const QString& folder);

    // Once per installation: moves models this application left in its earlier cache folder into
    // the models folder. The model-hub cache that other programs share is read, never moved.
    MigrationOutcome migrateLegacyModelsIfNeeded();
    // Makes `folder` the models folder, optionally moving the current models there. A folder
    // inside the current one (or containing it) is refused; when the new folder cannot be made or
    // nothing of the old one can be moved, the previous folder is restored and the outcome is
    // `failed`.
    MigrationOutcome changeLocation(const QString& folder, bool moveExisting);
    MigrationOutcome resetToDefault(bool moveExisting);
    // The same, with the folders moved (or copied across drives) on a worker thread so that the
    // caller's window keeps drawing; resumes on the main thread.
    QCoro::Task<MigrationOutcome> changeDirectory(QString folder, bool migrate);
    QCoro::Task<MigrationOutcome> resetToDefaultDirectory(bool migrate);

    // The earlier cache folders, in search order.
    QStringList legacyModelDirectories() const;
    // Moves the model folders among `source`'s top-level entries into `destination`; never
    // merges into an existing entry, never moves other files, refuses nested folders. Fails
    // when model folders were there but none of them could be moved. Touches no member, so it
    // may run on any thread.
    static MigrationOutcome moveModelFolders(const QString& source, const QString& destination);

    // Run after the layout changed (by default a rescan of the shared inventory).
    void setLayoutChangedHandler(std::function<void()> handler) { m_layoutChanged = std::move(handler); }
    QString lastMigrationSummaryText() const { return m_lastMigrationSummary.value_or(QString()); }

signals:
    void customDirectoryChanged();
    void lastMigrationSummaryChanged();

protected:
    void setLastMigrationSummary(const QString& summary);
    UserDefaults& m_defaults;

private:
    struct Switch;
    // The first half of a change: the checks, the new setting and its folder. Returns the
    // outcome when the change ends there (refused or failed), else nothing.
    std::optional<MigrationOutcome> beginSwitch(Switch& change);
    MigrationOutcome finishSwitch(const Switch& change, const MigrationOutcome& moved);
    MigrationOutcome switchTo(const std::optional<QString>& folder, bool moveExisting, const QString& summaryEnding);
    QCoro::Task<MigrationOutcome> switchToInBackground(std::optional<QString> folder, bool moveExisting, QString summaryEnding);
    void layoutChanged();

    std::function<void()> m_layoutChanged;
    std::optional<QString> m_customDirectory;
    std::optional<QString> m_lastMigrationSummary;
};

}  // namespace tanvo
