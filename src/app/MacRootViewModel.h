#pragma once

#include <QObject>
#include <QQmlEngine>

namespace tanvo {

class UserDefaults;

// The gate in front of the main view: onboarding first, then the terms, then the main view.
// Re-decided whenever "hasCompletedMacOnboarding" or "acceptedTermsVersion" changes.
class MacRootViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Screen screen READ screen NOTIFY screenChanged)

public:
    enum class Screen { Onboarding, Terms, Main };
    Q_ENUM(Screen)

    static constexpr auto onboardingKey = "hasCompletedMacOnboarding";
    static constexpr auto termsVersionKey = "acceptedTermsVersion";
    static constexpr int currentTermsVersion = 1;

    explicit MacRootViewModel(QObject* parent = nullptr);
    MacRootViewModel(UserDefaults& defaults, QObject* parent = nullptr);

    Screen screen() const { return m_screen; }

    // The onboarding finished: turns the cloud mirror setting on, then marks onboarding done.
    Q_INVOKABLE void completeOnboarding();
    // The terms were accepted.
    Q_INVOKABLE void acceptTerms();
    // "Decline & Quit": the application ends the way the tray's Quit ends it (a running
    // recording is kept first); nothing is recorded, so the terms come back at the next start.
    Q_INVOKABLE void declineTerms();

signals:
    void screenChanged();

private:
    void recompute();

    UserDefaults& m_defaults;
    Screen m_screen = Screen::Onboarding;
};

}  // namespace tanvo
