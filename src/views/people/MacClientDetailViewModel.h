#pragma once

// The state of one client's page: the header with its in-place name editor, the three figures,
// the Details and Notes fields edited on the record, the meetings tagged with the client, the
// favourite toggle and deletion (the meetings are kept, untagged).
//
// The page follows saves of clients and meetings: its texts, figures and meeting rows are read
// again after each. Main thread only.

#include "views/people/PeopleMeetingRows.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <memory>

namespace tanvo {

class Client;
class ClientService;
class DataContext;

class MacClientDetailViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString clientID READ clientID WRITE setClientID NOTIFY clientChanged)
    Q_PROPERTY(bool hasClient READ hasClient NOTIFY clientChanged)
    Q_PROPERTY(QString displayName READ displayName NOTIFY clientChanged)
    Q_PROPERTY(QString initials READ initials NOTIFY clientChanged)
    Q_PROPERTY(QColor avatarColor READ avatarColor NOTIFY clientChanged)
    // Company and e-mail address, the non-empty ones joined by " · ".
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY clientChanged)
    Q_PROPERTY(QString pendingNameEdit READ pendingNameEdit WRITE setPendingNameEdit NOTIFY pendingNameEditChanged)
    Q_PROPERTY(bool isFavorite READ isFavorite NOTIFY clientChanged)
    Q_PROPERTY(QString company READ company WRITE setCompany NOTIFY clientChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY clientChanged)
    Q_PROPERTY(QString notes READ notes WRITE setNotes NOTIFY clientChanged)
    Q_PROPERTY(QString meetingCountText READ meetingCountText NOTIFY clientChanged)
    Q_PROPERTY(QString lastMeetingText READ lastMeetingText NOTIFY clientChanged)
    Q_PROPERTY(QString actionItemCountText READ actionItemCountText NOTIFY meetingsChanged)
    Q_PROPERTY(bool hasMeetings READ hasMeetings NOTIFY meetingsChanged)
    Q_PROPERTY(PeopleMeetingRows* meetings READ meetings CONSTANT)

public:
    explicit MacClientDetailViewModel(QObject* parent = nullptr);
    MacClientDetailViewModel(DataContext& context, ClientService& service, QObject* parent = nullptr);
    ~MacClientDetailViewModel() override;

    QString clientID() const;
    void setClientID(const QString& clientID);
    bool hasClient() const { return m_client != nullptr; }
    QString displayName() const;
    QString initials() const;
    QColor avatarColor() const;
    QString subtitle() const;
    QString pendingNameEdit() const { return m_pendingNameEdit; }
    void setPendingNameEdit(const QString& text);
    bool isFavorite() const;
    QString company() const;
    // Writes the record at once, without stamping or saving (Return does that).
    void setCompany(const QString& text);
    QString email() const;
    void setEmail(const QString& text);
    QString notes() const;
    // Writes the record, stamps `updatedAt` and saves at every change.
    void setNotes(const QString& text);
    QString meetingCountText() const;
    // "—" without a last meeting, else its abbreviated date.
    QString lastMeetingText() const;
    QString actionItemCountText() const { return QString::number(m_actionItemCount); }
    bool hasMeetings() const { return m_meetingRows.rowCount() > 0; }
    PeopleMeetingRows* meetings() { return &m_meetingRows; }

    // The page came on screen: hands the store to the client service, recounts the client and
    // fills the name field with the stored name.
    Q_INVOKABLE void start();
    // Return in the name field: renames when the trimmed text is new; the field then shows the
    // stored name.
    Q_INVOKABLE void commitNameEdit();
    // Return in the Company or Email field.
    Q_INVOKABLE void touchAndSave();
    Q_INVOKABLE void toggleFavorite();
    Q_INVOKABLE void deleteClient();

signals:
    void clientChanged();
    void pendingNameEditChanged();
    void meetingsChanged();

private:
    void load(const QUuid& id);
    void refreshMeetings();
    void save();

    QPointer<DataContext> m_context;
    ClientService& m_service;
    std::shared_ptr<Client> m_client;
    QString m_pendingNameEdit;
    int m_actionItemCount = 0;
    PeopleMeetingRows m_meetingRows;
};

}  // namespace tanvo
