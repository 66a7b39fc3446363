/*
 * Works on positions in one record list rather than on the records themselves. filtered makes the
 * index list, sorted reorders it by the mode's key, and sections cuts that order into groups, so
 * an index from any step still refers to the caller's `records`. The same list has to be passed to
 * the three steps, unchanged in between. The mode functions translate a sort mode to its text and
 * icon name, and text back to a mode.
 */
#include "views/people/PeopleListOrdering.h"

#include "models/HorizontalSpace.h"
#include "platform/Text.h"

#include <QHash>

#include <unicode/uchar.h>

#include <algorithm>

namespace tanvo::PeopleListOrdering {

QString rawValue(PeopleSortMode mode)
{
    switch (mode) {
    case PeopleSortMode::alphabetical:
        return QStringLiteral("A\u2013Z");
    case PeopleSortMode::recent:
        return QStringLiteral("Recent");
    case PeopleSortMode::mostMeetings:
        return QStringLiteral("Top");
    }
    return {};
}

QString iconName(PeopleSortMode mode)
{
    switch (mode) {
    case PeopleSortMode::alphabetical:
        return QStringLiteral("textformat.abc");
    case PeopleSortMode::recent:
        return QStringLiteral("clock");
    case PeopleSortMode::mostMeetings:
        return QStringLiteral("chart.bar.fill");
    }
    return {};
}

std::optional<PeopleSortMode> sortModeFromRawValue(const QString& text)
{
    // Compares with the texts of rawValue, so the two directions can't drift apart; the match is
    // exact, and "recent" gives none. A new mode has to be added to this list.
    for (const auto mode : {PeopleSortMode::alphabetical, PeopleSortMode::recent, PeopleSortMode::mostMeetings}) {
        if (rawValue(mode) == text)
            return mode;
    }
    return std::nullopt;
}

QList<int> filtered(const QList<Fields>& records, const QString& searchText)
{
    QList<int> indices;
    indices.reserve(records.size());
    // Lowered once for the whole list; each record's texts go through the same function, so both
    // sides are comparable.
    const QString term = Text::lowercasedForSearch(searchText);
    for (int i = 0; i < records.size(); ++i) {
        const Fields& record = records[i];
        if (searchText.isEmpty() || Text::lowercasedForSearch(record.name).contains(term)
            || Text::lowercasedForSearch(record.email).contains(term)
            || Text::lowercasedForSearch(record.company).contains(term))
            indices.append(i);
    }
    return indices;
}

QList<int> sorted(const QList<Fields>& records, QList<int> indices, PeopleSortMode mode)
{
    switch (mode) {
    case PeopleSortMode::alphabetical:
        std::stable_sort(indices.begin(), indices.end(), [&](int a, int b) {
            return Text::localizedCaseInsensitiveCompare(records[a].name, records[b].name) < 0;
        });
        break;
    case PeopleSortMode::recent:
        // No last meeting counts as the distant past.
        std::stable_sort(indices.begin(), indices.end(), [&](int a, int b) {
            const auto& left = records[a].lastMeetingAt;
            const auto& right = records[b].lastMeetingAt;
            // Two undated records compare false both ways and so tie, as the strict ordering of
            // stable_sort requires; a dated one comes before an undated one.
            return left && (!right || *left > *right);
        });
        break;
    case PeopleSortMode::mostMeetings:
        std::stable_sort(indices.begin(), indices.end(),
                         [&](int a, int b) { return records[a].meetingCount > records[b].meetingCount; });
        break;
    }
    return indices;
}

QString sectionLetter(const QString& name)
{
    const QString trimmed = trimmedOfHorizontalSpace(name);
    if (trimmed.isEmpty())
        return QStringLiteral("#");
    // Upper-casing can lengthen the text, as "ß" becoming "SS", so the scalars are checked one by
    // one and a single letter or mark is enough.
    const QString letter = Text::upperCased(Text::graphemePrefix(trimmed, 1));
    for (const char32_t scalar : letter.toUcs4()) {
        const int category = u_charType(UChar32(scalar));
        if ((U_MASK(category) & (U_GC_L_MASK | U_GC_M_MASK)) != 0)
            return letter;
    }
    return QStringLiteral("#");
}

QList<Section> sections(const QList<Fields>& records, const QList<int>& sortedIndices, PeopleSortMode mode)
{
    if (mode != PeopleSortMode::alphabetical)
        return {Section{QStringLiteral("All"), sortedIndices}};
    QHash<QString, int> sectionOfLetter;
    QList<Section> groups;
    for (const int index : sortedIndices) {
        // Composed and decomposed "É" differ as hash keys; without normalising they would open two
        // sections.
        const QString letter = sectionLetter(records[index].name).normalized(QString::NormalizationForm_C);
        auto found = sectionOfLetter.constFind(letter);
        if (found == sectionOfLetter.constEnd()) {
            // Keeps the group's position in `groups`, which holds only until the sort below moves
            // the groups.
            found = sectionOfLetter.insert(letter, int(groups.size()));
            groups.append(Section{letter, {}});
        }
        groups[*found].items.append(index);
    }
    // Code-point order, not UTF-16 order: a letter beyond the basic plane sorts by its scalar.
    std::sort(groups.begin(), groups.end(),
              [](const Section& a, const Section& b) { return a.letter.toUcs4() < b.letter.toUcs4(); });
    return groups;
}

}  // namespace tanvo::PeopleListOrdering
