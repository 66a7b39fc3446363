/*
 * Makes the display rows of a people list: filter, sort, cut into sections, then flatten to
 * headers and person rows. It works on indices, and input.rows must match input.fields position by
 * position, since an index found through one is used on the other.
 */
#include "views/people/PeopleRowsBuilder.h"

#include <QVariantMap>

namespace tanvo {

PeopleRowsOutput buildPeopleRows(const PeopleRowsInput& input)
{
    PeopleRowsOutput output;
    const QList<int> filtered = PeopleListOrdering::filtered(input.fields, input.searchText);
    output.filteredCount = int(filtered.size());
    if (filtered.isEmpty())
        return output;
    const QList<int> sorted = PeopleListOrdering::sorted(input.fields, filtered, input.sortMode);
    const bool hasHeaders = input.sortMode == PeopleSortMode::alphabetical;
    for (const auto& section : PeopleListOrdering::sections(input.fields, sorted, input.sortMode)) {
        // Collapsed letters apply only where there are headers; the other modes show their "All"
        // section in full.
        const bool expanded = !hasHeaders || !input.collapsedSections.contains(section.letter);
        if (hasHeaders) {
            PeopleListEntry header;
            header.isHeader = true;
            header.letter = section.letter;
            // Counts the matches in the section, collapsed or not.
            header.count = int(section.items.size());
            header.isExpanded = expanded;
            output.entries.append(header);
        }
        if (!expanded)
            continue;
        for (const int index : section.items) {
            PeopleListEntry row = input.rows[index];
            row.letter = section.letter;
            // Without the empty check, a row with an empty id would be marked while nothing is
            // selected.
            row.isSelected = !input.selectedID.isEmpty() && row.id == input.selectedID;
            output.entries.append(row);
        }
    }
    return output;
}

QVariantList peopleSortItems()
{
    QVariantList items;
    for (const auto mode : {PeopleSortMode::alphabetical, PeopleSortMode::recent, PeopleSortMode::mostMeetings}) {
        const QString title = PeopleListOrdering::rawValue(mode);
        items.append(QVariantMap{{QStringLiteral("value"), title},
                                 {QStringLiteral("icon"), PeopleListOrdering::iconName(mode)},
                                 {QStringLiteral("title"), title}});
    }
    return items;
}

}  // namespace tanvo
