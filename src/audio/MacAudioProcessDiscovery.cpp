/*
 * Answers each query over a fresh connection to the sound server, copying out its client list and,
 * where wanted, its streams, then filtering the copies by client index. Nothing is cached, so two
 * calls can disagree when programs come and go between them. The queries that return AudioProcess
 * share one filter and differ in the streams they pass to it. A sound server error shows up as an
 * empty client list.
 */
#include "audio/MacAudioProcessDiscovery.h"

#include "audio/pulse/PulseContext.h"

#include <algorithm>

namespace tanvo::MacAudioProcessDiscovery {

namespace {
// The sound server's clients; `recordings` and `playbacks`, when given, receive its recording
// and playback streams from the same connection.
std::vector<pulse::Client> listClients(std::vector<pulse::ClientStream>* recordings,
                                       std::vector<pulse::ClientStream>* playbacks = nullptr)
{
    try {
        pulse::PulseContext context("Tanvo audio process discovery");
        auto clients = context.clients();
        if (recordings)
            *recordings = context.sourceOutputs();
        if (playbacks)
            *playbacks = context.sinkInputs();
        return clients;
    } catch (const pulse::PulseError&) {
        // Streams already stored by then stay in the caller's vector, but without clients they
        // match nothing.
        return {};
    }
}

// The clients with a known process id; with `activeStreams` only those owning one of them that
// runs (uncorked, not a level meter of another stream).
std::vector<AudioProcess> audioProcessesOf(const std::vector<pulse::Client>& clients,
                                           const std::vector<pulse::ClientStream>* activeStreams)
{
    std::vector<AudioProcess> processes;
    for (const auto& client : clients) {
        if (client.index == 0 || client.processID == 0)
            continue;
        // Null means no filtering, whereas an empty list drops every client.
        if (activeStreams) {
            const bool running = std::any_of(activeStreams->begin(), activeStreams->end(), [&](const pulse::ClientStream& stream) {
                return stream.clientIndex == client.index && !stream.isCorked && !stream.isMonitorOfStream;
            });
            if (!running)
                continue;
        }
        AudioProcess process;
        process.objectID = client.index;
        process.pid = client.processID;
        // An empty identifier leaves bundleID absent rather than set to an empty string.
        if (!client.applicationID.empty())
            process.bundleID = QString::fromStdString(client.applicationID);
        processes.push_back(process);
    }
    return processes;
}
}  // namespace

std::vector<uint32_t> processObjectIDs()
{
    std::vector<uint32_t> ids;
    for (const auto& client : listClients(nullptr))
        if (client.index != 0)
            ids.push_back(client.index);
    return ids;
}

std::vector<AudioProcess> audioProcesses(bool runningInputOnly)
{
    std::vector<pulse::ClientStream> recordings;
    const auto clients = listClients(&recordings);
    // The recording streams are fetched in both cases and simply ignored without the filter.
    return audioProcessesOf(clients, runningInputOnly ? &recordings : nullptr);
}

std::vector<AudioProcess> activeAudioProcesses()
{
    std::vector<pulse::ClientStream> streams;
    std::vector<pulse::ClientStream> playbacks;
    const auto clients = listClients(&streams, &playbacks);
    // A client that both plays and records still appears once, because the filter walks clients,
    // not streams.
    streams.insert(streams.end(), playbacks.begin(), playbacks.end());
    return audioProcessesOf(clients, &streams);
}

std::optional<uint32_t> processObjectID(int32_t pid)
{
    // With several clients for one process, the first in the server's order wins.
    for (const auto& client : listClients(nullptr))
        if (client.processID == pid && client.index != 0)
            return client.index;
    return std::nullopt;
}

}  // namespace tanvo::MacAudioProcessDiscovery
