#include "audio/MacAudioProcessDiscovery.h"

#include "audio/pulse/PulseContext.h"

#include <algorithm>

namespace tanvo::MacAudioProcessDiscovery {

namespace {
std::vector<pulse::Client> listClients(std::vector<pulse::ClientStream>* recordings)
{
    try {
        pulse::PulseContext context("Tanvo audio process discovery");
        auto clients = context.clients();
        if (recordings)
            *recordings = context.sourceOutputs();
        return clients;
    } catch (const pulse::PulseError&) {
        return {};
    }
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
    std::vector<AudioProcess> processes;
    for (const auto& client : listClients(&recordings)) {
        if (client.index == 0 || client.processID == 0)
            continue;
        if (runningInputOnly) {
            const bool recording = std::any_of(recordings.begin(), recordings.end(), [&](const pulse::ClientStream& stream) {
                return stream.clientIndex == client.index && !stream.isCorked && !stream.isMonitorOfStream;
            });
            if (!recording)
                continue;
        }
        AudioProcess process;
        process.objectID = client.index;
        process.pid = client.processID;
        if (!client.applicationID.empty())
            process.bundleID = QString::fromStdString(client.applicationID);
        processes.push_back(process);
    }
    return processes;
}

std::optional<uint32_t> processObjectID(int32_t pid)
{
    for (const auto& client : listClients(nullptr))
        if (client.processID == pid && client.index != 0)
            return client.index;
    return std::nullopt;
}

}  // namespace tanvo::MacAudioProcessDiscovery
