#pragma once

// The derived lists of the client and contact lists: the records a search keeps, the chosen
// order, and that order cut into titled sections. Pure functions of their inputs; both lists use
// them, each over its own records.

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace tanvo {

enum class PeopleSortMode { alphabetical, recent, mostMeetings };

namespace PeopleListOrdering {

// "A–Z" (en dash), "Recent", "Top"; the raw value is also the picker's title.
QString rawValue(PeopleSortMode mode);
QString iconName(PeopleSortMode mode);
// None for any text but the three raw values.
std::optional<PeopleSortMode> sortModeFromRawValue(const QString& text);

// What the derivations read of one record.
struct Fields {
    QString name;
    QString email;
    QString company;
    qint64 meetingCount = 0;
    std::optional<QDateTime> lastMeetingAt;
};

struct Section {
    QString letter;      // a letter (possibly several characters, "SS"), "#" or "All"
    QList<int> items;    // indices into the records, in list order
};

// Indices of the records whose name, e-mail or company contains the lower-cased search text
// (canonically equivalent spellings match), in the incoming order; all of them for an empty
// text. The text is not trimmed.
QList<int> filtered(const QList<Fields>& records, const QString& searchText);
// A stable sort of `indices` by the mode's key (ties keep their incoming order).
QList<int> sorted(const QList<Fields>& records, QList<int> indices, PeopleSortMode mode);
// The name's first character after spaces and tabs, upper-cased, when it holds a letter or a
// mark; "#" otherwise (digits, symbols, emoji, blank names).
QString sectionLetter(const QString& name);
// A–Z: one section per letter in code-point order ("#" first, accented letters after Z);
// other modes: one section "All", even when empty.
QList<Section> sections(const QList<Fields>& records, const QList<int>& sortedIndices, PeopleSortMode mode);

}  // namespace PeopleListOrdering
}  // namespace tanvo
