#include "platform/TextPlausibility.h"

#include "platform/CommonCharacters.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <utility>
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
constexpr int misspelledWordPenalty = 4;
constexpr int loneLetterPenalty = 4;
constexpr int misplacedMarkPenalty = 4;

// What each character costs, in bits: about how many a character of its kind takes in real
// text of its script (the rarer, the more). Letters of an alphabet are cheap, and the few
// hundred ideographs or syllables that most Chinese, Japanese or Korean text is written in cost
// about as much as the two bytes of letters they stand for; the thousands of others, which bytes
// of other text read in the wrong set give, cost far more. Thai letters cost less than their
// share of Thai text alone would say: the spelling rules below already hold them to their places.
constexpr int bitsOfIdeograph[] = {9, 12, 15, 20};  // by CommonCharacters::Frequency
constexpr int bitsOfHangulSyllable[] = {9, 12, 14, 20};
constexpr int bitsOfThai[] = {4, 6, 8, 12};
constexpr int bitsOfKana = 7;
constexpr int bitsOfHalfWidthKana = 11;
constexpr int bitsOfOtherEastAsian = 12;  // bopomofo, jamo, iteration marks, full-width letters
// The Latin letters beyond ASCII by what the text's alphabet makes of them: its one or two
// commonest, those it writes often, those it writes seldom or lacks.
constexpr int bitsOfCommonestLetter = 5;
constexpr int bitsOfFrequentLetter = 6;
constexpr int bitsOfOccasionalLetter = 9;
constexpr int bitsOfRareLetter = 12;
constexpr int bitsOfFrequentCyrillicOrGreekLetter = 4;
constexpr int bitsOfOccasionalCyrillicOrGreekLetter = 6;
constexpr int bitsOfOtherLetter = 4;  // letters and marks of the other alphabets (Hebrew, Armenian…)
constexpr int bitsOfUrduLetter = 9;
constexpr int bitsOfOtherArabic = 6;
constexpr int bitsOfCapitalAfterCapital = 1;  // beyond the letter's own, in a word of capitals
constexpr int bitsOfCommonPunctuation = 6;
constexpr int bitsOfOtherPunctuation = 10;
constexpr int bitsOfSymbol = 12;
constexpr int bitsOfDigitOrNumber = 10;
constexpr int bitsOfSpace = 6;
// ASCII, which reads the same in every set but EBCDIC (whose letters are other bytes).
constexpr int bitsOfAsciiLetter = 4;
constexpr int bitsOfAsciiSpaceOrLineEnd = 3;
constexpr int bitsOfAsciiDigitOrPunctuation = 5;
constexpr int bitsOfAsciiSymbol = 9;

// The writing system a letter belongs to. Chinese characters go with kana in Japanese, with
// Hangul in Korean and with bopomofo in Taiwan's annotations; kana and Hangul never go together.
enum ScriptGroup : uint8_t {
    noScript = 0,
    latin = 1u << 0,
    cyrillic = 1u << 1,
    greek = 1u << 2,
    han = 1u << 3,
    kana = 1u << 4,
    hangul = 1u << 5,
    bopomofo = 1u << 6,
    otherScript = 1u << 7,
};
constexpr unsigned eastAsian = han | kana | hangul | bopomofo;
constexpr unsigned alphabetic = latin | cyrillic | greek;

bool isFullWidthLatin(char32_t c) { return (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A); }
bool isKana(char32_t c) { return (c >= 0x3041 && c <= 0x3096) || (c >= 0x30A1 && c <= 0x30FA) || c == 0x30FC; }
bool isHalfWidthKana(char32_t c) { return c >= 0xFF66 && c <= 0xFF9F; }
bool isHangulSyllable(char32_t c) { return c >= 0xAC00 && c <= 0xD7A3; }
bool isIdeograph(char32_t c) { return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF); }
bool isThai(char32_t c) { return c >= 0x0E00 && c <= 0x0E7F; }

ScriptGroup scriptGroupByIcu(char32_t c)
{
    // Full-width Latin letters are the Chinese and Japanese way of writing ASCII ones.
    if (isFullWidthLatin(c))
        return noScript;
    UErrorCode status = U_ZERO_ERROR;
    switch (uscript_getScript(UChar32(c), &status)) {
    case USCRIPT_COMMON:
    case USCRIPT_INHERITED:
        return noScript;
    case USCRIPT_LATIN: return latin;
    case USCRIPT_CYRILLIC: return cyrillic;
    case USCRIPT_GREEK: return greek;
    case USCRIPT_HAN: return han;
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
        return kana;
    case USCRIPT_HANGUL: return hangul;
    case USCRIPT_BOPOMOFO: return bopomofo;
    default:
        return otherScript;
    }
}

int bitsOfAscii(char32_t c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return bitsOfAsciiLetter;
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
        return bitsOfAsciiSpaceOrLineEnd;
    if ((c >= '0' && c <= '9') || std::u32string_view(U".,;:!?'\"()-/").find(c) != std::u32string_view::npos)
        return bitsOfAsciiDigitOrPunctuation;
    return bitsOfAsciiSymbol;
}

// The punctuation of running text beyond ASCII: typographic quotes, dashes and ellipses, Spanish
// and French marks, and the full stops, commas, brackets and quotes of Chinese and Japanese.
bool isCommonPunctuation(char32_t c)
{
    static constexpr std::u32string_view common =
        U"\u2018\u2019\u201C\u201D\u201E\u2013\u2014\u2026\u00AB\u00BB\u00A1\u00BF\u00B7\u2022\u3001\u3002\u300C\u300D\u300E\u300F"
        U"\u300A\u300B\u3008\u3009\u3010\u3011\u30FB\uFF0C\uFF0E\uFF01\uFF1F\uFF1A\uFF1B\uFF08\uFF09\uFF5E";
    return common.find(c) != std::u32string_view::npos;
}

// What the measure asks of a character, from ICU's properties.
struct Properties {
    char32_t lowerCase = 0;
    uint8_t group = noScript;
    uint8_t bits = 0;  // what it costs, unless it is a letter of an alphabet (see below)
    uint8_t script = USCRIPT_COMMON;  // ICU's script code
    bool isLetter : 1 = false;
    bool isUpper : 1 = false;  // a capital or title-case letter
    bool isLower : 1 = false;
    bool isMark : 1 = false;  // combining
    bool isBad : 1 = false;  // a control character, an unmapped byte, unassigned
    bool isSpaceOrDigit : 1 = false;
    bool isSymbol : 1 = false;  // mathematical, currency, modifier or other symbol
};

// Arabic letters by their share of Arabic and Persian text, as the letters of the other
// alphabets are weighed: alef and lam are each a letter in ten or more, ya, mim, waw and nun one
// in sixteen, the next dozen one in thirty, ج ى ش خ ص ط ذ إ ز one in a hundred or so, ث ض غ ظ آ
// and the hamza alone or on a waw or a ya a few in a thousand, the letters only Urdu writes rarer
// still there; the letters only Persian writes, the vowel signs (seldom written) and the tatweel
// between them. Bytes of other text read in the Arabic page are full of the rare ones (KOI8's
// "а" is a hamza there), and two Arabic letters cost what one common Chinese character does.
constexpr int bitsOfArabicLetter[] = {3, 4, 5, 6, 8};
int bitsOfArabic(char32_t c)
{
    static constexpr std::u32string_view byShare[] = {
        U"\u0627\u0644",
        U"\u064A\u0645\u0648\u0646",
        U"\u0647\u0629\u0631\u0628\u062A\u0639\u062F\u0633\u0641\u0642\u0623\u0643\u062D",
        U"\u062C\u0649\u0634\u062E\u0635\u0637\u0630\u0625\u0632",
        U"\u062B\u0636\u063A\u0638\u0622\u0621\u0624\u0626",
    };
    for (size_t tier = 0; tier < std::size(byShare); ++tier)
        if (byShare[tier].find(c) != std::u32string_view::npos)
            return bitsOfArabicLetter[tier];
    static constexpr std::u32string_view urduOnly = U"\u0679\u0688\u0691\u06BA\u06BE\u06C1\u06C2\u06D2";
    return urduOnly.find(c) != std::u32string_view::npos ? bitsOfUrduLetter : bitsOfOtherArabic;
}

int bitsBeyondAscii(char32_t c, ScriptGroup group, int8_t type, bool isSpace)
{
    switch (group) {
    case han:
        return bitsOfIdeograph[int(CommonCharacters::ofIdeograph(c))];
    case hangul:
        return isHangulSyllable(c) ? bitsOfHangulSyllable[int(CommonCharacters::ofHangulSyllable(c))] : bitsOfOtherEastAsian;
    case kana:
        return isKana(c) ? bitsOfKana : isHalfWidthKana(c) ? bitsOfHalfWidthKana : bitsOfOtherEastAsian;
    case bopomofo:
        return bitsOfOtherEastAsian;
    case otherScript:
        if (isThai(c))
            return bitsOfThai[int(CommonCharacters::ofThai(c))];
        if (type == U_DECIMAL_DIGIT_NUMBER)
            return bitsOfDigitOrNumber;
        return c >= 0x0600 && c <= 0x06FF ? bitsOfArabic(c) : bitsOfOtherLetter;
    default:
        break;
    }
    if (isKana(c) || isHalfWidthKana(c))
        return isKana(c) ? bitsOfKana : bitsOfHalfWidthKana;  // the long-vowel mark and the middle dot
    if (isFullWidthLatin(c) || c == 0x3005 || c == 0x3006)
        return bitsOfOtherEastAsian;
    if (isSpace)
        return bitsOfSpace;
    switch (type) {
    case U_DASH_PUNCTUATION:
    case U_START_PUNCTUATION:
    case U_END_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
    case U_CONNECTOR_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
        return isCommonPunctuation(c) ? bitsOfCommonPunctuation : bitsOfOtherPunctuation;
    case U_MATH_SYMBOL:
    case U_CURRENCY_SYMBOL:
    case U_MODIFIER_SYMBOL:
    case U_OTHER_SYMBOL:
        return bitsOfSymbol;
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
        return bitsOfDigitOrNumber;
    case U_FORMAT_CHAR:
        return bitsOfOtherPunctuation;  // the soft hyphen, joiners, direction marks
    default:
        return bitsOfOtherLetter;  // a letter or mark of no script of its own (ª, the combining accents)
    }
}

Properties propertiesByIcu(char32_t c)
{
    Properties p;
    const auto code = UChar32(c);
    const int8_t type = u_charType(code);
    p.isLetter = u_isalpha(code);
    p.isUpper = u_isupper(code) || u_istitle(code);
    p.isLower = u_islower(code);
    p.isMark = type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK || type == U_ENCLOSING_MARK;
    p.isSymbol = type == U_OTHER_SYMBOL || type == U_MATH_SYMBOL || type == U_CURRENCY_SYMBOL || type == U_MODIFIER_SYMBOL;
    p.lowerCase = char32_t(u_tolower(code));
    const bool isSpace = u_isUWhiteSpace(code);
    p.isSpaceOrDigit = isSpace || u_isdigit(code);
    const ScriptGroup group = scriptGroupByIcu(c);
    p.group = group;
    UErrorCode status = U_ZERO_ERROR;
    p.script = uint8_t(uscript_getScript(code, &status));
    if (c == 0xFFFD || c == 0x1A || c == 0x7F)
        p.isBad = true;  // a replacement, ICU's substitute for an unmapped byte, DEL
    else if (c < 0x20)
        p.isBad = c != u'\t' && c != u'\n' && c != u'\v' && c != u'\f' && c != u'\r';
    else if (c >= 0x80 && c <= 0x9F)
        p.isBad = c != 0x85;  // C1 controls; NEL is the line end of EBCDIC text
    else if ((c & 0xFFFE) == 0xFFFE || (c >= 0xFDD0 && c <= 0xFDEF))
        p.isBad = true;  // noncharacters
    else
        p.isBad = type == U_UNASSIGNED || type == U_PRIVATE_USE_CHAR || type == U_SURROGATE;
    if (c < 0x80)
        p.bits = uint8_t(bitsOfAscii(c));
    else if (!p.isBad)
        p.bits = uint8_t(bitsBeyondAscii(c, group, type, isSpace));
    return p;
}

// The characters of the alphabets, Thai, general punctuation, symbols and box drawing, the
// Chinese and Japanese punctuation and kana, and the full-width forms are looked up in a table
// built once; ideographs and Hangul syllables need none; the rest is asked of ICU.
constexpr char32_t tabledBelow = 0x2600;
constexpr std::pair<char32_t, char32_t> moreTabledRanges[] = {{0x3000, 0x3100}, {0xFF00, 0x10000}};

class PropertyTable {
public:
    PropertyTable()
    {
        for (char32_t c = 0; c < tabledBelow; ++c)
            m_table.push_back(propertiesByIcu(c));
        for (const auto& [first, end] : moreTabledRanges)
            for (char32_t c = first; c < end; ++c)
                m_table.push_back(propertiesByIcu(c));
    }

    Properties operator()(char32_t c) const
    {
        if (c < tabledBelow)
            return m_table[c];
        if (isIdeograph(c) || isHangulSyllable(c)) {
            Properties p;
            p.isLetter = true;
            p.lowerCase = c;
            p.group = isHangulSyllable(c) ? hangul : han;
            p.script = isHangulSyllable(c) ? USCRIPT_HANGUL : USCRIPT_HAN;
            p.bits = uint8_t(isHangulSyllable(c) ? bitsOfHangulSyllable[int(CommonCharacters::ofHangulSyllable(c))]
                                                 : bitsOfIdeograph[int(CommonCharacters::ofIdeograph(c))]);
            return p;
        }
        size_t offset = tabledBelow;
        for (const auto& [first, end] : moreTabledRanges) {
            if (c >= first && c < end)
                return m_table[offset + (c - first)];
            offset += end - first;
        }
        return propertiesByIcu(c);
    }

private:
    std::vector<Properties> m_table;
};

const PropertyTable& propertyTable()
{
    static const PropertyTable table;
    return table;
}

Properties properties(char32_t c)
{
    return propertyTable()(c);
}

// Whether the letters of one word belong together: one alphabet, or Chinese characters with the
// kana, Hangul or bopomofo of one language.
bool isOneWritingSystem(unsigned scripts)
{
    const unsigned others = scripts & ~eastAsian;
    if (others)
        return !(scripts & eastAsian) && std::has_single_bit(others);
    return std::popcount(scripts & ~han) <= 1;
}

// Characters that stand between two letters of a real word: apostrophes, the Catalan middle
// dot, hyphens and dashes, the soft hyphen, a no-break space, Greek and Hebrew punctuation.
bool belongsInsideWords(char32_t c)
{
    static constexpr std::u32string_view allowed = U"\u2019\u2018\u02BC\u00B7\u2010\u2011\u2013\u2014\u00AD\u00A0\u2027\u0387\u05F3\u05F4";
    return allowed.find(c) != std::u32string_view::npos;
}

// The symbols that touch a word on one side at home there: marks that follow a name or a unit
// ("Brand™", "20°", "m²" are numbers, which pass anyway). Other symbols (currency,
// mathematical, box drawing, spacing accents) beside a word are out of place.
bool staysBesideWords(char32_t c)
{
    static constexpr std::u32string_view allowed = U"\u2122\u00AE\u00A9\u00B0\u2116";
    return allowed.find(c) != std::u32string_view::npos;
}

// The letters beyond a to z of the languages written in Latin, Cyrillic and Greek letters
// (lower-case): the one or two it writes most, those it writes often, those it writes seldom,
// those only its loanwords and names hold (French æ, Turkish â). A text's non-ASCII letters
// should nearly all belong to one of them; letters of other scripts belong to their script as a
// whole.
struct Alphabet {
    std::u16string_view commonest;  // the one or two that are two letters in a hundred or more
    std::u16string_view frequent;
    std::u16string_view occasional;
    std::u16string_view rare = {};  // in loanwords and names: a few in ten thousand letters or fewer
    bool vietnamese = false;  // also the precomposed letters of U+1EA0...U+1EF9
};

const Alphabet alphabets[] = {
    {u"é", u"èàçê", u"âîôûùœ", u"ëïüÿæ"},              // French
    {u"", u"äöüß", u""},                               // German
    {u"", u"áéíñóú", u"ü"},                            // Spanish
    {u"", u"ãçéáíóê", u"õúâôàü"},                      // Portuguese
    {u"", u"àèéòù", u"ìíîóú"},                         // Italian
    {u"", u"àèéíòóúç", u"ïü"},                         // Catalan
    {u"", u"é", u"áëïóöüèàĳ"},                         // Dutch
    {u"", u"æøå", u"éóô"},                             // Danish, Norwegian
    {u"", u"åäö", u"é"},                               // Swedish
    {u"ä", u"ö", u"åšž"},                              // Finnish
    {u"ð", u"áéíóúýþæö", u""},                         // Icelandic, Faroese
    {u"", u"ąćęłńóśż", u"ź"},                          // Polish
    {u"áí", u"čéěřšýžůúň", u"ďťó"},                    // Czech
    {u"", u"áčéíľňóôšťúýžď", u"äĺŕ"},                  // Slovak
    {u"", u"čćđšž", u""},                              // Slovene, Croatian, Bosnian, Serbian in Latin letters
    {u"áé", u"íóöőúüű", u""},                          // Hungarian
    {u"ă", u"âîșțşţ", u""},                            // Romanian
    {u"ı", u"çğöşü", u"", u"âîû"},                     // Turkish
    {u"ë", u"ç", u""},                                 // Albanian
    {u"", u"äöõü", u"šž"},                             // Estonian
    {u"ā", u"čēīļņšūž", u"ģķ"},                        // Latvian
    {u"", u"ąčęėįšųūž", u""},                          // Lithuanian
    {u"", u"ċġħż", u"àèìòù"},                          // Maltese
    {u"", u"áéíóú", u""},                              // Irish
    {u"", u"", u"âêîôûŵŷäëïöüẅÿáéíóúàèìòù"},           // Welsh
    {u"", u"ĉĝĥĵŝŭ", u""},                             // Esperanto
    {u"", u"ăđĩũơư", u"àáâãèéêìíòóôõùúý", u"", true},  // Vietnamese
    {u"", u"оеаинтсрвлкмдпу", u"яыьгзбчйхжшюцщэфъё"},  // Russian
    {u"", u"оаніиветрсклудмпзя", u"бгґєжїйфхцчшщью"},  // Ukrainian
    {u"", u"аеоіынрвтслкдмпуя", u"бгёжзйўфхцчшьэю"},   // Belarusian
    {u"", u"аеоинтрсвлкдпмзя", u"бгжйуфхцчшщъью"},     // Bulgarian
    {u"", u"аеоинрстјвдклмпуз", u"бгђжћфхцчџшљњ"},     // Serbian
    {u"", u"аеоинрстјвдклмпуз", u"бгѓжѕќфхцчџшљњ"},    // Macedonian
    {u"", u"аеоынрітлсдк", u"әбвгғжзийқмңөпуұүфхһцчшщъьэюяё"},  // Kazakh
    {u"", u"αεοιτνσςηκπρυμλάέίό", u"βγδζθξφχψωύήώϊϋΐΰ"},  // Greek
};

enum class Belonging { commonest, frequent, occasional, rare, stray };

Belonging belonging(const Alphabet& alphabet, char32_t letter)
{
    if (alphabet.vietnamese && letter >= 0x1EA0 && letter <= 0x1EF9)
        return Belonging::frequent;
    if (letter > 0xFFFF)
        return Belonging::stray;
    if (alphabet.commonest.find(char16_t(letter)) != std::u16string_view::npos)
        return Belonging::commonest;
    if (alphabet.frequent.find(char16_t(letter)) != std::u16string_view::npos)
        return Belonging::frequent;
    if (alphabet.occasional.find(char16_t(letter)) != std::u16string_view::npos)
        return Belonging::occasional;
    return alphabet.rare.find(char16_t(letter)) != std::u16string_view::npos ? Belonging::rare : Belonging::stray;
}

int bitsOfAlphabetLetter(char32_t letter, Belonging belongs)
{
    const bool isLatin = properties(letter).group == latin;
    if (belongs == Belonging::commonest)
        return bitsOfCommonestLetter;
    if (belongs == Belonging::frequent)
        return isLatin ? bitsOfFrequentLetter : bitsOfFrequentCyrillicOrGreekLetter;
    if (belongs == Belonging::rare)
        return bitsOfRareLetter;
    return isLatin ? bitsOfOccasionalLetter : bitsOfOccasionalCyrillicOrGreekLetter;
}

// Thai is written consonant first: a vowel above or below the line, maitaikhu and a tone mark
// sit on a consonant (a tone mark or thanthakhat also on the vowel above or below it); a vowel
// written before its consonant (เ แ โ ใ ไ) is followed by it (ใ by the first consonant of one
// of its twenty words); the vowels after it (ะ า ำ) follow a consonant or its tone mark (ะ also
// า, as in เกาะ). Bytes of other text read as Thai break these rules at once.
bool isThaiConsonant(char32_t c) { return c >= 0x0E01 && c <= 0x0E2E; }
bool isThaiVowelAboveOrBelow(char32_t c) { return c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A); }
bool isThaiToneMark(char32_t c) { return c >= 0x0E48 && c <= 0x0E4B; }
bool isThaiLeadingVowel(char32_t c) { return c >= 0x0E40 && c <= 0x0E44; }

bool breaksThaiSpelling(const std::vector<char32_t>& characters, size_t index)
{
    const char32_t c = characters[index];
    const char32_t before = index > 0 ? characters[index - 1] : 0;
    const bool onConsonant = isThaiConsonant(before);
    if (isThaiVowelAboveOrBelow(c) || c == 0x0E47)
        return !onConsonant;
    if (isThaiToneMark(c) || c == 0x0E4C)
        return !(onConsonant || isThaiVowelAboveOrBelow(before));
    if (c == 0x0E4D || c == 0x0E4E)
        return !(onConsonant || isThaiVowelAboveOrBelow(before) || isThaiToneMark(before));
    if (isThaiLeadingVowel(c)) {
        const char32_t after = index + 1 < characters.size() ? characters[index + 1] : 0;
        // ใ is written in some twenty words only, which begin with these consonants.
        static constexpr std::u32string_view afterSaraAiMaimuan = U"กคจชดตนบฝภยสห";
        return !isThaiConsonant(after) || (c == 0x0E43 && afterSaraAiMaimuan.find(after) == std::u32string_view::npos);
    }
    if (c == 0x0E30)
        return !(onConsonant || isThaiToneMark(before) || before == 0x0E32);
    if (c == 0x0E32)
        return !(onConsonant || isThaiToneMark(before) || before == 0x0E4D);
    if (c == 0x0E33)
        return !(onConsonant || isThaiToneMark(before));
    if (c == 0x0E45)
        return before != 0x0E24 && before != 0x0E26;  // ๅ lengthens ฤ and ฦ only
    return false;
}

// Words of Cyrillic and Greek letters are spelt in syllables: one of five letters or more
// holds a vowel, and no more than five consonants follow each other (Russian "агентство" has
// five). Other 8-bit text read in a Cyrillic or Greek page gives runs of consonants, and signs
// where no Cyrillic spelling puts them.
bool isCyrillicOrGreekVowel(char32_t lower)
{
    static constexpr std::u32string_view vowels = U"аеёиоуыэюяіїєәөұүαεηιουωάέήίόύώϊϋΐΰ";
    return vowels.find(lower) != std::u32string_view::npos;
}
constexpr int mostLettersOfAWordWithoutAVowel = 4;

// A vowel with a grave accent ends a word or stands before a consonant in the languages
// written in Latin letters (French "très", Italian "più", Catalan "això"); Lithuanian "ačiū" read
// in a Western page gives "aèiû".
bool isLatinVowel(char32_t lower)
{
    static constexpr std::u32string_view vowels = U"aeiouyàáâãäåæèéêëìíîïòóôõöøùúûüýÿāăąēėęěīįıōőœūůűų";
    return vowels.find(lower) != std::u32string_view::npos;
}
bool hasGraveAccent(char32_t lower) { return lower == U'à' || lower == U'è' || lower == U'ì' || lower == U'ò' || lower == U'ù'; }

// The spelling of the languages written in Cyrillic letters: the soft and hard signs follow a
// consonant (Bulgarian also begins words with its vowel ъ), й follows a vowel or a sign, never
// another consonant. `before` is the letter before in the word (lower-case), 0 at its start.
bool breaksCyrillicSpelling(char32_t lower, char32_t before)
{
    const bool afterVowel = before != 0 && isCyrillicOrGreekVowel(before);
    const bool afterSign = before == U'ь' || before == U'ъ';
    if (lower == U'ь')
        return before == 0 || afterVowel || afterSign;
    if (lower == U'ъ')
        return afterVowel || afterSign;
    if (lower == U'й')
        return before != 0 && !afterVowel && !afterSign;
    return false;
}

// The letters beyond ASCII that are words by themselves (French "à", Portuguese "é", Swedish
// "ö", Lithuanian "į", Russian "в" and "я", Greek "ο" and "ή"…), lower-case. Any other such
// letter standing alone, and not as an initial before a full stop, is a byte of other text
// ("Ђ4,000" for "€4,000"), and so is a Cyrillic or Greek one after a word in Latin letters.
bool isOneLetterWord(char32_t lower)
{
    static constexpr std::u32string_view words = U"àáâåèéìíòóöøùúįавиксоуяжбзійеўοηήω";
    return words.find(lower) != std::u32string_view::npos;
}
constexpr int mostConsonantsInARow = 5;

bool isHebrewFinalForm(char32_t c) { return c == 0x05DA || c == 0x05DD || c == 0x05DF || c == 0x05E3 || c == 0x05E5; }
bool isHebrewLetter(char32_t c) { return (c >= 0x05D0 && c <= 0x05EA) || (c >= 0x05F0 && c <= 0x05F2); }
bool isHebrewVowelPoint(char32_t c) { return (c >= 0x05B0 && c <= 0x05BB) || c == 0x05C7; }
bool isHebrewPoint(char32_t c) { return (c >= 0x05B0 && c <= 0x05BD) || c == 0x05BF || c == 0x05C1 || c == 0x05C2 || c == 0x05C7; }

bool isArabicMark(char32_t c) { return (c >= 0x064B && c <= 0x065F) || c == 0x0670; }
bool isArabicLetter(char32_t c) { return (c >= 0x0620 && c <= 0x064A) || (c >= 0x066E && c <= 0x06D3) || c == 0x06D5; }

// Hebrew points sit on a Hebrew letter, one vowel to a letter, the dots of shin and sin on ש
// alone; Arabic vowel signs on an Arabic letter. The bytes of Arabic text read in the Hebrew
// page give runs of points on one letter ("مرحبا" reads "דַָֽׁ"), those of Czech in the Arabic
// page a vowel sign on a Latin letter ("Plzeň" reads "Plzeٍ"). `index` is that of a point or
// sign; the marks before it sit on the same letter.
bool breaksPointing(const std::vector<char32_t>& characters, size_t index)
{
    if (isArabicMark(characters[index])) {
        size_t base = index;
        while (base > 0 && isArabicMark(characters[base - 1]))
            --base;
        return base == 0 || !isArabicLetter(characters[base - 1]);
    }
    size_t base = index;
    bool hasVowel = false;
    while (base > 0 && isHebrewPoint(characters[base - 1])) {
        --base;
        hasVowel = hasVowel || isHebrewVowelPoint(characters[base]);
    }
    const char32_t letter = base > 0 ? characters[base - 1] : 0;
    const char32_t c = characters[index];
    if (!isHebrewLetter(letter))
        return true;
    if (isHebrewVowelPoint(c))
        return hasVowel;
    if (c == 0x05BD)
        return !hasVowel;  // meteg marks the stress of a vowel
    return (c == 0x05C1 || c == 0x05C2) && letter != 0x05E9;
}

// One more of `key` in `counts`.
template <typename Key>
void countOneMore(std::vector<std::pair<Key, int>>& counts, Key key)
{
    const auto found = std::find_if(counts.begin(), counts.end(), [&](const auto& entry) { return entry.first == key; });
    if (found == counts.end())
        counts.emplace_back(key, 1);
    else
        ++found->second;
}

// The letters counted: most are in the first two thousand code points, counted in place.
class LetterCounts {
public:
    void add(char32_t letter)
    {
        if (letter < indexOf.size()) {
            if (indexOf[letter] == 0) {
                counted.emplace_back(letter, 0);
                indexOf[letter] = uint16_t(counted.size());
            }
            ++counted[indexOf[letter] - 1].second;
        } else {
            countOneMore(counted, letter);
        }
        ++sum;
    }
    const std::vector<std::pair<char32_t, int>>& entries() const { return counted; }
    int total() const { return sum; }

private:
    std::array<uint16_t, 0x800> indexOf{};
    std::vector<std::pair<char32_t, int>> counted;
    int sum = 0;
};

}  // namespace

int Assessment::cost() const
{
    return penalty * bitsPerPenaltyPoint + surprise;
}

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
    const PropertyTable& propertiesOf = propertyTable();
    const auto at = [&](size_t index) { return index < characters.size() ? propertiesOf(characters[index]) : Properties(); };

    // The non-ASCII letters of alphabets, lower-cased, each with its count; those of other
    // scripts, by script.
    LetterCounts letterCounts;
    std::vector<std::pair<unsigned, int>> otherScripts;
    int otherLetters = 0;

    // The word being read: its scripts, the script of its last letter, whether it holds a letter
    // beyond ASCII, whether a capital followed a small letter in it (or small letters a run of
    // capitals: "ΚΓΜνα", though an acronym's plural "PCs" passes), whether a Chinese character
    // followed Hangul in it (Korean writes a word's Chinese characters first, its Hangul endings
    // after them), how its Cyrillic or Greek letters are spelt.
    unsigned wordScripts = noScript;
    unsigned previousWordScripts = noScript;
    unsigned lastScript = noScript;
    bool wordIsNonAscii = false;
    bool capitalInside = false;
    bool hanAfterHangul = false;
    bool previousWasLower = false;
    bool previousWasUpper = false;
    int leadingCapitals = 0;
    int smallAfterCapitals = 0;
    int wordLetters = 0;
    char32_t firstLetter = 0;
    int syllabicLetters = 0;  // Cyrillic and Greek ones
    char32_t lowerBefore = 0;  // the last of them, lower-cased
    bool hasVowel = false;
    int consonantsInARow = 0;
    bool isMisspelled = false;
    // `after` is the character that ends the word (0 at the end of the text).
    const auto endWord = [&](char32_t after) {
        if (wordIsNonAscii) {
            if (!isOneWritingSystem(wordScripts) || hanAfterHangul)
                result.penalty += mixedScriptPenalty;
            if (capitalInside)
                result.penalty += capitalInsideWordPenalty;
            if (isMisspelled || (!hasVowel && syllabicLetters > mostLettersOfAWordWithoutAVowel))
                result.penalty += misspelledWordPenalty;
            const Properties letter = propertiesOf(firstLetter);
            // A letter before an apostrophe or a hyphen begins a longer word (Ukrainian "п'ять").
            const bool endsWord = after != u'.' && after != u'\'' && after != u'\u2019' && after != u'\u02BC' && after != u'-';
            if (wordLetters == 1 && endsWord && (letter.group & alphabetic)
                && (!isOneLetterWord(letter.lowerCase) || (letter.group != latin && previousWordScripts == latin)))
                result.penalty += loneLetterPenalty;
        }
        if (wordScripts != noScript)
            previousWordScripts = wordScripts;
        wordScripts = noScript;
        lastScript = noScript;
        wordIsNonAscii = false;
        capitalInside = false;
        hanAfterHangul = false;
        previousWasLower = false;
        previousWasUpper = false;
        leadingCapitals = 0;
        smallAfterCapitals = 0;
        wordLetters = 0;
        syllabicLetters = 0;
        hasVowel = false;
        consonantsInARow = 0;
        isMisspelled = false;
    };

    for (size_t i = 0; i < characters.size(); ++i) {
        const char32_t c = characters[i];
        const Properties p = propertiesOf(c);
        if (isThai(c) && breaksThaiSpelling(characters, i))
            result.penalty += misspelledThaiPenalty;
        if (p.isLetter) {
            const unsigned group = p.group;
            if (wordLetters++ == 0)
                firstLetter = c;
            wordScripts |= group;
            if (group == han && lastScript == hangul)
                hanAfterHangul = true;
            // Hebrew writes its final forms (ך ם ן ף ץ) at the end of a word only.
            if (i > 0 && isHebrewFinalForm(characters[i - 1]) && c >= 0x05D0 && c <= 0x05EA)
                isMisspelled = true;
            if (group != noScript)
                lastScript = group;
            if (group == latin && i > 0 && hasGraveAccent(propertiesOf(characters[i - 1]).lowerCase) && isLatinVowel(p.lowerCase))
                isMisspelled = true;
            if (group == cyrillic || group == greek) {
                if (group == cyrillic && breaksCyrillicSpelling(p.lowerCase, syllabicLetters == 0 ? 0 : lowerBefore))
                    isMisspelled = true;
                ++syllabicLetters;
                lowerBefore = p.lowerCase;
                // Bulgarian's ъ is a vowel too ("път", "ъгъл").
                if (isCyrillicOrGreekVowel(p.lowerCase) || p.lowerCase == U'ъ') {
                    hasVowel = true;
                    consonantsInARow = 0;
                } else if (++consonantsInARow > mostConsonantsInARow) {
                    isMisspelled = true;
                }
            }
            if (p.isUpper && previousWasLower)
                capitalInside = true;
            if (p.isUpper && leadingCapitals == wordLetters - 1)
                ++leadingCapitals;
            else if (p.isLower && leadingCapitals >= 2 && ++smallAfterCapitals >= 2)
                capitalInside = true;
            // Words are written in small letters, or with a capital first; whole words in
            // capitals (acronyms, headings) are the exception.
            if (p.isUpper && previousWasUpper && c >= 0x80 && (group & alphabetic))
                result.surprise += bitsOfCapitalAfterCapital;
            previousWasLower = p.isLower;
            previousWasUpper = p.isUpper;
            if (c < 0x80) {
                result.surprise += p.bits;
                continue;
            }
            wordIsNonAscii = true;
            ++result.nonAsciiLetters;
            if (isKana(c))
                ++result.kana;
            if (isHangulSyllable(c)) {
                ++result.hangulSyllables;
                if (CommonCharacters::ofHangulSyllable(c) != CommonCharacters::Frequency::rare)
                    ++result.commonHangulSyllables;
            }
            // Letters of every script (the micro sign) and capitals whose small letter is
            // ASCII (Turkish İ) belong to any alphabet.
            if (p.lowerCase < 0x80)
                continue;
            const Properties lower = propertiesOf(p.lowerCase);
            if (lower.group & alphabetic) {
                letterCounts.add(p.lowerCase);
                continue;
            }
            result.surprise += p.bits;
            if (lower.group != noScript) {
                countOneMore(otherScripts, (group & eastAsian) ? unsigned(USCRIPT_HAN) : unsigned(p.script));
                ++otherLetters;
            }
            continue;
        }
        if (p.isMark) {
            result.surprise += p.bits;
            // A combining mark sits on a letter (Thai spelling has rules of its own).
            if ((!isThai(c) && (i == 0 || !(at(i - 1).isLetter || at(i - 1).isMark)))
                || ((isHebrewPoint(c) || isArabicMark(c)) && breaksPointing(characters, i)))
                result.penalty += misplacedMarkPenalty;
            continue;  // a combining accent is part of its letter's word
        }
        endWord(c);
        if (p.isBad) {
            result.penalty += badCharacterPenalty;
            continue;
        }
        result.surprise += p.bits;
        const bool letterBefore = i > 0 && at(i - 1).isLetter;
        const bool letterAfter = at(i + 1).isLetter;
        if (c < 0x80) {
            // What stands between letters in no text, only in EBCDIC read as ASCII.
            static constexpr std::u32string_view neverInsideWords = U"~|\\^{}`";
            if (letterBefore && letterAfter && neverInsideWords.find(c) != std::u32string_view::npos)
                result.penalty += symbolInWordPenalty;
            continue;
        }
        if (p.isSpaceOrDigit)
            continue;
        // Chinese, Japanese and Korean run their punctuation between the characters.
        if ((letterBefore && (at(i - 1).group & eastAsian)) || (letterAfter && (at(i + 1).group & eastAsian)) || (c >= 0x3000 && c <= 0x303F)
            || (c >= 0xFF00 && c <= 0xFF65))
            continue;
        if (letterBefore && letterAfter) {
            if (!belongsInsideWords(c))
                result.penalty += symbolInWordPenalty;
        } else if ((letterBefore || letterAfter) && p.isSymbol && !staysBesideWords(c)) {
            result.penalty += symbolInWordPenalty;
        }
    }
    endWord(0);

    // Letters that the text's writing system lacks: for Latin, Cyrillic and Greek letters,
    // those outside the one alphabet that holds most of them; for other scripts, those outside
    // the commonest one. Whichever kind holds most letters is the text's own; letters of the
    // other kind are strays too. The alphabet's letters cost what that alphabet's writers use
    // them for: of two alphabets that hold them all, the one that writes them often.
    const int alphabeticLetters = letterCounts.total();
    int fewestStrays = alphabeticLetters;
    int leastBits = 0;
    bool isFirst = true;
    for (const Alphabet& alphabet : alphabets) {
        int strays = 0;
        int bits = 0;
        for (const auto& [letter, count] : letterCounts.entries()) {
            const Belonging belongs = belonging(alphabet, letter);
            strays += belongs == Belonging::stray ? count : 0;
            bits += count * bitsOfAlphabetLetter(letter, belongs);
            if (strays > fewestStrays)
                break;
        }
        if (isFirst || strays < fewestStrays || (strays == fewestStrays && bits < leastBits)) {
            fewestStrays = strays;
            leastBits = bits;
            isFirst = false;
        }
    }
    result.surprise += leastBits;
    int commonest = 0;
    for (const auto& [script, count] : otherScripts)
        commonest = std::max(commonest, count);
    const int strays = alphabeticLetters >= commonest ? fewestStrays + otherLetters : alphabeticLetters + otherLetters - commonest;
    result.penalty += strayLetterPenalty * strays;
    return result;
}

}  // namespace tanvo::TextPlausibility
