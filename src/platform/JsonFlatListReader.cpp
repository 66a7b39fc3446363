/*
 * Reads a JSON list of flat objects in one pass over UTF-16 text, without building a tree of JSON
 * values. FlatListReader supplies the wanted fields and makes a Reader for each call; that Reader
 * moves a cursor through the list, fills one reused element and hands it to the callback. Helpers
 * advance the cursor past what they accept, and a failure in one of them ends the whole reading
 * with nullopt. It takes less than full JSON: nested objects, and lists outside a text-list field,
 * are refused.
 */
#include "platform/JsonFlatListReader.h"

#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Text.h"

#include <charconv>

namespace tanvo::Json {
namespace {

// Good for a single read, since the cursor is not reset. It refers to the fields and the text
// without copying them, so both must outlive it.
class Reader {
public:
    Reader(const std::vector<ScannedField>& fields, QStringView text)
        : m_fields(fields), m_at(text.begin()), m_end(text.end()), m_given(fields.size()), m_element(fields.size())
    {
    }

    // Returns the number of elements, 0 for an empty list. Elements reach `each` before the rest
    // of the text is checked, so after a nullopt the caller may already have received some and has
    // to discard them.
    std::optional<qsizetype> read(const std::function<void(FlatElement&)>& each)
    {
        qsizetype count = 0;
        skipSpace();
        if (!take(u'['))
            return std::nullopt;
        skipSpace();
        if (!take(u']')) {
            do {
                // A comma must be followed by another object, so a trailing comma as in [{},]
                // fails here.
                skipSpace();
                if (!readElement())
                    return std::nullopt;
                ++count;
                if (each)
                    each(m_element);
                skipSpace();
            } while (take(u','));
            if (!take(u']'))
                return std::nullopt;
        }
        // Anything but white space after the closing bracket makes the whole text unreadable.
        skipSpace();
        if (m_at != m_end)
            return std::nullopt;
        return count;
    }

private:
    bool readElement()
    {
        if (!take(u'{'))
            return false;
        // The element is shared by all rounds, so both arrays are cleared; otherwise a field
        // missing here would keep the previous object's value. This also lets the callback move
        // values out.
        std::fill(m_given.begin(), m_given.end(), false);
        std::fill(m_element.begin(), m_element.end(), FlatValue());
        skipSpace();
        if (!take(u'}')) {
            do {
                skipSpace();
                const auto key = readText();
                if (!key)
                    return false;
                const int field = fieldOf(*key);
                if (field >= 0) {
                    // A wanted key given twice ends the reading. This needs its own flag, because
                    // a first null leaves the value looking absent. Repeats of unknown keys are
                    // not noticed.
                    if (m_given[std::size_t(field)])
                        return false;
                    m_given[std::size_t(field)] = true;
                }
                skipSpace();
                if (!take(u':'))
                    return false;
                skipSpace();
                if (!readValue(field))
                    return false;
                skipSpace();
            } while (take(u','));
            if (!take(u'}'))
                return false;
        }
        // A field that is missing and one given as null both still hold monostate, so either fails
        // when required.
        for (std::size_t i = 0; i < m_fields.size(); ++i) {
            if (m_fields[i].required && std::holds_alternative<std::monostate>(m_element[i]))
                return false;
        }
        return true;
    }

    // A linear search giving the index shared by m_fields, m_given and m_element, or -1 for a key
    // that is not wanted.
    int fieldOf(QStringView key) const
    {
        for (std::size_t i = 0; i < m_fields.size(); ++i) {
            if (key == QLatin1StringView(m_fields[i].key))
                return int(i);
        }
        return -1;
    }

    // The value of `field` (-1: a member not read, whose value is only checked).
    bool readValue(int field)
    {
        if (m_at == m_end)
            return false;
        // Both pointers are null for an unknown member; the branches below test them before
        // storing anything.
        const FieldKind* kind = field >= 0 ? &m_fields[std::size_t(field)].kind : nullptr;
        FlatValue* value = field >= 0 ? &m_element[std::size_t(field)] : nullptr;
        if (*m_at == u'"') {
            auto text = readText();
            if (!text)
                return false;
            if (!kind)
                return true;
            if (*kind == FieldKind::text) {
                *value = std::move(*text);
                return true;
            }
            // Text suits text and UUID fields alone, so a quoted number in a number field ends the
            // reading.
            if (*kind != FieldKind::uuid)
                return false;
            const auto uuid = uuidFromText(*text);
            if (!uuid)
                return false;
            *value = *uuid;
            return true;
        }
        if (takeWord(u"null"))
            return true;  // a null reads as an absent value
        const bool isTrue = takeWord(u"true");
        if (isTrue || takeWord(u"false")) {
            if (kind && *kind != FieldKind::boolean)
                return false;
            if (value)
                *value = isTrue;
            return true;
        }
        if (*m_at == u'[') {
            // An unknown member holding a list is refused too, not skipped.
            if (!kind || *kind != FieldKind::textList)
                return false;
            auto texts = readTextList();
            if (!texts)
                return false;
            *value = std::move(*texts);
            return true;
        }
        // What remains must be a number; an opening brace fails here, which is how nested objects
        // are refused.
        const auto number = readNumber();
        if (!number || (kind && *kind != FieldKind::number))
            return false;
        if (value)
            *value = *number;
        return true;
    }

    std::optional<QStringList> readTextList()
    {
        if (!take(u'['))
            return std::nullopt;
        QStringList texts;
        skipSpace();
        if (take(u']'))
            return texts;
        do {
            skipSpace();
            auto text = readText();
            if (!text)
                return std::nullopt;
            texts.append(std::move(*text));
            skipSpace();
        } while (take(u','));
        if (!take(u']'))
            return std::nullopt;
        return texts;
    }

    // A JSON text. Its escapes of one character and of characters outside the surrogates are
    // read; a pair of escaped surrogates, or a lone surrogate as it stands (which would not
    // survive the text's conversion to UTF-8 unchanged), ends the reading.
    std::optional<QString> readText()
    {
        if (!take(u'"'))
            return std::nullopt;
        QString text;
        // Start of the stretch not yet copied. Plain characters just move the cursor, and a
        // stretch is copied in one go at an escape or at the closing quote: for a\nb, first "a",
        // then the line feed, then "b".
        const QChar* run = m_at;
        while (m_at != m_end) {
            const char16_t c = m_at->unicode();
            if (c == u'"') {
                if (text.isEmpty())
                    text = QString(run, m_at - run);
                else
                    text.append(run, m_at - run);
                ++m_at;
                return text;
            }
            // JSON requires control characters to be escaped.
            if (c < 0x20)
                return std::nullopt;
            if (QChar::isHighSurrogate(c)) {
                // Tests the length first so that m_at[1] is never read past the end; a valid pair
                // is stepped over whole and copied with its stretch.
                if (m_end - m_at < 2 || !m_at[1].isLowSurrogate())
                    return std::nullopt;
                m_at += 2;
                continue;
            }
            if (QChar::isLowSurrogate(c))
                return std::nullopt;
            if (c != u'\\') {
                ++m_at;
                continue;
            }
            text.append(run, m_at - run);
            ++m_at;
            const auto escaped = readEscape();
            if (!escaped)
                return std::nullopt;
            text.append(*escaped);
            // The next stretch starts after the escape, so its backslash and code are left out of
            // the text.
            run = m_at;
        }
        return std::nullopt;
    }

    // The character an escape stands for, read after its backslash.
    std::optional<QChar> readEscape()
    {
        if (m_at == m_end)
            return std::nullopt;
        const char16_t escaped = m_at->unicode();
        ++m_at;
        switch (escaped) {
        case u'"': return QChar(u'"');
        case u'\\': return QChar(u'\\');
        case u'/': return QChar(u'/');
        case u'b': return QChar(u'\b');
        case u'f': return QChar(u'\f');
        case u'n': return QChar(u'\n');
        case u'r': return QChar(u'\r');
        case u't': return QChar(u'\t');
        case u'u': break;
        default: return std::nullopt;
        }
        if (m_end - m_at < 4)
            return std::nullopt;
        char16_t code = 0;
        for (int i = 0; i < 4; ++i) {
            const int value = Text::hexDigitValue(m_at[i].unicode());
            if (value < 0)
                return std::nullopt;
            // Four hex digits build up from the left: 00e9 gives 0, 0, 14, then 14 * 16 + 9 = 233.
            code = char16_t(code * 16 + value);
        }
        m_at += 4;
        if (QChar::isSurrogate(code))
            return std::nullopt;
        return QChar(code);
    }

    // A JSON number, as the parser converts it (correctly rounded to the nearest double).
    std::optional<double> readNumber()
    {
        // from_chars needs plain chars, so the UTF-16 digits are copied here. A number longer than
        // 64 characters ends the reading, even if it is valid JSON.
        char digits[64];
        int length = 0;
        const auto put = [&](char16_t c) {
            if (length == int(sizeof digits))
                return false;
            digits[length++] = char(c);
            return true;
        };
        // Gives the count of digits copied, or -1 when the buffer is full; callers test for <= 0,
        // which also catches a missing digit.
        const auto digitRun = [&] {
            int count = 0;
            while (m_at != m_end && m_at->unicode() >= u'0' && m_at->unicode() <= u'9') {
                if (!put(m_at->unicode()))
                    return -1;
                ++m_at;
                ++count;
            }
            return count;
        };
        if (m_at != m_end && *m_at == u'-' && put(u'-'))
            ++m_at;
        if (m_at == m_end)
            return std::nullopt;
        // A leading zero stands alone. For 01 the reading goes on with 0, and the leftover 1 then
        // fails where a comma or closing brace is expected.
        if (*m_at == u'0') {
            put(u'0');
            ++m_at;
        } else if (digitRun() <= 0) {
            return std::nullopt;
        }
        if (m_at != m_end && *m_at == u'.') {
            if (!put(u'.'))
                return std::nullopt;
            ++m_at;
            if (digitRun() <= 0)
                return std::nullopt;
        }
        if (m_at != m_end && (*m_at == u'e' || *m_at == u'E')) {
            if (!put(u'e'))
                return std::nullopt;
            ++m_at;
            if (m_at != m_end && (*m_at == u'+' || *m_at == u'-')) {
                if (!put(m_at->unicode()))
                    return std::nullopt;
                ++m_at;
            }
            if (digitRun() <= 0)
                return std::nullopt;
        }
        double number = 0;
        const auto [end, error] = std::from_chars(digits, digits + length, number);
        // Out of range (an overflow the parser refuses, or an underflow it reads as it rounds):
        // not read here.
        if (error != std::errc() || end != digits + length)
            return std::nullopt;
        return number;
    }

    bool take(char16_t c)
    {
        if (m_at == m_end || *m_at != c)
            return false;
        ++m_at;
        return true;
    }

    bool takeWord(QStringView word)
    {
        // The length is compared first, so the view never reaches past the end.
        if (m_end - m_at < word.size() || QStringView(m_at, word.size()) != word)
            return false;
        m_at += word.size();
        return true;
    }

    void skipSpace()
    {
        while (m_at != m_end && (*m_at == u' ' || *m_at == u'\n' || *m_at == u'\r' || *m_at == u'\t'))
            ++m_at;
    }

    const std::vector<ScannedField>& m_fields;
    const QChar* m_at;
    const QChar* m_end;
    std::vector<bool> m_given;
    FlatElement m_element;
};

}  // namespace

// Moves the text out of the element, so a second call on the same value does not give it again.
// Absent values and other kinds give nullopt.
std::optional<QString> optionalText(FlatValue& value)
{
    if (auto* text = std::get_if<QString>(&value))
        return std::move(*text);
    return std::nullopt;
}

std::optional<QDateTime> optionalDate(const FlatValue& value)
{
    if (const auto* seconds = std::get_if<double>(&value))
        return Dates::fromReferenceSeconds(*seconds);
    return std::nullopt;
}

FlatListReader::FlatListReader(const ListScan& scan) : m_fields(scan.fields()) {}

std::optional<qsizetype> FlatListReader::read(QStringView text, const std::function<void(FlatElement&)>& each) const
{
    // A new Reader for each call keeps the cursor and element out of this object.
    return Reader(m_fields, text).read(each);
}

}  // namespace tanvo::Json
