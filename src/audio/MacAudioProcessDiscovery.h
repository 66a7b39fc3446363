#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tanvo {

// A program using audio: one client of the sound server, with its process id and its
// application identifier (the bundle identifier's counterpart).
struct AudioProcess {
    uint32_t objectID = 0;
    int32_t pid = 0;
    std::optional<QString> bundleID;  // absent when unknown or empty
};

// Stateless look-ups of the programs that use audio. Synchronous, callable from any thread;
// failures give empty results.
namespace MacAudioProcessDiscovery {

// The sound server's client ids, in its order, without 0.
std::vector<uint32_t> processObjectIDs();
// The clients with a known process id; with `runningInputOnly` only those recording right now
// (an uncorked recording stream that is not a level meter of another stream).
std::vector<AudioProcess> audioProcesses(bool runningInputOnly);
// The clients with a known process id and an uncorked playback or recording stream (level
// meters of other streams left out), in the server's order.
std::vector<AudioProcess> activeAudioProcesses();
// The client of a process, or nothing.
std::optional<uint32_t> processObjectID(int32_t pid);

}  // namespace MacAudioProcessDiscovery

}  // namespace tanvo
