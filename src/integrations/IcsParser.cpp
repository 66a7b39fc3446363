#include "integrations/IcsParser.h"

#include <QByteArrayList>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace tanvo::IcsParser {

namespace {

// The content lines of the text, unfolded: a line beginning with a space or a tab continues the
// one before it (without that first character); empty lines are passed over, so that one inside
// a folded property does not cut it. Trailing white space is dropped, as libical's own reader
// drops it. Lines end in a line feed (after a carriage return or not), or in a carriage return
// alone in a file written so; a UTF-8 byte-order mark before the first line is no part of it.
// Each line is handed to `use` as it is found: a list of every line of a calendar of 100,000
// events held some hundred megabytes beside its tree while that was parsed.
template <typename Use>
void forEachContentLine(QByteArrayView text, Use&& use)
{
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    const bool carriageReturns = lineEnds(text.first(std::min(text.size(), lineEndSampleBytes))) == LineEnds::carriageReturn;
    QByteArray current;
    bool hasCurrent = false;
    const auto finish = [&] {
        if (!hasCurrent)
            return;
        qsizetype end = current.size();
        while (end > 0 && (current[end - 1] == ' ' || current[end - 1] == '\t' || current[end - 1] == '\r' || current[end - 1] == '\f'
                           || current[end - 1] == '\v'))
            --end;
        current.truncate(end);
        use(std::as_const(current));
        current.clear();
        hasCurrent = false;
    };
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = carriageReturns ? start : text.indexOf('\n', start);
        if (carriageReturns)
            while (end < text.size() && text[end] != '\n' && text[end] != '\r')
                ++end;
        else if (end < 0)
            end = text.size();
        QByteArrayView line = text.sliced(start, end - start);
        start = end + 1;
        if (carriageReturns && end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n')
            ++start;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        if ((line.front() == ' ' || line.front() == '\t') && hasCurrent) {
            current += line.sliced(1);
            continue;
        }
        finish();
        current = line.toByteArray();
        hasCurrent = true;
    }
    finish();
}

// The name of a content line ("BEGIN", "DTSTART") in upper case, and its value.
std::pair<QByteArray, QByteArray> nameAndValue(const QByteArray& line)
{
    qsizetype end = 0;
    while (end < line.size() && line[end] != ':' && line[end] != ';')
        ++end;
    const qsizetype colon = line.indexOf(':', end);
    return {line.left(end).trimmed().toUpper(), colon < 0 ? QByteArray() : line.mid(colon + 1).trimmed().toUpper()};
}

// A component libical knows by that name, or an experimental "X-" one.
bool isComponentName(const QByteArray& name)
{
    if (name.startsWith("X-"))
        return name.size() > 2;
    const icalcomponent_kind kind = icalcomponent_string_to_kind(name.constData());
    return kind != ICAL_NO_COMPONENT && kind != ICAL_XLICINVALID_COMPONENT && kind != ICAL_X_COMPONENT;
}

struct ParserDeleter {
    void operator()(icalparser* parser) const { icalparser_free(parser); }
};

// Feeds content lines to libical, keeping its nesting in step: a BEGIN of no known component and
// an END of nothing open are passed over, an END that names a component further out closes the
// ones opened inside it first, a new top-level VCALENDAR closes whatever a damaged one before it
// left open, and the end of the text closes the rest.
class Reader {
public:
    Reader() : m_parser(icalparser_new()) {}

    void read(const QByteArray& line)
    {
        const auto [name, value] = nameAndValue(line);
        if (name == "BEGIN") {
            // A BEGIN of no component ("Begin: 9:00" of a description a writer failed to fold)
            // would take the lines after it away from the event they belong to.
            if (!isComponentName(value))
                return;
            if (value == "VCALENDAR" && !m_open.contains(QByteArray("VCALENDAR")))
                closeAll();
            feed(line);
            m_open.append(value);
        } else if (name == "END") {
            // An END of nothing open ("End: 17:00" of a description a writer failed to fold)
            // would close whatever is innermost.
            if (!m_open.contains(value))
                return;
            while (m_open.last() != value)
                closeInnermost();
            feed(line);
            m_open.removeLast();
        } else {
            feed(line);
        }
    }

    // The components read, the open ones closed.
    QList<icalcomponent*> finish()
    {
        closeAll();
        return m_components;
    }

private:
    void feed(QByteArray line)
    {
        if (icalcomponent* component = icalparser_add_line(m_parser.get(), line.data()))
            m_components.append(component);
    }
    void closeInnermost()
    {
        feed("END:" + m_open.last());
        m_open.removeLast();
    }
    void closeAll()
    {
        while (!m_open.isEmpty())
            closeInnermost();
    }

    std::unique_ptr<icalparser, ParserDeleter> m_parser;
    QByteArrayList m_open;  // the components begun and not ended, outermost first
    QList<icalcomponent*> m_components;
};

// The zone a TZID names for a property of `component`: a VTIMEZONE of the file around it, else
// one of libical's own.
bool isKnownZone(icalcomponent* component, const char* tzid)
{
    for (icalcomponent* holder = component; holder; holder = icalcomponent_get_parent(holder))
        if (icalcomponent_get_timezone(holder, tzid))
            return true;
    return icaltimezone_get_builtin_timezone_from_tzid(tzid) || icaltimezone_get_builtin_timezone(tzid);
}

// Renames every TZID that names no known zone but ends in an Olson name (the part after a
// program's own prefix, "/mozilla.org/20070129_1/America/New_York") to that name.
void resolveZoneNames(icalcomponent* root)
{
    std::vector<icalcomponent*> pending{root};
    while (!pending.empty()) {
        icalcomponent* component = pending.back();
        pending.pop_back();
        for (icalproperty* property = icalcomponent_get_first_property(component, ICAL_ANY_PROPERTY); property;
             property = icalcomponent_get_next_property(component, ICAL_ANY_PROPERTY)) {
            icalparameter* parameter = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
            const char* tzid = parameter ? icalparameter_get_tzid(parameter) : nullptr;
            if (!tzid || !*tzid || isKnownZone(component, tzid))
                continue;
            const QByteArray name(tzid);
            for (qsizetype slash = name.indexOf('/'); slash >= 0; slash = name.indexOf('/', slash + 1)) {
                const QByteArray tail = name.mid(slash + 1);
                if (!tail.isEmpty() && icaltimezone_get_builtin_timezone(tail.constData())) {
                    icalparameter_set_tzid(parameter, tail.constData());
                    break;
                }
            }
        }
        for (icalcomponent* child = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT); child;
             child = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT))
            pending.push_back(child);
    }
}

// The components below `root`, `root` first, in the order of the file (walked without
// recursion: a damaged file may nest deeply).
template <typename Visit>
void walk(icalcomponent* root, Visit visit)
{
    if (!root)
        return;
    std::vector<icalcomponent*> pending{root};
    std::vector<icalcomponent*> children;
    while (!pending.empty()) {
        icalcomponent* component = pending.back();
        pending.pop_back();
        visit(component);
        children.clear();
        for (icalcomponent* child = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT); child;
             child = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT))
            children.push_back(child);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
}

}  // namespace

LineEnds lineEnds(QByteArrayView head)
{
    // A carriage return at the very end may be the first half of a pair: it tells nothing.
    qsizetype lineFeeds = 0;
    qsizetype carriageReturnsAlone = 0;
    for (qsizetype i = 0; i < head.size(); ++i) {
        if (head[i] == '\n')
            ++lineFeeds;
        else if (head[i] == '\r' && i + 1 < head.size() && head[i + 1] != '\n')
            ++carriageReturnsAlone;
    }
    if (lineFeeds == 0 && carriageReturnsAlone == 0)
        return LineEnds::undecided;
    return carriageReturnsAlone > lineFeeds ? LineEnds::carriageReturn : LineEnds::lineFeed;
}

icalcomponent* parse(const QByteArray& text)
{
    const icalerrorstate malformedData = icalerror_get_error_state(ICAL_MALFORMEDDATA_ERROR);
    icalerror_set_error_state(ICAL_MALFORMEDDATA_ERROR, ICAL_ERROR_NONFATAL);
    Reader reader;
    forEachContentLine(text, [&reader](const QByteArray& line) { reader.read(line); });
    const QList<icalcomponent*> components = reader.finish();
    icalerror_set_error_state(ICAL_MALFORMEDDATA_ERROR, malformedData);
    if (components.isEmpty())
        return nullptr;
    icalcomponent* root = components.first();
    // Components outside any calendar (events of a file without VCALENDAR, or whose wrapper of
    // no known kind was passed over) are held by a root of their own, where the events are
    // looked for.
    if (components.size() > 1 || icalcomponent_isa(root) != ICAL_VCALENDAR_COMPONENT) {
        root = icalcomponent_new(ICAL_XROOT_COMPONENT);
        for (icalcomponent* component : components)
            icalcomponent_add_component(root, component);
    }
    resolveZoneNames(root);
    return root;
}

QList<icalcomponent*> calendars(icalcomponent* root)
{
    QList<icalcomponent*> result;
    walk(root, [&result](icalcomponent* component) {
        if (icalcomponent_isa(component) == ICAL_VCALENDAR_COMPONENT)
            result.append(component);
    });
    return result;
}

QList<icalcomponent*> eventHolders(icalcomponent* root)
{
    QList<icalcomponent*> result;
    walk(root, [&result](icalcomponent* component) {
        if (icalcomponent_get_first_component(component, ICAL_VEVENT_COMPONENT))
            result.append(component);
    });
    return result;
}

}  // namespace tanvo::IcsParser
