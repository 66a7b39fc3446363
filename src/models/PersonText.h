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
// A number from 0 to 8 spread over names: the same for a name in every run and in every view
// (trimmed and lower-cased first, so "Ann Lee" and "ann lee " agree). A contact keeps the one
// it was created with.
qint64 avatarColorIndex(const QString& name);
// The avatar colour of a person (six hex digits): the entry `index` of the nine-colour person
// palette, and the darker shade beside it for a gradient. Every view that draws a person's
// avatar by name takes `avatarColorHex(avatarColorIndex(name))`, so one person keeps one colour.
QString avatarColorHex(qint64 index);
QString avatarShadeHex(qint64 index);

}  // namespace tanvo::PersonText
