#include "platform/Text.h"

#include <algorithm>

#include <QCollator>

#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <memory>

namespace tanvo::Text {
namespace {

// Text of only ASCII characters other than CR has one grapheme cluster per character; this
// is the common case of transcripts and prompts and avoids the break iterator.
bool isSimpleAscii(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80 || c.unicode() == u'\r')
            return false;
    }
    return true;
}

std::unique_ptr<icu::BreakIterator> characterIterator(const icu::UnicodeString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !iterator)
        return nullptr;
    iterator->setText(text);
    return iterator;
}

icu::UnicodeString toIcu(QStringView text)
{
    // Read-only alias: no copy of the characters.
    return icu::UnicodeString(false, reinterpret_cast<const char16_t*>(text.utf16()),
                              int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

}  // namespace

qsizetype graphemeCount(QStringView text)
{
    if (isSimpleAscii(text))
        return text.size();
    const icu::UnicodeString icuText = toIcu(text);
    auto iterator = characterIterator(icuText);
    if (!iterator)
        return text.size();
    qsizetype count = 0;
    iterator->first();
    while (iterator->next() != icu::BreakIterator::DONE)
        ++count;
    return count;
}

qsizetype graphemeOffset(QStringView text, qsizetype index)
{
    if (index <= 0)
        return 0;
    if (isSimpleAscii(text))
        return std::min(index, text.size());
    const icu::UnicodeString icuText = toIcu(text);
    auto iterator = characterIterator(icuText);
    if (!iterator)
        return std::min(index, text.size());
    iterator->first();
    int32_t offset = 0;
    for (qsizetype i = 0; i < index; ++i) {
        const int32_t next = iterator->next();
        if (next == icu::BreakIterator::DONE)
            return text.size();
        offset = next;
    }
    return offset;
}

QString graphemePrefix(QStringView text, qsizetype count)
{
    return text.left(graphemeOffset(text, count)).toString();
}

QString graphemeSuffix(QStringView text, qsizetype count)
{
    const qsizetype total = graphemeCount(text);
    if (count >= total)
        return text.toString();
    return text.mid(graphemeOffset(text, total - count)).toString();
}

QString withBreakOpportunities(QStringView text, qsizetype longestRun)
{
    constexpr QChar zeroWidthSpace(0x200B);
    // Most texts have no long run: they are handed back as they are, without a copy per char.
    qsizetype run = 0;
    qsizetype firstBreak = -1;
    for (qsizetype i = 0; i < text.size() && firstBreak < 0; ++i) {
        const QChar c = text.at(i);
        run = c.isSpace() || c == zeroWidthSpace ? 0 : run + 1;
        if (run > longestRun && !c.isLowSurrogate())
            firstBreak = i;
    }
    if (firstBreak < 0)
        return text.toString();
    QString result;
    result.reserve(text.size() + (text.size() - firstBreak) / longestRun + 1);
    result.append(text.first(firstBreak));
    run = longestRun;
    for (qsizetype i = firstBreak; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isSpace() || c == zeroWidthSpace) {
            run = 0;
        } else if (++run > longestRun && !c.isLowSurrogate()) {
            result.append(zeroWidthSpace);
            run = 1;
        }
        result.append(c);
    }
    return result;
}

QStringView startWithin(QStringView text, qsizetype limit)
{
    qsizetype length = std::clamp<qsizetype>(limit, 0, text.size());
    if (length > 0 && length < text.size() && text.at(length - 1).isHighSurrogate())
        --length;
    return text.first(length);
}

QString trimmed(QStringView text)
{
    return text.trimmed().toString();
}

bool isBlank(QStringView text)
{
    return text.trimmed().isEmpty();
}

QString trimmedOfSpacesAndTabs(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(start, end - start).toString();
}

QString lowercased(QStringView text)
{
    icu::UnicodeString copy(reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size()));
    copy.toLower(icu::Locale::getRoot());
    return fromIcu(copy);
}

QStringList lowercasedWords(QStringView text)
{
    QStringList words;
    QString current;
    for (const char32_t scalar : lowercased(text).toUcs4()) {
        if (QChar::isLetterOrNumber(scalar)) {
            current += QString::fromUcs4(&scalar, 1);
        } else if (!current.isEmpty()) {
            words.append(current);
            current.clear();
        }
    }
    if (!current.isEmpty())
        words.append(current);
    return words;
}

QString upperCased(QStringView text)
{
    icu::UnicodeString copy(reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size()));
    copy.toUpper(icu::Locale::getRoot());
    return fromIcu(copy);
}

QString lowercasedForSearch(QStringView text)
{
    return lowercased(text).normalized(QString::NormalizationForm_C);
}

QByteArray caseFoldedUtf8(QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    std::string folded;
    caseFoldUtf8(std::string_view(utf8.constData(), size_t(utf8.size())), folded);
    return QByteArray(folded.data(), qsizetype(folded.size()));
}

void caseFoldUtf8(std::string_view utf8, std::string& folded)
{
    folded.clear();
    // ASCII folds to its lower case letters alone; most texts are ASCII, and this is several
    // times faster than ICU's general path.
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        folded.resize(utf8.size());
        std::transform(utf8.begin(), utf8.end(), folded.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
        return;
    }
    folded.reserve(utf8.size());
    icu::StringByteSink<std::string> sink(&folded);
    UErrorCode status = U_ZERO_ERROR;
    icu::CaseMap::utf8Fold(U_FOLD_CASE_DEFAULT, icu::StringPiece(utf8.data(), int32_t(utf8.size())), sink, nullptr, status);
    if (U_FAILURE(status))
        folded.assign(utf8);
}

QString capitalizedFirst(QStringView text)
{
    const qsizetype first = graphemeOffset(text, 1);
    return upperCased(text.left(first)) + text.mid(first).toString();
}

QString countedNoun(qint64 count, const QString& singular, const QString& plural)
{
    const QString& noun = count == 1 ? singular : plural.isEmpty() ? singular + u's' : plural;
    return QString::number(count) + u' ' + noun;
}

namespace {

// One collator per thread: making one is the slow part of a comparison.
QCollator& collator(bool numeric)
{
    thread_local QCollator standard = [] {
        QCollator made;
        made.setCaseSensitivity(Qt::CaseInsensitive);
        made.setNumericMode(true);
        return made;
    }();
    thread_local QCollator caseInsensitive = [] {
        QCollator made;
        made.setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    return numeric ? standard : caseInsensitive;
}

}  // namespace

int localizedStandardCompare(QStringView a, QStringView b)
{
    return collator(true).compare(a, b);
}

int localizedCaseInsensitiveCompare(QStringView a, QStringView b)
{
    return collator(false).compare(a, b);
}

QStringList split(QStringView text, QStringView separator)
{
    QStringList parts;
    for (QStringView part : text.split(separator))
        parts.append(part.toString());
    return parts;
}

}  // namespace tanvo::Text
