#pragma once

#include "audio/speech/PcmBuffer.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace tanvo {

// The contract between the capture service and a live transcriber. All calls on the main thread.
// The capture service awaits `start` (which throws a DomainError when the recognizers cannot be
// prepared), then sets `onTranscriptUpdate` and hands over copies of capture buffers; `stop` is
// awaited once and gives the final transcript (committed lines only).
class MacLiveParakeetTranscribing {
public:
    virtual ~MacLiveParakeetTranscribing() = default;

    // Called with the whole current transcript text after every change.
    std::function<void(const QString& transcript)> onTranscriptUpdate;

    virtual QCoro::Task<void> start() = 0;
    virtual void appendMicBuffer(const speech::PcmBuffer& buffer) = 0;
    virtual void appendSystemBuffer(const speech::PcmBuffer& buffer) = 0;
    virtual QCoro::Task<QString> stop() = 0;
};

// Makes the live transcriber for the "liveTranscriptionEngine" setting's value, or nullptr when
// that engine runs inside the capture service (the system recognizer). The application installs
// the factory at start-up; without one, capture uses the system recognizer.
using LiveTranscriberFactory =
    std::function<std::unique_ptr<MacLiveParakeetTranscribing>(const QString& engine)>;
void setLiveTranscriberFactory(LiveTranscriberFactory factory);
const LiveTranscriberFactory& liveTranscriberFactory();

}  // namespace tanvo
