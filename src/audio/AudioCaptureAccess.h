#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace tanvo {

// Whether the sound server lets this user record, found by trying: there is no permission
// database for audio on this desktop, so "access" is what a short test recording shows.
namespace AudioCaptureAccess {

struct MicrophoneProbe {
    // A recording stream on the default source delivered audio.
    bool isAvailable = false;
    // The loudest sample heard (0 to 1); silence is not a refusal, only a quiet room.
    float peakLevel = 0.0f;
    // Why it is not available (the sound server's words); empty when it is.
    QString failure;
};

// Records the default source for `durationMs` on a worker thread and reports what arrived.
// Never throws.
QCoro::Task<MicrophoneProbe> probeMicrophone(int durationMs = 300);

// The default output has a monitor source that can be recorded: the whole-output capture path
// of system audio is open. Queried on a worker thread; false without a sound server.
QCoro::Task<bool> canRecordSystemOutput();

}  // namespace AudioCaptureAccess

}  // namespace tanvo
