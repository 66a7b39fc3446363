/*
 * Holds what each permission row of the onboarding flow shows and carries out its button. Actual
 * checks go through the Environment's functions and the two services; the answers land in member
 * flags, the "already asked" marks in UserDefaults, and subtitles and button titles are computed
 * from both on demand. changed() is the common signal for all of it. refresh() reads every state
 * in turn, while the request functions each handle one row. Most of the work is in coroutines,
 * which hold a QPointer to this object and test it after each wait, because the step may be closed
 * meanwhile.
 */
#include "views/onboarding/OnboardingPermissions.h"

#include "audio/MacScreenRecordingPermission.h"
#include "audio/TarvelStyleTapCapture.h"
#include "integrations/CalendarService.h"
#include "integrations/CalendarStore.h"
#include "integrations/NotificationService.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotificationCenter.h"

#include <QTimer>

#include <qcoro/qcorotimer.h>

namespace tanvo {

namespace {

void log(const QString& message)
{
    Log::write(QStringLiteral("🔐"), QStringLiteral("Onboarding"), message);
}

}  // namespace

// Binds the functions to the real desktop. The three checks (microphone, system audio, output) are
// called without a test and so must be present in an Environment; the settings and relaunch
// functions are tested first and may be left empty.
OnboardingPermissions::Environment OnboardingPermissions::Environment::desktop(NotificationService& notifications)
{
    Environment environment;
    environment.probeMicrophone = [] { return AudioCaptureAccess::probeMicrophone(); };
    environment.probeSystemAudio = [] { return TarvelStyleTapCapture::probeSystemAudioPermission(); };
    environment.canRecordSystemOutput = [] { return AudioCaptureAccess::canRecordSystemOutput(); };
    // When the settings could not be opened, the returned text is only logged; the row does not
    // show it.
    environment.openSoundSettings = [] {
        if (const auto instead = MacScreenRecordingPermission::openPrivacySettings())
            log(QStringLiteral("no sound settings to open: ") + *instead);
    };
    environment.relaunchApplication = [] { MacScreenRecordingPermission::relaunchApp(); };
    // The function is copied into coroutines and may outlast the service, so it holds a weak
    // pointer; with the service gone it reports no problem.
    QPointer<NotificationService> service(&notifications);
    environment.openNotificationSettings = [service]() -> std::optional<QString> {
        return service ? service->openSystemNotificationSettings() : std::nullopt;
    };
    return environment;
}

OnboardingPermissions::OnboardingPermissions(UserDefaults& defaults, CalendarService& calendar,
                                             NotificationService& notifications, Environment environment, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_calendar(&calendar), m_notifications(&notifications),
      m_environment(std::move(environment))
{
    // Subtitles and titles depend on these two stored marks, so a change to either must reach the
    // views, also when it is made elsewhere. Other keys are ignored.
    connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == QLatin1String(systemAudioRequestedKey) || key == QLatin1String(screenRecordingRequestedKey))
            emit changed();
    });
}

bool OnboardingPermissions::systemAudioRequested() const
{
    return m_defaults.boolValue(QString::fromLatin1(systemAudioRequestedKey));
}

bool OnboardingPermissions::screenRecordingRequested() const
{
    return m_defaults.boolValue(QString::fromLatin1(screenRecordingRequestedKey));
}

// The order decides: the probe's own message wins over the general hint, and the hint appears only
// after a request that has not led to a grant.
QString OnboardingPermissions::systemAudioSubtitle() const
{
    if (m_systemAudioDiagnosticMessage)
        return *m_systemAudioDiagnosticMessage;
    if (systemAudioRequested() && !m_systemAudioGranted)
        return QStringLiteral("Try the request again with sound playing, and check that an output device is selected in your sound settings");
    return QStringLiteral("Lets Tanvo capture other participants from the sound server's output streams");
}

QString OnboardingPermissions::systemAudioActionTitle() const
{
    // Tested first, so a repeated request shows "Requesting…" and not "Try Again".
    if (m_systemAudioRequestInFlight)
        return QStringLiteral("Requesting\u2026");
    return systemAudioRequested() ? QStringLiteral("Try Again") : QStringLiteral("Allow");
}

QString OnboardingPermissions::screenRecordingSubtitle() const
{
    if (m_screenRecordingGranted)
        return QStringLiteral("Granted — Tanvo can capture meeting audio from other apps through the output's monitor source");
    if (screenRecordingRequested())
        return QStringLiteral("Open your sound settings, check that an output device is selected and not muted, then click Quit & Relaunch");
    return QStringLiteral("Lets Tanvo capture audio from other apps through the output's monitor source — fixes 'everyone shows as You' on built-in mics");
}

// Matches the branches of requestScreenRecording(): "Quit & Relaunch" appears once the request
// mark is stored, which is when a tap there relaunches.
QString OnboardingPermissions::screenRecordingActionTitle() const
{
    if (m_screenRecordingGranted)
        return QStringLiteral("Granted");
    return screenRecordingRequested() ? QStringLiteral("Quit & Relaunch") : QStringLiteral("Allow");
}

QString OnboardingPermissions::notificationSubtitle() const
{
    // A refusal outranks a missing notification server. If the settings failed to open on an
    // earlier tap, that reason replaces the general advice.
    if (m_notificationStatus == UserNotificationCenter::denied)
        return m_notificationSettingsProblem.isEmpty() ? QStringLiteral("Denied — open your desktop's notification settings to enable")
                                                       : m_notificationSettingsProblem;
    if (!m_notificationServerAnswers)
        return QStringLiteral("Optional — get meeting reminders (no notification server is running on this desktop yet)");
    return QStringLiteral("Optional — get meeting reminders");
}

QString OnboardingPermissions::notificationActionTitle() const
{
    return m_notificationStatus == UserNotificationCenter::denied ? QStringLiteral("Open Settings") : QStringLiteral("Allow");
}

// Signals only real changes, so a refresh that finds the same state does not make the views read
// everything again through this path.
void OnboardingPermissions::setFlag(bool& field, bool value)
{
    if (field == value)
        return;
    field = value;
    emit changed();
}

void OnboardingPermissions::setMicGranted(bool value) { setFlag(m_micGranted, value); }
void OnboardingPermissions::setScreenRecordingGranted(bool value) { setFlag(m_screenRecordingGranted, value); }
void OnboardingPermissions::setCalendarGranted(bool value) { setFlag(m_calendarGranted, value); }

void OnboardingPermissions::setNotificationState(int status, bool granted)
{
    // The server's state is compared too: it alters the subtitle even when status and grant stay
    // the same.
    const bool answers = notificationServerAnswers();
    if (status == m_notificationStatus && granted == m_notificationsGranted && answers == m_notificationServerAnswers)
        return;
    m_notificationStatus = status;
    m_notificationsGranted = granted;
    m_notificationServerAnswers = answers;
    emit changed();
}

int OnboardingPermissions::currentNotificationStatus()
{
    // The service's own state, as Settings ▸ General shows it: a missing notification server
    // is no refusal (the permission is the user's; the server is the desktop's).
    return m_notifications ? m_notifications->authorizationStatus() : int(UserNotificationCenter::notDetermined);
}

bool OnboardingPermissions::notificationServerAnswers() const
{
    // Without a service the answer is yes, which keeps the hint about a missing server out of the
    // subtitle.
    return !m_notifications || m_notifications->alertSetting() != UserNotificationCenter::disabled;
}

void OnboardingPermissions::openNotificationSettings()
{
    // No problem is kept as an empty string, so a successful opening also clears the reason left
    // by an earlier failure.
    const QString problem = m_environment.openNotificationSettings ? m_environment.openNotificationSettings().value_or(QString())
                                                                   : QString();
    if (problem == m_notificationSettingsProblem)
        return;
    m_notificationSettingsProblem = problem;
    emit changed();
}

void OnboardingPermissions::refreshPermissionStates()
{
    // Starts the coroutine and returns at once; the results arrive later through changed().
    refresh();
}

// Reads the microphone, the output, the calendar and the notifications one after another, and each
// flag is set as soon as its answer is in, so rows may update at different moments.
QCoro::Task<void> OnboardingPermissions::refresh()
{
    QPointer<OnboardingPermissions> self(this);
    auto microphoneProbe = m_environment.probeMicrophone();
    // This object may be destroyed during any wait; the test after it must come before the next
    // use of a member.
    const AudioCaptureAccess::MicrophoneProbe microphone = co_await microphoneProbe;
    if (!self)
        co_return;
    setMicGranted(microphone.isAvailable);
    auto outputCheck = m_environment.canRecordSystemOutput();
    const bool outputRecordable = co_await outputCheck;
    if (!self)
        co_return;
    setScreenRecordingGranted(outputRecordable);
    // Both audio rows depend on the same thing here, recording the sound server's output
    // monitors: until its own probe has answered, the system-audio row agrees with this check
    // instead of asking for what the row below already shows as granted.
    if (!m_systemAudioDiagnosticMessage && !m_systemAudioRequestInFlight)
        setFlag(m_systemAudioGranted, outputRecordable);
    // The request has served its purpose. With the mark cleared, a grant lost later starts again
    // at "Allow" instead of "Quit & Relaunch".
    if (outputRecordable && screenRecordingRequested())
        m_defaults.setValue(QString::fromLatin1(screenRecordingRequestedKey), false);
    if (m_calendar) {
        // The service is given the system's present status first, so that isAuthorized() answers
        // from it and not from an older reading.
        m_calendar->setAuthorizationStatus(m_calendar->currentSystemStatus());
        setCalendarGranted(m_calendar->isAuthorized());
    }
    if (m_notifications) {
        auto notificationRead = m_notifications->refreshAuthorizationStatus();
        co_await notificationRead;
        if (!self)
            co_return;
    }
    // Read only after the wait above, so the status is the refreshed one. Authorized and
    // provisional both count as granted.
    const int status = currentNotificationStatus();
    setNotificationState(status, status == UserNotificationCenter::authorized || status == UserNotificationCenter::provisional);
    // The count and the signal come on every completed refresh, even if no flag changed; a run cut
    // short by this object's destruction reaches neither.
    ++m_refreshCount;
    emit changed();
}

void OnboardingPermissions::requestMicrophoneAccess()
{
    // Nothing prompts here: asking is trying the microphone once more.
    QPointer<OnboardingPermissions> self(this);
    // The lambda captures nothing and takes what it needs as parameters, because parameters are
    // copied into the coroutine's frame, while captures would vanish with the lambda object when
    // this function returns.
    auto probe = [](QPointer<OnboardingPermissions> self, Environment environment) -> QCoro::Task<void> {
        auto microphoneProbe = environment.probeMicrophone();
        const AudioCaptureAccess::MicrophoneProbe microphone = co_await microphoneProbe;
        if (!self)
            co_return;
        // The reason for a failure goes to the log only; the row just learns that the microphone
        // is not granted.
        if (!microphone.isAvailable)
            log(QStringLiteral("microphone not available: ") + microphone.failure);
        self->setMicGranted(microphone.isAvailable);
    };
    probe(self, m_environment);
}

void OnboardingPermissions::requestSystemAudioPermission()
{
    // One probe at a time: further taps are ignored until the running one has answered.
    if (m_systemAudioRequestInFlight)
        return;
    setFlag(m_systemAudioRequestInFlight, true);
    auto request = [](QPointer<OnboardingPermissions> self, Environment environment) -> QCoro::Task<void> {
        auto probe = environment.probeSystemAudio();
        const std::pair<bool, QString> outcome = co_await probe;
        if (!self)
            co_return;
        // The mark is stored whatever the answer, so the button reads "Try Again" after a refusal.
        self->m_defaults.setValue(QString::fromLatin1(systemAudioRequestedKey), true);
        self->m_systemAudioGranted = outcome.first;
        // A stored message also tells refresh() that the probe has answered; from then on it
        // leaves the granted flag to this result instead of copying the output check.
        self->m_systemAudioDiagnosticMessage = outcome.second;
        self->m_systemAudioRequestInFlight = false;
        emit self->changed();
        // Only a refusal leads to the sound settings. The function comes from the coroutine's own
        // copy of the environment.
        if (!outcome.first && environment.openSoundSettings)
            environment.openSoundSettings();
    };
    request(QPointer<OnboardingPermissions>(this), m_environment);
}

void OnboardingPermissions::requestScreenRecordingPermission()
{
    requestScreenRecording();
}

// Has three outcomes: the output can already be recorded and the row is granted; a request was
// made before and the application relaunches; or this is the first request, which opens the sound
// settings and then polls for a change.
QCoro::Task<void> OnboardingPermissions::requestScreenRecording()
{
    QPointer<OnboardingPermissions> self(this);
    auto outputCheck = m_environment.canRecordSystemOutput();
    const bool allowed = co_await outputCheck;
    if (!self)
        co_return;
    if (allowed) {
        setScreenRecordingGranted(true);
        co_return;
    }
    if (screenRecordingRequested()) {
        // The user changed the desktop's settings and asks to start again with them.
        if (m_environment.relaunchApplication)
            m_environment.relaunchApplication();
        co_return;
    }
    // Stored before the polling starts, so the row already offers "Quit & Relaunch" and a second
    // tap during the polling takes the relaunch branch above.
    m_defaults.setValue(QString::fromLatin1(screenRecordingRequestedKey), true);
    if (m_environment.openSoundSettings)
        m_environment.openSoundSettings();
    auto polling = pollScreenRecording();
    co_await polling;
}

// Waits first and checks afterwards, since the caller has just checked. If all attempts fail it
// ends without a signal, and the stored mark leaves the row at "Quit & Relaunch".
QCoro::Task<void> OnboardingPermissions::pollScreenRecording()
{
    QPointer<OnboardingPermissions> self(this);
    for (int attempt = 0; attempt < screenRecordingPollAttempts; ++attempt) {
        // A fresh one-shot timer per attempt: the interval is counted from the end of the previous
        // check, so a slow check never overlaps the next.
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(m_environment.screenRecordingPollIntervalMs);
        co_await timer;
        if (!self)
            co_return;
        auto outputCheck = m_environment.canRecordSystemOutput();
        const bool allowed = co_await outputCheck;
        if (!self)
            co_return;
        if (allowed) {
            setScreenRecordingGranted(true);
            co_return;
        }
    }
}

void OnboardingPermissions::addCalendarSources(const QList<QUrl>& files)
{
    QStringList paths;
    for (const QUrl& file : files) {
        if (file.isLocalFile())
            paths.append(file.toLocalFile());
    }
    if (paths.isEmpty())
        return;
    // The sources are configured before access is requested, so the request runs with the new
    // files in place.
    CalendarStore::addConfiguredSources(paths);
    requestCalendarAccess();
}

void OnboardingPermissions::requestCalendarAccess()
{
    requestCalendar();
}

QCoro::Task<void> OnboardingPermissions::requestCalendar()
{
    if (!m_calendar)
        co_return;
    QPointer<OnboardingPermissions> self(this);
    auto request = m_calendar->requestAccess();
    const bool granted = co_await request;
    // The service may answer after the step has closed; the answer is then dropped here.
    if (self)
        setCalendarGranted(granted);
}

void OnboardingPermissions::requestNotificationPermission()
{
    requestNotifications();
}

// Reads the status afresh and then acts by it: a grant is recorded, an open question is asked, and
// a refusal leads to the desktop's settings.
QCoro::Task<void> OnboardingPermissions::requestNotifications()
{
    if (!m_notifications)
        co_return;
    QPointer<OnboardingPermissions> self(this);
    // A local weak pointer, so the service can still be tested after a wait even if this object,
    // and m_notifications with it, is gone.
    QPointer<NotificationService> service = m_notifications;
    auto reading = service->refreshAuthorizationStatus();
    co_await reading;
    if (!self || !service)
        co_return;
    const int status = currentNotificationStatus();
    switch (status) {
    case UserNotificationCenter::authorized:
    case UserNotificationCenter::provisional:
        setNotificationState(status, true);
        // Already permitted, so no question is asked; the tap just switches the notifications
        // setting on.
        m_defaults.setValue(QString::fromLatin1(notificationsEnabledKey), true);
        break;
    case UserNotificationCenter::notDetermined: {
        // Shows the status just read while the question is open; the granted flag keeps its
        // earlier value until there is an answer.
        setNotificationState(status, m_notificationsGranted);
        auto request = service->requestAuthorization();
        const bool granted = co_await request;
        if (!self || !service)
            co_return;
        // A refusal is stored as well, which switches the setting off. The status is then read
        // again, because the request may have moved it from notDetermined.
        m_defaults.setValue(QString::fromLatin1(notificationsEnabledKey), granted);
        setNotificationState(currentNotificationStatus(), granted);
        break;
    }
    case UserNotificationCenter::denied:
        // The status is set before the settings are opened, so the row already shows the refusal,
        // and a problem in opening them can replace its text. The stored notifications setting is
        // not touched.
        setNotificationState(status, m_notificationsGranted);
        openNotificationSettings();
        break;
    default:
        break;
    }
}

}  // namespace tanvo
