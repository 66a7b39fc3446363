#include "app/ApplicationServices.h"

#include "ai/OpenRouterService.h"
#include "audio/LiveTranscriberFactory.h"
#include "audio/MacLiveParakeetTranscribing.h"
#include "audio/SpeechLayerRecognizer.h"
#include "audio/SpeechRecognition.h"
#include "integrations/CalendarService.h"
#include "integrations/NotificationService.h"
#include "integrations/detection/MacCalendarAutoRecordService.h"
#include "integrations/detection/MacConferencingDetectionService.h"
#include "app/MacAppDelegate.h"
#include "app/MainWindowActivation.h"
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

    // The cloud API key lives in the keychain, not the store; erase-all removes it too.
    store.addEraseStep([] { Keychain::standard().deletePassword(OpenRouterService::apiKeyAccount); });

    // Meeting detection brings the main window forward in regular mode; the calendar poll runs
    // when its reminders or its smart preparation is on (call detection starts with the delegate).
    const auto bringForward = [] {
        if (MacAppDelegate* delegate = MacAppDelegate::current())
            delegate->setActivationPolicy(MacAppDelegate::ActivationPolicy::regular);
        return MainWindowActivation::activateMainWindow();
    };
    MacConferencingDetectionService::setApplicationActivator(bringForward);
    MacCalendarAutoRecordService::setApplicationActivator([bringForward] { bringForward(); });
    if (MacCalendarAutoRecordService::shared().isEnabled() || MacCalendarAutoRecordService::shared().proactivePrepEnabled())
        MacCalendarAutoRecordService::shared().start();

    // Contacts follow the people named in meetings; rebuilt once per start, in batches, after
    // the first window is up.
    QTimer::singleShot(0, [] {
        static std::optional<QCoro::Task<void>> rebuild;
        rebuild.emplace(ContactService::shared().rebuildFromMeetings());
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
