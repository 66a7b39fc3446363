/*
 * Keeps one process-wide factory behind a setter and a getter; the getter yields an empty function
 * until one is installed.
 */
#include "audio/MacLiveParakeetTranscribing.h"

namespace tanvo {
namespace {

LiveTranscriberFactory& installedFactory()
{
    static LiveTranscriberFactory factory;
    return factory;
}

}  // namespace

void setLiveTranscriberFactory(LiveTranscriberFactory factory)
{
    installedFactory() = std::move(factory);
}

const LiveTranscriberFactory& liveTranscriberFactory()
{
    return installedFactory();
}

}  // namespace tanvo
