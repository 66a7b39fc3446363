#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <string_view>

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

// The value of a hexadecimal digit (0-9, a-f, A-F), or -1 for any other character.
constexpr int hexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Trimming of white space and line breaks at both ends (Unicode separators, tab, CR, LF, NEL...).
QString trimmed(QStringView text);
bool isBlank(QStringView text);
// Trimming of space characters and tabs only, at both ends (line breaks stay).
QString trimmedOfSpacesAndTabs(QStringView text);

// Full Unicode case mapping, locale-independent ("ß" upper-cases to "SS").
QString lowercased(QStringView text);
QString upperCased(QStringView text);
// Lower-cased in canonical composition (NFC): two texts that differ only by canonically
// equivalent spellings (a composed or a decomposed accented letter) give the same result, so a
// lower-cased substring test is a `contains` of one result in another.
QString lowercasedForSearch(QStringView text);
// The text in UTF-8 after full Unicode case folding ("Straße" and "STRASSE" both give
// "strasse"). Texts that differ only in case fold to the same bytes, so a case-insensitive
// substring test is a byte search of one folded text in another.
QByteArray caseFoldedUtf8(QStringView text);
// The same folding of a text given in UTF-8, written into `folded` (its capacity is kept, so a
// scan over many texts reuses one buffer).
void caseFoldUtf8(std::string_view utf8, std::string& folded);
// The runs of letters and digits of the lower-cased text, in order ("I'll send Q3" gives "i",
// "ll", "send", "q3").
QStringList lowercasedWords(QStringView text);
// First grapheme upper-cased, the rest unchanged.
QString capitalizedFirst(QStringView text);
// A count and the noun that fits it: "1 decision", "0 decisions", "3 decisions"; `plural`
// defaults to the singular with "s" ("1 copy", "2 copies" need it given).
QString countedNoun(qint64 count, const QString& singular, const QString& plural = {});

// The user's locale's orders for names shown in lists: the standard order (case-insensitive,
// runs of digits compared by value, as file names are sorted) and the case-insensitive order.
// Negative, zero or positive as `a` sorts before, with or after `b`.
int localizedStandardCompare(QStringView a, QStringView b);
int localizedCaseInsensitiveCompare(QStringView a, QStringView b);

// Text as a view lays it out: a zero-width space (U+200B) put into every run of `longestRun`
// characters that holds neither white space nor such a space, never inside a surrogate pair, so
// that line breaking always finds a place near: a run of a million letters without one takes
// text layout minutes. A break waits for the start of the next grapheme cluster, so no emoji
// sequence draws as its pieces; but emoji joined on and on by zero-width joiners make one
// cluster that no font draws as one glyph, as wide as all its pieces and with nowhere to wrap:
// past `maximumJoinedLength` units such a cluster gets a space after a joiner every dozen
// units or so (the joined sequences fonts draw, a family of four, stay whole). Text without
// such runs comes back unchanged.
constexpr qsizetype maximumJoinedLength = 32;
QString withBreakOpportunities(QStringView text, qsizetype longestRun = 200);
// The longest start of `text` of at most `limit` UTF-16 units that does not end inside a
// surrogate pair.
QStringView startWithin(QStringView text, qsizetype limit);

// What laying out a text costs, in units of one plain character: its UTF-16 units, and for each
// piece of an emoji that the colour emoji font composes from several glyphs (a flag, a skin
// tone, a joined sequence such as a family) hundreds more, as long as such a cluster takes.
qsizetype layoutCost(QStringView text);
// The longest start of `text` whose layout cost is at most `budget`, ending where a grapheme
// cluster ends when one ends within 64 units before the cut (never inside a surrogate pair).
// Looks at no more than 64 units past the start it returns, so a text of megabytes costs no
// more than a short one.
QStringView startWithinLayoutCost(QStringView text, qsizetype budget);
// The longest start of `text` of at most `limit` UTF-16 units, ending where a grapheme cluster
// ends when one ends within 64 units before the cut (a cluster of thousands of marks is cut
// where it is, never inside a surrogate pair). Looks at no more than 64 units past the cut.
QStringView startWithinAtCluster(QStringView text, qsizetype limit);
// The bytes `text` takes in UTF-8, counted without converting it (a lone surrogate counts as
// the three of the replacement character it is written as).
qsizetype utf8Length(QStringView text);
// The longest start of `text` that takes at most `bytes` bytes of UTF-8 and ends where a
// grapheme cluster ends; when even the first cluster takes more (a letter under thousands of
// marks), that cluster's start in whole code points. Looks at no more than `bytes` + 64 units.
QStringView startWithinUtf8(QStringView text, qsizetype bytes);
// A title as a view shows it: its first `maximumGraphemes` grapheme clusters, each at most 32
// UTF-16 units (a letter under a million combining marks keeps the first of them), twice
// `maximumGraphemes` units and a layout cost (`layoutCost`) of 20 times `maximumGraphemes` in
// all, followed by "…" when anything was cut. A title of a million marks otherwise takes a
// second to lay out, 200 joined emoji or marked letters a tenth, and the 36 families of four
// that 400 units hold 60 ms on a slower processor, in each place the title shows.
QString displayTitle(QStringView title, qsizetype maximumGraphemes = 200);

// Splits on `separator`, keeping empty parts ("a,,b" gives "a", "", "b"; "" gives one empty part).
QStringList split(QStringView text, QStringView separator);

}  // namespace tanvo::Text
