/*
 * Turns a note's stored fields into the texts and tags its views show. The functions keep no state
 * between calls, and relative times are measured against the `now` and the calendar handed in, not
 * against the system clock.
 */
#include "views/notes/NotePresentation.h"

#include "platform/DateFormat.h"
#include "platform/Text.h"
#include "views/meetings/MeetingRowPresentation.h"

#include <cmath>

namespace tanvo::NotePresentation {

QString rowTitle(const QString& title)
{
    return title.isEmpty() ? QStringLiteral("Untitled Note") : title;
}

QString previewText(const QString& content)
{
    // A row shows two lines: only their start is handed on, so a body of megabytes (a long
    // enhancement, pasted text) costs a row no more than a short one to copy and lay out.
    QString text = Text::startWithin(QStringView(content).trimmed(), previewLength).toString();
    // One character replaces one, so the text stays within the length cut above.
    text.replace(u'\n', u' ');
    return text;
}

QString relativeDateText(const QDateTime& date, const QDateTime& now, const ListCalendar& calendar, const QString& locale)
{
    // Today and yesterday are days of `calendar`, not spans of 24 hours: a change at 23:50 seen at
    // 00:10 reads "Yesterday, " though it is 20 minutes old.
    const QDate day = calendar.dayOf(date);
    const QDate today = calendar.dayOf(now);
    const auto pattern = [&](const char* text) { return DateFormat::withPattern(date, QString::fromLatin1(text), locale); };
    const QString time = DateFormat::shortTime(date, locale);
    if (day == today)
        return time;
    if (day == today.addDays(-1))
        return QStringLiteral("Yesterday, ") + time;
    // 604800 seconds are seven days. The absolute value lets a date ahead of `now` take this form
    // too; a distance of exactly seven days falls through to the month patterns.
    if (std::abs(double(now.msecsTo(date))) < 604800.0 * 1000.0)
        return pattern("EEE") + QStringLiteral(", ") + time;
    if (day.year() == today.year())
        return pattern("MMM d");
    return pattern("MMM d, yyyy");
}

QString durationText(const std::optional<double>& seconds)
{
    // NaN needs the isfinite() test: every ordered comparison with it is false, so `<= 0` alone
    // would let it through.
    if (!seconds || !std::isfinite(*seconds) || *seconds <= 0)
        return {};
    return MeetingRowPresentation::durationText(*seconds);
}

QStringList shownTags(const QStringList& tags)
{
    return tags.mid(0, 3);
}

qsizetype wordCount(const QString& content)
{
    // A word is counted where it starts, so runs of spaces add nothing: "a  b" gives 2, and "a", a
    // line feed and "b" give 1.
    qsizetype count = 0;
    bool inWord = false;
    for (const QChar c : content) {
        const bool isSeparator = c == u' ';
        if (!isSeparator && !inWord)
            ++count;
        inWord = !isSeparator;
    }
    return count;
}

QString wordCountText(const QString& content)
{
    return Text::countedNoun(wordCount(content), QStringLiteral("word"));
}

QString lastChangedText(const QDateTime& time, const QString& locale)
{
    return DateFormat::withSkeleton(time, QStringLiteral("yMMMdjmm"), locale);
}

}  // namespace tanvo::NotePresentation
