#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace tanvo {

// The application's named command notifications. Windows, views and services that hold no
// reference to each other post a name with an optional user-info map; every observer of that
// name runs synchronously inside the post, on the main thread.
//
// A name that nobody observes is normally lost. While the main window is being opened
// (`awaitMainWindow()` until `mainWindowListening()`), posts of the names the main window
// observes that find no observer are queued and delivered, in order, once it listens: a command
// sent from the tray while the window is still being created reaches it.
class AppNotificationCenter : public QObject {
    Q_OBJECT

public:
    // Names, exactly as posted and observed.
    static constexpr auto macNewMeeting = "macNewMeeting";
    static constexpr auto macNewNote = "macNewNote";
    static constexpr auto macNewChat = "macNewChat";
    static constexpr auto macStartQuickRecording = "macStartQuickRecording";
    static constexpr auto macPerformQuickRecording = "macPerformQuickRecording";
    static constexpr auto macCreateQuickNote = "macCreateQuickNote";
    static constexpr auto macPerformQuickNote = "macPerformQuickNote";
    static constexpr auto macOpenActionItems = "macOpenActionItems";
    static constexpr auto macOpenProjects = "macOpenProjects";
    static constexpr auto macNavigateToMeeting = "macNavigateToMeeting";
    static constexpr auto macOpenMeetingByID = "macOpenMeetingByID";
    static constexpr auto macAutoStartCaptureForMeeting = "macAutoStartCaptureForMeeting";
    static constexpr auto macStopActiveMeetingRecording = "macStopActiveMeetingRecording";
    static constexpr auto macStopCaptureForMeeting = "macStopCaptureForMeeting";
    static constexpr auto macOpenCopilotWindow = "macOpenCopilotWindow";
    static constexpr auto macAutoStartRecordingForEvent = "macAutoStartRecordingForEvent";
    static constexpr auto macOpenCalendarMeeting = "macOpenCalendarMeeting";
    // A view that needs a model and has none asks for the model settings (the settings window
    // on its AI Models tab).
    static constexpr auto macOpenModelSettings = "macOpenModelSettings";

    // User-info keys.
    static constexpr auto meetingIDKey = "meetingID";
    static constexpr auto autoStartRecordingKey = "autoStartRecording";
    static constexpr auto calendarEventIDKey = "calendarEventID";

    // The twelve names the main window observes (the ones worth queueing while it opens).
    static const QStringList& mainWindowNames();

    using Observer = std::function<void(const QVariantMap& userInfo)>;

    explicit AppNotificationCenter(QObject* parent = nullptr);
    ~AppNotificationCenter() override;

    // The application's centre.
    static AppNotificationCenter& shared();

    // Subscribes `observer` to `name`. The subscription ends with removeObserver(token) or when
    // `context` is destroyed, whichever comes first. Returns a token > 0.
    int addObserver(const QString& name, QObject* context, Observer observer);
    void removeObserver(int token);
    int observerCount(const QString& name) const;

    // Runs every current observer of `name` with `userInfo`, in subscription order.
    Q_INVOKABLE void post(const QString& name, const QVariantMap& userInfo = {});

    // From now on, posts of main-window names without an observer are queued.
    void awaitMainWindow();
    // The main window observes its names: deliver the queue and stop queueing.
    void mainWindowListening();
    // No main window will listen after all (the gate shows onboarding): drop the queue.
    void cancelAwaitingMainWindow();
    bool isAwaitingMainWindow() const { return m_awaitingMainWindow; }
    qsizetype queuedCount() const { return m_queue.size(); }

signals:
    // After the observers of a post ran (also when there were none).
    void posted(const QString& name, const QVariantMap& userInfo);

private:
    struct Subscription {
        int token = 0;
        QString name;
        QPointer<QObject> context;
        bool hasContext = false;
        Observer observer;
        // Ends the subscription when the context goes; disconnected with the subscription.
        QMetaObject::Connection contextGone;
    };
    struct Queued {
        QString name;
        QVariantMap userInfo;
    };

    QList<Subscription> m_subscriptions;
    QList<Queued> m_queue;
    int m_nextToken = 1;
    bool m_awaitingMainWindow = false;
};

}  // namespace tanvo
