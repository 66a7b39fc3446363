#pragma once

// Text in a named legacy character set (a vCard's CHARSET, a page's <meta charset>), decoded
// through ICU's converters, which know every IANA name and alias ("ISO-8859-1", "latin1",
// "windows-1252", "Shift_JIS", "KOI8-R"…), and Korean Johab, which ICU lacks; and the detection
// of the character set of bytes that name none (a text file): byte-order marks, UTF-32 and
// UTF-16 without one, the escapes of ISO-2022, UTF-8 validity, then the legacy character set in
// which the bytes read most like text, among those ICU's charset detector names, the code pages
// it cannot name and the 8-bit code page usual for the user's language, or UTF-8 but for a few
// stray bytes.

#include <QByteArray>
#include <QByteArrayView>
#include <QLocale>
#include <QString>

#include <memory>
#include <optional>

namespace tanvo::TextEncoding {

// The name `detectLegacyCharset` gives text that is UTF-8 but for a few bytes (a name or a
// quote pasted from a Windows program into a UTF-8 note): `decode` and `Decoder` read its
// well-formed sequences as UTF-8 and each byte of the others alone, as `windows1252Character`
// reads it. No outside text names a character set so.
inline constexpr char utf8WithStrayBytes[] = "UTF-8 with stray bytes";

// The character of `byte` in Windows-1252: Latin-1 but for the punctuation and letters the
// page puts in 0x80...0x9F (U+FFFD for the five bytes it leaves unassigned there).
char16_t windows1252Character(unsigned char byte);

// `bytes` decoded from `charset`; bytes the character set has no character for become U+FFFD.
// Absent when ICU knows no character set by that name.
std::optional<QString> decode(QByteArrayView bytes, QByteArrayView charset);

// `text` in the character set `charset`. Absent when ICU knows no character set by that name or
// the set has no bytes for one of the characters (nothing is replaced).
std::optional<QByteArray> encode(QStringView text, QByteArrayView charset);

// True when `bytes` is well-formed UTF-8 (an empty text is).
bool isValidUtf8(QByteArrayView bytes);

// A decoder from a named character set that takes the bytes in pieces: a character whose bytes
// are split between two pieces comes out whole with the second. Not copyable; one thread at a
// time.
class Decoder {
public:
    enum class OnError {
        replace,  // a malformed or unmapped sequence becomes U+FFFD and decoding goes on
        stop,     // decoding stops at the first malformed sequence; `hasError` tells
    };
    Decoder(QByteArrayView charset, OnError onError = OnError::replace);
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // False when ICU knows no character set by the name; such a decoder decodes nothing. A
    // decoder of `utf8WithStrayBytes` meets no error.
    bool isValid() const;
    // The text of the next piece; empty once an error stopped the decoding.
    QString decode(QByteArrayView bytes);
    // The end of the bytes: a sequence left incomplete is an error (or U+FFFD).
    QString finish();
    // With `OnError::stop`: a malformed sequence was met (then nothing more is decoded).
    bool hasError() const;

private:
    QString convert(QByteArrayView bytes, bool flush);
    struct Converter;
    std::unique_ptr<Converter> m_converter;
    bool m_hasError = false;
};

struct ByteOrderMark {
    QByteArray charset;  // "UTF-8", "UTF-16LE", "UTF-16BE", "UTF-32LE" or "UTF-32BE"
    qsizetype length = 0;  // of the mark itself, which is no part of the text
};

// The byte-order mark that `head` (a text's first bytes) begins with, if any.
std::optional<ByteOrderMark> byteOrderMark(QByteArrayView head);

// "UTF-16LE" or "UTF-16BE" when `head` (a text's first bytes, without a byte-order mark) reads
// as UTF-16 in that byte order: the zero bytes fall in every other place (the high bytes of
// spaces, line ends and Latin, Greek or Cyrillic letters), and the units decode without a lone
// surrogate or a control character other than tab, line feed, form feed and carriage return.
std::optional<QByteArray> utf16WithoutMark(QByteArrayView head);

// "UTF-32LE" or "UTF-32BE" when `head` (without a byte-order mark) reads as UTF-32 in that
// byte order: every unit of four bytes is a character (no surrogate, nothing above U+10FFFF),
// none a control character other than tab, line feed, form feed and carriage return, and nine
// in ten at least in the Basic Multilingual Plane. A cut unit at the end of `head` is left out.
std::optional<QByteArray> utf32WithoutMark(QByteArrayView head);

// Whether `head` is no text in a byte-oriented encoding: it holds a zero byte. (Check UTF-16
// and UTF-32 first: their text holds zero bytes.)
bool looksBinary(QByteArrayView head);

// The character set of `sample`, bytes of a text that is not UTF-8 throughout: of the legacy
// character sets ICU's charset detector names, the sets it cannot name or names only for long
// texts (Windows-1250 and 1257, the Greek, Hebrew and Arabic pages, the Cyrillic pages of DOS,
// the Mac and Ukraine, Thai, Johab, EBCDIC, the Chinese, Japanese and Korean sets) and
// `eightBitCodePage(locale)`, the one in which the bytes read likeliest as text of its script
// (see TextPlausibility.h). A set other than the locale's own, or one few programs wrote, needs
// a little more to win (the Western page a little less than the others where the locale's page
// writes no Latin letters), and the set ICU's detector is sure of a little less; the locale's
// family takes that place when the detector is nearly as sure of it, or when the locale's page
// is one the detector cannot tell (the Baltic and Turkish pages). Between sets that read alike,
// a Japanese one full of kana, else the detector's surest answer when it is sure, else the
// locale's code page. `utf8WithStrayBytes` when the bytes read likelier as UTF-8 than in any of
// those, each stray byte costing a little more than its character in Windows-1252. A character
// the last bytes leave unfinished counts against a reading when `sample` is the whole text (it
// ends within the first 64 KB read); for UTF-8 it counts as a character cut off with the end
// of the text (about what a letter beyond ASCII costs). Never empty, and always a name `decode`
// knows.
QByteArray detectLegacyCharset(QByteArrayView sample, const QLocale& locale = QLocale());

// "ISO-2022-JP", "ISO-2022-KR" or "ISO-2022-CN" when `head` is 7-bit text holding escape
// sequences that read as that character set's shifts (such text is valid UTF-8 too, with the
// escapes as control characters); nothing otherwise.
std::optional<QByteArray> iso2022Charset(QByteArrayView head);

// The legacy code page that programs writing text in `locale`'s language used (the Windows
// "ANSI" code page of that language): "windows-1251" for Russian, "Shift_JIS" for Japanese,
// "windows-1252" for English, French and any language without one of its own.
QByteArray eightBitCodePage(const QLocale& locale);

struct Detection {
    QByteArray charset;
    qsizetype byteOrderMarkLength = 0;  // bytes to skip before decoding
};

// The character set of the whole text `bytes`: its byte-order mark, else UTF-32 or UTF-16
// without one, else ISO-2022 when its escapes are there, else UTF-8 when the bytes are valid
// UTF-8 (ASCII and empty bytes are), else `detectLegacyCharset` (`utf8WithStrayBytes` among
// its answers). Absent when the bytes look binary.
std::optional<Detection> detect(QByteArrayView bytes, const QLocale& locale = QLocale());

}  // namespace tanvo::TextEncoding
