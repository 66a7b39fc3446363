#pragma once

// The decision ledger's list as the view draws it: for each month its header line (title and
// number of entries), then one card per decision. A new result changes just the rows it touches;
// a new selection redraws only the card that lost and the card that gained it.

#include "platform/DateFormat.h"
#include "views/ledger/DecisionLedger.h"
#include "views/shared/KeyedListModel.h"

#include <QQmlEngine>

namespace tanvo {

struct DecisionLedgerEntry {
    enum class Kind { header, card };
    Kind kind = Kind::card;
    QString rowKey;
    // Header: the month's title and number of entries.
    QString title;
    qsizetype count = 0;
    // Card.
    DecisionEntry entry;
    bool isLastInGroup = false;

    static DecisionLedgerEntry header(const GroupedSection& section);
    static DecisionLedgerEntry card(const DecisionEntry& entry, bool isLastInGroup);
    QString key() const { return rowKey; }
    bool sameContent(const DecisionLedgerEntry& other) const;
};

class DecisionLedgerRows : public KeyedListModel<DecisionLedgerEntry> {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role {
        KindRole = Qt::UserRole + 1,  // "header" or "card"
        TitleRole,                    // header: the month
        CountRole,                    // header: entries in the month
        EntryIDRole,
        DescriptionRole,
        MadeByRole,                   // empty when none
        DateTextRole,                 // abbreviated date of the ledger date
        MeetingTitleRole,
        ProjectNameRole,
        ClientNameRole,
        IsSelectedRole,
        IsLastInGroupRole,
    };

    explicit DecisionLedgerRows(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The rows of a computed ledger.
    static QList<DecisionLedgerEntry> entriesOf(const QList<GroupedSection>& grouped);

    void setSelectedID(const QString& id);

private:
    QString m_selectedID;
    DateFormat::Formatter m_dateFormat = DateFormat::Formatter::abbreviatedDate(false);
};

}  // namespace tanvo
