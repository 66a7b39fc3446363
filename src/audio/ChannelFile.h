#pragma once

#include "audio/CaptureCallbacks.h"
#include "audio/speech/PcmBuffer.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

typedef struct sf_private_tag SNDFILE;

namespace tanvo {

// A channel file being recorded: 32-bit float samples in a CAF (or WAV, by extension) file.
// The header and data reach the disk about once per second of audio, so that a power cut loses
// at most the last second and leaves a readable file; of a killed process, every frame written
// is found again (recoverWrittenFrames). Not thread-safe: one writer thread.
class ChannelFile {
public:
    // Creates the file; throws DomainError("ChannelFile", …) naming the path and the reason.
    ChannelFile(const QString& path, double sampleRate, std::size_t channels);
    ~ChannelFile();
    ChannelFile(const ChannelFile&) = delete;
    ChannelFile& operator=(const ChannelFile&) = delete;

    // Writes the buffer: a buffer with more channels than the file is mixed down to mono when the
    // file has one channel; missing channels are written as silence. Returns false on a write
    // error (the caller goes on with the next buffer); the first one is also reported to the
    // failure callback, so a full disk is known at once.
    bool write(const speech::PcmBuffer& buffer);
    bool writeInterleaved(const float* samples, std::size_t frames);
    void flush();
    void close();
    // Set before the first write.
    void setOnWriteFailure(WriteFailureCallback callback) { m_onWriteFailure = std::move(callback); }
    // The errno of the first failed write; 0 while none failed.
    int firstWriteError() const { return m_firstWriteError; }

    std::size_t channels() const { return m_channels; }
    double sampleRate() const { return m_sampleRate; }
    std::size_t framesWritten() const { return m_framesWritten; }

    // A channel file left by a recording that was cut off: its header counts the frames of its
    // last update, while the file holds everything written up to the end. Sets the header's
    // count to the whole frames the file holds and cuts off a torn last frame, so every reader
    // gets all of it and nothing that is not audio. Gives the frames the file holds, or nothing
    // when the file is not a CAF file of plain samples or cannot be changed.
    static std::optional<std::size_t> recoverWrittenFrames(const QString& path);

private:
    SNDFILE* m_file = nullptr;
    double m_sampleRate;
    std::size_t m_channels;
    std::size_t m_framesWritten = 0;
    std::size_t m_framesSinceFlush = 0;
    std::vector<float> m_scratch;
    WriteFailureCallback m_onWriteFailure;
    int m_firstWriteError = 0;
};

}  // namespace tanvo
