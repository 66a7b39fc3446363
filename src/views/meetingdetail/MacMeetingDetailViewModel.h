#pragma once

// The meeting detail screen of one meeting: its header, the card of its recording state
// (recording bar, processing card, or playback and speaker identification), the tab bar, the
// transcript tab with its editor, the toolbar and the screen's alerts. The meeting is loaded by
// its identifier from the application's store and edited in place; saves go through the data
// context it lives in.
//
// Recording, stopping and the work after a stop run in the MeetingRecordingController, which
// outlives the screen; the screen shows its per-meeting state (recording error, analysis). The
// capture, speech, playback and model services are the application's shared instances, and the
// screen follows their state.
//
// Tabs and transcript versions are named by their titles ("Transcript", "Full Transcript").
// Properties are grouped under a few change signals, each emitted only when a value of its group
// changed. Main thread only.

#include "views/meetingdetail/ActionItemsTabModel.h"
#include "views/meetingdetail/DetailTabs.h"
#include "views/meetingdetail/DraftsTabModel.h"
#include "views/meetingdetail/FactChecksTabModel.h"
#include "views/meetingdetail/HighlightsTabModel.h"
#include "views/meetingdetail/InsightsTabModel.h"
#include "views/meetingdetail/OverviewTabModel.h"
#include "views/meetingdetail/RisksTabModel.h"
#include "views/meetingdetail/TranscriptTurnsModel.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringListModel>
#include <QUrl>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include <optional>

class QTimer;

namespace tanvo {

class TranscriptPiecesModel;
class DataContext;
class Meeting;

class MacMeetingDetailViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // The meeting's UUID in canonical upper-case text.
    Q_PROPERTY(QString meetingID READ meetingID WRITE setMeetingID NOTIFY meetingIDChanged)

    // --- The meeting (header, toolbar, overview read-outs) -------------------------------
    Q_PROPERTY(bool hasMeeting READ hasMeeting NOTIFY meetingChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY meetingChanged)
    // The title as the title field shows it while it has no focus: the title itself, or its start
    // (`Text::displayTitle`) when it is too long to lay out cheaply. The focused field edits
    // `title`, whole: the shortened start is never written back.
    Q_PROPERTY(QString editableTitle READ editableTitle NOTIFY meetingChanged)
    Q_PROPERTY(QString dateText READ dateText NOTIFY meetingChanged)
    Q_PROPERTY(bool isImportedRecording READ isImportedRecording NOTIFY meetingChanged)
    // Empty when the meeting has no stored duration above 0.
    Q_PROPERTY(QString durationText READ durationText NOTIFY meetingChanged)
    // The participants joined by ", " (no more than one line of the header can show).
    Q_PROPERTY(QString participantsText READ participantsText NOTIFY meetingChanged)
    Q_PROPERTY(QString clientName READ clientName NOTIFY meetingChanged)
    Q_PROPERTY(QString projectName READ projectName NOTIFY meetingChanged)
    // The clients to file the meeting under: maps of "id" and "name", by name.
    Q_PROPERTY(QVariantList clientChoices READ clientChoices NOTIFY choicesChanged)
    Q_PROPERTY(bool hasAudio READ hasAudio NOTIFY meetingChanged)
    Q_PROPERTY(bool isFavorite READ isFavorite NOTIFY meetingChanged)
    Q_PROPERTY(bool isProcessed READ isProcessed NOTIFY meetingChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY meetingChanged)
    Q_PROPERTY(QStringList actionItemTexts READ actionItemTexts NOTIFY meetingChanged)
    Q_PROPERTY(QString smartPrepUserContext READ smartPrepUserContext WRITE setSmartPrepUserContext NOTIFY meetingChanged)

    // --- Date editor -----------------------------------------------------------------------
    Q_PROPERTY(bool showMeetingDateEditor READ showMeetingDateEditor WRITE setShowMeetingDateEditor NOTIFY dateEditorChanged)
    Q_PROPERTY(QDateTime meetingDateDraft READ meetingDateDraft WRITE setMeetingDateDraft NOTIFY dateEditorChanged)

    // --- Recording state -------------------------------------------------------------------
    Q_PROPERTY(bool isRecordingThisMeeting READ isRecordingThisMeeting NOTIFY recordingStateChanged)
    Q_PROPERTY(bool isFinalizingThisMeeting READ isFinalizingThisMeeting NOTIFY recordingStateChanged)
    Q_PROPERTY(bool isPreparingLiveTranscriptionForThisMeeting READ isPreparingLiveTranscriptionForThisMeeting NOTIFY recordingStateChanged)
    Q_PROPERTY(bool isAwaitingFirstRecording READ isAwaitingFirstRecording NOTIFY recordingStateChanged)
    // Any meeting is being captured.
    Q_PROPERTY(bool isCapturing READ isCapturing NOTIFY recordingStateChanged)
    Q_PROPERTY(bool isPaused READ isPaused NOTIFY recordingStateChanged)
    Q_PROPERTY(bool isMicActive READ isMicActive NOTIFY recordingStateChanged)
    // The recording bar's microphone notice (empty text: none); the first one is a warning.
    Q_PROPERTY(QString micNoticeText READ micNoticeText NOTIFY recordingStateChanged)
    Q_PROPERTY(QString micNoticeIcon READ micNoticeIcon NOTIFY recordingStateChanged)
    Q_PROPERTY(bool micNoticeIsWarning READ micNoticeIsWarning NOTIFY recordingStateChanged)
    Q_PROPERTY(bool showSystemAudioNotice READ showSystemAudioNotice NOTIFY recordingStateChanged)
    Q_PROPERTY(QString systemAudioNoticeText READ systemAudioNoticeText NOTIFY recordingStateChanged)
    Q_PROPERTY(bool showUseLegacyButton READ showUseLegacyButton NOTIFY recordingStateChanged)
    // The processing card's status line and the overview's processing line.
    Q_PROPERTY(QString processingStatusText READ processingStatusText NOTIFY recordingStateChanged)
    Q_PROPERTY(QString processingStateText READ processingStateText NOTIFY recordingStateChanged)
    // "record", "reRecord" or empty (no record item in the toolbar).
    Q_PROPERTY(QString recordItem READ recordItem NOTIFY recordingStateChanged)
    Q_PROPERTY(QString liveTranscriptForThisMeeting READ liveTranscriptForThisMeeting NOTIFY recordingStateChanged)
    Q_PROPERTY(QString liveTranscriptPlaceholder READ liveTranscriptPlaceholder NOTIFY recordingStateChanged)
    // Which recording-state card shows: "recording", "processing", "playback" or empty.
    Q_PROPERTY(QString recordingCard READ recordingCard NOTIFY recordingStateChanged)

    // --- Recording levels (refreshed apart: they change many times a second) -----------------
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY levelsChanged)
    Q_PROPERTY(QVariantList micBarHeights READ micBarHeights NOTIFY levelsChanged)

    // --- Tabs ---------------------------------------------------------------------------------
    Q_PROPERTY(QStringList availableTabs READ availableTabs NOTIFY tabsChanged)
    Q_PROPERTY(QString selectedTab READ selectedTab NOTIFY tabsChanged)

    // --- Transcript tab -----------------------------------------------------------------------
    // "live", "transcribing" (from the stop until the offline transcript is stored), "noSpeech"
    // (a recording whose transcription heard nothing), "empty" or "full".
    Q_PROPERTY(QString transcriptState READ transcriptState NOTIFY transcriptChanged)
    Q_PROPERTY(QString selectedTranscriptVersion READ selectedTranscriptVersion NOTIFY transcriptChanged)
    // Empty while no "Copied" confirmation shows.
    Q_PROPERTY(QString copiedTranscriptVersion READ copiedTranscriptVersion NOTIFY transcriptChanged)
    Q_PROPERTY(bool isEditingFullTranscript READ isEditingFullTranscript NOTIFY transcriptChanged)
    // A long transcript is read into turns ("Edit Full") or its edited turns are written back
    // (Save) on a worker: until that is done, Edit Full, Save and Cancel wait.
    Q_PROPERTY(bool isTranscriptBusy READ isTranscriptBusy NOTIFY transcriptChanged)
    Q_PROPERTY(QStringList availableTranscriptVersions READ availableTranscriptVersions NOTIFY transcriptChanged)
    Q_PROPERTY(bool hasFullTranscript READ hasFullTranscript NOTIFY transcriptChanged)
    Q_PROPERTY(bool hasStoredTranscript READ hasStoredTranscript NOTIFY transcriptChanged)
    Q_PROPERTY(QString trimmedLiveTranscript READ trimmedLiveTranscript NOTIFY transcriptChanged)
    // The stored transcript with the user's speaker names.
    Q_PROPERTY(QString transcriptWithSpeakerNames READ transcriptWithSpeakerNames NOTIFY transcriptChanged)
    // The text under the full transcript card's header (empty: nothing).
    Q_PROPERTY(QString transcriptBody READ transcriptBody NOTIFY transcriptChanged)
    Q_PROPERTY(bool canCopyFullTranscript READ canCopyFullTranscript NOTIFY transcriptChanged)
    Q_PROPERTY(bool canCopyLiveTranscript READ canCopyLiveTranscript NOTIFY transcriptChanged)
    Q_PROPERTY(QString transcribeStageText READ transcribeStageText NOTIFY transcriptChanged)
    Q_PROPERTY(bool showASRDownload READ showASRDownload NOTIFY transcriptChanged)
    Q_PROPERTY(double asrDownloadProgress READ asrDownloadProgress NOTIFY transcriptChanged)
    Q_PROPERTY(QString asrDownloadText READ asrDownloadText NOTIFY transcriptChanged)
    // Under the transcribing card's stage: that the built-in recognizer does the work (empty
    // while Parakeet serves or its download runs).
    Q_PROPERTY(QString recognizerNote READ recognizerNote NOTIFY transcriptChanged)
    Q_PROPERTY(tanvo::TranscriptTurnsModel* turns READ turns CONSTANT)
    // `transcriptBody` a block (a speaker's turn) at a time, for a list that lays out only the
    // turns in view: rows of "rowId", "markdown" (the block's light Markdown) and
    // "continuesBlock" (the row is a later piece of a long block: `TranscriptTurns::shownPieces`).
    Q_PROPERTY(QAbstractItemModel* transcriptBlocks READ transcriptBlocks CONSTANT)
    // The names the editor's speaker menu offers (`speakerOptions`), one row each with the role
    // "display": read when a menu opens (`loadSpeakerChoices`), not on every change, since a
    // transcript may name tens of thousands of speakers and only one menu shows at a time.
    Q_PROPERTY(QAbstractItemModel* speakerChoices READ speakerChoices CONSTANT)

    // --- Playback -----------------------------------------------------------------------------
    Q_PROPERTY(bool isPlaybackActive READ isPlaybackActive NOTIFY playbackChanged)
    Q_PROPERTY(QString playbackElapsedText READ playbackElapsedText NOTIFY playbackChanged)
    Q_PROPERTY(QString playbackTotalText READ playbackTotalText NOTIFY playbackChanged)
    // The played share of the stored duration, 0 ... 1.
    Q_PROPERTY(double playbackFraction READ playbackFraction NOTIFY playbackChanged)

    // --- Speaker identification ---------------------------------------------------------------
    Q_PROPERTY(bool isProcessingSpeakers READ isProcessingSpeakers NOTIFY speakersChanged)
    Q_PROPERTY(bool canIdentifySpeakers READ canIdentifySpeakers NOTIFY speakersChanged)
    Q_PROPERTY(bool isSortformerDownloading READ isSortformerDownloading NOTIFY speakersChanged)
    Q_PROPERTY(double sortformerDownloadProgress READ sortformerDownloadProgress NOTIFY speakersChanged)
    Q_PROPERTY(QString sortformerPercentText READ sortformerPercentText NOTIFY speakersChanged)
    Q_PROPERTY(QString diarizationModelRaw READ diarizationModelRaw NOTIFY speakersChanged)
    Q_PROPERTY(QString diarizationModeName READ diarizationModeName NOTIFY speakersChanged)
    // Every mode: maps of "raw", "name" and "description", in the settings picker's order.
    Q_PROPERTY(QVariantList diarizationModes READ diarizationModes NOTIFY speakersChanged)

    // --- Analysis -----------------------------------------------------------------------------
    Q_PROPERTY(bool isReanalyzing READ isReanalyzing NOTIFY analysisChanged)
    Q_PROPERTY(QString reanalyzeStatus READ reanalyzeStatus NOTIFY analysisChanged)
    Q_PROPERTY(bool hasAvailableModel READ hasAvailableModel NOTIFY analysisChanged)
    Q_PROPERTY(bool showAnalysisAvailableCard READ showAnalysisAvailableCard NOTIFY analysisChanged)
    Q_PROPERTY(QString analyzingText READ analyzingText NOTIFY analysisChanged)
    Q_PROPERTY(QString sectionError READ sectionError NOTIFY analysisChanged)
    // The sections (by number, see Section) whose run is in progress, and the status line of each.
    Q_PROPERTY(QVariantList runningSections READ runningSections NOTIFY sectionsChanged)
    Q_PROPERTY(QVariantMap sectionStatuses READ sectionStatuses NOTIFY sectionsChanged)

    // --- The analysis tabs (owned here, so their state lasts while the screen does) ------------
    Q_PROPERTY(tanvo::OverviewTabModel* overviewTab READ overviewTab CONSTANT)
    Q_PROPERTY(tanvo::ActionItemsTabModel* actionItemsTab READ actionItemsTab CONSTANT)
    Q_PROPERTY(tanvo::RisksTabModel* risksTab READ risksTab CONSTANT)
    Q_PROPERTY(tanvo::InsightsTabModel* insightsTab READ insightsTab CONSTANT)
    Q_PROPERTY(tanvo::HighlightsTabModel* highlightsTab READ highlightsTab CONSTANT)
    Q_PROPERTY(tanvo::FactChecksTabModel* factChecksTab READ factChecksTab CONSTANT)
    Q_PROPERTY(tanvo::DraftsTabModel* draftsTab READ draftsTab CONSTANT)

    // --- Alerts and sheets ----------------------------------------------------------------------
    Q_PROPERTY(QString recordingError READ recordingError NOTIFY alertsChanged)
    Q_PROPERTY(bool isRecordingErrorAlertPresented READ isRecordingErrorAlertPresented NOTIFY alertsChanged)
    Q_PROPERTY(QString recordingErrorAlertTitle READ recordingErrorAlertTitle NOTIFY alertsChanged)
    Q_PROPERTY(bool isScreenPermissionError READ isScreenPermissionError NOTIFY alertsChanged)
    Q_PROPERTY(bool showReRecordConfirm READ showReRecordConfirm WRITE setShowReRecordConfirm NOTIFY alertsChanged)
    Q_PROPERTY(bool showChat READ showChat WRITE setShowChat NOTIFY alertsChanged)
    // An alert of the export, e-mail and privacy-settings actions (empty title: none).
    Q_PROPERTY(QString noticeTitle READ noticeTitle NOTIFY noticeChanged)
    Q_PROPERTY(QString noticeText READ noticeText NOTIFY noticeChanged)
    // Changes of the meeting that the store could not take, and why (empty: none).
    Q_PROPERTY(QString saveError READ saveError NOTIFY saveErrorChanged)
    Q_PROPERTY(QString lastExportURL READ lastExportURL NOTIFY exportChanged)
    // Analyze or Reanalyze was asked for with no model that could answer: the alert that says
    // so and offers the model settings.
    Q_PROPERTY(bool showModelNeeded READ showModelNeeded NOTIFY modelNeededChanged)
    Q_PROPERTY(QString modelNeededTitle READ modelNeededTitle CONSTANT)
    Q_PROPERTY(QString modelNeededMessage READ modelNeededMessage CONSTANT)
    Q_PROPERTY(QString openModelSettingsTitle READ openModelSettingsTitle CONSTANT)

public:
    // The analysis sections a run can regenerate, in order (summary, action items, decisions,
    // insights, attendees, risks).
    enum class Section { summary, actionItems, decisions, insights, attendees, risks };
    Q_ENUM(Section)

    explicit MacMeetingDetailViewModel(QObject* parent = nullptr);
    ~MacMeetingDetailViewModel() override;

    QString meetingID() const { return m_meetingIDText; }
    void setMeetingID(const QString& text);
    const std::shared_ptr<Meeting>& meeting() const { return m_meeting; }

    bool hasMeeting() const { return bool(m_meeting); }
    QString title() const;
    void setTitle(const QString& title);
    QString editableTitle() const;
    QString dateText() const;
    bool isImportedRecording() const;
    QString durationText() const;
    QString participantsText() const;
    QString clientName() const;
    QString projectName() const;
    QVariantList clientChoices() const { return m_clientChoices; }
    bool hasAudio() const;
    bool isFavorite() const;
    bool isProcessed() const;
    QString summary() const;
    QStringList actionItemTexts() const;
    QString smartPrepUserContext() const;
    void setSmartPrepUserContext(const QString& text);

    bool showMeetingDateEditor() const { return m_showMeetingDateEditor; }
    void setShowMeetingDateEditor(bool show);
    QDateTime meetingDateDraft() const { return m_meetingDateDraft; }
    void setMeetingDateDraft(const QDateTime& date);

    bool isRecordingThisMeeting() const;
    bool isFinalizingThisMeeting() const;
    bool isPreparingLiveTranscriptionForThisMeeting() const;
    bool isAwaitingFirstRecording() const;
    bool isCapturing() const;
    bool isPaused() const;
    bool isMicActive() const;
    QString micNoticeText() const;
    QString micNoticeIcon() const;
    bool micNoticeIsWarning() const;
    bool showSystemAudioNotice() const;
    QString systemAudioNoticeText() const;
    bool showUseLegacyButton() const;
    QString processingStatusText() const;
    QString processingStateText() const;
    QString recordItem() const;
    QString liveTranscriptForThisMeeting() const;
    QString liveTranscriptPlaceholder() const;
    QString recordingCard() const;

    QString elapsedText() const;
    QVariantList micBarHeights() const;

    QStringList availableTabs() const;
    QString selectedTab() const { return DetailTabs::title(m_selectedTab); }

    QString transcriptState() const;
    QString selectedTranscriptVersion() const { return DetailTabs::title(m_selectedTranscriptVersion); }
    QString copiedTranscriptVersion() const;
    bool isEditingFullTranscript() const { return m_isEditingFullTranscript; }
    bool isTranscriptBusy() const { return m_isTranscriptBusy; }
    // From this many characters of transcript, Edit Full and Save do their work on a worker
    // (about ten milliseconds of it here).
    static constexpr qsizetype transcriptLengthOnWorker = 500'000;
    QStringList availableTranscriptVersions() const;
    bool hasFullTranscript() const;
    bool hasStoredTranscript() const;
    QString trimmedLiveTranscript() const;
    QString transcriptWithSpeakerNames() const;
    QString transcriptBody() const;
    bool canCopyFullTranscript() const;
    bool canCopyLiveTranscript() const;
    QString transcribeStageText() const;
    bool showASRDownload() const;
    double asrDownloadProgress() const;
    QString asrDownloadText() const;
    QString recognizerNote() const;
    TranscriptTurnsModel* turns() const { return m_turns; }
    QAbstractItemModel* transcriptBlocks() const;
    // "You", "Remote", the transcript's diarization labels and the turns' speakers, each once.
    QStringList speakerOptions() const;
    QAbstractItemModel* speakerChoices() const;
    // Fills `speakerChoices` with the names offered now (a speaker menu opens).
    Q_INVOKABLE void loadSpeakerChoices();

    bool isPlaybackActive() const;
    QString playbackElapsedText() const;
    QString playbackTotalText() const;
    double playbackFraction() const;

    bool isProcessingSpeakers() const { return m_isProcessingSpeakers; }
    bool canIdentifySpeakers() const;
    bool isSortformerDownloading() const;
    double sortformerDownloadProgress() const;
    QString sortformerPercentText() const;
    QString diarizationModelRaw() const;
    QString diarizationModeName() const;
    QVariantList diarizationModes() const;

    bool isReanalyzing() const;
    QString reanalyzeStatus() const;
    bool hasAvailableModel() const;
    bool showAnalysisAvailableCard() const;
    QString analyzingText() const;
    QString sectionError() const { return m_sectionError.value_or(QString()); }
    // The section's title in run errors ("Summary", "Action Items", …).
    static QString sectionTitle(Section section);
    // The section error when it is this section's ("Action Items: …"), else empty.
    QString sectionErrorOf(Section section) const;
    QVariantList runningSections() const;
    QVariantMap sectionStatuses() const;

    QString recordingError() const;
    bool isRecordingErrorAlertPresented() const;
    QString recordingErrorAlertTitle() const;
    bool isScreenPermissionError() const;
    bool showReRecordConfirm() const { return m_showReRecordConfirm; }
    void setShowReRecordConfirm(bool show);
    bool showChat() const { return m_showChat; }
    void setShowChat(bool show);
    QString noticeTitle() const { return m_noticeTitle; }
    QString noticeText() const { return m_noticeText; }
    // Shows an alert of an action of this screen or its tabs.
    void showNotice(const QString& title, const QString& text);

    // Each tab's model, up to date when asked for (a tab off screen reads the meeting again then).
    OverviewTabModel* overviewTab() const { return shownTab(m_overviewTab); }
    ActionItemsTabModel* actionItemsTab() const { return shownTab(m_actionItemsTab); }
    RisksTabModel* risksTab() const { return shownTab(m_risksTab); }
    InsightsTabModel* insightsTab() const { return shownTab(m_insightsTab); }
    HighlightsTabModel* highlightsTab() const { return shownTab(m_highlightsTab); }
    FactChecksTabModel* factChecksTab() const { return shownTab(m_factChecksTab); }
    DraftsTabModel* draftsTab() const { return shownTab(m_draftsTab); }
    // The data context the meeting lives in (nullptr without a meeting).
    DataContext* meetingContext() const { return context(); }
    // Saves an edit made through a tab (a failure shows in the error line) and refreshes.
    void saveEditedMeeting();
    // Playback of this screen's player runs and is not paused.
    bool isPlaybackRunning() const;
    QString saveError() const { return m_saveError; }
    QString lastExportURL() const { return m_lastExportURL; }
    bool showModelNeeded() const { return m_showModelNeeded; }
    QString modelNeededTitle() const;
    QString modelNeededMessage() const;
    QString openModelSettingsTitle() const;

    // --- Tabs ---------------------------------------------------------------------------------
    Q_INVOKABLE void selectTab(const QString& title);

    // --- Recording ------------------------------------------------------------------------------
    Q_INVOKABLE void startRecording();
    Q_INVOKABLE void stopRecording();
    Q_INVOKABLE void requestReRecord() { setShowReRecordConfirm(true); }
    Q_INVOKABLE void confirmReRecord();
    Q_INVOKABLE void togglePauseResume();
    Q_INVOKABLE void useLegacyNextTime();
    Q_INVOKABLE void dismissRecordingErrorAlert();
    // "Open Sound Settings": the desktop's sound settings, or a notice saying where they are.
    Q_INVOKABLE void openPrivacySettings();
    // The receivers of macAutoStartCaptureForMeeting and macStopCaptureForMeeting.
    void handleAutoStartCaptureNotification(const QVariantMap& userInfo);
    void handleStopCaptureNotification(const QVariantMap& userInfo);

    // --- Header ---------------------------------------------------------------------------------
    Q_INVOKABLE void openMeetingDateEditor();
    Q_INVOKABLE void cancelMeetingDateEdit() { setShowMeetingDateEditor(false); }
    Q_INVOKABLE void saveMeetingDate();

    // --- Playback and saved audio ---------------------------------------------------------------
    Q_INVOKABLE void togglePlayback();
    // A drag over the scrubber at this share of its width (limited to 0 ... 1).
    Q_INVOKABLE void seekToFraction(double fraction);
    Q_INVOKABLE void revealAudioInFinder();
    Q_INVOKABLE void deleteSavedAudio();
    // Where the revealed copy of the recording goes: "Tanvo-Audio" in this user's private
    // temporary folder, named after the title.
    QString audioExportPath() const;

    // --- Speaker identification -----------------------------------------------------------------
    Q_INVOKABLE void selectDiarizationMode(const QString& raw);
    Q_INVOKABLE void identifySpeakers();

    // --- Transcript -----------------------------------------------------------------------------
    Q_INVOKABLE void selectTranscriptVersion(const QString& title);
    Q_INVOKABLE void beginFullTranscriptEdit();
    Q_INVOKABLE void saveEditedTranscript();
    Q_INVOKABLE void cancelFullTranscriptEdit();
    Q_INVOKABLE void copyTranscript(const QString& versionTitle);

    // --- Toolbar --------------------------------------------------------------------------------
    Q_INVOKABLE void toggleFavorite();
    // Files the meeting under a client by identifier; the empty text for none. (The project
    // picker of the toolbar files it under a project itself.)
    Q_INVOKABLE void assignClient(const QString& clientID);
    Q_INVOKABLE void openCopilotWindow();
    // Analyses the meeting again; with no model that could answer it says so instead
    // (showModelNeeded).
    Q_INVOKABLE void startReanalysis();
    // The model-needed alert's two buttons: the settings window on its AI Models tab, or not now.
    Q_INVOKABLE void openModelSettings();
    Q_INVOKABLE void dismissModelNeeded();
    // 0 action items, 1 summary, 2 full recap.
    Q_INVOKABLE void emailMeeting(int kind);
    Q_INVOKABLE void copyMeetingAsText();
    // 0 Markdown, 1 plain text, 2 PDF: the name the save panel proposes, and the export to the
    // chosen location (records it in lastExportURL).
    Q_INVOKABLE QString proposedExportFileName(int format) const;
    Q_INVOKABLE QString exportFileExtension(int format) const;
    // The save panel's first location: the proposed name in the documents folder.
    Q_INVOKABLE QUrl proposedExportLocation(int format) const;
    void exportTo(int format, const QString& path);
    // The save dialog's answer: the file it gives, the folder it shows and the name typed into it
    // (ExportSupport::savedFilePath); an answer that names no file says so in the notice.
    Q_INVOKABLE void exportToLocation(int format, const QUrl& location, const QUrl& folder = {}, const QString& typedName = {});
    // Shows the last export in the file manager; without one, a notice says where the file is.
    Q_INVOKABLE void revealLastExport();
    Q_INVOKABLE void dismissNotice();

    // --- Per-section runs -------------------------------------------------------------------------
    Q_INVOKABLE void runSection(int section);
    Q_INVOKABLE bool isSectionRunning(int section) const;
    Q_INVOKABLE QString sectionStatus(int section) const;

    // --- Lifecycle --------------------------------------------------------------------------------
    // The screen leaves the window: playback stops, the Smart Prep context is saved, and the
    // channel files of the last recording are removed when nothing is being recorded or
    // finished. Runs once; the destructor runs it too.
    Q_INVOKABLE void handleDetailDisappear();

    // The rules of the screen, public for tests.
    void normalizeSelectedTab();
    void normalizeTranscriptVersion();
    // Saves a changed Smart Prep context at once (the debounced save is cancelled); an
    // unchanged one writes nothing.
    Q_INVOKABLE void persistSmartPrepUserContext();
    static constexpr int smartPrepSaveDelayMs = 500;
    static constexpr int copiedConfirmationMs = 1400;

signals:
    void meetingIDChanged();
    void meetingChanged();
    void choicesChanged();
    void dateEditorChanged();
    void recordingStateChanged();
    void levelsChanged();
    void tabsChanged();
    void transcriptChanged();
    void playbackChanged();
    void speakersChanged();
    void analysisChanged();
    void alertsChanged();
    void noticeChanged();
    void saveErrorChanged();
    void exportChanged();
    void modelNeededChanged();
    // A section run started or ended, or its status changed.
    void sectionsChanged();
    // A copy put this text on the clipboard.
    void copied(const QString& text);
    // A changed Smart Prep context was saved and the meeting's cached brief dropped.
    void smartPrepContextSaved();

private:
    enum class Group { meeting, recordingState, tabs, transcript, playback, speakers, analysis, alerts };
    QVariantList groupValues(Group group) const;
    void emitGroup(Group group);
    void updateTranscriptBlocks();
    void refresh();
    void refreshLevels();
    void loadMeeting(const std::optional<QUuid>& id);
    void resetObservedValues();
    bool isActiveMeeting() const;
    void setSelectedTab(DetailTab tab);
    void setSelectedTranscriptVersion(TranscriptVersion version);
    void setTranscriptBusy(bool busy);
    void openTranscriptEditor(QList<EditableTranscriptTurn> turns);
    void storeEditedTranscript(const TranscriptTurns::SavedEdit& saved, const QString& segmentsJSONBefore);
    void setEditingFullTranscript(bool editing);
    void setProcessingSpeakers(bool processing);
    void setRecordingErrorText(const std::optional<QString>& text);
    void setSaveError(const QString& text);
    // The line for changes of the meeting that a save could not write, for SQLite's `reason`.
    static QString unsavedMeetingText(const QString& reason);
    // The line while the context's last save failed and this meeting has changes it did not
    // write; none once they are written.
    void showStoreSaveError();
    void setShowModelNeeded(bool show);
    void saveMeeting();
    void refreshTabs();
    // The tab models the selected tab shows.
    QList<DetailTabModel*> tabsOnScreen() const;
    template <typename Tab>
    static Tab* shownTab(Tab* tab)
    {
        if (tab)
            tab->refreshIfStale();
        return tab;
    }
    // Has a worker decode the meeting's long list texts not decoded yet, then refreshes the tabs.
    void decodeLongListsOnWorker();
    void reloadChoices();
    void scheduleSmartPrepUserContextSave();
    DataContext* context() const;
    QCoro::Task<void> performStart(int mode);
    QCoro::Task<void> performIdentifySpeakers();
    QCoro::Task<void> performSectionRun(Section section);

    QString m_meetingIDText;
    std::shared_ptr<Meeting> m_meeting;
    std::optional<QUuid> m_attachedID;
    DetailTab m_selectedTab = DetailTab::overview;
    TranscriptVersion m_selectedTranscriptVersion = TranscriptVersion::full;
    std::optional<TranscriptVersion> m_copiedTranscriptVersion;
    quint64 m_copyGeneration = 0;
    bool m_isEditingFullTranscript = false;
    bool m_isTranscriptBusy = false;
    TranscriptTurnsModel* m_turns = nullptr;
    QStringListModel* m_speakerChoices = nullptr;
    TranscriptPiecesModel* m_transcriptBlocks = nullptr;
    // A worker decodes the meeting's long lists (see `decodeLongListsOnWorker`).
    bool m_isDecodingLists = false;
    // The stored transcript with the speakers' names put in, and what it was made from.
    struct NamedTranscript {
        QString transcript;
        QString labels;
        QString named;
    };
    mutable std::optional<NamedTranscript> m_namedTranscript;
    // The body the blocks were last made of.
    QString m_blocksBody;
    bool m_isProcessingSpeakers = false;
    bool m_showReRecordConfirm = false;
    bool m_showChat = false;
    bool m_showMeetingDateEditor = false;
    QDateTime m_meetingDateDraft;
    QSet<Section> m_sectionRunning;
    QHash<Section, QString> m_sectionStatus;
    std::optional<QString> m_sectionError;
    QString m_noticeTitle;
    QString m_noticeText;
    QString m_saveError;
    QString m_lastExportURL;
    bool m_showModelNeeded = false;
    bool m_hasDisappeared = false;

    // The observed values that trigger the screen's own rules.
    bool m_lastAwaitingFirstRecording = false;
    QString m_lastTranscript;
    QString m_lastLiveTranscript;
    QString m_lastSmartPrepUserContext;
    std::optional<QString> m_lastPersistedSmartPrepUserContext;
    QTimer* m_smartPrepSaveTimer = nullptr;

    QVariantList m_clientChoices;
    QHash<int, QVariantList> m_groupCache;
    QVariantList m_levelsCache;

    OverviewTabModel* m_overviewTab = nullptr;
    ActionItemsTabModel* m_actionItemsTab = nullptr;
    RisksTabModel* m_risksTab = nullptr;
    InsightsTabModel* m_insightsTab = nullptr;
    HighlightsTabModel* m_highlightsTab = nullptr;
    FactChecksTabModel* m_factChecksTab = nullptr;
    DraftsTabModel* m_draftsTab = nullptr;
};

inline size_t qHash(MacMeetingDetailViewModel::Section section, size_t seed = 0)
{
    return ::qHash(int(section), seed);
}

}  // namespace tanvo
