#pragma once

// The text of one ICS file as the calendar parser may be given it: read in pieces, so a file of
// any size costs no more memory than what is kept. A content line (folded lines joined) longer
// than `maximumLineBytes` is left out whole, property and all: libical takes minutes over a line
// of a hundred megabytes, and no event field the application reads is that long. Past
// `maximumFileBytes` of kept text the rest of the file is left out, cut after the last complete
// component (an event, a to-do, a time zone), with the calendars left open closed again. What
// was left out is said in `notices`, in the user's words. Lines may end in line feeds or, as old
// Mac programs write them, in carriage returns alone; a UTF-8 byte-order mark at the start is
// dropped.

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
};

namespace CalendarFileReader {

constexpr qsizetype maximumLineBytes = qsizetype(1) << 20;
constexpr qsizetype maximumFileBytes = qsizetype(64) << 20;

// `name` names the file in the notices.
CalendarFileText read(QIODevice& input, const QString& name, qsizetype maximumLine = maximumLineBytes,
                      qsizetype maximumFile = maximumFileBytes);
CalendarFileText read(const QString& path);

}  // namespace CalendarFileReader

}  // namespace tanvo
