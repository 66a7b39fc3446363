#pragma once

#include "audio/SpeechRecognition.h"
#include "audio/speech/PcmBuffer.h"

#include <atomic>
#include <functional>
#include <memory>

namespace tanvo {

using LevelCallback = std::function<void(float level)>;
using BufferCallback = std::function<void(const speech::PcmBuffer& buffer)>;
using RecognitionRequestPointer = std::shared_ptr<SpeechAudioBufferRecognitionRequest>;
// A channel file's first failed write, with its errno (ENOSPC for a full disk); called once per
// file, on the path's capture thread.
using WriteFailureCallback = std::function<void(int errorNumber)>;

// A value set on the main thread and read by a capture thread at every buffer: the reader sees
// the old or the new value whole, and keeps it alive while it uses it.
template <typename T>
class Published {
public:
    void set(T value) { m_value.store(std::make_shared<const T>(std::move(value))); }
    std::shared_ptr<const T> get() const { return m_value.load(); }

private:
    std::atomic<std::shared_ptr<const T>> m_value;
};

}  // namespace tanvo
