/*
 * Two exact, case-sensitive comparisons pick the special engines; text that matches neither, such
 * as a differently cased name, falls through to the streaming transcriber.
 */
#include "audio/LiveTranscriberFactory.h"

#include "audio/MacLiveParakeetTDTTranscriber.h"
#include "audio/MacLiveParakeetTranscriber.h"

namespace tanvo {

std::unique_ptr<MacLiveParakeetTranscribing> makeLiveTranscriber(const QString& engine)
{
    if (engine == QStringLiteral("appleSpeech"))
        return nullptr;
    if (engine == QStringLiteral("parakeetTdtV3"))
        return std::make_unique<MacLiveParakeetTDTTranscriber>();
    return std::make_unique<MacLiveParakeetTranscriber>();
}

}  // namespace tanvo
