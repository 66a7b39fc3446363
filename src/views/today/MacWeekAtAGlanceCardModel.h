#pragma once

// The week-ahead card: the seven days after today with their events (loaded from the calendar
// service when the card is shown and on refresh), each event linked to its stored meeting (a
// live query of all meetings) and marked with its Smart Prep readiness, recomputed whenever the
// meetings change and every minute. Opening an event opens its meeting in the Meetings section,
// creating it from the event first when needed. Main thread only.

#include "integrations/copilot/CopilotListModel.h"
#include "views/today/WeekAtAGlance.h"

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
    // day's own list of event rows ("rowId", "entryId", "title", "timeText", "attendeeCount"
    // (empty below two), "statusSymbol", "statusColor", "statusText"), kept for as long as the
    // day is shown. A change adds at most `eventRowsPerTurn` new event rows per turn of the event
    // loop and the rest on the following turns, so a week of hundreds of events coming in does
    // not build every row's view in one go.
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
    const QList<today::DayGroup>& groups() const { return m_groups; }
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
    void fetchMeetings();
    void recompute();
    void fillEventRows();

    QPointer<DataContext> m_context;
    CalendarService& m_calendar;
    AppNotificationCenter& m_center;
    today::HasBrief m_hasBrief;
    QList<std::shared_ptr<Meeting>> m_meetings;
    QList<CalendarEvent> m_events;
    QList<today::DayGroup> m_groups;
    QString m_headerSubtitle;
    QString m_content = QStringLiteral("empty");
    bool m_loading = false;
    int m_loadGeneration = 0;
    int m_runningLoads = 0;
    QTimer m_clock;
    CopilotListModel* m_dayRows = nullptr;
    // Each shown day's event rows by the day's row id, and the rows each is to show.
    QHash<QString, CopilotListModel*> m_dayEvents;
    QList<std::pair<CopilotListModel*, QList<QVariantMap>>> m_eventTargets;
    QTimer m_fillEvents;
    // Saved meetings are read again on the turn after their save, once for the saves of one turn:
    // the save's other listeners (the meeting list, Today's own lists) have their turn apart.
    QTimer m_readSavedMeetings;
};

}  // namespace tanvo
