#include "ai/ModelStorageLocation.h"

#include "platform/UserDefaults.h"

#include <QStandardPaths>

namespace tanvo {

ModelStorageLocation::ModelStorageLocation(UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults)
{
    const auto stored = m_defaults.optionalString(customPathKey);
    if (stored && !stored->isEmpty())
        m_customDirectory = *stored;
}

ModelStorageLocation& ModelStorageLocation::shared()
{
    static ModelStorageLocation* instance = new ModelStorageLocation(UserDefaults::standard());
    return *instance;
}

QString ModelStorageLocation::defaultDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Tanvo/Models");
}

QString ModelStorageLocation::resolvedDirectory(const UserDefaults& defaults)
{
    const auto stored = defaults.optionalString(customPathKey);
    return stored && !stored->isEmpty() ? *stored : defaultDirectory();
}

QString ModelStorageLocation::resolvedDirectory()
{
    return resolvedDirectory(UserDefaults::standard());
}

QString ModelStorageLocation::currentDirectory() const
{
    return m_customDirectory.value_or(defaultDirectory());
}

void ModelStorageLocation::setCustomDirectory(const std::optional<QString>& folder)
{
    const bool changed = folder != m_customDirectory;
    m_customDirectory = folder;
    if (folder)
        m_defaults.setValue(customPathKey, *folder);
    else
        m_defaults.remove(customPathKey);
    if (changed)
        emit customDirectoryChanged();
}

void ModelStorageLocation::setLastMigrationSummary(const QString& summary)
{
    if (m_lastMigrationSummary == summary)
        return;
    m_lastMigrationSummary = summary;
    emit lastMigrationSummaryChanged();
}

}  // namespace tanvo
