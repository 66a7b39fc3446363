#include "platform/TextEncoding.h"

#include "platform/Johab.h"
#include "platform/TextPlausibility.h"

#include <QSet>
#include <QStringDecoder>

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucsdet.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace tanvo::TextEncoding {

namespace {

struct ConverterDeleter {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterHandle = std::unique_ptr<UConverter, ConverterDeleter>;

ConverterHandle openConverter(QByteArrayView charset)
{
    const QByteArray name = charset.trimmed().toByteArray();
    if (name.isEmpty())
        return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    ConverterHandle converter(ucnv_open(name.constData(), &status));
    if (U_FAILURE(status))
        return nullptr;
    return converter;
}

// The detector's confidence (0 to 100) from which its answer counts for more than the locale's
// code page when two character sets read the text equally well: a sentence or two of real text
// in a legacy character set scores 35 to 100.
constexpr int32_t minimumDetectorConfidence = 30;
// What the detector's letter statistics are worth, in bits, when it is sure of a set: a set
// other than the locale's needs nothing more to win then, and wins where readings are nearly
// alike (a Turkish sentence whose one letter beyond ASCII is its dotless i reads about as well
// in the Western page, but its words are Turkish).
constexpr int detectorChoiceBits = 2;
// How much less likely, in bits, a text is to be in a set other than the user's own code page
// (or its family), and in one of the sets few programs ever wrote (EBCDIC, Johab, EUC-TW, the
// Cyrillic pages of IBM's DOS for Serbia and of the Mac), before its bytes are read: a short
// text that reads as well in two sets is the user's own ("château" is no Latvian "chāteau").
constexpr int otherCodePagePriorBits = 5;
// Where the user's own page writes no Latin letters, the Latin text they are given was likeliest
// written in the Western page: it needs less to win than the other Latin pages (a short Czech
// name is no Turkish one to them: "Porada týmu", which the Turkish page reads "tımu").
constexpr int westernCodePagePriorBits = 3;
constexpr int rareCharsetPriorBits = 4;
const char* const rareCharsets[] = {"ibm-500", "Johab", "EUC-TW", "ibm-855", "x-mac-cyrillic"};

// What the detector and the plausibility test look at: a few pages of text settle both.
constexpr qsizetype detectorSampleBytes = 64 * 1024;
constexpr qsizetype detectorContextBytes = 1024;
// How much of a head the UTF-16 and UTF-32 tests read.
constexpr qsizetype utf16SampleBytes = 64 * 1024;

bool isUnicodeOrNoise(const char* name)
{
    // UTF-8 with stray bytes is weighed apart (the detector names UTF-8 only where nearly every
    // byte is), UTF-16/32 are recognised by other means; EBCDIC guesses (IBM420, IBM424) are the
    // detector's answer to noise, never what a desktop program wrote.
    return std::strncmp(name, "UTF-", 4) == 0 || std::strncmp(name, "IBM4", 4) == 0;
}

// The Windows code page of an ISO twin the detector names (the same letters in the same places,
// with punctuation in 0x80...0x9F that ISO leaves to control characters).
const char* windowsTwin(const char* name)
{
    static const struct {
        const char* iso;
        const char* windows;
    } twins[] = {{"ISO-8859-1", "windows-1252"}, {"ISO-8859-2", "windows-1250"}, {"ISO-8859-5", "windows-1251"},
                 {"ISO-8859-7", "windows-1253"}, {"ISO-8859-9", "windows-1254"}, {"ISO-8859-8", "windows-1255"},
                 {"ISO-8859-6", "windows-1256"}, {"EUC-KR", "windows-949"}};
    for (const auto& [iso, windows] : twins)
        if (std::strcmp(name, iso) == 0)
            return windows;
    return nullptr;
}

// Whether the detector's `name` is `codePage` or its ISO twin.
bool isSameFamily(const QByteArray& name, const QByteArray& codePage)
{
    if (codePage == name)
        return true;
    const char* twin = windowsTwin(name.constData());
    if (twin && codePage == twin)
        return true;
    return codePage == "GBK" && name == "GB18030";
}

// Whether `codePage` writes Latin letters beyond ASCII (the other pages write Greek, Cyrillic,
// Hebrew, Arabic, Thai, Chinese, Japanese or Korean).
bool writesLatin(const QByteArray& codePage)
{
    static const char* const latinCodePages[] = {"windows-1250", "windows-1252", "windows-1254", "windows-1257", "windows-1258"};
    return std::any_of(std::begin(latinCodePages), std::end(latinCodePages), [&](const char* latin) { return codePage == latin; });
}

// Character sets tried beside the detector's answers, which it cannot name or names only for
// long texts: the Central European, Baltic and Cyrillic Windows pages (the detector knows the ISO
// twins of some, and takes Slovene for Latin-1), the Cyrillic pages of DOS, of the Mac and of
// Ukraine, the Greek, Hebrew and Arabic pages (which it names only from a dozen letters or so:
// "Ευχαριστώ", "תודה" and "مرحبا" read as Cyrillic without them), Thai (which the detector does
// not know, and reads as Korean or Greek), Korean Johab, the EBCDIC of IBM's mainframes, and the
// Chinese, Japanese and Korean sets, which it names only once it has seen a few dozen of their
// characters (a name on a card, a short note, a page with one Japanese word). Random 8-bit text
// read in a set of two bytes a character gives rare ideographs and syllables; the plausibility
// measure tells those from real text. Between readings that are equally likely, the first named
// wins.
const char* const charsetsBesideTheDetector[] = {
    "windows-1252", "windows-1250", "windows-1257", "windows-1251", "KOI8-R",       "KOI8-U",      "ibm-866",
    "ibm-855",      "x-mac-cyrillic", "windows-1253", "ISO-8859-7", "windows-1255", "windows-1256", "windows-874",
    "Johab",        "ibm-500",      "GB18030",      "Big5",         "EUC-TW",       "EUC-KR",      "Shift_JIS",
    "EUC-JP"};

// The locales' code pages that the detector cannot be sure of another set against: the Baltic
// page, which it has no statistics for ("Rytoj posėdyje" is Central European to it), and the
// Turkish page, which differs from the Western one in six letters only, and whose short texts
// its statistics take for Western ones ("Toplantı perşembeye" is ISO-8859-1 to it).
const char* const charsetsTheDetectorCannotName[] = {"windows-1257", "windows-1254"};

// The Japanese sets, whose reading full of kana is Japanese for sure.
const char* const japaneseCharsets[] = {"EUC-JP", "Shift_JIS"};

bool isJapanese(const QByteArray& charset)
{
    return std::any_of(std::begin(japaneseCharsets), std::end(japaneseCharsets), [&](const char* name) { return charset == name; });
}

struct Candidate {
    QByteArray charset;
    int32_t confidence = 0;  // the detector's, 0 for a set it did not name
    int cost = 0;
    // A Japanese set whose reading is full of kana, which the bytes of other text give only by
    // chance: a sure sign of Japanese even where the text is too short for the detector ("ログイン"
    // on a button of a page).
    bool isKanaRich = false;
};

// What ICU's detector names for `sample`, best first, with its confidence.
std::vector<std::pair<QByteArray, int32_t>> detectorMatches(QByteArrayView sample)
{
    std::vector<std::pair<QByteArray, int32_t>> result;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCharsetDetector, void (*)(UCharsetDetector*)> detector(ucsdet_open(&status), ucsdet_close);
    if (U_SUCCESS(status))
        ucsdet_setText(detector.get(), sample.data(), int32_t(sample.size()), &status);
    int32_t count = 0;
    const UCharsetMatch** matches = U_SUCCESS(status) ? ucsdet_detectAll(detector.get(), &count, &status) : nullptr;
    for (int32_t i = 0; matches && U_SUCCESS(status) && i < count; ++i) {
        const int32_t confidence = ucsdet_getConfidence(matches[i], &status);
        const char* name = ucsdet_getName(matches[i], &status);
        if (U_SUCCESS(status) && name && confidence > 0)
            result.emplace_back(QByteArray(name), confidence);
    }
    return result;
}

// Whether the sample ends where its text ends, so that a character its last bytes leave
// unfinished is a fault of the reading, or was cut from a longer text (then it is not).
enum class SampleEnd { endOfText, cut };

// What a UTF-8 character cut off with the end of the text costs its reading, on the scale of
// TextPlausibility's bits: about what a letter beyond ASCII that a language writes often
// costs. A text that is UTF-8 up to a character its last bytes leave unfinished then reads
// as UTF-8 unless those bytes are a likely letter in a legacy page ("café" in Latin-1 ends
// with the first byte of a three-byte character, and is Latin-1; "caf" and the first of the
// two bytes of "é" reads "cafÃ" there, and is UTF-8).
constexpr int bitsOfCutCharacter = 8;
// What a stray byte costs a UTF-8 reading beyond its character in Windows-1252: more than any
// set's prior, so that legacy text holding no UTF-8 character never reads as UTF-8, and less
// than the garbage one UTF-8 character makes in a legacy page ("Müller" reads "MÃ¼ller").
constexpr int bitsOfStrayByte = 10;

// The length of the UTF-8 sequence that `lead` begins; 0 for a byte that begins none.
int utf8SequenceLength(unsigned char lead)
{
    return lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
}

// Whether `next` may follow `lead` in a UTF-8 sequence as its second byte: a continuation byte,
// bounded for a few leads (no overlong forms, surrogates or values past U+10FFFF).
bool isUtf8SecondByte(unsigned char lead, unsigned char next)
{
    if ((next & 0xC0) != 0x80)
        return false;
    return !((lead == 0xE0 && next < 0xA0) || (lead == 0xED && next > 0x9F) || (lead == 0xF0 && next < 0x90) || (lead == 0xF4 && next > 0x8F));
}

// How the bytes read as UTF-8: how many of them are stray (each byte of a malformed sequence),
// and how many at the end begin a character without finishing it (0 to 3).
struct Utf8Scan {
    qsizetype strayBytes = 0;
    qsizetype unfinishedBytes = 0;
};

Utf8Scan scanUtf8(QByteArrayView bytes)
{
    const auto byte = [&bytes](qsizetype index) { return static_cast<unsigned char>(bytes[index]); };
    Utf8Scan scan;
    for (qsizetype i = 0; i < bytes.size();) {
        const int length = utf8SequenceLength(byte(i));
        qsizetype valid = length > 0 ? 1 : 0;
        while (valid > 0 && valid < length && i + valid < bytes.size()
               && (valid == 1 ? isUtf8SecondByte(byte(i), byte(i + 1)) : (byte(i + valid) & 0xC0) == 0x80))
            ++valid;
        if (length > 0 && valid == length) {
            i += length;
        } else if (valid > 0 && i + valid == bytes.size()) {
            scan.unfinishedBytes = valid;
            break;
        } else {
            ++scan.strayBytes;
            ++i;
        }
    }
    return scan;
}

struct Reading {
    int cost = 0;  // how unlikely the text reads (TextPlausibility::Assessment::cost)
    bool isKanaRich = false;  // two kana or more, and three in ten of its letters beyond ASCII
};

// How `sample` reads in `charset`. In UTF-8 with stray bytes, each stray byte costs a little
// more than its character, and one the end of the text leaves unfinished is a character cut off.
Reading reading(QByteArrayView sample, const QByteArray& charset, SampleEnd end)
{
    Decoder decoder(charset);
    int beyondTheText = 0;
    if (charset == utf8WithStrayBytes) {
        const Utf8Scan scan = scanUtf8(sample);
        beyondTheText = int(std::min<qsizetype>(scan.strayBytes, std::numeric_limits<int>::max() / bitsOfStrayByte)) * bitsOfStrayByte;
        if (end == SampleEnd::endOfText && scan.unfinishedBytes > 0) {
            sample.chop(scan.unfinishedBytes);
            beyondTheText += bitsOfCutCharacter;
        }
    }
    QString text = decoder.decode(sample);
    if (end == SampleEnd::endOfText)
        text += decoder.finish();
    const TextPlausibility::Assessment assessment = TextPlausibility::assess(text);
    Reading result{assessment.cost() + beyondTheText};
    // Korean text in Johab is written in the common syllables; other bytes read as Johab give
    // rare syllables and hanja.
    if (Johab::isJohab(charset))
        result.cost += 2 * TextPlausibility::bitsPerPenaltyPoint * (assessment.nonAsciiLetters - assessment.commonHangulSyllables);
    result.isKanaRich = assessment.kana >= 2 && assessment.kana * 10 >= assessment.nonAsciiLetters * 3;
    return result;
}

// Of the candidates, the one whose text reads most like text, the detector's choice counting
// for a little; between equals, a Japanese set full of kana, else the locale's code page (or the
// detector's name of its family) unless the detector is surer of another.
QByteArray mostPlausible(std::vector<Candidate>& candidates, QByteArrayView sample, SampleEnd end, const QByteArray& codePage)
{
    // The detector's choice, when it is sure: the set it is surest of, or the user's own family
    // when it is nearly as sure of that ("Le père a décidé." scores higher as Romanian).
    int32_t surestConfidence = 0;
    int32_t ownFamilyConfidence = 0;
    for (const Candidate& candidate : candidates) {
        surestConfidence = std::max(surestConfidence, candidate.confidence);
        if (isSameFamily(candidate.charset, codePage))
            ownFamilyConfidence = std::max(ownFamilyConfidence, candidate.confidence);
    }
    const bool isSure = surestConfidence >= minimumDetectorConfidence;
    const bool prefersOwnFamily = ownFamilyConfidence * 4 >= surestConfidence * 3
        || std::any_of(std::begin(charsetsTheDetectorCannotName), std::end(charsetsTheDetectorCannotName),
                       [&](const char* name) { return codePage == name; });
    int lowest = std::numeric_limits<int>::max();
    for (Candidate& candidate : candidates) {
        const Reading read = reading(sample, candidate.charset, end);
        const bool isOwn = isSameFamily(candidate.charset, codePage);
        const bool isDetectorsChoice =
            isSure && (prefersOwnFamily ? isOwn && candidate.confidence == ownFamilyConfidence : candidate.confidence == surestConfidence);
        const int priorBits = isOwn || isDetectorsChoice                                         ? 0
                              : !writesLatin(codePage) && isSameFamily(candidate.charset, "windows-1252") ? westernCodePagePriorBits
                                                                                                        : otherCodePagePriorBits;
        candidate.cost = read.cost + priorBits - (isDetectorsChoice ? detectorChoiceBits : 0);
        if (std::any_of(std::begin(rareCharsets), std::end(rareCharsets), [&](const char* rare) { return candidate.charset == rare; }))
            candidate.cost += rareCharsetPriorBits;
        candidate.isKanaRich = isJapanese(candidate.charset) && read.isKanaRich;
        lowest = std::min(lowest, candidate.cost);
    }
    const Candidate* surest = nullptr;
    const Candidate* ownFamily = nullptr;
    const Candidate* ownCodePage = nullptr;
    const Candidate* kanaRich = nullptr;
    for (const Candidate& candidate : candidates) {
        if (candidate.cost != lowest)
            continue;
        if (!surest || candidate.confidence > surest->confidence)
            surest = &candidate;
        if (candidate.isKanaRich && (!kanaRich || candidate.confidence > kanaRich->confidence))
            kanaRich = &candidate;
        if (isSameFamily(candidate.charset, codePage) && (!ownFamily || candidate.confidence > ownFamily->confidence))
            ownFamily = &candidate;
        if (candidate.charset == codePage)
            ownCodePage = &candidate;
    }
    // Kana read alike in Chinese and Korean sets and in 8-bit pages' symbols, but only Japanese
    // text holds them.
    if (kanaRich)
        return kanaRich->charset;
    if (surest->confidence >= minimumDetectorConfidence) {
        // Short texts of neighbouring Latin languages score alike ("Le père a décidé." scores
        // higher as Romanian ISO-8859-2, where "è" is "č"): the user's own family wins when the
        // detector is nearly as sure of it.
        if (ownFamily && ownFamily->confidence * 4 >= surest->confidence * 3)
            return ownFamily->charset;
        return surest->charset;
    }
    return ownCodePage ? ownCodePage->charset : surest->charset;
}

// ICU's callback for the bytes of a UTF-8 conversion that form no character (malformed, or
// left unfinished at the end): each is read alone in Windows-1252.
void readStrayBytesInWindows1252(const void*, UConverterToUnicodeArgs* arguments, const char* bytes, int32_t length,
                                 UConverterCallbackReason reason, UErrorCode* status)
{
    if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR)
        return;  // a reset, close or clone of the converter
    *status = U_ZERO_ERROR;
    for (int32_t i = 0; i < length && U_SUCCESS(*status); ++i) {
        const UChar character = windows1252Character(static_cast<unsigned char>(bytes[i]));
        ucnv_cbToUWriteUChars(arguments, &character, 1, 0, status);
    }
}

}  // namespace

char16_t windows1252Character(unsigned char byte)
{
    static const char16_t high[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                      0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    if (byte >= 0x80 && byte < 0xA0)
        return high[byte - 0x80];
    return char16_t(byte);
}

struct Decoder::Converter {
    ConverterHandle handle;
    std::unique_ptr<Johab::Decoder> johab;  // instead of `handle`, for the one set ICU lacks
};

Decoder::Decoder(QByteArrayView charset, OnError onError)
{
    if (charset == utf8WithStrayBytes) {
        ConverterHandle handle = openConverter("UTF-8");
        UErrorCode status = U_ZERO_ERROR;
        if (handle)
            ucnv_setToUCallBack(handle.get(), readStrayBytesInWindows1252, nullptr, nullptr, nullptr, &status);
        if (!handle || U_FAILURE(status))
            return;
        m_converter = std::make_unique<Converter>();
        m_converter->handle = std::move(handle);
        return;
    }
    if (Johab::isJohab(charset)) {
        m_converter = std::make_unique<Converter>();
        m_converter->johab = std::make_unique<Johab::Decoder>(onError == OnError::stop ? Johab::Decoder::OnError::stop
                                                                                      : Johab::Decoder::OnError::replace);
        return;
    }
    ConverterHandle handle = openConverter(charset);
    if (!handle)
        return;
    if (onError == OnError::stop) {
        UErrorCode status = U_ZERO_ERROR;
        ucnv_setToUCallBack(handle.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        if (U_FAILURE(status))
            return;
    }
    m_converter = std::make_unique<Converter>();
    m_converter->handle = std::move(handle);
}

Decoder::~Decoder() = default;

bool Decoder::isValid() const
{
    return m_converter != nullptr;
}

bool Decoder::hasError() const
{
    return m_hasError;
}

QString Decoder::decode(QByteArrayView bytes)
{
    return convert(bytes, false);
}

QString Decoder::finish()
{
    return convert({}, true);
}

QString Decoder::convert(QByteArrayView bytes, bool flush)
{
    if (!m_converter || m_hasError)
        return {};
    if (m_converter->johab) {
        QString text = m_converter->johab->decode(bytes, flush);
        m_hasError = m_converter->johab->hasError();
        return text;
    }
    static const char nothing = 0;
    const char* source = bytes.isEmpty() ? &nothing : bytes.data();
    const char* const sourceLimit = source + bytes.size();
    // Every converter gives at most two units per byte, plus what it held back from before.
    QString text(bytes.size() * 2 + 8, Qt::Uninitialized);
    qsizetype written = 0;
    for (;;) {
        auto* const start = reinterpret_cast<UChar*>(text.data());
        UChar* target = start + written;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_toUnicode(m_converter->handle.get(), &target, start + text.size(), &source, sourceLimit, nullptr, flush, &status);
        written = target - start;
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            text.resize(text.size() * 2);
            continue;
        }
        if (U_FAILURE(status))
            m_hasError = true;
        break;
    }
    text.truncate(written);
    return text;
}

std::optional<QString> decode(QByteArrayView bytes, QByteArrayView charset)
{
    Decoder decoder(charset);
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder.decode(bytes);
    text += decoder.finish();
    return text;
}

std::optional<QByteArray> encode(QStringView text, QByteArrayView charset)
{
    ConverterHandle converter = openConverter(charset);
    if (!converter)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // A character the set lacks is an error, never a substitute byte.
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    const auto* source = reinterpret_cast<const UChar*>(text.utf16());
    const auto length = int32_t(text.size());
    const int32_t needed = ucnv_fromUChars(converter.get(), nullptr, 0, source, length, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return std::nullopt;
    QByteArray bytes(needed, Qt::Uninitialized);
    status = U_ZERO_ERROR;
    ucnv_fromUChars(converter.get(), bytes.data(), needed, source, length, &status);
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING)
        return std::nullopt;
    return bytes;
}

bool isValidUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

std::optional<ByteOrderMark> byteOrderMark(QByteArrayView head)
{
    // UTF-32LE's mark begins with UTF-16LE's: test the longer first.
    static const struct {
        QByteArrayView mark;
        const char* charset;
    } marks[] = {
        {QByteArrayView("\xEF\xBB\xBF", 3), "UTF-8"},
        {QByteArrayView("\xFF\xFE\x00\x00", 4), "UTF-32LE"},
        {QByteArrayView("\x00\x00\xFE\xFF", 4), "UTF-32BE"},
        {QByteArrayView("\xFF\xFE", 2), "UTF-16LE"},
        {QByteArrayView("\xFE\xFF", 2), "UTF-16BE"},
    };
    for (const auto& [mark, charset] : marks)
        if (head.startsWith(mark))
            return ByteOrderMark{QByteArray(charset), mark.size()};
    return std::nullopt;
}

std::optional<QByteArray> utf16WithoutMark(QByteArrayView head)
{
    const QByteArrayView sample = head.first(std::min(head.size(), utf16SampleBytes) & ~qsizetype(1));
    const auto byte = [&sample](qsizetype index) { return static_cast<unsigned char>(sample[index]); };
    qsizetype zerosInEvenPlaces = 0;
    qsizetype zerosInOddPlaces = 0;
    for (qsizetype i = 0; i < sample.size(); i += 2) {
        if (byte(i) == 0 && byte(i + 1) == 0)
            return std::nullopt;  // U+0000 is in no text
        zerosInEvenPlaces += byte(i) == 0;
        zerosInOddPlaces += byte(i + 1) == 0;
    }
    const bool littleEndian = zerosInOddPlaces > 0 && zerosInOddPlaces >= 4 * zerosInEvenPlaces;
    const bool bigEndian = zerosInEvenPlaces > 0 && zerosInEvenPlaces >= 4 * zerosInOddPlaces;
    if (!littleEndian && !bigEndian)
        return std::nullopt;
    bool expectingLowSurrogate = false;
    for (qsizetype i = 0; i < sample.size(); i += 2) {
        const char16_t unit = littleEndian ? char16_t(byte(i) | (byte(i + 1) << 8)) : char16_t((byte(i) << 8) | byte(i + 1));
        const bool isLow = QChar::isLowSurrogate(unit);
        if (isLow != expectingLowSurrogate)
            return std::nullopt;
        expectingLowSurrogate = QChar::isHighSurrogate(unit);
        if ((unit < 0x20 && unit != u'\t' && unit != u'\n' && unit != u'\f' && unit != u'\r') || unit == 0xFFFE || unit == 0xFFFF)
            return std::nullopt;
    }
    // A high surrogate at the very end is cut by the sample's end, not malformed.
    return QByteArray(littleEndian ? "UTF-16LE" : "UTF-16BE");
}

std::optional<QByteArray> utf32WithoutMark(QByteArrayView head)
{
    const QByteArrayView sample = head.first(std::min(head.size(), utf16SampleBytes) & ~qsizetype(3));
    if (sample.isEmpty())
        return std::nullopt;
    const auto byte = [&sample](qsizetype index) { return static_cast<unsigned char>(sample[index]); };
    for (const bool littleEndian : {true, false}) {
        bool readable = true;
        qsizetype beyondTheBasicPlane = 0;
        for (qsizetype i = 0; i < sample.size() && readable; i += 4) {
            const char32_t unit = littleEndian ? char32_t(byte(i) | byte(i + 1) << 8 | byte(i + 2) << 16 | byte(i + 3) << 24)
                                               : char32_t(byte(i) << 24 | byte(i + 1) << 16 | byte(i + 2) << 8 | byte(i + 3));
            readable = unit <= 0x10FFFF && !(unit >= 0xD800 && unit <= 0xDFFF) && unit != 0xFFFE && unit != 0xFFFF
                && (unit >= 0x20 || unit == u'\t' || unit == u'\n' || unit == u'\f' || unit == u'\r');
            beyondTheBasicPlane += unit > 0xFFFF;
        }
        // Text is nearly all of the Basic Multilingual Plane; pairs of small binary numbers read
        // in the wrong byte order land beyond it.
        if (readable && beyondTheBasicPlane * 10 <= sample.size() / 4)
            return QByteArray(littleEndian ? "UTF-32LE" : "UTF-32BE");
    }
    return std::nullopt;
}

bool looksBinary(QByteArrayView head)
{
    // An empty view may hold no buffer at all, and memchr must not be given a null pointer.
    return !head.isEmpty() && std::memchr(head.data(), 0, size_t(head.size())) != nullptr;
}

QByteArray detectLegacyCharset(QByteArrayView sample, const QLocale& locale)
{
    const QByteArray codePage = eightBitCodePage(locale);
    // The detector's letter statistics need the text around the legacy characters, not pages of
    // plain ASCII before them.
    const auto firstHigh = std::find_if(sample.begin(), sample.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    const qsizetype start = std::max<qsizetype>(0, (firstHigh - sample.begin()) - detectorContextBytes);
    const QByteArrayView window = sample.sliced(start, std::min(detectorSampleBytes, sample.size() - start));
    if (window.isEmpty())
        return codePage;

    // The detector's answers, the code pages beside them, the locale's: each once, by the name
    // ICU gives its converter.
    std::vector<Candidate> candidates;
    QSet<QByteArray> converters;
    const auto add = [&](const QByteArray& charset, int32_t confidence) {
        UErrorCode status = U_ZERO_ERROR;
        const ConverterHandle converter = openConverter(charset);
        const QByteArray canonical = converter ? QByteArray(ucnv_getName(converter.get(), &status)) : charset.toLower();
        if ((!converter && !Johab::isJohab(charset)) || converters.contains(canonical))
            return;
        converters.insert(canonical);
        candidates.push_back({charset, confidence});
    };
    for (const auto& [name, confidence] : detectorMatches(window)) {
        if (isUnicodeOrNoise(name.constData()))
            continue;
        add(name, confidence);
        if (const char* twin = windowsTwin(name.constData()))
            add(twin, confidence);
    }
    add(codePage, 0);
    for (const char* beside : charsetsBesideTheDetector)
        add(beside, 0);
    const SampleEnd end = start + window.size() == sample.size() ? SampleEnd::endOfText : SampleEnd::cut;
    QByteArray legacy = mostPlausible(candidates, window, end, codePage);
    // UTF-8 but for a few bytes, which no legacy page reads as well: its multi-byte characters
    // read as garbage in each of them ("Jürgen" reads "JÃ¼rgen"). Between UTF-8 and a legacy
    // set that read as well, the legacy set.
    const int lowestLegacy = std::min_element(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
                                 return a.cost < b.cost;
                             })->cost;
    if (reading(window, utf8WithStrayBytes, end).cost < lowestLegacy)
        return utf8WithStrayBytes;
    return legacy;
}

std::optional<QByteArray> iso2022Charset(QByteArrayView head)
{
    const QByteArrayView sample = head.first(std::min(head.size(), detectorSampleBytes));
    if (!sample.contains('\x1B') || std::any_of(sample.begin(), sample.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return std::nullopt;
    // The escapes are control characters to every other reading of the bytes.
    const int asText = reading(sample, "UTF-8", SampleEnd::endOfText).cost;
    std::optional<QByteArray> best;
    int lowest = asText;
    for (const char* charset : {"ISO-2022-JP", "ISO-2022-KR", "ISO-2022-CN"}) {
        const int cost = reading(sample, charset, SampleEnd::endOfText).cost;
        if (cost < lowest) {
            lowest = cost;
            best = QByteArray(charset);
        }
    }
    return best;
}

QByteArray eightBitCodePage(const QLocale& locale)
{
    switch (locale.language()) {
    case QLocale::Czech:
    case QLocale::Slovak:
    case QLocale::Polish:
    case QLocale::Hungarian:
    case QLocale::Slovenian:
    case QLocale::Croatian:
    case QLocale::Bosnian:
    case QLocale::Romanian:
    case QLocale::Albanian:
        return "windows-1250";
    case QLocale::Serbian:
        return locale.script() == QLocale::LatinScript ? "windows-1250" : "windows-1251";
    case QLocale::Russian:
    case QLocale::Ukrainian:
    case QLocale::Belarusian:
    case QLocale::Bulgarian:
    case QLocale::Macedonian:
    case QLocale::Kazakh:
    case QLocale::Kyrgyz:
    case QLocale::Tatar:
    case QLocale::Mongolian:
        return "windows-1251";
    case QLocale::Greek:
        return "windows-1253";
    case QLocale::Turkish:
    case QLocale::Azerbaijani:
        return "windows-1254";
    case QLocale::Hebrew:
    case QLocale::Yiddish:
        return "windows-1255";
    case QLocale::Arabic:
    case QLocale::Persian:
    case QLocale::Urdu:
        return "windows-1256";
    case QLocale::Estonian:
    case QLocale::Latvian:
    case QLocale::Lithuanian:
        return "windows-1257";
    case QLocale::Vietnamese:
        return "windows-1258";
    case QLocale::Thai:
        return "windows-874";
    case QLocale::Japanese:
        return "Shift_JIS";
    case QLocale::Korean:
        return "windows-949";
    case QLocale::Chinese:
        return locale.script() == QLocale::TraditionalChineseScript ? "Big5" : "GBK";
    default:
        return "windows-1252";
    }
}

std::optional<Detection> detect(QByteArrayView bytes, const QLocale& locale)
{
    if (const std::optional<ByteOrderMark> mark = byteOrderMark(bytes))
        return Detection{mark->charset, mark->length};
    if (std::optional<QByteArray> utf32 = utf32WithoutMark(bytes))
        return Detection{std::move(*utf32), 0};
    if (std::optional<QByteArray> utf16 = utf16WithoutMark(bytes))
        return Detection{std::move(*utf16), 0};
    if (looksBinary(bytes))
        return std::nullopt;
    if (std::optional<QByteArray> iso2022 = iso2022Charset(bytes))
        return Detection{std::move(*iso2022), 0};
    if (isValidUtf8(bytes))
        return Detection{QByteArray("UTF-8"), 0};
    return Detection{detectLegacyCharset(bytes, locale), 0};
}

}  // namespace tanvo::TextEncoding
