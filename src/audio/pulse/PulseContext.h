#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;
struct pa_operation;

namespace tanvo::pulse {

// A failure of the sound server, with its text ("Connection refused").
class PulseError : public std::runtime_error {
public:
    PulseError(const std::string& step, int code);
    int code() const { return m_code; }

private:
    int m_code;
};

struct ServerInfo {
    std::string defaultSinkName;
    std::string defaultSourceName;
};

struct DeviceInfo {
    uint32_t index = 0;
    std::string name;
    std::string description;        // the server's human-readable name ("Built-in Audio Analog Stereo")
    std::string monitorSourceName;  // sinks only
    uint32_t sampleRate = 0;
    uint32_t channels = 0;
    // The active port is a built-in speaker (port type), or the device says it is internal.
    bool isBuiltIn = false;
};

// A playback stream (sink input) or a recording stream (source output) of some client.
struct ClientStream {
    uint32_t index = 0;
    uint32_t deviceIndex = 0;  // the sink or source it is connected to
    uint32_t clientIndex = 0;
    int32_t processID = 0;     // "application.process.id"; 0 when unknown
    std::string applicationName;
    bool isCorked = false;
    bool isMonitorOfStream = false;  // a source output recording one sink input (a peak meter)
};

// A client of the sound server (one per connected program).
struct Client {
    uint32_t index = 0;
    int32_t processID = 0;
    std::string applicationID;  // "application.id", else "application.process.binary"
};

class RecordStream;

// One connection to the sound server on its own threaded main loop: the one place that calls the
// libpulse API. Every query blocks the calling thread until the server answered; never call one
// from a stream callback (they run on the main loop's thread).
class PulseContext {
public:
    // Connects to the default server ($PULSE_SERVER or the session's); throws PulseError.
    explicit PulseContext(const std::string& applicationName);
    ~PulseContext();
    PulseContext(const PulseContext&) = delete;
    PulseContext& operator=(const PulseContext&) = delete;

    // The default sink and source; $PULSE_SINK / $PULSE_SOURCE override them for this process.
    ServerInfo serverInfo();
    std::optional<DeviceInfo> sink(const std::string& name);
    std::optional<DeviceInfo> source(const std::string& name);
    std::vector<ClientStream> sinkInputs();
    std::vector<ClientStream> sourceOutputs();
    std::vector<Client> clients();

    // Called on the main loop's thread for every sink input that appears (true) or goes (false).
    // The callback must not call blocking queries of this context.
    using SinkInputEvent = std::function<void(uint32_t sinkInputIndex, bool added)>;
    void subscribeSinkInputs(SinkInputEvent onEvent);

    // Looks up one sink input without blocking; the callback runs on the main loop's thread with
    // the stream or nothing. For use from main-loop callbacks.
    void lookUpSinkInput(uint32_t index, std::function<void(std::optional<ClientStream>)> done);

    pa_threaded_mainloop* mainloop() const { return m_mainloop; }
    pa_context* context() const { return m_context; }

    // Runs `work` with the main loop locked (the way other threads touch libpulse objects).
    void withLock(const std::function<void()>& work);

private:
    friend class RecordStream;
    void waitFor(pa_operation* operation);

    pa_threaded_mainloop* m_mainloop = nullptr;
    pa_context* m_context = nullptr;
    SinkInputEvent m_sinkInputEvent;
};

// A 32-bit float recording stream. `onFrames` runs on the main loop's thread with interleaved
// samples: it must not block or allocate (hand the samples to a ring buffer). Gaps the server
// reports are delivered as silence.
class RecordStream {
public:
    using FramesCallback = std::function<void(const float* interleaved, std::size_t frames)>;

    struct Options {
        std::string sourceName;              // empty: the default source
        uint32_t sampleRate = 48000;
        uint32_t channels = 2;
        uint32_t fragmentFrames = 1024;      // how many frames the server hands over at once
        std::optional<uint32_t> monitorSinkInput;  // record only this sink input (source = its sink's monitor)
        std::string streamName = "Tanvo capture";
    };

    // Connects and waits until the stream records; throws PulseError. Call off the main loop's
    // thread, or with `fromLoopThread` from one of its callbacks (then it does not wait).
    RecordStream(PulseContext& context, Options options, FramesCallback onFrames, bool fromLoopThread = false);
    ~RecordStream();  // disconnects; no callback runs after it returns
    RecordStream(const RecordStream&) = delete;
    RecordStream& operator=(const RecordStream&) = delete;

    uint32_t sampleRate() const { return m_options.sampleRate; }
    uint32_t channels() const { return m_options.channels; }
    // The stream is connected and recording (false after the server dropped it).
    bool isRecording();
    // Disconnects from inside a main-loop callback (the destructor then does nothing more).
    void disconnectFromLoopThread();

private:
    static void readCallback(pa_stream* stream, std::size_t bytes, void* userdata);
    static void stateCallback(pa_stream* stream, void* userdata);
    void disconnectLocked();

    PulseContext& m_context;
    Options m_options;
    FramesCallback m_onFrames;
    pa_stream* m_stream = nullptr;
    std::vector<float> m_silence;
};

// A 32-bit float playback stream, for the permission probe's test tone and for tests.
class PlaybackStream {
public:
    // Plays the interleaved samples once on the given sink (empty: the default) and returns when
    // the server has played them out; throws PulseError.
    static void play(PulseContext& context, const std::vector<float>& interleaved, uint32_t sampleRate,
                     uint32_t channels, const std::string& sinkName = {});
};

}  // namespace tanvo::pulse
