#include "platform/TextPlausibility.h"

#include <QHash>

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <bitset>
#include <memory>
#include <string_view>
#include <vector>

namespace tanvo::TextPlausibility {

namespace {

// What each oddity costs. A byte that decodes to nothing readable weighs most; a letter that
// the text's alphabet lacks least, since real texts quote a foreign name now and then.
constexpr int badCharacterPenalty = 10;
constexpr int symbolInWordPenalty = 4;
constexpr int mixedScriptPenalty = 4;
constexpr int capitalInsideWordPenalty = 3;
constexpr int strayLetterPenalty = 2;
constexpr int misspelledThaiPenalty = 4;

constexpr char32_t firstHangulSyllable = 0xAC00;
constexpr int hangulSyllableCount = 11172;

bool isBadCharacter(char32_t c)
{
    if (c == 0xFFFD || c == 0x1A || c == 0x7F)
        return true;  // a replacement, ICU's substitute for an unmapped byte, DEL
    if (c < 0x20)
        return c != u'\t' && c != u'\n' && c != u'\v' && c != u'\f' && c != u'\r';
    if (c >= 0x80 && c <= 0x9F)
        return c != 0x85;  // C1 controls; NEL is the line end of EBCDIC text
    if ((c & 0xFFFE) == 0xFFFE || (c >= 0xFDD0 && c <= 0xFDEF))
        return true;  // noncharacters
    const int8_t type = u_charType(UChar32(c));
    return type == U_UNASSIGNED || type == U_PRIVATE_USE_CHAR || type == U_SURROGATE;
}

bool isLetter(char32_t c)
{
    return u_isalpha(UChar32(c));
}

bool isMark(char32_t c)
{
    const int8_t type = u_charType(UChar32(c));
    return type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK || type == U_ENCLOSING_MARK;
}

// The writing system a letter belongs to, with the scripts that share words (Japanese kana with
// kanji, Korean Hangul with hanja) as one.
enum ScriptGroup : unsigned {
    noScript = 0,
    latin = 1u << 0,
    cyrillic = 1u << 1,
    greek = 1u << 2,
    eastAsian = 1u << 3,
    otherScript = 1u << 4,
};

ScriptGroup scriptGroup(char32_t c)
{
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(UChar32(c), &status);
    switch (script) {
    case USCRIPT_COMMON:
    case USCRIPT_INHERITED:
        return noScript;
    case USCRIPT_LATIN: return latin;
    case USCRIPT_CYRILLIC: return cyrillic;
    case USCRIPT_GREEK: return greek;
    case USCRIPT_HAN:
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
    case USCRIPT_HANGUL:
    case USCRIPT_BOPOMOFO:
        return eastAsian;
    default:
        return otherScript;
    }
}

// Characters that stand between two letters of a real word: apostrophes, the Catalan middle
// dot, hyphens and dashes, the soft hyphen, a no-break space, Greek and Hebrew punctuation.
bool belongsInsideWords(char32_t c)
{
    static constexpr std::u32string_view allowed = U"\u2019\u2018\u02BC\u00B7\u2010\u2011\u2013\u2014\u00AD\u00A0\u2027\u0387\u05F3\u05F4";
    return allowed.find(c) != std::u32string_view::npos;
}

// A symbol that touches a word on one side only: marks that follow a name or a unit are at
// home there ("Brand™", "20°", "m²" are numbers, which pass anyway); other symbols (currency,
// mathematical, box drawing, spacing accents) are not.
bool isOutOfPlaceBesideWord(char32_t c)
{
    static constexpr std::u32string_view allowed = U"\u2122\u00AE\u00A9\u00B0\u2116";
    if (allowed.find(c) != std::u32string_view::npos)
        return false;
    const int8_t type = u_charType(UChar32(c));
    return type == U_OTHER_SYMBOL || type == U_MATH_SYMBOL || type == U_CURRENCY_SYMBOL || type == U_MODIFIER_SYMBOL;
}

// The letters beyond a to z of the languages written in Latin, Cyrillic and Greek letters
// (lower-case). A text's non-ASCII letters should nearly all belong to one of them; letters of
// other scripts belong to their script as a whole.
struct Alphabet {
    std::u16string_view letters;
    bool vietnamese = false;  // also the precomposed letters of U+1EA0...U+1EF9
};

const Alphabet alphabets[] = {
    {u"àâæçéèêëîïôœùûüÿ"},             // French
    {u"äöüß"},                           // German
    {u"áéíñóúü"},                        // Spanish
    {u"áàâãçéêíóôõúü"},                  // Portuguese
    {u"àèéìíîòóùú"},                     // Italian
    {u"àçèéíïòóúü"},                     // Catalan
    {u"áéëïóöüèàĳ"},                     // Dutch
    {u"æøåéóô"},                         // Danish, Norwegian
    {u"åäöé"},                           // Swedish
    {u"åäöšž"},                          // Finnish
    {u"áðéíóúýþæö"},                     // Icelandic, Faroese
    {u"ąćęłńóśźż"},                      // Polish
    {u"áčďéěíňóřšťúůýž"},                // Czech
    {u"áäčďéíĺľňóôŕšťúýž"},              // Slovak
    {u"čćđšž"},                          // Slovene, Croatian, Bosnian, Serbian in Latin letters
    {u"áéíóöőúüű"},                      // Hungarian
    {u"ăâîșțşţ"},                        // Romanian
    {u"çğıöşüâîû"},                      // Turkish
    {u"çë"},                             // Albanian
    {u"äöõüšž"},                         // Estonian
    {u"āčēģīķļņšūž"},                    // Latvian
    {u"ąčęėįšųūž"},                      // Lithuanian
    {u"ċġħżàèìòù"},                      // Maltese
    {u"âêîôûŵŷäëïöüẅÿáéíóúàèìòù"},       // Welsh, Irish
    {u"ĉĝĥĵŝŭ"},                         // Esperanto
    {u"àáâãèéêìíòóôõùúýăđĩũơư", true},  // Vietnamese
    {u"абвгдеёжзийклмнопрстуфхцчшщъыьэюя"},                // Russian
    {u"абвгґдеєжзиіїйклмнопрстуфхцчшщьюя"},                // Ukrainian
    {u"абвгдеёжзійклмнопрстуўфхцчшыьэюя"},                 // Belarusian
    {u"абвгдежзийклмнопрстуфхцчшщъьюя"},                   // Bulgarian
    {u"абвгдђежзијклљмнњопрстћуфхцчџш"},                   // Serbian
    {u"абвгдѓежзѕијклљмнњопрстќуфхцчџш"},                  // Macedonian
    {u"аәбвгғдеёжзийкқлмнңоөпрстуұүфхһцчшщъыіьэюя"},       // Kazakh
    {u"αβγδεζηθικλμνξοπρσςτυφχψωάέήίόύώϊϋΐΰ"},             // Greek
};

bool inAlphabet(const Alphabet& alphabet, char32_t letter)
{
    if (alphabet.vietnamese && letter >= 0x1EA0 && letter <= 0x1EF9)
        return true;
    return letter <= 0xFFFF && alphabet.letters.find(char16_t(letter)) != std::u16string_view::npos;
}

// Thai is written consonant first: a vowel or tone mark above or below the line sits on a
// consonant (a tone mark on the vowel mark of one), and a vowel written before its consonant
// (เ แ โ ใ ไ) is followed by it. Bytes of other text read as Thai break these rules at once.
bool isThaiConsonant(char32_t c) { return c >= 0x0E01 && c <= 0x0E2E; }
bool isThaiMark(char32_t c) { return c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A) || (c >= 0x0E47 && c <= 0x0E4E); }
bool isThaiLeadingVowel(char32_t c) { return c >= 0x0E40 && c <= 0x0E44; }

bool breaksThaiSpelling(const std::vector<char32_t>& characters, size_t index)
{
    const char32_t c = characters[index];
    if (isThaiMark(c))
        return index == 0 || !(isThaiConsonant(characters[index - 1]) || isThaiMark(characters[index - 1]));
    if (isThaiLeadingVowel(c))
        return index + 1 >= characters.size() || !isThaiConsonant(characters[index + 1]);
    return false;
}

bool isKana(char32_t c) { return (c >= 0x3041 && c <= 0x3096) || (c >= 0x30A1 && c <= 0x30FA) || c == 0x30FC; }

// The Hangul syllables of KS X 1001, as ICU's EUC-KR table gives them: the ones Korean text is
// written in (random bytes read as Hangul give the other 8,822 mostly).
const std::bitset<hangulSyllableCount>& commonHangul()
{
    static const std::bitset<hangulSyllableCount> syllables = [] {
        std::bitset<hangulSyllableCount> set;
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<UConverter, void (*)(UConverter*)> converter(ucnv_open("EUC-KR", &status), ucnv_close);
        if (U_FAILURE(status))
            return set;
        for (int lead = 0xB0; lead <= 0xC8; ++lead)
            for (int trail = 0xA1; trail <= 0xFE; ++trail) {
                const char bytes[2] = {char(lead), char(trail)};
                UChar unit[2];
                status = U_ZERO_ERROR;
                const int32_t length = ucnv_toUChars(converter.get(), unit, 2, bytes, 2, &status);
                if (U_SUCCESS(status) && length == 1 && unit[0] >= firstHangulSyllable
                    && unit[0] < firstHangulSyllable + hangulSyllableCount)
                    set.set(unit[0] - firstHangulSyllable);
            }
        return set;
    }();
    return syllables;
}

}  // namespace

Assessment assess(QStringView text)
{
    Assessment result;
    std::vector<char32_t> characters;
    characters.reserve(size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            characters.push_back(QChar::surrogateToUcs4(unit, text[++i].unicode()));
            continue;
        }
        characters.push_back(QChar::isSurrogate(unit) ? U'\uFFFD' : char32_t(unit));
    }

    QHash<char32_t, int> letterCounts;  // non-ASCII letters, lower-cased
    const auto letterAt = [&](size_t index) { return index < characters.size() && isLetter(characters[index]); };

    // The word being read: its scripts, whether it holds a letter beyond ASCII, whether a
    // capital followed a small letter in it.
    unsigned wordScripts = noScript;
    bool wordIsNonAscii = false;
    bool capitalInside = false;
    bool previousWasLower = false;
    const auto endWord = [&] {
        if (wordIsNonAscii) {
            if (wordScripts & (wordScripts - 1))
                result.penalty += mixedScriptPenalty;
            if (capitalInside)
                result.penalty += capitalInsideWordPenalty;
        }
        wordScripts = noScript;
        wordIsNonAscii = false;
        capitalInside = false;
        previousWasLower = false;
    };

    for (size_t i = 0; i < characters.size(); ++i) {
        const char32_t c = characters[i];
        if (c >= 0x0E00 && c <= 0x0E7F && breaksThaiSpelling(characters, i))
            result.penalty += misspelledThaiPenalty;
        if (isLetter(c)) {
            wordScripts |= scriptGroup(c);
            const bool upper = u_isupper(UChar32(c)) || u_istitle(UChar32(c));
            if (upper && previousWasLower)
                capitalInside = true;
            previousWasLower = u_islower(UChar32(c));
            if (c >= 0x80) {
                wordIsNonAscii = true;
                ++result.nonAsciiLetters;
                // Letters of every script (the micro sign) and capitals whose small letter is
                // ASCII (Turkish İ) belong to any alphabet.
                const char32_t lower = char32_t(u_tolower(UChar32(c)));
                if (lower >= 0x80 && scriptGroup(lower) != noScript)
                    ++letterCounts[lower];
                if (isKana(c))
                    ++result.kana;
                if (c >= firstHangulSyllable && c < firstHangulSyllable + hangulSyllableCount) {
                    ++result.hangulSyllables;
                    if (commonHangul().test(c - firstHangulSyllable))
                        ++result.commonHangulSyllables;
                }
            }
            continue;
        }
        if (isMark(c))
            continue;  // a combining accent is part of its letter's word
        endWord();
        if (isBadCharacter(c)) {
            result.penalty += badCharacterPenalty;
            continue;
        }
        if (c < 0x80 || u_isUWhiteSpace(UChar32(c)) || u_isdigit(UChar32(c)))
            continue;
        const bool letterBefore = i > 0 && isLetter(characters[i - 1]);
        const bool letterAfter = letterAt(i + 1);
        // Chinese, Japanese and Korean run their punctuation between the characters.
        if ((letterBefore && scriptGroup(characters[i - 1]) == eastAsian) || (letterAfter && scriptGroup(characters[i + 1]) == eastAsian)
            || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFF65))
            continue;
        if (letterBefore && letterAfter) {
            if (!belongsInsideWords(c))
                result.penalty += symbolInWordPenalty;
        } else if ((letterBefore || letterAfter) && isOutOfPlaceBesideWord(c)) {
            result.penalty += symbolInWordPenalty;
        }
    }
    endWord();

    // Letters that the text's writing system lacks: for Latin, Cyrillic and Greek letters,
    // those outside the one alphabet that holds most of them; for other scripts, those outside
    // the commonest one. Whichever kind holds most letters is the text's own; letters of the
    // other kind are strays too.
    int alphabeticLetters = 0;
    int otherLetters = 0;
    QHash<unsigned, int> otherScripts;
    for (auto it = letterCounts.cbegin(); it != letterCounts.cend(); ++it) {
        const ScriptGroup group = scriptGroup(it.key());
        if (group & (latin | cyrillic | greek)) {
            alphabeticLetters += it.value();
            continue;
        }
        UErrorCode status = U_ZERO_ERROR;
        const unsigned key = group == eastAsian ? unsigned(USCRIPT_HAN) : unsigned(uscript_getScript(UChar32(it.key()), &status));
        otherScripts[key] += it.value();
        otherLetters += it.value();
    }
    int fewestStrays = alphabeticLetters;
    for (const Alphabet& alphabet : alphabets) {
        int strays = 0;
        for (auto it = letterCounts.cbegin(); it != letterCounts.cend() && strays < fewestStrays; ++it)
            if ((scriptGroup(it.key()) & (latin | cyrillic | greek)) && !inAlphabet(alphabet, it.key()))
                strays += it.value();
        fewestStrays = std::min(fewestStrays, strays);
    }
    int commonest = 0;
    for (const int count : otherScripts)
        commonest = std::max(commonest, count);
    const int strays = alphabeticLetters >= commonest ? fewestStrays + otherLetters : alphabeticLetters + otherLetters - commonest;
    result.penalty += strayLetterPenalty * strays;
    return result;
}

}  // namespace tanvo::TextPlausibility
