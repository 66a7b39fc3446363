#include "views/meetingdetail/MacMeetingDetailViewModel.h"

#include "ai/MLXService.h"
#include "ai/ModelReadiness.h"
#include "analysis/MeetingFocusedAnalysisService.h"
#include "analysis/MeetingIntelligenceService.h"
#include "audio/AudioRecorderService.h"
#include "audio/DiarizationModel.h"
#include "audio/MacAudioCaptureService.h"
#include "audio/MacScreenRecordingPermission.h"
#include "audio/TranscriptFormat.h"
#include "audio/VoxwellService.h"
#include "integrations/ExportSupport.h"
#include "integrations/MailComposer.h"
#include "integrations/MeetingExporter.h"
#include "models/Client.h"
#include "models/Meeting.h"
#include "platform/AppNotificationCenter.h"
#include "platform/DateFormat.h"
#include "platform/Dates.h"
#include "platform/DomainError.h"
#include "platform/FileManager.h"
#include "platform/Ids.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"
#include "platform/WorkerPool.h"
#include "store/DataContext.h"
#include "store/ClientService.h"
#include "store/DataController.h"
#include "views/meetingdetail/DetailFormatting.h"
#include "views/meetingdetail/MeetingRecordingController.h"
#include "views/meetingdetail/TranscriptPiecesModel.h"

#include <QClipboard>
#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QQmlExtensionPlugin>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

// The toolbar files the meeting under a project with the project views' picker.
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ProjectsPlugin)

namespace tanvo {

namespace {

using Names = AppNotificationCenter;

MacAudioCaptureService& capture() { return MacAudioCaptureService::shared(); }
VoxwellService& voxwell() { return VoxwellService::shared(); }
AudioRecorderService& player() { return AudioRecorderService::shared(); }
MeetingRecordingController& controller() { return MeetingRecordingController::shared(); }

const QString diarizationKey = QStringLiteral("diarizationModel");

MeetingFocusedAnalysisService::Section serviceSection(MacMeetingDetailViewModel::Section section)
{
    return MeetingFocusedAnalysisService::Section(int(section));
}

}  // namespace

QString MacMeetingDetailViewModel::sectionTitle(Section section)
{
    switch (section) {
    case MacMeetingDetailViewModel::Section::summary: return QStringLiteral("Summary");
    case MacMeetingDetailViewModel::Section::actionItems: return QStringLiteral("Action Items");
    case MacMeetingDetailViewModel::Section::decisions: return QStringLiteral("Decisions");
    case MacMeetingDetailViewModel::Section::insights: return QStringLiteral("Insights");
    case MacMeetingDetailViewModel::Section::attendees: return QStringLiteral("Attendees");
    case MacMeetingDetailViewModel::Section::risks: return QStringLiteral("Risks");
    }
    return {};
}

QString MacMeetingDetailViewModel::sectionErrorOf(Section section) const
{
    const QString error = sectionError();
    return error.startsWith(sectionTitle(section) + QStringLiteral(": ")) ? error : QString();
}

namespace {

bool exists(const std::optional<QString>& path)
{
    return path && !path->isEmpty() && QFileInfo::exists(*path);
}

}  // namespace

MacMeetingDetailViewModel::MacMeetingDetailViewModel(QObject* parent)
    : QObject(parent), m_turns(new TranscriptTurnsModel(this)), m_speakerChoices(new QStringListModel(this)),
      m_transcriptBlocks(new TranscriptPiecesModel(this)), m_meetingDateDraft(Dates::now())
{
    const auto watch = [this](auto* sender, auto signal) { connect(sender, signal, this, &MacMeetingDetailViewModel::refresh); };
    MacAudioCaptureService* recorder = &capture();
    for (auto signal : {&MacAudioCaptureService::isCapturingChanged, &MacAudioCaptureService::isPausedChanged,
                        &MacAudioCaptureService::isPreparingLiveTranscriptionChanged,
                        &MacAudioCaptureService::liveTranscriptionPreparationStatusChanged,
                        &MacAudioCaptureService::liveTranscriptChanged, &MacAudioCaptureService::activeMeetingIDChanged,
                        &MacAudioCaptureService::isFinalizingTranscriptionChanged, &MacAudioCaptureService::finalizeStatusChanged,
                        &MacAudioCaptureService::usingBuiltInSpeakersChanged, &MacAudioCaptureService::isMicActiveChanged,
                        &MacAudioCaptureService::isMicAECActiveChanged,
                        &MacAudioCaptureService::shouldRecommendLegacySystemAudioCaptureChanged,
                        &MacAudioCaptureService::legacySystemAudioCaptureQueuedChanged})
        watch(recorder, signal);
    connect(recorder, &MacAudioCaptureService::durationChanged, this, &MacMeetingDetailViewModel::refreshLevels);
    connect(recorder, &MacAudioCaptureService::micLevelChanged, this, &MacMeetingDetailViewModel::refreshLevels);
    VoxwellService* speech = &voxwell();
    // The ready flag too: a model that arrives changes the recognizer the mode is named after.
    for (auto signal : {&VoxwellService::isTranscribingChanged, &VoxwellService::transcribeStageChanged,
                        &VoxwellService::isASRReadyChanged, &VoxwellService::isASRDownloadingChanged, &VoxwellService::asrDownloadProgressChanged,
                        &VoxwellService::isASRDownloadReceivingChanged, &VoxwellService::isBuiltInASRServingChanged,
                        &VoxwellService::isSortformerDownloadingChanged, &VoxwellService::sortformerDownloadProgressChanged})
        watch(speech, signal);
    AudioRecorderService* playback = &player();
    for (auto signal : {&AudioRecorderService::isPlayingChanged, &AudioRecorderService::isPausedChanged,
                        &AudioRecorderService::playbackProgressChanged})
        watch(playback, signal);
    watch(&MLXService::shared(), &MLXService::loadedModelIDChanged);
    connect(&UserDefaults::standard(), &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == diarizationKey)
            refresh();
    });
    const auto forThisMeeting = [this](const QUuid& id) {
        if (m_meeting && m_meeting->id() == id)
            refresh();
    };
    connect(&controller(), &MeetingRecordingController::recordingErrorChanged, this, forThisMeeting);
    connect(&controller(), &MeetingRecordingController::analysisStateChanged, this, forThisMeeting);
    connect(&controller(), &MeetingRecordingController::awaitingTranscriptChanged, this, forThisMeeting);

    AppNotificationCenter& center = AppNotificationCenter::shared();
    center.addObserver(QString::fromLatin1(Names::macAutoStartCaptureForMeeting), this,
                       [this](const QVariantMap& userInfo) { handleAutoStartCaptureNotification(userInfo); });
    center.addObserver(QString::fromLatin1(Names::macStopCaptureForMeeting), this,
                       [this](const QVariantMap& userInfo) { handleStopCaptureNotification(userInfo); });

    m_smartPrepSaveTimer = new QTimer(this);
    m_smartPrepSaveTimer->setSingleShot(true);
    m_smartPrepSaveTimer->setInterval(smartPrepSaveDelayMs);
    connect(m_smartPrepSaveTimer, &QTimer::timeout, this, &MacMeetingDetailViewModel::persistSmartPrepUserContext);

    m_overviewTab = new OverviewTabModel(*this);
    m_actionItemsTab = new ActionItemsTabModel(*this);
    m_risksTab = new RisksTabModel(*this);
    m_insightsTab = new InsightsTabModel(*this);
    m_highlightsTab = new HighlightsTabModel(*this);
    m_factChecksTab = new FactChecksTabModel(*this);
    m_draftsTab = new DraftsTabModel(*this);
}

MacMeetingDetailViewModel::~MacMeetingDetailViewModel()
{
    handleDetailDisappear();
}

// MARK: - Loading

void MacMeetingDetailViewModel::setMeetingID(const QString& text)
{
    if (text == m_meetingIDText)
        return;
    m_meetingIDText = text;
    emit meetingIDChanged();
    loadMeeting(uuidFromText(text));
}

void MacMeetingDetailViewModel::loadMeeting(const std::optional<QUuid>& id)
{
    if (m_meeting && m_smartPrepSaveTimer->isActive()) {
        m_smartPrepSaveTimer->stop();
        persistSmartPrepUserContext();
    }
    if (m_attachedID)
        controller().detachView(*m_attachedID);
    m_attachedID.reset();
    std::shared_ptr<Meeting> found;
    if (id) {
        try {
            DataContext& context = DataController::shared().mainContext();
            const auto meetings = context.fetch<Meeting>(FetchDescriptor().whereEqual(QStringLiteral("id"), *id));
            if (!meetings.isEmpty())
                found = meetings.first();
        } catch (const std::exception& error) {
            // The screen says the meeting is not available.
            Log::writeLine(QStringLiteral("⚠️ Meeting detail: the meeting could not be read: ") + errorDescription(error));
        }
    }
    if (DataContext* previous = m_meeting ? context() : nullptr)
        disconnect(previous, nullptr, this, nullptr);
    m_meeting = found;
    if (m_meeting) {
        controller().attachView(m_meeting->id());
        m_attachedID = m_meeting->id();
        if (DataContext* current = context()) {
            connect(current, &DataContext::recordsChanged, this, [this](const QString& type) {
                if (type == Client::schema().name)
                    reloadChoices();
                if (type != Meeting::schema().name || !m_meeting)
                    return;
                // Deleted elsewhere: the screen has nothing left to show.
                if (!m_meeting->context())
                    loadMeeting(std::nullopt);
                refresh();
            });
            // Whoever saved (an autosave, an analysis, another view's edit), the line says so
            // while this meeting has changes the store has not taken, and goes once it has. Every
            // failure is looked at, also one for the reason the last gave (the error's text
            // stays), and every undone edit, which may leave this meeting with nothing unsaved.
            connect(current, &DataContext::saveFailed, this, &MacMeetingDetailViewModel::showStoreSaveError);
            connect(current, &DataContext::editUndone, this, &MacMeetingDetailViewModel::showStoreSaveError);
            connect(current, &DataContext::saveErrorChanged, this, &MacMeetingDetailViewModel::showStoreSaveError);
        }
    }
    showStoreSaveError();
    reloadChoices();
    resetObservedValues();
    // What appearing and a change of meeting do: the persisted context is the current one, and
    // the tab and transcript version are made valid for this meeting.
    m_lastPersistedSmartPrepUserContext = m_meeting ? std::optional<QString>(m_meeting->smartPrepUserContext()) : std::nullopt;
    normalizeSelectedTab();
    normalizeTranscriptVersion();
    refresh();
    refreshLevels();
}

void MacMeetingDetailViewModel::resetObservedValues()
{
    m_lastAwaitingFirstRecording = isAwaitingFirstRecording();
    m_lastTranscript = m_meeting ? m_meeting->transcript() : QString();
    m_lastLiveTranscript = m_meeting ? m_meeting->liveTranscript() : QString();
    m_lastSmartPrepUserContext = m_meeting ? m_meeting->smartPrepUserContext() : QString();
}

DataContext* MacMeetingDetailViewModel::context() const
{
    return m_meeting ? MeetingRecordingController::contextOf(*m_meeting) : nullptr;
}

// MARK: - Change propagation

QVariantList MacMeetingDetailViewModel::groupValues(Group group) const
{
    switch (group) {
    case Group::meeting:
        return {hasMeeting(),       title(),      dateText(),    isImportedRecording(), durationText(),
                participantsText(), clientName(), projectName(), hasAudio(),          isFavorite(),
                isProcessed(),      summary(),    actionItemTexts(), smartPrepUserContext()};
    case Group::recordingState:
        return {isRecordingThisMeeting(), isFinalizingThisMeeting(), isPreparingLiveTranscriptionForThisMeeting(),
                isAwaitingFirstRecording(), isCapturing(), isPaused(), isMicActive(), micNoticeText(), micNoticeIcon(),
                micNoticeIsWarning(), showSystemAudioNotice(), systemAudioNoticeText(), showUseLegacyButton(),
                processingStatusText(), processingStateText(), recordItem(), liveTranscriptForThisMeeting(),
                liveTranscriptPlaceholder(), recordingCard()};
    case Group::tabs:
        return {availableTabs(), selectedTab()};
    case Group::transcript:
        return {transcriptState(), selectedTranscriptVersion(), copiedTranscriptVersion(), isEditingFullTranscript(),
                isTranscriptBusy(), availableTranscriptVersions(), hasFullTranscript(), hasStoredTranscript(), trimmedLiveTranscript(),
                transcriptWithSpeakerNames(), transcriptBody(), canCopyFullTranscript(), canCopyLiveTranscript(),
                transcribeStageText(), showASRDownload(), asrDownloadProgress(), asrDownloadText(), recognizerNote()};
    case Group::playback:
        return {isPlaybackActive(), playbackElapsedText(), playbackTotalText(), playbackFraction()};
    case Group::speakers:
        return {isProcessingSpeakers(), canIdentifySpeakers(), isSortformerDownloading(), sortformerDownloadProgress(),
                sortformerPercentText(), diarizationModelRaw(), diarizationModeName(), diarizationModes()};
    case Group::analysis:
        return {isReanalyzing(), reanalyzeStatus(), hasAvailableModel(), showAnalysisAvailableCard(), analyzingText(),
                sectionError()};
    case Group::alerts:
        return {recordingError(), isRecordingErrorAlertPresented(), recordingErrorAlertTitle(), isScreenPermissionError(),
                showReRecordConfirm(), showChat()};
    }
    return {};
}

void MacMeetingDetailViewModel::emitGroup(Group group)
{
    QVariantList values = groupValues(group);
    QVariantList& cached = m_groupCache[int(group)];
    if (values == cached)
        return;
    cached = std::move(values);
    switch (group) {
    case Group::meeting: emit meetingChanged(); break;
    case Group::recordingState: emit recordingStateChanged(); break;
    case Group::tabs: emit tabsChanged(); break;
    case Group::transcript:
        updateTranscriptBlocks();
        emit transcriptChanged();
        break;
    case Group::playback: emit playbackChanged(); break;
    case Group::speakers: emit speakersChanged(); break;
    case Group::analysis: emit analysisChanged(); break;
    case Group::alerts: emit alertsChanged(); break;
    }
}

void MacMeetingDetailViewModel::refresh()
{
    // The screen's change observers: each runs only when its value changed since the last look.
    if (const bool awaiting = isAwaitingFirstRecording(); awaiting != m_lastAwaitingFirstRecording) {
        m_lastAwaitingFirstRecording = awaiting;
        normalizeSelectedTab();
    }
    if (m_meeting) {
        const QString transcript = m_meeting->transcript();
        const QString live = m_meeting->liveTranscript();
        if (transcript != m_lastTranscript || live != m_lastLiveTranscript) {
            m_lastTranscript = transcript;
            m_lastLiveTranscript = live;
            normalizeTranscriptVersion();
        }
        if (const QString context = m_meeting->smartPrepUserContext(); context != m_lastSmartPrepUserContext) {
            m_lastSmartPrepUserContext = context;
            scheduleSmartPrepUserContextSave();
        }
    }
    for (Group group : {Group::meeting, Group::recordingState, Group::tabs, Group::transcript,
                        Group::playback, Group::speakers, Group::analysis, Group::alerts})
        emitGroup(group);
    refreshTabs();
}

void MacMeetingDetailViewModel::refreshTabs()
{
    decodeLongListsOnWorker();
    const QList<DetailTabModel*> shown = tabsOnScreen();
    for (DetailTabModel* tab : std::initializer_list<DetailTabModel*>{m_overviewTab, m_actionItemsTab, m_risksTab, m_insightsTab,
                                                                      m_highlightsTab, m_factChecksTab, m_draftsTab}) {
        if (!tab)
            continue;
        if (shown.contains(tab))
            tab->refresh();
        else
            tab->markStale();
    }
}

QList<DetailTabModel*> MacMeetingDetailViewModel::tabsOnScreen() const
{
    switch (m_selectedTab) {
    // The Attendees tab shows the attendees run of the Overview's model.
    case DetailTab::overview:
    case DetailTab::attendees: return {m_overviewTab};
    case DetailTab::actionItems: return {m_actionItemsTab};
    case DetailTab::risks: return {m_risksTab};
    case DetailTab::insights: return {m_insightsTab};
    case DetailTab::highlights: return {m_highlightsTab};
    case DetailTab::factChecks: return {m_factChecksTab};
    case DetailTab::drafts: return {m_draftsTab};
    case DetailTab::smartPrep:
    case DetailTab::transcript:
    case DetailTab::continuity: return {};
    }
    return {};
}

void MacMeetingDetailViewModel::decodeLongListsOnWorker()
{
    // The tabs show a long list (thousands of decisions or risks) once it is decoded, which a
    // worker does: decoding megabytes here would hold the window. One decoding at a time; the
    // tabs are refreshed when it is done, and a text changed meanwhile starts the next.
    if (!m_meeting || m_isDecodingLists)
        return;
    Meeting::UndecodedLists lists = m_meeting->undecodedLongLists();
    if (lists.isEmpty())
        return;
    m_isDecodingLists = true;
    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_isDecodingLists = false;
        refreshTabs();
    });
    watcher->setFuture(QtConcurrent::run(WorkerPool::shared(), [meeting = m_meeting, lists = std::move(lists)] {
        meeting->decodeLongLists(lists);
    }));
}

void MacMeetingDetailViewModel::refreshLevels()
{
    QVariantList values{elapsedText(), micBarHeights()};
    if (values == m_levelsCache)
        return;
    m_levelsCache = std::move(values);
    emit levelsChanged();
}

// MARK: - The meeting

QString MacMeetingDetailViewModel::title() const
{
    return m_meeting ? m_meeting->title() : QString();
}

namespace {
// What the title field lays out whole while nobody edits it (`Text::layoutCost`): a few thousand
// characters, or a title with a dozen or two joined emoji (a family of four costs 1,500), laid
// out in a few tens of milliseconds. Longer titles show their start until the field is focused.
constexpr qsizetype editableTitleLayoutCost = 32'000;
}  // namespace

QString MacMeetingDetailViewModel::editableTitle() const
{
    const QString whole = title();
    return Text::layoutCost(whole) <= editableTitleLayoutCost ? whole : Text::displayTitle(whole);
}

void MacMeetingDetailViewModel::setTitle(const QString& title)
{
    if (!m_meeting || m_meeting->title() == title)
        return;
    // Each keystroke goes into the record; the context's autosave writes it.
    m_meeting->setTitle(title);
    refresh();
}

namespace {
QDateTime editableMeetingDate(const Meeting& meeting)
{
    return meeting.startTime().value_or(meeting.createdAt());
}
}  // namespace

QString MacMeetingDetailViewModel::dateText() const
{
    return m_meeting ? DateFormat::longDateShortTime(editableMeetingDate(*m_meeting)) : QString();
}

bool MacMeetingDetailViewModel::isImportedRecording() const
{
    return m_meeting && m_meeting->hasAudio() && !m_meeting->isCalendarImport()
        && Text::trimmed(m_meeting->calendarEventId()).isEmpty() && m_meeting->notes().startsWith(QStringLiteral("Imported from "));
}

QString MacMeetingDetailViewModel::durationText() const
{
    const double duration = m_meeting ? m_meeting->audioDuration().value_or(0) : 0;
    return duration > 0 ? DetailFormatting::clock(duration) : QString();
}

QString MacMeetingDetailViewModel::participantsText() const
{
    if (!m_meeting)
        return {};
    // Stored joined by "," alone; shown as a list a person reads.
    QStringList names;
    for (const QString& name : m_meeting->participants()) {
        if (!Text::isBlank(name))
            names.append(name);
    }
    // The header shows it on one line shortened at 320 points: the start of a list of thousands
    // serves as well as all of it, whose layout held the window for hundreds of milliseconds.
    constexpr qsizetype shownLayoutCost = 1000;
    const QString joined = names.join(QStringLiteral(", "));
    return Text::startWithinLayoutCost(joined, shownLayoutCost).toString();
}

QString MacMeetingDetailViewModel::clientName() const
{
    return m_meeting ? m_meeting->clientName() : QString();
}

QString MacMeetingDetailViewModel::projectName() const
{
    return m_meeting ? m_meeting->projectName() : QString();
}

void MacMeetingDetailViewModel::reloadChoices()
{
    QVariantList clients;
    if (DataContext* current = context()) {
        // A store that cannot list them offers none; the picker then holds "None" only.
        try {
            auto clientRecords = current->fetch<Client>();
            QCollator collator;
            std::stable_sort(clientRecords.begin(), clientRecords.end(),
                             [&](const auto& left, const auto& right) { return collator.compare(left->name(), right->name()) < 0; });
            for (const auto& client : clientRecords)
                clients.append(QVariantMap{{QStringLiteral("id"), uuidText(client->id())}, {QStringLiteral("name"), client->name()}});
        } catch (const std::exception& error) {
            Log::writeLine(QStringLiteral("⚠️ Meeting detail: clients unavailable: ") + errorDescription(error));
        }
    }
    if (clients == m_clientChoices)
        return;
    m_clientChoices = clients;
    emit choicesChanged();
}

void MacMeetingDetailViewModel::assignClient(const QString& clientID)
{
    DataContext* current = context();
    if (!current)
        return;
    ClientService& service = ClientService::shared();
    if (service.modelContext() != current)
        service.setModelContext(current);
    try {
        const auto id = uuidFromText(clientID);
        const auto client = id ? service.clientWithID(*id) : nullptr;
        if (id && !client)
            return;
        service.assignMeeting(client, m_meeting);
    } catch (const std::exception& error) {
        setSaveError(unsavedMeetingText(errorDescription(error)));
    }
    refresh();
}

bool MacMeetingDetailViewModel::hasAudio() const
{
    return m_meeting && m_meeting->hasAudio();
}

bool MacMeetingDetailViewModel::isFavorite() const
{
    return m_meeting && m_meeting->isFavorite();
}

bool MacMeetingDetailViewModel::isProcessed() const
{
    return m_meeting && m_meeting->isProcessed();
}

QString MacMeetingDetailViewModel::summary() const
{
    return m_meeting ? m_meeting->summary() : QString();
}

QStringList MacMeetingDetailViewModel::actionItemTexts() const
{
    QStringList texts;
    if (m_meeting)
        for (const ActionItem& item : m_meeting->actionItems())
            texts.append(item.description);
    return texts;
}

QString MacMeetingDetailViewModel::smartPrepUserContext() const
{
    return m_meeting ? m_meeting->smartPrepUserContext() : QString();
}

void MacMeetingDetailViewModel::setSmartPrepUserContext(const QString& text)
{
    if (!m_meeting || m_meeting->smartPrepUserContext() == text)
        return;
    m_meeting->setSmartPrepUserContext(text);
    refresh();
}

void MacMeetingDetailViewModel::scheduleSmartPrepUserContextSave()
{
    // Typing saves once, half a second after the last change.
    m_smartPrepSaveTimer->start();
}

void MacMeetingDetailViewModel::persistSmartPrepUserContext()
{
    m_smartPrepSaveTimer->stop();
    if (!m_meeting)
        return;
    const QString text = m_meeting->smartPrepUserContext();
    if (m_lastPersistedSmartPrepUserContext == text)
        return;
    m_meeting->setUpdatedAt(Dates::now());
    // The next preparation brief is made afresh with the new context.
    MeetingIntelligenceService& intelligence = MeetingIntelligenceService::shared();
    intelligence.smartPrepCache().remove(m_meeting->id());
    intelligence.saveSmartPrepCache();
    saveMeeting();
    m_lastPersistedSmartPrepUserContext = text;
    emit smartPrepContextSaved();
}

void MacMeetingDetailViewModel::saveMeeting()
{
    DataContext* current = context();
    if (!current)
        return;
    try {
        current->save();
        setSaveError(QString());
    } catch (const std::exception& error) {
        // The values stay in the record; the next successful save writes them.
        setSaveError(unsavedMeetingText(errorDescription(error)));
    }
}

QString MacMeetingDetailViewModel::unsavedMeetingText(const QString& reason)
{
    return QStringLiteral("Couldn't save the meeting: %1. Your changes stay here, and Tanvo saves them as soon as it can.").arg(reason);
}

void MacMeetingDetailViewModel::showStoreSaveError()
{
    DataContext* current = context();
    const QString reason = current ? current->saveError() : QString();
    if (reason.isEmpty() || !current->hasChanges(*m_meeting))
        setSaveError(QString());
    else
        setSaveError(unsavedMeetingText(reason));
}

void MacMeetingDetailViewModel::saveEditedMeeting()
{
    saveMeeting();
    refresh();
}

void MacMeetingDetailViewModel::setSaveError(const QString& text)
{
    if (text == m_saveError)
        return;
    m_saveError = text;
    emit saveErrorChanged();
}

// MARK: - Header date editor

void MacMeetingDetailViewModel::setShowMeetingDateEditor(bool show)
{
    if (show == m_showMeetingDateEditor)
        return;
    m_showMeetingDateEditor = show;
    emit dateEditorChanged();
}

void MacMeetingDetailViewModel::setMeetingDateDraft(const QDateTime& date)
{
    if (date == m_meetingDateDraft)
        return;
    m_meetingDateDraft = date;
    emit dateEditorChanged();
}

void MacMeetingDetailViewModel::openMeetingDateEditor()
{
    if (!m_meeting)
        return;
    setMeetingDateDraft(editableMeetingDate(*m_meeting));
    setShowMeetingDateEditor(true);
}

void MacMeetingDetailViewModel::saveMeetingDate()
{
    if (!m_meeting)
        return;
    m_meeting->setStartTime(m_meetingDateDraft);
    if (const double duration = m_meeting->audioDuration().value_or(0); duration > 0)
        m_meeting->setEndTime(m_meetingDateDraft.addMSecs(qint64(duration * 1000)));
    m_meeting->setUpdatedAt(Dates::now());
    saveMeeting();
    setShowMeetingDateEditor(false);
    refresh();
}

// MARK: - Recording state

bool MacMeetingDetailViewModel::isActiveMeeting() const
{
    return m_meeting && capture().activeMeetingID() == m_meeting->id();
}

bool MacMeetingDetailViewModel::isRecordingThisMeeting() const
{
    return capture().isCapturing() && isActiveMeeting();
}

bool MacMeetingDetailViewModel::isFinalizingThisMeeting() const
{
    return capture().isFinalizingTranscription() && isActiveMeeting();
}

bool MacMeetingDetailViewModel::isPreparingLiveTranscriptionForThisMeeting() const
{
    return capture().isPreparingLiveTranscription() && isActiveMeeting();
}

bool MacMeetingDetailViewModel::isAwaitingFirstRecording() const
{
    return m_meeting && !isRecordingThisMeeting() && !isFinalizingThisMeeting() && !m_meeting->hasAudio()
        && m_meeting->transcript().isEmpty();
}

bool MacMeetingDetailViewModel::isCapturing() const
{
    return capture().isCapturing();
}

bool MacMeetingDetailViewModel::isPaused() const
{
    return capture().isPaused();
}

bool MacMeetingDetailViewModel::isMicActive() const
{
    return capture().isMicActive();
}

QString MacMeetingDetailViewModel::micNoticeText() const
{
    const MacAudioCaptureService& service = capture();
    return DetailFormatting::micNoticeText(
        DetailFormatting::micNotice(service.usingBuiltInSpeakers(), service.isMicActive(), service.isMicAECActive()));
}

QString MacMeetingDetailViewModel::micNoticeIcon() const
{
    const MacAudioCaptureService& service = capture();
    return DetailFormatting::micNoticeIcon(
        DetailFormatting::micNotice(service.usingBuiltInSpeakers(), service.isMicActive(), service.isMicAECActive()));
}

bool MacMeetingDetailViewModel::micNoticeIsWarning() const
{
    const MacAudioCaptureService& service = capture();
    return DetailFormatting::micNotice(service.usingBuiltInSpeakers(), service.isMicActive(), service.isMicAECActive())
        == DetailFormatting::MicNotice::disabledToAvoidEcho;
}

bool MacMeetingDetailViewModel::showSystemAudioNotice() const
{
    return capture().shouldRecommendLegacySystemAudioCapture() || capture().legacySystemAudioCaptureQueued();
}

QString MacMeetingDetailViewModel::systemAudioNoticeText() const
{
    return capture().legacySystemAudioCaptureQueued()
               ? QStringLiteral("Legacy system audio capture will be used next time.")
               : QStringLiteral("System audio isn't being captured on this computer or output route. Try Legacy capture.");
}

bool MacMeetingDetailViewModel::showUseLegacyButton() const
{
    return !capture().legacySystemAudioCaptureQueued();
}

QString MacMeetingDetailViewModel::processingStatusText() const
{
    const QString status = capture().finalizeStatus();
    return status.isEmpty() ? QStringLiteral("Generating transcript on-device…") : status;
}

QString MacMeetingDetailViewModel::processingStateText() const
{
    const QString status = capture().finalizeStatus();
    return status.isEmpty() ? QStringLiteral("Transcribing audio and identifying speakers.") : status;
}

QString MacMeetingDetailViewModel::recordItem() const
{
    if (!m_meeting || capture().isCapturing() || isFinalizingThisMeeting())
        return {};
    return m_meeting->hasAudio() ? QStringLiteral("reRecord") : QStringLiteral("record");
}

QString MacMeetingDetailViewModel::liveTranscriptForThisMeeting() const
{
    return isActiveMeeting() ? capture().liveTranscript() : QString();
}

QString MacMeetingDetailViewModel::liveTranscriptPlaceholder() const
{
    if (isPreparingLiveTranscriptionForThisMeeting()) {
        const QString status = capture().liveTranscriptionPreparationStatus();
        return status.isEmpty() ? QStringLiteral("Loading speech model…") : status;
    }
    return QStringLiteral("Listening...");
}

QString MacMeetingDetailViewModel::recordingCard() const
{
    if (isRecordingThisMeeting())
        return QStringLiteral("recording");
    if (isFinalizingThisMeeting())
        return QStringLiteral("processing");
    if (hasAudio())
        return QStringLiteral("playback");
    return {};
}

QString MacMeetingDetailViewModel::elapsedText() const
{
    return DetailFormatting::recordingClock(capture().duration());
}

QVariantList MacMeetingDetailViewModel::micBarHeights() const
{
    QVariantList heights;
    for (double height : DetailFormatting::micLevelBarHeights(capture().micLevel()))
        heights.append(height);
    return heights;
}

// MARK: - Tabs

QStringList MacMeetingDetailViewModel::availableTabs() const
{
    QStringList titles;
    for (DetailTab tab : DetailTabs::availableTabs(isAwaitingFirstRecording()))
        titles.append(DetailTabs::title(tab));
    return titles;
}

void MacMeetingDetailViewModel::selectTab(const QString& title)
{
    if (const auto tab = DetailTabs::fromTitle(title))
        setSelectedTab(*tab);
}

void MacMeetingDetailViewModel::setSelectedTab(DetailTab tab)
{
    if (tab == m_selectedTab)
        return;
    m_selectedTab = tab;
    for (DetailTabModel* shown : tabsOnScreen()) {
        if (shown)
            shown->refreshIfStale();
    }
    emitGroup(Group::tabs);
}

void MacMeetingDetailViewModel::normalizeSelectedTab()
{
    setSelectedTab(DetailTabs::normalizedSelection(m_selectedTab, DetailTabs::availableTabs(isAwaitingFirstRecording())));
}

// MARK: - Recording

void MacMeetingDetailViewModel::startRecording()
{
    performStart(int(MeetingRecordingController::StartMode::record));
}

void MacMeetingDetailViewModel::confirmReRecord()
{
    setShowReRecordConfirm(false);
    player().stopPlayback();
    performStart(int(MeetingRecordingController::StartMode::reRecord));
}

QCoro::Task<void> MacMeetingDetailViewModel::performStart(int mode)
{
    if (!m_meeting)
        co_return;
    const std::shared_ptr<Meeting> meeting = m_meeting;
    setRecordingErrorText(std::nullopt);
    setSelectedTab(DetailTab::transcript);
    const auto failure = co_await controller().startRecording(meeting, MeetingRecordingController::StartMode(mode));
    // The error belongs to the meeting, whether or not this screen is still there.
    if (failure)
        controller().setRecordingError(meeting->id(), failure);
}

void MacMeetingDetailViewModel::stopRecording()
{
    if (m_meeting)
        controller().stopRecording(m_meeting);
}

void MacMeetingDetailViewModel::togglePauseResume()
{
    MacAudioCaptureService& service = capture();
    if (service.isPaused()) {
        try {
            service.resumeCapture();
        } catch (const std::exception&) {
            // The recording stays paused, and the bar says so.
        }
    } else {
        service.pauseCapture();
    }
}

void MacMeetingDetailViewModel::useLegacyNextTime()
{
    capture().queueLegacySystemAudioCapture();
}

void MacMeetingDetailViewModel::handleAutoStartCaptureNotification(const QVariantMap& userInfo)
{
    const QVariant value = userInfo.value(QString::fromLatin1(Names::meetingIDKey));
    if (!m_meeting || value.typeId() != QMetaType::QString || value.toString() != uuidText(m_meeting->id()))
        return;
    if (capture().isCapturing())
        return;
    setSelectedTab(DetailTab::transcript);
    startRecording();
}

void MacMeetingDetailViewModel::handleStopCaptureNotification(const QVariantMap& userInfo)
{
    const QVariant value = userInfo.value(QString::fromLatin1(Names::meetingIDKey));
    if (!m_meeting || value.typeId() != QMetaType::QString || value.toString() != uuidText(m_meeting->id()))
        return;
    if (!isActiveMeeting() || !capture().isCapturing())
        return;
    setSelectedTab(DetailTab::transcript);
    stopRecording();
}

// MARK: - Alerts

QString MacMeetingDetailViewModel::recordingError() const
{
    return m_meeting ? controller().recordingError(m_meeting->id()).value_or(QString()) : QString();
}

void MacMeetingDetailViewModel::setRecordingErrorText(const std::optional<QString>& text)
{
    if (m_meeting)
        controller().setRecordingError(m_meeting->id(), text);
}

bool MacMeetingDetailViewModel::isRecordingErrorAlertPresented() const
{
    return !recordingError().isEmpty() && !capture().isCapturing();
}

QString MacMeetingDetailViewModel::recordingErrorAlertTitle() const
{
    return isScreenPermissionError() ? QStringLiteral("Sound Server Access Needed") : QStringLiteral("Recording Error");
}

bool MacMeetingDetailViewModel::isScreenPermissionError() const
{
    const QString error = recordingError();
    return !error.isEmpty()
        && (error.contains(QStringLiteral("Screen"), Qt::CaseInsensitive) || error.contains(QStringLiteral("permission"), Qt::CaseInsensitive));
}

void MacMeetingDetailViewModel::dismissRecordingErrorAlert()
{
    setRecordingErrorText(std::nullopt);
}

void MacMeetingDetailViewModel::openPrivacySettings()
{
    if (const auto where = MacScreenRecordingPermission::openPrivacySettings())
        showNotice(QStringLiteral("Sound Server Access Needed"), *where);
    setRecordingErrorText(std::nullopt);
}

void MacMeetingDetailViewModel::setShowReRecordConfirm(bool show)
{
    if (show == m_showReRecordConfirm)
        return;
    m_showReRecordConfirm = show;
    emitGroup(Group::alerts);
}

void MacMeetingDetailViewModel::setShowChat(bool show)
{
    if (show == m_showChat)
        return;
    m_showChat = show;
    emitGroup(Group::alerts);
}

void MacMeetingDetailViewModel::showNotice(const QString& title, const QString& text)
{
    m_noticeTitle = title;
    m_noticeText = text;
    emit noticeChanged();
}

void MacMeetingDetailViewModel::dismissNotice()
{
    if (m_noticeTitle.isEmpty() && m_noticeText.isEmpty())
        return;
    showNotice(QString(), QString());
}

// MARK: - Playback and saved audio

bool MacMeetingDetailViewModel::isPlaybackActive() const
{
    return player().isPlaying() && !player().isPaused();
}

QString MacMeetingDetailViewModel::playbackElapsedText() const
{
    return AudioRecorderService::formatTime(player().playbackProgress());
}

QString MacMeetingDetailViewModel::playbackTotalText() const
{
    return DetailFormatting::clock(m_meeting ? m_meeting->audioDuration().value_or(0) : 0);
}

double MacMeetingDetailViewModel::playbackFraction() const
{
    const double duration = m_meeting ? m_meeting->audioDuration().value_or(0) : 0;
    if (!(duration > 0))
        return 0;
    return std::clamp(player().playbackProgress() / duration, 0.0, 1.0);
}

bool MacMeetingDetailViewModel::isPlaybackRunning() const
{
    return player().isPlaying() && !player().isPaused();
}

void MacMeetingDetailViewModel::togglePlayback()
{
    AudioRecorderService& service = player();
    if (service.isPlaying() && !service.isPaused()) {
        service.pausePlayback();
    } else if (service.isPlaying()) {
        service.resumePlayback();
    } else if (m_meeting) {
        if (const auto audio = m_meeting->audioData()) {
            try {
                service.playAudio(*audio);
            } catch (const std::exception&) {
                // A recording that cannot be decoded does not play; nothing else happens.
            }
        }
    }
}

void MacMeetingDetailViewModel::seekToFraction(double fraction)
{
    const double duration = m_meeting ? m_meeting->audioDuration().value_or(0) : 0;
    player().seek(std::clamp(fraction, 0.0, 1.0) * duration);
}

QString MacMeetingDetailViewModel::audioExportPath() const
{
    const QString folder = ExportSupport::privateTemporaryFolder();
    if (folder.isEmpty() || !m_meeting)
        return {};
    return folder + QStringLiteral("/Tanvo-Audio/") + DetailFormatting::audioExportBaseName(m_meeting->title())
         + QLatin1Char('.') + DetailFormatting::audioExportExtension(m_meeting->audioFormat());
}

void MacMeetingDetailViewModel::revealAudioInFinder()
{
    if (!m_meeting)
        return;
    const auto audio = m_meeting->audioData();
    if (!audio) {
        setRecordingErrorText(QStringLiteral("This meeting has no audio attached."));
        return;
    }
    const QString path = audioExportPath();
    const auto fail = [this](const QString& description) {
        setRecordingErrorText(QStringLiteral("Couldn't show the audio in the file manager: ") + description);
    };
    if (path.isEmpty())
        return fail(QStringLiteral("No private temporary folder is available."));
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return fail(QStringLiteral("The folder could not be created."));
    if (QFile::exists(path) && !QFile::remove(path))
        return fail(QStringLiteral("The previous copy could not be replaced."));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(*audio) != audio->size())
        return fail(file.errorString());
    file.close();
    if (!FileManager::revealFile(path))
        fail(QStringLiteral("no file manager is installed to show it."));
}

void MacMeetingDetailViewModel::deleteSavedAudio()
{
    if (!m_meeting)
        return;
    player().stopPlayback();
    QFile::remove(audioExportPath());
    // Only the channel files of this meeting's own recording session go with its audio.
    if (capture().lastSessionMeetingID() == m_meeting->id())
        capture().deleteTemporaryRecordingFiles();
    m_meeting->clearAudio();
    saveMeeting();
    refresh();
}

// MARK: - Speaker identification

bool MacMeetingDetailViewModel::canIdentifySpeakers() const
{
    return !m_isProcessingSpeakers && m_meeting && !m_meeting->transcript().isEmpty();
}

bool MacMeetingDetailViewModel::isSortformerDownloading() const
{
    return voxwell().isSortformerDownloading();
}

double MacMeetingDetailViewModel::sortformerDownloadProgress() const
{
    return voxwell().sortformerDownloadProgress();
}

QString MacMeetingDetailViewModel::sortformerPercentText() const
{
    return DetailFormatting::percentText(voxwell().sortformerDownloadProgress());
}

QString MacMeetingDetailViewModel::diarizationModelRaw() const
{
    return UserDefaults::standard().stringValue(diarizationKey).value_or(DiarizationModels::rawValue(DiarizationModels::defaultModel));
}

QString MacMeetingDetailViewModel::diarizationModeName() const
{
    return DiarizationModels::displayName(DiarizationModels::fromRawValue(diarizationModelRaw()).value_or(DiarizationModel::pyannote),
                                          voxwell().servingRecognizer());
}

QVariantList MacMeetingDetailViewModel::diarizationModes() const
{
    QVariantList modes;
    for (DiarizationModel model : DiarizationModels::allCases())
        modes.append(QVariantMap{{QStringLiteral("raw"), DiarizationModels::rawValue(model)},
                                 {QStringLiteral("name"), DiarizationModels::displayName(model, voxwell().servingRecognizer())},
                                 {QStringLiteral("description"), DiarizationModels::descriptionText(model)}});
    return modes;
}

void MacMeetingDetailViewModel::selectDiarizationMode(const QString& raw)
{
    UserDefaults::standard().setValue(diarizationKey, raw);
    refresh();
}

void MacMeetingDetailViewModel::setProcessingSpeakers(bool processing)
{
    if (processing == m_isProcessingSpeakers)
        return;
    m_isProcessingSpeakers = processing;
    emitGroup(Group::speakers);
}

void MacMeetingDetailViewModel::identifySpeakers()
{
    performIdentifySpeakers();
}

QCoro::Task<void> MacMeetingDetailViewModel::performIdentifySpeakers()
{
    if (!m_meeting || !m_meeting->audioData() || m_meeting->transcript().isEmpty())
        co_return;
    const std::shared_ptr<Meeting> meeting = m_meeting;
    const QUuid id = meeting->id();
    QPointer<MacMeetingDetailViewModel> self(this);
    setProcessingSpeakers(true);
    const DiarizationModel mode = DiarizationModels::fromRawValue(diarizationModelRaw()).value_or(DiarizationModel::pyannote);
    const auto finish = [&] {
        if (self)
            self->setProcessingSpeakers(false);
    };
    const auto storeTranscript = [&](const QString& text, const std::optional<QList<TranscriptSegment>>& segments) {
        meeting->setTranscript(text);
        if (segments)
            meeting->setTranscriptSegments(*segments);
        meeting->setUpdatedAt(Dates::now());
        if (self && self->m_meeting == meeting)
            self->saveMeeting();
        else if (DataContext* owner = MeetingRecordingController::contextOf(*meeting))
            try {
                owner->save();
            } catch (const std::exception&) {
            }
    };

    if (DiarizationModels::isChannelBased(mode)) {
        MacAudioCaptureService& service = capture();
        // Only the files of this meeting's own recording session may be attributed to it.
        const bool ownsFiles = service.lastSessionMeetingID() == id;
        const std::optional<QString> mic = ownsFiles ? service.lastMicURL() : std::nullopt;
        const std::optional<QString> system = ownsFiles ? service.lastSystemURL() : std::nullopt;
        if (!exists(mic) && !exists(system)) {
            controller().setRecordingError(
                id, QStringLiteral("Channel-based attribution needs the original recording session. Re-record the meeting to use this mode."));
            finish();
            co_return;
        }
        QString failure;
        TimedTranscript transcript;
        try {
            transcript = co_await MeetingRecordingController::transcribeChannels(mode, mic, system);
        } catch (const std::exception& error) {
            failure = errorDescription(error);
        }
        if (!failure.isEmpty()) {
            Log::writeLine(QStringLiteral("Channel-based diarization failed: ") + failure);
            controller().setRecordingError(id, failure);
        } else if (!Text::isBlank(transcript.text)) {
            storeTranscript(transcript.text, TranscriptFormat::segmentsOf(transcript.turns));
        }
        finish();
        co_return;
    }

    const QByteArray audio = *meeting->audioData();
    const QString path = ExportSupport::uniqueTemporaryPath(QStringLiteral("meeting_") + uuidText(id) + QLatin1Char('_'), meeting->audioFormat());
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(audio) != audio.size()) {
        Log::writeLine(QStringLiteral("Speaker diarization failed: ") + file.errorString());
        file.close();
        QFile::remove(path);
        finish();
        co_return;
    }
    file.close();
    QString failure;
    DiarizationResult result;
    try {
        result = co_await voxwell().diarizeFile(path, mode);
    } catch (const std::exception& error) {
        failure = errorDescription(error);
    }
    QFile::remove(path);
    if (!failure.isEmpty()) {
        Log::writeLine(QStringLiteral("Speaker diarization failed: ") + failure);
    } else if (!result.segments.empty()) {
        std::vector<SpeakerSegment> segments;
        for (const DiarizedSpeakerSegment& segment : result.segments)
            segments.push_back({segment.speakerId, segment.startTimeSeconds, segment.endTimeSeconds});
        const double duration = meeting->audioDuration().value_or(60);
        // The turns keep their times; only who speaks in them is decided again.
        storeTranscript(TranscriptFormat::formatSpeakerTranscript(meeting->transcript(), segments, duration), std::nullopt);
    }
    finish();
}

// MARK: - Transcript

QString MacMeetingDetailViewModel::transcriptState() const
{
    if (isRecordingThisMeeting() || isPreparingLiveTranscriptionForThisMeeting())
        return QStringLiteral("live");
    // From the stop on: the audio is stored and merged before the transcription itself starts.
    if (voxwell().isTranscribing() || (m_meeting && controller().isAwaitingTranscript(m_meeting->id())))
        return QStringLiteral("transcribing");
    const bool noText = !m_meeting || Text::isBlank(m_meeting->transcript());
    if (noText && trimmedLiveTranscript().isEmpty() && hasAudio() && recordingError().isEmpty())
        return QStringLiteral("noSpeech");
    if ((!m_meeting || m_meeting->transcript().isEmpty()) && trimmedLiveTranscript().isEmpty())
        return QStringLiteral("empty");
    return QStringLiteral("full");
}

QString MacMeetingDetailViewModel::copiedTranscriptVersion() const
{
    return m_copiedTranscriptVersion ? DetailTabs::title(*m_copiedTranscriptVersion) : QString();
}

QStringList MacMeetingDetailViewModel::availableTranscriptVersions() const
{
    QStringList versions;
    if (hasFullTranscript())
        versions.append(DetailTabs::title(TranscriptVersion::full));
    if (!trimmedLiveTranscript().isEmpty())
        versions.append(DetailTabs::title(TranscriptVersion::live));
    return versions;
}

bool MacMeetingDetailViewModel::hasFullTranscript() const
{
    return m_meeting && !Text::isBlank(m_meeting->transcript());
}

bool MacMeetingDetailViewModel::hasStoredTranscript() const
{
    return m_meeting && !m_meeting->transcript().isEmpty();
}

QString MacMeetingDetailViewModel::trimmedLiveTranscript() const
{
    return m_meeting ? Text::trimmed(m_meeting->liveTranscript()) : QString();
}

QString MacMeetingDetailViewModel::transcriptWithSpeakerNames() const
{
    if (!m_meeting)
        return {};
    // Named once per transcript and mapping: the screen looks at it on every change of the
    // meeting, and naming a transcript of megabytes takes tens of milliseconds.
    const QString transcript = m_meeting->transcript();
    const QString labels = m_meeting->speakerLabelsJSON();
    if (!m_namedTranscript || m_namedTranscript->transcript != transcript || m_namedTranscript->labels != labels)
        m_namedTranscript = NamedTranscript{transcript, labels, m_meeting->transcriptWithSpeakerNames()};
    return m_namedTranscript->named;
}

QAbstractItemModel* MacMeetingDetailViewModel::transcriptBlocks() const
{
    return m_transcriptBlocks;
}

void MacMeetingDetailViewModel::updateTranscriptBlocks()
{
    QString body = transcriptBody();
    if (body == m_blocksBody)
        return;
    m_blocksBody = std::move(body);
    // A long block (turns on lines of their own, with no blank line between them) is shown in
    // pieces of bounded length, each laid out as it scrolls into view; a change of the text
    // changes the rows of the pieces it touched.
    m_transcriptBlocks->setPieces(TranscriptTurns::shownPieces(m_blocksBody));
}

QString MacMeetingDetailViewModel::transcriptBody() const
{
    if (!m_meeting || m_isEditingFullTranscript)
        return {};
    const QString live = trimmedLiveTranscript();
    if (m_selectedTranscriptVersion == TranscriptVersion::live && !live.isEmpty())
        return live;
    if (!m_meeting->transcript().isEmpty())
        return transcriptWithSpeakerNames();
    return live;
}

bool MacMeetingDetailViewModel::canCopyFullTranscript() const
{
    return hasFullTranscript();
}

bool MacMeetingDetailViewModel::canCopyLiveTranscript() const
{
    return !trimmedLiveTranscript().isEmpty() || !liveTranscriptForThisMeeting().isEmpty();
}

QString MacMeetingDetailViewModel::transcribeStageText() const
{
    if (!voxwell().isTranscribing()) {
        // Stopped, the recording still being stored and merged.
        const QString status = isActiveMeeting() ? capture().finalizeStatus() : QString();
        return status.isEmpty() ? QStringLiteral("Wrapping up recording…") : status;
    }
    const QString stage = voxwell().transcribeStage();
    if (!stage.isEmpty())
        return stage;
    return voxwell().isBuiltInASRServing() ? QStringLiteral("Processing with the built-in recognizer")
                                           : QStringLiteral("Processing with Parakeet v3");
}

bool MacMeetingDetailViewModel::showASRDownload() const
{
    // Only while model bytes really arrive: a preparation that cannot reach the hub shows none.
    return voxwell().isASRDownloadReceiving() && voxwell().asrDownloadProgress() < 1.0;
}

QString MacMeetingDetailViewModel::recognizerNote() const
{
    if (!voxwell().isBuiltInASRServing() || showASRDownload())
        return {};
    return QStringLiteral("Parakeet v3 is not available, so the built-in recognizer (") + VoxwellService::builtInRecognizerName
           + QStringLiteral(") transcribes this recording.");
}

double MacMeetingDetailViewModel::asrDownloadProgress() const
{
    return voxwell().asrDownloadProgress();
}

QString MacMeetingDetailViewModel::asrDownloadText() const
{
    return QStringLiteral("Downloading Parakeet v3 models (")
         + QString::asprintf("%lld", static_cast<long long>(voxwell().asrDownloadProgress() * 100)) + QStringLiteral("%)");
}

QStringList MacMeetingDetailViewModel::speakerOptions() const
{
    return TranscriptTurns::speakerOptions(m_meeting ? m_meeting->detectedSpeakerLabels() : QStringList(), m_turns->turns());
}

QAbstractItemModel* MacMeetingDetailViewModel::speakerChoices() const
{
    return m_speakerChoices;
}

void MacMeetingDetailViewModel::loadSpeakerChoices()
{
    QStringList options = speakerOptions();
    if (options != m_speakerChoices->stringList())
        m_speakerChoices->setStringList(options);
}

void MacMeetingDetailViewModel::setSelectedTranscriptVersion(TranscriptVersion version)
{
    if (version == m_selectedTranscriptVersion)
        return;
    m_selectedTranscriptVersion = version;
    emitGroup(Group::transcript);
}

void MacMeetingDetailViewModel::setEditingFullTranscript(bool editing)
{
    if (editing == m_isEditingFullTranscript)
        return;
    m_isEditingFullTranscript = editing;
    emitGroup(Group::transcript);
}

void MacMeetingDetailViewModel::selectTranscriptVersion(const QString& title)
{
    const auto version = DetailTabs::versionFromTitle(title);
    if (!version)
        return;
    if (*version == TranscriptVersion::live) {
        // Unsaved edits are dropped: the live version is read-only.
        m_turns->setTurns({});
        setEditingFullTranscript(false);
    }
    setSelectedTranscriptVersion(*version);
}

void MacMeetingDetailViewModel::setTranscriptBusy(bool busy)
{
    if (busy == m_isTranscriptBusy)
        return;
    m_isTranscriptBusy = busy;
    emitGroup(Group::transcript);
}

void MacMeetingDetailViewModel::beginFullTranscriptEdit()
{
    if (!m_meeting || m_isTranscriptBusy)
        return;
    const QString transcript = m_meeting->transcript();
    if (transcript.size() < transcriptLengthOnWorker) {
        openTranscriptEditor(TranscriptTurns::parse(transcript));
        return;
    }
    // Hundreds of thousands of turns are parsed in a few hundred milliseconds: on a worker.
    setTranscriptBusy(true);
    auto* watcher = new QFutureWatcher<QList<EditableTranscriptTurn>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, meeting = m_meeting, transcript] {
        watcher->deleteLater();
        setTranscriptBusy(false);
        if (m_meeting != meeting)
            return;
        // The transcript changed while it was read: the editor opens on the one stored now.
        if (m_meeting->transcript() != transcript) {
            beginFullTranscriptEdit();
            return;
        }
        openTranscriptEditor(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(WorkerPool::shared(), [transcript] { return TranscriptTurns::parse(transcript); }));
}

void MacMeetingDetailViewModel::openTranscriptEditor(QList<EditableTranscriptTurn> turns)
{
    m_turns->setTurns(std::move(turns));
    setSelectedTranscriptVersion(TranscriptVersion::full);
    setEditingFullTranscript(true);
}

void MacMeetingDetailViewModel::saveEditedTranscript()
{
    if (!m_meeting || m_isTranscriptBusy || !m_isEditingFullTranscript)
        return;
    const QList<EditableTranscriptTurn> turns = m_turns->turns();
    const QString segmentsJSON = m_meeting->transcriptSegmentsJSON();
    // About the length of the text they make ("**" + speaker + ":** " + text, blank lines between).
    qsizetype length = 0;
    for (const EditableTranscriptTurn& turn : turns)
        length += turn.speaker.size() + turn.text.size() + 7;
    if (length < transcriptLengthOnWorker) {
        storeEditedTranscript(TranscriptTurns::savedEdit(turns, segmentsJSON), segmentsJSON);
        return;
    }
    // The text of every turn, the timed segments' JSON read and written again and the store's
    // write of tens of megabytes: off the main thread. The editor stays as it is until then.
    setTranscriptBusy(true);
    auto* watcher = new QFutureWatcher<TranscriptTurns::SavedEdit>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, meeting = m_meeting, segmentsJSON] {
        watcher->deleteLater();
        setTranscriptBusy(false);
        if (m_meeting == meeting)
            storeEditedTranscript(watcher->result(), segmentsJSON);
    });
    watcher->setFuture(
        QtConcurrent::run(WorkerPool::shared(), [turns, segmentsJSON] { return TranscriptTurns::savedEdit(turns, segmentsJSON); }));
}

void MacMeetingDetailViewModel::storeEditedTranscript(const TranscriptTurns::SavedEdit& saved, const QString& segmentsJSONBefore)
{
    // Nothing left to save: the meeting stays as it is and the editor open.
    if (saved.transcript.isEmpty())
        return;
    const bool isLong = saved.transcript.size() >= transcriptLengthOnWorker;
    m_meeting->setTranscript(saved.transcript);
    // Segments the edit was not worked out from (changed meanwhile) stay as they are.
    if (saved.segmentsJSON && m_meeting->transcriptSegmentsJSON() == segmentsJSONBefore)
        m_meeting->setTranscriptSegmentsJSON(*saved.segmentsJSON);
    m_meeting->setUpdatedAt(Dates::now());
    if (DataContext* current = isLong ? context() : nullptr) {
        // The write of tens of megabytes runs on the store's writer thread.
        current->saveInBackground([self = QPointer<MacMeetingDetailViewModel>(this)](const QString& failure) {
            if (self)
                self->setSaveError(failure.isEmpty() ? QString() : unsavedMeetingText(failure));
        });
    } else {
        saveMeeting();
    }
    m_turns->setTurns({});
    setEditingFullTranscript(false);
    setSelectedTranscriptVersion(TranscriptVersion::full);
    refresh();
}

void MacMeetingDetailViewModel::cancelFullTranscriptEdit()
{
    if (m_isTranscriptBusy)
        return;
    m_turns->setTurns({});
    setEditingFullTranscript(false);
}

void MacMeetingDetailViewModel::normalizeTranscriptVersion()
{
    const QStringList versions = availableTranscriptVersions();
    if (versions.isEmpty()) {
        setSelectedTranscriptVersion(TranscriptVersion::full);
        setEditingFullTranscript(false);
        return;
    }
    if (!versions.contains(selectedTranscriptVersion()))
        setSelectedTranscriptVersion(*DetailTabs::versionFromTitle(versions.first()));
    if (m_selectedTranscriptVersion == TranscriptVersion::live)
        setEditingFullTranscript(false);
}

void MacMeetingDetailViewModel::copyTranscript(const QString& versionTitle)
{
    const auto version = DetailTabs::versionFromTitle(versionTitle);
    if (!version || !m_meeting)
        return;
    QString source;
    if (*version == TranscriptVersion::full) {
        source = transcriptWithSpeakerNames();
    } else {
        source = trimmedLiveTranscript();
        if (source.isEmpty())
            source = liveTranscriptForThisMeeting();
    }
    const QString text = TranscriptTurns::plainCopyText(source);
    if (text.isEmpty())
        return;
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(text);
    }
    emit copied(text);
    m_copiedTranscriptVersion = version;
    emitGroup(Group::transcript);
    QPointer<MacMeetingDetailViewModel> self(this);
    const TranscriptVersion copiedVersion = *version;
    QTimer::singleShot(copiedConfirmationMs, this, [self, copiedVersion] {
        if (self && self->m_copiedTranscriptVersion == copiedVersion) {
            self->m_copiedTranscriptVersion.reset();
            self->emitGroup(Group::transcript);
        }
    });
}

// MARK: - Toolbar

void MacMeetingDetailViewModel::toggleFavorite()
{
    if (!m_meeting)
        return;
    m_meeting->setIsFavorite(!m_meeting->isFavorite());
    m_meeting->setUpdatedAt(Dates::now());
    saveMeeting();
    refresh();
}

void MacMeetingDetailViewModel::openCopilotWindow()
{
    AppNotificationCenter::shared().post(QString::fromLatin1(Names::macOpenCopilotWindow));
}

void MacMeetingDetailViewModel::startReanalysis()
{
    if (!m_meeting)
        return;
    if (controller().startReanalysis(m_meeting) == MeetingRecordingController::AnalysisStart::noModel) {
        Log::writeLine(QStringLiteral("⚠️ Analysis not started: no AI model is available"));
        setShowModelNeeded(true);
    }
}

void MacMeetingDetailViewModel::setShowModelNeeded(bool show)
{
    if (show == m_showModelNeeded)
        return;
    m_showModelNeeded = show;
    emit modelNeededChanged();
}

QString MacMeetingDetailViewModel::modelNeededTitle() const
{
    return ModelNeeded::title;
}

QString MacMeetingDetailViewModel::modelNeededMessage() const
{
    return ModelNeeded::message;
}

QString MacMeetingDetailViewModel::openModelSettingsTitle() const
{
    return ModelNeeded::openSettingsTitle;
}

void MacMeetingDetailViewModel::openModelSettings()
{
    setShowModelNeeded(false);
    ModelNeeded::openModelSettings();
}

void MacMeetingDetailViewModel::dismissModelNeeded()
{
    setShowModelNeeded(false);
}

void MacMeetingDetailViewModel::emailMeeting(int kind)
{
    if (!m_meeting || kind < 0 || kind > 2)
        return;
    ExportInteraction interaction = ExportInteraction::desktop();
    QPointer<MacMeetingDetailViewModel> self(this);
    interaction.showAlert = [self](AlertStyle, const QString& message, const QString& informative) {
        if (self)
            self->showNotice(message, informative);
    };
    const auto emailKind = MacEmailComposerService::Kind(kind);
    // A sent action-items mail marks the items with their recipients.
    if (MacEmailComposerService(interaction).compose(*m_meeting, emailKind) && emailKind == MacEmailComposerService::Kind::actionItems)
        saveMeeting();
}

void MacMeetingDetailViewModel::copyMeetingAsText()
{
    if (!m_meeting)
        return;
    MacMeetingExportService::Options options;
    options.includeTranscript = false;
    options.includeNotes = true;
    options.includeAttendeeEmails = true;
    MacMeetingExportService::copyPlainText(*m_meeting, options);
}

QString MacMeetingDetailViewModel::proposedExportFileName(int format) const
{
    if (!m_meeting || format < 0 || format > 2)
        return {};
    return MacMeetingExportService::fileName(*m_meeting, MacMeetingExportService::Format(format));
}

QString MacMeetingDetailViewModel::exportFileExtension(int format) const
{
    if (format < 0 || format > 2)
        return {};
    return MacMeetingExportService::extension(MacMeetingExportService::Format(format));
}

QUrl MacMeetingDetailViewModel::proposedExportLocation(int format) const
{
    const QString name = proposedExportFileName(format);
    if (name.isEmpty())
        return {};
    return ExportSupport::proposedSaveLocation(name);
}

void MacMeetingDetailViewModel::exportToLocation(int format, const QUrl& location, const QUrl& folder, const QString& typedName)
{
    if (!m_meeting || format < 0 || format > 2)
        return;
    const QString path = ExportSupport::savedFilePath(location, folder, typedName, proposedExportFileName(format), exportFileExtension(format));
    if (path.isEmpty()) {
        showNotice(ExportSupport::noFileChosenTitle, ExportSupport::noFileChosenText);
        return;
    }
    exportTo(format, path);
}

void MacMeetingDetailViewModel::exportTo(int format, const QString& path)
{
    if (!m_meeting || format < 0 || format > 2 || path.isEmpty())
        return;
    // The view asked for the location already; the export service renders, writes atomically
    // and reports a failed write through the alert.
    ExportInteraction interaction = ExportInteraction::desktop();
    interaction.runSavePanel = [path](const SavePanelRequest&) { return std::optional<QString>(path); };
    QPointer<MacMeetingDetailViewModel> self(this);
    interaction.showAlert = [self](AlertStyle, const QString& message, const QString& informative) {
        if (self)
            self->showNotice(message, informative);
    };
    MacMeetingExportService::Options options;
    options.includeTranscript = false;
    options.includeNotes = true;
    options.includeAttendeeEmails = true;
    const auto written = MacMeetingExportService(interaction).exportMeeting(*m_meeting, MacMeetingExportService::Format(format), options);
    if (written && *written != m_lastExportURL) {
        m_lastExportURL = *written;
        emit exportChanged();
    }
}

void MacMeetingDetailViewModel::revealLastExport()
{
    if (m_lastExportURL.isEmpty() || FileManager::revealFile(m_lastExportURL))
        return;
    showNotice(QStringLiteral("No file manager"),
               QStringLiteral("No file manager is installed to show the export. It was saved as ") + m_lastExportURL + u'.');
}

// MARK: - Analysis

bool MacMeetingDetailViewModel::isReanalyzing() const
{
    return m_meeting && controller().isAnalyzing(m_meeting->id());
}

QString MacMeetingDetailViewModel::reanalyzeStatus() const
{
    return m_meeting ? controller().analysisStatus(m_meeting->id()) : QString();
}

bool MacMeetingDetailViewModel::hasAvailableModel() const
{
    return MLXService::shared().hasAvailableModel();
}

bool MacMeetingDetailViewModel::showAnalysisAvailableCard() const
{
    return m_meeting && !m_meeting->transcript().isEmpty() && !m_meeting->isProcessed() && m_meeting->summary().isEmpty();
}

QString MacMeetingDetailViewModel::analyzingText() const
{
    const QString status = reanalyzeStatus();
    return status.isEmpty() ? QStringLiteral("Analyzing...") : status;
}

void MacMeetingDetailViewModel::runSection(int value)
{
    if (!m_meeting || value < 0 || value > int(Section::risks))
        return;
    const auto section = Section(value);
    if (m_sectionRunning.contains(section))
        return;
    m_sectionRunning.insert(section);
    m_sectionStatus.insert(section, QStringLiteral("Starting…"));
    m_sectionError.reset();
    emit sectionsChanged();
    emitGroup(Group::analysis);
    refreshTabs();
    performSectionRun(section);
}

QVariantList MacMeetingDetailViewModel::runningSections() const
{
    QList<int> sections;
    for (Section section : m_sectionRunning)
        sections.append(int(section));
    std::sort(sections.begin(), sections.end());
    QVariantList list;
    for (int section : sections)
        list.append(section);
    return list;
}

QVariantMap MacMeetingDetailViewModel::sectionStatuses() const
{
    QVariantMap statuses;
    for (auto it = m_sectionStatus.cbegin(); it != m_sectionStatus.cend(); ++it)
        statuses.insert(QString::number(int(it.key())), it.value());
    return statuses;
}

bool MacMeetingDetailViewModel::isSectionRunning(int section) const
{
    return m_sectionRunning.contains(Section(section));
}

QString MacMeetingDetailViewModel::sectionStatus(int section) const
{
    return m_sectionStatus.value(Section(section));
}

QCoro::Task<void> MacMeetingDetailViewModel::performSectionRun(Section section)
{
    const std::shared_ptr<Meeting> meeting = m_meeting;
    QPointer<MacMeetingDetailViewModel> self(this);
    const auto progress = [self, section](const QString& status) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, section, status] {
                if (!self || !self->m_sectionRunning.contains(section))
                    return;
                self->m_sectionStatus.insert(section, status);
                emit self->sectionsChanged();
            },
            Qt::QueuedConnection);
    };
    QString failure;
    try {
        co_await MeetingFocusedAnalysisService::shared().analyze(serviceSection(section), meeting,
                                                                 MeetingRecordingController::contextOf(*meeting), progress);
    } catch (const std::exception& error) {
        failure = errorDescription(error);
    }
    if (!self)
        co_return;
    if (!failure.isEmpty())
        self->m_sectionError = sectionTitle(section) + QStringLiteral(": ") + failure;
    self->m_sectionRunning.remove(section);
    self->m_sectionStatus.remove(section);
    emit self->sectionsChanged();
    self->refresh();
}

// MARK: - Lifecycle

void MacMeetingDetailViewModel::handleDetailDisappear()
{
    if (m_hasDisappeared)
        return;
    m_hasDisappeared = true;
    player().stopPlayback();
    if (m_smartPrepSaveTimer)
        m_smartPrepSaveTimer->stop();
    persistSmartPrepUserContext();
    const MacAudioCaptureService& service = capture();
    if (!service.isCapturing() && !service.isFinalizingTranscription())
        capture().deleteTemporaryRecordingFiles();
    if (m_attachedID)
        controller().detachView(*m_attachedID);
    m_attachedID.reset();
}

}  // namespace tanvo
