/*
 * Backs the speech settings: capture path, microphone processing, live caption engine, speaker
 * attribution and sound devices. Choices are stored as raw text, and the index methods translate
 * between that text and a position in a fixed table. Most texts are computed on each read from the
 * settings and the state of VoxwellService, so the constructor's job is to emit the right change
 * signals when either moves. Device facts are the exception: refreshDevices probes them on a
 * worker thread and keeps the result. shown() starts that probe, settles the capture path and
 * prepares the live engine if its model is missing.
 */
#include "views/settings/SpeechSettingsTabModel.h"

#include "audio/DiarizationModel.h"
#include "audio/MacScreenRecordingPermission.h"
#include "audio/SystemAudioPipeline.h"
#include "audio/VoxwellService.h"
#include "platform/UserDefaults.h"
#include "views/models/TaskSupport.h"
#include "platform/WorkerPool.h"

#include <QPointer>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <cmath>

namespace tanvo {

namespace {

// One row of a choice table. The value is the text kept in the setting, so changing it would leave
// stored choices unrecognized; label and description are display text in UTF-8.
struct Choice {
    const char* value;
    const char* label;
    const char* description;
};

// Row order is the index order of pipelineOptions, pipelineIndex and choosePipeline. The first row
// is also what pipelineDescription shows for an unknown value, so another row placed first would
// change that fallback.
constexpr Choice pipelineChoices[] = {
    {"modern", "Modern — whole output",
     "Records everything the default output plays through the sound server's monitor source for it (PulseAudio or PipeWire), "
     "Tanvo's own sounds included. Does not change the volume of other apps. Recommended for most setups."},
    {"legacy", "Legacy — compressed, plain captions",
     "Records the default output's monitor source straight into compressed mono audio. Live captions then come from the "
     "built-in recognizer without speaker labels, and with built-in speakers the mic goes through the echo canceller. "
     "Use this only if both other paths misbehave."},
    {"tarvel_style", "Experimental — best compatibility",
     "Records each application's playback stream through its own monitor and mixes them, leaving Tanvo's own sounds out. "
     "Works when the call plays on a device other than the default output, such as a USB or Bluetooth headset, where the "
     "default output's monitor stays silent."},
};

// The values are also compared literally in modelRowState, downloadModel and the model texts, so a
// renamed or added engine needs changes there as well. A %1 in a description is filled in by
// engineDescription.
constexpr Choice engineChoices[] = {
    {"parakeet", "Streaming (Fast, English)",
     "Streams the mic and system audio through the installed PocketSphinx English model on-device, one recognizer per side. "
     "This is the fastest live option and is English-only. Live captions appear one utterance per line, prefixed with "
     "**You:** / **Remote:** based on which side was active. %1 Nothing to download. Falls back to the plain recognizer "
     "automatically when System Audio Capture is set to Legacy."},
    {"parakeetTdtV3", "Parakeet TDT v3 (Slow, Multilingual)",
     "Uses Parakeet TDT 0.6B v3 for live captions through a sliding window. This matches the multilingual model used "
     "by the offline post-processing pass and supports 25 European languages, but captions arrive with more latency and may "
     "revise while speech is still volatile. Falls back to the plain recognizer automatically when System Audio Capture is "
     "set to Legacy."},
    {"appleSpeech", "Plain recognizer (Unlabeled)",
     "Uses the built-in PocketSphinx recognizer on both sides at once. Lower CPU footprint and zero download, but lower "
     "accuracy on noisy meetings. Live captions from this engine are unlabeled; full speaker attribution comes from the "
     "offline pass after you stop recording."},
};

// Returns the row whose value equals the text exactly, or -1 when there is none. The array size is
// deduced, so a new row needs no change here.
template <size_t N>
int choiceIndex(const Choice (&choices)[N], const QString& value)
{
    for (size_t i = 0; i < N; ++i) {
        if (value == QLatin1String(choices[i].value))
            return int(i);
    }
    return -1;
}

// Prepares a model and drops its failure: the service clears its downloading flag and logs.
QCoro::Task<void> prepareQuietly(QCoro::Task<void> preparation)
{
    // The task is moved into this coroutine, which keeps it alive until it finishes. failureOf
    // hands a failure back as a value, which is then ignored.
    const std::optional<DomainError> failure = co_await failureOf(std::move(preparation));
    Q_UNUSED(failure);
}

}  // namespace

// Uses the standard settings, the shared service and the real device probe; the other constructor
// takes all three from its caller.
SpeechSettingsTabModel::SpeechSettingsTabModel(QObject* parent)
    : SpeechSettingsTabModel(UserDefaults::standard(), VoxwellService::shared(), &CaptureDevices::current, parent)
{
}

SpeechSettingsTabModel::SpeechSettingsTabModel(UserDefaults& defaults, VoxwellService& voxwell, DeviceProbe probe, QObject* parent)
    : SettingsTabModel(defaults, parent), m_voxwell(voxwell), m_probe(std::move(probe))
{
    watch(QStringLiteral("diarizationModel"), [this] { emit diarizationChanged(); });
    // These four settings feed both the recording texts and the device section: systemAudioLine,
    // for example, depends on the capture path. A change to any of them therefore refreshes both.
    for (const char* key : {"aecEnabled", "systemAudioCapturePipeline", "micGain", "micBleedSuppression"})
        watch(QString::fromLatin1(key), [this] {
            emit recordingChanged();
            emit devicesChanged();
        });
    // The model row describes the model of the chosen engine, so switching engines changes its
    // state even when the service itself has not changed.
    watch(QStringLiteral("liveTranscriptionEngine"), [this] {
        emit liveEngineChanged();
        emit modelStateChanged();
    });
    // The loop variable has a single deduced type, so only signals with the same signature can
    // join this list.
    for (auto signal : {&VoxwellService::isStreamingASRReadyChanged, &VoxwellService::isStreamingASRDownloadingChanged,
                        &VoxwellService::streamingASRDownloadProgressChanged, &VoxwellService::isASRReadyChanged,
                        &VoxwellService::isASRDownloadingChanged, &VoxwellService::asrDownloadProgressChanged,
                        &VoxwellService::isASRDownloadReceivingChanged, &VoxwellService::isBuiltInASRServingChanged})
        connect(&m_voxwell, signal, this, &SpeechSettingsTabModel::modelStateChanged);
    // The engine description and the diarization names say which recognizer serves.
    for (auto signal : {&VoxwellService::isASRReadyChanged, &VoxwellService::isBuiltInASRServingChanged})
        connect(&m_voxwell, signal, this, [this] {
            // These two service signals are also in the list above, so each of them refreshes the
            // model row as well as these texts.
            emit liveEngineChanged();
            emit diarizationChanged();
        });
}

void SpeechSettingsTabModel::setMicGain(double value)
{
    // Rounds to the nearest half step, then limits the result to 1.0 to 10.0: 3.3 doubles to 6.6,
    // rounds to 7 and gives 3.5, while 0.2 rounds to 0 and is raised to 1.0.
    const double stepped = std::clamp(std::round(value * 2.0) / 2.0, 1.0, 10.0);
    writeSetting(QStringLiteral("micGain"), stepped);
}

void SpeechSettingsTabModel::setLiveEngineRaw(const QString& value)
{
    // Preparation starts only when the engine really changed; choosing the current one again does
    // not trigger a download. The write comes first because the preparation reads the engine back
    // from the settings.
    if (writeSetting(QStringLiteral("liveTranscriptionEngine"), value))
        prepareLiveEngineIfNeeded();
}

QVariantList SpeechSettingsTabModel::pipelineOptions() const
{
    QVariantList options;
    for (const Choice& choice : pipelineChoices)
        options.append(QVariantMap{{QStringLiteral("value"), QString::fromLatin1(choice.value)},
                                   {QStringLiteral("text"), QString::fromUtf8(choice.label)},
                                   {QStringLiteral("description"), QString::fromUtf8(choice.description)}});
    return options;
}

int SpeechSettingsTabModel::pipelineIndex() const
{
    return choiceIndex(pipelineChoices, systemAudioPipelineRaw());
}

void SpeechSettingsTabModel::choosePipeline(int index)
{
    // An index outside the table, such as the -1 that pipelineIndex gives for an unknown value, is
    // ignored and leaves the setting alone.
    if (index >= 0 && index < int(std::size(pipelineChoices)))
        setSystemAudioPipelineRaw(QString::fromLatin1(pipelineChoices[index].value));
}

QString SpeechSettingsTabModel::pipelineDescription() const
{
    const int index = pipelineIndex();
    // A value that is none of the three reads as Modern until the tab settles it.
    return QString::fromUtf8(pipelineChoices[index < 0 ? 0 : index].description);
}

QString SpeechSettingsTabModel::echoCancellationCaption() const
{
    // Availability is tested before the switch, because the state of the switch has no effect on a
    // capture path that doesn't use the canceller.
    if (!isEchoCancellationAvailable())
        return QStringLiteral("Only used when System Audio Capture is set to Legacy. The Modern and Experimental paths always record the mic raw and clean it after recording instead.");
    if (aecEnabled())
        return QStringLiteral("Cancels speaker bleed from the microphone with the WebRTC echo canceller, using what the default output plays as its reference. Lets you record your voice cleanly even on built-in speakers.");
    return QStringLiteral("Microphone is recorded raw. With built-in speakers, the mic will be disabled to avoid echo.");
}

QString SpeechSettingsTabModel::gainText() const
{
    return QString::asprintf("%.1f", micGain()) + QStringLiteral("×");
}

QString SpeechSettingsTabModel::gainCaption() const
{
    // While the echo canceller is in use the gain isn't applied, so this text replaces the advice
    // based on the value.
    if (isEchoCancellationAvailable() && aecEnabled())
        return QStringLiteral("Only used when recording without the echo canceller (Modern, Experimental, or Legacy with AEC off). The echo-cancelled mic keeps its natural level.");
    const double gain = micGain();
    // With the half steps of setMicGain, this covers only the lowest setting, 1.0; 1.5 to 5.5 get
    // the recommendation and 6.0 upwards the clipping warning.
    if (gain <= 1.0)
        return QStringLiteral("Raw mic signal — built-in laptop mics will sound very quiet.");
    if (gain < 6.0)
        return QStringLiteral("Recommended: 4× matches the perceived loudness of the legacy AEC path.");
    return QStringLiteral("High boost — may clip on loud voices, but useful for distant or quiet speakers.");
}

QString SpeechSettingsTabModel::bleedCaption() const
{
    // Checked first for the same reason as in echoCancellationCaption: in Legacy mode the switch
    // doesn't matter.
    if (!isBleedSuppressionAvailable())
        return QStringLiteral("Not needed in Legacy mode — the echo canceller handles speaker bleed in real time.");
    if (micBleedSuppression())
        return QStringLiteral("After recording, the mic track is post-processed using the captured system audio as a reference. Suppresses remote speech that leaked into the mic via your speakers, so channel-based diarization attributes the right words to the right speaker. No-op when you wear headphones.");
    return QStringLiteral("Mic is kept raw. With built-in speakers, expect the diarizer to attribute remote speech to the local speaker because of audible bleed.");
}

QVariantList SpeechSettingsTabModel::engineOptions() const
{
    QVariantList options;
    for (const Choice& choice : engineChoices)
        options.append(QVariantMap{{QStringLiteral("value"), QString::fromLatin1(choice.value)},
                                   {QStringLiteral("text"), QString::fromUtf8(choice.label)}});
    return options;
}

int SpeechSettingsTabModel::engineIndex() const
{
    return choiceIndex(engineChoices, liveEngineRaw());
}

void SpeechSettingsTabModel::chooseEngine(int index)
{
    if (index >= 0 && index < int(std::size(engineChoices)))
        setLiveEngineRaw(QString::fromLatin1(engineChoices[index].value));
}

QString SpeechSettingsTabModel::engineDescription() const
{
    const int index = engineIndex();
    // Unlike pipelineDescription, an unknown engine gets no description instead of the first
    // row's.
    if (index < 0)
        return {};
    QString description = QString::fromUtf8(engineChoices[index].description);
    // Only a text with the marker goes through arg, since QString::arg logs a warning when there
    // is nothing to replace.
    if (description.contains(QLatin1String("%1")))
        description = description.arg(offlinePassSentence());
    // The styling comes last, so the inserted sentence is escaped together with the rest.
    return styledFromBoldMarkdown(description);
}

QString SpeechSettingsTabModel::offlinePassSentence() const
{
    // Named after the recognizer that transcribes recordings now, as the model row and the
    // meeting's status lines do.
    if (m_voxwell.isBuiltInASRServing())
        return QStringLiteral("The offline pass after recording stops, by the built-in recognizer (") + VoxwellService::builtInRecognizerName
               + QStringLiteral(") until Parakeet TDT v3 is downloaded, is still the source of truth for the saved transcript.");
    // The built-in recognizer is tested before this, because the service can report ready while
    // that recognizer is the one serving; the reverse order would then credit Parakeet.
    if (m_voxwell.isASRReady())
        return QStringLiteral("The offline Parakeet TDT v3 pass after recording stops is still the source of truth for the saved transcript.");
    return QStringLiteral("The offline pass after recording stops is still the source of truth for the saved transcript.");
}

// Reduces the service's flags to one word for the chosen engine: ready, preparing, missing,
// downloading or fallback. The plain recognizer gives an empty string, as it has no model to
// prepare. modelStatusText and prepareLiveEngineIfNeeded both decide by this word, so a new state
// has to be considered in each.
QString SpeechSettingsTabModel::modelRowState() const
{
    // The streaming recognizer is the installed pocketsphinx model: it is loaded, never
    // downloaded. Only the Parakeet model of the multilingual engine comes from the hub, and
    // only arriving bytes count as downloading.
    const QString engine = liveEngineRaw();
    if (engine == QLatin1String("parakeet")) {
        if (m_voxwell.isStreamingASRReady())
            return QStringLiteral("ready");
        return m_voxwell.isStreamingASRDownloading() ? QStringLiteral("preparing") : QStringLiteral("missing");
    }
    if (engine == QLatin1String("parakeetTdtV3")) {
        // Arriving bytes win over readiness: while the built-in recognizer already serves and the
        // Parakeet model is still coming in, the row shows the download and not the fallback.
        if (m_voxwell.isASRDownloadReceiving())
            return QStringLiteral("downloading");
        // Ready alone doesn't mean Parakeet: when the built-in recognizer is the one serving, the
        // state is fallback.
        if (m_voxwell.isASRReady())
            return m_voxwell.isBuiltInASRServing() ? QStringLiteral("fallback") : QStringLiteral("ready");
        return m_voxwell.isASRDownloading() ? QStringLiteral("preparing") : QStringLiteral("missing");
    }
    return QString();
}

QString SpeechSettingsTabModel::modelReadyText() const
{
    return liveEngineRaw() == QLatin1String("parakeet")
               ? QStringLiteral("Live recognizer ready: ") + m_voxwell.streamingVariantName()
               : QStringLiteral("Parakeet TDT v3 model ready");
}

QString SpeechSettingsTabModel::modelStatusText() const
{
    // The state is taken once and then translated. The downloading state and the plain
    // recognizer's empty state match none of the branches and give an empty text.
    const QString state = modelRowState();
    const bool streaming = liveEngineRaw() == QLatin1String("parakeet");
    if (state == QLatin1String("ready"))
        return modelReadyText();
    if (state == QLatin1String("fallback"))
        return QStringLiteral("Parakeet TDT v3 is not available: the built-in recognizer (") + VoxwellService::builtInRecognizerName
               + QStringLiteral(") transcribes instead");
    if (state == QLatin1String("preparing")) {
        if (streaming)
            return QStringLiteral("Loading the live recognizer (") + m_voxwell.streamingVariantName() + QStringLiteral(")…");
        // The same preparing state covers two situations, and the serving flag tells them apart:
        // the built-in recognizer being loaded, or the Parakeet model still being looked for.
        return m_voxwell.isBuiltInASRServing()
                   ? QStringLiteral("Loading the built-in recognizer (") + VoxwellService::builtInRecognizerName + QStringLiteral(")…")
                   : QStringLiteral("Looking for the Parakeet TDT v3 model…");
    }
    if (state == QLatin1String("missing"))
        return streaming ? QStringLiteral("Live recognizer not loaded yet") : QStringLiteral("Model not downloaded yet");
    return {};
}

QString SpeechSettingsTabModel::prepareButtonTitle() const
{
    return liveEngineRaw() == QLatin1String("parakeet") ? QStringLiteral("Load Now") : QStringLiteral("Download Now");
}

double SpeechSettingsTabModel::modelProgress() const
{
    // Each engine has its own progress in the service; any engine other than parakeet reads the
    // offline model's figure.
    return liveEngineRaw() == QLatin1String("parakeet") ? m_voxwell.streamingASRDownloadProgress() : m_voxwell.asrDownloadProgress();
}

QString SpeechSettingsTabModel::modelPercentText() const
{
    // The cast cuts off the fraction instead of rounding, so 0.567 shows as 56% and 100% appears
    // only once progress reaches 1.0.
    return QString::number(qint64(modelProgress() * 100.0)) + u'%';
}

// Starts the preparation and returns without waiting. A QCoro task runs on after its handle is
// destroyed, so the local variable going out of scope doesn't stop it; progress and outcome come
// back through the service's signals. The plain recognizer matches neither branch, so nothing
// starts for it.
void SpeechSettingsTabModel::downloadModel()
{
    const QString engine = liveEngineRaw();
    if (engine == QLatin1String("parakeet")) {
        QCoro::Task<void> running = prepareQuietly(m_voxwell.prepareStreamingASR());
    } else if (engine == QLatin1String("parakeetTdtV3")) {
        QCoro::Task<void> running = prepareQuietly(m_voxwell.prepareASR());
    }
}

void SpeechSettingsTabModel::prepareLiveEngineIfNeeded()
{
    // Only the missing state starts work. Preparing and downloading are already under way, and
    // ready or fallback means a recognizer can serve, so calling this repeatedly from shown() or
    // an engine change starts no second run in those states.
    if (modelRowState() == QLatin1String("missing"))
        downloadModel();
}

QVariantList SpeechSettingsTabModel::diarizationOptions() const
{
    QVariantList options;
    // The display name depends on the recognizer now serving, which is why the constructor emits
    // diarizationChanged when the service's readiness or serving flag changes.
    for (DiarizationModel model : DiarizationModels::allCases())
        options.append(QVariantMap{{QStringLiteral("value"), DiarizationModels::rawValue(model)},
                                   {QStringLiteral("text"), DiarizationModels::displayName(model, m_voxwell.servingRecognizer())}});
    return options;
}

int SpeechSettingsTabModel::diarizationIndex() const
{
    // Stored text that names no known model gives -1, meaning no selection. Otherwise the index is
    // the position in allCases, the same order that diarizationOptions lists and chooseDiarization
    // takes.
    const auto model = DiarizationModels::fromRawValue(diarizationModelRaw());
    if (!model)
        return -1;
    const auto cases = DiarizationModels::allCases();
    return int(std::find(cases.begin(), cases.end(), *model) - cases.begin());
}

void SpeechSettingsTabModel::chooseDiarization(int index)
{
    const auto cases = DiarizationModels::allCases();
    if (index >= 0 && index < int(cases.size()))
        setDiarizationModelRaw(DiarizationModels::rawValue(cases[index]));
}

QString SpeechSettingsTabModel::diarizationDescription() const
{
    const auto model = DiarizationModels::fromRawValue(diarizationModelRaw());
    return model ? DiarizationModels::descriptionText(*model) : QString();
}

QString SpeechSettingsTabModel::devicesTitle() const
{
    // Until the first probe finishes nothing is known about the devices, so a neutral title is
    // shown instead of reporting them missing.
    if (!m_devicesRead)
        return QStringLiteral("Sound devices");
    return devicesReady() ? QStringLiteral("Microphone and system audio available") : QStringLiteral("Microphone or system audio missing");
}

QString SpeechSettingsTabModel::microphoneLine() const
{
    return m_devicesRead ? m_devices.microphoneLine() : QStringLiteral("Microphone: …");
}

QString SpeechSettingsTabModel::systemAudioLine() const
{
    if (!m_devicesRead)
        return QStringLiteral("System audio: …");
    const QString raw = systemAudioPipelineRaw();
    // Text that is neither tarvel_style nor legacy counts as modern, in line with the fallback in
    // pipelineDescription.
    const SystemAudioPipeline pipeline = raw == QLatin1String("tarvel_style") ? SystemAudioPipeline::tarvelStyle
                                         : raw == QLatin1String("legacy")     ? SystemAudioPipeline::legacy
                                                                              : SystemAudioPipeline::modern;
    return m_devices.systemAudioLine(pipeline);
}

QString SpeechSettingsTabModel::devicesCaption() const
{
    // The server's error is shown only after a probe has run; before that, the general advice
    // below appears.
    if (m_devicesRead && !m_devices.serverReachable)
        return QStringLiteral("Tanvo records through the sound server (PulseAudio or PipeWire), which did not answer: ") + m_devices.serverError;
    return QStringLiteral("Recordings capture your default input device and the computer's output. Choose other devices in the sound settings; Tanvo uses them from the next recording on.");
}

// Probes the devices off the calling thread so that a slow sound server doesn't block the window,
// then publishes the result with devicesChanged. The three device lines keep their placeholders
// until the first probe completes.
QCoro::Task<void> SpeechSettingsTabModel::refreshDevices()
{
    // The tab can be closed while the probe runs. The guarded pointer becomes null when this
    // object is destroyed, and it must be checked after the wait and before any member is touched.
    QPointer<SpeechSettingsTabModel> self(this);
    // QtConcurrent::run copies the probe, so the worker doesn't use this object's member while it
    // runs.
    QFuture<CaptureDevices> asking = QtConcurrent::run(WorkerPool::shared(), m_probe);
    const CaptureDevices devices = co_await asking;
    if (!self)
        co_return;
    m_devices = devices;
    // Set together with the data and before the signal, so bindings that read the lines again see
    // real values.
    m_devicesRead = true;
    emit devicesChanged();
}

void SpeechSettingsTabModel::openSoundSettings()
{
    const std::optional<QString> message = MacScreenRecordingPermission::openPrivacySettings();
    // A returned message counts only as a sign of failure; its wording is replaced by this advice.
    // On success the text is empty, which clears advice left by an earlier attempt.
    const QString text = message ? QStringLiteral("No sound settings application was found. Choose the input and output devices with your desktop's sound settings.")
                                 : QString();
    if (text != m_soundSettingsMessage) {
        m_soundSettingsMessage = text;
        emit devicesChanged();
    }
}

void SpeechSettingsTabModel::shown()
{
    // Settles an absent or unknown capture path (from the older flag, else the default).
    const QString settled = SystemAudioPipelines::textValue(SystemAudioPipelines::current());
    // Writes only when the settled text differs from what the setting reads as, so showing the tab
    // again with a valid choice changes nothing.
    if (settled != systemAudioPipelineRaw())
        setSystemAudioPipelineRaw(settled);
    // Not awaited: the probe continues in the background while the engine check below runs at
    // once.
    QCoro::Task<void> reading = refreshDevices();
    prepareLiveEngineIfNeeded();
}

QString SpeechSettingsTabModel::styledFromBoldMarkdown(const QString& text)
{
    // Escaping must come before the bold replacement, otherwise the inserted bold tags would be
    // escaped and shown as text. It leaves asterisks alone, so the markers survive it.
    QString escaped = text.toHtmlEscaped();
    // The match is as short as possible, so "**You:** / **Remote:**" becomes two bold words with a
    // plain slash between them, not one long bold run. The expression is static and compiled only
    // once.
    static const QRegularExpression bold(QStringLiteral(R"(\*\*(.+?)\*\*)"));
    escaped.replace(bold, QStringLiteral("<b>\\1</b>"));
    return escaped;
}

}  // namespace tanvo
