#pragma once

// The rows of the project team sheet: every contact by name (the order a file browser uses:
// letter case ignored, runs of digits by their value), each row with the contact's name, e-mail
// address and initials and whether the contact is a member or the lead of the project. What the
// sheet keeps of a contact is the little its row shows and searches; a change of the team
// changes the rows of the contacts it concerns alone.

#include "views/shared/SearchedRows.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QQmlEngine>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <array>
#include <optional>

namespace tanvo {

class Contact;

struct TeamContactItem {
    QUuid id;
    QString name;
    QString email;
    // Name and e-mail address lower-cased, in the order they are searched.
    std::array<QString, 2> searchTexts;
    // The name's key in the list's order (`collator()`).
    QCollatorSortKey sortKey;

    // The collation of the list's order, made anew for each thread that sorts.
    static QCollator collator();
    // The stored fields an item is made of, in the order `fromValues` takes them.
    static const QStringList& storedFields();
    // From one row of `storedFields()` values or from a record, with the name's key by `collator`.
    static TeamContactItem fromValues(const QVariantList& values, const QCollator& collator);
    static TeamContactItem fromContact(const Contact& contact, const QCollator& collator);

    // The lower-cased text is part of the name or of the e-mail address.
    bool matches(const QString& lowercasedText) const;
    bool showsSameAs(const TeamContactItem& other) const { return name == other.name && email == other.email; }
    static bool before(const TeamContactItem& a, const TeamContactItem& b) { return a.sortKey.compare(b.sortKey) < 0; }
};

class TeamContactRows : public SearchedRows<TeamContactItem> {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        ContactIDRole = Qt::UserRole + 1,
        NameRole,
        EmailRole,
        InitialsRole,
        IsMemberRole,
        IsLeadRole,
    };
    explicit TeamContactRows(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return rowCount(); }

    // The project's members and lead; the rows of the contacts whose part changed are updated.
    void setTeam(const QList<QUuid>& members, const std::optional<QUuid>& lead);

signals:
    void countChanged();
    void isSearchingChanged();

private:
    void searchingChanged() override { emit isSearchingChanged(); }

    QSet<QUuid> m_members;
    std::optional<QUuid> m_lead;
};

}  // namespace tanvo
