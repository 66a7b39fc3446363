#pragma once

// Turns a list's records into the rows of its column: search, order, sections, collapsed
// sections and the selection mark. Shared by the client and the contact lists.

#include "views/people/PeopleListOrdering.h"
#include "views/people/PeopleListRows.h"

#include <QSet>

namespace tanvo {

struct PeopleRowsInput {
    QList<PeopleListOrdering::Fields> fields;  // in the query's order
    QList<PeopleListEntry> rows;               // the person row of each record, same order
    QString searchText;
    PeopleSortMode sortMode = PeopleSortMode::alphabetical;
    QSet<QString> collapsedSections;
    QString selectedID;
};

struct PeopleRowsOutput {
    QList<PeopleListEntry> entries;
    int filteredCount = 0;
};

PeopleRowsOutput buildPeopleRows(const PeopleRowsInput& input);

// The sort picker's items: maps of "value", "icon" and "title", in declaration order.
QVariantList peopleSortItems();

}  // namespace tanvo
