#pragma once

// The contacts of one data context by name key (the lower-case form of their `name`, untrimmed),
// with each one's e-mail address and last meeting time: the contact service's look-ups by name
// read the few rows they want instead of every contact (a meeting of thousands of participants,
// or any look-up in a store of tens of thousands of contacts, read them all each time).
//
// It holds the contacts as saved: read from the store file on a worker when made, then kept in
// step by the context's saves (those made during the read included). What the context holds
// unsaved (contacts inserted, edited or deleted since the last save) is taken into account at
// each look-up, so that the answer is the one a fetch of every contact gives: the first contact
// of the name in fetch order, the stored ones by storage order, then the unsaved new ones in
// the order inserted. Main thread only.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace tanvo {

class Contact;
class DataContext;
struct SavedRecords;

class ContactNameIndex : public QObject {
    Q_OBJECT

public:
    // Starts reading the store file of `context` on a worker; until it is read, `isReady` is
    // false and the look-ups are the caller's to make another way.
    explicit ContactNameIndex(DataContext& context, QObject* parent = nullptr);
    ~ContactNameIndex() override;

    DataContext* context() const { return m_context; }
    // Whether the stored contacts have been read (false for good when the file could not be).
    bool isReady() const { return m_isReady; }

    // The first contact of a name key, as far as the index knows it: `contact` is set for an
    // unsaved one (and once `load` read it), `row` names a stored one.
    struct Found {
        std::shared_ptr<Contact> contact;
        qint64 row = 0;
        QString email;
        std::optional<QDateTime> lastMeetingAt;
    };
    // The first contact of each of `keys` that names one; the others are not in the answer.
    QHash<QString, Found> find(const QSet<QString>& keys) const;
    // Reads the records of the stored contacts among `found` that are not in hand yet (a row
    // deleted meanwhile by another connection leaves its entry without a contact). Throws
    // `StoreError` when they cannot be read.
    void load(QHash<QString, Found>& found) const;

private:
    struct Entry {
        QString key;
        QString email;
        std::optional<QDateTime> lastMeetingAt;
    };
    // What one save did to the stored contacts.
    struct Change {
        QList<std::pair<qint64, Entry>> put;
        QList<qint64> dropped;
    };

    // The stored contacts by row, and the stored rows of each key in storage order.
    struct Maps {
        QHash<qint64, Entry> rows;
        QHash<QString, QList<qint64>> rowsByKey;

        void put(qint64 row, Entry entry);
        void drop(qint64 row);
    };

    static Change changeOf(const SavedRecords& saved);
    void apply(const Change& change);
    static Entry entryOf(const Contact& contact);

    QPointer<DataContext> m_context;
    bool m_isReady = false;
    // The saves made while the file is read, applied once it is (an entry is put or dropped by
    // its row, so a save the read already saw changes nothing).
    QList<Change> m_meanwhile;
    Maps m_maps;
};

}  // namespace tanvo
