#pragma once

// Display texts shared by the contact and client records.

#include <QString>

namespace tanvo::PersonText {

// `name` when not empty, else `email` when not empty, else `fallback`. Nothing is trimmed.
QString displayName(const QString& name, const QString& email, const QString& fallback);
// Up to two letters for an avatar: the first character of each of the first two words of `name`
// (split at U+0020 only), else the first character of `email`, else "?"; upper-cased.
// Characters are grapheme clusters.
QString initials(const QString& name, const QString& email);
// A number from 0 to 8 spread over names; chosen once, when a record is created.
qint64 avatarColorIndex(const QString& name);

}  // namespace tanvo::PersonText
