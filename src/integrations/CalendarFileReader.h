#pragma once

// The text of one ICS file as the calendar parser may be given it: read in pieces, so a file of
// any size costs no more memory than what is kept. A content line (folded lines joined) longer
// than `maximumLineBytes` is left out whole, property and all: libical takes minutes over a line
// of a hundred megabytes, and no event field the application reads is that long. Past
// `maximumFileBytes` of kept text the rest of the file is left out, cut after the last complete
// component (an event, a to-do, a time zone), with the calendars left open closed again. What
// was left out is said in `notices`, in the user's words. Lines may end in line feeds or, as old
// Mac programs write them, in carriage returns alone, told by what the file's first megabyte
// holds (IcsParser::lineEnds); a UTF-8 byte-order mark at the start is dropped.
//
// A file named by its path is read only when it is a regular file (`RegularFile`: a link to a
// named pipe or a device, or a loop of links, is refused at once and never waited on) of at most
// `maximumReadBytes`: a file of long lines that are all left out is still read to its end, and
// that end must come.

#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;

namespace tanvo {

struct CalendarFileText {
    QByteArray text;
    // One line per kind of thing left out ("3 lines longer than 1 MB were skipped (DESCRIPTION
    // at line 12, ...)"); empty when the whole file was read.
    QStringList notices;
    // False when the file could not be opened at all (`notices` says why).
    bool wasOpened = true;
};

namespace CalendarFileReader {

constexpr qsizetype maximumLineBytes = qsizetype(1) << 20;
constexpr qsizetype maximumFileBytes = qsizetype(64) << 20;
constexpr qsizetype maximumReadBytes = qsizetype(1) << 30;

// What a calendar says of a file it could not read at all, worded as the address book's
// notices are: "Couldn't read pipe.ics: it is a named pipe, not a file, so none of its events
// can be shown." (`reason` is a clause such as RegularFile gives).
QString unreadNotice(const QString& name, const QString& reason);

// `name` names the file in the notices.
CalendarFileText read(QIODevice& input, const QString& name, qsizetype maximumLine = maximumLineBytes,
                      qsizetype maximumFile = maximumFileBytes);
// The file at `path`, named in the notices by `name`.
CalendarFileText read(const QString& path, const QString& name, qsizetype maximumRead = maximumReadBytes);

}  // namespace CalendarFileReader

}  // namespace tanvo
