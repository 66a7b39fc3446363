#pragma once

// The theme of the view tests, bound once to a settings store that lives as long as the test
// program, so that switching it to dark mode never reads a store a finished test removed.

#include "platform/UserDefaults.h"
#include "support/TestEnvironment.h"
#include "views/shared/Theme.h"

namespace tanvo::test {

// The settings store the theme reads ("useDarkMode" switches it).
inline UserDefaults& boundThemeDefaults()
{
    static UserDefaults* defaults = [] {
        auto* store = new UserDefaults(makeTemporaryFolder(QStringLiteral("theme")) + QStringLiteral("/defaults.sqlite"));
        UserDefaults::setStandardForTesting(store);
        Theme::shared();
        UserDefaults::setStandardForTesting(nullptr);
        return store;
    }();
    return *defaults;
}

inline Theme& boundTheme()
{
    boundThemeDefaults();
    return Theme::shared();
}

}  // namespace tanvo::test
