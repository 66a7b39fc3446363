#pragma once

// The theme of the view tests, bound once to a settings store that lives as long as the test
// program, so that switching it to dark mode never reads a store a finished test removed.

#include "platform/UserDefaults.h"
#include "support/TestEnvironment.h"
#include "views/shared/Theme.h"

namespace tanvo::test {

inline Theme& boundTheme()
{
    static Theme* theme = [] {
        static UserDefaults defaults(makeTemporaryFolder(QStringLiteral("theme")) + QStringLiteral("/defaults.sqlite"));
        UserDefaults::setStandardForTesting(&defaults);
        Theme* shared = &Theme::shared();
        UserDefaults::setStandardForTesting(nullptr);
        return shared;
    }();
    return *theme;
}

}  // namespace tanvo::test
