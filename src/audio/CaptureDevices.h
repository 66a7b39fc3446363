#pragma once

#include "audio/SystemAudioPipeline.h"

#include <QString>

#include <optional>

namespace tanvo {

// The sound devices a recording would capture from now: the microphone (the sound server's
// default source) and the computer's output (the default sink, through its monitor, or every
// application's stream but this one's). Asking blocks while the sound server answers, so call it
// off the main thread.
struct CaptureDevices {
    bool serverReachable = false;
    QString serverError;                  // why the sound server could not be asked
    std::optional<QString> microphone;    // the device's description (its name when it has none)
    std::optional<QString> systemOutput;  // the output device's description

    // "Microphone: Built-in Audio Analog Stereo"; what is missing says so.
    QString microphoneLine() const;
    // The system channel as the pipeline records it.
    QString systemAudioLine(SystemAudioPipeline pipeline) const;
    bool isComplete() const { return serverReachable && microphone && systemOutput; }

    static CaptureDevices current();
};

}  // namespace tanvo
