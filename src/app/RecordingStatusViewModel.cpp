/*
 * Presents the state of the capture control and the meetings query as display values, and turns
 * button presses into calls or notifications. Nothing but the placement is stored here: each
 * getter reads its source again, and one changed signal covers every source. Pause and resume act
 * on the capture directly, while stopping and opening a meeting are posted to the notification
 * center for others to carry out.
 */
#include "app/RecordingStatusViewModel.h"

#include "app/CaptureControl.h"
#include "app/MainWindowActivation.h"
#include "app/RecordingDuration.h"
#include "platform/AppNotificationCenter.h"
#include "platform/Text.h"

#include <QTimer>

namespace tanvo {

RecordingStatusViewModel::RecordingStatusViewModel(QObject* parent)
    : RecordingStatusViewModel(MacCaptureControl::shared(), AppNotificationCenter::shared(), nullptr, parent)
{
}

RecordingStatusViewModel::RecordingStatusViewModel(MacCaptureControl& capture, AppNotificationCenter& center,
                                                   MeetingsQuery* meetings, QObject* parent)
    : QObject(parent), m_capture(capture), m_center(center), m_meetings(meetings)
{
    // The delegating constructor passes nullptr, so the shared query is looked up here, before the
    // connections below need it.
    if (!m_meetings)
        m_meetings = &MeetingsQuery::shared();
    connect(&m_capture, &MacCaptureControl::stateChanged, this, &RecordingStatusViewModel::changed);
    connect(&m_capture, &MacCaptureControl::durationChanged, this, &RecordingStatusViewModel::changed);
    connect(m_meetings, &MeetingsQuery::meetingsChanged, this, &RecordingStatusViewModel::changed);
}

void RecordingStatusViewModel::setPlacement(Placement placement)
{
    if (placement == m_placement)
        return;
    m_placement = placement;
    emit placementChanged();
    // The placement also decides whether a blank title counts, so the title properties must be
    // read again.
    emit changed();
}

bool RecordingStatusViewModel::isVisible() const
{
    return m_capture.isCapturing() || m_capture.isFinalizingTranscription();
}

QString RecordingStatusViewModel::statusText() const
{
    // Finalizing is tested before pausing, so a paused recording that is being finalized does not
    // read as "Recording paused".
    if (m_capture.isFinalizingTranscription()) {
        const QString status = m_capture.finalizeStatus();
        return status.isEmpty() ? QStringLiteral("Finalizing recording") : status;
    }
    if (m_capture.isPaused())
        return QStringLiteral("Recording paused");
    return QStringLiteral("Recording");
}

bool RecordingStatusViewModel::isPaused() const
{
    return m_capture.isPaused();
}

bool RecordingStatusViewModel::showsElapsed() const
{
    return m_capture.isCapturing();
}

QString RecordingStatusViewModel::elapsedText() const
{
    return formatRecordingDuration(m_capture.duration());
}

bool RecordingStatusViewModel::controlsEnabled() const
{
    // Stricter than showsElapsed: if capture is still reported during finalizing, the time stays
    // visible while the buttons are off.
    return m_capture.isCapturing() && !m_capture.isFinalizingTranscription();
}

bool RecordingStatusViewModel::canOpen() const
{
    return !m_capture.activeMeetingID().isEmpty();
}

QString RecordingStatusViewModel::pauseResumeTitle() const
{
    return m_capture.isPaused() ? QStringLiteral("Resume") : QStringLiteral("Pause");
}

QString RecordingStatusViewModel::pauseResumeIcon() const
{
    return m_capture.isPaused() ? QStringLiteral("play.fill") : QStringLiteral("pause.fill");
}

std::optional<QString> RecordingStatusViewModel::activeMeetingTitle() const
{
    const QUuid activeID = QUuid::fromString(m_capture.activeMeetingID());
    // Empty or malformed text parses to the null identifier, which must not be compared with the
    // meetings.
    if (activeID.isNull())
        return std::nullopt;
    for (const auto& meeting : m_meetings->meetings()) {
        if (meeting.uuid != activeID)
            continue;
        // For a title of two spaces the sidebar has no title at all, while the panel gets the
        // spaces and hasMeetingTitle stays true.
        if (m_placement == Placement::Sidebar && Text::isBlank(meeting.title))
            return std::nullopt;
        return meeting.title;
    }
    return std::nullopt;
}

void RecordingStatusViewModel::togglePauseResume()
{
    if (!controlsEnabled())
        return;
    if (m_capture.isPaused()) {
        QString error;
        m_capture.resumeCapture(&error);  // a failed resume stays paused; nothing is shown
    } else {
        m_capture.pauseCapture();
    }
}

void RecordingStatusViewModel::stop()
{
    if (!controlsEnabled())
        return;
    m_center.post(QString::fromLatin1(AppNotificationCenter::macStopActiveMeetingRecording));
}

void RecordingStatusViewModel::openActiveMeeting()
{
    // Read now and not in the timer, so the request names this meeting even if the recording ends
    // during the delay.
    const QString meetingID = m_capture.activeMeetingID().toUpper();
    if (meetingID.isEmpty())
        return;
    MainWindowActivation::activateMainWindow();
    // The center is the timer's context and the lambda does not capture this view model, so the
    // request still goes out if the view model is destroyed within the delay. If the center goes
    // first, the call is dropped.
    AppNotificationCenter* center = &m_center;
    QTimer::singleShot(openDelayMs, center, [center, meetingID] {
        center->post(QString::fromLatin1(AppNotificationCenter::macNavigateToMeeting),
                     {{QString::fromLatin1(AppNotificationCenter::meetingIDKey), meetingID}});
    });
}

}  // namespace tanvo
