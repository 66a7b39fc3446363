#include "app/ApplicationServices.h"

#include "ai/OpenRouterService.h"
#include "platform/Keychain.h"
#include "store/ClientService.h"
#include "store/ContactService.h"
#include "store/DataController.h"
#include "store/ProjectService.h"

#include <QTimer>

#include <optional>

namespace tanvo {

void startApplicationServices()
{
    DataController& store = DataController::shared();
    DataContext& context = store.mainContext();
    ClientService::shared().setModelContext(&context);
    ContactService::shared().setModelContext(&context);
    ProjectService::shared().setModelContext(&context);

    // The cloud API key lives in the keychain, not the store; erase-all removes it too.
    store.addEraseStep([] { Keychain::standard().deletePassword(OpenRouterService::apiKeyAccount); });

    // Contacts follow the people named in meetings; rebuilt once per start, in batches, after
    // the first window is up.
    QTimer::singleShot(0, [] {
        static std::optional<QCoro::Task<void>> rebuild;
        rebuild.emplace(ContactService::shared().rebuildFromMeetings());
    });
}

}  // namespace tanvo
