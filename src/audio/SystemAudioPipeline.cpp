/*
 * Turns the stored user settings for the system-audio path and the live engine into enum values,
 * and enum values back into their stored texts. Reading the audio path may also write: a missing
 * or unknown value is replaced by a settled one, so later reads find a known text. Reading the
 * live engine never writes.
 */
#include "audio/SystemAudioPipeline.h"

#include "platform/UserDefaults.h"

namespace tanvo {

namespace {
const QString pipelineKey = QStringLiteral("systemAudioCapturePipeline");
const QString legacyKey = QStringLiteral("legacySystemAudioCapture");
}  // namespace

QString SystemAudioPipelines::textValue(SystemAudioPipeline pipeline)
{
    switch (pipeline) {
    case SystemAudioPipeline::modern:
        return QStringLiteral("modern");
    case SystemAudioPipeline::legacy:
        return QStringLiteral("legacy");
    case SystemAudioPipeline::tarvelStyle:
        return QStringLiteral("tarvel_style");
    }
    // The switch has no default case, so a compiler can warn when a new enumerator lacks a text.
    // This line is reached only by a value outside the enum.
    return {};
}

SystemAudioPipeline SystemAudioPipelines::current()
{
    UserDefaults& defaults = UserDefaults::standard();
    if (auto stored = defaults.optionalString(pipelineKey)) {
        // Matching goes through textValue, so reading and writing cannot disagree on spelling. A
        // new path must be added to this list too, or its stored text counts as unknown and is
        // overwritten below.
        for (auto pipeline : {SystemAudioPipeline::modern, SystemAudioPipeline::legacy, SystemAudioPipeline::tarvelStyle})
            if (*stored == textValue(pipeline))
                return pipeline;
    }
    SystemAudioPipeline chosen = SystemAudioPipeline::tarvelStyle;
    if (auto legacy = defaults.optionalBool(legacyKey))
        chosen = *legacy ? SystemAudioPipeline::legacy : SystemAudioPipeline::modern;
    // With no pipeline text and the older Boolean true, "legacy" is stored here; the next call
    // matches it in the loop and no longer looks at the Boolean.
    defaults.setValue(pipelineKey, textValue(chosen));
    return chosen;
}

LiveTranscriptionEngine liveTranscriptionEngineSetting()
{
    // A missing setting is an empty optional, which equals neither text and so falls through to
    // parakeet.
    const auto stored = UserDefaults::standard().optionalString(QStringLiteral("liveTranscriptionEngine"));
    if (stored == QStringLiteral("parakeetTdtV3"))
        return LiveTranscriptionEngine::parakeetTdtV3;
    if (stored == QStringLiteral("appleSpeech"))
        return LiveTranscriptionEngine::appleSpeech;
    return LiveTranscriptionEngine::parakeet;
}

QString liveTranscriptionEngineText(LiveTranscriptionEngine engine)
{
    switch (engine) {
    case LiveTranscriptionEngine::parakeet:
        return QStringLiteral("parakeet");
    case LiveTranscriptionEngine::parakeetTdtV3:
        return QStringLiteral("parakeetTdtV3");
    case LiveTranscriptionEngine::appleSpeech:
        return QStringLiteral("appleSpeech");
    }
    return {};
}

}  // namespace tanvo
