#include "platform/TextEncoding.h"

#include <QStringDecoder>

#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>

#include <algorithm>
#include <cstring>
#include <utility>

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

// The detector's confidence (0 to 100) below which its best guess is no better than the
// locale's code page: a sentence or two of real text in a legacy character set scores 35 to
// 100, a few words of Latin-1 score nothing at all.
constexpr int32_t minimumDetectorConfidence = 30;
// What the detector looks at: its statistics settle within a few pages of text.
constexpr qsizetype detectorSampleBytes = 64 * 1024;
constexpr qsizetype detectorContextBytes = 1024;
// How much of a head the UTF-16 test reads.
constexpr qsizetype utf16SampleBytes = 64 * 1024;

bool isEightBitOrLegacyMultibyte(const char* name)
{
    // UTF-8 has been ruled out and UTF-16/32 are recognised by other means; EBCDIC guesses (IBM420,
    // IBM424) are the detector's answer to noise, never what a desktop program wrote.
    return std::strncmp(name, "UTF-", 4) != 0 && std::strncmp(name, "IBM4", 4) != 0;
}

// Whether the detector's `name` is `codePage` or its ISO twin (the same letters in the same
// places, but for the punctuation Windows put in 0x80...0x9F).
bool isSameFamily(const char* name, const QByteArray& codePage)
{
    static const struct {
        const char* codePage;
        const char* twin;
    } twins[] = {{"windows-1252", "ISO-8859-1"}, {"windows-1250", "ISO-8859-2"}, {"windows-1251", "ISO-8859-5"},
                 {"windows-1253", "ISO-8859-7"}, {"windows-1254", "ISO-8859-9"}, {"windows-1255", "ISO-8859-8"},
                 {"windows-1256", "ISO-8859-6"}, {"GBK", "GB18030"},           {"windows-949", "EUC-KR"}};
    if (codePage == name)
        return true;
    for (const auto& [page, twin] : twins)
        if (codePage == page && std::strcmp(name, twin) == 0)
            return true;
    return false;
}

}  // namespace

struct Decoder::Converter {
    ConverterHandle handle;
};

Decoder::Decoder(QByteArrayView charset, OnError onError)
{
    ConverterHandle handle = openConverter(charset);
    if (!handle)
        return;
    if (onError == OnError::stop) {
        UErrorCode status = U_ZERO_ERROR;
        ucnv_setToUCallBack(handle.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        if (U_FAILURE(status))
            return;
    }
    m_converter = std::make_unique<Converter>(Converter{std::move(handle)});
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

bool looksBinary(QByteArrayView head)
{
    return std::memchr(head.data(), 0, size_t(head.size())) != nullptr;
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
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCharsetDetector, void (*)(UCharsetDetector*)> detector(ucsdet_open(&status), ucsdet_close);
    if (U_SUCCESS(status))
        ucsdet_setText(detector.get(), window.data(), int32_t(window.size()), &status);
    int32_t count = 0;
    const UCharsetMatch** matches = U_SUCCESS(status) ? ucsdet_detectAll(detector.get(), &count, &status) : nullptr;
    std::optional<std::pair<QByteArray, int32_t>> best;
    std::optional<std::pair<QByteArray, int32_t>> ownFamily;
    for (int32_t i = 0; matches && U_SUCCESS(status) && i < count; ++i) {
        const int32_t confidence = ucsdet_getConfidence(matches[i], &status);
        if (confidence < minimumDetectorConfidence)
            break;  // the matches come best first
        const char* name = ucsdet_getName(matches[i], &status);
        if (U_FAILURE(status) || !name || !isEightBitOrLegacyMultibyte(name) || !openConverter(name))
            continue;
        if (!best)
            best.emplace(name, confidence);
        if (!ownFamily && isSameFamily(name, codePage))
            ownFamily.emplace(name, confidence);
    }
    if (!best)
        return codePage;
    // Short texts of neighbouring Latin languages score alike ("Le père a décidé." scores higher
    // as Romanian ISO-8859-2, where "è" is "č"): the user's own code page wins when it scores
    // nearly as well.
    if (ownFamily && ownFamily->second * 4 >= best->second * 3)
        return ownFamily->first;
    return best->first;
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
    if (std::optional<QByteArray> utf16 = utf16WithoutMark(bytes))
        return Detection{std::move(*utf16), 0};
    if (looksBinary(bytes))
        return std::nullopt;
    if (isValidUtf8(bytes))
        return Detection{QByteArray("UTF-8"), 0};
    return Detection{detectLegacyCharset(bytes, locale), 0};
}

}  // namespace tanvo::TextEncoding
