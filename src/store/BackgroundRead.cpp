#include "store/BackgroundRead.h"

#include "store/ModelContainer.h"
#include "store/StoreError.h"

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
    try {
        return context.fetchCount(type) >= minimumRecords;
    } catch (const StoreError&) {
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
