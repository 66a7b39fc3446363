#pragma once

#include <QString>
#include <QStringList>

namespace tanvo::Text {

// "Characters" as the system counts them are extended grapheme clusters: "é" written as e +
// combining accent is one, a flag emoji is one, "\r\n" is one.
qsizetype graphemeCount(QStringView text);
// The first `count` grapheme clusters (the whole text when it has fewer).
QString graphemePrefix(QStringView text, qsizetype count);
// The last `count` grapheme clusters.
QString graphemeSuffix(QStringView text, qsizetype count);
// UTF-16 offset where grapheme cluster number `index` starts (text.size() past the end).
qsizetype graphemeOffset(QStringView text, qsizetype index);

// Trimming of white space and line breaks at both ends (Unicode separators, tab, CR, LF, NEL...).
QString trimmed(QStringView text);
bool isBlank(QStringView text);
// Trimming of space characters and tabs only (line breaks stay), as name lists are trimmed.
QString trimmedSpacesAndTabs(QStringView text);

// Full Unicode case mapping, locale-independent ("ß" upper-cases to "SS").
QString lowercased(QStringView text);
QString upperCased(QStringView text);
// The text in UTF-8 after full Unicode case folding ("Straße" and "STRASSE" both give
// "strasse"). Texts that differ only in case fold to the same bytes, so a case-insensitive
// substring test is a byte search of one folded text in another.
QByteArray caseFoldedUtf8(QStringView text);
// First grapheme upper-cased, the rest unchanged.
QString capitalizedFirst(QStringView text);

// Splits on `separator`, keeping empty parts ("a,,b" gives "a", "", "b"; "" gives one empty part).
QStringList split(QStringView text, QStringView separator);

}  // namespace tanvo::Text
