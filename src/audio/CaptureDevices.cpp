/*
 * Asks the sound server for its default devices and words the answer as one line per channel.
 * current() takes the snapshot over a connection of its own that closes on return; the line
 * methods only read the stored fields, testing reachability first so that a silent server is not
 * reported as a missing device.
 */
#include "audio/CaptureDevices.h"

#include "audio/pulse/PulseContext.h"

namespace tanvo {

namespace {

QString described(const pulse::DeviceInfo& device)
{
    return QString::fromStdString(device.description.empty() ? device.name : device.description);
}

}  // namespace

QString CaptureDevices::microphoneLine() const
{
    if (!serverReachable)
        return QStringLiteral("Microphone: the sound server could not be reached");
    return QStringLiteral("Microphone: ") + microphone.value_or(QStringLiteral("no input device found"));
}

QString CaptureDevices::systemAudioLine(SystemAudioPipeline pipeline) const
{
    if (!serverReachable)
        return QStringLiteral("System audio: the sound server could not be reached");
    if (!systemOutput)
        return QStringLiteral("System audio: no output device found");
    if (pipeline == SystemAudioPipeline::tarvelStyle)
        return QStringLiteral("System audio: every application's sound on ") + *systemOutput + QStringLiteral(", except Tanvo's own");
    return QStringLiteral("System audio: everything played on ") + *systemOutput;
}

CaptureDevices CaptureDevices::current()
{
    CaptureDevices devices;
    try {
        pulse::PulseContext context("Tanvo settings");
        const pulse::ServerInfo server = context.serverInfo();
        // Set as soon as the server has answered. A PulseError from a device lookup below
        // therefore leaves this true, with serverError filled in and whatever was found before it
        // kept.
        devices.serverReachable = true;
        // An empty name means there is no default device, so the field stays unset.
        if (!server.defaultSourceName.empty()) {
            if (const auto source = context.source(server.defaultSourceName))
                devices.microphone = described(*source);
        }
        if (!server.defaultSinkName.empty()) {
            if (const auto sink = context.sink(server.defaultSinkName))
                devices.systemOutput = described(*sink);
        }
    } catch (const pulse::PulseError& error) {
        devices.serverError = QString::fromUtf8(error.what());
    }
    return devices;
}

}  // namespace tanvo
