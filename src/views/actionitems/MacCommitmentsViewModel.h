#pragma once

// The state of the Commitments section: every commitment from one live query (newest promise
// first), narrowed by one of five filters, the promiser picked in the detail and a search text;
// the chip counts and header figures over all records; the selected commitment shown in the
// detail pane; and the manual commitment sheet's presentation. The user is recognised by the
// setting "userName". A promiser or recipient that is a speaker label of the commitment's
// meeting shows, filters and is found by the name the user gave that speaker, and follows a
// rename. Main thread.

#include "models/Commitment.h"
#include "views/actionitems/CommitmentRules.h"
#include "views/shared/KeyedListModel.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QUuid>

#include <memory>
#include <optional>

namespace tanvo {

class DataContext;
struct SavedRecords;
class UserDefaults;

struct CommitmentRowEntry {
    std::shared_ptr<Commitment> commitment;
    // What the row shows, taken when the list was derived.
    QString text;
    QString fromPerson;
    QString toPerson;
    QString meetingTitle;
    QString projectName;
    QString statusSymbol;
    QString statusColorHex;
    QString dueText;  // empty without a due date
    bool isDueOverdue = false;
    bool isSelected = false;

    // The commitment's identifier: a value, not a text (a list of thousands keys every row at each
    // change).
    QUuid key() const;
    bool sameContent(const CommitmentRowEntry& other) const;
    // The people through the names the user gave the speakers of the commitment's meeting.
    static CommitmentRowEntry make(const std::shared_ptr<Commitment>& commitment, bool isSelected, const QDateTime& now,
                                   const SpeakerNames& speakerNames);
};

class CommitmentRows : public KeyedListModel<CommitmentRowEntry> {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role {
        CommitmentIDRole = Qt::UserRole + 1,
        TextRole,
        FromPersonRole,
        ToPersonRole,
        MeetingTitleRole,
        ProjectNameRole,
        StatusSymbolRole,
        StatusColorRole,  // "#RRGGBB"
        DueTextRole,
        IsDueOverdueRole,
        IsSelectedRole,
    };

    using KeyedListModel::KeyedListModel;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void setEntries(QList<CommitmentRowEntry> entries, bool inPlace) { replaceEntries(std::move(entries), inPlace); }
};

class MacCommitmentsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(CommitmentRows* rows READ rows CONSTANT)
    Q_PROPERTY(QString headerSubtitle READ headerSubtitle NOTIFY recordsChanged)
    Q_PROPERTY(int overdueCount READ overdueCount NOTIFY recordsChanged)
    Q_PROPERTY(QString overdueBadgeText READ overdueBadgeText NOTIFY recordsChanged)
    Q_PROPERTY(QString filter READ filterRaw WRITE setFilterRaw NOTIFY filterChanged)
    // Each: "raw", "label", "symbol", "color", "count", "isSelected".
    Q_PROPERTY(QVariantList filterChips READ filterChips NOTIFY chipsChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString personFilter READ personFilterText NOTIFY personFilterChanged)
    Q_PROPERTY(bool hasPersonFilter READ hasPersonFilter NOTIFY personFilterChanged)
    Q_PROPERTY(bool isListEmpty READ isListEmpty NOTIFY listChanged)
    // Before the first read of a large store, which runs on the turn after the page is made so
    // that building the page and reading thousands of commitments do not hold the window at once.
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY listChanged)
    Q_PROPERTY(QString emptySymbol READ emptySymbol NOTIFY filterChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY filterChanged)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY recordsChanged)
    Q_PROPERTY(QString selectedCommitmentID READ selectedCommitmentID NOTIFY selectionChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)
    Q_PROPERTY(bool showingNewCommitment READ showingNewCommitment WRITE setShowingNewCommitment NOTIFY showingNewCommitmentChanged)
    // The setting "userName" as stored: the manual sheet's default promiser.
    Q_PROPERTY(QString userName READ userName NOTIFY userNameChanged)

public:
    // Over the shared store and settings.
    explicit MacCommitmentsViewModel(QObject* parent = nullptr);
    ~MacCommitmentsViewModel() override;

    CommitmentRows* rows() { return &m_rows; }
    const QList<std::shared_ptr<Commitment>>& allCommitments() const { return m_all; }
    // The listed commitments: the filter, then the person, then the search, in query order.
    const QList<std::shared_ptr<Commitment>>& filteredCommitments() const { return m_filtered; }

    QString headerSubtitle() const { return CommitmentRules::headerSubtitle(m_tally); }
    int overdueCount() const { return int(m_tally.overdue); }
    QString overdueBadgeText() const { return QString::number(overdueCount()) + QStringLiteral(" overdue"); }

    CommitmentFilter filter() const { return m_filter; }
    void setFilter(CommitmentFilter filter);
    QString filterRaw() const { return CommitmentFilters::rawValue(m_filter); }
    void setFilterRaw(const QString& raw);
    QVariantList filterChips() const;

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    const std::optional<QString>& personFilter() const { return m_personFilter; }
    QString personFilterText() const { return m_personFilter.value_or(QString()); }
    bool hasPersonFilter() const { return m_personFilter.has_value(); }
    Q_INVOKABLE void clearPersonFilter();

    bool isListEmpty() const { return m_filtered.isEmpty(); }
    bool isLoading() const { return m_isLoading; }
    QString emptySymbol() const { return CommitmentFilters::symbolName(m_filter); }
    QString emptyTitle() const { return CommitmentFilters::emptyTitle(m_filter); }
    QString emptyMessage() const { return CommitmentRules::emptyMessage(!m_all.isEmpty()); }

    QString selectedCommitmentID() const;
    bool hasSelection() const { return m_selectedID.has_value(); }
    // A click on a card.
    Q_INVOKABLE void select(const QString& commitmentID);

    bool showingNewCommitment() const { return m_showingNewCommitment; }
    void setShowingNewCommitment(bool show);
    QString userName() const;

    // The detail's promiser link: narrows to that person and shows all filters' records.
    Q_INVOKABLE void showFromPerson(const QString& name);
    // The manual sheet recorded a commitment: select it, show all, close the sheet.
    Q_INVOKABLE void commitmentCreated(const QString& commitmentID);

signals:
    void recordsChanged();
    void filterChanged();
    void chipsChanged();
    void searchTextChanged();
    void personFilterChanged();
    void listChanged();
    void selectionChanged();
    void showingNewCommitmentChanged();
    void userNameChanged();

private:
    void reload();
    // Takes in the saves of commitments since the last change was announced: the saved ones put
    // at their places in the query's order, the deleted ones taken out, the speaker names of
    // their meetings read when none are held, and only their rows made again. False (nothing
    // changed) when the saves are too many for that: everything is then read again.
    bool applySavedCommitments(const SavedRecords& saved);
    // Reads every commitment and the meetings' speaker names; shows nothing yet.
    void fetch();
    void fetchCommitments();
    // The names the user gave the meetings' speakers, read anew.
    SpeakerNames readSpeakerNames() const;
    // The names read on a worker (thousands of meetings), then what was read is shown, with the
    // names of the meetings saved meanwhile.
    void readSpeakerNamesThenPresent();
    // Counts what was read and lists it.
    void present();
    // The header's figures and the chips' counts over every commitment, worked out once for each
    // read or change of the user's name instead of at every read of them (thousands of records).
    void recount();
    // `remade`: when given, only the rows of these commitments are made again; the others keep
    // what they show (their selection aside).
    void refreshList(bool inPlace, const QSet<const Commitment*>* remade = nullptr);

    QPointer<DataContext> m_context;
    UserDefaults& m_defaults;
    CommitmentRows m_rows;
    QList<std::shared_ptr<Commitment>> m_all;
    QList<std::shared_ptr<Commitment>> m_filtered;
    SpeakerNames m_speakerNames;
    CommitmentFilter m_filter = CommitmentFilter::overdue;
    // The page opens on Overdue when something is overdue, else on All: decided once, at the
    // first read, unless a filter was chosen before it.
    bool m_isFilterSettled = false;
    QString m_searchText;
    std::optional<QString> m_personFilter;
    std::optional<QUuid> m_selectedID;
    bool m_showingNewCommitment = false;
    bool m_isLoading = false;
    // While the names are read on a worker: the saves of meetings made since the read began.
    std::optional<QList<SavedRecords>> m_meetingsSavedWhileReading;
    // The saves of commitments not yet taken in: each is told (`recordsSaved`) before its
    // change is announced (`recordsChanged`), several before one when they were saved quietly.
    QList<SavedRecords> m_unappliedCommitmentSaves;
    // Counted by `recount` over every commitment.
    CommitmentRules::Tally m_tally;
};

}  // namespace tanvo
