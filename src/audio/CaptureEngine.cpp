/*
 * Runs the capture paths of one recording, then has their channel files cleaned and merged. Plain
 * microphone samples go from the record stream to a worker, whose blocks handleMicBlock scales,
 * writes and passes on; the other paths capture inside the objects held here. The recognition
 * request and callbacks are stored as well as forwarded, so that a path started later picks them
 * up in its start method. A path's pointer is set only after its start succeeded, and teardown of
 * the plain microphone follows the data from source to file.
 */
#include "audio/CaptureEngine.h"

#include "audio/AudioBuffers.h"
#include "audio/CaptureWorker.h"
#include "audio/ChannelFile.h"
#include "audio/CoreAudioTapCapture.h"
#include "audio/PostCaptureProcessing.h"
#include "audio/SystemAudioHandler.h"
#include "audio/TarvelStyleTapCapture.h"
#include "audio/VPIOMicCapture.h"
#include "audio/pulse/PulseContext.h"
#include "platform/DomainError.h"
#include "platform/UserDefaults.h"

#include <QFile>
#include "audio/OffMainThread.h"

namespace tanvo {

namespace {
constexpr std::size_t micBlockFrames = 4096;
constexpr double aecSampleRate = 24000;

DomainError noMicrophone()
{
    return DomainError(QStringLiteral("CaptureEngine"), 2, QStringLiteral("No microphone input available"));
}
}  // namespace

CaptureEngine::CaptureEngine(QString micURL_, QString systemURL_, MicMode micMode_, bool useLegacyCapture_,
                             bool useTarvelStyleCapture_, float micGain_)
    : micURL(std::move(micURL_)), systemURL(std::move(systemURL_)), micMode(micMode_), useLegacyCapture(useLegacyCapture_),
      useTarvelStyleCapture(useTarvelStyleCapture_), micGain(micGain_)
{
}

CaptureEngine::~CaptureEngine()
{
    // Must run while all members still exist, because the worker's callback uses them. It blocks;
    // after a completed stop() there is nothing left to tear down.
    stopPathsBlocking();
}

// Kept twice: the plain member serves the main thread and later starts, the published copy serves
// handleMicBlock on the worker's thread. A running m_streamHandler is not told here;
// replaceRecognitionRequest does that.
void CaptureEngine::setRecognitionRequest(RecognitionRequestPointer request)
{
    m_recognitionRequest = request;
    m_publishedRequest.set(request);
    if (m_aecCapture)
        m_aecCapture->setRecognitionRequest(request);
    if (m_tapCapture)
        m_tapCapture->setRecognitionRequest(request);
    if (m_tarvelTapCapture)
        m_tarvelTapCapture->setRecognitionRequest(request);
}

void CaptureEngine::replaceRecognitionRequest(RecognitionRequestPointer request)
{
    setRecognitionRequest(request);
    if (m_streamHandler)
        m_streamHandler->setRecognitionRequest(request);
}

void CaptureEngine::setOnMicLevel(LevelCallback callback)
{
    // No forwarding is needed: handleMicBlock and the echo-cancelled path's level callback both
    // look the value up here at every call.
    m_onMicLevel.set(std::move(callback));
}

// The "legacy" handler takes no level callback, so this serves the two tap captures only.
void CaptureEngine::setOnSystemLevel(LevelCallback callback)
{
    m_onSystemLevel = callback;
    if (m_tapCapture)
        m_tapCapture->setOnLevel(callback);
    if (m_tarvelTapCapture)
        m_tarvelTapCapture->setOnLevel(callback);
}

void CaptureEngine::setOnMicAudioBuffer(BufferCallback callback)
{
    m_onMicAudioBufferValue = callback;
    m_onMicAudioBuffer.set(callback);
    if (m_aecCapture)
        m_aecCapture->setOnAudioBuffer(callback);
}

void CaptureEngine::setOnSystemAudioBuffer(BufferCallback callback)
{
    m_onSystemAudioBuffer = callback;
    if (m_tapCapture)
        m_tapCapture->setOnAudioBuffer(callback);
    if (m_tarvelTapCapture)
        m_tarvelTapCapture->setOnAudioBuffer(callback);
}

// Tells that a path was started, not that sound arrives: a stream the server has dropped still
// counts until it is reset.
bool CaptureEngine::hasMicrophonePath() const
{
    return m_micStream || m_aecCapture;
}

bool CaptureEngine::hasSystemPath() const
{
    return m_tapCapture || m_tarvelTapCapture || m_streamHandler;
}

void CaptureEngine::startStandardMic()
{
    auto context = [] {
        try {
            return std::make_unique<pulse::PulseContext>("Tanvo");
        } catch (const pulse::PulseError&) {
            throw noMicrophone();
        }
    }();
    // A failed lookup is swallowed and leaves source empty, so it ends in the same "no microphone"
    // error as a missing device.
    std::optional<pulse::DeviceInfo> source;
    try {
        const std::string name = context->serverInfo().defaultSourceName;
        if (!name.empty())
            source = context->source(name);
    } catch (const pulse::PulseError&) {
    }
    if (!source || source->sampleRate == 0 || source->channels == 0)
        throw noMicrophone();
    // The file is mono at the input's rate; a multichannel input is mixed down as it is written.
    auto file = std::make_unique<ChannelFile>(micURL, source->sampleRate, 1);
    file->setOnWriteFailure(m_onWriteFailure);
    // Members are filled only from here on, so an error up to this point leaves the engine as it
    // was.
    m_micContext = std::move(context);
    m_micSourceName = source->name;
    m_micRate = source->sampleRate;
    m_micChannels = source->channels;
    m_micAudioFile = std::move(file);
    m_micWorker = std::make_unique<CaptureWorker>("tanvo.mic.tap", m_micRate, m_micChannels, micBlockFrames,
                                                  [this](const speech::PcmBuffer& block) { handleMicBlock(block); },
                                                  CaptureWorker::GapFilling::wallClock);
    // Connecting comes last because samples may arrive at once, and the worker and file must be
    // there to take them.
    try {
        connectMicStream();
    } catch (...) {
        // Nothing of a failed start stays open: no worker, no half-written file.
        m_micWorker.reset();
        m_micAudioFile.reset();
        m_micContext.reset();
        QFile::remove(micURL);
        throw;
    }
}

// Also used by resume(), so it relies on the source name, rate and channel count saved at the
// start; the existing worker and file then still match the new stream. The stream's callback holds
// a bare worker pointer, so the worker has to outlive the stream.
void CaptureEngine::connectMicStream()
{
    CaptureWorker* worker = m_micWorker.get();
    pulse::RecordStream::Options options;
    options.sourceName = m_micSourceName;
    options.sampleRate = m_micRate;
    options.channels = m_micChannels;
    options.fragmentFrames = uint32_t(micBlockFrames);
    options.streamName = "Tanvo microphone";
    m_micStream.reset();
    try {
        m_micStream = std::make_unique<pulse::RecordStream>(
            *m_micContext, options, [worker](const float* samples, std::size_t frames) { worker->push(samples, frames); });
    } catch (const pulse::PulseError& error) {
        throw DomainError(QStringLiteral("PulseAudio"), error.code(), QString::fromUtf8(error.what()));
    }
}

void CaptureEngine::handleMicBlock(const speech::PcmBuffer& block)
{
    // A block handled while paused reaches neither the file, the recognizer nor the callbacks,
    // although the stream stays connected.
    if (m_isPaused.load())
        return;
    // An empty result means the block is used as it came. Everything below, the level included,
    // sees the samples after the gain.
    std::optional<speech::PcmBuffer> gained = AudioBuffers::applyGain(block, micGain);
    const speech::PcmBuffer& buffer = gained ? *gained : block;
    if (m_micAudioFile)
        m_micAudioFile->write(buffer);
    // The first test covers a value that was never published, the second a published null request.
    // The local pointer keeps the request alive through append() even if the main thread replaces
    // it meanwhile.
    if (auto request = m_publishedRequest.get(); request && *request)
        (*request)->append(buffer);
    if (auto callback = m_onMicAudioBuffer.get(); callback && *callback)
        (*callback)(buffer);
    if (auto callback = m_onMicLevel.get(); callback && *callback)
        (*callback)(AudioBuffers::meanAbsoluteLevel(buffer));
}

void CaptureEngine::startAECMic()
{
    auto capture = std::make_unique<VPIOMicCapture>(micURL, aecSampleRate);
    // Points at the published slot instead of copying the callback, so a later setOnMicLevel takes
    // effect without touching this capture.
    capture->setOnLevel([levels = &m_onMicLevel](float level) {
        if (auto callback = levels->get(); callback && *callback)
            (*callback)(level);
    });
    capture->setRecognitionRequest(m_recognitionRequest);
    capture->setOnAudioBuffer(m_onMicAudioBufferValue);
    capture->setOnWriteFailure(m_onWriteFailure);
    // If this throws, the local pointer destroys the capture and m_aecCapture stays null.
    capture->start();
    m_aecCapture = std::move(capture);
}

QCoro::Task<void> CaptureEngine::startModernSystemAudio()
{
    auto capture = std::make_unique<CoreAudioTapCapture>(systemURL);
    capture->setRecognitionRequest(m_recognitionRequest);
    capture->setOnAudioBuffer(m_onSystemAudioBuffer);
    capture->setOnLevel(m_onSystemLevel);
    capture->setOnWriteFailure(m_onWriteFailure);
    co_await capture->start();  // on failure the capture is dropped here, which tears it down
    m_tapCapture = std::move(capture);
}

QCoro::Task<void> CaptureEngine::startTarvelStyleSystemAudio()
{
    auto capture = std::make_unique<TarvelStyleTapCapture>(systemURL, true, QStringLiteral("Tanvo Per-App Tap"), true);
    capture->setRecognitionRequest(m_recognitionRequest);
    capture->setOnAudioBuffer(m_onSystemAudioBuffer);
    capture->setOnLevel(m_onSystemLevel);
    capture->setOnWriteFailure(m_onWriteFailure);
    co_await capture->start();
    m_tarvelTapCapture = std::move(capture);
}

QCoro::Task<void> CaptureEngine::startLegacySystemAudio()
{
    auto handler = std::make_unique<SystemAudioHandler>(systemURL);
    handler->setRecognitionRequest(m_recognitionRequest);
    handler->setOnWriteFailure(m_onWriteFailure);
    // The coroutine keeps ownership while the worker thread uses the bare pointer, so the handler
    // lives until start() has returned or thrown.
    SystemAudioHandler* raw = handler.get();
    try {
        const auto startHandler = [raw] { raw->start(); };
        co_await runOffMainThread(startHandler);
    } catch (...) {
        handler.reset();
        QFile::remove(systemURL);
        throw;
    }
    // A pause() during the wait above could not reach the handler, as m_streamHandler was still
    // null, so the flag is applied now.
    if (m_isPaused.load())
        handler->setPaused(true);
    m_streamHandler = std::move(handler);
}

// The flag alone silences the plain microphone, through handleMicBlock; the other paths each have
// to be told.
void CaptureEngine::pause()
{
    m_isPaused.store(true);
    if (m_streamHandler)
        m_streamHandler->setPaused(true);
    if (m_tapCapture)
        m_tapCapture->pause();
    if (m_tarvelTapCapture)
        m_tarvelTapCapture->pause();
    if (m_aecCapture)
        m_aecCapture->isPaused.store(true);
}

void CaptureEngine::resume()
{
    m_isPaused.store(false);
    if (m_streamHandler)
        m_streamHandler->setPaused(false);
    if (m_tapCapture)
        m_tapCapture->resume();
    if (m_tarvelTapCapture)
        m_tarvelTapCapture->resume();
    // A microphone the server dropped while paused (unplugged, its source gone) is reconnected.
    if (m_micStream && !m_micStream->isRecording())
        connectMicStream();
    if (m_aecCapture)
        m_aecCapture->isPaused.store(false);
}

// The order matters for the plain microphone: the stream pushes into the worker, and the worker's
// blocks are written to the file, so each goes before what it feeds. The context goes after the
// stream that was opened on it. Null checks make a second call harmless, as when the destructor
// runs after stop().
void CaptureEngine::stopPathsBlocking()
{
    m_micStream.reset();
    if (m_micWorker)
        m_micWorker->stop();
    m_micWorker.reset();
    m_micContext.reset();
    m_micAudioFile.reset();
    if (m_aecCapture)
        m_aecCapture->stop();
    m_aecCapture.reset();
    if (m_streamHandler)
        m_streamHandler->finish();
    m_streamHandler.reset();
    if (m_tapCapture)
        m_tapCapture->capture().stop();
    m_tapCapture.reset();
    if (m_tarvelTapCapture)
        m_tarvelTapCapture->capture().stop();
    m_tarvelTapCapture.reset();
}

QCoro::Task<std::optional<QByteArray>> CaptureEngine::stop()
{
    // Read before the work moves to another thread; an unset preference counts as on.
    const bool suppression = UserDefaults::standard().optionalBool(QStringLiteral("micBleedSuppression")).value_or(true);
    const bool cleans = suppression && !useLegacyCapture && micMode == MicMode::standard;
    // The lambda uses this on the worker thread, so the engine must stay alive until the task has
    // finished. Cleaning needs both files finished, and merging comes last so that it reads the
    // cleaned microphone file.
    const auto stopAndMerge = [this, cleans]() -> std::optional<QByteArray> {
        stopPathsBlocking();
        if (cleans)
            PostCaptureProcessing::suppressMicBleed(micURL, systemURL);
        return PostCaptureProcessing::mergedAudioData(micURL, systemURL);
    };
    co_return co_await runOffMainThread(stopAndMerge);
}

}  // namespace tanvo
