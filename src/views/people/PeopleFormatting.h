#pragma once

// Texts and colours the people pages derive from their records.

#include <QColor>
#include <QDateTime>
#include <QString>

namespace tanvo::PeopleFormatting {

// The client avatar's colour: the client's own `color` when set, else its palette entry
// (10B981, 3B82F6, 8B5CF6, EC4899, F59E0B, EF4444, 14B8A6, 6366F1, 0EA5E9) by index modulo 9.
QColor clientAvatarColor(const QString& color, int avatarColorIndex);
// The contact palette (EC4899, 8B5CF6, 3B82F6, 0EA5E9, 10B981, F59E0B, EF4444, 14B8A6, 6366F1).
QColor contactAvatarColor(int avatarColorIndex);
// "today", "yesterday", "3d ago" within seven days either way, else "Mar 5" this year or
// "Nov 2023" in another, by the local calendar.
QString lastMeetingRelativeText(const QDateTime& time, const QDateTime& now);

}  // namespace tanvo::PeopleFormatting
