#include "integrations/detection/DetectionReaders.h"

#include "audio/pulse/PulseContext.h"

#include <algorithm>

namespace tanvo::AudioActivity {

std::vector<AudioProcess> activeAudioProcesses()
{
    std::vector<pulse::Client> clients;
    std::vector<pulse::ClientStream> streams;
    try {
        pulse::PulseContext context("Tanvo call detection");
        clients = context.clients();
        streams = context.sinkInputs();
        const auto recordings = context.sourceOutputs();
        streams.insert(streams.end(), recordings.begin(), recordings.end());
    } catch (const pulse::PulseError&) {
        return {};
    }
    std::vector<AudioProcess> processes;
    for (const pulse::Client& client : clients) {
        if (client.index == 0 || client.processID == 0)
            continue;
        const bool running = std::any_of(streams.begin(), streams.end(), [&](const pulse::ClientStream& stream) {
            return stream.clientIndex == client.index && !stream.isCorked && !stream.isMonitorOfStream;
        });
        if (!running)
            continue;
        AudioProcess process;
        process.objectID = client.index;
        process.pid = client.processID;
        if (!client.applicationID.empty())
            process.bundleID = QString::fromStdString(client.applicationID);
        processes.push_back(process);
    }
    return processes;
}

}  // namespace tanvo::AudioActivity
