#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace tanvo {

class Client;
class DataContext;
class Meeting;
struct MeetingPeopleFacts;

// Operations on clients shared by several views and services: linking meetings (by hand and
// automatically from a meeting's text), a client's meetings and statistics, renaming and deleting.
// Without a data context, reads give nothing and nothing is saved. Failed reads count as empty
// and failed saves are left for the next save (the context keeps the changes). Main thread only.
class ClientService : public QObject {
    Q_OBJECT

public:
    explicit ClientService(QObject* parent = nullptr);
    static ClientService& shared();

    DataContext* modelContext() const { return m_context; }
    void setModelContext(DataContext* context);

    void assignMeeting(const std::shared_ptr<Client>& client, const std::shared_ptr<Meeting>& meeting);
    // Links a meeting that has no client to the client whose name its text names as a whole word
    // (longest names first; names of fewer than three characters are never used).
    std::shared_ptr<Client> autoLinkMeeting(const std::shared_ptr<Meeting>& meeting);
    // Newest first (start time, then creation time).
    QList<std::shared_ptr<Meeting>> meetingsForClient(const Client& client);
    // The same, or none when there is no context or the meetings cannot be read.
    std::optional<QList<std::shared_ptr<Meeting>>> fetchMeetingsForClient(const Client& client);
    // The meeting count (every tagged meeting) and the last meeting time (the latest one held by
    // now; none while the client's meetings are all ahead) of one client, or of every client.
    void refreshClientStats(const std::shared_ptr<Client>& client);
    void refreshAllClientStats();
    // The same recount of every client, with the meetings of a large store read on a worker (the
    // window stays free meanwhile); the figures are set and saved when the read is in.
    QCoro::Task<void> refreshAllClientStatsInBackground();
    void renameClient(const std::shared_ptr<Client>& client, const QString& newName);
    // Unlinks the client's meetings, deletes it and its search entries. When the meetings cannot
    // be read nothing changes. The recounts likewise keep the stored figures then.
    void deleteClient(const std::shared_ptr<Client>& client);

    std::shared_ptr<Client> clientWithID(const QUuid& id);
    // Whether `word` occurs in `text` with no letter or number right before or after it.
    static bool containsWholeWord(const QString& word, const QString& text);

signals:
    void modelContextChanged();

private:
    void save();
    void applyAllClientStats(const QList<MeetingPeopleFacts>& meetings);

    DataContext* m_context = nullptr;
};

}  // namespace tanvo
