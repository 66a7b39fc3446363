#pragma once

// The preparation card of the next calendar event: the event's header (minutes to go, title,
// time and place), its attendees as chips, the open promises that involve them (read again after
// saves of commitments), up to three recent meetings of the same context (loaded once per
// event), and the two actions, which hand over to the calendar service and the app shell. Of
// every commitment and meeting only a few fields are read; records only for what it shows.
// Main thread.

#include "integrations/CalendarStore.h"
#include "models/SpeakerNames.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QTimer>
#include <QVariant>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace tanvo {

struct SavedRecords;

class AppNotificationCenter;
class CalendarService;
class Commitment;
class DataContext;
class Meeting;

class MacUpcomingPrepCardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // The calendar event (as the Today view hands it over) and the meeting linked to it.
    Q_PROPERTY(QVariant event READ eventValue WRITE setEventValue NOTIFY eventChanged)
    Q_PROPERTY(QString resolvedMeetingID READ resolvedMeetingID WRITE setResolvedMeetingID NOTIFY resolvedMeetingChanged)

    Q_PROPERTY(QString title READ title NOTIFY eventChanged)
    // "· in 45 min" before the start, empty from then on.
    Q_PROPERTY(QString minutesText READ minutesText NOTIFY clockChanged)
    Q_PROPERTY(QString timeRangeText READ timeRangeText NOTIFY eventChanged)
    // The first eight attendees, each "name", "initials", "firstColor", "secondColor".
    Q_PROPERTY(QVariantList attendeeChips READ attendeeChips NOTIFY eventChanged)
    // "+4" for attendees beyond eight, else empty.
    Q_PROPERTY(QString moreAttendeesText READ moreAttendeesText NOTIFY eventChanged)
    // Each "rowId", "text", "fromPerson", "isOverdue", "dueText" (empty without a due date).
    Q_PROPERTY(QVariantList promiseRows READ promiseRows NOTIFY promisesChanged)
    // Each "meetingID", "title", "subtitle"; at most three.
    Q_PROPERTY(QVariantList recentRows READ recentRows NOTIFY relatedMeetingsChanged)

public:
    explicit MacUpcomingPrepCardModel(QObject* parent = nullptr);
    MacUpcomingPrepCardModel(DataContext* context, CalendarService& calendar, AppNotificationCenter& center,
                             QObject* parent = nullptr);
    ~MacUpcomingPrepCardModel() override;

    QVariant eventValue() const;
    void setEventValue(const QVariant& value);
    void setEvent(const std::optional<CalendarEvent>& event);
    const std::optional<CalendarEvent>& event() const { return m_event; }
    QString resolvedMeetingID() const { return m_resolvedMeetingID; }
    void setResolvedMeetingID(const QString& meetingID);

    QString title() const;
    QString minutesText() const;
    QString timeRangeText() const;
    QVariantList attendeeChips() const;
    QString moreAttendeesText() const;
    QVariantList promiseRows() const;
    QVariantList recentRows() const;
    const QList<std::shared_ptr<Meeting>>& relatedMeetings() const { return m_relatedMeetings; }

    // The event's meeting, found or created by the calendar service, opens in the Meetings section.
    Q_INVOKABLE void openFullPrep();
    QCoro::Task<void> openFullPrepTask();
    // The app shell opens the event's meeting and starts recording it.
    Q_INVOKABLE void startRecording();
    // A row of "Recent context".
    Q_INVOKABLE void openMeeting(const QString& meetingID);
    // Reads the related meetings again (each time the event changes).
    void loadRelatedMeetings();
    // Shows the newest of the related `candidates` (id and date each; empty for an unrelated
    // meeting), read as records.
    void showRelatedMeetings(const QString& eventID, QList<QVariantList> candidates);

signals:
    void eventChanged();
    void resolvedMeetingChanged();
    void clockChanged();
    void promisesChanged();
    void relatedMeetingsChanged();

private:
    // Picks the event's attendees' open promises, newest first: over thousands of commitments on
    // a worker, shown when it is done (unless another pick began meanwhile).
    void fetchCommitments();
    // Shows the commitments of `ids` (at most a few), read as records.
    void showCommitments(const QVariantList& ids);
    SpeakerNames readSpeakerNames() const;
    // Puts the meetings' speaker names in `m_speakerNames`: read anew from a small store; over
    // thousands of meetings read once on a worker and kept up with the saves since. False while
    // that read goes on (the promises are fetched again once it is in).
    bool takeSpeakerNames();
    std::shared_ptr<Meeting> resolvedMeeting() const;

    QPointer<DataContext> m_context;
    CalendarService& m_calendar;
    AppNotificationCenter& m_center;
    std::optional<CalendarEvent> m_event;
    QString m_resolvedMeetingID;
    QList<std::shared_ptr<Commitment>> m_commitments;
    // Counts the picks of promises: only the last one started is shown.
    quint64 m_promiseReadGeneration = 0;
    // The names the user gave the meetings' speakers: the promisers and receivers they stand for.
    SpeakerNames m_speakerNames;
    // Over thousands of meetings: their names, once read on a worker.
    std::optional<SpeakerNames> m_storedSpeakerNames;
    // While they are read: the saves of meetings made since the read began.
    std::optional<QList<SavedRecords>> m_meetingsSavedWhileReading;
    QList<std::shared_ptr<Meeting>> m_relatedMeetings;
    QString m_loadedEventID;
    // Counts the reads of related meetings: only the last one started is shown.
    quint64 m_relatedReadGeneration = 0;
    QTimer m_clock;
};

}  // namespace tanvo
