/*
 * Turns the text of a JSON list into the values of a few fields by letting the parser push its
 * events into a small state machine. A level tells where in the nesting the parser stands, and the
 * latest key picks the slot the next value goes to. Values and their states gather in buffers
 * reused from element to element; when an element's object closes, the states are judged and the
 * callback is given the values. A field of the wrong kind is only noted until then, while a wrong
 * outer shape stops the parse at once.
 */
#include "platform/JsonListScan.h"

#include "platform/Ids.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tanvo::Json {
namespace {

using Document = nlohmann::ordered_json;

// Follows the parser's events through the list: the array, its element objects, their keys.
// Returning false stops the parse; the list is then not sound.
class Scanner {
public:
    // Both arguments are held by reference and must outlive the scanner. The two buffers get one
    // slot per field here and keep that size.
    Scanner(const std::vector<ScannedField>& fields, const std::function<void(const ScannedElement&)>& each)
        : m_fields(fields), m_each(each), m_states(fields.size()), m_element(fields.size())
    {
    }

    qsizetype elements() const { return m_count; }
    bool finished() const { return m_level == Level::done; }

    bool null() { return scalar(Scalar::null, {}); }
    bool boolean(bool flag) { return scalar(Scalar::boolean, flag); }
    // Integers become doubles, so those beyond 2^53 may round: 9007199254740993 is given as
    // 9007199254740992.
    bool number_integer(Document::number_integer_t number) { return scalar(Scalar::number, double(number)); }
    bool number_unsigned(Document::number_unsigned_t number) { return scalar(Scalar::number, double(number)); }
    bool number_float(Document::number_float_t number, const std::string&) { return scalar(Scalar::number, double(number)); }
    bool string(std::string& text) { return scalar(Scalar::text, std::move(text)); }
    bool binary(Document::binary_t&) { return false; }

    bool start_object(std::size_t)
    {
        if (m_level != Level::list)
            return skipContainer();
        beginElement();
        return true;
    }

    bool key(std::string& name)
    {
        // Keys inside a skipped value must not move the current field: in a list of texts holding
        // {"x": 1}, the closing bracket still has to mark the list's own field wrong.
        if (m_level != Level::element)
            return true;
        m_current = -1;
        for (std::size_t i = 0; i < m_fields.size(); ++i) {
            if (name == m_fields[i].key) {
                m_current = int(i);
                break;
            }
        }
        return true;
    }

    bool end_object()
    {
        // Skipping is checked first, since this brace may close an object inside an ignored or
        // misfitting value rather than the element.
        if (isSkipping())
            return endSkipped();
        return m_level == Level::element && endElement();
    }

    bool start_array(std::size_t)
    {
        switch (m_level) {
        case Level::start:
            m_level = Level::list;
            return true;
        case Level::list:
            return false;  // an element that is not an object
        case Level::element:
            if (m_current >= 0 && m_fields[std::size_t(m_current)].kind == FieldKind::textList) {
                m_level = Level::textList;
                m_textListSound = true;
                return true;
            }
            return skipContainer();
        default:
            return skipContainer();
        }
    }

    bool end_array()
    {
        if (isSkipping())
            return endSkipped();
        if (m_level == Level::list) {
            m_level = Level::done;
            return true;
        }
        if (m_level == Level::textList) {
            // The verdict waits for the closing bracket, so an empty list counts as present and
            // one number among the texts makes the whole field wrong.
            setCurrent(m_textListSound ? State::present : State::wrong);
            m_level = Level::element;
            return true;
        }
        return false;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    enum class Level { start, list, element, textList, skipping, skippingInTextList, done };
    enum class State { absent, present, wrong };
    enum class Scalar { null, boolean, number, text };

    bool scalar(Scalar kind, ScannedValue value)
    {
        switch (m_level) {
        case Level::element:
            break;
        case Level::textList:
            if (kind != Scalar::text)
                m_textListSound = false;
            return true;
        case Level::skipping:
        case Level::skippingInTextList:
            return true;
        case Level::start:
        case Level::list:
        case Level::done:
            return false;  // not a list, or an element that is not an object
        }
        if (m_current < 0)
            return true;
        // Null also undoes an earlier value of the same key; a required field then fails when the
        // element closes.
        if (kind == Scalar::null) {
            // A null reads as an absent value.
            setCurrent(State::absent);
            return true;
        }
        const std::size_t field = std::size_t(m_current);
        switch (m_fields[field].kind) {
        case FieldKind::text:
            return keep(kind == Scalar::text, std::move(value));
        case FieldKind::uuid: {
            // The kind is tested first because std::get throws on a value that holds no string.
            // What is kept is the text as written, not a parsed UUID.
            const bool isUuid = kind == Scalar::text && uuidFromText(QString::fromStdString(std::get<std::string>(value))).has_value();
            return keep(isUuid, std::move(value));
        }
        case FieldKind::number:
            return keep(kind == Scalar::number, std::move(value));
        case FieldKind::boolean:
            return keep(kind == Scalar::boolean, std::move(value));
        case FieldKind::textList:
            setCurrent(State::wrong);
            return true;
        }
        return true;
    }

    // A container where none fits: the value of a field (no field is of its kind), an element
    // of a list of texts, or anything inside one already skipped.
    bool skipContainer()
    {
        // The depth counts the open containers of the skipped value: for the member "a": {"b":
        // [1]} it goes 1, 2, 1, 0, and at 0 the level from before returns.
        switch (m_level) {
        case Level::element:
            setCurrent(State::wrong);
            m_level = Level::skipping;
            m_skipDepth = 1;
            return true;
        case Level::textList:
            m_textListSound = false;
            m_level = Level::skippingInTextList;
            m_skipDepth = 1;
            return true;
        case Level::skipping:
        case Level::skippingInTextList:
            ++m_skipDepth;
            return true;
        default:
            return false;  // not a list
        }
    }

    bool keep(bool fits, ScannedValue value)
    {
        setCurrent(fits ? State::present : State::wrong);
        if (fits)
            m_element[std::size_t(m_current)] = std::move(value);
        return true;
    }

    // The last value of a repeated key wins: for a number field, "x" followed by 5 goes from wrong
    // to present and the element passes. A wrong or absent state empties the slot, so no older
    // value shows through.
    void setCurrent(State state)
    {
        if (m_current < 0)
            return;
        m_states[std::size_t(m_current)] = state;
        if (state != State::present || m_fields[std::size_t(m_current)].kind == FieldKind::textList)
            m_element[std::size_t(m_current)] = std::monostate();
    }

    void beginElement()
    {
        m_level = Level::element;
        m_current = -1;
        std::fill(m_states.begin(), m_states.end(), State::absent);
        std::fill(m_element.begin(), m_element.end(), ScannedValue());
    }

    bool endElement()
    {
        // Judged only here, since a later duplicate key may still mend or spoil a field.
        for (std::size_t i = 0; i < m_fields.size(); ++i) {
            if (m_states[i] == State::wrong || (m_states[i] == State::absent && m_fields[i].required))
                return false;
        }
        ++m_count;
        // The callback sees the shared buffer, which the next element overwrites, so it must copy
        // what it keeps. It is empty when only the count is wanted.
        if (m_each)
            m_each(m_element);
        m_level = Level::list;
        return true;
    }

    bool isSkipping() const { return m_level == Level::skipping || m_level == Level::skippingInTextList; }

    bool endSkipped()
    {
        if (--m_skipDepth == 0)
            m_level = m_level == Level::skippingInTextList ? Level::textList : Level::element;
        return true;
    }

    const std::vector<ScannedField>& m_fields;
    const std::function<void(const ScannedElement&)>& m_each;
    std::vector<State> m_states;
    ScannedElement m_element;
    Level m_level = Level::start;
    int m_current = -1;
    int m_skipDepth = 0;
    bool m_textListSound = true;
    qsizetype m_count = 0;
};

}  // namespace

ListScan::ListScan(std::initializer_list<ScannedField> fields) : m_fields(fields) {}

std::optional<qsizetype> ListScan::scan(QStringView text, const std::function<void(const ScannedElement&)>& each) const
{
    const QByteArray utf8 = text.toUtf8();
    Scanner scanner(m_fields, each);
    const bool parsed = Document::sax_parse(utf8.constBegin(), utf8.constEnd(), &scanner, nlohmann::detail::input_format_t::json,
                                            /*strict=*/true, /*ignore_comments=*/false);
    // An empty list gives 0, not none. Strict parsing also refuses text after the closing bracket,
    // even though the elements before it were already handed out.
    if (!parsed || !scanner.finished())
        return std::nullopt;
    return scanner.elements();
}

}  // namespace tanvo::Json
