#pragma once

// What the notes views show of a note, computed from its fields: the row's title, preview, time
// and recording length, the tags shown as chips, and the editor's word count and time of the last
// change.

#include "views/meetings/MeetingListDerivation.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace tanvo::NotePresentation {

// The title as stored, or "Untitled Note" when it is empty (a title of spaces stays).
QString rowTitle(const QString& title);
// How much of a body a row's preview holds at most (UTF-16 units): far more than its two lines.
constexpr qsizetype previewLength = 1000;
// The start of the body (at most `previewLength`), trimmed of white space and line breaks, each
// line feed then one space; empty when nothing is left.
QString previewText(const QString& content);
// The time of a change: the short time today ("3:05 PM" in en_US), "Yesterday, " and the
// time, "EEE, " and the time within seven days either way, "MMM d" in this year, else
// "MMM d, yyyy". `locale` is a BCP 47 name (empty: the
// default locale).
QString relativeDateText(const QDateTime& date, const QDateTime& now, const ListCalendar& calendar,
                         const QString& locale = {});
// "45s", "12m", "1h 2m"; empty unless the duration is a number greater than 0.
QString durationText(const std::optional<double>& seconds);
// The first three tags (empty ones kept).
QStringList shownTags(const QStringList& tags);

// Pieces between space characters (U+0020) that are not empty; line breaks and tabs do not
// separate words.
qsizetype wordCount(const QString& content);
// "3 words" (also "1 words": there is no singular).
QString wordCountText(const QString& content);
// The abbreviated date and shortened time of the user's locale ("Dec 18, 2026, 3:05 PM").
QString lastChangedText(const QDateTime& time, const QString& locale = {});

}  // namespace tanvo::NotePresentation
