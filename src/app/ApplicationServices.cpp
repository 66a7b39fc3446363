#include "app/ApplicationServices.h"

#include "ai/MLXService.h"
#include "ai/ModelStorageService.h"
#include "ai/OpenRouterService.h"
#include "analysis/ActionItemsBackgroundService.h"
#include "analysis/CommitmentExtractionService.h"
#include "analysis/EditLearningService.h"
#include "analysis/FollowUpService.h"
#include "analysis/MeetingFocusedAnalysisService.h"
#include "analysis/MeetingIntelligenceService.h"
#include "analysis/MeetingService.h"
#include "analysis/reports/MacDeltaDigestService.h"
#include "analysis/reports/MacSeriesNarrativeService.h"
#include "app/CaptureServiceControl.h"
#include "app/ModelServiceStatus.h"
#include "app/MacAppDelegate.h"
#include "app/MacMainViewModel.h"
#include "app/MainWindowActivation.h"
#include "app/MainWindowStartup.h"
#include "audio/LiveTranscriberFactory.h"
#include "audio/MacLiveParakeetTranscribing.h"
#include "audio/SpeechLayerRecognizer.h"
#include "audio/SpeechRecognition.h"
#include "integrations/CalendarService.h"
#include "integrations/MultiSourceDraftService.h"
#include "integrations/NotificationService.h"
#include "integrations/copilot/MacCopilotService.h"
#include "integrations/detection/MacCalendarAutoRecordService.h"
#include "integrations/detection/MacConferencingDetectionService.h"
#include "integrations/search/MacGlobalSearchService.h"
#include "integrations/search/MacUniversalCaptureService.h"
#include "models/Project.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotificationCenter.h"
#include "store/ClientService.h"
#include "store/ContactService.h"
#include "store/DataController.h"
#include "store/ProjectService.h"
#include "store/VectorDBService.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QTimer>

#include <chrono>
#include <optional>

namespace tanvo {

namespace {

// Hands the store's context to the services that work on records, in a fixed order, starts the
// search bootstrap and the contact rebuild without waiting for them, then brings notification,
// calendar, follow-up and reminder state up to date. Runs each time a main view is shown.
QCoro::Task<void> configureServices()
{
    DataContext& context = DataController::shared().mainContext();
    NotificationService::shared().setModelContext(&context);
    Log::write(u"🔔", u"NotificationService", u"✅ Model context set");
    CalendarService::shared().setModelContext(&context);
    FollowUpService::shared().setModelContext(&context);
    MeetingIntelligenceService::shared().setModelContext(&context);
    ContactService::shared().setModelContext(&context);
    ClientService::shared().setModelContext(&context);
    ProjectService::shared().setModelContext(&context);
    ActionItemsBackgroundService::shared().setModelContext(&context);
    MacCopilotService::shared().setModelContext(&context);
    CommitmentExtractionService::shared().setModelContext(&context);
    EditLearningService::shared().setModelContext(&context);
    EditLearningService::shared().rebuildFewShotBlock();

    // The vector store's in-memory index builds in the background, so that no first search
    // holds the window. Clients, projects and unindexed notes are re-indexed for search, at
    // most every twelve hours; and contacts follow the people named in meetings. None of it is
    // waited for.
    VectorDBService::shared().startIndexLoad();
    MacGlobalSearchService::shared().setModelContext(&context);
    static std::optional<QCoro::Task<void>> bootstrap;
    bootstrap.emplace(MacGlobalSearchService::shared().bootstrap(false));
    MultiSourceDraftService::shared().setModelContext(&context);
    // The people of the address book join the contacts once the meetings' people are in, so
    // that a name known to both becomes one contact.
    static std::optional<QCoro::Task<void>> rebuild;
    rebuild.emplace([]() -> QCoro::Task<void> {
        co_await ContactService::shared().rebuildFromMeetings();
        co_await ContactService::shared().importAddressBook();
    }());

    co_await NotificationService::shared().refreshAuthorizationStatus();
    // Reading the authorization also brings the calendar service's status up to date.
    if (CalendarService::shared().isAuthorized())
        co_await CalendarService::shared().performAutoSyncIfNeeded();
    co_await FollowUpService::shared().analyzeMeetings();
    co_await NotificationService::shared().scheduleMeetingReminders();
}

// Half a second after the main view shows, the selected on-device model loads; a successful
// load is followed by the background action-item scan, which is not waited for.
QCoro::Task<void> loadSelectedModelSoon()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(500));
    auto load = autoLoadSelectedModel(MLXService::shared(), UserDefaults::standard());
    if (!co_await load)
        co_return;
    static std::optional<QCoro::Task<void>> scan;
    scan.emplace(ActionItemsBackgroundService::shared().scanMeetings(false));
}

void runMainWindowStartupTasks(bool& hasAttemptedModelLoad)
{
    static std::optional<QCoro::Task<void>> configure;
    configure.emplace(configureServices());
    if (hasAttemptedModelLoad)
        return;
    hasAttemptedModelLoad = true;
    static std::optional<QCoro::Task<void>> load;
    load.emplace(loadSelectedModelSoon());
}

// The analysis services other services and the views reach through their shared instances.
// They live as long as the process.
void installAnalysisServices(DataContext& context)
{
    MLXService& mlx = MLXService::shared();
    UserDefaults& defaults = UserDefaults::standard();
    auto* commitments = new CommitmentExtractionService(mlx);
    CommitmentExtractionService::installShared(commitments);
    EditLearningService::installShared(new EditLearningService(defaults));

    auto* meetings = new MeetingService(mlx, defaults);
    meetings->setModelContext(&context);
    meetings->setCommitmentExtractor(commitments);
    meetings->setDeadlineReminderScheduler(
        [](std::shared_ptr<Meeting> meeting) { return NotificationService::shared().scheduleDeadlineReminders(std::move(meeting)); });
    // Installing also gives it the meeting index of the intelligence service.
    MeetingService::installShared(meetings);

    ActionItemsBackgroundService::installShared(
        new ActionItemsBackgroundService(mlx, defaults, MeetingFocusedAnalysisService::shared().actionItemsAnalyzer()));

    MacDeltaDigestService::shared().setModelContext(&context);
    MacSeriesNarrativeService::shared().setModelContext(&context);
}

}  // namespace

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
    installAnalysisServices(context);
    // Services that must have the context before the main view shows (the menu bar and
    // notification responses reach them first).
    NotificationService::shared().setModelContext(&context);
    CalendarService::shared().setModelContext(&context);
    MeetingIntelligenceService::shared().setModelContext(&context);
    MacCopilotService::shared().setModelContext(&context);
    // Search: a new project gets its search document at once; media imports store their
    // meetings in the main context.
    ProjectService::shared().setModelContext(&context);
    ProjectService::shared().setProjectIndexer(
        [](const std::shared_ptr<Project>& project) { MacGlobalSearchService::shared().indexProject(*project); });
    MacUniversalCaptureService::shared().setModelContext(&context);

    // The cloud API key lives in the keychain, not the store; erase-all removes it too, and with
    // the model files the downloaded models in the models folder.
    store.addEraseStep([](bool) {
        // The key the client holds is the stored one (read from the keychain at start).
        if (OpenRouterService::shared().apiKey().isEmpty())
            return QStringList();
        OpenRouterService::shared().setApiKey(QString());
        return QStringList{QStringLiteral("the cloud API key")};
    });
    // The contacts go, and with them the memory of who was imported from the address book.
    store.addEraseStep([] { ContactService::shared().forgetImportedPeople(); });
    store.addEraseStep([](bool removeDownloadedModels) {
        if (!removeDownloadedModels)
            return QStringList();
        MLXService::shared().unloadModel();
        qint64 bytes = 0;
        const int count = ModelStorageService::shared().deleteAllDownloadedModels(&bytes);
        if (count == 0)
            return QStringList();
        return QStringList{QStringLiteral("%1 downloaded model%2 (%3)").arg(count).arg(count == 1 ? QString() : QStringLiteral("s"),
                                                                                formattedFileSize(bytes))};
    });

    MacMainViewModel::setStartupTasks(runMainWindowStartupTasks);

    // The shell follows the recording (sidebar, tray, the quit path that keeps it) through the
    // capture service and the meeting detail's recording controller.
    MacCaptureControl::setShared(new CaptureServiceControl(QCoreApplication::instance()));
    // The sidebar footer shows the loaded model and unloads it through the model service.
    LocalModelStatus::setShared(new ModelServiceStatus(MLXService::shared(), OpenRouterService::shared(), UserDefaults::standard(),
                                                          QCoreApplication::instance()));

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

    // Duplicate calendar imports are merged once per start.
    QTimer::singleShot(0, []() -> QCoro::Task<void> {
        auto merging = CalendarService::autoMergeDuplicatesIfAny(DataController::shared().container());
        const int merged = co_await std::move(merging);
        if (merged > 0)
            Log::write(u"📅", u"CalendarService", QStringLiteral("Merged %1 duplicate calendar meetings at launch").arg(merged));
    });
}

void closeApplicationData()
{
    DataController::shared().closeForQuit();
    UserDefaults::standard().checkpoint();
}

}  // namespace tanvo
