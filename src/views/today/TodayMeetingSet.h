#pragma once

#include <QObject>
#include <QQmlEngine>

#include <memory>

namespace tanvo {

class Meeting;

// A list of meetings handed from one view to a card it places (the Today view gives the weekly
// digest card its meetings this way). `meetingsChanged` follows every new list, also one with
// the same meetings (one of them may have been edited): receivers compare what they need.
class TodayMeetingSet : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the Today view")
    Q_PROPERTY(int count READ count NOTIFY meetingsChanged)

public:
    using QObject::QObject;

    const QList<std::shared_ptr<Meeting>>& meetings() const { return m_meetings; }
    int count() const { return int(m_meetings.size()); }
    void setMeetings(const QList<std::shared_ptr<Meeting>>& meetings);

signals:
    void meetingsChanged();

private:
    QList<std::shared_ptr<Meeting>> m_meetings;
};

}  // namespace tanvo
