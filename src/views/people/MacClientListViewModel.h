#pragma once

// The state of the Clients section: every client (by name, the locale's standard order), the
// search, the sort mode, the collapsed letter sections, the selection shown in the detail pane,
// the landing figures and the row commands (copy the e-mail address, favourite, delete, recount).
//
// The clients are queried again after every save of clients. A selected client deleted anywhere
// (its own page included) is dropped from the selection, so the detail pane falls back to the
// landing pane. Main thread only.

#include "views/people/PeopleListViewModel.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <memory>

namespace tanvo {

class Client;
class ClientService;
class DataContext;
struct SavedRecords;

class MacClientListViewModel : public PeopleListViewModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(int activeClientCount READ activeClientCount NOTIFY recordsChanged)

public:
    // Over the shared store and client service.
    explicit MacClientListViewModel(QObject* parent = nullptr);
    MacClientListViewModel(DataContext& context, ClientService& service, QObject* parent = nullptr);
    ~MacClientListViewModel() override;

    int recordCount() const override { return int(m_clients.size()); }
    // The clients with at least one meeting.
    int activeClientCount() const;

    // The page came on screen: hands the store to the client service and recounts every client.
    Q_INVOKABLE void start();
    // Puts the client's e-mail address alone on the clipboard; nothing for an empty address.
    Q_INVOKABLE void copyEmail(const QString& clientID);
    // Flips the favourite flag and saves (a failed save is dropped); `updatedAt` stays.
    Q_INVOKABLE void toggleFavorite(const QString& clientID);
    // No confirmation: clears the selection when it is that client, then deletes it through the
    // client service (its meetings stay, untagged).
    Q_INVOKABLE void deleteClient(const QString& clientID);
    Q_INVOKABLE void recomputeMeetingCounts();

protected:
    void describeRecords(PeopleRowsInput& input) const override;

private:
    void reload();
    void applySaved(const SavedRecords& records);
    std::shared_ptr<Client> clientWithID(const QString& clientID) const;

    QPointer<DataContext> m_context;
    ClientService& m_service;
    QList<std::shared_ptr<Client>> m_clients;
};

}  // namespace tanvo
