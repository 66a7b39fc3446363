/*
 * Talks to a PulseAudio server through libpulse: it queries devices, streams and clients, watches
 * for playback streams, records and plays float samples. libpulse's threaded main loop runs
 * callbacks on its own thread, and its lock guards the context and the streams attached to it.
 * Blocking calls take the lock, start a request, then wait until a callback has stored the answer
 * and signalled the loop. Code already running on the loop thread must neither lock nor wait, so
 * it uses lookUpSinkInput(), the fromLoopThread constructor path and disconnectFromLoopThread().
 * The context must outlive its record streams, which lock its loop when destroyed.
 */
#include "audio/pulse/PulseContext.h"

#include <pulse/pulseaudio.h>

#include <cstdlib>
#include <cstring>
#include <thread>

namespace tanvo::pulse {
namespace {

// RAII lock of the threaded main loop.
class LoopLock {
public:
    // libpulse forbids taking this lock on the loop thread, so no LoopLock may be created inside a
    // callback. Elsewhere the destructor releases it even when PulseError is thrown.
    explicit LoopLock(pa_threaded_mainloop* loop) : m_loop(loop) { pa_threaded_mainloop_lock(m_loop); }
    ~LoopLock() { pa_threaded_mainloop_unlock(m_loop); }

private:
    pa_threaded_mainloop* m_loop;
};

// 0 stands for an unknown process: the property is missing, is not a number, or is out of range
// for stol. For example "4321" gives 4321 and "abc" makes stol throw, which gives 0.
int32_t processIDOf(pa_proplist* properties)
{
    const char* text = pa_proplist_gets(properties, PA_PROP_APPLICATION_PROCESS_ID);
    if (!text)
        return 0;
    try {
        return int32_t(std::stol(text));
    } catch (...) {
        return 0;
    }
}

// A missing property and an empty one both come back as an empty string, so callers can test with
// empty() alone.
std::string textOf(pa_proplist* properties, const char* key)
{
    const char* text = pa_proplist_gets(properties, key);
    return text ? std::string(text) : std::string();
}

// Copies what is needed, because libpulse owns info and keeps it valid only during the callback
// that received it. deviceIndex holds a sink index here, whereas sourceOutputs() stores a source
// index in the same field.
ClientStream streamOf(const pa_sink_input_info* info)
{
    ClientStream stream;
    stream.index = info->index;
    stream.deviceIndex = info->sink;
    stream.processID = processIDOf(info->proplist);
    stream.applicationName = textOf(info->proplist, PA_PROP_APPLICATION_NAME);
    stream.isCorked = info->corked != 0;
    stream.clientIndex = info->client;
    return stream;
}

// Shared between a waiting sink() or source() call and its callback. It lives on the caller's
// stack, which works because waitFor() does not return while the operation is still running.
// result stays empty when the server knows no device of that name.
struct DeviceQuery {
    pa_threaded_mainloop* loop;
    std::optional<DeviceInfo> result;
};

// A template because sinks and sources have separate info types with the same field names. An
// active speaker port settles it; with another port, or none, the form factor property decides.
template <typename Info>
bool isBuiltInDevice(const Info* info)
{
    if (info->active_port && info->active_port->type == PA_DEVICE_PORT_TYPE_SPEAKER)
        return true;
    return textOf(info->proplist, PA_PROP_DEVICE_FORM_FACTOR) == "internal";
}

}  // namespace

// Joins the step and libpulse's text for the code, as in "Could not connect to the sound server
// (Connection refused)". The raw code is kept beside the message.
PulseError::PulseError(const std::string& step, int code)
    : std::runtime_error(step + " (" + pa_strerror(code) + ")"), m_code(code)
{
}

// Returns only once the context is ready, otherwise throws. The destructor does not run for a
// constructor that throws, so each failure path releases what was created up to that point.
PulseContext::PulseContext(const std::string& applicationName)
{
    m_mainloop = pa_threaded_mainloop_new();
    if (!m_mainloop)
        throw PulseError("Could not create the sound server main loop", PA_ERR_INTERNAL);
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, applicationName.c_str());
    m_context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_mainloop), applicationName.c_str(),
                                             properties);
    // The context keeps its own copy of the properties, so the list is freed here whether or not
    // creation succeeded.
    pa_proplist_free(properties);
    if (!m_context) {
        pa_threaded_mainloop_free(m_mainloop);
        throw PulseError("Could not create the sound server context", PA_ERR_INTERNAL);
    }
    // Wakes the wait below on each state change. It stays installed afterwards, so a lost
    // connection also wakes a thread in waitFor(), whose operation is then cancelled. The 0 means
    // the loop thread does not pause for the waiter to accept the signal.
    pa_context_set_state_callback(
        m_context, [](pa_context*, void* loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); },
        m_mainloop);
    int failure = 0;
    {
        // Connecting before the loop thread starts needs no lock, since nothing else can touch the
        // context yet.
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
            failure = pa_context_errno(m_context);
        } else if (pa_threaded_mainloop_start(m_mainloop) < 0) {
            failure = PA_ERR_INTERNAL;
        } else {
            // The state may already have changed before the lock is taken, so the loop reads it
            // before the first wait. A signal sent earlier is therefore not missed.
            LoopLock lock(m_mainloop);
            for (;;) {
                pa_context_state_t state = pa_context_get_state(m_context);
                if (state == PA_CONTEXT_READY)
                    break;
                if (!PA_CONTEXT_IS_GOOD(state)) {
                    failure = pa_context_errno(m_context);
                    // A context can end without an error code. The fallback keeps failure
                    // non-zero, as the cleanup below depends on it.
                    if (failure == 0)
                        failure = PA_ERR_CONNECTIONREFUSED;
                    break;
                }
                pa_threaded_mainloop_wait(m_mainloop);
            }
        }
    }
    if (failure != 0) {
        // Stopping joins the loop thread, so it must happen without the lock, which the scope
        // above has released. The main loop is freed last, because disconnecting still fires the
        // state callback that signals it.
        pa_threaded_mainloop_stop(m_mainloop);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        pa_threaded_mainloop_free(m_mainloop);
        throw PulseError("Could not connect to the sound server", failure);
    }
}

PulseContext::~PulseContext()
{
    {
        // The callbacks are cleared before disconnecting so that the disconnect does not call back
        // into an object being destroyed. The inner scope then releases the lock, since
        // pa_threaded_mainloop_stop() would deadlock with it held.
        LoopLock lock(m_mainloop);
        pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
    }
    pa_threaded_mainloop_stop(m_mainloop);
    pa_context_unref(m_context);
    pa_threaded_mainloop_free(m_mainloop);
}

// Blocks the loop thread from dispatching events while work runs, so work should be short. It must
// not be called from a callback, which already runs under the lock.
void PulseContext::withLock(const std::function<void()>& work)
{
    LoopLock lock(m_mainloop);
    work();
}

// The caller must hold the lock and must not be on the loop thread. Takes over the operation's
// reference. A null operation means the request could not be sent, and throws.
void PulseContext::waitFor(pa_operation* operation)
{
    if (!operation)
        throw PulseError("Sound server request failed", pa_context_errno(m_context));
    // Waiting releases the lock so that the loop thread can deliver the answer. Other events
    // signal the same loop, so the state is checked again after each wake-up. A cancelled
    // operation also ends the loop, leaving the caller's query as far as it was filled.
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
        pa_threaded_mainloop_wait(m_mainloop);
    pa_operation_unref(operation);
}

ServerInfo PulseContext::serverInfo()
{
    struct Query {
        pa_threaded_mainloop* loop;
        ServerInfo info;
    } query{m_mainloop, {}};
    LoopLock lock(m_mainloop);
    waitFor(pa_context_get_server_info(
        m_context,
        [](pa_context*, const pa_server_info* info, void* userdata) {
            auto* query = static_cast<Query*>(userdata);
            // A failed request arrives with a null info and leaves both names empty. The strings
            // are copied because they belong to libpulse and do not outlive the callback.
            if (info) {
                query->info.defaultSinkName = info->default_sink_name ? info->default_sink_name : "";
                query->info.defaultSourceName = info->default_source_name ? info->default_source_name : "";
            }
            pa_threaded_mainloop_signal(query->loop, 0);
        },
        &query));
    // Like libpulse's own streams, $PULSE_SINK and $PULSE_SOURCE name the defaults of this
    // process when set.
    if (const char* sink = std::getenv("PULSE_SINK"); sink && *sink)
        query.info.defaultSinkName = sink;
    if (const char* source = std::getenv("PULSE_SOURCE"); source && *source)
        query.info.defaultSourceName = source;
    return query.info;
}

// Returns an empty optional for an unknown name. Blocks until the server answers, so it cannot be
// used from a callback.
std::optional<DeviceInfo> PulseContext::sink(const std::string& name)
{
    DeviceQuery query{m_mainloop, std::nullopt};
    LoopLock lock(m_mainloop);
    waitFor(pa_context_get_sink_info_by_name(
        m_context, name.c_str(),
        [](pa_context*, const pa_sink_info* info, int eol, void* userdata) {
            auto* query = static_cast<DeviceQuery*>(userdata);
            // A match brings one call with eol 0 and the entry, then one with eol above 0; a
            // failure brings a single call with eol below 0. Signalling on each call does no harm,
            // as waitFor() goes on until the operation has ended.
            if (eol == 0 && info) {
                DeviceInfo device;
                device.index = info->index;
                device.name = info->name ? info->name : "";
                device.description = info->description ? info->description : "";
                device.monitorSourceName = info->monitor_source_name ? info->monitor_source_name : "";
                device.sampleRate = info->sample_spec.rate;
                device.channels = info->sample_spec.channels;
                device.isBuiltIn = isBuiltInDevice(info);
                query->result = device;
            }
            pa_threaded_mainloop_signal(query->loop, 0);
        },
        &query));
    return query.result;
}

// Works like sink() but leaves monitorSourceName at its default, since that field is filled for
// sinks only.
std::optional<DeviceInfo> PulseContext::source(const std::string& name)
{
    DeviceQuery query{m_mainloop, std::nullopt};
    LoopLock lock(m_mainloop);
    waitFor(pa_context_get_source_info_by_name(
        m_context, name.c_str(),
        [](pa_context*, const pa_source_info* info, int eol, void* userdata) {
            auto* query = static_cast<DeviceQuery*>(userdata);
            if (eol == 0 && info) {
                DeviceInfo device;
                device.index = info->index;
                device.name = info->name ? info->name : "";
                device.description = info->description ? info->description : "";
                device.sampleRate = info->sample_spec.rate;
                device.channels = info->sample_spec.channels;
                device.isBuiltIn = isBuiltInDevice(info);
                query->result = device;
            }
            pa_threaded_mainloop_signal(query->loop, 0);
        },
        &query));
    return query.result;
}

std::vector<ClientStream> PulseContext::sinkInputs()
{
    struct Query {
        pa_threaded_mainloop* loop;
        std::vector<ClientStream> streams;
    } query{m_mainloop, {}};
    LoopLock lock(m_mainloop);
    waitFor(pa_context_get_sink_input_info_list(
        m_context,
        [](pa_context*, const pa_sink_input_info* info, int eol, void* userdata) {
            auto* query = static_cast<Query*>(userdata);
            // Called once per stream with eol 0, then once with a non-zero eol for the end or an
            // error. Only that last call signals, and after an error the streams gathered so far
            // are returned.
            if (eol == 0 && info)
                query->streams.push_back(streamOf(info));
            else
                pa_threaded_mainloop_signal(query->loop, 0);
        },
        &query));
    return query.streams;
}

// The recording counterpart of sinkInputs(), with the same end-of-list handling. Here deviceIndex
// is a source index and must not be compared with sink indexes.
std::vector<ClientStream> PulseContext::sourceOutputs()
{
    struct Query {
        pa_threaded_mainloop* loop;
        std::vector<ClientStream> streams;
    } query{m_mainloop, {}};
    LoopLock lock(m_mainloop);
    waitFor(pa_context_get_source_output_info_list(
        m_context,
        [](pa_context*, const pa_source_output_info* info, int eol, void* userdata) {
            auto* query = static_cast<Query*>(userdata);
            if (eol == 0 && info) {
                ClientStream stream;
                stream.index = info->index;
                stream.deviceIndex = info->source;
                stream.processID = processIDOf(info->proplist);
                stream.applicationName = textOf(info->proplist, PA_PROP_APPLICATION_NAME);
                stream.isCorked = info->corked != 0;
                stream.clientIndex = info->client;
                // Either sign is enough: the presence of the monitor property, whatever its value,
                // or the media role "abstract".
                stream.isMonitorOfStream = pa_proplist_gets(info->proplist, "stream.monitor-sink-input") != nullptr
                                           || textOf(info->proplist, PA_PROP_MEDIA_ROLE) == "abstract";
                query->streams.push_back(stream);
            } else {
                pa_threaded_mainloop_signal(query->loop, 0);
            }
        },
        &query));
    return query.streams;
}

std::vector<Client> PulseContext::clients()
{
    struct Query {
        pa_threaded_mainloop* loop;
        std::vector<Client> clients;
    } query{m_mainloop, {}};
    LoopLock lock(m_mainloop);
    waitFor(pa_context_get_client_info_list(
        m_context,
        [](pa_context*, const pa_client_info* info, int eol, void* userdata) {
            auto* query = static_cast<Query*>(userdata);
            if (eol == 0 && info) {
                Client client;
                client.index = info->index;
                client.processID = processIDOf(info->proplist);
                client.applicationID = textOf(info->proplist, PA_PROP_APPLICATION_ID);
                // Clients without an application ID are identified by their binary name instead.
                // With neither property the field stays empty.
                if (client.applicationID.empty())
                    client.applicationID = textOf(info->proplist, PA_PROP_APPLICATION_PROCESS_BINARY);
                query->clients.push_back(client);
            } else {
                pa_threaded_mainloop_signal(query->loop, 0);
            }
        },
        &query));
    return query.clients;
}

// Replaces an earlier handler. onEvent runs on the loop thread with the lock held, so it must not
// call the blocking queries; lookUpSinkInput() is the one to use there. An empty onEvent makes the
// callback ignore events.
void PulseContext::subscribeSinkInputs(SinkInputEvent onEvent)
{
    LoopLock lock(m_mainloop);
    // Stored under the lock, because the loop thread reads this member while dispatching events.
    m_sinkInputEvent = std::move(onEvent);
    pa_context_set_subscribe_callback(
        m_context,
        [](pa_context*, pa_subscription_event_type_t type, uint32_t index, void* userdata) {
            auto* self = static_cast<PulseContext*>(userdata);
            if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK_INPUT || !self->m_sinkInputEvent)
                return;
            // The type packs the object kind in the low bits and the action above them. For
            // example 0x22 masks to 2, a sink input, and 0x20, a removal, so the handler gets
            // (index, false). Change events match neither branch and are dropped.
            unsigned kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
            if (kind == PA_SUBSCRIPTION_EVENT_NEW)
                self->m_sinkInputEvent(index, true);
            else if (kind == PA_SUBSCRIPTION_EVENT_REMOVE)
                self->m_sinkInputEvent(index, false);
        },
        this);
    pa_operation* operation = pa_context_subscribe(m_context, PA_SUBSCRIPTION_MASK_SINK_INPUT, nullptr, nullptr);
    // Gives up this reference only; the request itself goes on, and its result is not awaited.
    if (operation)
        pa_operation_unref(operation);
}

// Does not lock or wait, so it can be called from a callback; other threads must hold the lock,
// for instance through withLock(). done normally runs later on the loop thread.
void PulseContext::lookUpSinkInput(uint32_t index, std::function<void(std::optional<ClientStream>)> done)
{
    // Moved to the heap because this method returns before the answer arrives. The libpulse
    // callback then owns it and deletes it.
    auto* callback = new std::function<void(std::optional<ClientStream>)>(std::move(done));
    pa_operation* operation = pa_context_get_sink_input_info(
        m_context, index,
        [](pa_context*, const pa_sink_input_info* info, int eol, void* userdata) {
            auto* callback = static_cast<std::function<void(std::optional<ClientStream>)>*>(userdata);
            // A found stream brings a second call with eol above 0, so deleting here would leave
            // that call with a dangling pointer. That second call skips done and only deletes.
            if (eol == 0 && info) {
                (*callback)(streamOf(info));
                return;
            }
            if (eol < 0)
                (*callback)(std::nullopt);
            delete callback;
        },
        callback);
    // Without an operation the callback will not run, so done is called at once, before this
    // method returns, and the function is deleted here.
    if (operation)
        pa_operation_unref(operation);
    else {
        (*callback)(std::nullopt);
        delete callback;
    }
}

// On an ordinary thread this blocks until the stream is ready or throws. With fromLoopThread it
// returns as soon as the connection is requested, and a later failure shows only in the stream's
// state. That path requires the caller to be on the loop thread.
RecordStream::RecordStream(PulseContext& context, Options options, FramesCallback onFrames, bool fromLoopThread)
    : m_context(context), m_options(std::move(options)), m_onFrames(std::move(onFrames))
{
    // Sized before the stream connects, because readCallback() may need it before the constructor
    // returns. It holds four fragments: 480 frames of 2 channels give 3840 floats.
    m_silence.assign(std::size_t(m_options.fragmentFrames) * m_options.channels * 4, 0.0f);
    pa_sample_spec sampleSpec{PA_SAMPLE_FLOAT32LE, m_options.sampleRate, uint8_t(m_options.channels)};
    auto setUp = [&]() -> int {
        m_stream = pa_stream_new(context.m_context, m_options.streamName.c_str(), &sampleSpec, nullptr);
        if (!m_stream)
            return pa_context_errno(context.m_context);
        // libpulse accepts the stream to monitor only before the record stream is connected.
        if (m_options.monitorSinkInput)
            pa_stream_set_monitor_stream(m_stream, *m_options.monitorSinkInput);
        pa_stream_set_read_callback(m_stream, &RecordStream::readCallback, this);
        pa_stream_set_state_callback(m_stream, &RecordStream::stateCallback, this);
        pa_buffer_attr attributes;
        // All bits set is libpulse's way to ask for the server's default in a field. Only fragsize
        // is then chosen, in bytes: 480 frames * 2 channels * 4 bytes = 3840.
        std::memset(&attributes, 0xff, sizeof attributes);
        attributes.fragsize = m_options.fragmentFrames * m_options.channels * uint32_t(sizeof(float));
        const char* device = m_options.sourceName.empty() ? nullptr : m_options.sourceName.c_str();
        // A stream for a named source is pinned to it, so the server cannot move it to another
        // device. With no name the server picks its default source and may move the stream later.
        auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
        if (m_options.sourceName.empty())
            flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY);
        if (pa_stream_connect_record(m_stream, device, &attributes, flags) < 0)
            return pa_context_errno(context.m_context);
        return 0;
    };
    // Waiting here would block the very thread that has to deliver the state change, so this path
    // returns without it.
    if (fromLoopThread) {
        int failure = setUp();
        if (failure != 0) {
            disconnectLocked();
            throw PulseError("Could not start recording", failure);
        }
        return;
    }
    LoopLock lock(context.m_mainloop);
    int failure = setUp();
    while (failure == 0) {
        pa_stream_state_t state = pa_stream_get_state(m_stream);
        if (state == PA_STREAM_READY)
            break;
        if (!PA_STREAM_IS_GOOD(state)) {
            failure = pa_context_errno(context.m_context);
            if (failure == 0)
                failure = PA_ERR_NOENTITY;
            break;
        }
        // Releases the lock while waiting, so onFrames may be called before this constructor has
        // returned. Whatever it uses must be ready beforehand.
        pa_threaded_mainloop_wait(context.m_mainloop);
    }
    if (failure != 0) {
        // The destructor will not run after this throw, so the stream and its callbacks, which
        // point at this object, are removed here.
        disconnectLocked();
        throw PulseError("Could not start recording", failure);
    }
}

RecordStream::~RecordStream()
{
    // A stream already closed by disconnectFromLoopThread() needs no lock. That is what allows the
    // object to be destroyed on the loop thread, provided that call came first.
    if (!m_stream)
        return;
    LoopLock lock(m_context.m_mainloop);
    disconnectLocked();
}

// False before the stream is ready, after it fails and after it is disconnected. It takes the
// lock, so it is not for use in callbacks.
bool RecordStream::isRecording()
{
    bool recording = false;
    m_context.withLock([&] { recording = m_stream && pa_stream_get_state(m_stream) == PA_STREAM_READY; });
    return recording;
}

void RecordStream::disconnectFromLoopThread()
{
    disconnectLocked();
}

// Requires the lock or the loop thread. Clearing m_stream at the end makes repeated calls do
// nothing.
void RecordStream::disconnectLocked()
{
    if (!m_stream)
        return;
    // Removed first so that the disconnect below cannot call back into this object.
    pa_stream_set_read_callback(m_stream, nullptr, nullptr);
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    // The stream is still unconnected when setting it up failed early; there is then nothing to
    // disconnect, only a reference to drop.
    if (pa_stream_get_state(m_stream) != PA_STREAM_UNCONNECTED)
        pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
    m_stream = nullptr;
}

void RecordStream::stateCallback(pa_stream*, void* userdata)
{
    auto* self = static_cast<RecordStream*>(userdata);
    pa_threaded_mainloop_signal(self->m_context.m_mainloop, 0);
}

// Runs on the loop thread and empties the whole buffer in one go. onFrames is called under the
// lock and delays other events for as long as it takes.
void RecordStream::readCallback(pa_stream* stream, std::size_t, void* userdata)
{
    auto* self = static_cast<RecordStream*>(userdata);
    const std::size_t frameBytes = std::size_t(self->m_options.channels) * sizeof(float);
    for (;;) {
        const void* data = nullptr;
        std::size_t bytes = 0;
        // Zero bytes means the buffer is empty, and nothing may be dropped then. A null data
        // pointer with a non-zero size is a hole, handled below.
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0)
            return;
        std::size_t frames = bytes / frameBytes;
        if (data) {
            self->m_onFrames(static_cast<const float*>(data), frames);
        } else {
            // A hole: the server lost data; keep the time line with silence.
            std::size_t chunk = self->m_silence.size() / self->m_options.channels;
            // Long holes are passed on in pieces no larger than the silence buffer. With 1920
            // frames of silence, a hole of 4000 becomes 1920, 1920 and 160. The loop needs a
            // non-zero fragmentFrames to advance.
            while (frames > 0) {
                std::size_t now = std::min(frames, chunk);
                self->m_onFrames(self->m_silence.data(), now);
                frames -= now;
            }
        }
        // Peeking does not consume the data; without the drop the next peek would return the same
        // fragment. data is invalid from here on.
        pa_stream_drop(stream);
    }
}

// Blocks until the samples have been played out or playback fails, so it cannot run on the loop
// thread. An empty sinkName selects the server's default.
void PlaybackStream::play(PulseContext& context, const std::vector<float>& interleaved, uint32_t sampleRate,
                          uint32_t channels, const std::string& sinkName)
{
    // The callbacks hold a pointer to this local, and it points at the caller's samples without
    // copying them. cleanup() must therefore run before play() leaves.
    struct State {
        pa_threaded_mainloop* loop;
        const std::vector<float>* samples;
        std::size_t offsetBytes = 0;
        bool drained = false;
    } state{context.mainloop(), &interleaved};
    pa_sample_spec sampleSpec{PA_SAMPLE_FLOAT32LE, sampleRate, uint8_t(channels)};
    LoopLock lock(context.mainloop());
    pa_stream* stream = pa_stream_new(context.context(), "Tanvo playback", &sampleSpec, nullptr);
    if (!stream)
        throw PulseError("Could not start playback", pa_context_errno(context.context()));
    auto cleanup = [&] {
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
    };
    pa_stream_set_state_callback(
        stream, [](pa_stream*, void* userdata) { pa_threaded_mainloop_signal(static_cast<State*>(userdata)->loop, 0); },
        &state);
    pa_stream_set_write_callback(
        stream,
        [](pa_stream* stream, std::size_t bytes, void* userdata) {
            auto* state = static_cast<State*>(userdata);
            std::size_t total = state->samples->size() * sizeof(float);
            // Writes at most what the server requested and what is left. With 8000 bytes in total
            // and requests of 6000, it writes 6000, then 2000, then nothing.
            std::size_t now = std::min(bytes, total - state->offsetBytes);
            if (now > 0) {
                pa_stream_write(stream, reinterpret_cast<const char*>(state->samples->data()) + state->offsetBytes, now,
                                nullptr, 0, PA_SEEK_RELATIVE);
                state->offsetBytes += now;
            }
            pa_threaded_mainloop_signal(state->loop, 0);
        },
        &state);
    if (pa_stream_connect_playback(stream, sinkName.empty() ? nullptr : sinkName.c_str(), nullptr, PA_STREAM_NOFLAGS,
                                   nullptr, nullptr)
        < 0) {
        // The code is read before cleanup(), whose own libpulse calls could replace it.
        int failure = pa_context_errno(context.context());
        cleanup();
        throw PulseError("Could not start playback", failure);
    }
    const std::size_t total = interleaved.size() * sizeof(float);
    for (;;) {
        pa_stream_state_t streamState = pa_stream_get_state(stream);
        if (!PA_STREAM_IS_GOOD(streamState)) {
            int failure = pa_context_errno(context.context());
            cleanup();
            throw PulseError("Playback failed", failure);
        }
        // Empty input passes as soon as the stream is ready, since total is then 0.
        if (streamState == PA_STREAM_READY && state.offsetBytes >= total)
            break;
        pa_threaded_mainloop_wait(context.mainloop());
    }
    // Written samples may still be waiting in the server's buffer, and disconnecting now would cut
    // them off. The drain reports when they have been played.
    pa_operation* drain = pa_stream_drain(
        stream, [](pa_stream*, int, void* userdata) {
            auto* state = static_cast<State*>(userdata);
            state->drained = true;
            pa_threaded_mainloop_signal(state->loop, 0);
        },
        &state);
    if (drain) {
        // The operation state is checked as well because a stream that dies cancels the drain
        // without calling its callback, so drained would stay false.
        while (!state.drained && pa_operation_get_state(drain) == PA_OPERATION_RUNNING)
            pa_threaded_mainloop_wait(context.mainloop());
        pa_operation_unref(drain);
    }
    cleanup();
}

}  // namespace tanvo::pulse
