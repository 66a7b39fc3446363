#include "store/DataController.h"

namespace tanvo {

StoreSchema applicationStoreSchema()
{
    StoreSchema schema;
    schema.version = QStringLiteral("1.0.0");
    return schema;
}

}  // namespace tanvo
