/*
 * Strips list decoration from a line and judges whether a text reads as a person's name. The
 * functions share only constant tables, built on first use. The name test is a chain of refusals
 * that ends at the first failed check, with the shape of each word tested last. It does not clean
 * its input: "- Anna Berg" fails on the lone hyphen, so list markers have to be stripped
 * beforehand.
 */
#include "store/PersonNameFilter.h"

#include "platform/Text.h"

#include <QRegularExpression>

namespace tanvo {
namespace {

const QString& nonNameCharacters()
{
    static const QString characters = QStringLiteral("()[]{}:|\u2192\u2014/\\*?#@=+<>;!\"");
    return characters;
}

// Matched as substrings of lower-cased text, so entries must be lower case, and a short entry also
// refuses names that merely contain it. The stem "responsibilit" covers singular and plural.
const QStringList& nonNamePhrases()
{
    static const QStringList phrases{
        QStringLiteral("speaker"), QStringLiteral("none"), QStringLiteral("n/a"), QStringLiteral("unknown"),
        QStringLiteral("assignee"), QStringLiteral("attendee"), QStringLiteral("participant"),
        QStringLiteral("responsibilit"), QStringLiteral("task"), QStringLiteral("action"), QStringLiteral("decision"),
        QStringLiteral("topic"), QStringLiteral("summary"), QStringLiteral("follow-up"), QStringLiteral("follow up"),
        QStringLiteral("deadline"), QStringLiteral("name"), QStringLiteral("person"), QStringLiteral("people"),
        QStringLiteral("member"), QStringLiteral("employee"), QStringLiteral("role"), QStringLiteral("title"),
        QStringLiteral("description"), QStringLiteral("job"), QStringLiteral("ignore"), QStringLiteral("include"),
        QStringLiteral("extract"), QStringLiteral("output"), QStringLiteral("format"), QStringLiteral("rule"),
        QStringLiteral("list"), QStringLiteral("real "), QStringLiteral("actual "), QStringLiteral("first name"),
        QStringLiteral("last name"), QStringLiteral("full name"), QStringLiteral("string"), QStringLiteral("json"),
        QStringLiteral("below"), QStringLiteral("above"), QStringLiteral("following"), QStringLiteral("example"),
        QStringLiteral("instructions"), QStringLiteral("prompt")};
    return phrases;
}

// Compared with the upper-cased first word, and only when that word is itself written in capitals:
// "DO NOT GUESS" is refused, while a name beginning with "Do" can still pass.
const QStringList& instructionWords()
{
    static const QStringList words{QStringLiteral("DO"),   QStringLiteral("DON'T"),     QStringLiteral("DONT"),
                                   QStringLiteral("ONLY"), QStringLiteral("IMPORTANT"), QStringLiteral("NOTE"),
                                   QStringLiteral("RULES"), QStringLiteral("RULE"),     QStringLiteral("OUTPUT")};
    return words;
}

bool isTrailingPunctuation(QChar c)
{
    return c == u'.' || c == u',' || c == u';' || c == u':' || c == u'"' || c == u'\'' || c == u' ';
}

}  // namespace

QString cleanListItemText(const QString& line)
{
    static const QRegularExpression listMarkers(QStringLiteral("^[\\-\\*\u2022\u00b7\\d\\.\\)\\(\\s]+"),
                                                QRegularExpression::UseUnicodePropertiesOption);
    QString text = Text::trimmed(line);
    text.remove(listMarkers);
    qsizetype start = 0;
    qsizetype end = text.size();
    // With the markers gone, 2. "Anna Berg", has become "Anna Berg", and now loses its quotes and
    // comma. If only punctuation is left, start meets end and the result is empty.
    while (start < end && isTrailingPunctuation(text[start]))
        ++start;
    while (end > start && isTrailingPunctuation(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

bool isLikelyPersonName(const QString& text)
{
    const qsizetype length = Text::graphemeCount(text);
    if (text.isEmpty() || length < 2 || length > 60)
        return false;
    for (const QChar c : text) {
        if (nonNameCharacters().contains(c))
            return false;
    }
    // Any Unicode number, supplementary planes included.
    for (const uint scalar : text.toUcs4()) {
        if (QChar::isDigit(scalar) || QChar::category(scalar) == QChar::Number_Letter
            || QChar::category(scalar) == QChar::Number_Other)
            return false;
    }
    const QString lower = Text::lowercased(text);
    for (const QString& phrase : nonNamePhrases()) {
        if (lower.contains(phrase))
            return false;
    }
    // Only the end of the whole text is tested: "J. Berg" can pass, "Berg J." cannot.
    if (text.endsWith(u'.') || text.endsWith(u'?'))
        return false;

    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    const QString firstWord = words.isEmpty() ? text : words.front();
    if (instructionWords().contains(Text::upperCased(firstWord)) && Text::upperCased(firstWord) == firstWord)
        return false;
    // Text of spaces alone has no words and stops here.
    if (words.isEmpty() || words.size() > 4)
        return false;

    // After the first letter come letters, hyphens or straight apostrophes and at most one closing
    // full stop: "J." matches, "J.R." does not. The ranges step over U+00D7 and U+00F7, the
    // multiplication and division signs.
    static const QRegularExpression nameWord(
        QStringLiteral("^[A-Za-z\u00c0-\u00d6\u00d8-\u00f6\u00f8-\u00ff]([A-Za-z\u00c0-\u00d6\u00d8-\u00f6\u00f8-\u00ff\\-']*\\.?)?$"));
    if (!nameWord.isValid())
        return false;
    bool hasCapital = false;
    for (const QString& word : words) {
        if (!nameWord.match(word).hasMatch())
            return false;
        if (word.front().isUpper())
            hasCapital = true;
    }
    return hasCapital;
}

}  // namespace tanvo
