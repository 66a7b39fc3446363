#pragma once

// Cuts a time window out of an audio file and re-encodes it as AAC in an M4A container, with
// FFmpeg's libraries (any input format FFmpeg reads: M4A, WAV, CAF, MP3...). The one place that
// calls libavformat / libavcodec / libswresample for clips.

#include <QString>

#include <optional>

namespace tanvo::AudioClipEncoder {

// Writes the excerpt [startSeconds, endSeconds) of `inputPath` to `outputPath` (M4A, AAC,
// mono or stereo at the input's rate). A negative start reads from 0. Gives the error's text
// on failure; the output file may then exist half-written and is the caller's to remove.
std::optional<QString> exportExcerpt(const QString& inputPath, const QString& outputPath, double startSeconds,
                                     double endSeconds);

}  // namespace tanvo::AudioClipEncoder
