/*
 * Notices calls in conferencing applications and offers to record them. The timer reads
 * applications, windows and audio clients on a worker thread; the result returns to the service's
 * own thread, where evaluate() runs its scans. Every scan ends in presentPrompt(), which holds
 * back dismissed, recently shown or already recorded calls and otherwise shows a panel and posts a
 * notification. Accepting either one leads to openMeetingForDetectedCall(), which reuses a
 * calendar meeting, lets the user choose, or creates a new one, and then asks the application to
 * open it and record. The key sets and maps carry the state from one pass to the next.
 */
#include "integrations/detection/MacConferencingDetectionService.h"

#include "audio/MacAudioCaptureService.h"
#include "integrations/CalendarService.h"
#include "integrations/detection/DetectionReaders.h"
#include "models/Meeting.h"
#include "platform/AppNotificationCenter.h"
#include "platform/Dates.h"
#include "platform/DomainError.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotificationCenter.h"
#include "store/ActionItemsInbox.h"
#include "store/DataContext.h"
#include "store/DataController.h"

#include <QGuiApplication>
#include <QLocale>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <mutex>

namespace tanvo {

namespace {

// Not owned. While it is set, shared() returns it and never builds the real instance.
MacConferencingDetectionService* sharedOverride = nullptr;

std::function<bool()>& sharedActivator()
{
    static std::function<bool()> activator;
    return activator;
}

// Without the application shell: the first titled window comes forward.
bool activateFirstTitledWindow()
{
    // Reports the state before this call changes it; activateAppAndOpenMeeting() picks its delay
    // by it.
    bool wasVisible = false;
    QWindow* titled = nullptr;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        // Untitled windows and tool windows neither count as visible nor come forward.
        if (window->title().isEmpty() || window->flags().testFlag(Qt::Tool))
            continue;
        if (window->isVisible() && !window->windowStates().testFlag(Qt::WindowMinimized))
            wasVisible = true;
        if (!titled)
            titled = window;
    }
    if (titled) {
        // Only the minimized flag is cleared, so a maximized window stays maximized.
        titled->setWindowStates(titled->windowStates() & ~Qt::WindowMinimized);
        titled->show();
        titled->raise();
        titled->requestActivate();
    }
    return wasVisible;
}

void log(const QString& message)
{
    Log::write(u"📞", u"ConferencingDetection", message);
}

QDateTime meetingStart(const Meeting& meeting)
{
    return meeting.startTime().value_or(meeting.createdAt());
}

// A meeting without an end counts as one hour long: a 10:00 start gives 11:00.
QDateTime meetingEnd(const Meeting& meeting)
{
    return meeting.endTime().value_or(meetingStart(meeting).addSecs(60 * 60));
}

// The same for past and future starts: 5 minutes ago and 5 minutes ahead both give 300000 ms. Used
// to break ties between equal scores.
qint64 distanceToNow(const Meeting& meeting, const QDateTime& now)
{
    return std::llabs(meetingStart(meeting).msecsTo(now));
}

// Lower-cased words split at every character that is neither a letter nor a digit.
QStringList wordsOf(const QString& text)
{
    // "Q3-Plan: Sales" gives "q3", "plan" and "sales".
    QStringList words;
    QString current;
    for (const QChar character : Text::lowercased(text)) {
        if (character.isLetterOrNumber()) {
            current.append(character);
        } else if (!current.isEmpty()) {
            words.append(current);
            current.clear();
        }
    }
    // The last word has no separator after it, so it is added here.
    if (!current.isEmpty())
        words.append(current);
    return words;
}

// Words that say nothing about which meeting it is, such as service names and general call terms.
// Left in, they would make unrelated titles match. Entries must be lower-case, because wordsOf()
// lower-cases its words.
const QSet<QString>& stopWords()
{
    static const QSet<QString> words = {
        QStringLiteral("a"),       QStringLiteral("active"),       QStringLiteral("an"),     QStringLiteral("and"),
        QStringLiteral("app"),     QStringLiteral("audio"),        QStringLiteral("call"),   QStringLiteral("com"),
        QStringLiteral("conversation"), QStringLiteral("for"),     QStringLiteral("huddle"), QStringLiteral("in"),
        QStringLiteral("live"),    QStringLiteral("meeting"),      QStringLiteral("microsoft"), QStringLiteral("of"),
        QStringLiteral("on"),      QStringLiteral("screen"),       QStringLiteral("share"),  QStringLiteral("slack"),
        QStringLiteral("teams"),   QStringLiteral("the"),          QStringLiteral("to"),     QStringLiteral("us"),
        QStringLiteral("video"),   QStringLiteral("voice"),        QStringLiteral("with"),   QStringLiteral("zoom"),
    };
    return words;
}

// `needle` must be lower-case, as it is looked for in a lower-cased name.
struct HintRow {
    const char16_t* needle;
    QStringList hints;
};

// Rows are tried in order and the first needle found in the name wins. A name without a row serves
// as its own hint. An empty hint is contained in every text, so with the flag set an empty name
// gives no hint instead.
QStringList hintsFor(const QString& appName, const std::vector<HintRow>& rows, bool emptyNameHasNoHint)
{
    const QString lower = Text::lowercased(appName);
    for (const HintRow& row : rows)
        if (lower.contains(QStringView(row.needle)))
            return row.hints;
    if (emptyNameHasNoHint && lower.isEmpty())
        return {};
    return {lower};
}

QString upperUuid(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

}  // namespace

MacConferencingDetectionService::MacConferencingDetectionService(UserDefaults& defaults, UserNotificationCenter& notifications,
                                                                 Platform platform, std::unique_ptr<DetectionPanels> panels,
                                                                 QObject* parent)
    : QObject(parent), m_defaults(defaults), m_notifications(notifications), m_platform(std::move(platform)),
      m_panels(std::move(panels))
{
    // Only the functions the caller left empty are filled in, so a test can replace any of them;
    // the rest of the class calls them without checking.
    if (!m_platform.runningApplications)
        m_platform.runningApplications = [] { return RunningApplications::list(); };
    if (!m_platform.windowList) {
        // One connection, read by one thread at a time (the worker, or a caller of `heartbeat`).
        auto reader = std::make_shared<WindowListReader>();
        // Reader and lock are shared because readOnWorker() copies this function to the worker:
        // all copies must use the same connection and the same lock.
        auto readerLock = std::make_shared<std::mutex>();
        m_platform.windowList = [reader, readerLock] {
            const std::lock_guard<std::mutex> lock(*readerLock);
            return reader->read();
        };
    }
    if (!m_platform.audioProcesses)
        m_platform.audioProcesses = [] { return MacAudioProcessDiscovery::activeAudioProcesses(); };
    if (!m_platform.isCapturing)
        m_platform.isCapturing = [] { return MacAudioCaptureService::shared().isCapturing(); };
    if (!m_platform.activateApplication)
        m_platform.activateApplication = activateFirstTitledWindow;
    // Detection is on until a stored value says otherwise.
    m_enabled = m_defaults.optionalBool(QString::fromLatin1(enabledKey)).value_or(true);
    // A notification the desktop failed to show is the only failure of a posting.
    connect(&m_notifications, &UserNotificationCenter::delivered, this, [](const QString& identifier, const QString& error) {
        // The notification center reports other deliveries too, such as calendar reminders; the
        // prefix picks out the ones posted here.
        if (identifier.startsWith(QLatin1String(requestIdentifierPrefix)) && !error.isEmpty())
            log(QStringLiteral("failed to post notification: ") + error);
    });
    // One worker thread, so readings never run side by side.
    m_readers.setMaxThreadCount(1);
    connect(&m_workerReading, &QFutureWatcher<SystemReading>::finished, this, [this] {
        // A reading that ended without a result, for example through an exception, is dropped. The
        // switch is tested again because it may have been turned off while the worker was reading.
        if (m_workerReading.future().resultCount() > 0 && m_enabled)
            evaluate(m_workerReading.result());
    });
    registerConferencingCategory();
}

MacConferencingDetectionService::~MacConferencingDetectionService()
{
    // A reading still running finishes before the readers it calls go.
    m_workerReading.waitForFinished();
}

MacConferencingDetectionService& MacConferencingDetectionService::shared()
{
    if (sharedOverride)
        return *sharedOverride;
    Platform platform;
    // The activator is looked up at each call, so it may be installed after the instance exists.
    // The functions left empty here get their defaults in the constructor.
    platform.activateApplication = [] { return sharedActivator() ? sharedActivator()() : activateFirstTitledWindow(); };
    // Allocated once and never deleted, so it is not torn down among the other statics at exit.
    static MacConferencingDetectionService* instance =
        new MacConferencingDetectionService(UserDefaults::standard(), UserNotificationCenter::current(), platform, makeQuickDetectionPanels());
    return *instance;
}

void MacConferencingDetectionService::setSharedForTesting(MacConferencingDetectionService* service)
{
    sharedOverride = service;
}

void MacConferencingDetectionService::setApplicationActivator(std::function<bool()> activator)
{
    sharedActivator() = std::move(activator);
}

void MacConferencingDetectionService::setEnabled(bool enabled)
{
    // Stored even when nothing changes, so that an explicit choice is written where only the
    // default applied before. The timer is left alone: a tick does nothing while detection is off.
    m_defaults.setValue(QString::fromLatin1(enabledKey), enabled);
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    emit enabledChanged();
}

// --- Heartbeat ---------------------------------------------------------------------------------

namespace {

// A window list that cannot be read counts as empty, so applications and audio are still
// evaluated. It uses nothing but its argument, which lets it run on the worker.
MacConferencingDetectionService::SystemReading readSystem(const MacConferencingDetectionService::Platform& platform)
{
    return {platform.runningApplications(), platform.windowList().value_or(std::vector<WindowInfo>{}), platform.audioProcesses()};
}

}  // namespace

void MacConferencingDetectionService::start()
{
    // A second call changes nothing; the running timer and its rhythm stay.
    if (m_heartbeatTimer)
        return;
    m_heartbeatTimer = new QTimer(this);
    m_heartbeatTimer->setInterval(heartbeatIntervalMs);
    connect(m_heartbeatTimer, &QTimer::timeout, this, &MacConferencingDetectionService::readOnWorker);
    m_heartbeatTimer->start();
    // The first reading does not wait for the first tick.
    readOnWorker();
}

void MacConferencingDetectionService::readOnWorker()
{
    // A tick that finds the previous reading still running is skipped, so slow readings do not
    // pile up.
    if (!m_enabled || m_workerReading.isRunning())
        return;
    // Only the three readers go to the worker. The capture test and the activation stay behind on
    // the service's thread, and the task touches no member of the service.
    Platform readers;
    readers.runningApplications = m_platform.runningApplications;
    readers.windowList = m_platform.windowList;
    readers.audioProcesses = m_platform.audioProcesses;
    m_workerReading.setFuture(QtConcurrent::run(&m_readers, [readers = std::move(readers)] { return readSystem(readers); }));
}

void MacConferencingDetectionService::heartbeat()
{
    if (!m_enabled)
        return;
    // Reads and evaluates on the calling thread, so the result is in place when the call returns.
    evaluate(readSystem(m_platform));
}

bool MacConferencingDetectionService::isCapturing() const
{
    return m_platform.isCapturing();
}

void MacConferencingDetectionService::evaluate(const SystemReading& reading)
{
    if (!m_enabled)
        return;
    // presentPrompt() fills this set again during the pass; the clean-up at the end depends on it
    // holding only keys of this pass.
    m_detectedPromptKeysThisHeartbeat.clear();
    // Held only for the length of this pass and emptied after the scans.
    m_reading = reading;
    // The order matters when several scans find the same call: the first prompt starts the
    // cooldown, which holds back the later ones, so its signal is the one the user sees.
    for (const RunningApplication& application : m_reading.applications)
        if (ConferencingApps::conferencingAppName(application))
            evaluateRunningApplication(application);
    scanWindowCandidates();
    scanAudioProcesses();
    m_reading = {};
    // A dismissal lasts as long as the call keeps being detected. The first pass without any
    // signal for the key forgets it, so the next call in the same application prompts again.
    for (auto key = m_dismissedPromptKeys.begin(); key != m_dismissedPromptKeys.end();)
        key = m_detectedPromptKeysThisHeartbeat.contains(*key) ? std::next(key) : m_dismissedPromptKeys.erase(key);
    // The cooldown ends early in the same way when the call is no longer detected.
    for (auto entry = m_promptCooldownUntilByKey.begin(); entry != m_promptCooldownUntilByKey.end();)
        entry = m_detectedPromptKeysThisHeartbeat.contains(entry.key()) ? std::next(entry) : m_promptCooldownUntilByKey.erase(entry);
}

void MacConferencingDetectionService::evaluateRunningApplication(const RunningApplication& application)
{
    if (!m_enabled)
        return;
    const std::optional<QString> name = ConferencingApps::conferencingAppName(application);
    const std::optional<QString> key = ConferencingApps::conferencingAppKey(application);
    // While a recording runs there is nothing to offer, so the signals are not examined here.
    if (!name || !key || isCapturing())
        return;
    if (const std::optional<ConferencingSignal> signal = callSignal(application, *key))
        presentPrompt(*name, *key, *signal);
}

std::optional<ConferencingSignal> MacConferencingDetectionService::callSignal(const RunningApplication& application,
                                                                              const QString& appKey)
{
    // A window title is tried first because it can name the call; its text later helps to find the
    // calendar meeting.
    for (const QString& title : ConferencingApps::windowTitles(application, windows()))
        if (ConferencingApps::titleIndicatesCall(title, appKey))
            return ConferencingSignal::windowTitle(title);
    // For Slack and Teams audio must last for a while before it counts, so a short sound does not
    // raise a prompt.
    if (ConferencingApps::isSlackOrTeams(appKey) && ConferencingApps::appHasActiveAudio(application, audioProcesses())) {
        const QString name = ConferencingApps::conferencingAppName(application).value_or(appKey);
        // Built like the key in scanAudioProcesses(), so both work on the same first-seen times.
        if (isAudioSustained(ConferencingApps::promptKey(name, appKey)))
            return ConferencingSignal::activeAudio();
    }
    // Here audio counts at once. A key for which neither of the two tests holds gets no signal
    // from audio and depends on its window titles.
    if (ConferencingApps::isNeitherSlackDiscordNorTeams(appKey) && ConferencingApps::appHasActiveAudio(application, audioProcesses()))
        return ConferencingSignal::activeAudio();
    return std::nullopt;
}

// The first call for a key notes the time and answers false; later calls answer true once
// `sustainedAudioSeconds` have passed. The entry is removed by scanAudioProcesses() when the audio
// stops.
bool MacConferencingDetectionService::isAudioSustained(const QString& promptKey)
{
    const QDateTime now = Dates::now();
    const auto found = m_audioSignalFirstSeenByKey.constFind(promptKey);
    if (found != m_audioSignalFirstSeenByKey.cend())
        return found->msecsTo(now) >= qint64(sustainedAudioSeconds * 1000);
    m_audioSignalFirstSeenByKey.insert(promptKey, now);
    return false;
}

void MacConferencingDetectionService::scanWindowCandidates()
{
    for (const WindowCandidate& candidate : ConferencingApps::windowCandidates(windows())) {
        // Owner and title are searched together, so a service named only in the title is found
        // too, as with a call in a browser window. The owner alone is the second try, for the name
        // and for the key.
        const QString joined = candidate.ownerName + u' ' + candidate.title;
        std::optional<QString> name = ConferencingApps::conferencingAppName(joined);
        if (!name)
            name = ConferencingApps::conferencingAppName(candidate.ownerName);
        if (!name)
            continue;
        std::optional<QString> key = ConferencingApps::conferencingAppKey(joined);
        if (!key)
            key = ConferencingApps::conferencingAppKey(candidate.ownerName);
        if (!key)
            continue;
        // The title is the stronger sign and goes first. A window with an empty or unrevealing
        // title can still count by the meeting-window test.
        if (!candidate.title.isEmpty() && ConferencingApps::titleIndicatesCall(candidate.title, *key))
            presentPrompt(*name, *key, ConferencingSignal::windowTitle(candidate.title));
        else if (ConferencingApps::isMeetingWindow(candidate, *key))
            presentPrompt(*name, *key, ConferencingSignal::meetingWindow(candidate.ownerName));
    }
}

void MacConferencingDetectionService::scanAudioProcesses()
{
    QSet<QString> seen;
    const QDateTime now = Dates::now();
    for (const AudioProcess& process : audioProcesses()) {
        // Without an identifier the client cannot be tied to a service.
        if (!process.bundleID)
            continue;
        const std::optional<QString> name = ConferencingApps::conferencingAppName(*process.bundleID);
        const std::optional<QString> key = ConferencingApps::conferencingAppKey(*process.bundleID);
        if (!name || !key)
            continue;
        const QString promptKey = ConferencingApps::promptKey(*name, *key);
        // Noted before the duration is tested, so that audio still building up is not forgotten by
        // the clean-up below.
        seen.insert(promptKey);
        if (ConferencingApps::isSlackOrTeams(*key)) {
            const auto found = m_audioSignalFirstSeenByKey.constFind(promptKey);
            // The first sighting only notes the time; the prompt comes in a later pass, when the
            // audio has lasted long enough.
            if (found == m_audioSignalFirstSeenByKey.cend())
                m_audioSignalFirstSeenByKey.insert(promptKey, now);
            else if (found->msecsTo(now) >= qint64(sustainedAudioSeconds * 1000))
                presentPrompt(*name, *key, ConferencingSignal::activeAudio());
        } else if (ConferencingApps::isNeitherSlackDiscordNorTeams(*key)) {
            presentPrompt(*name, *key, ConferencingSignal::activeAudio());
        }
    }
    // Drops the keys that had no audio in this pass. After a silence the waiting time starts from
    // zero, so separate short sounds do not add up.
    for (auto entry = m_audioSignalFirstSeenByKey.begin(); entry != m_audioSignalFirstSeenByKey.end();)
        entry = seen.contains(entry.key()) ? std::next(entry) : m_audioSignalFirstSeenByKey.erase(entry);
}

// --- The gate and the prompt -------------------------------------------------------------------

void MacConferencingDetectionService::presentPrompt(const QString& appName, const QString& bundleID,
                                                    const ConferencingSignal& signal)
{
    const QString key = ConferencingApps::promptKey(appName, bundleID);
    // Noted ahead of every gate. A dismissed or cooling call must still count as detected, or
    // evaluate() would forget its dismissal and cooldown and the prompt would come back while the
    // call goes on.
    m_detectedPromptKeysThisHeartbeat.insert(key);
    if (m_dismissedPromptKeys.contains(key))
        return;
    const QDateTime now = Dates::now();
    const auto cooldown = m_promptCooldownUntilByKey.constFind(key);
    if (cooldown != m_promptCooldownUntilByKey.cend() && *cooldown > now)
        return;
    // Tested before the cooldown is written, so a call held back by a running recording does not
    // use up its cooldown.
    if (isCapturing())
        return;
    m_promptCooldownUntilByKey.insert(key, now.addSecs(promptCooldownSeconds));
    log(QStringLiteral("presenting prompt for ") + appName + QStringLiteral(" via ") + signal.description());
    DetectedMeetingPrompt prompt{QUuid::createUuid(), appName, bundleID, key, signal.description(), now,
                                 now.addSecs(promptLifetimeSeconds)};
    // Replaces an earlier prompt: there is one active prompt at a time, and the panel's answers
    // apply to the latest.
    m_activePrompt = prompt;
    emit activePromptChanged();
    presentPromptPanel(prompt);
    // Posting may first ask for permission, so it waits for the event loop: the panel is up and
    // this pass is done by then. The values are copied because the caller's are gone when it runs.
    QTimer::singleShot(0, this, [this, appName, bundleID, signal] { postConferencingNotification(appName, bundleID, signal); });
}

void MacConferencingDetectionService::presentPromptPanel(const DetectedMeetingPrompt& prompt)
{
    // Without panels the notification is the only offer.
    if (!m_panels)
        return;
    // The panel may keep these callbacks longer than the service lives; they then do nothing.
    QPointer<MacConferencingDetectionService> self(this);
    m_panels->showPrompt(
        prompt,
        [self] {
            if (self)
                self->takeNotesForActivePrompt();
        },
        [self] {
            if (self)
                self->dismissActivePrompt();
        });
}

void MacConferencingDetectionService::dismissActivePrompt()
{
    // Remembering the key keeps the same ongoing call from prompting again; evaluate() drops it
    // when the call ends.
    if (m_activePrompt)
        m_dismissedPromptKeys.insert(m_activePrompt->promptKey);
    if (m_activePrompt) {
        m_activePrompt.reset();
        emit activePromptChanged();
    }
    // Closed even when no prompt is active, so no panel is left behind.
    if (m_panels)
        m_panels->closePrompt();
}

void MacConferencingDetectionService::takeNotesForActivePrompt()
{
    if (!m_activePrompt)
        return;
    // A copy is needed because dismissActivePrompt() clears the stored prompt before its texts are
    // used.
    const DetectedMeetingPrompt prompt = *m_activePrompt;
    dismissActivePrompt();
    openMeetingForDetectedCall(prompt.appName, prompt.signalDescription);
}

bool MacConferencingDetectionService::handleNotificationResponse(const QString& actionIdentifier, const QVariantMap& userInfo)
{
    const QVariant kind = userInfo.value(QStringLiteral("kind"));
    // The return value tells the caller whether the response was handled here. Any other kind,
    // such as a calendar reminder, gives false and has no effect.
    if (kind.typeId() != QMetaType::QString || kind.toString() != QLatin1String("conferencingDetected"))
        return false;
    const QVariant name = userInfo.value(QStringLiteral("appName"));
    // The user info is read with care: a missing or non-text name becomes "Meeting", and a missing
    // description leaves the match without a call title.
    const QString appName = name.typeId() == QMetaType::QString ? name.toString() : QStringLiteral("Meeting");
    const QVariant description = userInfo.value(QStringLiteral("signalDescription"));
    const std::optional<QString> signalDescription =
        description.typeId() == QMetaType::QString ? std::optional<QString>(description.toString()) : std::nullopt;
    if (actionIdentifier == QLatin1String(recordActionIdentifier) || actionIdentifier == QLatin1String("default")) {
        openMeetingForDetectedCall(appName, signalDescription);
        return true;
    }
    // Skip counts as handled but needs no work; an unknown action is reported as not handled.
    return actionIdentifier == QLatin1String(skipActionIdentifier);
}

// --- Notifications -----------------------------------------------------------------------------

void MacConferencingDetectionService::registerConferencingCategory()
{
    NotificationCategory category;
    category.identifier = QString::fromLatin1(categoryIdentifier);
    // handleNotificationResponse() compares with these identifiers, and every request names this
    // category; they must stay in step.
    category.actions = {{QString::fromLatin1(recordActionIdentifier), QStringLiteral("Record Meeting")},
                        {QString::fromLatin1(skipActionIdentifier), QStringLiteral("Skip")}};
    // Replaces only a category with the same identifier; the others stay registered.
    m_notifications.setCategory(category);
}

NotificationRequest MacConferencingDetectionService::conferencingNotificationRequest(const QString& appName, const QString& bundleID,
                                                                                     const ConferencingSignal& signal, const QDateTime& now)
{
    NotificationRequest request;
    // The second of posting is part of the identifier, so a later prompt for the same application
    // is a notification of its own and does not reuse the earlier identifier. The prefix is what
    // the delivery handler in the constructor looks for.
    request.identifier = QLatin1String(requestIdentifierPrefix) + bundleID + u'.' + QString::number(now.toSecsSinceEpoch());
    request.title = QStringLiteral("Recording this ") + appName + QStringLiteral(" meeting?");
    request.body = QStringLiteral("Looks like a call is active (") + signal.description()
                   + QStringLiteral("). Tap Record Meeting to capture system audio + your mic.");
    request.playsSound = true;
    request.isTimeSensitive = true;
    request.categoryIdentifier = QString::fromLatin1(categoryIdentifier);
    // Everything handleNotificationResponse() needs to open the meeting travels with the
    // notification, so it does not depend on the prompt still being active.
    request.userInfo = {{QStringLiteral("kind"), QStringLiteral("conferencingDetected")},
                        {QStringLiteral("appName"), appName},
                        {QStringLiteral("bundleID"), bundleID},
                        {QStringLiteral("signalDescription"), signal.description()}};
    return request;
}

void MacConferencingDetectionService::postConferencingNotification(const QString& appName, const QString& bundleID,
                                                                   const ConferencingSignal& signal)
{
    const int status = m_notifications.authorizationStatus();
    // An undecided or provisional permission is asked for now, at the first real call.
    if (status == UserNotificationCenter::notDetermined || status == UserNotificationCenter::provisional) {
        if (!m_notifications.requestAuthorization()) {
            log(QStringLiteral("notification permission not granted"));
            return;
        }
        // Being granted is not enough: the status is read again, and unless it is fully authorized
        // the panel stays the only offer.
        if (m_notifications.authorizationStatus() != UserNotificationCenter::authorized) {
            log(QStringLiteral("notification permission is quiet/provisional; showing in-app prompt only"));
            return;
        }
    } else if (status == UserNotificationCenter::denied) {
        log(QStringLiteral("notification permission denied; showing in-app prompt only"));
        return;
    } else if (status != UserNotificationCenter::authorized) {
        // A status unknown to this code posts nothing.
        return;
    }
    const NotificationRequest request = conferencingNotificationRequest(appName, bundleID, signal, Dates::now());
    try {
        m_notifications.add(request);
    } catch (const DomainError& error) {
        log(QStringLiteral("failed to post notification: ") + error.description());
    }
}

// --- The meeting of a detected call ------------------------------------------------------------

void MacConferencingDetectionService::openMeetingForDetectedCall(const QString& appName,
                                                                 const std::optional<QString>& signalDescription)
{
    // The signal's description serves as the call title. Its general words, such as "active" and
    // "audio", are stop words, so a description made only of those leaves the choice to the
    // service hints and the time.
    const CalendarMatchResult result = matchCalendarMeeting(DataController::shared().mainContext(), appName, signalDescription);
    switch (result.kind) {
    // A reuse result is built with exactly one meeting, so taking the front is valid.
    case MatchKind::reuse:
        log(QStringLiteral("reusing calendar meeting '") + result.meetings.front()->title() + u'\'');
        activateAppAndOpenMeeting(result.meetings.front()->id());
        break;
    case MatchKind::choose:
        presentCalendarChoice(result.meetings, appName);
        break;
    case MatchKind::none:
        createMeetingForDetectedCall(appName);
        break;
    }
}

QSet<QString> MacConferencingDetectionService::significantTokens(const QString& text, const QString& appName)
{
    // For the text "Zoom: Budget review Q3" and the application "Zoom" this keeps "budget" and
    // "review": "zoom" is excluded and "q3" is shorter than three characters. The words of the
    // application's name are excluded because they would be common to all its calls.
    QSet<QString> excluded = stopWords();
    for (const QString& word : wordsOf(appName))
        excluded.insert(word);
    QSet<QString> kept;
    for (const QString& word : wordsOf(text))
        if (word.size() >= 3 && !excluded.contains(word))
            kept.insert(word);
    return kept;
}

bool MacConferencingDetectionService::isCalendarLinked(const Meeting& meeting)
{
    // One of the three marks is enough. Identifiers made only of white space do not count.
    return meeting.isCalendarImport() || !Text::trimmed(meeting.calendarEventId()).isEmpty()
           || !Text::trimmed(meeting.calendarSyncKey()).isEmpty();
}

QString MacConferencingDetectionService::matchText(const Meeting& meeting)
{
    QStringList parts{meeting.title(), meeting.location(), meeting.notes()};
    // The calendar event's own texts are added when it can be found, so a meeting link that stands
    // only in the event still counts.
    if (const std::optional<CalendarEvent> event = CalendarService::shared().eventForMeeting(meeting)) {
        parts << event->title.value_or(QString()) << event->location.value_or(QString()) << event->notes.value_or(QString())
              << event->url.value_or(QString());
    }
    return parts.join(u' ');
}

// These are searched in all the text of a meeting, including place, notes and link, so they can be
// host names. For Teams only host names count: the bare word "teams" in the notes is not a
// mention. Every hint must be lower-case, like the text it is compared with.
QStringList MacConferencingDetectionService::linkHints(const QString& appName)
{
    static const std::vector<HintRow> rows = {
        {u"zoom", {QStringLiteral("zoom"), QStringLiteral("zoom.us")}},
        {u"teams", {QStringLiteral("teams.microsoft.com"), QStringLiteral("teams.live.com")}},
        {u"slack", {QStringLiteral("slack"), QStringLiteral("huddle")}},
        {u"discord", {QStringLiteral("discord")}},
        {u"webex", {QStringLiteral("webex"), QStringLiteral("cisco")}},
        {u"google meet", {QStringLiteral("google meet"), QStringLiteral("meet.google.com")}},
    };
    return hintsFor(appName, rows, false);
}

// These are searched in the title alone, where a plain service name is telling enough. An empty
// application name gives no hint, so it does not match every title.
QStringList MacConferencingDetectionService::titleHints(const QString& appName)
{
    static const std::vector<HintRow> rows = {
        {u"zoom", {QStringLiteral("zoom")}},
        {u"teams", {QStringLiteral("teams"), QStringLiteral("microsoft teams")}},
        {u"slack", {QStringLiteral("slack"), QStringLiteral("huddle")}},
        {u"discord", {QStringLiteral("discord")}},
        {u"webex", {QStringLiteral("webex")}},
        {u"google meet", {QStringLiteral("google meet"), QStringLiteral("meet")}},
    };
    return hintsFor(appName, rows, true);
}

bool MacConferencingDetectionService::mentionsService(const Meeting& meeting, const QString& appName)
{
    const QString text = Text::lowercased(matchText(meeting));
    const QStringList hints = linkHints(appName);
    return std::any_of(hints.begin(), hints.end(), [&](const QString& hint) { return text.contains(hint); });
}

// A running meeting scores 40. One that starts in 10 minutes scores 30 - 10 = 20, and one that
// ended 5 minutes ago 20 - 5 = 15; neither falls below 0. Naming the service adds 100, which
// outweighs any difference in time.
int MacConferencingDetectionService::timeScore(const Meeting& meeting, const QDateTime& now, bool mentionsService)
{
    const QDateTime start = meetingStart(meeting);
    const QDateTime end = meetingEnd(meeting);
    int score = 0;
    if (start <= now && now <= end)
        score = 40;
    else if (now < start)
        score = std::max<qint64>(0, 30 - now.secsTo(start) / 60);
    else
        score = std::max<qint64>(0, 20 - end.secsTo(now) / 60);
    return score + (mentionsService ? 100 : 0);
}

std::optional<MacConferencingDetectionService::CalendarCandidate>
MacConferencingDetectionService::calendarCandidate(const std::shared_ptr<Meeting>& meeting, const QDateTime& now,
                                                   const QString& appName)
{
    // Only calendar meetings can match; the meeting that holds the action-items inbox is not a
    // real one to record into.
    if (!isCalendarLinked(*meeting) || ActionItemsInbox::isActionItemsInboxMeeting(*meeting))
        return std::nullopt;
    if (meetingStatusFromRaw(meeting->statusRaw()) == MeetingStatus::cancelled)
        return std::nullopt;
    const QDateTime start = meetingStart(*meeting);
    const QDateTime end = meetingEnd(*meeting);
    // A meeting from 10:00 to 11:00 is considered from 9:15 to 11:30, both included, to cover
    // early joins and overruns.
    if (now < start.addSecs(-45 * 60) || now > end.addSecs(30 * 60))
        return std::nullopt;
    CalendarCandidate candidate;
    candidate.meeting = meeting;
    candidate.mentionsService = mentionsService(*meeting, appName);
    candidate.timeScore = timeScore(*meeting, now, candidate.mentionsService);
    // The end is excluded, so with back-to-back meetings only the second is in progress at the
    // moment they meet.
    candidate.inProgress = start <= now && now < end;
    return candidate;
}

MacConferencingDetectionService::CalendarMatchResult
MacConferencingDetectionService::matchCalendarMeeting(DataContext& context, const QString& appName,
                                                      const std::optional<QString>& callTitle)
{
    // One reading of the clock for the whole match, so all candidates are compared at the same
    // moment.
    const QDateTime now = Dates::now();
    QList<std::shared_ptr<Meeting>> meetings;
    try {
        // When the store cannot be read the result is empty, as if no meeting had been found.
        meetings = context.fetch<Meeting>();
    } catch (const DomainError&) {
        return {};
    }
    const QSet<QString> callWords = significantTokens(callTitle.value_or(QString()), appName);
    QList<CalendarCandidate> candidates;
    for (const auto& meeting : meetings)
        if (auto candidate = calendarCandidate(meeting, now, appName))
            candidates.append(*candidate);
    if (candidates.isEmpty())
        return {};
    QList<CalendarCandidate> window;
    for (const CalendarCandidate& candidate : candidates)
        if (candidate.inProgress)
            window.append(candidate);
    // Meetings in progress push out the merely nearby ones; those are considered only when none is
    // running. The list is not empty from here on.
    if (window.isEmpty())
        window = candidates;
    auto meetingsOf = [](const QList<CalendarCandidate>& list) {
        QList<std::shared_ptr<Meeting>> result;
        for (const CalendarCandidate& candidate : list)
            result.append(candidate.meeting);
        return result;
    };
    auto reuse = [](const std::shared_ptr<Meeting>& meeting) { return CalendarMatchResult{MatchKind::reuse, {meeting}}; };

    if (!callWords.isEmpty()) {
        struct Scored {
            CalendarCandidate candidate;
            int titleScore = 0;
        };
        QList<Scored> matched;
        for (const CalendarCandidate& candidate : window) {
            // No application name is excluded here; the words of the call title have already lost
            // it, so it cannot be common to both.
            const QSet<QString> meetingWords = significantTokens(candidate.meeting->title(), QString());
            const QSet<QString> common = QSet<QString>(meetingWords).intersect(callWords);
            if (meetingWords.isEmpty() || common.isEmpty())
                continue;
            // Shared words are measured against the smaller set, so a short title inside a long
            // one matches fully. Call words {budget, review, alice} and title {budget, review}
            // give 2 / 2, so 100 + 20 = 120. Title {budget, planning} gives 1 / 2, so 50 + 10 =
            // 60.
            const double ratio = double(common.size()) / double(std::max<qsizetype>(1, std::min(meetingWords.size(), callWords.size())));
            const int titleScore = int(ratio * 100) + 10 * int(common.size());
            if (titleScore > 0)
                matched.append({candidate, titleScore});
        }
        // The best title comes first; equal titles go by time score, then by the nearest start.
        // The sort is stable, so full ties keep the order of the store.
        std::stable_sort(matched.begin(), matched.end(), [&](const Scored& a, const Scored& b) {
            if (a.titleScore != b.titleScore)
                return a.titleScore > b.titleScore;
            if (a.candidate.timeScore != b.candidate.timeScore)
                return a.candidate.timeScore > b.candidate.timeScore;
            return distanceToNow(*a.candidate.meeting, now) < distanceToNow(*b.candidate.meeting, now);
        });
        // A title that matches nothing does not rule out a meeting: a single candidate is still
        // taken, several are put to the user.
        if (matched.isEmpty()) {
            log(QStringLiteral("no calendar title matched detected call title '") + callTitle.value_or(QString()) + u'\'');
            if (window.size() == 1)
                return reuse(window.front().meeting);
            return {MatchKind::choose, meetingsOf(window)};
        }
        const Scored& best = matched.front();
        // With a single match there is no runner-up; INT_MIN ranks below every score.
        const int runnerUp = matched.size() > 1 ? matched.at(1).titleScore : INT_MIN;
        // The user is asked only when the top scores are equal and at most 79. 60 against 60 asks,
        // 60 against 45 takes the first, and 120 against 120 takes the one the sort put ahead by
        // time.
        if (matched.size() == 1 || best.titleScore > 79 || runnerUp < best.titleScore)
            return reuse(best.candidate.meeting);
        log(QStringLiteral("calendar title match is ambiguous for '") + callTitle.value_or(QString()) + u'\'');
        QList<std::shared_ptr<Meeting>> choices;
        for (const Scored& scored : matched)
            choices.append(scored.candidate.meeting);
        return {MatchKind::choose, choices};
    }

    // From here the call gave no usable words. One candidate is taken as it is; several are
    // narrowed down first by titles that name the service, then by mentions in their other text.
    if (window.size() < 2)
        return reuse(window.front().meeting);
    const QStringList hints = titleHints(appName);
    QList<CalendarCandidate> named;
    for (const CalendarCandidate& candidate : window) {
        const QString title = Text::lowercased(candidate.meeting->title());
        if (std::any_of(hints.begin(), hints.end(), [&](const QString& hint) { return title.contains(hint); }))
            named.append(candidate);
    }
    if (named.size() == 1)
        return reuse(named.front().meeting);
    // Only the meetings whose titles name the service are offered, not the whole window.
    if (named.size() > 1) {
        log(QStringLiteral("multiple overlapping calendar titles mention ") + appName);
        return {MatchKind::choose, meetingsOf(named)};
    }
    // No title named the service, so a mention in place, notes or link decides.
    QList<CalendarCandidate> linked;
    for (const CalendarCandidate& candidate : window)
        if (candidate.mentionsService)
            linked.append(candidate);
    if (linked.size() == 1)
        return reuse(linked.front().meeting);
    if (linked.size() > 1) {
        log(QStringLiteral("multiple overlapping calendar meetings have ") + appName + QStringLiteral(" links"));
        return {MatchKind::choose, meetingsOf(linked)};
    }
    // The sorted copy serves only the log line; both entries exist because the window holds at
    // least two here. The choice keeps the full window, and presentCalendarChoice() puts it in
    // order of start.
    QList<CalendarCandidate> sorted = window;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const CalendarCandidate& a, const CalendarCandidate& b) {
        if (a.timeScore != b.timeScore)
            return a.timeScore > b.timeScore;
        return distanceToNow(*a.meeting, now) < distanceToNow(*b.meeting, now);
    });
    log(QStringLiteral("overlapping calendar meetings are ambiguous (best score ") + QString::number(sorted.at(0).timeScore)
        + QStringLiteral(", runner-up ") + QString::number(sorted.at(1).timeScore) + u')');
    return {MatchKind::choose, meetingsOf(window)};
}

int MacConferencingDetectionService::calendarChoiceHeight(int meetingCount)
{
    // Each row adds 54 to a base of 148: two meetings give 256, three give 310, and four would
    // give 364 and are held at 360, as is any larger number.
    return std::min(54 * meetingCount + 148, 360);
}

void MacConferencingDetectionService::presentCalendarChoice(const QList<std::shared_ptr<Meeting>>& meetings, const QString& appName)
{
    // Each meeting appears once, by its identifier, and the rows run from the earliest start to
    // the latest.
    QList<std::shared_ptr<Meeting>> unique;
    QSet<QUuid> seen;
    for (const auto& meeting : meetings)
        if (!seen.contains(meeting->id())) {
            seen.insert(meeting->id());
            unique.append(meeting);
        }
    std::stable_sort(unique.begin(), unique.end(),
                     [](const auto& a, const auto& b) { return meetingStart(*a) < meetingStart(*b); });
    if (unique.isEmpty() || !m_panels)
        return;
    // An earlier choice that is still open is closed first, so its answers cannot be mixed up with
    // the new list.
    m_panels->closeCalendarChoice();
    m_platform.activateApplication();
    QPointer<MacConferencingDetectionService> self(this);
    // The service owns the panels, so this plain pointer is valid only while the service lives.
    // Each callback therefore checks `self` before it uses the pointer.
    DetectionPanels* panels = m_panels.get();
    m_panels->showCalendarChoice(
        appName, unique,
        [self, panels](const QUuid& meetingID) {
            if (!self)
                return;
            panels->closeCalendarChoice();
            self->activateAppAndOpenMeeting(meetingID);
        },
        [self, panels, appName] {
            if (!self)
                return;
            // The name is captured by copy, because the answer arrives long after this function
            // has returned.
            panels->closeCalendarChoice();
            self->createMeetingForDetectedCall(appName);
        },
        [self, panels] {
            if (self)
                panels->closeCalendarChoice();
        });
}

QString MacConferencingDetectionService::detectedCallTitle(const QString& appName, const QDateTime& now)
{
    // In an English locale "Zoom" gives a title like "Zoom call — Mar 5, 2:07 PM", in local time.
    return appName + QStringLiteral(" call — ") + QLocale().toString(now.toLocalTime(), QStringLiteral("MMM d, h:mm AP"));
}

QUuid MacConferencingDetectionService::createMeetingForDetectedCall(const QString& appName)
{
    DataContext& context = DataController::shared().mainContext();
    const QDateTime now = Dates::now();
    auto meeting = Meeting::create(QUuid::createUuid(), detectedCallTitle(appName, now), now, std::nullopt,
                                   MeetingStatus::scheduled, {}, QString(), {});
    // Inserted before saving, so the meeting can be found in the context by its identifier when
    // the application is asked to open it.
    context.insert(meeting);
    try {
        context.save();
    } catch (const DomainError&) {
        // The meeting stays inserted; the recording still opens it.
    }
    const QUuid id = meeting->id();
    // Only schedules the opening; the identifier is returned before the meeting is shown.
    activateAppAndOpenMeeting(id);
    return id;
}

void MacConferencingDetectionService::activateAppAndOpenMeeting(const QUuid& meetingID)
{
    // The activation tells whether a titled window was already visible, and the delay is chosen by
    // that, so a window that has to be brought up first gets its own waiting time before the post.
    // The timer belongs to the service and is dropped with it.
    const bool titledWindowWasVisible = m_platform.activateApplication();
    QTimer::singleShot(titledWindowWasVisible ? openDelayWithWindowMs : openDelayWithoutWindowMs, this,
                       [meetingID] { postNavigateAndRecord(meetingID); });
}

void MacConferencingDetectionService::postNavigateAndRecord(const QUuid& meetingID)
{
    // The identifier travels as upper-case text without braces, and the flag asks the receiver to
    // start recording as well as to open the meeting.
    AppNotificationCenter::shared().post(QString::fromLatin1(AppNotificationCenter::macNavigateToMeeting),
                                         {{QString::fromLatin1(AppNotificationCenter::meetingIDKey), upperUuid(meetingID)},
                                          {QString::fromLatin1(AppNotificationCenter::autoStartRecordingKey), true}});
}

}  // namespace tanvo
