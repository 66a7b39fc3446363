#pragma once

#include <QString>

namespace tanvo {

// The system-audio path, stored under "systemAudioCapturePipeline".
enum class SystemAudioPipeline { modern, legacy, tarvelStyle };

namespace SystemAudioPipelines {
QString textValue(SystemAudioPipeline pipeline);  // "modern", "legacy", "tarvel_style"
// The chosen path; settles the key: an unknown or missing value is migrated from the older
// Boolean "legacySystemAudioCapture" when that holds one, else becomes "tarvel_style".
SystemAudioPipeline current();
}  // namespace SystemAudioPipelines

// The live engine named by "liveTranscriptionEngine" ("parakeet" for a missing or unknown value).
enum class LiveTranscriptionEngine { parakeet, parakeetTdtV3, appleSpeech };
LiveTranscriptionEngine liveTranscriptionEngineSetting();
QString liveTranscriptionEngineText(LiveTranscriptionEngine engine);

}  // namespace tanvo
