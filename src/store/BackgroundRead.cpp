#include "store/BackgroundRead.h"

#include "platform/SqliteDatabase.h"
#include "store/ModelContainer.h"

#include <QFileInfo>

namespace tanvo::BackgroundRead {

bool isWorthwhile(DataContext& context, const RecordType& type)
{
    return !context.hasChanges(type) && isWorthwhileBesideUnsaved(context, type);
}

bool isWorthwhileBesideUnsaved(DataContext& context, const RecordType& type)
{
    if (context.container().path().isEmpty())
        return false;
    // The saved records alone, counted in the store: the context's count of what it holds
    // unsaved too fetches every record.
    try {
        auto count = context.container().database().prepare(QStringLiteral("SELECT COUNT(*) FROM %1").arg(ModelContainer::tableName(type)));
        return count.step() && count.columnInt(0) >= minimumRecords;
    } catch (const SqliteError&) {
        return false;
    }
}

bool isWorthwhileForLongFields(DataContext& context, const RecordType& type)
{
    if (isWorthwhile(context, type))
        return true;
    const QString& path = context.container().path();
    if (path.isEmpty() || context.hasChanges(type))
        return false;
    // What was saved lately may still stand in the write-ahead log.
    return QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size() >= largeStoreBytes;
}

}  // namespace tanvo::BackgroundRead
