/*
 * Holds the query state of a people list and rebuilds the rows after a change to the search, sort
 * mode, selection or collapsed sections. The new value is stored before its signal goes out, and
 * refreshRows then gathers state and records into one input for buildPeopleRows.
 */
#include "views/people/PeopleListViewModel.h"

namespace tanvo {

void PeopleListViewModel::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
    refreshRows(PeopleListRows::UpdateKind::sameQuery);
}

void PeopleListViewModel::setSortMode(const QString& rawValue)
{
    const auto mode = PeopleListOrdering::sortModeFromRawValue(rawValue);
    if (!mode || *mode == m_sortMode)
        return;
    m_sortMode = *mode;
    emit sortModeChanged();
    refreshRows(PeopleListRows::UpdateKind::newQuery);
}

void PeopleListViewModel::select(const QString& id)
{
    if (id == m_selectedID)
        return;
    m_selectedID = id;
    emit selectionChanged();
    refreshRows(PeopleListRows::UpdateKind::sameQuery);
}

void PeopleListViewModel::toggleSection(const QString& letter)
{
    if (!m_collapsed.remove(letter))
        m_collapsed.insert(letter);
    refreshRows(PeopleListRows::UpdateKind::sameQuery);
}

// Leaves the rows as they are, so the selection mark goes only with the next refreshRows.
void PeopleListViewModel::dropSelectionIfDeleted(const QSet<QString>& deletedIDs)
{
    if (!m_selectedID.isEmpty() && deletedIDs.contains(m_selectedID)) {
        m_selectedID.clear();
        emit selectionChanged();
    }
}

void PeopleListViewModel::refreshRows(PeopleListRows::UpdateKind kind)
{
    PeopleRowsInput input;
    input.searchText = m_searchText;
    input.sortMode = m_sortMode;
    input.collapsedSections = m_collapsed;
    input.selectedID = m_selectedID;
    describeRecords(input);
    PeopleRowsOutput output = buildPeopleRows(input);
    m_rows.setEntries(std::move(output.entries), kind);
    // filteredCount counts matching records, not visible entries, so a list with all its sections
    // collapsed is still "rows". This comes after setEntries, so listeners of listStateChanged
    // find the new rows in place.
    const QString state = output.filteredCount > 0 ? QStringLiteral("rows")
                        : input.fields.isEmpty()   ? QStringLiteral("empty")
                                                   : QStringLiteral("noMatches");
    if (state != m_listState) {
        m_listState = state;
        emit listStateChanged();
    }
}

}  // namespace tanvo
