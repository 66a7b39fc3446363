#pragma once

// The client menu of the meeting toolbar: the meeting's client (found by identifier; a deleted
// client counts as none), the favourite clients and the others, each in plain code-point order
// of their names, and tagging, untagging and tagging with a new client through the client
// service. Follows saves of clients and meetings. Main thread only.

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

#include <memory>

namespace tanvo {

class Client;
class ClientService;
class DataContext;
class Meeting;

class MacClientPickerViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString meetingID READ meetingID WRITE setMeetingID NOTIFY meetingChanged)
    Q_PROPERTY(bool hasCurrentClient READ hasCurrentClient NOTIFY choicesChanged)
    // The current client's name, or "No client".
    Q_PROPERTY(QString label READ label NOTIFY choicesChanged)
    // Maps of "id", "name" and "isChecked".
    Q_PROPERTY(QVariantList favoriteClients READ favoriteClients NOTIFY choicesChanged)
    Q_PROPERTY(QVariantList otherClients READ otherClients NOTIFY choicesChanged)
    // "All Clients" under a Favorites section, else "Clients".
    Q_PROPERTY(QString otherClientsTitle READ otherClientsTitle NOTIFY choicesChanged)
    Q_PROPERTY(bool hasClients READ hasClients NOTIFY choicesChanged)

public:
    explicit MacClientPickerViewModel(QObject* parent = nullptr);
    MacClientPickerViewModel(DataContext& context, ClientService& service, QObject* parent = nullptr);
    ~MacClientPickerViewModel() override;

    QString meetingID() const;
    void setMeetingID(const QString& meetingID);
    bool hasCurrentClient() const { return m_current != nullptr; }
    QString label() const;
    QVariantList favoriteClients() const { return m_favorites; }
    QVariantList otherClients() const { return m_others; }
    QString otherClientsTitle() const;
    bool hasClients() const { return !m_favorites.isEmpty() || !m_others.isEmpty(); }

    // The picker came on screen: hands the store to the client service.
    Q_INVOKABLE void start();
    // Tags the meeting with the client; choosing the client it already has removes the tag.
    Q_INVOKABLE void selectClient(const QString& clientID);
    Q_INVOKABLE void removeFromClient();
    // A client just made in the add sheet: tags the meeting with it.
    Q_INVOKABLE void assignCreatedClient(const QString& clientID);

signals:
    void meetingChanged();
    void choicesChanged();

private:
    void reload();
    std::shared_ptr<Client> clientWithID(const QString& clientID) const;

    QPointer<DataContext> m_context;
    ClientService& m_service;
    std::shared_ptr<Meeting> m_meeting;
    QList<std::shared_ptr<Client>> m_clients;
    std::shared_ptr<Client> m_current;
    QVariantList m_favorites;
    QVariantList m_others;
};

}  // namespace tanvo
