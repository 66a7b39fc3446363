#pragma once

// What the people figures (a contact's or client's meeting count and last meeting) read of a
// meeting: its client, its participants' name keys and its date. Reading every meeting record
// for them would hold the window for a second over thousands of meetings (each record brings its
// transcript along), so a large saved store is read on a worker, a few fields of each meeting.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tanvo {

class DataContext;
class Meeting;

struct MeetingPeopleFacts {
    std::optional<QUuid> clientId;
    // The participants' names lowercased (the key contacts are matched by), each once.
    QStringList participantKeys;
    // The start time, else the creation time.
    QDateTime date;

    static MeetingPeopleFacts of(const Meeting& meeting);
    // Lowercased, as contacts match participants.
    static QString nameKey(const QString& name);
    // The name keys of `participants`, each once, in their order.
    static QStringList keysOf(const QStringList& participants);
    // `keys` (name keys already made), each once, in their order.
    static QStringList distinctKeys(QStringList keys);
};

// The facts of every meeting of `context`: read on a worker from the store file when the store
// holds many saved meetings and none unsaved, else from the context at once. None when the
// meetings cannot be read. Resumes on the main thread.
QCoro::Task<std::optional<QList<MeetingPeopleFacts>>> readMeetingPeopleFacts(DataContext& context);

// The same, at once, from the context's records (what unsaved changes hold included).
std::optional<QList<MeetingPeopleFacts>> fetchMeetingPeopleFacts(DataContext& context);

}  // namespace tanvo
