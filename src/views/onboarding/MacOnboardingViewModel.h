#pragma once

// The first-run flow: ten steps shown one at a time (welcome, features, model choice, analysis
// style, permissions, calendar source, voice profile, headphones advice, appearance, done), the
// progress bar, the navigation row and the settings the steps bind. Nothing blocks: "Continue"
// always moves on, "Skip" (steps 0 to 8) and "Open Tanvo" (the last step) end the flow by
// emitting completed(), on which the root view marks onboarding done.
//
// Settings are written the moment a step changes them, so what was chosen stays stored however
// the flow ends; the rest of the state goes with this object. The step objects live as long as
// the flow.

#include "views/onboarding/OnboardingCalendarSources.h"
#include "views/onboarding/OnboardingModelChoice.h"
#include "views/onboarding/OnboardingPermissions.h"
#include "views/onboarding/OnboardingVoiceProfile.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

namespace tanvo {

class CalendarService;
class MLXService;
class NotificationService;
class UserDefaults;
class UserVoiceProfile;

class MacOnboardingViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int currentStep READ currentStep NOTIFY currentStepChanged)
    Q_PROPERTY(int totalSteps READ totalSteps CONSTANT)
    Q_PROPERTY(QString stepName READ stepName NOTIFY currentStepChanged)
    Q_PROPERTY(double progressFraction READ progressFraction NOTIFY currentStepChanged)
    Q_PROPERTY(bool showsBack READ showsBack NOTIFY currentStepChanged)
    Q_PROPERTY(bool showsSkip READ showsSkip NOTIFY currentStepChanged)
    Q_PROPERTY(QString continueTitle READ continueTitle NOTIFY currentStepChanged)

    Q_PROPERTY(QString analysisDepthRaw READ analysisDepthRaw WRITE setAnalysisDepthRaw NOTIFY settingsChanged)
    Q_PROPERTY(QString analysisToneRaw READ analysisToneRaw WRITE setAnalysisToneRaw NOTIFY settingsChanged)
    Q_PROPERTY(bool analysisInferImplicit READ analysisInferImplicit WRITE setAnalysisInferImplicit NOTIFY settingsChanged)
    Q_PROPERTY(bool useDarkMode READ useDarkMode WRITE setUseDarkMode NOTIFY settingsChanged)
    Q_PROPERTY(bool showConfetti READ showConfetti NOTIFY showConfettiChanged)

    // Fixed contents: each depth "raw", "label", "description", "symbol"; each tone "raw" and
    // "label"; each feature card "icon", "title", "subtitle", "color"; each headphones row
    // "icon", "color", "title", "subtitle".
    Q_PROPERTY(QVariantList depthOptions READ depthOptions CONSTANT)
    Q_PROPERTY(QVariantList toneOptions READ toneOptions CONSTANT)
    Q_PROPERTY(QVariantList featureCards READ featureCards CONSTANT)
    Q_PROPERTY(QVariantList headphonesRows READ headphonesRows CONSTANT)

    Q_PROPERTY(OnboardingModelChoice* modelChoice READ modelChoice CONSTANT)
    Q_PROPERTY(OnboardingPermissions* permissions READ permissions CONSTANT)
    Q_PROPERTY(OnboardingCalendarSources* calendarSources READ calendarSources CONSTANT)
    Q_PROPERTY(OnboardingVoiceProfile* voiceProfile READ voiceProfile CONSTANT)

public:
    static constexpr int stepCount = 10;
    enum Step { welcome, features, modelChoiceStep, analysisStyle, permissionsStep, calendarSource, voiceProfileStep,
                headphones, appearance, done };
    Q_ENUM(Step)

    static constexpr auto depthKey = "analysisDepth";
    static constexpr auto toneKey = "analysisTone";
    static constexpr auto inferImplicitKey = "analysisInferImplicitTasks";
    static constexpr auto darkModeKey = "useDarkMode";

    struct Services {
        UserDefaults* defaults;
        MLXService* mlx;
        CalendarService* calendar;
        NotificationService* notifications;
        UserVoiceProfile* voiceProfile;
        OnboardingPermissions::Environment environment;
    };

    // Over the application's shared services.
    explicit MacOnboardingViewModel(QObject* parent = nullptr);
    MacOnboardingViewModel(Services services, QObject* parent = nullptr);
    ~MacOnboardingViewModel() override;

    int currentStep() const { return m_currentStep; }
    int totalSteps() const { return stepCount; }
    QString stepName() const;
    double progressFraction() const { return double(m_currentStep + 1) / double(stepCount); }
    bool showsBack() const { return m_currentStep >= 1; }
    bool showsSkip() const { return m_currentStep < stepCount - 1; }
    QString continueTitle() const;

    QString analysisDepthRaw() const;
    void setAnalysisDepthRaw(const QString& raw);
    QString analysisToneRaw() const;
    void setAnalysisToneRaw(const QString& raw);
    bool analysisInferImplicit() const;
    void setAnalysisInferImplicit(bool value);
    bool useDarkMode() const;
    void setUseDarkMode(bool value);
    bool showConfetti() const { return m_showConfetti; }

    QVariantList depthOptions() const;
    QVariantList toneOptions() const;
    QVariantList featureCards() const;
    QVariantList headphonesRows() const;

    OnboardingModelChoice* modelChoice() const { return m_modelChoice; }
    OnboardingPermissions* permissions() const { return m_permissions; }
    OnboardingCalendarSources* calendarSources() const { return m_calendarSources; }
    OnboardingVoiceProfile* voiceProfile() const { return m_voiceProfile; }

    // The navigation row.
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void goForward();  // "Continue", or "Open Tanvo" on the last step
    Q_INVOKABLE void skip();
    // The done step came on screen: the burst starts (and stays on while the flow lives).
    Q_INVOKABLE void doneStepAppeared();

signals:
    void currentStepChanged();
    void settingsChanged();
    void showConfettiChanged();
    // The flow is over (finished or skipped); the root view moves on.
    void completed();

private:
    void setCurrentStep(int step);
    void finish();

    UserDefaults& m_defaults;
    int m_currentStep = 0;
    bool m_showConfetti = false;
    OnboardingModelChoice* m_modelChoice;
    OnboardingPermissions* m_permissions;
    OnboardingCalendarSources* m_calendarSources;
    OnboardingVoiceProfile* m_voiceProfile;
};

}  // namespace tanvo
