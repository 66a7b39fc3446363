#include "views/actionitems/ChangeSaving.h"

#include "platform/Log.h"
#include "store/DataContext.h"
#include "store/StoreError.h"

namespace tanvo {

QString saveOrRollBack(DataContext& context, const QString& what)
{
    try {
        context.save();
        return {};
    } catch (const StoreError& error) {
        context.rollback();
        Log::write(QStringLiteral("⚠️"), QStringLiteral("ActionItems"),
                   QStringLiteral("Saving ") + what + QStringLiteral(" failed: ") + error.description());
        return QStringLiteral("Couldn't save ") + what + QStringLiteral(": ") + error.description();
    }
}

}  // namespace tanvo
