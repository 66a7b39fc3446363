/*
 * Gathers the addresses of the shared service instances into one struct, which only points at them
 * and owns none.
 */
#include "views/models/ModelServices.h"

#include "ai/MLXService.h"
#include "ai/ModelStorageLocation.h"
#include "ai/ModelStorageService.h"
#include "ai/OpenRouterService.h"
#include "platform/UserDefaults.h"

namespace tanvo {

ModelServices ModelServices::shared()
{
    return {&MLXService::shared(), &OpenRouterService::shared(), &ModelStorageService::shared(),
            &ModelStorageLocation::shared(), &UserDefaults::standard()};
}

}  // namespace tanvo
