#pragma once

// The recording of a meeting from its detail view, and everything that runs after it, kept in
// one object that outlives the views: a recording goes on when its view closes, the work after a
// stop (storing the audio, offline transcription, automatic analysis) finishes without a view,
// and quitting stops and keeps a running recording. The detail views start, stop and analyse
// through it and show the per-meeting state it keeps: the recording error and the whole-meeting
// analysis with its status line.
//
// A recording is stored with its meeting even when the process did not live to its stop or the
// disk was full: its channel files and journal stay in the recordings folder (RecordingFiles)
// until the meeting holds its audio in the store and its offline transcription is over, the next
// start stores what it finds there and transcribes what was never transcribed, and while there
// is no room the work is tried again. A meeting is never marked completed without the audio it
// recorded. What happened is said in one line, the notice.
//
// Main thread only. It reaches the application's services through their shared instances at
// the time of each call (the capture, speech, model, analysis and co-pilot services, the
// settings, the command centre), and saves a meeting in the data context the meeting lives in.

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include "audio/RecordingFiles.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace tanvo {

class DataContext;
class Meeting;
struct TimedTranscript;
enum class DiarizationModel;

class MeetingRecordingController : public QObject {
    Q_OBJECT

public:
    enum class StartMode {
        // The meeting keeps everything it has until the new audio is stored.
        record,
        // Once capture runs, the meeting's recording, transcripts and analysis results are
        // cleared (risks, highlights, drafts and the rest stay); a failed start changes nothing.
        reRecord,
    };

    explicit MeetingRecordingController(QObject* parent = nullptr);
    ~MeetingRecordingController() override;
    static MeetingRecordingController& shared();

    // --- Recording -----------------------------------------------------------------------

    // Makes the meeting the capture service's active meeting and starts capture ("en-US").
    // Gives the failure's text when capture did not start (the active meeting is then cleared),
    // nothing otherwise. Refused without a text while any capture runs or starts. Once capture
    // runs: the re-record clearing, the automatic end at the scheduled end (when
    // "macAutoEndMeetingsAtScheduledEnd" is on), the co-pilot follows the meeting, the co-pilot
    // window is asked for, and a downloaded model loads in the background.
    QCoro::Task<std::optional<QString>> startRecording(std::shared_ptr<Meeting> meeting, StartMode mode);

    // Stops capture and stores the recording on the meeting (audio, live and final transcript,
    // status "completed"), turns the co-pilot's marks into highlights, then transcribes the
    // recording offline with the "diarizationModel" mode and, when enabled, analyses it; the
    // progress goes to the capture service's finalize status. Failures go to recordingError.
    QCoro::Task<void> stopRecording(std::shared_ptr<Meeting> meeting);

    // Before the process ends: a running recording is stopped and stored on its meeting without
    // the offline work, which the next start does; a recording being stored is waited for. Then
    // `done` runs (at once when there is nothing to keep).
    void stopKeepingRecording(std::function<void()> done);
    // A recording is running or its audio is still being stored.
    bool hasRecordingToKeep() const;
    // From the stop of the meeting's recording until its offline transcript is stored (or the
    // transcription failed or found nothing): the time the transcript tab shows the processing.
    bool isAwaitingTranscript(const QUuid& meetingID) const { return m_awaitingTranscript.contains(meetingID); }

    // --- Recordings cut off ----------------------------------------------------------------

    enum class Occasion {
        // At start (with the data lock held): what a stored recording left in the folder goes too.
        launch,
        // While recordings wait for room.
        retry,
    };
    // Stores the audio of every recording whose journal is still in the recordings folder (cut
    // off by a killed process, or not stored for want of room) with its meeting (a new meeting
    // "Recovered recording" when that one is gone), all that its channel files hold, marks it
    // completed, and runs the offline transcription and analysis as after a stop; a recording
    // already stored whose transcription never finished is transcribed now. The journal and the
    // channel files go once the transcription is over. A recording that finds no room yet is
    // tried again every retryIntervalMs. The notice says what was stored or is transcribed.
    QCoro::Task<void> storeUnfinishedRecordings(Occasion occasion);
    static constexpr int retryIntervalMs = 5000;
    bool isWaitingForRoom() const;

    // One line for the main window about the last recording that did not end as recordings do
    // (cut off, stopped by a full disk, stored once there was room); empty when there is none.
    const QString& notice() const { return m_notice; }
    void dismissNotice() { setNotice(QString()); }

    // --- Whole-meeting analysis ------------------------------------------------------------

    // What a request to analyse a meeting came to.
    enum class AnalysisStart { started, noTranscript, noModel, alreadyRunning };
    // Re-analyses the meeting (only when it has a transcript and a model is available); the
    // analysis gets the meeting's data context. Its failure goes to recordingError.
    AnalysisStart startReanalysis(std::shared_ptr<Meeting> meeting);
    bool isAnalyzing(const QUuid& meetingID) const { return m_analyses.contains(meetingID); }
    QString analysisStatus(const QUuid& meetingID) const { return m_analyses.value(meetingID); }

    // --- Per-meeting state shown by the views ----------------------------------------------

    // The last recording, transcription, analysis or speaker-identification failure of the
    // meeting not yet dismissed.
    std::optional<QString> recordingError(const QUuid& meetingID) const;
    void setRecordingError(const QUuid& meetingID, const std::optional<QString>& text);

    // A view shows the meeting (counted). While a meeting is shown or recorded the calendar
    // merge and prune leave it alone, and a stop request for it that reaches no view is carried
    // out here.
    void attachView(const QUuid& meetingID);
    void detachView(const QUuid& meetingID);

    // --- Pieces, for tests ----------------------------------------------------------------------

    // Loads a local model when none is loaded: the catalogue entry named by "selectedModelID"
    // when downloaded, else the first downloaded one; never downloads.
    QCoro::Task<void> autoLoadModelForRecording();
    // Arms the automatic end: at `endTime`, when "macAutoEndMeetingsAtScheduledEnd" is still on
    // and the meeting is still being recorded, macStopActiveMeetingRecording is posted. Nothing
    // is armed for an end that is not ahead.
    void scheduleAutoEnd(const QUuid& meetingID, const QDateTime& endTime);
    // The channel files transcribed apart and woven as "You" and remote speakers, as a channel
    // mode does it: the combo modes split the remote side (the voice-profile mode checks the
    // microphone turns against the enrolled voice), "channel_based" keeps one "Remote".
    static QCoro::Task<TimedTranscript> transcribeChannels(DiarizationModel mode, std::optional<QString> micURL,
                                                   std::optional<QString> systemURL);
    // The data context `meeting` belongs to (nullptr when it is in none).
    static DataContext* contextOf(const Meeting& meeting);

signals:
    void recordingErrorChanged(const QUuid& meetingID);
    void analysisStateChanged(const QUuid& meetingID);
    void hasRecordingToKeepChanged();
    void awaitingTranscriptChanged(const QUuid& meetingID);
    void noticeChanged();

private:
    struct StoredRecording;
    QCoro::Task<std::optional<StoredRecording>> stopAndStore(std::shared_ptr<Meeting> meeting);
    QCoro::Task<void> runAfterRecordingPipeline(std::shared_ptr<Meeting> meeting, std::optional<QString> micURL,
                                                std::optional<QString> systemURL);
    QCoro::Task<void> runAutomaticAnalysis(std::shared_ptr<Meeting> meeting);
    QCoro::Task<void> runAnalysis(std::shared_ptr<Meeting> meeting, QString firstStatus, QString failurePrefix,
                                  bool reportsFinalizeStatus);
    QCoro::Task<void> keepRecordingThenFinish(std::function<void()> done);
    void clearForReRecord(Meeting& meeting);
    void updateFinalizeStatus(const QString& status, const QUuid& meetingID);
    void setAnalysis(const QUuid& meetingID, const std::optional<QString>& status);
    void setAwaitingTranscript(const QUuid& meetingID, bool awaiting);
    void setStoring(bool storing);
    void updateMeetingInUse(const QUuid& meetingID);
    void handleStopRequest(const QVariantMap& userInfo);
    void handleWriteFailure(const QString& reason);
    void setNotice(const QString& text);
    // The recording's audio is in its meeting but not in the store: the next successful save of
    // `context` finishes its journal and removes its channel files (once the meeting's
    // transcription, which reads them, is done).
    void finishAfterSave(const RecordingFiles::Journal& journal, const Meeting& meeting, DataContext* context);
    void finishSavedRecordings(DataContext* context);
    void updateRetryTimer(bool waiting);
    // Saves the meeting's context; the error's text on failure.
    static std::optional<QString> save(const Meeting& meeting);
    // The same, written on the store's writer thread (edits of stored records; a save that also
    // inserts or deletes runs at once), resuming once it ended.
    static QCoro::Task<std::optional<QString>> saveOnWriter(std::shared_ptr<Meeting> meeting);

    QHash<QUuid, QString> m_analyses;
    QHash<QUuid, QString> m_errors;
    QHash<QUuid, int> m_viewCounts;
    QSet<QUuid> m_recording;
    QSet<QUuid> m_awaitingTranscript;
    bool m_isStoring = false;
    QList<std::function<void()>> m_waitingForStore;
    QString m_notice;
    struct AwaitingSave {
        RecordingFiles::Journal journal;
        QUuid meetingID;
        QString meetingTitle;
        DataContext* context = nullptr;
        // Its transcription is over: once saved, nothing more needs the journal.
        bool isTranscribed = false;
        // The saved audio is the news of the notice (not so for a transcript).
        bool announces = true;
    };
    void finishAfterSave(AwaitingSave entry);
    QHash<QString, AwaitingSave> m_awaitingSave;
    // Channel files of stored recordings that their meeting's transcription still reads.
    QMultiHash<QUuid, RecordingFiles::Journal> m_filesUntilTranscribed;
    // Recordings whose transcription runs in this process: their journals end when it is over.
    QMultiHash<QUuid, RecordingFiles::Journal> m_journalsUntilTranscribed;
    // Meetings whose transcript could not be saved, with their data context: their journals
    // stay until a save of that context succeeds, so a process ended before then leaves the
    // transcription to the next start.
    QHash<QUuid, DataContext*> m_unsavedTranscripts;
    bool isTranscribing(const QString& recordingID) const;
    QSet<DataContext*> m_watchedContexts;
    // Recordings being stopped or stored right now; no retry touches them.
    QSet<QString> m_inFlight;
    bool m_isStoringUnfinished = false;
    QTimer* m_retryTimer = nullptr;
};

}  // namespace tanvo
