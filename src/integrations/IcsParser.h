#pragma once

// ICS text read into libical's components as calendar programs meet it, with the faults of real
// files mended on the way:
// - Lines end in a line feed or, in a file written so, in a carriage return alone (see
//   `lineEnds`); a UTF-8 byte-order mark before the first line is dropped (libical would read
//   "\xEF\xBB\xBFBEGIN" and never open the calendar).
// - Lines are unfolded here, and an empty line inside a folded property is passed over: libical
//   would end the property there and read its continuation as a line of its own (a "Begin: 9:00"
//   in a description then opens a component that never closes, and the calendar is lost).
// - Each top-level VCALENDAR is parsed on its own, and one whose components are never closed is
//   kept as far as it was read (libical drops it whole, and with it every calendar after it);
//   BEGIN and END lines of no component (a description's "End: 17:00" on a line of its own) are
//   passed over instead of closing the event early.
// - A TZID that neither the file's VTIMEZONEs nor libical know, but whose tail is an Olson name
//   ("/mozilla.org/20070129_1/America/New_York"), is renamed to that name, so its times are read
//   in that zone instead of as floating times.
// Not thread-safe on one tree (libical walks components with iterators kept inside them).

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>

#include <functional>

#include <libical/ical.h>

namespace tanvo::IcsParser {

// How a file's lines end, told by what its first `lineEndSampleBytes` hold: in carriage returns
// alone when more of its line ends are those than line feeds (old Mac programs write them so,
// some after a first line ended in a carriage return and a line feed), and then a line feed, or
// a carriage return and a line feed, ends a line too; else in line feeds (after a carriage
// return or not), where a carriage return inside a line is text. Undecided while `head` holds
// no line end.
enum class LineEnds { undecided, lineFeed, carriageReturn };
constexpr qsizetype lineEndSampleBytes = qsizetype(1) << 20;
LineEnds lineEnds(QByteArrayView head);

// The components of the file's text: one VCALENDAR, or an XROOT holding several, or holding
// what was found outside any calendar (the events of a file without VCALENDAR); null when the
// text holds none. The caller frees it with
// icalcomponent_free.
icalcomponent* parse(const QByteArray& text);

// A VEVENT offered while the text is read: `event` stands alone, under stand-ins of the
// components around it in the file that hold the VTIMEZONEs read before it, so that its times
// resolve as they would in the whole tree; `holder` is the place of the component holding it
// (see `componentPlaces`). A taker that returns true keeps what it needs and the event is freed
// at once, never entering the tree; one that returns false leaves it in the tree.
using TakeEvent = std::function<bool(icalcomponent* event, qsizetype holder)>;

struct StreamedParse {
    icalcomponent* root = nullptr;  // as parse() gives it, without the events taken
    // False when what was taken may not be what the whole tree would give (a VTIMEZONE read
    // after an event taken under a TZID of its name, or a tree that does not match the lines
    // read): the caller then drops what it took and parses the text again with parse().
    bool isExact = true;
};

// As parse(), but every VEVENT of the file (except one inside another VEVENT or a VTIMEZONE) is
// offered to `take` as soon as its END is read, in the order of the file: a calendar of 100,000
// events never holds more than one of them as a tree. The events left in the tree are those
// offered and declined.
StreamedParse parse(const QByteArray& text, const TakeEvent& take);

// The place of every component of a parsed tree: 0 for a root parse() made to hold what stood
// outside any calendar, else how many components the file began up to and including it (its
// place in the order of the file's BEGIN lines, counting only those left in the tree).
QHash<icalcomponent*, qsizetype> componentPlaces(icalcomponent* root);

// Every VCALENDAR of a parsed file, at any depth (a calendar nested in another included), in
// the order of the file.
QList<icalcomponent*> calendars(icalcomponent* root);

// Every component of a parsed file that holds VEVENTs directly: its calendars, nested ones too,
// an XROOT with events outside any calendar, and a component left open by a damaged file with
// the events read into it; in the order of the file.
QList<icalcomponent*> eventHolders(icalcomponent* root);

}  // namespace tanvo::IcsParser
