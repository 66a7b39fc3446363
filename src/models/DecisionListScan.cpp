#include "models/DecisionListScan.h"

#include "platform/Dates.h"
#include "platform/Ids.h"

#include <QUuid>

#include <charconv>

namespace tanvo {

namespace {

QString textOf(const Json::ScannedValue& value)
{
    return QString::fromStdString(std::get<std::string>(value));
}

std::optional<QString> optionalTextOf(const Json::ScannedValue& value)
{
    if (std::holds_alternative<std::monostate>(value))
        return std::nullopt;
    return textOf(value);
}

// Reads the common stored list straight from its UTF-16 text: an array of flat objects whose
// values are texts, numbers, true, false or null. Whatever it is not sure of (a nested value, a
// key given twice, an escape it does not read, a lone surrogate, a number out of range, a list
// that does not decode) it gives up on, and the list is then read by the scan, which decides.
class DirectReader {
public:
    explicit DirectReader(QStringView text) : m_at(text.begin()), m_end(text.end()) {}

    std::optional<QList<Decision>> read()
    {
        QList<Decision> decisions;
        skipSpace();
        if (!take(u'['))
            return std::nullopt;
        skipSpace();
        if (!take(u']')) {
            do {
                skipSpace();
                auto decision = readDecision();
                if (!decision)
                    return std::nullopt;
                decisions.append(decision->withAnswerFieldsSplit());
                skipSpace();
            } while (take(u','));
            if (!take(u']'))
                return std::nullopt;
        }
        skipSpace();
        if (m_at != m_end)
            return std::nullopt;
        return decisions;
    }

private:
    enum Field { id, description, madeBy, context, createdAt, isManual, other };

    std::optional<Decision> readDecision()
    {
        if (!take(u'{'))
            return std::nullopt;
        Decision decision;
        bool seen[other] = {};
        skipSpace();
        if (take(u'}'))
            return std::nullopt;  // the required fields are missing
        do {
            skipSpace();
            const auto key = readText();
            if (!key)
                return std::nullopt;
            const Field field = fieldOf(*key);
            if (field != other) {
                if (seen[field])
                    return std::nullopt;
                seen[field] = true;
            }
            skipSpace();
            if (!take(u':'))
                return std::nullopt;
            skipSpace();
            if (!readValue(field, decision, seen))
                return std::nullopt;
            skipSpace();
        } while (take(u','));
        if (!take(u'}'))
            return std::nullopt;
        // `madeBy` and `context` may be absent or null; the others are required.
        if (!seen[id] || !seen[description] || !seen[createdAt] || !seen[isManual])
            return std::nullopt;
        return decision;
    }

    static Field fieldOf(QStringView key)
    {
        if (key == u"id")
            return id;
        if (key == u"description")
            return description;
        if (key == u"madeBy")
            return madeBy;
        if (key == u"context")
            return context;
        if (key == u"createdAt")
            return createdAt;
        if (key == u"isManual")
            return isManual;
        return other;
    }

    // Reads the value of `field` into `decision`; a null of an optional field reads as absent,
    // and of a required one leaves it unseen.
    bool readValue(Field field, Decision& decision, bool (&seen)[other])
    {
        if (m_at == m_end)
            return false;
        const char16_t first = m_at->unicode();
        if (first == u'"') {
            auto text = readText();
            if (!text)
                return false;
            switch (field) {
            case id: {
                const auto uuid = uuidFromText(*text);
                if (!uuid)
                    return false;
                decision.id = *uuid;
                return true;
            }
            case description: decision.description = std::move(*text); return true;
            case madeBy: decision.madeBy = std::move(*text); return true;
            case context: decision.context = std::move(*text); return true;
            case other: return true;
            default: return false;
            }
        }
        if (takeWord(u"null")) {
            if (field != other)
                seen[field] = field == madeBy || field == context;
            return true;
        }
        const bool isTrue = takeWord(u"true");
        if (isTrue || takeWord(u"false")) {
            if (field == isManual)
                decision.isManual = isTrue;
            return field == isManual || field == other;
        }
        const auto number = readNumber();
        if (!number)
            return false;
        if (field == createdAt)
            decision.createdAt = Dates::fromReferenceSeconds(*number);
        return field == createdAt || field == other;
    }

    // A JSON text. Its escapes of one character and of characters outside the surrogates are
    // read; a pair of escaped surrogates, or a lone surrogate as it stands (which would not
    // survive the text's conversion to UTF-8 unchanged), ends the reading.
    std::optional<QString> readText()
    {
        if (!take(u'"'))
            return std::nullopt;
        QString text;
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
            if (c < 0x20)
                return std::nullopt;
            if (QChar::isHighSurrogate(c)) {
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
            const char16_t digit = m_at[i].unicode();
            int value = 0;
            if (digit >= u'0' && digit <= u'9')
                value = digit - u'0';
            else if (digit >= u'a' && digit <= u'f')
                value = digit - u'a' + 10;
            else if (digit >= u'A' && digit <= u'F')
                value = digit - u'A' + 10;
            else
                return std::nullopt;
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
        char digits[64];
        int length = 0;
        const auto put = [&](char16_t c) {
            if (length == int(sizeof digits))
                return false;
            digits[length++] = char(c);
            return true;
        };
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
        // the scan decides.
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

    const QChar* m_at;
    const QChar* m_end;
};

}  // namespace

// The fields and rules of `fromJson(…, Decision&)` (MeetingValueRecords.cpp).
const Json::ListScan& decisionListScan()
{
    static const Json::ListScan scan{{"id", Json::FieldKind::uuid, true},
                                     {"description", Json::FieldKind::text, true},
                                     {"madeBy", Json::FieldKind::text, false},
                                     {"context", Json::FieldKind::text, false},
                                     {"createdAt", Json::FieldKind::number, true},
                                     {"isManual", Json::FieldKind::boolean, true}};
    return scan;
}

std::optional<QList<Decision>> scanDecisionList(QStringView text)
{
    if (auto decisions = DirectReader(text).read())
        return decisions;
    QList<Decision> decisions;
    const auto count = decisionListScan().scan(text, [&decisions](const Json::ScannedElement& element) {
        Decision decision;
        const std::string& id = std::get<std::string>(element[0]);
        decision.id = QUuid::fromString(QAnyStringView(QByteArrayView(id.data(), qsizetype(id.size()))));
        decision.description = textOf(element[1]);
        decision.madeBy = optionalTextOf(element[2]);
        decision.context = optionalTextOf(element[3]);
        decision.createdAt = Dates::fromReferenceSeconds(std::get<double>(element[4]));
        decision.isManual = std::get<bool>(element[5]);
        decisions.append(decision.withAnswerFieldsSplit());
    });
    if (!count)
        return std::nullopt;
    return decisions;
}

}  // namespace tanvo
