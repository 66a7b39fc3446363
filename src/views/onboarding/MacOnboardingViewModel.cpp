/*
 * Drives the first-run flow: it holds the current step, passes the settings through to the user
 * defaults and owns the step objects. Step changes go through setCurrentStep(), which clamps the
 * number and stops the voice recorder when its step is left. goForward() on the last step and
 * skip() on the earlier ones lead to finish(), which stops the recorder too and emits completed().
 * Settings are not cached here: the getters read the defaults on each call, and a change to a
 * bound key comes back as settingsChanged().
 */
#include "views/onboarding/MacOnboardingViewModel.h"

#include "ai/MLXService.h"
#include "audio/UserVoiceProfile.h"
#include "integrations/CalendarService.h"
#include "integrations/NotificationService.h"
#include "models/AnalysisPreferences.h"
#include "platform/UserDefaults.h"
#include "views/onboarding/OnboardingCalendarSources.h"
#include "views/onboarding/OnboardingModelChoice.h"
#include "views/onboarding/OnboardingVoiceProfile.h"
#include "views/shared/Theme.h"

#include <algorithm>

namespace tanvo {

namespace {

// The environment is built from the same notification service that goes into the struct, so the
// permissions step works with one instance throughout.
MacOnboardingViewModel::Services sharedServices()
{
    NotificationService& notifications = NotificationService::shared();
    return {&UserDefaults::standard(), &MLXService::shared(), &CalendarService::shared(), &notifications,
            &UserVoiceProfile::shared(), OnboardingPermissions::Environment::desktop(notifications)};
}

// The map sorts by key, so the order in which the fields are listed does not reach the view; a key
// given twice keeps its last value.
QVariantMap entry(std::initializer_list<std::pair<const char*, QVariant>> fields)
{
    QVariantMap map;
    for (const auto& [key, value] : fields)
        map.insert(QString::fromLatin1(key), value);
    return map;
}

}  // namespace

MacOnboardingViewModel::MacOnboardingViewModel(QObject* parent) : MacOnboardingViewModel(sharedServices(), parent) {}

// Every pointer in `services` must be set, since all are dereferenced here, and the defaults are
// kept by reference, so they must outlive this object. The step objects get `this` as parent:
// QObject deletes them after this class's destructor body has run, which is why that body can
// still use the voice profile.
MacOnboardingViewModel::MacOnboardingViewModel(Services services, QObject* parent)
    : QObject(parent), m_defaults(*services.defaults),
      m_modelChoice(new OnboardingModelChoice(*services.mlx, *services.defaults, MLXService::availableModels(), this)),
      m_permissions(new OnboardingPermissions(*services.defaults, *services.calendar, *services.notifications,
                                              std::move(services.environment), this)),
      m_calendarSources(new OnboardingCalendarSources(*services.calendar, this)),
      m_voiceProfile(new OnboardingVoiceProfile(*services.voiceProfile, this))
{
    // The setters emit nothing themselves; the bindings are refreshed from here, also when other
    // code writes a bound key through the same defaults object. One signal serves all four
    // settings, so the first match ends the search.
    connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
        for (const char* bound : {depthKey, toneKey, inferImplicitKey, darkModeKey}) {
            if (key == QLatin1String(bound)) {
                emit settingsChanged();
                return;
            }
        }
    });
}

MacOnboardingViewModel::~MacOnboardingViewModel()
{
    // The flow is gone: its recorder stops before anything else goes.
    m_voiceProfile->stopWhenLeft();
}

QString MacOnboardingViewModel::stepName() const
{
    static const char* names[] = {"welcome",  "features",      "modelChoice",  "analysisStyle", "permissions",
                                  "calendarSource", "voiceProfile", "headphones", "appearance",    "done"};
    // Indexed by step number, so the names must stay in the order of the Step enum and number
    // stepCount. The texts are not always the enumerators: step 2 is modelChoiceStep there and
    // "modelChoice" here.
    return QString::fromLatin1(names[m_currentStep]);
}

QString MacOnboardingViewModel::continueTitle() const
{
    // Step 9 is the last, where goForward() finishes the flow instead of moving on.
    return m_currentStep == stepCount - 1 ? QStringLiteral("Open Tanvo") : QStringLiteral("Continue");
}

QString MacOnboardingViewModel::analysisDepthRaw() const
{
    // The fallback is only returned, not written: the key stays unset until a value is chosen.
    return m_defaults.stringValue(QString::fromLatin1(depthKey)).value_or(QStringLiteral("standard"));
}

void MacOnboardingViewModel::setAnalysisDepthRaw(const QString& raw)
{
    // Written even when unchanged: choosing the selected card stores its value.
    m_defaults.setValue(QString::fromLatin1(depthKey), raw);
}

QString MacOnboardingViewModel::analysisToneRaw() const
{
    return m_defaults.stringValue(QString::fromLatin1(toneKey)).value_or(QStringLiteral("professional"));
}

void MacOnboardingViewModel::setAnalysisToneRaw(const QString& raw)
{
    m_defaults.setValue(QString::fromLatin1(toneKey), raw);
}

bool MacOnboardingViewModel::analysisInferImplicit() const
{
    // An unset key counts as true. The optional keeps it apart from a stored false, which must
    // stay false.
    return m_defaults.optionalBool(QString::fromLatin1(inferImplicitKey)).value_or(true);
}

void MacOnboardingViewModel::setAnalysisInferImplicit(bool value)
{
    m_defaults.setValue(QString::fromLatin1(inferImplicitKey), value);
}

bool MacOnboardingViewModel::useDarkMode() const
{
    // Here an unset key counts as false, unlike the setting above.
    return m_defaults.optionalBool(QString::fromLatin1(darkModeKey)).value_or(false);
}

void MacOnboardingViewModel::setUseDarkMode(bool value)
{
    m_defaults.setValue(QString::fromLatin1(darkModeKey), value);
}

QVariantList MacOnboardingViewModel::depthOptions() const
{
    QVariantList list;
    // The options follow the order of allAnalysisDepths(), so a depth added to that list appears
    // here without a change.
    for (AnalysisDepth depth : allAnalysisDepths())
        list.append(entry({{"raw", rawValue(depth)}, {"label", label(depth)}, {"description", descriptionText(depth)},
                           {"symbol", symbolName(depth)}}));
    return list;
}

QVariantList MacOnboardingViewModel::toneOptions() const
{
    QVariantList list;
    for (AnalysisTone tone : allAnalysisTones())
        list.append(entry({{"raw", rawValue(tone)}, {"label", label(tone)}}));
    return list;
}

// The property is CONSTANT, so QML bindings do not read it again: the colours taken from Theme
// stay as they were at the first reading.
QVariantList MacOnboardingViewModel::featureCards() const
{
    return {
        entry({{"icon", QStringLiteral("waveform")}, {"title", QStringLiteral("Meetings")},
               {"subtitle", QStringLiteral("Record, transcribe, and summarize meetings automatically")}, {"color", Theme::sky()}}),
        entry({{"icon", QStringLiteral("bubble.left.and.bubble.right.fill")}, {"title", QStringLiteral("AI Chat")},
               {"subtitle", QStringLiteral("Chat with AI about your meetings, notes, and anything")}, {"color", Theme::systemPurple()}}),
        entry({{"icon", QStringLiteral("note.text")}, {"title", QStringLiteral("Smart Notes")},
               {"subtitle", QStringLiteral("Voice-powered notes with AI enhancement and organization")}, {"color", Theme::indigo()}}),
        entry({{"icon", QStringLiteral("person.3.fill")}, {"title", QStringLiteral("Diarization")},
               {"subtitle", QStringLiteral("Identify speakers automatically with on-device AI")}, {"color", Theme::systemGreen()}}),
    };
}

QVariantList MacOnboardingViewModel::headphonesRows() const
{
    return {
        entry({{"icon", QStringLiteral("person.wave.2.fill")}, {"color", Theme::emerald()},
               {"title", QStringLiteral("Cleaner speaker separation")},
               {"subtitle", QStringLiteral("Each participant's voice ends up on the right side of the transcript instead of bleeding together.")}}),
        entry({{"icon", QStringLiteral("waveform.badge.mic")}, {"color", Theme::sky()},
               {"title", QStringLiteral("No echo in your microphone")},
               {"subtitle", QStringLiteral("Built-in laptop speakers leak the other person's voice into your mic. Headphones break that loop.")}}),
        entry({{"icon", QStringLiteral("speaker.wave.2.bubble.fill")}, {"color", Theme::violet()},
               {"title", QStringLiteral("Other apps stay at full volume")},
               {"subtitle", QStringLiteral("Recording never lowers the volume of other apps here — but only your physical setup can stop the room from echoing.")}}),
    };
}

void MacOnboardingViewModel::setCurrentStep(int step)
{
    // Clamped before the comparison, so a number out of range can count as no change: 12 on step 9
    // becomes 9 and emits nothing.
    step = std::clamp(step, 0, stepCount - 1);
    if (step == m_currentStep)
        return;
    // Tested while m_currentStep still names the step being left; after the assignment below the
    // recorder would go on running. Going back and going forward both pass here.
    if (m_currentStep == voiceProfileStep)
        m_voiceProfile->stopWhenLeft();
    m_currentStep = step;
    // Step name, progress, button title and the visibility of Back and Skip notify through this
    // signal as well, so the new step must be in place before it is emitted.
    emit currentStepChanged();
}

void MacOnboardingViewModel::goBack()
{
    if (m_currentStep >= 1)
        setCurrentStep(m_currentStep - 1);
}

void MacOnboardingViewModel::goForward()
{
    // From step 8 this moves to step 9, the done step; the next call finishes.
    if (m_currentStep < stepCount - 1)
        setCurrentStep(m_currentStep + 1);
    else
        finish();
}

void MacOnboardingViewModel::skip()
{
    // Ignored on the last step, where only goForward() ends the flow.
    if (m_currentStep < stepCount - 1)
        finish();
}

void MacOnboardingViewModel::finish()
{
    // Skipping on the voice step ends the flow without going through setCurrentStep(), so the
    // recorder is stopped here too, before the receivers of completed() act.
    m_voiceProfile->stopWhenLeft();
    emit completed();
}

void MacOnboardingViewModel::doneStepAppeared()
{
    // The flag is set once and not cleared: going back and returning to the done step emits
    // nothing more.
    if (m_showConfetti)
        return;
    m_showConfetti = true;
    emit showConfettiChanged();
}

}  // namespace tanvo
