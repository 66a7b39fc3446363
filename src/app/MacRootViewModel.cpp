/*
 * Chooses between the onboarding, terms and main screens from two stored settings alone. Finishing
 * onboarding or accepting the terms only writes those settings; the screen follows through the
 * valueChanged connection, which runs recompute().
 */
#include "app/MacRootViewModel.h"

#include "app/MacAppDelegate.h"
#include "platform/UserDefaults.h"
#include "store/DataController.h"

namespace tanvo {

MacRootViewModel::MacRootViewModel(QObject* parent) : MacRootViewModel(UserDefaults::standard(), parent) {}

MacRootViewModel::MacRootViewModel(UserDefaults& defaults, QObject* parent) : QObject(parent), m_defaults(defaults)
{
    connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == QLatin1String(onboardingKey) || key == QLatin1String(termsVersionKey))
            recompute();
    });
    recompute();
}

void MacRootViewModel::recompute()
{
    // Onboarding is tested first, so outdated terms come up only once it is done.
    Screen screen = Screen::Main;
    if (!m_defaults.boolValue(QString::fromLatin1(onboardingKey)))
        screen = Screen::Onboarding;
    else if (m_defaults.integerValue(QString::fromLatin1(termsVersionKey)) < currentTermsVersion)
        screen = Screen::Terms;
    if (screen == m_screen)
        return;
    m_screen = screen;
    emit screenChanged();
}

void MacRootViewModel::completeOnboarding()
{
    // Written before the onboarding flag, so sync is already on when that second write makes
    // recompute() leave the onboarding screen.
    m_defaults.setValue(QString::fromLatin1(DataController::syncEnabledKey), true);
    m_defaults.setValue(QString::fromLatin1(onboardingKey), true);
}

void MacRootViewModel::acceptTerms()
{
    m_defaults.setValue(QString::fromLatin1(termsVersionKey), qint64(currentTermsVersion));
}

void MacRootViewModel::declineTerms()
{
    // A user-initiated quit: with "macKeepRunningInBackground" on, an ordinary terminate request
    // would only close the window and keep the application in the tray.
    MacAppDelegate::quitCurrentApplication();
}

}  // namespace tanvo
