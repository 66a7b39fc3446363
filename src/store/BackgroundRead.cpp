#include "store/BackgroundRead.h"

#include "store/ModelContainer.h"
#include "store/StoreError.h"

namespace tanvo::BackgroundRead {

bool isWorthwhile(DataContext& context, const RecordType& type)
{
    if (context.hasChanges(type) || context.container().path().isEmpty())
        return false;
    try {
        return context.fetchCount(type) >= minimumRecords;
    } catch (const StoreError&) {
        return false;
    }
}

}  // namespace tanvo::BackgroundRead
