#pragma once

#include "app/MeetingsQuery.h"

#include <QObject>
#include <QQmlEngine>

namespace tanvo {

class AppNotificationCenter;
class MacCaptureControl;

// The running recording as the sidebar's bottom bar and the tray panel show it: status text,
// dot, elapsed time, the recorded meeting's title and the Open, Pause/Resume and Stop actions.
class RecordingStatusViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // "sidebar" hides a title of only white space; "panel" shows the title as stored.
    Q_PROPERTY(Placement placement READ placement WRITE setPlacement NOTIFY placementChanged)
    Q_PROPERTY(bool isVisible READ isVisible NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(bool isPaused READ isPaused NOTIFY changed)
    Q_PROPERTY(bool showsElapsed READ showsElapsed NOTIFY changed)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY changed)
    Q_PROPERTY(bool hasMeetingTitle READ hasMeetingTitle NOTIFY changed)
    Q_PROPERTY(QString meetingTitle READ meetingTitle NOTIFY changed)
    Q_PROPERTY(bool controlsEnabled READ controlsEnabled NOTIFY changed)
    Q_PROPERTY(bool canOpen READ canOpen NOTIFY changed)
    Q_PROPERTY(QString pauseResumeTitle READ pauseResumeTitle NOTIFY changed)
    Q_PROPERTY(QString pauseResumeIcon READ pauseResumeIcon NOTIFY changed)

public:
    enum class Placement { Sidebar, Panel };
    Q_ENUM(Placement)

    static constexpr int openDelayMs = 50;

    explicit RecordingStatusViewModel(QObject* parent = nullptr);
    // `meetings`: nullptr for the shell's shared query (MeetingsQuery::shared()).
    RecordingStatusViewModel(MacCaptureControl& capture, AppNotificationCenter& center, MeetingsQuery* meetings,
                             QObject* parent = nullptr);

    Placement placement() const { return m_placement; }
    void setPlacement(Placement placement);

    bool isVisible() const;
    QString statusText() const;
    bool isPaused() const;
    bool showsElapsed() const;
    QString elapsedText() const;
    bool hasMeetingTitle() const { return activeMeetingTitle().has_value(); }
    QString meetingTitle() const { return activeMeetingTitle().value_or(QString()); }
    bool controlsEnabled() const;
    bool canOpen() const;
    QString pauseResumeTitle() const;
    QString pauseResumeIcon() const;

    Q_INVOKABLE void togglePauseResume();
    Q_INVOKABLE void stop();
    // Brings the main window up and, 0.05 s later, asks it to open the recorded meeting.
    Q_INVOKABLE void openActiveMeeting();

signals:
    void placementChanged();
    void changed();

private:
    std::optional<QString> activeMeetingTitle() const;

    MacCaptureControl& m_capture;
    AppNotificationCenter& m_center;
    MeetingsQuery* m_meetings = nullptr;
    Placement m_placement = Placement::Sidebar;
};

}  // namespace tanvo
