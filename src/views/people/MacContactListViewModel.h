#pragma once

// The state of the Contacts section: every contact (by name, the locale's standard order), the
// search, the sort mode, the collapsed letter sections, the selection shown in the detail pane,
// the landing figures, the row commands (copy the e-mail address, favourite, delete) and the
// footer's address-book connection and re-scan of all meetings.
//
// The contacts a save writes are put in their place after it; the rows follow when the save is
// announced (once at the end of work that saves quietly in parts). A selected contact deleted
// anywhere (its own page included) is dropped from the selection. Main thread only.

#include "views/people/PeopleListViewModel.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <memory>

namespace tanvo {

class Contact;
class ContactService;
class DataContext;
struct SavedRecords;

class MacContactListViewModel : public PeopleListViewModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(int withEmailCount READ withEmailCount NOTIFY recordsChanged)
    Q_PROPERTY(bool hasContactsAccess READ hasContactsAccess NOTIFY hasContactsAccessChanged)
    Q_PROPERTY(bool isBootstrapping READ isBootstrapping NOTIFY isBootstrappingChanged)
    // What the address book's files could not give (a card too large, a file without cards), a
    // line each; empty when every card was read.
    Q_PROPERTY(QString addressBookNotice READ addressBookNotice NOTIFY addressBookNoticeChanged)

public:
    // Over the shared store and contact service.
    explicit MacContactListViewModel(QObject* parent = nullptr);
    MacContactListViewModel(DataContext& context, ContactService& service, QObject* parent = nullptr);
    ~MacContactListViewModel() override;

    int recordCount() const override { return int(m_contacts.size()); }
    int withEmailCount() const;
    bool hasContactsAccess() const;
    bool isBootstrapping() const;
    QString addressBookNotice() const;

    // The page came on screen: hands the store to the contact service, asks for address-book
    // access the first time, and recounts every contact's meetings.
    Q_INVOKABLE void start();
    // The address-book button: asks for access again.
    Q_INVOKABLE void connectAddressBook();
    // The re-scan button: makes contacts of every meeting's participants.
    Q_INVOKABLE void rescanMeetings();
    Q_INVOKABLE void copyEmail(const QString& contactID);
    Q_INVOKABLE void toggleFavorite(const QString& contactID);
    // No confirmation: clears the selection when it is that contact, then deletes it.
    Q_INVOKABLE void deleteContact(const QString& contactID);

signals:
    void hasContactsAccessChanged();
    void isBootstrappingChanged();
    void addressBookNoticeChanged();

protected:
    void describeRecords(PeopleRowsInput& input) const override;

private:
    QCoro::Task<void> runStart();
    void reload();
    void applySaved(const SavedRecords& records);
    std::shared_ptr<Contact> contactWithID(const QString& contactID) const;

    QPointer<DataContext> m_context;
    ContactService& m_service;
    QList<std::shared_ptr<Contact>> m_contacts;
    // Whether the last read failed: the next save reads every contact again.
    bool m_needsReload = false;
    // Whether saves changed the contacts since the rows were last made.
    bool m_areRowsStale = false;
    bool m_hasRequestedAccess = false;
};

}  // namespace tanvo
