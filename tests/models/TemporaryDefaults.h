#pragma once

#include "platform/UserDefaults.h"

#include "support/TestEnvironment.h"

#include <memory>

namespace tanvo::test {

// A settings store of its own in a fresh temporary folder.
inline std::unique_ptr<UserDefaults> makeTemporaryDefaults()
{
    static int count = 0;
    return std::make_unique<UserDefaults>(makeTemporaryFolder(QStringLiteral("defaults-%1").arg(++count))
                                          + QStringLiteral("/defaults.sqlite"));
}

}  // namespace tanvo::test
