#pragma once

#include <QObject>
#include <QString>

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
    QString lastMigrationSummaryText() const { return m_lastMigrationSummary.value_or(QString()); }

signals:
    void customDirectoryChanged();
    void lastMigrationSummaryChanged();

protected:
    void setLastMigrationSummary(const QString& summary);
    UserDefaults& m_defaults;

private:
    std::optional<QString> m_customDirectory;
    std::optional<QString> m_lastMigrationSummary;
};

}  // namespace tanvo
