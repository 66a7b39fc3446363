/*
 * Turns app commands, search hits and palette picks into a section switch, often followed by a
 * second command posted a moment later for the page that the switch brings up. What the detail
 * column shows is not stored but worked out from the search text and the section index, so the
 * setters mainly have to emit the right change signals. The update banner's text and the recording
 * notice are read through from their services, whose signals are passed on. App commands are heard
 * only after start() has subscribed to them; navigate() and the setters work without it.
 */
#include "app/MacMainViewModel.h"

#include "app/CaptureControl.h"
#include "app/MacSidebarItem.h"
#include "integrations/CalendarService.h"
#include "integrations/UpdateService.h"
#include "integrations/search/MacPDFIndexService.h"
#include "models/Meeting.h"
#include "platform/AppNotificationCenter.h"
#include "platform/Ids.h"
#include "platform/MemoryRelease.h"
#include "platform/Text.h"
#include "store/DataController.h"

#include <QTimer>

// The section views live in their own QML modules; the main view uses them.
#include "app/ViewPlugins.h"

namespace tanvo {

using Names = AppNotificationCenter;

namespace {

// The enumerator's value is the sidebar index, and detailTitle() casts the index back, so the
// enumerators have to count up from 0 in sidebar order without gaps.
int sectionIndex(MacSidebarItem item)
{
    return int(item);
}

// A user-info text that is present, is text and is not empty.
std::optional<QString> usableText(const QVariantMap& userInfo, const char* key)
{
    const QVariant value = userInfo.value(QString::fromLatin1(key));
    // Tested before converting, because toString() would also turn a number into text: a stored 42
    // is refused here, not read as "42". A missing key gives an invalid variant and fails the same
    // test.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = value.toString();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

}  // namespace

MacMainViewModel::MacMainViewModel(QObject* parent)
    : MacMainViewModel(AppNotificationCenter::shared(), MacCaptureControl::shared(), UpdateService::shared(), parent)
{
}

MacMainViewModel::MacMainViewModel(AppNotificationCenter& center, MacCaptureControl& capture, UpdateService& updates,
                                   QObject* parent)
    : QObject(parent), m_center(center), m_capture(capture), m_updates(updates)
{
    // The banner's visibility depends on readiness and its text on the version, yet both
    // properties share one notify signal, so either change has to raise it.
    connect(&m_updates, &UpdateService::isReadyToInstallChanged, this, &MacMainViewModel::updateBannerChanged);
    connect(&m_updates, &UpdateService::latestVersionChanged, this, &MacMainViewModel::updateBannerChanged);
    connect(&m_capture, &MacCaptureControl::recordingNoticeChanged, this, &MacMainViewModel::recordingNoticeChanged);
}

void MacMainViewModel::setSelectedSidebar(int section)
{
    // Folding comes before the comparison below, so an index out of range deselects the section
    // once and a second such call emits nothing.
    if (section < -1 || section >= int(MacSidebarItems::allCases().size()))
        section = -1;
    if (section == m_selectedSidebar)
        return;
    m_selectedSidebar = section;
    emit selectedSidebarChanged();
    // Emitted even while search results cover the section, because detailTitle() follows the
    // selection in that state too.
    emit detailChanged();
    // The page left behind held its rows and reads: their memory goes back to the system.
    MemoryRelease::returnFreedMemorySoon();
}

void MacMainViewModel::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    // The old query and kind are taken before the text is replaced, so that only real changes are
    // signalled. From "plan" to "plan " just the text changes; from "p" to "pl" the query changes
    // too; from empty to "p" the detail kind changes as well.
    const QString previousQuery = searchQuery();
    const DetailKind previousKind = detailKind();
    m_searchText = text;
    emit searchTextChanged();
    if (searchQuery() != previousQuery)
        emit searchQueryChanged();
    if (detailKind() != previousKind) {
        emit detailChanged();
        MemoryRelease::returnFreedMemorySoon();
    }
}

QString MacMainViewModel::searchQuery() const
{
    return Text::trimmed(m_searchText);
}

MacMainViewModel::DetailKind MacMainViewModel::detailKind() const
{
    // The search wins over the section, which stays selected underneath and shows again once the
    // text is cleared. Text of nothing but white space does not count as a search.
    if (!searchQuery().isEmpty())
        return DetailKind::SearchResults;
    if (m_selectedSidebar >= 0)
        return DetailKind::Section;
    return DetailKind::Placeholder;
}

QString MacMainViewModel::detailTitle() const
{
    if (m_selectedSidebar < 0)
        return {};
    return MacSidebarItems::title(MacSidebarItem(m_selectedSidebar));
}

void MacMainViewModel::setShowSemanticPalette(bool show)
{
    if (show == m_showSemanticPalette)
        return;
    m_showSemanticPalette = show;
    emit showSemanticPaletteChanged();
}

bool MacMainViewModel::isUpdateBannerVisible() const
{
    return m_showUpdateBanner && m_updates.isReadyToInstall();
}

QString MacMainViewModel::updateBannerText() const
{
    return QStringLiteral("Tanvo ") + m_updates.latestVersion() + QStringLiteral(" is ready to install");
}

QString MacMainViewModel::recordingNotice() const
{
    return m_capture.recordingNotice();
}

void MacMainViewModel::dismissRecordingNotice()
{
    m_capture.dismissRecordingNotice();
}

void MacMainViewModel::closeUpdateBanner()
{
    if (!m_showUpdateBanner)
        return;
    // Nothing sets this flag back, so a closed banner stays closed for the life of this view, even
    // when the update service announces another version.
    m_showUpdateBanner = false;
    emit updateBannerChanged();
}

void MacMainViewModel::restartToUpdate()
{
    m_updates.installAndRelaunch();
}

void MacMainViewModel::selectSection(int section)
{
    setSelectedSidebar(section);
}

void MacMainViewModel::subscribe(const char* name, std::function<void(const QVariantMap&)> handler)
{
    m_center.addObserver(QString::fromLatin1(name), this, std::move(handler));
}

namespace {
// One holder shared by all views. It is built on first use, so the tasks can be set before any
// view exists.
MacMainViewModel::StartupTasks& startupTasks()
{
    static MacMainViewModel::StartupTasks tasks;
    return tasks;
}
}  // namespace

void MacMainViewModel::setStartupTasks(StartupTasks tasks)
{
    startupTasks() = std::move(tasks);
}

void MacMainViewModel::start()
{
    // A repeated call would subscribe a second time, and each command would then be handled twice.
    if (m_started)
        return;
    m_started = true;
    // Calling an empty std::function throws, hence the test. The flag goes in by reference so that
    // the tasks can record their attempt in this view.
    if (startupTasks())
        startupTasks()(m_hasAttemptedModelLoad);
    // Builds a handler that only switches to the given section. The item is captured by value
    // because the handlers outlive this call.
    const auto select = [this](MacSidebarItem item) { return [this, item](const QVariantMap&) { selectSection(sectionIndex(item)); }; };
    subscribe(Names::macNewMeeting, select(MacSidebarItem::meetings));
    subscribe(Names::macNewNote, [this](const QVariantMap&) {
        // A shown Notes page makes the note itself; a page that this command brings up was not
        // there to hear it, so it is asked again once it is, as for a quick note.
        const int notes = sectionIndex(MacSidebarItem::notes);
        // Has to be read before the switch, which changes the selection it tests. A Notes section
        // covered by search results counts as not shown.
        const bool wasShown = detailKind() == DetailKind::Section && m_selectedSidebar == notes;
        selectSection(notes);
        if (!wasShown)
            postLater(quickActionDelayMs, QString::fromLatin1(Names::macPerformQuickNote));
    });
    subscribe(Names::macNewChat, select(MacSidebarItem::chat));
    subscribe(Names::macStartQuickRecording, [this](const QVariantMap&) {
        selectSection(sectionIndex(MacSidebarItem::meetings));
        postLater(quickActionDelayMs, QString::fromLatin1(Names::macPerformQuickRecording));
    });
    subscribe(Names::macCreateQuickNote, [this](const QVariantMap&) {
        selectSection(sectionIndex(MacSidebarItem::notes));
        postLater(quickActionDelayMs, QString::fromLatin1(Names::macPerformQuickNote));
    });
    subscribe(Names::macOpenActionItems, select(MacSidebarItem::actionItems));
    subscribe(Names::macOpenProjects, select(MacSidebarItem::projects));
    subscribe(Names::macAutoStartRecordingForEvent,
              [this](const QVariantMap& userInfo) { handleCalendarEventNotification(userInfo, true); });
    subscribe(Names::macOpenCalendarMeeting,
              [this](const QVariantMap& userInfo) { handleCalendarEventNotification(userInfo, false); });
    subscribe(Names::macOpenCopilotWindow, [this](const QVariantMap&) { emit openCopilotWindowRequested(); });
    subscribe(Names::macNavigateToMeeting, [this](const QVariantMap& userInfo) { handleNavigateToMeeting(userInfo); });
    subscribe(Names::macStopActiveMeetingRecording, [this](const QVariantMap&) { handleStopActiveMeetingRecording(); });
    // Stays last: this releases the commands queued while the window opened, and their handlers
    // must be subscribed by then.
    m_center.mainWindowListening();
}

void MacMainViewModel::postLater(int delayMs, const QString& name, const QVariantMap& userInfo)
{
    // Scheduled on the centre, not on this view: a follow-up is never cancelled, also when the
    // window closes in the meantime.
    AppNotificationCenter* center = &m_center;
    // The lambda holds copies and the centre's address but not this view, so it can still run
    // after the view is gone.
    QTimer::singleShot(delayMs, center, [center, name, userInfo] { center->post(name, userInfo); });
}

void MacMainViewModel::postOpenMeetingByID(int delayMs, const QString& meetingID, bool autoStartRecording)
{
    postLater(delayMs, QString::fromLatin1(Names::macOpenMeetingByID),
              {{QString::fromLatin1(Names::meetingIDKey), meetingID},
               {QString::fromLatin1(Names::autoStartRecordingKey), autoStartRecording}});
}

void MacMainViewModel::handleNavigateToMeeting(const QVariantMap& userInfo)
{
    const auto meetingID = usableText(userInfo, Names::meetingIDKey);
    if (!meetingID)
        return;
    const QVariant autoStart = userInfo.value(QString::fromLatin1(Names::autoStartRecordingKey));
    // Only a real Bool true starts a recording. A number 1 or the text "true" still opens the
    // meeting, but without recording.
    const bool autoStartRecording = autoStart.typeId() == QMetaType::Bool && autoStart.toBool();
    selectSection(sectionIndex(MacSidebarItem::meetings));
    postOpenMeetingByID(openMeetingDelayMs, *meetingID, autoStartRecording);
}

void MacMainViewModel::handleStopActiveMeetingRecording()
{
    if (!m_capture.isCapturing())
        return;
    // Read once and used for both follow-ups, so the stop names the meeting that was recording
    // now, even if another one is active when the timers fire.
    const QString meetingID = m_capture.activeMeetingID();
    if (meetingID.isEmpty())
        return;
    selectSection(sectionIndex(MacSidebarItem::meetings));
    postOpenMeetingByID(openMeetingDelayMs, meetingID, false);
    // Both timers start in this call: the meeting opens after 50 ms and the stop follows at 150
    // ms, which leaves its page about 100 ms to come up.
    postLater(stopCaptureDelayMs, QString::fromLatin1(Names::macStopCaptureForMeeting),
              {{QString::fromLatin1(Names::meetingIDKey), meetingID}});
}

void MacMainViewModel::handleCalendarEventNotification(const QVariantMap& userInfo, bool autoStart)
{
    const auto eventID = usableText(userInfo, Names::calendarEventIDKey);
    if (!eventID)
        return;
    // The returned task is not awaited. A QCoro task starts at once and runs on after its handle
    // is dropped, so this returns at the first suspension.
    openCalendarEventMeeting(*eventID, autoStart);
}

// The event ID is taken by value so that it lives in the coroutine's frame; a reference to the
// caller's text would dangle after the first suspension.
QCoro::Task<void> MacMainViewModel::openCalendarEventMeeting(QString eventID, bool autoStart)
{
    CalendarService& calendar = CalendarService::shared();
    // Without calendar access, or for an event the calendars no longer hold, nothing happens.
    if (!calendar.isAuthorized())
        co_return;
    const std::optional<CalendarEvent> event = calendar.eventStore().event(eventID);
    if (!event)
        co_return;
    // A context set earlier is kept; the main one is filled in only where there is none.
    calendar.setModelContext(calendar.modelContext() ? calendar.modelContext() : &DataController::shared().mainContext());
    // The window may close while the search for the meeting is suspended. The guarded pointer
    // turns null then, and it is checked before any member is touched again.
    QPointer<MacMainViewModel> self(this);
    auto finding = calendar.meetingForEvent(*event);
    const std::shared_ptr<Meeting> meeting = co_await std::move(finding);
    if (!self || !meeting)
        co_return;
    selectSection(sectionIndex(MacSidebarItem::meetings));
    postOpenMeetingByID(openMeetingDelayMs, uuidText(meeting->id()), autoStart);
}

// Kinds from "project" to "commitment" open just their section and leave the identifier unused. An
// unknown kind does nothing.
void MacMainViewModel::navigate(const QString& kind, const QString& identifier)
{
    const auto openMeeting = [this](const QString& meetingID) {
        selectSection(sectionIndex(MacSidebarItem::meetings));
        postOpenMeetingByID(openMeetingDelayMs, meetingID, false);
    };
    if (kind == u"meeting" || kind == u"actionItem") {
        openMeeting(identifier);
    } else if (kind == u"decision") {
        if (identifier.isEmpty())
            selectSection(sectionIndex(MacSidebarItem::decisions));
        else
            openMeeting(identifier);
    } else if (kind == u"project") {
        selectSection(sectionIndex(MacSidebarItem::projects));
    } else if (kind == u"note") {
        selectSection(sectionIndex(MacSidebarItem::notes));
    } else if (kind == u"contact") {
        selectSection(sectionIndex(MacSidebarItem::contacts));
    } else if (kind == u"client") {
        selectSection(sectionIndex(MacSidebarItem::clients));
    } else if (kind == u"commitment") {
        selectSection(sectionIndex(MacSidebarItem::commitments));
    } else if (kind == u"pdf") {
        // Only a document that is still indexed opens its chat.
        if (MacPDFIndexService::shared().isIndexed(identifier))
            setPendingPDFChat(identifier);
    }
}

void MacMainViewModel::setPendingPDFChat(const QString& documentId)
{
    // Asking for the document that is already pending emits nothing; the same chat is signalled
    // again only after the property has held another value, such as empty.
    if (m_pendingPDFChat == documentId)
        return;
    m_pendingPDFChat = documentId;
    emit pendingPDFChatChanged();
}

void MacMainViewModel::handlePalettePick(const QString& kind, const QString& identifier)
{
    setShowSemanticPalette(false);
    if (!kind.isEmpty())
        navigate(kind, identifier);
}

void MacMainViewModel::selectSearchResult(const QString& kind, const QString& identifier)
{
    // Cleared first because search results outrank the section in detailKind() and would go on
    // covering the page that navigate() selects.
    setSearchText(QString());
    navigate(kind, identifier);
}

}  // namespace tanvo
