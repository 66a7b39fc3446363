#include "platform/Text.h"

#include <algorithm>

#include <QCollator>

#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/uchar.h>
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

namespace {

// What laying out one code point costs beyond its UTF-16 units, after `previous`. The colour
// emoji font composes flags, skin tones, joined sequences and tag flags from several glyphs, and
// each such cluster takes text layout about as long as a thousand plain characters and more:
// measured with Qt 6.4 and Noto Color Emoji, 0.2 to 0.8 ms a cluster on a fast processor and
// up to 1.7 ms a family of four on an older one, against 1 µs a letter (the glyphs' bitmaps are
// decoded again for their bearings at every place a line could break).
qsizetype extraLayoutCost(char32_t codePoint, char32_t previous)
{
    const auto isModifier = [](char32_t c) { return c >= 0x1F3FB && c <= 0x1F3FF; };
    if (codePoint >= 0x1F1E6 && codePoint <= 0x1F1FF)  // regional indicators, two to a flag
        return 300;
    if (isModifier(codePoint))
        return 500;
    if (codePoint == 0x200D && (previous == 0xFE0F || isModifier(previous) || u_hasBinaryProperty(UChar32(previous), UCHAR_EXTENDED_PICTOGRAPHIC)))
        return 500;
    if (codePoint >= 0xE0020 && codePoint <= 0xE007F)  // the tags of subdivision flags
        return 80;
    return 0;
}

// Where a cut at `end` (not inside a surrogate pair) goes: back to the start of the cluster it
// falls in, when that starts within 64 units before it, since half an emoji sequence draws as its
// pieces; a cluster of thousands of marks is cut where it is. Looks at 64 units either side.
qsizetype clusterBoundaryNear(QStringView text, qsizetype end)
{
    if (end >= text.size() || end <= 0)
        return std::clamp<qsizetype>(end, 0, text.size());
    const qsizetype windowStart = std::max<qsizetype>(0, end - 64);
    const QStringView window = text.mid(windowStart, std::min<qsizetype>(text.size(), end + 64) - windowStart);
    const icu::UnicodeString icuWindow = toIcu(window);
    if (auto iterator = characterIterator(icuWindow)) {
        const qsizetype local = end - windowStart;
        if (!iterator->isBoundary(int32_t(local))) {
            const int32_t before = iterator->preceding(int32_t(local));
            if (before > 0)
                return windowStart + before;
        }
    }
    return end;
}

}  // namespace

qsizetype layoutCost(QStringView text)
{
    qsizetype cost = 0;
    char32_t previous = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t codePoint = text[i].unicode();
        if (QChar::isHighSurrogate(codePoint) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
            cost += 1;
        }
        cost += 1 + extraLayoutCost(codePoint, previous);
        previous = codePoint;
    }
    return cost;
}

QStringView startWithinLayoutCost(QStringView text, qsizetype budget)
{
    qsizetype cost = 0;
    char32_t previous = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        qsizetype next = end + 1;
        char32_t codePoint = text[end].unicode();
        if (QChar::isHighSurrogate(codePoint) && next < text.size() && text[next].isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(text[end], text[next]);
            ++next;
        }
        cost += (next - end) + extraLayoutCost(codePoint, previous);
        if (cost > budget)
            break;
        previous = codePoint;
        end = next;
    }
    return text.first(clusterBoundaryNear(text, end));
}

QStringView startWithinAtCluster(QStringView text, qsizetype limit)
{
    const QStringView start = startWithin(text, limit);
    return text.first(clusterBoundaryNear(text, start.size()));
}

qsizetype utf8Length(QStringView text)
{
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80)
            bytes += 1;
        else if (c < 0x800)
            bytes += 2;
        else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            bytes += 4, ++i;
        else
            bytes += 3;
    }
    return bytes;
}

QStringView startWithinUtf8(QStringView text, qsizetype bytes)
{
    // Every unit takes a byte at least: the start kept lies within the first `bytes` units, and
    // the 64 after them tell where the last cluster in it ends.
    const QStringView window = startWithin(text, std::max<qsizetype>(0, bytes) + 64);
    const bool isWindowCut = window.size() < text.size();
    qsizetype end = 0;
    qsizetype used = 0;
    const icu::UnicodeString icuWindow = toIcu(window);
    if (auto iterator = characterIterator(icuWindow)) {
        int32_t start = iterator->first();
        for (int32_t next = iterator->next(); next != icu::BreakIterator::DONE; start = next, next = iterator->next()) {
            // The window's end is no cluster's end when the text goes on past it.
            if (isWindowCut && next == window.size())
                break;
            used += utf8Length(window.mid(start, next - start));
            if (used > bytes)
                break;
            end = next;
        }
    }
    if (end > 0 || text.isEmpty())
        return text.first(end);
    // Not one whole cluster fits: as many of its code points as do.
    used = 0;
    while (end < window.size()) {
        const qsizetype length = window[end].isHighSurrogate() && end + 1 < window.size() && window[end + 1].isLowSurrogate() ? 2 : 1;
        used += utf8Length(window.mid(end, length));
        if (used > bytes)
            break;
        end += length;
    }
    return text.first(end);
}

namespace {
// What a title may cost to lay out, by grapheme it may show (`layoutCost`): 200 letters, 1,000
// in all, a few joined emoji among words, not the dozens of them that fill 400 units.
constexpr qsizetype titleLayoutCostPerCharacter = 20;
}  // namespace

QString displayTitle(QStringView title, qsizetype maximumGraphemes)
{
    constexpr qsizetype maximumClusterLength = 32;
    if (title.size() <= maximumGraphemes && isSimpleAscii(title))
        return title.toString();
    // Clusters are found in a start of the title big enough for every cluster shown: the break
    // iterator otherwise reads to the end of a cluster of a million marks before its first letter
    // can be shown. A cluster reaching the end of that start may go on past it: a long one is
    // cut there as any long cluster is, a short one (perhaps half an emoji sequence) is left out.
    const QStringView window = startWithin(title, 4 * maximumGraphemes + 2 * maximumClusterLength);
    const bool isWindowCut = window.size() < title.size();
    const icu::UnicodeString icuText = toIcu(window);
    auto iterator = characterIterator(icuText);
    if (!iterator)
        return startWithin(title, maximumGraphemes).toString();
    QString shown;
    bool isCut = false;
    qsizetype count = 0;
    qsizetype cost = 0;
    int32_t start = iterator->first();
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; start = end, end = iterator->next()) {
        const QStringView cluster = window.mid(start, end - start);
        if (isWindowCut && end == window.size() && cluster.size() <= maximumClusterLength) {
            isCut = true;
            break;
        }
        // Marks and joined emoji cost layout far beyond their count: the units are bounded too,
        // and so is what the clusters cost to lay out (the first one is always shown).
        const QStringView kept = cluster.size() > maximumClusterLength ? startWithin(cluster, maximumClusterLength) : cluster;
        const qsizetype keptCost = layoutCost(kept);
        if (count == maximumGraphemes || shown.size() + kept.size() > 2 * maximumGraphemes
            || (count > 0 && cost + keptCost > maximumGraphemes * titleLayoutCostPerCharacter)) {
            isCut = true;
            break;
        }
        // A base letter under thousands of marks keeps the first of them.
        shown += kept;
        cost += keptCost;
        isCut = isCut || kept.size() < cluster.size();
        ++count;
    }
    if (isCut)
        shown += QChar(0x2026);
    return shown;
}

QString graphemeSuffix(QStringView text, qsizetype count)
{
    const qsizetype total = graphemeCount(text);
    if (count >= total)
        return text.toString();
    return text.mid(graphemeOffset(text, total - count)).toString();
}

namespace {

// Whether the character at `i` carries on the grapheme cluster before it (the second half of a
// surrogate pair, a combining mark, a variation selector, a zero-width joiner or what follows
// one, a skin tone, a tag, the second regional indicator of a flag): a break there would draw an
// emoji sequence as its pieces.
bool continuesCluster(QStringView text, qsizetype i, int regionalIndicatorsBefore)
{
    const QChar c = text.at(i);
    if (c.isLowSurrogate() || c.unicode() == 0x200D || (c.unicode() >= 0xFE00 && c.unicode() <= 0xFE0F) || c.isMark())
        return true;
    if (i > 0 && text.at(i - 1).unicode() == 0x200D)
        return true;
    if (c.isHighSurrogate() && i + 1 < text.size()) {
        const char32_t codePoint = QChar::surrogateToUcs4(c, text.at(i + 1));
        if ((codePoint >= 0x1F3FB && codePoint <= 0x1F3FF) || (codePoint >= 0xE0020 && codePoint <= 0xE007F))
            return true;
        if (codePoint >= 0x1F1E6 && codePoint <= 0x1F1FF)
            return regionalIndicatorsBefore % 2 == 1;
    }
    return false;
}

}  // namespace

QString withBreakOpportunities(QStringView text, qsizetype longestRun)
{
    constexpr QChar zeroWidthSpace(0x200B);
    // Units of a long joined cluster between two of the breaks put into it: a family of four
    // and the joiner after it is 12, so a chain of families breaks between them.
    constexpr qsizetype joinedPiece = 11;
    const auto followsJoiner = [&](qsizetype i) { return i > 0 && text.at(i - 1).unicode() == 0x200D; };
    // Most texts have no long run: they are handed back as they are, without a copy per char.
    qsizetype run = 0;
    qsizetype cluster = 0;
    qsizetype firstLong = -1;
    for (qsizetype i = 0; i < text.size() && firstLong < 0; ++i) {
        const QChar c = text.at(i);
        run = c.isSpace() || c == zeroWidthSpace ? 0 : run + 1;
        cluster = i > 0 && continuesCluster(text, i, 0) ? cluster + 1 : 1;
        if (run > longestRun || (cluster > maximumJoinedLength && followsJoiner(i)))
            firstLong = i;
    }
    if (firstLong < 0)
        return text.toString();
    QString result;
    result.reserve(text.size() + (text.size() - firstLong) / joinedPiece + 1);
    run = 0;
    // Whether the cluster at hand is a long joined one, and its units since the last break.
    bool isLongCluster = false;
    qsizetype piece = 0;
    // Regional indicators in a row just before (two make one flag).
    int regionalIndicators = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool continues = i > 0 && continuesCluster(text, i, regionalIndicators);
        if (!continues) {
            // How long the cluster starting here is decides whether it gets breaks of its own.
            qsizetype end = i + 1;
            while (end < text.size() && end - i <= maximumJoinedLength && continuesCluster(text, end, 0))
                ++end;
            isLongCluster = end - i > maximumJoinedLength;
            piece = 0;
        }
        ++piece;
        if (c.isSpace() || c == zeroWidthSpace) {
            run = 0;
        } else if (++run > longestRun && !continues) {
            // The break waits for the start of the next cluster.
            result.append(zeroWidthSpace);
            run = 1;
        } else if (isLongCluster && continues && followsJoiner(i) && piece > joinedPiece + 1) {
            result.append(zeroWidthSpace);
            run = 1;
            piece = 1;
        }
        if (c.isHighSurrogate() && i + 1 < text.size()) {
            const char32_t codePoint = QChar::surrogateToUcs4(c, text.at(i + 1));
            regionalIndicators = codePoint >= 0x1F1E6 && codePoint <= 0x1F1FF ? regionalIndicators + 1 : 0;
        } else if (!c.isLowSurrogate()) {
            regionalIndicators = 0;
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
