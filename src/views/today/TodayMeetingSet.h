#pragma once

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QUuid>

#include <functional>
#include <memory>

namespace tanvo {

class Meeting;

namespace weekly {
struct MeetingStatsFacts;
}

// What one view hands a card it places about a set of meetings (the Today view gives the
// weekly digest card its meetings this way): what the card's numbers read of each meeting, and
// where the records of some of them are read when the card needs them (to write a digest).
// `meetingsChanged` follows every new list, also one with the same meetings (one of them may
// have been edited): receivers compare what they need.
class TodayMeetingSet : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the Today view")
    Q_PROPERTY(int count READ count NOTIFY meetingsChanged)

public:
    using FactsList = QList<std::shared_ptr<const weekly::MeetingStatsFacts>>;
    // The records of the meetings with these ids that are still stored, in the ids' order.
    using RecordSource = std::function<QList<std::shared_ptr<Meeting>>(const QList<QUuid>&)>;

    using QObject::QObject;

    const FactsList& facts() const { return m_facts; }
    int count() const { return int(m_facts.size()); }
    void setFacts(const FactsList& facts);
    const RecordSource& recordSource() const { return m_records; }
    void setRecordSource(RecordSource source) { m_records = std::move(source); }

signals:
    void meetingsChanged();

private:
    FactsList m_facts;
    RecordSource m_records;
};

}  // namespace tanvo
