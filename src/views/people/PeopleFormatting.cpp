/*
 * Turns record values into an avatar colour or a short phrase for the last meeting. The functions
 * keep no state: a palette index or colour text goes through colorFromHex, and the phrase is
 * worked out from the caller's `now`, with both times taken to the local zone before their days
 * are compared.
 */
#include "views/people/PeopleFormatting.h"

#include "models/PersonText.h"
#include "platform/ColorHex.h"
#include "platform/DateFormat.h"

#include <array>
#include <cstdlib>

namespace tanvo::PeopleFormatting {

namespace {

QColor paletteEntry(const std::array<const char*, 9>& palette, int index)
{
    // The record keeps 0 to 8; a negative index is folded like a positive one.
    return colorFromHex(QString::fromLatin1(palette[std::abs(index) % 9]));
}

}  // namespace

QColor clientAvatarColor(const QString& color, int avatarColorIndex)
{
    static constexpr std::array<const char*, 9> palette{"10B981", "3B82F6", "8B5CF6", "EC4899", "F59E0B",
                                                        "EF4444", "14B8A6", "6366F1", "0EA5E9"};
    if (!color.isEmpty())
        return colorFromHex(color);
    // Index -10 becomes 10, then 1, which picks 3B82F6.
    return paletteEntry(palette, avatarColorIndex);
}

QColor contactAvatarColor(int avatarColorIndex)
{
    // The person palette that every view draws people in.
    return colorFromHex(PersonText::avatarColorHex(avatarColorIndex));
}

QString lastMeetingRelativeText(const QDateTime& time, const QDateTime& now)
{
    const QDate day = time.toLocalTime().date();
    const QDate today = now.toLocalTime().date();
    if (day == today)
        return QStringLiteral("today");
    if (day == today.addDays(-1))
        return QStringLiteral("yesterday");
    // Counts whole 24-hour spans, not calendar days: 302400 seconds give "3d ago", while 604800
    // falls through to the date pattern.
    const qint64 seconds = std::llabs(now.secsTo(time));
    if (seconds < 604800)
        return QString::number(seconds / 86400) + QStringLiteral("d ago");
    return DateFormat::withPattern(time, day.year() == today.year() ? QStringLiteral("MMM d") : QStringLiteral("MMM yyyy"));
}

}  // namespace tanvo::PeopleFormatting
