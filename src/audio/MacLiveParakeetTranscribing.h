#pragma once

#include "audio/LivePreparedBuffer.h"
#include "audio/speech/PcmBuffer.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace tanvo {

// The contract between the capture service and a live transcriber. All calls on the main thread
// but the two `prepare` ones. The capture service awaits `start` (which throws a DomainError when
// the recognizers cannot be prepared), then sets `onTranscriptUpdate` and hands over copies of
// capture buffers; `stop` is awaited once and gives the final transcript (committed lines only).
//
// A buffer reaches the recognizers in two steps: `prepare…` does the work on its audio (the
// conversion to the recognizers' format; the loudspeaker's sound taken out of the microphone's)
// and may run on any thread, one thread at a time, with the buffers of both sides in the order
// they were captured; `take…` hands the result to the recognizers on the main thread. The capture
// service prepares on a thread of its own, so that the audio work never holds the window.
class MacLiveParakeetTranscribing {
public:
    virtual ~MacLiveParakeetTranscribing() = default;

    // Called with the whole current transcript text after every change.
    std::function<void(const QString& transcript)> onTranscriptUpdate;

    virtual QCoro::Task<void> start() = 0;
    virtual LivePreparedBuffer prepareMicBuffer(const speech::PcmBuffer& buffer) = 0;
    virtual void takeMicBuffer(LivePreparedBuffer prepared) = 0;
    virtual void prepareSystemBuffer(const speech::PcmBuffer& buffer) = 0;
    virtual void takeSystemBuffer(const speech::PcmBuffer& buffer) = 0;
    virtual QCoro::Task<QString> stop() = 0;

    // Both steps at once, on the main thread.
    void appendMicBuffer(const speech::PcmBuffer& buffer) { takeMicBuffer(prepareMicBuffer(buffer)); }
    void appendSystemBuffer(const speech::PcmBuffer& buffer)
    {
        prepareSystemBuffer(buffer);
        takeSystemBuffer(buffer);
    }
};

// Makes the live transcriber for the "liveTranscriptionEngine" setting's value, or nullptr when
// that engine runs inside the capture service (the system recognizer). The application installs
// the factory at start-up; without one, capture uses the system recognizer.
using LiveTranscriberFactory =
    std::function<std::unique_ptr<MacLiveParakeetTranscribing>(const QString& engine)>;
void setLiveTranscriberFactory(LiveTranscriberFactory factory);
const LiveTranscriberFactory& liveTranscriberFactory();

}  // namespace tanvo
