#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace tanvo {

// What is known of an audio file without decoding it all.
struct AudioFileInfo {
    double sampleRate = 0;
    std::size_t channels = 0;
    std::size_t frames = 0;
    double durationSeconds() const { return sampleRate > 0 ? double(frames) / sampleRate : 0.0; }
};

namespace AudioFiles {

// Reads CAF/WAV (libsndfile) or M4A/MP3/other media (FFmpeg). Throws DomainError("AudioFiles").
AudioFileInfo info(const QString& path);

// The whole file as mono 32-bit float samples at `sampleRate` (the mean of the channels,
// resampled when the file's rate differs). Empty for a file without frames. Throws DomainError
// when the file cannot be opened or decoded. With `threads` above 1, a CAF/WAV file that needs
// converting is converted in pieces of about `conversionPieceFrames` on that many workers at
// once: when its rate is a whole multiple of `sampleRate` (48 kHz channel files read at 16 kHz)
// the samples are those of a conversion of the whole file, otherwise (44.1 kHz) they differ from
// them by a few parts in a million at most (and may lack or add the one sample at the very end).
std::vector<float> readMonoSamples(const QString& path, double sampleRate, unsigned threads = 1);

// The frames of the file one worker converts at a time.
inline constexpr std::size_t conversionPieceFrames = std::size_t(1) << 18;

// Converts mono samples to another rate (libsamplerate); returns the input at equal rates.
std::vector<float> resample(const std::vector<float>& samples, double fromRate, double toRate);

// Writes mono float samples as a CAF/WAV file (by extension) in chunks of 16384 frames.
// Throws DomainError.
void writeMonoFile(const QString& path, const std::vector<float>& samples, double sampleRate);

}  // namespace AudioFiles

// An AAC encoder into an M4A file. With `Layout::Fragmented` the file is written as fragments of
// about a second, readable up to the last fragment should the process die mid-recording.
// Throws DomainError("M4AEncoder") on any FFmpeg failure.
class M4AEncoder {
public:
    enum class Layout { Whole, Fragmented };
    M4AEncoder(const QString& path, int sampleRate, int channels, int bitRate, Layout layout);
    ~M4AEncoder();
    M4AEncoder(const M4AEncoder&) = delete;
    M4AEncoder& operator=(const M4AEncoder&) = delete;

    // Interleaved samples.
    void write(const float* samples, std::size_t frames);
    // Flushes the encoder and writes the trailer; later writes are ignored.
    void finish();
    int sampleRate() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace tanvo
