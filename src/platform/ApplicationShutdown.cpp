/*
 * Keeps one process-wide cancellation flag in a function-local static, and ends the process
 * without running exit handlers or static destructors.
 */
#include "platform/ApplicationShutdown.h"

#include <cstdio>
#include <cstdlib>

namespace tanvo::ApplicationShutdown {

const CancellationToken& token()
{
    static const CancellationToken shared;
    return shared;
}

void request()
{
    token().cancel();
}

void endProcess(int status)
{
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace tanvo::ApplicationShutdown
