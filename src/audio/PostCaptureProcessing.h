#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What happens to the two channel files after a recording stops: the microphone is cleaned of
// the remote side's speech that reached it through the speakers, then both channels become one
// M4A recording. Runs off the main thread; every file of its own is removed before it returns.
namespace tanvo::PostCaptureProcessing {

// Replaces the microphone file by its cleaned version ("mic_<UUID>.clean.caf" beside it, then
// moved into its place), or leaves the raw file and logs why. Does nothing when either file is
// missing or reads as empty.
void suppressMicBleed(const QString& micPath, const QString& systemPath);

// The recording as M4A bytes: both channels mixed at unity gain over the longer one's length;
// the one existing channel converted when the other has no file; the microphone converted when
// the merge fails (logged). Nothing when neither file exists or the last conversion fails.
std::optional<QByteArray> mergedAudioData(const QString& micPath, const QString& systemPath);

// One file converted to M4A; the file's own bytes when it cannot be decoded; nothing when the
// encoding fails.
std::optional<QByteArray> convertToM4AData(const QString& path);

// "mic_<UUID>.caf" → "mic_<UUID>.clean.caf".
QString cleanedPath(const QString& micPath);

}  // namespace tanvo::PostCaptureProcessing
