#include "platform/ApplicationShutdown.h"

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

}  // namespace tanvo::ApplicationShutdown
