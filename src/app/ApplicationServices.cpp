#include "app/ApplicationServices.h"

#include "ai/OpenRouterService.h"
#include "analysis/FollowUpService.h"
#include "analysis/MeetingIntelligenceService.h"
#include "audio/LiveTranscriberFactory.h"
#include "audio/MacLiveParakeetTranscribing.h"
#include "audio/SpeechLayerRecognizer.h"
#include "audio/SpeechRecognition.h"
#include "integrations/CalendarService.h"
#include "integrations/copilot/MacCopilotService.h"
#include "integrations/NotificationService.h"
#include "integrations/search/MacGlobalSearchService.h"
#include "integrations/search/MacUniversalCaptureService.h"
#include "models/Project.h"
#include "platform/Keychain.h"
#include "store/ClientService.h"
#include "store/ContactService.h"
#include "store/DataController.h"
#include "store/ProjectService.h"
#include "platform/Log.h"
#include "platform/UserNotificationCenter.h"

#include <QTimer>

#include <optional>

namespace tanvo {

void startApplicationServices()
{
    // Live transcription during capture: the transcriber the "liveTranscriptionEngine" setting
    // names, and the system recognizer the capture service falls back to.
    setLiveTranscriberFactory(makeLiveTranscriber);
    setSystemSpeechRecognizerFactory(speechLayerRecognizerFactory());

    DataController& store = DataController::shared();
    DataContext& context = store.mainContext();
    // The notification scheduler sends what fell due while the application was closed.
    UserNotificationCenter::current();
    NotificationService::shared().setModelContext(&context);
    CalendarService::shared().setModelContext(&context);
    ClientService::shared().setModelContext(&context);
    ContactService::shared().setModelContext(&context);
    ProjectService::shared().setModelContext(&context);
    MacCopilotService::shared().setModelContext(&context);
    // The co-pilot searches past meetings through the meeting memory, which reads this context.
    MeetingIntelligenceService::shared().setModelContext(&context);
    // Search: a new project gets its search document at once; media imports store their
    // meetings in the main context.
    ProjectService::shared().setProjectIndexer(
        [](const std::shared_ptr<Project>& project) { MacGlobalSearchService::shared().indexProject(*project); });
    MacUniversalCaptureService::shared().setModelContext(&context);
    FollowUpService::shared().setModelContext(&context);

    // The cloud API key lives in the keychain, not the store; erase-all removes it too.
    store.addEraseStep([] { Keychain::standard().deletePassword(OpenRouterService::apiKeyAccount); });

    // Contacts follow the people named in meetings; rebuilt once per start, in batches, after
    // the first window is up.
    QTimer::singleShot(0, [] {
        static std::optional<QCoro::Task<void>> rebuild;
        rebuild.emplace(ContactService::shared().rebuildFromMeetings());
    });

    // Clients, projects and unindexed notes are re-indexed for search once the main window is
    // up, at most every twelve hours.
    QTimer::singleShot(0, [] {
        MacGlobalSearchService::shared().setModelContext(&DataController::shared().mainContext());
        static std::optional<QCoro::Task<void>> bootstrap;
        bootstrap.emplace(MacGlobalSearchService::shared().bootstrap(false));
    });

    // Duplicate calendar imports are merged once per start; then reminders are scheduled and the
    // calendar syncs (which also starts its auto-sync timer).
    QTimer::singleShot(0, [] {
        const int merged = CalendarService::autoMergeDuplicates(DataController::shared().container());
        if (merged > 0)
            Log::write(u"📅", u"CalendarService", QStringLiteral("Merged %1 duplicate calendar meetings at launch").arg(merged));
        static std::optional<QCoro::Task<void>> startup;
        startup.emplace([]() -> QCoro::Task<void> {
            co_await NotificationService::shared().refreshAuthorizationStatus();
            co_await NotificationService::shared().scheduleMeetingReminders();
            if (CalendarService::shared().isAuthorized())
                co_await CalendarService::shared().performAutoSyncIfNeeded();
        }());
    });
}

}  // namespace tanvo
