/*
 * Hands the chat views one bundle of service pointers, either the set a test has installed or one
 * built from the application's singletons on every call.
 */
#include "views/chat/ChatServices.h"

#include "ai/MLXService.h"
#include "ai/OpenRouterService.h"
#include "analysis/MeetingIntelligenceService.h"
#include "integrations/search/MacPDFIndexService.h"
#include "platform/AppNotificationCenter.h"
#include "platform/UserDefaults.h"
#include "store/DataController.h"
#include "store/VectorDBService.h"

#include <optional>

namespace tanvo {

namespace {
std::optional<ChatServices>& testServices()
{
    static std::optional<ChatServices> services;
    return services;
}
}  // namespace

void ChatServices::setSharedForTesting(const ChatServices* services)
{
    // The struct is copied, so the caller's own may go away, but the services it points to are not
    // owned here and must outlive their use.
    testServices() = services ? std::optional<ChatServices>(*services) : std::nullopt;
}

ChatServices ChatServices::shared()
{
    if (testServices())
        return *testServices();
    return {&DataController::shared().mainContext(), &UserDefaults::standard(), &MLXService::shared(),
            &OpenRouterService::shared(),           &MeetingIntelligenceService::shared(), &AppNotificationCenter::shared(),
            &MacPDFIndexService::shared(),          &VectorDBService::shared()};
}

}  // namespace tanvo
