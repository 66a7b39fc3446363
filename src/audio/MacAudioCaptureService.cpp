/*
 * Runs one recording session at a time: a capture engine writes microphone and system audio to two
 * files while a live transcriber or the system speech recognizer supplies text, and state changes
 * are announced through signals. Starting chooses the live engine, then opens the microphone, then
 * system audio. Stopping detaches the shared state first and awaits the final text and the audio
 * data afterwards. Results from other threads are queued to the main thread, where a weak pointer
 * to the service, and for write failures and recognition results a generation number too, is
 * checked before any state is touched.
 */
#include "audio/MacAudioCaptureService.h"

#include "audio/AudioBuffers.h"
#include "audio/AudioFiles.h"
#include "audio/VoxwellService.h"
#include "audio/pulse/PulseContext.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Log.h"
#include "platform/MemoryRelease.h"
#include "platform/TemporaryFiles.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace tanvo {

namespace {

// The DomainError cast comes first because that type carries a description of its own; other
// exceptions are read through what(), taken as UTF-8.
QString errorText(const std::exception& error)
{
    if (const auto* domain = dynamic_cast<const DomainError*>(&error))
        return domain->description();
    return QString::fromUtf8(error.what());
}

// Runs `work` on the main thread later, without waiting (capture threads never block on it).
void onMainThread(std::function<void()> work)
{
    // With the application object as context the work runs on that object's thread. Calls queued
    // from one thread run in the order they were posted, and the order of the live audio buffers
    // rests on this.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

}  // namespace

// The case doubles as the error's number. Every value other than noDisplay gets the speech
// recognition text, so a further case needs a branch here.
MacAudioCaptureService::CaptureError::CaptureError(Case value)
    : DomainError(QStringLiteral("MacAudioCaptureService.CaptureError"), int(value),
                  value == noDisplay ? QStringLiteral("No display found for system audio capture")
                                     : QStringLiteral("Speech recognition is not available")),
      m_case(value)
{
}

MacAudioCaptureService::MacAudioCaptureService(QObject* parent) : QObject(parent) {}

MacAudioCaptureService::~MacAudioCaptureService()
{
    // Ends the request's audio while the engine that was given the request is still held.
    cancelRecognition();
    // Joins the capture threads before the service goes, so that no callback outlives it.
    m_engine.reset();
}

MacAudioCaptureService& MacAudioCaptureService::shared()
{
    // Made on the first call as a child of the application object, which deletes it with its other
    // children. The application must therefore exist before that call, or the service has no
    // owner.
    static auto* instance = new MacAudioCaptureService(QCoreApplication::instance());
    return *instance;
}

// Stores a value and emits its signal on a real change, so setting an equal value is silent. The
// field is written before the emit, so a directly connected slot already reads the new value. T is
// deduced from both arguments, which is why callers pass the field's exact type: 0.0f for a level,
// a wrapped optional for a path.
template <typename T, typename Signal>
void MacAudioCaptureService::assign(T& field, const T& value, Signal signal)
{
    if (field == value)
        return;
    field = value;
    emit(this->*signal)();
}

void MacAudioCaptureService::setActiveMeetingID(std::optional<QUuid> id)
{
    assign(m_activeMeetingID, id, &MacAudioCaptureService::activeMeetingIDChanged);
}

QString MacAudioCaptureService::lastSessionMeetingIDText() const
{
    return m_lastSessionMeetingID ? uuidText(*m_lastSessionMeetingID) : QString();
}

void MacAudioCaptureService::setIsFinalizingTranscription(bool value)
{
    assign(m_isFinalizingTranscription, value, &MacAudioCaptureService::isFinalizingTranscriptionChanged);
}

void MacAudioCaptureService::setFinalizeStatus(const QString& value)
{
    assign(m_finalizeStatus, value, &MacAudioCaptureService::finalizeStatusChanged);
}

// Joins the committed text and the segment still being heard: "hello there" and "how are" give
// "hello there how are". An empty half is left out together with its space.
QString MacAudioCaptureService::currentTranscript() const
{
    if (m_accumulatedTranscript.isEmpty())
        return m_currentSegmentText;
    if (m_currentSegmentText.isEmpty())
        return m_accumulatedTranscript;
    return m_accumulatedTranscript + QLatin1Char(' ') + m_currentSegmentText;
}

// Turns a handler on the service into a level callback that capture threads may call: it only
// queues the level. The handler sits behind a shared pointer, so the queued calls refer to one
// function instead of copying it each time.
LevelCallback MacAudioCaptureService::postToMain(std::function<void(MacAudioCaptureService&, float)> work)
{
    QPointer<MacAudioCaptureService> service(this);
    auto shared = std::make_shared<std::function<void(MacAudioCaptureService&, float)>>(std::move(work));
    return [service, shared](float level) {
        onMainThread([service, shared, level] {
            // Tested when the queued call runs, because the service may have been destroyed after
            // the level was posted.
            if (service)
                (*shared)(*service, level);
        });
    };
}

// MARK: - Start

QCoro::Task<void> MacAudioCaptureService::startCapture(QString language, TranscriptCallback transcriptCallback)
{
    // m_isStarting covers the awaits below, during which m_isCapturing is still false. A second
    // start in that time returns quietly, without an error and without replacing the first
    // caller's callback.
    if (m_isCapturing || m_isStarting)
        co_return;
    const SystemAudioPipeline pipeline = SystemAudioPipelines::current();
    // No screen-recording permission exists here; the "legacy" path records the output monitor.
    m_isStarting = true;
    m_transcriptCallback = std::move(transcriptCallback);
    m_accumulatedTranscript.clear();
    m_currentSegmentText.clear();
    assign(m_liveTranscript, QString(), &MacAudioCaptureService::liveTranscriptChanged);
    setIsFinalizingTranscription(false);
    setFinalizeStatus(QString());
    assign(m_isPreparingLiveTranscription, false, &MacAudioCaptureService::isPreparingLiveTranscriptionChanged);
    assign(m_liveTranscriptionPreparationStatus, QString(), &MacAudioCaptureService::liveTranscriptionPreparationStatusChanged);
    m_recognitionLanguage = language;
    assign(m_duration, 0.0, &MacAudioCaptureService::durationChanged);
    resetModernSystemAudioObservation();
    assign(m_writeFailure, QString(), &MacAudioCaptureService::writeFailureChanged);
    // Must follow resetModernSystemAudioObservation, which clears this flag; in the other order a
    // legacy session would be observed as a modern one.
    m_currentSessionUsesLegacySystemAudioCapture = pipeline == SystemAudioPipeline::legacy;
    // Every start takes a new number. Work that captured an earlier one compares it later and so
    // finds out that its recording has been replaced.
    const quint64 generation = ++m_captureGeneration;

    // The channel files go to the recordings folder with a journal naming the meeting, so that
    // a recording cut off by a killed process or a full disk is found again at the next start.
    const QString folder = RecordingFiles::folder();
    if (folder.isEmpty()) {
        // This exit lies ahead of the try block, so tearDownFailedStart does not run for it. The
        // flag has to fall here, or later starts would be refused.
        m_isStarting = false;
        throw DomainError(QStringLiteral("MacAudioCaptureService"), 1,
                          QStringLiteral("The recordings folder could not be made, so the recording could not begin."));
    }
    const RecordingFiles::Journal journal = RecordingFiles::plan(
        folder, m_activeMeetingID, pipeline == SystemAudioPipeline::legacy ? QStringLiteral("m4a") : QStringLiteral("caf"));
    m_recordingJournal = journal;
    const QString micPath = journal.micPath;
    const QString systemPath = journal.systemPath;
    assign(m_lastMicURL, std::optional<QString>(micPath), &MacAudioCaptureService::lastMicURLChanged);
    assign(m_lastSystemURL, std::optional<QString>(systemPath), &MacAudioCaptureService::lastSystemURLChanged);
    // Copied from the active meeting, because resetSession clears that one while the files, and
    // the question whose they are, may remain.
    assign(m_lastSessionMeetingID, m_activeMeetingID, &MacAudioCaptureService::lastSessionMeetingIDChanged);
    assign(m_usingBuiltInSpeakers, detectBuiltInSpeakers(), &MacAudioCaptureService::usingBuiltInSpeakersChanged);

    UserDefaults& defaults = UserDefaults::standard();
    const bool aecEnabled = defaults.optionalBool(QStringLiteral("aecEnabled")).value_or(true);
    // Only a legacy session on built-in speakers departs from the standard mode. There an unset
    // aecEnabled counts as true and gives echo cancelling, while false turns the microphone off.
    // Legacy with another output, and the other pipelines on any output, record the plain
    // microphone.
    if (pipeline == SystemAudioPipeline::legacy && m_usingBuiltInSpeakers)
        m_micMode = aecEnabled ? CaptureEngine::MicMode::aec : CaptureEngine::MicMode::disabled;
    else
        m_micMode = CaptureEngine::MicMode::standard;
    // The preference may be held as a fraction or as a whole number, so it is read both ways; 4.0
    // stays when neither reading gives a value.
    float micGain = 4.0f;
    if (auto gain = defaults.optionalDouble(QStringLiteral("micGain")))
        micGain = float(*gain);
    else if (auto whole = defaults.optionalInteger(QStringLiteral("micGain")))
        micGain = float(*whole);

    // Both path flags come from one enum value, so at most one is true; when both are false the
    // modern path is started below.
    auto engine = std::make_shared<CaptureEngine>(micPath, systemPath, m_micMode, pipeline == SystemAudioPipeline::legacy,
                                                  pipeline == SystemAudioPipeline::tarvelStyle, micGain);
    // The handlers are installed before any audio path starts, so that the first levels and an
    // early write error already have a receiver.
    engine->setOnMicLevel(postToMain([](MacAudioCaptureService& service, float level) {
        service.assign(service.m_micLevel, level, &MacAudioCaptureService::micLevelChanged);
    }));
    engine->setOnSystemLevel(postToMain([](MacAudioCaptureService& service, float level) {
        service.observeSystemAudioLevel(level);
    }));
    QPointer<MacAudioCaptureService> self(this);
    engine->setOnWriteFailure([self, generation](int errorNumber) {
        onMainThread([self, generation, errorNumber] {
            // Keeps a late failure of an earlier engine from marking a newer recording as broken.
            if (self && self->m_captureGeneration == generation)
                self->handleWriteFailure(errorNumber);
        });
    });
    // Kept here until the start succeeds, so that a failed start can tear it down.
    m_engine = engine;
    emit engineChanged();

    try {
        // Begun inside the try block, so that an exception from here on reaches
        // tearDownFailedStart.
        RecordingFiles::begin(journal);
        // Awaited before the microphone opens: by the time audio arrives, the engine already has
        // its recognition request or its buffer handlers.
        co_await chooseLiveEngine(pipeline);
        startMicrophone();
        std::exception_ptr systemFailure;
        try {
            if (engine->useTarvelStyleCapture)
                co_await engine->startTarvelStyleSystemAudio();
            else if (engine->useLegacyCapture)
                co_await engine->startLegacySystemAudio();
            else
                co_await engine->startModernSystemAudio();
        } catch (const std::exception& error) {
            // Missing system audio does not fail the start; the recording goes on with the
            // microphone alone. If the mode had left the microphone off, it is switched on now,
            // since otherwise there would be nothing to record. Should that fail as well, the
            // exception reaches the outer handler.
            Log::writeLine(QStringLiteral("System audio unavailable: ") + errorText(error));
            if (m_micMode == CaptureEngine::MicMode::disabled) {
                engine->startStandardMic();
                assign(m_isMicActive, true, &MacAudioCaptureService::isMicActiveChanged);
                assign(m_isMicAECActive, false, &MacAudioCaptureService::isMicAECActiveChanged);
            }
        }
        // A request exists here when chooseLiveEngine took the system speech path; a session with
        // a live transcriber has none. An unavailable recognizer throws, and that fails the whole
        // start.
        if (m_recognitionRequest)
            startSpeechRecognition(language);
    } catch (...) {
        tearDownFailedStart();
        throw;
    }
    // The clock starts after model loading and device setup, so their time is not counted. It must
    // be set before startDurationTimer, which computes the duration at once.
    m_captureStartedAt = Dates::now();
    m_pauseStartedAt.reset();
    m_totalPausedInterval = 0;
    startDurationTimer();
    m_isStarting = false;
    assign(m_isCapturing, true, &MacAudioCaptureService::isCapturingChanged);
    assign(m_isPaused, false, &MacAudioCaptureService::isPausedChanged);
    assign(m_isPreparingLiveTranscription, false, &MacAudioCaptureService::isPreparingLiveTranscriptionChanged);
    assign(m_liveTranscriptionPreparationStatus, QString(), &MacAudioCaptureService::liveTranscriptionPreparationStatusChanged);
}

// Sets up one of two text sources: a recognition request handed to the engine, or a started
// transcriber in m_liveParakeet with buffer handlers on the engine. A missing transcriber and a
// failed start() both fall back to the first, so a model problem costs the better transcript but
// not the recording.
QCoro::Task<void> MacAudioCaptureService::chooseLiveEngine(SystemAudioPipeline pipeline)
{
    const LiveTranscriptionEngine choice = liveTranscriptionEngineSetting();
    // Service and engine share one request object. The recognition task that reads it is started
    // later, by startCapture, once the audio paths have been tried.
    auto systemSpeechPath = [this] {
        m_recognitionRequest = makeRecognitionRequest();
        m_engine->setRecognitionRequest(m_recognitionRequest);
    };
    if (choice == LiveTranscriptionEngine::appleSpeech) {
        systemSpeechPath();
        co_return;
    }
    if (pipeline == SystemAudioPipeline::legacy) {
        Log::writeLine(QStringLiteral(
            "🎙️ Live transcription: Parakeet selected but legacy capture is on — falling back to the plain recognizer (the "
            "legacy path can't feed streaming ASR)."));
        systemSpeechPath();
        co_return;
    }
    const bool multilingual = choice == LiveTranscriptionEngine::parakeetTdtV3;
    assign(m_isPreparingLiveTranscription, true, &MacAudioCaptureService::isPreparingLiveTranscriptionChanged);
    assign(m_liveTranscriptionPreparationStatus,
           // The streaming engine runs the installed recognizer: the line names it.
           multilingual ? QStringLiteral("Loading Parakeet TDT v3 model…")
                        : QStringLiteral("Loading the live recognizer (") + VoxwellService::shared().streamingVariantName()
                              + QStringLiteral(")…"),
           &MacAudioCaptureService::liveTranscriptionPreparationStatusChanged);
    std::shared_ptr<MacLiveParakeetTranscribing> transcriber;
    // No installed factory and a factory that returns null both leave the pointer empty and lead
    // to the same fallback.
    if (const auto& factory = liveTranscriberFactory())
        transcriber = factory(liveTranscriptionEngineText(choice));
    if (!transcriber) {
        Log::writeLine(QStringLiteral("⚠️ Failed to prepare Parakeet live model (Live transcription is not available) — "
                                      "falling back to the plain recognizer for this session."));
        systemSpeechPath();
        co_return;
    }
    Log::writeLine(multilingual
                       ? QStringLiteral("🎙️ Live transcription: downloading/loading Parakeet TDT v3 model before capture starts…")
                       : QStringLiteral("🎙️ Live transcription: downloading/loading streaming Parakeet EOU model before capture starts…"));
    assign(m_liveTranscriptionPreparationStatus,
           multilingual ? QStringLiteral("Starting multilingual live transcription…") : QStringLiteral("Starting live transcription…"),
           &MacAudioCaptureService::liveTranscriptionPreparationStatusChanged);
    // Read before the wait, which can be long while a model loads. A different number afterwards
    // means another start has taken over, and the transcriber is then dropped without being
    // attached.
    const quint64 generation = m_captureGeneration;
    QString failure;
    try {
        co_await transcriber->start();
    } catch (const std::exception& error) {
        failure = errorText(error);
        // An empty text means success in the test below, so an error that carries no message is
        // given one; it would otherwise pass for a working transcriber.
        if (failure.isEmpty())
            failure = QStringLiteral("unknown error");
    }
    if (generation != m_captureGeneration)
        co_return;
    if (!failure.isEmpty()) {
        Log::writeLine(QStringLiteral("⚠️ Failed to start Parakeet live transcription (") + failure
                       + QStringLiteral(") — falling back to the plain recognizer."));
        systemSpeechPath();
        co_return;
    }
    // The service owns the transcriber, so the handler refers back through a weak pointer; a
    // strong reference would be a circle. The pointer is tested in the queued call, on the main
    // thread.
    QPointer<MacAudioCaptureService> service(this);
    transcriber->onTranscriptUpdate = [service](const QString& text) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [service, text] {
                if (service)
                    service->applyLiveTranscriptUpdate(text);
            },
            Qt::QueuedConnection);
    };
    m_liveParakeet = transcriber;
    emit liveParakeetChanged();
    // The buffers' audio is converted (and the microphone's freed of the loudspeaker's sound) on
    // a thread of its own, one buffer after the other as they were captured; the recognizers
    // take the results on the main thread, in the same order.
    if (!m_bufferPreparation) {
        // One thread is what keeps the order: with two, a short buffer could overtake a longer one
        // before it. The pool is kept for later recordings, and the handlers share its ownership.
        m_bufferPreparation = std::make_shared<QThreadPool>();
        m_bufferPreparation->setMaxThreadCount(1);
    }
    m_engine->setOnMicAudioBuffer([transcriber, preparation = m_bufferPreparation](const speech::PcmBuffer& buffer) {
        // Copied before the handler returns, because the task runs later and must not depend on
        // the caller's buffer; a buffer without a copy is skipped. The task holds the transcriber
        // itself, so work still queued when the service lets go of it has a live object to use.
        if (auto copy = AudioBuffers::copyBuffer(buffer))
            preparation->start([transcriber, copy = std::move(*copy)] {
                // The preparation stands in the capture list, so it runs on the pool thread; moved
                // into the body it would run on the main thread. The lambda is mutable so that the
                // result can be moved out instead of copied.
                onMainThread([transcriber, prepared = transcriber->prepareMicBuffer(copy)]() mutable {
                    transcriber->takeMicBuffer(std::move(prepared));
                });
            });
    });
    m_engine->setOnSystemAudioBuffer([transcriber, preparation = m_bufferPreparation](const speech::PcmBuffer& buffer) {
        if (auto copy = AudioBuffers::copyBuffer(buffer))
            preparation->start([transcriber, copy = std::move(*copy)] {
                // System buffers pass through the same single thread as microphone buffers, so
                // earlier system audio has been dealt with before a later microphone buffer is
                // prepared. The recognizer is handed the copy itself.
                transcriber->prepareSystemBuffer(copy);
                onMainThread([transcriber, copy] { transcriber->takeSystemBuffer(copy); });
            });
    });
    Log::writeLine(QStringLiteral("🎙️ Live transcription: ")
                   + (multilingual ? QStringLiteral("Parakeet TDT v3") : QStringLiteral("streaming Parakeet EOU"))
                   + QStringLiteral(" engaged."));
}

// Opens the microphone in the mode startCapture chose. The two activity flags are set after the
// engine call has returned, so a start that throws does not report an active microphone. A failed
// echo-cancelling start is retried as a standard one; a failure of that retry, like one in
// standard mode, leaves this method and ends the whole start.
void MacAudioCaptureService::startMicrophone()
{
    switch (m_micMode) {
    case CaptureEngine::MicMode::disabled:
        Log::writeLine(QStringLiteral("🔇 Built-in speakers + AEC off — disabling mic to avoid echo."));
        assign(m_isMicActive, false, &MacAudioCaptureService::isMicActiveChanged);
        assign(m_isMicAECActive, false, &MacAudioCaptureService::isMicAECActiveChanged);
        return;
    case CaptureEngine::MicMode::standard:
        m_engine->startStandardMic();
        assign(m_isMicActive, true, &MacAudioCaptureService::isMicActiveChanged);
        assign(m_isMicAECActive, false, &MacAudioCaptureService::isMicAECActiveChanged);
        return;
    case CaptureEngine::MicMode::aec:
        try {
            m_engine->startAECMic();
            Log::writeLine(QStringLiteral("🎙️ Mic capture with AEC (WebRTC echo canceller) — speaker bleed will be cancelled."));
            assign(m_isMicActive, true, &MacAudioCaptureService::isMicActiveChanged);
            assign(m_isMicAECActive, true, &MacAudioCaptureService::isMicAECActiveChanged);
        } catch (const std::exception& error) {
            Log::writeLine(QStringLiteral("⚠️ AEC mic failed (") + errorText(error)
                           + QStringLiteral(") — falling back to standard mic."));
            m_engine->startStandardMic();
            assign(m_isMicActive, true, &MacAudioCaptureService::isMicActiveChanged);
            assign(m_isMicAECActive, false, &MacAudioCaptureService::isMicAECActiveChanged);
        }
        return;
    }
}

void MacAudioCaptureService::tearDownFailedStart()
{
    // Nothing of a failed start keeps running: the engine's paths stop with it, the transcriber
    // is stopped and the partial channel files are removed.
    cancelRecognition();
    if (m_engine) {
        // Moved out first, so that slots of engineChanged already find m_engine null, while the
        // object itself is released after they have run.
        auto engine = std::move(m_engine);
        emit engineChanged();
        engine.reset();
    }
    if (m_liveParakeet) {
        auto transcriber = std::move(m_liveParakeet);
        emit liveParakeetChanged();
        transcriber.reset();
    }
    // The files must be handed over for removal before forgetTemporaryRecordingFiles clears their
    // paths, or no path would be left to delete them by.
    if (m_lastMicURL)
        TemporaryFiles::removeSoon(*m_lastMicURL);
    if (m_lastSystemURL)
        TemporaryFiles::removeSoon(*m_lastSystemURL);
    forgetTemporaryRecordingFiles();
    // The journal is finished too, as no recording is left for the next start to find.
    if (m_recordingJournal)
        RecordingFiles::finish(*m_recordingJournal);
    m_recordingJournal.reset();
    stopDurationTimer();
    m_isStarting = false;
    assign(m_isMicActive, false, &MacAudioCaptureService::isMicActiveChanged);
    assign(m_isMicAECActive, false, &MacAudioCaptureService::isMicAECActiveChanged);
    assign(m_isPreparingLiveTranscription, false, &MacAudioCaptureService::isPreparingLiveTranscriptionChanged);
    assign(m_liveTranscriptionPreparationStatus, QString(), &MacAudioCaptureService::liveTranscriptionPreparationStatusChanged);
}

// Asks the sound server, over a connection that lasts for this call, whether the default output is
// built in. A missing default, an unknown sink and a PulseAudio error all count as no, which leads
// to the standard microphone mode.
bool MacAudioCaptureService::detectBuiltInSpeakers()
{
    try {
        pulse::PulseContext context("Tanvo");
        const auto name = context.serverInfo().defaultSinkName;
        if (name.empty())
            return false;
        auto sink = context.sink(name);
        return sink && sink->isBuiltIn;
    } catch (const pulse::PulseError&) {
        return false;
    }
}

// MARK: - Observation, duration, transcript

void MacAudioCaptureService::resetModernSystemAudioObservation()
{
    assign(m_shouldRecommendLegacySystemAudioCapture, false, &MacAudioCaptureService::shouldRecommendLegacySystemAudioCaptureChanged);
    assign(m_legacySystemAudioCaptureQueued, false, &MacAudioCaptureService::legacySystemAudioCaptureQueuedChanged);
    m_currentSessionUsesLegacySystemAudioCapture = false;
    m_modernSystemAudioHasMeaningfulSignal = false;
    m_modernSystemAudioObservationStartedAt.reset();
    m_modernSystemAudioObservedBuffers = 0;
}

// Looks for lasting silence on a non-legacy path and then recommends the legacy one. A single
// level at or above the threshold settles it for the session: later silence no longer brings the
// recommendation. Both a number of buffers and a length of time are required, because buffers may
// come in a burst and time may pass with hardly any audio.
void MacAudioCaptureService::observeSystemAudioLevel(float level)
{
    // Once the files cannot grow, what is heard says nothing about the output route.
    if (!m_isCapturing || m_currentSessionUsesLegacySystemAudioCapture || !m_writeFailure.isEmpty())
        return;
    const QDateTime now = Dates::now();
    // Counted from the first level that gets past the checks above, so a slow start of the audio
    // path is not taken for silence.
    if (!m_modernSystemAudioObservationStartedAt)
        m_modernSystemAudioObservationStartedAt = now;
    ++m_modernSystemAudioObservedBuffers;
    if (level >= modernSystemAudioSignalThreshold) {
        m_modernSystemAudioHasMeaningfulSignal = true;
        assign(m_shouldRecommendLegacySystemAudioCapture, false, &MacAudioCaptureService::shouldRecommendLegacySystemAudioCaptureChanged);
        return;
    }
    const double observed = double(m_modernSystemAudioObservationStartedAt->msecsTo(now)) / 1000.0;
    if (!m_modernSystemAudioHasMeaningfulSignal && !m_legacySystemAudioCaptureQueued
        && m_modernSystemAudioObservedBuffers >= modernSystemAudioMinimumObservedBuffers
        && observed >= modernSystemAudioWarningDelay)
        assign(m_shouldRecommendLegacySystemAudioCapture, true, &MacAudioCaptureService::shouldRecommendLegacySystemAudioCaptureChanged);
}

// Reports the first write failure of a recording; the stored reason doubles as the mark that one
// was reported, and startCapture clears it. Capture is not stopped here: stopCapture later cuts
// the duration to what the files hold.
void MacAudioCaptureService::handleWriteFailure(int errorNumber)
{
    if (!m_writeFailure.isEmpty())
        return;
    const QString reason = RecordingFiles::writeFailureReason(errorNumber);
    Log::writeLine(QStringLiteral("❌ Recording: ") + reason + QStringLiteral(" — the audio files stopped growing"));
    assign(m_writeFailure, reason, &MacAudioCaptureService::writeFailureChanged);
    assign(m_shouldRecommendLegacySystemAudioCapture, false, &MacAudioCaptureService::shouldRecommendLegacySystemAudioCaptureChanged);
    emit recordingWriteFailed(reason);
}

void MacAudioCaptureService::startDurationTimer()
{
    // Ends a timer that may still run, so that two never tick together. The direct update at the
    // end spares the first half second of waiting for a tick.
    stopDurationTimer();
    m_durationTimer = new QTimer(this);
    m_durationTimer->setInterval(500);
    connect(m_durationTimer, &QTimer::timeout, this, &MacAudioCaptureService::updateDuration);
    m_durationTimer->start();
    updateDuration();
}

void MacAudioCaptureService::stopDurationTimer()
{
    if (!m_durationTimer)
        return;
    m_durationTimer->stop();
    // Deleted from the event loop, so that the timer object outlasts a slot it is calling at this
    // moment.
    m_durationTimer->deleteLater();
    m_durationTimer = nullptr;
}

// Time since the start less all pauses. With 60 s on the clock, finished pauses of 10 s and a
// current pause begun at 50 s, the pauses make 20 s and the duration is 40 s. During a pause both
// sides grow alike, so the value stands still.
void MacAudioCaptureService::updateDuration()
{
    if (!m_captureStartedAt) {
        assign(m_duration, 0.0, &MacAudioCaptureService::durationChanged);
        return;
    }
    const QDateTime now = Dates::now();
    double paused = m_totalPausedInterval;
    if (m_pauseStartedAt)
        paused += double(m_pauseStartedAt->msecsTo(now)) / 1000.0;
    const double elapsed = double(m_captureStartedAt->msecsTo(now)) / 1000.0 - paused;
    // A system clock set back can make the difference negative; the duration then shows zero.
    assign(m_duration, std::max(0.0, elapsed), &MacAudioCaptureService::durationChanged);
}

// The text is taken as the whole transcript so far, so it replaces the segment. The accumulated
// part is emptied, as currentTranscript would otherwise put old words in front of it.
void MacAudioCaptureService::applyLiveTranscriptUpdate(const QString& text)
{
    m_accumulatedTranscript.clear();
    m_currentSegmentText = text;
    assign(m_liveTranscript, text, &MacAudioCaptureService::liveTranscriptChanged);
    if (m_transcriptCallback)
        m_transcriptCallback(text);
}

// Moves the segment to the end of the accumulated text: "good morning" and "all" become "good
// morning all". Since the segment is emptied, a second call adds neither words nor a space.
void MacAudioCaptureService::commitSegmentInProgress()
{
    if (m_currentSegmentText.isEmpty())
        return;
    if (!m_accumulatedTranscript.isEmpty())
        m_accumulatedTranscript += QLatin1Char(' ');
    m_accumulatedTranscript += m_currentSegmentText;
    m_currentSegmentText.clear();
}

// MARK: - System speech recognizer

std::shared_ptr<SpeechAudioBufferRecognitionRequest> MacAudioCaptureService::makeRecognitionRequest() const
{
    auto request = std::make_shared<SpeechAudioBufferRecognitionRequest>();
    request->shouldReportPartialResults = true;
    request->addsPunctuation = true;
    return request;
}

// Each part is tested and then emptied, so a repeated call, or one with no recognition running,
// does nothing.
void MacAudioCaptureService::cancelRecognition()
{
    if (m_recognitionTask) {
        m_recognitionTask->cancel();
        m_recognitionTask.reset();
    }
    if (m_recognitionRequest) {
        m_recognitionRequest->endAudio();
        m_recognitionRequest.reset();
    }
}

// Makes a recognizer for the locale and starts a task on m_recognitionRequest, which the caller
// must have set and given to the engine beforehand. Availability is checked before the request, so
// this can throw even when there is no request.
void MacAudioCaptureService::startSpeechRecognition(const QString& locale)
{
    std::unique_ptr<SystemSpeechRecognizer> recognizer;
    if (const auto& factory = systemSpeechRecognizerFactory())
        recognizer = factory(locale);
    m_speechRecognizer = std::move(recognizer);
    // The callers treat this differently: startCapture tears the start down, resumeCapture returns
    // to the paused state and rethrows, and restartSpeechRecognition carries on without live text.
    if (!m_speechRecognizer || !m_speechRecognizer->isAvailable())
        throw CaptureError(CaptureError::speechUnavailable);
    if (!m_recognitionRequest)
        return;
    // Results of an older task (after a restart or a newer recording) never reach the texts.
    const quint64 taskGeneration = ++m_recognitionTaskGeneration;
    QPointer<MacAudioCaptureService> service(this);
    m_recognitionTask = m_speechRecognizer->recognitionTask(
        m_recognitionRequest, [service, taskGeneration](const std::optional<SpeechRecognitionResult>& result,
                                                        const std::optional<SpeechRecognitionError>& error) {
            if (result) {
                const QString text = result->formattedString;
                const bool isFinal = result->isFinal;
                onMainThread([service, taskGeneration, text] {
                    if (service && service->m_recognitionTaskGeneration == taskGeneration)
                        service->applyPartialRecognitionText(text);
                });
                // A final result queues two calls. The partial one, queued first, publishes the
                // text; the commit then stores it and starts the next task. The restart raises the
                // generation, so it has to come second, or the partial call would be dropped.
                if (isFinal)
                    onMainThread([service, taskGeneration, text] {
                        if (service && service->m_recognitionTaskGeneration == taskGeneration)
                            service->commitFinalRecognitionText(text);
                    });
            }
            // Errors of other domains are ignored here: they neither commit the segment nor
            // restart the task.
            if (error && error->domain == QLatin1String(SpeechRecognitionError::assistantDomain))
                onMainThread([service, taskGeneration] {
                    if (service && service->m_recognitionTaskGeneration == taskGeneration)
                        service->recoverFromRecognitionError();
                });
        });
}

// Each partial restates the segment from its beginning, so it replaces the last one: after "good
// morning", the partials "how" and "how are" give "good morning how are".
void MacAudioCaptureService::applyPartialRecognitionText(const QString& text)
{
    m_currentSegmentText = text;
    const QString transcript = currentTranscript();
    assign(m_liveTranscript, transcript, &MacAudioCaptureService::liveTranscriptChanged);
    if (m_transcriptCallback)
        m_transcriptCallback(transcript);
}

// Stores the final wording instead of the last partial. The segment is emptied in the same step,
// so that currentTranscript does not hold the words twice.
void MacAudioCaptureService::commitFinalRecognitionText(const QString& text)
{
    if (!m_accumulatedTranscript.isEmpty())
        m_accumulatedTranscript += QLatin1Char(' ');
    m_accumulatedTranscript += text;
    m_currentSegmentText.clear();
    restartSpeechRecognition();
}

// An error brings no final text, so the latest partial is kept as it stands before the next task's
// results overwrite the segment.
void MacAudioCaptureService::recoverFromRecognitionError()
{
    commitSegmentInProgress();
    restartSpeechRecognition();
}

void MacAudioCaptureService::restartSpeechRecognition()
{
    // A result may arrive after a pause or stop was requested. Nothing is started then;
    // resumeCapture makes a request and a task of its own.
    if (!m_isCapturing || m_isPaused)
        return;
    if (m_recognitionTask) {
        m_recognitionTask->cancel();
        m_recognitionTask.reset();
    }
    if (m_recognitionRequest)
        m_recognitionRequest->endAudio();
    m_recognitionRequest = makeRecognitionRequest();
    // The engine gets the new request before the task starts on it, so that audio no longer flows
    // into the ended one.
    if (m_engine)
        m_engine->replaceRecognitionRequest(m_recognitionRequest);
    try {
        startSpeechRecognition(m_recognitionLanguage);
    } catch (const CaptureError&) {
        // The recording goes on without a live transcript until a pause and resume.
    }
}

// MARK: - Pause, resume, stop

void MacAudioCaptureService::pauseCapture()
{
    if (!m_isCapturing || m_isPaused)
        return;
    if (m_engine)
        m_engine->pause();
    stopDurationTimer();
    m_pauseStartedAt = Dates::now();
    // The last tick may be nearly half a second old, so the value shown during the pause is
    // computed once more.
    updateDuration();
    // A live transcriber is kept through the pause. The system recognizer's task ends here, and
    // its partial text has to be committed, because the task made on resume starts with an empty
    // segment.
    if (!m_liveParakeet) {
        cancelRecognition();
        commitSegmentInProgress();
    }
    assign(m_isPaused, true, &MacAudioCaptureService::isPausedChanged);
}

void MacAudioCaptureService::resumeCapture()
{
    if (!m_isCapturing || !m_isPaused)
        return;
    // Set before the engine resumes, so that the first audio after the pause goes to a fresh
    // request; the pause ended the former one.
    if (!m_liveParakeet) {
        m_recognitionRequest = makeRecognitionRequest();
        if (m_engine)
            m_engine->replaceRecognitionRequest(m_recognitionRequest);
    }
    try {
        if (m_engine)
            m_engine->resume();
        if (!m_liveParakeet)
            startSpeechRecognition(m_recognitionLanguage);
    } catch (...) {
        // The service stays paused, and so does the audio: nothing is written while it shows paused.
        if (m_engine)
            m_engine->pause();
        // A request made above may stay in place, as the next resume replaces it. m_pauseStartedAt
        // is untouched, so the time of the failed attempt still counts as paused.
        if (m_recognitionTask) {
            m_recognitionTask->cancel();
            m_recognitionTask.reset();
        }
        throw;
    }
    // Pauses of 5 s and 3 s add up to 8 s here. The start mark is cleared before the timer runs
    // again, since updateDuration would otherwise count this pause a second time.
    if (m_pauseStartedAt) {
        m_totalPausedInterval += double(m_pauseStartedAt->msecsTo(Dates::now())) / 1000.0;
        m_pauseStartedAt.reset();
    }
    startDurationTimer();
    assign(m_isPaused, false, &MacAudioCaptureService::isPausedChanged);
}

// Works in two steps. Up to the first co_await the service is brought to its stopped state, with
// the engine, transcriber, paths and journal held in locals. After that the old objects finish on
// their own, and a new recording may already start meanwhile.
QCoro::Task<std::optional<MacAudioCaptureService::CaptureResult>> MacAudioCaptureService::stopCapture()
{
    if (!m_isCapturing || !m_engine)
        co_return std::nullopt;
    std::shared_ptr<CaptureEngine> engine = m_engine;
    const quint64 generation = m_captureGeneration;
    const std::optional<QString> micURL = m_lastMicURL;
    const std::optional<QString> systemURL = m_lastSystemURL;
    const QString recordingID = m_recordingJournal ? m_recordingJournal->recordingID : QString();
    const std::optional<RecordingFiles::Journal> journal = m_recordingJournal;
    std::shared_ptr<MacLiveParakeetTranscribing> transcriber = m_liveParakeet;
    // Must come before m_captureStartedAt is reset, after which updateDuration would give 0.
    updateDuration();
    double duration = m_duration;
    if (!transcriber)
        commitSegmentInProgress();
    const QString provisional = currentTranscript();
    stopDurationTimer();
    m_captureStartedAt.reset();
    m_pauseStartedAt.reset();
    m_totalPausedInterval = 0;
    cancelRecognition();
    // The local pointer still holds the engine, so this detaches it from the service without
    // destroying it; its stop() is awaited further down.
    m_engine.reset();
    emit engineChanged();
    m_liveParakeet.reset();
    emit liveParakeetChanged();
    assign(m_isCapturing, false, &MacAudioCaptureService::isCapturingChanged);
    assign(m_isPaused, false, &MacAudioCaptureService::isPausedChanged);
    assign(m_micLevel, 0.0f, &MacAudioCaptureService::micLevelChanged);
    assign(m_isMicActive, false, &MacAudioCaptureService::isMicActiveChanged);
    assign(m_isMicAECActive, false, &MacAudioCaptureService::isMicAECActiveChanged);
    resetModernSystemAudioObservation();

    QString finalText;
    if (transcriber)
        finalText = co_await transcriber->stop();
    std::optional<QByteArray> data = co_await engine->stop();
    engine.reset();
    // The capture threads, their buffers and the live recognizers are gone.
    MemoryRelease::returnFreedMemorySoon();
    const QString transcript = transcriber ? finalText : provisional;
    // Another recording may have begun during the awaits, and the live text and the callback then
    // belong to it. The result returned below carries this recording's transcript in either case.
    if (generation == m_captureGeneration) {
        if (transcriber) {
            m_accumulatedTranscript = finalText;
            m_currentSegmentText.clear();
        }
        assign(m_liveTranscript, transcript, &MacAudioCaptureService::liveTranscriptChanged);
        if (m_transcriptCallback)
            m_transcriptCallback(transcript);
    }
    // Without audio data there is no result, although the transcript may already have been
    // published above.
    if (!data)
        co_return std::nullopt;
    // Once a file could not grow, the clock ran on past the audio: the recording is as long as
    // what its files hold.
    if (!m_writeFailure.isEmpty() && journal) {
        const double held = RecordingFiles::capturedSeconds(*journal);
        // A length of 0 is taken as unknown and leaves the clock's value. With 600 s on the clock,
        // files holding 420 s give 420, and files holding 610 s leave 600.
        if (held > 0)
            duration = std::min(duration, held);
    }
    co_return CaptureResult{*data, duration, transcript, micURL, systemURL, recordingID};
}

// MARK: - Housekeeping

void MacAudioCaptureService::resetSession(const QUuid& meetingID)
{
    // A late call for another meeting must not clear the state of the active one, and a running
    // capture keeps its state as well. The file paths of the last session are left alone.
    if (!m_activeMeetingID || *m_activeMeetingID != meetingID)
        return;
    if (m_isCapturing)
        return;
    setIsFinalizingTranscription(false);
    setFinalizeStatus(QString());
    assign(m_liveTranscript, QString(), &MacAudioCaptureService::liveTranscriptChanged);
    setActiveMeetingID(std::nullopt);
}

void MacAudioCaptureService::deleteTemporaryRecordingFiles()
{
    // While a recording starts or runs, these paths name the files being written.
    if (m_isCapturing || m_isStarting)
        return;
    if (m_lastMicURL)
        TemporaryFiles::removeSoon(*m_lastMicURL);
    if (m_lastSystemURL)
        TemporaryFiles::removeSoon(*m_lastSystemURL);
    forgetTemporaryRecordingFiles();
}

void MacAudioCaptureService::keepTemporaryRecordingFiles()
{
    if (m_isCapturing || m_isStarting)
        return;
    // Drops the paths without deleting, so that a later deleteTemporaryRecordingFiles() without a
    // result has nothing to remove.
    forgetTemporaryRecordingFiles();
}

void MacAudioCaptureService::forgetTemporaryRecordingFiles()
{
    assign(m_lastMicURL, std::optional<QString>(), &MacAudioCaptureService::lastMicURLChanged);
    assign(m_lastSystemURL, std::optional<QString>(), &MacAudioCaptureService::lastSystemURLChanged);
    assign(m_lastSessionMeetingID, std::optional<QUuid>(), &MacAudioCaptureService::lastSessionMeetingIDChanged);
}

// Goes by the paths in the result, not by the service's state, so it can run while a newer
// recording is under way. The stored paths are cleared when they still name the same files; those
// of a newer recording stay.
void MacAudioCaptureService::deleteTemporaryRecordingFiles(const CaptureResult& result)
{
    if (result.micURL) {
        TemporaryFiles::removeSoon(*result.micURL);
        if (m_lastMicURL == result.micURL)
            assign(m_lastMicURL, std::optional<QString>(), &MacAudioCaptureService::lastMicURLChanged);
    }
    if (result.systemURL) {
        TemporaryFiles::removeSoon(*result.systemURL);
        if (m_lastSystemURL == result.systemURL)
            assign(m_lastSystemURL, std::optional<QString>(), &MacAudioCaptureService::lastSystemURLChanged);
    }
    // The meeting is forgotten once neither path is left, since until then it tells whose files
    // they are.
    if (!m_lastMicURL && !m_lastSystemURL)
        assign(m_lastSessionMeetingID, std::optional<QUuid>(), &MacAudioCaptureService::lastSessionMeetingIDChanged);
}

// Leaves the running recording as it is, since startCapture picks the pipeline anew each time. The
// queued flag keeps observeSystemAudioLevel from recommending the change again until the next
// start resets it.
void MacAudioCaptureService::queueLegacySystemAudioCapture()
{
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setValue(QStringLiteral("systemAudioCapturePipeline"), QStringLiteral("legacy"));
    defaults.setValue(QStringLiteral("legacySystemAudioCapture"), true);
    assign(m_legacySystemAudioCaptureQueued, true, &MacAudioCaptureService::legacySystemAudioCaptureQueuedChanged);
    assign(m_shouldRecommendLegacySystemAudioCapture, false, &MacAudioCaptureService::shouldRecommendLegacySystemAudioCaptureChanged);
}

}  // namespace tanvo
