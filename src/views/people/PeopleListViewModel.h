#pragma once

// What the client and the contact list columns share: the search text, the sort mode, the
// collapsed letter sections, the selection and the rows built from them. A derived list supplies
// its records' fields and person rows.

#include "views/people/PeopleListRows.h"
#include "views/people/PeopleRowsBuilder.h"

#include <QObject>
#include <QQmlEngine>
#include <QSet>

namespace tanvo {

class PeopleListViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each people page makes its own list.")

    Q_PROPERTY(int recordCount READ recordCount NOTIFY recordsChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    // The raw value of the sort mode: "A–Z", "Recent" or "Top".
    Q_PROPERTY(QString sortMode READ sortMode WRITE setSortMode NOTIFY sortModeChanged)
    Q_PROPERTY(bool isAlphabetical READ isAlphabetical NOTIFY sortModeChanged)
    Q_PROPERTY(QVariantList sortItems READ sortItems CONSTANT)
    // "rows", "noMatches" (the search hides every record) or "empty" (no record at all).
    Q_PROPERTY(QString listState READ listState NOTIFY listStateChanged)
    Q_PROPERTY(PeopleListRows* rows READ rows CONSTANT)
    Q_PROPERTY(QString selectedID READ selectedID NOTIFY selectionChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)

public:
    using QObject::QObject;

    virtual int recordCount() const = 0;
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    QString sortMode() const { return PeopleListOrdering::rawValue(m_sortMode); }
    // An unknown raw value changes nothing.
    void setSortMode(const QString& rawValue);
    bool isAlphabetical() const { return m_sortMode == PeopleSortMode::alphabetical; }
    QVariantList sortItems() const { return peopleSortItems(); }
    QString listState() const { return m_listState; }
    PeopleListRows* rows() { return &m_rows; }
    QString selectedID() const { return m_selectedID; }
    bool hasSelection() const { return !m_selectedID.isEmpty(); }

    // Selects without regard to the search: a record hidden by it stays selected.
    Q_INVOKABLE void select(const QString& id);
    Q_INVOKABLE void clearSelection() { select(QString()); }
    // Collapsed letters stay collapsed across searches, sort modes and record changes.
    Q_INVOKABLE void toggleSection(const QString& letter);
    Q_INVOKABLE bool isSectionCollapsed(const QString& letter) const { return m_collapsed.contains(letter); }

signals:
    void recordsChanged();
    void searchTextChanged();
    void sortModeChanged();
    void listStateChanged();
    void selectionChanged();

protected:
    // The fields and the person row of every record, in the query's order.
    virtual void describeRecords(PeopleRowsInput& input) const = 0;
    void refreshRows(PeopleListRows::UpdateKind kind);
    // Called with the identifiers of deleted records: a deleted selection is cleared.
    void dropSelectionIfDeleted(const QSet<QString>& deletedIDs);

private:
    QString m_searchText;
    PeopleSortMode m_sortMode = PeopleSortMode::alphabetical;
    QSet<QString> m_collapsed;
    QString m_listState = QStringLiteral("empty");
    PeopleListRows m_rows;
    QString m_selectedID;
};

}  // namespace tanvo
