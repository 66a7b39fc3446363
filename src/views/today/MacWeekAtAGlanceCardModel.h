#pragma once

// The week-ahead card: the seven days after today with their events (loaded from the calendar
// service when the card is shown and on refresh), each event linked to its stored meeting and
// marked with its Smart Prep readiness, linked again whenever meetings are saved and marked again
// every minute. Opening an event opens its meeting in the Meetings section, creating it from the
// event first when needed. Main thread only; the linking and grouping of a week's events, and the
// read of the meetings they link to, run on workers (a week of 100,000 events held the window over
// a second), and each day's rows keep a small record per event, their texts made as they are shown.

#include "integrations/copilot/CopilotListModel.h"
#include "views/today/WeekAtAGlance.h"
#include "views/today/WeekEventRows.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QTimer>

#include <qcoro/qcorotask.h>

namespace tanvo {

class AppNotificationCenter;
class CalendarService;
class DataContext;

class MacWeekAtAGlanceCardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString headerSubtitle READ headerSubtitle NOTIFY daysChanged)
    // "access" (no calendar access), "empty" (no event on any day) or "days".
    Q_PROPERTY(QString content READ content NOTIFY daysChanged)
    // Seven rows: "rowId", "weekday" ("MON"), "dayNumber" ("9"), "eventCount" and "events", the
    // day's own list of event rows (a WeekEventRows: "rowId", "entryId", "title", "timeText",
    // "attendeeCount" (empty below two), "statusSymbol", "statusColor", "statusText"), kept for as
    // long as the day is shown. A change adds at most `eventRowsPerTurn` new event rows per turn of
    // the event loop and the rest on the following turns, so a week of hundreds of events coming in
    // does not build every row's view in one go.
    Q_PROPERTY(CopilotListModel* dayRows READ dayRows CONSTANT)

public:
    static constexpr int eventRowsPerTurn = 30;

    explicit MacWeekAtAGlanceCardModel(QObject* parent = nullptr);
    MacWeekAtAGlanceCardModel(DataContext* context, CalendarService& calendar, AppNotificationCenter& center,
                              today::HasBrief hasBrief = {}, QObject* parent = nullptr);
    ~MacWeekAtAGlanceCardModel() override;

    bool loading() const { return m_loading; }
    QString headerSubtitle() const { return m_headerSubtitle; }
    QString content() const { return m_content; }
    CopilotListModel* dayRows() const { return m_dayRows; }
    const QList<today::WeekDay>& days() const { return m_days; }
    // Event rows of the last change still to be added on a later turn.
    bool isFillingEvents() const { return m_fillEvents.isActive(); }

    // The card came on screen.
    Q_INVOKABLE void start();
    Q_INVOKABLE void refresh();
    QCoro::Task<void> loadEvents();
    Q_INVOKABLE void openEntry(const QString& entryId);
    QCoro::Task<void> openEntryTask(QString entryId);

signals:
    void loadingChanged();
    void daysChanged();
    void eventsLoaded();

private:
    using Events = std::shared_ptr<const QList<CalendarEvent>>;
    // Reads the meetings the loaded events may link to and groups the week on a worker; the
    // result is shown unless a later grouping began meanwhile.
    QCoro::Task<void> group();
    QCoro::Task<QList<today::LinkedMeeting>> readLinkedMeetings();
    void recompute();
    void fillEventRows();

    QPointer<DataContext> m_context;
    CalendarService& m_calendar;
    AppNotificationCenter& m_center;
    today::HasBrief m_hasBrief;
    // The events of the week window as last loaded, the ones shown, and their days as grouped.
    Events m_loadedEvents;
    Events m_events;
    QList<today::WeekDay> m_days;
    QDateTime m_groupedWindowStart;
    int m_groupGeneration = 0;
    QString m_headerSubtitle;
    QString m_content = QStringLiteral("empty");
    bool m_loading = false;
    int m_loadGeneration = 0;
    int m_runningLoads = 0;
    QTimer m_clock;
    CopilotListModel* m_dayRows = nullptr;
    // Each shown day's event rows by the day's row id.
    QHash<QString, WeekEventRows*> m_dayEvents;
    QTimer m_fillEvents;
    // Saved meetings are read again on the turn after their save, once for the saves of one turn:
    // the save's other listeners (the meeting list, Today's own lists) have their turn apart.
    QTimer m_readSavedMeetings;
};

}  // namespace tanvo
