#pragma once

#include <QString>

namespace tanvo {

// Cleans one line of a model's list answer: trims it, removes a leading run of list markers
// (hyphens, asterisks, bullets, digits, full stops, parentheses, white space) and trims trailing
// punctuation (. , ; : " ' and spaces) from both ends. May return the empty text.
QString cleanListItemText(const QString& line);

// A conservative test for a person's name: 2-60 characters, no digits or symbols that never occur
// in names, none of the words that betray a heading, an instruction or a placeholder, 1-4 words
// of Latin letters (hyphens, apostrophes, one final full stop per word), at least one capitalised.
bool isLikelyPersonName(const QString& text);

}  // namespace tanvo
