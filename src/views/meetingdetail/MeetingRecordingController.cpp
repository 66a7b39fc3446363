#include "views/meetingdetail/MeetingRecordingController.h"

#include "ai/MLXService.h"
#include "ai/ModelReadiness.h"
#include "analysis/MeetingService.h"
#include "audio/DiarizationModel.h"
#include "audio/MacAudioCaptureService.h"
#include "audio/OffMainThread.h"
#include "audio/PostCaptureProcessing.h"
#include "audio/RecordingFiles.h"
#include "audio/TranscriptFormat.h"
#include "audio/UserVoiceProfile.h"
#include "audio/VoxwellService.h"
#include "integrations/CalendarService.h"
#include "integrations/ExportSupport.h"
#include "integrations/copilot/MacCopilotService.h"
#include "models/Meeting.h"
#include "platform/AppNotificationCenter.h"
#include "platform/Dates.h"
#include "platform/DomainError.h"
#include "platform/Ids.h"
#include "platform/Log.h"
#include "platform/TemporaryFiles.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"
#include "store/DataContext.h"
#include "store/DataController.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QPromise>
#include <QStorageInfo>
#include <QTimer>

#include <limits>

#include <qcoro/qcorofuture.h>

namespace tanvo {

namespace {

using Names = AppNotificationCenter;

// Runs `work` after `seconds`, in steps a timer can hold (a scheduled end may lie weeks ahead).
void runAfter(QObject* context, double seconds, std::function<void()> work)
{
    constexpr double longestStep = double(std::numeric_limits<int>::max() / 1000);
    if (seconds > longestStep) {
        QTimer::singleShot(int(longestStep * 1000), context, [context, seconds, longestStep, work = std::move(work)]() mutable {
            runAfter(context, seconds - longestStep, std::move(work));
        });
        return;
    }
    QTimer::singleShot(std::max(0, int(seconds * 1000)), context, std::move(work));
}

// The end of one save on the store's writer thread as a future: the failure's text, empty once
// committed. A context that goes before its write ended ends it empty too.
class BackgroundSaveEnd {
public:
    BackgroundSaveEnd() { m_promise.start(); }
    ~BackgroundSaveEnd()
    {
        if (!m_ended)
            end(QString());
    }
    BackgroundSaveEnd(const BackgroundSaveEnd&) = delete;
    BackgroundSaveEnd& operator=(const BackgroundSaveEnd&) = delete;
    void end(const QString& failure)
    {
        m_ended = true;
        m_promise.addResult(failure);
        m_promise.finish();
    }
    QFuture<QString> future() { return m_promise.future(); }

private:
    QPromise<QString> m_promise;
    bool m_ended = false;
};

// Saves `context` as `DataContext::saveInBackground` does and resumes once that save ended.
QCoro::Task<QString> savedInBackground(DataContext& context)
{
    auto end = std::make_shared<BackgroundSaveEnd>();
    QFuture<QString> saved = end->future();
    context.saveInBackground([end](const QString& failure) { end->end(failure); });
    end.reset();
    co_return co_await std::move(saved);
}

std::shared_ptr<Meeting> findMeeting(const QUuid& id)
{
    try {
        const auto found = DataController::shared().mainContext().fetch<Meeting>(FetchDescriptor().whereEqual(QStringLiteral("id"), id));
        return found.isEmpty() ? nullptr : found.first();
    } catch (const std::exception& error) {
        Log::writeLine(QStringLiteral("⚠️ Meeting detail: the recorded meeting could not be read: ") + errorDescription(error));
        return nullptr;
    }
}

// "the recording of “Weekly sync”", or "the recording" for a meeting without a title.
QString recordingOf(const QString& title)
{
    const QString trimmed = title.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("the recording")
                             : QStringLiteral("the recording of “") + trimmed + QStringLiteral("”");
}

QString capitalized(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

// m:ss, or h:mm:ss from an hour on.
QString clockText(double seconds)
{
    const qint64 whole = qint64(std::max(0.0, seconds));
    if (whole >= 3600)
        return QStringLiteral("%1:%2:%3").arg(whole / 3600).arg(whole % 3600 / 60, 2, 10, QLatin1Char('0')).arg(whole % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

// Whether the disk holding the recordings has room to store one of `seconds`: the merged M4A
// (about 16 kB a second), its copy in the store and the store's log, with a margin.
bool hasRoomToStore(const QString& folder, double seconds)
{
    const QStorageInfo disk(folder);
    if (!disk.isValid())
        return true;
    const qint64 m4a = qint64(seconds * 16'000) + 64 * 1024;
    return disk.bytesAvailable() >= 3 * m4a + 1024 * 1024;
}

// The notice of a recording stopped for want of room whose audio is not in the store yet.
QString waitingForRoomNotice(const QString& reason, const QString& meetingTitle)
{
    return reason + QStringLiteral(", so ") + recordingOf(meetingTitle)
           + QStringLiteral(" stopped. What was recorded is kept and goes into the meeting as soon as there is room.");
}

// The journal says the audio is in the store. One that cannot say so goes: the audio is safe,
// only its transcription is not kept for the next start.
void noteAudioStored(RecordingFiles::Journal& journal)
{
    if (!RecordingFiles::markAudioStored(journal))
        RecordingFiles::finish(journal);
}

void removeChannelFiles(const RecordingFiles::Journal& journal)
{
    TemporaryFiles::removeSoon(PostCaptureProcessing::cleanedPath(journal.micPath));
    TemporaryFiles::removeSoon(journal.micPath);
    TemporaryFiles::removeSoon(journal.systemPath);
}

}  // namespace

// What the stop gave and how storing it went.
struct MeetingRecordingController::StoredRecording {
    std::optional<MacAudioCaptureService::CaptureResult> result;
    bool saved = true;
    // The channel files hold audio the meeting does not have yet (it could not be merged for
    // want of room): it is stored when there is room.
    bool isAudioPending = false;
    // The journal of audio in the meeting, which stays until its transcription is over.
    std::optional<RecordingFiles::Journal> journal;
};

MeetingRecordingController::MeetingRecordingController(QObject* parent) : QObject(parent)
{
    AppNotificationCenter& center = AppNotificationCenter::shared();
    center.addObserver(QString::fromLatin1(Names::macStopCaptureForMeeting), this,
                       [this](const QVariantMap& userInfo) { handleStopRequest(userInfo); });
    // The main view turns this request into a stop of the meeting on its page; with no main view
    // open (the window closed, the application in the tray) the recording is stopped here.
    center.addObserver(QString::fromLatin1(Names::macStopActiveMeetingRecording), this, [this](const QVariantMap&) {
        if (AppNotificationCenter::shared().observerCount(QString::fromLatin1(Names::macStopActiveMeetingRecording)) > 1)
            return;
        const MacAudioCaptureService& capture = MacAudioCaptureService::shared();
        if (!capture.isCapturing() || !capture.activeMeetingID())
            return;
        if (auto meeting = findMeeting(*capture.activeMeetingID()))
            stopRecording(meeting);
    });
    connect(&MacAudioCaptureService::shared(), &MacAudioCaptureService::isCapturingChanged, this,
            &MeetingRecordingController::hasRecordingToKeepChanged);
    connect(&MacAudioCaptureService::shared(), &MacAudioCaptureService::recordingWriteFailed, this,
            &MeetingRecordingController::handleWriteFailure);
}

MeetingRecordingController::~MeetingRecordingController() = default;

MeetingRecordingController& MeetingRecordingController::shared()
{
    static auto* instance = new MeetingRecordingController(QCoreApplication::instance());
    return *instance;
}

DataContext* MeetingRecordingController::contextOf(const Meeting& meeting)
{
    return dynamic_cast<DataContext*>(meeting.context());
}

std::optional<QString> MeetingRecordingController::save(const Meeting& meeting)
{
    DataContext* context = contextOf(meeting);
    if (!context)
        return std::nullopt;
    try {
        context->save();
    } catch (const std::exception& error) {
        return errorDescription(error);
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> MeetingRecordingController::saveOnWriter(std::shared_ptr<Meeting> meeting)
{
    DataContext* context = contextOf(*meeting);
    if (!context)
        co_return std::nullopt;
    auto saving = savedInBackground(*context);
    const QString failure = co_await std::move(saving);
    co_return failure.isEmpty() ? std::nullopt : std::optional<QString>(failure);
}

// MARK: - Start

QCoro::Task<std::optional<QString>> MeetingRecordingController::startRecording(std::shared_ptr<Meeting> meeting, StartMode mode)
{
    MacAudioCaptureService& capture = MacAudioCaptureService::shared();
    if (!meeting || capture.isCapturing() || capture.isStarting())
        co_return std::nullopt;
    const QUuid id = meeting->id();
    capture.setActiveMeetingID(id);
    QString failure;
    try {
        // The live transcript reaches the view through the capture service's own state.
        const MacAudioCaptureService::TranscriptCallback ignoreTranscript = [](const QString&) {};
        co_await capture.startCapture(QStringLiteral("en-US"), ignoreTranscript);
    } catch (const std::exception& error) {
        failure = errorDescription(error);
    }
    if (!failure.isEmpty() || !capture.isCapturing()) {
        if (capture.activeMeetingID() == id)
            capture.setActiveMeetingID(std::nullopt);
        co_return failure.isEmpty() ? std::nullopt : std::optional<QString>(failure);
    }
    m_recording.insert(id);
    updateMeetingInUse(id);
    // A file that failed already while the start ran: the recording is stopped at once.
    if (!capture.writeFailure().isEmpty()) {
        handleWriteFailure(capture.writeFailure());
        co_return std::nullopt;
    }
    if (mode == StartMode::reRecord) {
        clearForReRecord(*meeting);
        if (const auto error = save(*meeting))
            setRecordingError(id, QStringLiteral("Couldn't save the meeting: ") + *error);
    }
    if (UserDefaults::standard().boolValue(QStringLiteral("macAutoEndMeetingsAtScheduledEnd")) && meeting->endTime())
        scheduleAutoEnd(id, *meeting->endTime());
    MacCopilotService::shared().start(meeting);
    AppNotificationCenter::shared().post(QString::fromLatin1(Names::macOpenCopilotWindow));
    autoLoadModelForRecording();
    co_return std::nullopt;
}

void MeetingRecordingController::clearForReRecord(Meeting& meeting)
{
    meeting.clearAudio();
    meeting.setTranscript(QString());
    meeting.setLiveTranscript(QString());
    meeting.setSummary(QString());
    meeting.setKeyTopicsJSON(QStringLiteral("[]"));
    meeting.setActionItemsJSON(QStringLiteral("[]"));
    meeting.setDecisionsJSON(QStringLiteral("[]"));
    meeting.setAssigneesJSON(QStringLiteral("[]"));
    meeting.setSentimentRaw(QString());
    meeting.setSentimentConfidence(std::nullopt);
    meeting.setIsProcessed(false);
    meeting.setStatusRaw(rawValue(MeetingStatus::inProgress));
    meeting.setUpdatedAt(Dates::now());
}

QCoro::Task<void> MeetingRecordingController::autoLoadModelForRecording()
{
    MLXService& mlx = MLXService::shared();
    if (mlx.loadedModelID())
        co_return;
    const QString selected = UserDefaults::standard().stringValue(QStringLiteral("selectedModelID")).value_or(QString());
    const std::optional<LMModel> chosen = downloadedCatalogueModel(mlx, selected);
    if (!chosen)
        co_return;
    try {
        co_await mlx.load(*chosen, false);
    } catch (const std::exception& error) {
        Log::writeLine(QStringLiteral("⚠️ Failed to auto-load model for recording: ") + errorDescription(error));
    }
}

void MeetingRecordingController::scheduleAutoEnd(const QUuid& meetingID, const QDateTime& endTime)
{
    const double seconds = double(Dates::now().msecsTo(endTime)) / 1000.0;
    if (!(seconds > 0))
        return;
    runAfter(this, seconds, [meetingID] {
        // The setting is read again when the time comes: switching it off cancels the end.
        if (UserDefaults::standard().optionalBool(QStringLiteral("macAutoEndMeetingsAtScheduledEnd")) != true)
            return;
        const MacAudioCaptureService& capture = MacAudioCaptureService::shared();
        if (capture.isCapturing() && capture.activeMeetingID() == meetingID)
            AppNotificationCenter::shared().post(QString::fromLatin1(Names::macStopActiveMeetingRecording));
    });
}

// MARK: - Stop

QCoro::Task<std::optional<MeetingRecordingController::StoredRecording>> MeetingRecordingController::stopAndStore(
    std::shared_ptr<Meeting> meeting)
{
    MacAudioCaptureService& capture = MacAudioCaptureService::shared();
    const QUuid id = meeting->id();
    const QString liveText = capture.activeMeetingID() == id ? capture.liveTranscript() : QString();
    capture.setIsFinalizingTranscription(true);
    capture.setFinalizeStatus(QStringLiteral("Wrapping up recording…"));
    setStoring(true);
    // The journal of the recording being stopped (a stop while nothing captures has none).
    std::optional<RecordingFiles::Journal> journal;
    if (capture.isCapturing() && capture.recordingJournal())
        journal = capture.recordingJournal();
    if (journal)
        m_inFlight.insert(journal->recordingID);
    StoredRecording stored;
    stored.result = co_await capture.stopCapture();
    if (stored.result)
        meeting->attachAudio(stored.result->data, stored.result->duration, QStringLiteral("m4a"));
    const QString finalText = stored.result && !stored.result->transcript.isEmpty() ? stored.result->transcript : liveText;
    if (!finalText.isEmpty()) {
        meeting->setLiveTranscript(finalText);
        meeting->setTranscript(finalText);
    }
    // No recording came out although its files hold audio: there was no room to turn them into
    // one. The meeting is not completed without it; the files wait for room.
    const bool writeFailed = !capture.writeFailure().isEmpty();
    const double captured = !stored.result && journal ? RecordingFiles::capturedSeconds(*journal) : 0.0;
    stored.isAudioPending = !stored.result && captured > 0;
    if (stored.result || (!stored.isAudioPending && !writeFailed))
        meeting->setStatusRaw(rawValue(MeetingStatus::completed));
    meeting->setUpdatedAt(Dates::now());
    setRecordingError(id, std::nullopt);
    // The co-pilot's marks and confirmed items go into the same save as the recording: each save
    // of a meeting updates every list and view of meetings, so a second one would hold the
    // window as long again.
    MacCopilotService& copilot = MacCopilotService::shared();
    const bool followedByCopilot = copilot.applyFinishedRecording(id);
    // The recording's audio is megabytes: its full-sync commit waited for the disk in the window
    // (hundreds of milliseconds while other programs wrote).
    auto saving = saveOnWriter(meeting);
    const std::optional<QString> error = co_await std::move(saving);
    if (journal && !stored.isAudioPending) {
        if (!stored.result) {
            RecordingFiles::remove(*journal);  // nothing was captured: nothing to keep
        } else {
            // The journal and the channel files stay until the transcription is over, so that a
            // process ended before then leaves it to the next start.
            if (!error)
                noteAudioStored(*journal);
            else
                finishAfterSave(*journal, *meeting, contextOf(*meeting));
            m_journalsUntilTranscribed.insert(id, *journal);
            stored.journal = journal;
        }
    }
    if (stored.isAudioPending) {
        // The channel files are the recording until there is room: nothing may remove them.
        capture.keepTemporaryRecordingFiles();
        const QString reason = writeFailed ? capture.writeFailure() : QStringLiteral("There is no room on the disk");
        setNotice(waitingForRoomNotice(reason, meeting->title()));
        Log::writeLine(QStringLiteral("⚠️ Recording: %1 s of audio wait for room in %2").arg(captured, 0, 'f', 1).arg(journal->path));
        updateRetryTimer(true);
    }
    if (error) {
        // The record keeps the audio in memory and the next save may still write it; until then
        // the channel files are the recording, so they stay where they are.
        stored.saved = false;
        QStringList paths;
        if (stored.result && stored.result->micURL)
            paths.append(*stored.result->micURL);
        if (stored.result && stored.result->systemURL)
            paths.append(*stored.result->systemURL);
        capture.keepTemporaryRecordingFiles();
        QString text = QStringLiteral("The recording couldn't be saved: ") + *error;
        if (!paths.isEmpty())
            text += QStringLiteral(". Its audio files are kept at ") + paths.join(QStringLiteral(" and ")) + QLatin1Char('.');
        Log::writeLine(QStringLiteral("❌ ") + text);
        // A full disk stopped the recording: its audio is in the meeting, and the save tried
        // again once there is room stores it, as the notice says. Audio that waits for room has
        // said so in the notice already.
        if (writeFailed && !stored.isAudioPending)
            setNotice(waitingForRoomNotice(capture.writeFailure(), meeting->title()));
        else if (!stored.isAudioPending)
            setRecordingError(id, text);
    }
    if (followedByCopilot)
        copilot.stopFollowing();
    if (journal)
        m_inFlight.remove(journal->recordingID);
    setStoring(false);
    co_return stored;
}

QCoro::Task<void> MeetingRecordingController::stopRecording(std::shared_ptr<Meeting> meeting)
{
    if (!meeting)
        co_return;
    // A stop already stores the recording (a full disk stopped it as the user pressed Stop):
    // this one would mark the meeting before its audio is in.
    if (m_isStoring && !MacAudioCaptureService::shared().isCapturing())
        co_return;
    const QUuid id = meeting->id();
    // In use until the work after the stop is done, so no calendar merge removes it meanwhile.
    m_recording.insert(id);
    updateMeetingInUse(id);
    setAwaitingTranscript(id, true);
    const auto stored = co_await stopAndStore(meeting);
    std::optional<QString> micURL;
    std::optional<QString> systemURL;
    if (stored && stored->result) {
        micURL = stored->result->micURL;
        systemURL = stored->result->systemURL;
    }
    // Audio that waits for room is transcribed once it is stored.
    if (!stored || !stored->isAudioPending)
        co_await runAfterRecordingPipeline(meeting, micURL, systemURL);
    setAwaitingTranscript(id, false);
    m_recording.remove(id);
    updateMeetingInUse(id);
    MacAudioCaptureService::shared().resetSession(id);
}

void MeetingRecordingController::updateFinalizeStatus(const QString& status, const QUuid& meetingID)
{
    MacAudioCaptureService& capture = MacAudioCaptureService::shared();
    if (capture.activeMeetingID() == meetingID && !capture.isCapturing())
        capture.setFinalizeStatus(status);
}

QCoro::Task<void> MeetingRecordingController::runAfterRecordingPipeline(std::shared_ptr<Meeting> meeting,
                                                                       std::optional<QString> micURL,
                                                                       std::optional<QString> systemURL)
{
    const QUuid id = meeting->id();
    VoxwellService& voxwell = VoxwellService::shared();
    const DiarizationModel mode = DiarizationModels::stored(UserDefaults::standard()).value_or(DiarizationModel::pyannote);
    // Says what will do the work: a download is only named by the transcript tab, while its
    // bytes arrive.
    QString firstStatus = QStringLiteral("Preparing speech recognition…");
    if (voxwell.isASRReady())
        firstStatus = voxwell.isBuiltInASRServing() ? QStringLiteral("Transcribing audio with the built-in recognizer…")
                                                    : QStringLiteral("Transcribing audio with Parakeet…");
    updateFinalizeStatus(firstStatus, id);
    const auto fail = [this, id](const QString& description) {
        Log::writeLine(QStringLiteral("⚠️ Parakeet transcription failed: ") + description);
        setRecordingError(id, QStringLiteral("Offline transcription failed: ") + description);
        updateFinalizeStatus(QStringLiteral("Saving transcript…"), id);
    };
    TimedTranscript transcript;
    QString failure;
    if (DiarizationModels::isChannelBased(mode)) {
        try {
            transcript = co_await transcribeChannels(mode, micURL, systemURL);
        } catch (const std::exception& error) {
            failure = errorDescription(error);
        }
    } else {
        const std::optional<QByteArray> audio = meeting->audioData();
        if (!audio)
            co_return;
        // A private folder of this user with a fresh name: nobody else can read or replace it.
        const QString path = ExportSupport::uniqueTemporaryPath(QStringLiteral("pw_parakeet_"), QStringLiteral("m4a"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(*audio) != audio->size()) {
            failure = file.errorString();
        } else {
            file.close();
            try {
                const FileTranscriptionResult result = co_await voxwell.transcribeFile(path, mode);
                transcript.text = result.transcriptText;
                transcript.turns = result.turns;
            } catch (const std::exception& error) {
                failure = errorDescription(error);
            }
        }
        file.close();
        QFile::remove(path);
    }
    if (!failure.isEmpty()) {
        fail(failure);
        co_return;
    }
    const bool heardSpeech = !Text::isBlank(transcript.text);
    if (heardSpeech) {
        // The transcript goes with the times of its turns, so highlights and clips land on the
        // moment they name.
        meeting->setTranscript(transcript.text);
        meeting->setTranscriptSegments(TranscriptFormat::segmentsOf(transcript.turns));
        meeting->setUpdatedAt(Dates::now());
        // Written on the writer thread too, as the recording's audio was.
        auto saving = saveOnWriter(meeting);
        if (const std::optional<QString> error = co_await std::move(saving)) {
            setRecordingError(id, QStringLiteral("The transcript couldn't be saved: ") + *error);
            m_unsavedTranscripts.insert(id, contextOf(*meeting));
        }
    } else
        Log::writeLine(QStringLiteral("🎙️ No speech was detected in the recording"));
    setAwaitingTranscript(id, false);
    updateFinalizeStatus(QStringLiteral("Saving transcript…"), id);
    if (heardSpeech)
        co_await runAutomaticAnalysis(meeting);
}

QCoro::Task<TimedTranscript> MeetingRecordingController::transcribeChannels(DiarizationModel mode, std::optional<QString> micURL,
                                                                   std::optional<QString> systemURL)
{
    VoxwellService& voxwell = VoxwellService::shared();
    if (DiarizationModels::usesRemoteSortformer(mode) && DiarizationModels::sortformerConfig(mode)) {
        std::optional<std::vector<float>> embedding;
        if (mode == DiarizationModel::channelPlusSortformerVoiceProfileExperimental)
            embedding = UserVoiceProfile::shared().enrolledEmbedding();
        co_return co_await voxwell.transcribeChannelsWithRemoteDiarization(micURL, systemURL, embedding);
    }
    co_return co_await voxwell.transcribeChannels(micURL, systemURL);
}

// MARK: - Analysis

QCoro::Task<void> MeetingRecordingController::runAutomaticAnalysis(std::shared_ptr<Meeting> meeting)
{
    if (!UserDefaults::standard().boolValue(QStringLiteral("analysisAutoAnalyzeRecordings")))
        co_return;
    if (Text::isBlank(meeting->transcript()) || meeting->isProcessed() || !MLXService::shared().hasAvailableModel())
        co_return;
    if (isAnalyzing(meeting->id()))
        co_return;
    co_await runAnalysis(meeting, QStringLiteral("Analyzing meeting…"),
                         QStringLiteral("Transcript saved, but automatic analysis failed: "), true);
}

MeetingRecordingController::AnalysisStart MeetingRecordingController::startReanalysis(std::shared_ptr<Meeting> meeting)
{
    if (!meeting || meeting->transcript().isEmpty())
        return AnalysisStart::noTranscript;
    if (!MLXService::shared().hasAvailableModel())
        return AnalysisStart::noModel;
    if (isAnalyzing(meeting->id()))
        return AnalysisStart::alreadyRunning;
    runAnalysis(meeting, QStringLiteral("Starting..."), QStringLiteral("Analysis failed: "), false);
    return AnalysisStart::started;
}

void MeetingRecordingController::setAwaitingTranscript(const QUuid& meetingID, bool awaiting)
{
    const bool changed = awaiting ? !m_awaitingTranscript.contains(meetingID) : m_awaitingTranscript.contains(meetingID);
    if (!changed)
        return;
    if (awaiting) {
        m_awaitingTranscript.insert(meetingID);
    } else {
        m_awaitingTranscript.remove(meetingID);
        // The transcription is over. Audio that waits for its save keeps its journal until then,
        // and that save stores the transcript too; a transcript that could not be saved keeps
        // the journals and files until a save of its context succeeds.
        const auto unsaved = m_unsavedTranscripts.find(meetingID);
        DataContext* const unsavedIn = unsaved != m_unsavedTranscripts.end() ? *unsaved : nullptr;
        const bool keep = unsaved != m_unsavedTranscripts.end();
        if (keep)
            m_unsavedTranscripts.erase(unsaved);
        for (const RecordingFiles::Journal& journal : m_journalsUntilTranscribed.values(meetingID)) {
            const auto waiting = m_awaitingSave.find(journal.recordingID);
            if (waiting != m_awaitingSave.end())
                waiting->isTranscribed = true;
            else if (keep)
                finishAfterSave(AwaitingSave{journal, meetingID, QString(), unsavedIn, true, false});
            else
                RecordingFiles::finish(journal);
        }
        m_journalsUntilTranscribed.remove(meetingID);
        if (!keep) {
            for (const RecordingFiles::Journal& journal : m_filesUntilTranscribed.values(meetingID))
                removeChannelFiles(journal);
        }
        m_filesUntilTranscribed.remove(meetingID);
    }
    emit awaitingTranscriptChanged(meetingID);
}

QCoro::Task<void> MeetingRecordingController::runAnalysis(std::shared_ptr<Meeting> meeting, QString firstStatus,
                                                         QString failurePrefix, bool reportsFinalizeStatus)
{
    const QUuid id = meeting->id();
    if (reportsFinalizeStatus)
        updateFinalizeStatus(firstStatus, id);
    setAnalysis(id, firstStatus);
    MeetingService& service = MeetingService::shared();
    // Both the automatic analysis and a re-analysis hand over the meeting's own context, so the
    // service saves, indexes and extracts commitments where the meeting lives.
    if (DataContext* context = contextOf(*meeting))
        service.setModelContext(context);
    QPointer<MeetingRecordingController> self(this);
    const auto progress = [self, id, reportsFinalizeStatus](const QString& status, double) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, id, status, reportsFinalizeStatus] {
                if (!self || !self->isAnalyzing(id))
                    return;
                self->setAnalysis(id, status);
                if (reportsFinalizeStatus)
                    self->updateFinalizeStatus(status, id);
            },
            Qt::QueuedConnection);
    };
    QString failure;
    try {
        co_await service.extractMeetingData(meeting, progress);
    } catch (const std::exception& error) {
        failure = errorDescription(error);
        if (failure.isEmpty())
            failure = QStringLiteral("unknown error");
    }
    if (failure.isEmpty()) {
        // Not a recording's failure: the analysis stays in the meeting, the context tries again
        // until the store takes it, and the meeting's screen says so meanwhile. The analysis of a
        // whole backlog is still being written on the store's writer thread (megabytes): this
        // save follows that write there, and the window waits for neither.
        if (DataContext* context = contextOf(*meeting)) {
            auto saving = savedInBackground(*context);
            const QString error = co_await std::move(saving);
            if (!self)
                co_return;
            if (!error.isEmpty())
                Log::writeLine(QStringLiteral("⚠️ The analysis of '%1' couldn't be saved yet: %2").arg(meeting->title(), error));
        }
    } else {
        Log::writeLine((reportsFinalizeStatus ? QStringLiteral("⚠️ Auto-analysis failed: ") : QStringLiteral("Reanalysis failed: "))
                       + failure);
        setRecordingError(id, failurePrefix + failure);
    }
    setAnalysis(id, std::nullopt);
}

void MeetingRecordingController::setAnalysis(const QUuid& meetingID, const std::optional<QString>& status)
{
    if (status) {
        if (m_analyses.contains(meetingID) && m_analyses.value(meetingID) == *status)
            return;
        m_analyses.insert(meetingID, *status);
    } else if (!m_analyses.remove(meetingID)) {
        return;
    }
    emit analysisStateChanged(meetingID);
}

// MARK: - Quitting

bool MeetingRecordingController::hasRecordingToKeep() const
{
    return m_isStoring || MacAudioCaptureService::shared().isCapturing();
}

void MeetingRecordingController::setStoring(bool storing)
{
    const bool before = hasRecordingToKeep();
    m_isStoring = storing;
    if (!storing) {
        const auto waiting = std::exchange(m_waitingForStore, {});
        for (const auto& done : waiting)
            done();
    }
    if (before != hasRecordingToKeep())
        emit hasRecordingToKeepChanged();
}

void MeetingRecordingController::stopKeepingRecording(std::function<void()> done)
{
    if (m_isStoring) {
        m_waitingForStore.append(std::move(done));
        return;
    }
    if (!MacAudioCaptureService::shared().isCapturing()) {
        done();
        return;
    }
    keepRecordingThenFinish(std::move(done));
}

QCoro::Task<void> MeetingRecordingController::keepRecordingThenFinish(std::function<void()> done)
{
    MacAudioCaptureService& capture = MacAudioCaptureService::shared();
    const std::optional<QUuid> id = capture.activeMeetingID();
    std::shared_ptr<Meeting> meeting = id ? findMeeting(*id) : nullptr;
    if (!meeting) {
        // No meeting to hold the recording: its channel files are all there is, and they stay.
        setStoring(true);
        const auto result = co_await capture.stopCapture();
        capture.keepTemporaryRecordingFiles();
        if (result && (result->micURL || result->systemURL))
            Log::writeLine(QStringLiteral("⚠️ The recording belongs to no meeting; its audio files are kept at ")
                           + QStringList{result->micURL.value_or(QString()), result->systemURL.value_or(QString())}.join(u' '));
        setStoring(false);
        done();
        co_return;
    }
    const auto stored = co_await stopAndStore(meeting);
    // Not transcribed before the process ends: the journal and the channel files stay, and the
    // next start transcribes the recording.
    if (stored && stored->journal) {
        for (auto entry = m_journalsUntilTranscribed.find(meeting->id());
             entry != m_journalsUntilTranscribed.end() && entry.key() == meeting->id();)
            entry = entry->recordingID == stored->journal->recordingID ? m_journalsUntilTranscribed.erase(entry) : std::next(entry);
    }
    capture.keepTemporaryRecordingFiles();
    m_recording.remove(meeting->id());
    updateMeetingInUse(meeting->id());
    capture.resetSession(meeting->id());
    done();
}

// MARK: - Recordings cut off

void MeetingRecordingController::setNotice(const QString& text)
{
    if (text == m_notice)
        return;
    m_notice = text;
    if (!text.isEmpty())
        Log::writeLine(QStringLiteral("📣 Recording notice: ") + text);
    emit noticeChanged();
}

void MeetingRecordingController::handleWriteFailure(const QString& reason)
{
    // Called once per recording, at its first failed write: the recording stops at once, and
    // what its files hold up to there is stored with the meeting.
    MacAudioCaptureService& capture = MacAudioCaptureService::shared();
    if (!capture.isCapturing())
        return;
    const std::optional<QUuid> id = capture.activeMeetingID();
    std::shared_ptr<Meeting> meeting = id ? findMeeting(*id) : nullptr;
    setNotice(reason + QStringLiteral(", so ") + recordingOf(meeting ? meeting->title() : QString())
              + QStringLiteral(" stopped. What was recorded until then is kept with the meeting."));
    if (meeting) {
        stopRecording(meeting);
        return;
    }
    // No meeting to hold it: the files and their journal stay for the next start.
    keepRecordingThenFinish([] {});
}

void MeetingRecordingController::finishAfterSave(const RecordingFiles::Journal& journal, const Meeting& meeting,
                                                 DataContext* context)
{
    finishAfterSave(AwaitingSave{journal, meeting.id(), meeting.title(), context});
}

void MeetingRecordingController::finishAfterSave(AwaitingSave entry)
{
    DataContext* const context = entry.context;
    if (!context)
        return;
    m_awaitingSave.insert(entry.journal.recordingID, std::move(entry));
    if (m_watchedContexts.contains(context))
        return;
    m_watchedContexts.insert(context);
    connect(context, &DataContext::didSave, this, [this, context] { finishSavedRecordings(context); });
    connect(context, &QObject::destroyed, this, [this, context] {
        m_watchedContexts.remove(context);
        for (auto entry = m_awaitingSave.begin(); entry != m_awaitingSave.end();)
            entry = entry->context == context ? m_awaitingSave.erase(entry) : std::next(entry);
    });
}

void MeetingRecordingController::finishSavedRecordings(DataContext* context)
{
    // A save writes every pending change at once: with no meeting left unsaved, the audio of
    // these recordings is in the store.
    if (context->hasChanges(Meeting::schema()))
        return;
    QStringList titles;
    for (auto entry = m_awaitingSave.begin(); entry != m_awaitingSave.end();) {
        if (entry->context != context) {
            ++entry;
            continue;
        }
        RecordingFiles::Journal journal = entry->journal;
        journal.meetingID = entry->meetingID;
        if (entry->isTranscribed) {
            RecordingFiles::finish(journal);
            removeChannelFiles(journal);
        } else if (isTranscribing(journal.recordingID)) {
            // Saved while it is transcribed from these files: both go once that is over.
            noteAudioStored(journal);
            m_filesUntilTranscribed.insert(entry->meetingID, journal);
        } else {
            // Never transcribed: the next pass transcribes it.
            noteAudioStored(journal);
            updateRetryTimer(true);
        }
        if (entry->announces)
            titles.append(entry->meetingTitle);
        entry = m_awaitingSave.erase(entry);
    }
    if (titles.size() == 1)
        setNotice(capitalized(recordingOf(titles.first())) + QStringLiteral(" is now saved with the meeting."));
    else if (titles.size() > 1)
        setNotice(QStringLiteral("%1 recordings are now saved with their meetings.").arg(titles.size()));
}

bool MeetingRecordingController::isWaitingForRoom() const
{
    return m_retryTimer && m_retryTimer->isActive();
}

void MeetingRecordingController::updateRetryTimer(bool waiting)
{
    if (!waiting) {
        if (m_retryTimer)
            m_retryTimer->stop();
        return;
    }
    if (!m_retryTimer) {
        m_retryTimer = new QTimer(this);
        m_retryTimer->setInterval(retryIntervalMs);
        connect(m_retryTimer, &QTimer::timeout, this, [this] { storeUnfinishedRecordings(Occasion::retry); });
    }
    if (!m_retryTimer->isActive())
        m_retryTimer->start();
}

QCoro::Task<void> MeetingRecordingController::storeUnfinishedRecordings(Occasion occasion)
{
    if (m_isStoringUnfinished)
        co_return;
    m_isStoringUnfinished = true;
    const QString folder = RecordingFiles::folder();
    const QList<RecordingFiles::Journal> journals = RecordingFiles::unfinished(folder);
    if (occasion == Occasion::launch) {
        // Files no journal names belong to recordings already stored; no other process runs.
        const QStringList leftovers = RecordingFiles::leftovers(folder);
        for (const QString& path : leftovers)
            TemporaryFiles::removeSoon(path);
        if (!leftovers.isEmpty())
            Log::writeLine(QStringLiteral("🧹 Recordings: removed %1 file(s) of recordings already stored").arg(leftovers.size()));
    }
    const MacAudioCaptureService& capture = MacAudioCaptureService::shared();
    struct Stored {
        std::shared_ptr<Meeting> meeting;
        RecordingFiles::Journal journal;
        double seconds = 0;
    };
    QList<Stored> stored;
    // Stored before, never transcribed to the end.
    QList<Stored> untranscribed;
    QStringList waiting;
    for (RecordingFiles::Journal journal : journals) {
        const bool isRunning = (capture.isCapturing() || capture.isStarting()) && capture.recordingJournal()
                               && capture.recordingJournal()->recordingID == journal.recordingID;
        if (isRunning || m_inFlight.contains(journal.recordingID) || m_awaitingSave.contains(journal.recordingID)
            || isTranscribing(journal.recordingID))
            continue;
        // Nothing writes these files any more: they count all they hold, not only what their
        // headers said at their last update.
        RecordingFiles::recoverChannelFiles(journal);
        if (journal.audioStored) {
            std::shared_ptr<Meeting> meeting = journal.meetingID ? findMeeting(*journal.meetingID) : nullptr;
            if (!meeting) {
                Log::writeLine(QStringLiteral("🧹 Recordings: the meeting of %1 is gone; its files go").arg(journal.path));
                RecordingFiles::remove(journal);
                continue;
            }
            Log::writeLine(QStringLiteral("🎙️ Recordings: “%1” was never transcribed to the end; it is transcribed now").arg(meeting->title()));
            untranscribed.append(Stored{meeting, journal, 0});
            m_journalsUntilTranscribed.insert(meeting->id(), journal);
            continue;
        }
        const double seconds = RecordingFiles::capturedSeconds(journal);
        if (seconds <= 0) {
            Log::writeLine(QStringLiteral("🧹 Recordings: %1 holds no audio and goes").arg(journal.path));
            RecordingFiles::remove(journal);
            continue;
        }
        std::shared_ptr<Meeting> meeting = journal.meetingID ? findMeeting(*journal.meetingID) : nullptr;
        const QString title = meeting ? meeting->title() : QStringLiteral("Recovered recording");
        if (!hasRoomToStore(folder, seconds)) {
            waiting.append(title);
            continue;
        }
        m_inFlight.insert(journal.recordingID);
        const QString micPath = journal.micPath;
        const QString systemPath = journal.systemPath;
        const auto merge = [micPath, systemPath] { return PostCaptureProcessing::mergedAudioData(micPath, systemPath); };
        const std::optional<QByteArray> data = co_await runOffMainThread(merge);
        m_inFlight.remove(journal.recordingID);
        if (!data) {
            waiting.append(title);
            continue;
        }
        // The meeting may have gone while the files were merged.
        if (journal.meetingID && !meeting)
            meeting = findMeeting(*journal.meetingID);
        if (!meeting) {
            // Its meeting is gone: a meeting of its own holds it, so nothing of it is lost.
            meeting = Meeting::create(QUuid::createUuid(), title, journal.startedAt, std::nullopt, MeetingStatus::completed, {},
                                      {}, {});
            DataController::shared().mainContext().insert(meeting);
        }
        meeting->attachAudio(*data, seconds, QStringLiteral("m4a"));
        meeting->setStatusRaw(rawValue(MeetingStatus::completed));
        meeting->setUpdatedAt(Dates::now());
        if (const auto error = save(*meeting)) {
            Log::writeLine(QStringLiteral("⚠️ Recordings: the recovered audio of “%1” could not be saved yet: %2").arg(title, *error));
            finishAfterSave(journal, *meeting, contextOf(*meeting));
            waiting.append(title);
            continue;
        }
        // The journal stays until the transcription is over, naming the meeting that holds the audio.
        journal.meetingID = meeting->id();
        noteAudioStored(journal);
        m_journalsUntilTranscribed.insert(meeting->id(), journal);
        Log::writeLine(QStringLiteral("💾 Recordings: stored %1 s of a cut-off recording with “%2”").arg(seconds, 0, 'f', 1).arg(title));
        stored.append(Stored{meeting, journal, seconds});
    }
    m_isStoringUnfinished = false;

    if (occasion == Occasion::launch && !stored.isEmpty()) {
        if (stored.size() == 1)
            setNotice(capitalized(recordingOf(stored.first().meeting->title()))
                      + QStringLiteral(" was cut off when Tanvo last ended: what it captured (%1) is now saved with the meeting.")
                            .arg(clockText(stored.first().seconds)));
        else
            setNotice(QStringLiteral("%1 recordings were cut off when Tanvo last ended: what they captured is now saved with "
                                     "their meetings.")
                          .arg(stored.size()));
    } else if (!stored.isEmpty()) {
        setNotice(capitalized(recordingOf(stored.first().meeting->title())) + QStringLiteral(" is now saved with the meeting."));
    } else if (occasion == Occasion::launch && !waiting.isEmpty()) {
        setNotice(capitalized(recordingOf(waiting.first()))
                  + QStringLiteral(" was cut off when Tanvo last ended. Its audio is kept and goes into the meeting as soon as "
                                   "there is room on the disk."));
    } else if (occasion == Occasion::launch && untranscribed.size() == 1) {
        setNotice(capitalized(recordingOf(untranscribed.first().meeting->title()))
                  + QStringLiteral(" was not transcribed before Tanvo last ended: it is transcribed now."));
    } else if (occasion == Occasion::launch && untranscribed.size() > 1) {
        setNotice(QStringLiteral("%1 recordings were not transcribed before Tanvo last ended: they are transcribed now.")
                      .arg(untranscribed.size()));
    }
    updateRetryTimer(!waiting.isEmpty());

    // Transcribed as after a stop, one at a time; the journal and the channel files go once that
    // is over.
    const QList<Stored> toTranscribe = untranscribed + stored;
    for (const Stored& recording : toTranscribe) {
        const std::shared_ptr<Meeting> meeting = recording.meeting;
        const QUuid id = meeting->id();
        m_recording.insert(id);
        updateMeetingInUse(id);
        m_filesUntilTranscribed.insert(id, recording.journal);
        setAwaitingTranscript(id, true);
        const std::optional<QString> micURL = recording.journal.micPath;
        const std::optional<QString> systemURL = recording.journal.systemPath;
        co_await runAfterRecordingPipeline(meeting, micURL, systemURL);
        setAwaitingTranscript(id, false);
        m_recording.remove(id);
        updateMeetingInUse(id);
    }
}

bool MeetingRecordingController::isTranscribing(const QString& recordingID) const
{
    for (const RecordingFiles::Journal& journal : m_journalsUntilTranscribed)
        if (journal.recordingID == recordingID)
            return true;
    return false;
}

// MARK: - Per-meeting state

std::optional<QString> MeetingRecordingController::recordingError(const QUuid& meetingID) const
{
    const auto found = m_errors.constFind(meetingID);
    if (found == m_errors.constEnd())
        return std::nullopt;
    return *found;
}

void MeetingRecordingController::setRecordingError(const QUuid& meetingID, const std::optional<QString>& text)
{
    if (recordingError(meetingID) == text)
        return;
    if (text)
        m_errors.insert(meetingID, *text);
    else
        m_errors.remove(meetingID);
    emit recordingErrorChanged(meetingID);
}

void MeetingRecordingController::attachView(const QUuid& meetingID)
{
    ++m_viewCounts[meetingID];
    updateMeetingInUse(meetingID);
}

void MeetingRecordingController::detachView(const QUuid& meetingID)
{
    auto found = m_viewCounts.find(meetingID);
    if (found == m_viewCounts.end())
        return;
    if (--*found <= 0)
        m_viewCounts.erase(found);
    updateMeetingInUse(meetingID);
}

void MeetingRecordingController::updateMeetingInUse(const QUuid& meetingID)
{
    CalendarService::setMeetingInUse(meetingID, m_viewCounts.contains(meetingID) || m_recording.contains(meetingID));
}

void MeetingRecordingController::handleStopRequest(const QVariantMap& userInfo)
{
    // The detail view of the meeting answers the request itself; without one it is done here,
    // so a recording can always be stopped from the tray or the sidebar.
    const QVariant value = userInfo.value(QString::fromLatin1(Names::meetingIDKey));
    if (value.typeId() != QMetaType::QString)
        return;
    const auto id = uuidFromText(value.toString());
    if (!id || uuidText(*id) != value.toString() || m_viewCounts.contains(*id))
        return;
    const MacAudioCaptureService& capture = MacAudioCaptureService::shared();
    if (!capture.isCapturing() || capture.activeMeetingID() != *id)
        return;
    if (auto meeting = findMeeting(*id))
        stopRecording(meeting);
}

}  // namespace tanvo
