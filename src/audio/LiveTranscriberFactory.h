#pragma once

#include "audio/MacLiveParakeetTranscribing.h"

#include <QString>

#include <memory>

namespace tanvo {

// The live transcriber for a "liveTranscriptionEngine" value: "parakeetTdtV3" gives the
// sliding-window transcriber, "appleSpeech" gives nullptr (capture's system recognizer), and
// "parakeet", an empty or any other value gives the streaming transcriber. The application
// installs it with `setLiveTranscriberFactory(makeLiveTranscriber)`.
std::unique_ptr<MacLiveParakeetTranscribing> makeLiveTranscriber(const QString& engine);

}  // namespace tanvo
