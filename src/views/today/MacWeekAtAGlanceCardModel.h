#pragma once

// The week-ahead card: the seven days after today with their events (loaded from the calendar
// service when the card is shown and on refresh), each event linked to its stored meeting (a
// live query of all meetings) and marked with its Smart Prep readiness, recomputed whenever the
// meetings change and every minute. Opening an event opens its meeting in the Meetings section,
// creating it from the event first when needed. Main thread only.

#include "integrations/copilot/CopilotListModel.h"
#include "views/today/WeekAtAGlance.h"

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
    // Seven rows: "rowId", "weekday" ("MON"), "dayNumber" ("9"), "events" (each "entryId",
    // "title", "timeText", "attendeeCount" (empty below two), "statusSymbol", "statusColor",
    // "statusText").
    Q_PROPERTY(CopilotListModel* dayRows READ dayRows CONSTANT)

public:
    explicit MacWeekAtAGlanceCardModel(QObject* parent = nullptr);
    MacWeekAtAGlanceCardModel(DataContext* context, CalendarService& calendar, AppNotificationCenter& center,
                              today::HasBrief hasBrief = {}, QObject* parent = nullptr);
    ~MacWeekAtAGlanceCardModel() override;

    bool loading() const { return m_loading; }
    QString headerSubtitle() const { return m_headerSubtitle; }
    QString content() const { return m_content; }
    CopilotListModel* dayRows() const { return m_dayRows; }
    const QList<today::DayGroup>& groups() const { return m_groups; }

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
};

}  // namespace tanvo
