#include "integrations/IcsParser.h"

#include <QByteArrayList>
#include <QScopeGuard>
#include <QSet>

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

void resolveZoneNames(icalcomponent* root);

// Every TZID named by a property of `component` or of the components inside it.
void collectZoneNames(icalcomponent* component, QSet<QByteArray>& names);

// Feeds content lines to libical, keeping its nesting in step: a BEGIN of no known component and
// an END of nothing open are passed over, an END that names a component further out closes the
// ones opened inside it first, a new top-level VCALENDAR closes whatever a damaged one before it
// left open, and the end of the text closes the rest.
//
// Given a taker, it holds back the lines of each VEVENT and VTIMEZONE (with what they hold) until
// it ends, reads them on their own, and offers the event to the taker under stand-ins of the
// components open around it, each holding the zones read in it so far; only the lines of what was
// declined, and of the zones, reach the tree. Should a zone come after an event taken under a
// TZID of the same name in the same component or one around it, the events taken may have been
// read in the wrong zone: the read stops there, as not exact.
class Reader {
public:
    explicit Reader(const TakeEvent* take = nullptr) : m_parser(icalparser_new()), m_take(take)
    {
        if (m_take) {
            m_pieceParser.reset(icalparser_new());
            m_scopes.push_back({0, icalcomponent_new(ICAL_XROOT_COMPONENT), {}});
        }
    }
    ~Reader()
    {
        if (!m_scopes.empty())
            icalcomponent_free(m_scopes.front().standIn);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    void read(const QByteArray& line)
    {
        if (!m_isExact)
            return;
        const auto [name, value] = nameAndValue(line);
        if (name == "BEGIN") {
            // A BEGIN of no component ("Begin: 9:00" of a description a writer failed to fold)
            // would take the lines after it away from the event they belong to.
            if (!isComponentName(value))
                return;
            if (value == "VCALENDAR" && !m_open.contains(QByteArray("VCALENDAR")))
                closeAll();
            open(line, value);
        } else if (name == "END") {
            // An END of nothing open ("End: 17:00" of a description a writer failed to fold)
            // would close whatever is innermost.
            if (!m_open.contains(value))
                return;
            while (m_open.last() != value)
                closeInnermost();
            close(line);
        } else {
            put(line, false);
        }
    }

    // The components read, the open ones closed.
    QList<icalcomponent*> finish()
    {
        closeAll();
        return m_components;
    }

    bool isExact() const { return m_isExact; }
    // Whether an event outside any component was taken.
    bool tookOutside() const { return m_tookOutside; }
    // How many BEGIN lines reached the tree.
    qsizetype begun() const { return m_begun; }

private:
    struct Line {
        QByteArray text;
        bool begins = false;
    };
    // A component open in the tree, as the taker's events see it.
    struct Scope {
        qsizetype place = 0;
        icalcomponent* standIn = nullptr;  // holds copies of the zones read in it so far
        QSet<QByteArray> takenZones;       // the TZIDs of the events taken in it or inside it
    };

    bool isHolding() const { return m_heldDepth >= 0; }

    void open(const QByteArray& line, const QByteArray& name)
    {
        if (m_take && !isHolding() && (name == "VEVENT" || name == "VTIMEZONE"))
            m_heldDepth = m_open.size();
        put(line, true);
        m_open.append(name);
        if (m_take && !isHolding()) {
            icalcomponent_kind kind = icalcomponent_string_to_kind(name.constData());
            if (kind == ICAL_NO_COMPONENT)
                kind = ICAL_X_COMPONENT;
            icalcomponent* standIn = icalcomponent_new(kind);
            icalcomponent_add_component(m_scopes.back().standIn, standIn);
            m_scopes.push_back({m_begun, standIn, {}});
        }
    }
    void close(const QByteArray& line)
    {
        put(line, false);
        m_open.removeLast();
        if (isHolding()) {
            if (m_open.size() == m_heldDepth)
                offerHeld();
        } else if (m_take) {
            icalcomponent* standIn = m_scopes.back().standIn;
            m_scopes.pop_back();
            icalcomponent_remove_component(m_scopes.back().standIn, standIn);
            icalcomponent_free(standIn);
        }
    }
    void closeInnermost() { close("END:" + m_open.last()); }
    void closeAll()
    {
        while (!m_open.isEmpty())
            closeInnermost();
    }

    void put(const QByteArray& line, bool begins)
    {
        if (isHolding())
            m_held.push_back({line, begins});
        else
            feed(line, begins);
    }
    void feed(QByteArray line, bool begins)
    {
        if (begins)
            ++m_begun;
        if (icalcomponent* component = icalparser_add_line(m_parser.get(), line.data()))
            m_components.append(component);
    }

    // Reads the VEVENT or VTIMEZONE just ended on its own: a zone joins the stand-in of the
    // component holding it and goes on to the tree; an event is offered to the taker.
    void offerHeld()
    {
        m_heldDepth = -1;
        std::vector<Line> lines = std::exchange(m_held, {});
        icalcomponent* piece = nullptr;
        bool isOne = true;
        for (Line& line : lines) {
            if (icalcomponent* component = icalparser_add_line(m_pieceParser.get(), line.text.data())) {
                isOne = isOne && !piece;
                if (piece)
                    icalcomponent_free(component);
                else
                    piece = component;
            }
        }
        const auto done = qScopeGuard([&piece] {
            if (piece)
                icalcomponent_free(piece);
        });
        const icalcomponent_kind kind = piece ? icalcomponent_isa(piece) : ICAL_NO_COMPONENT;
        if (!isOne || (kind != ICAL_VEVENT_COMPONENT && kind != ICAL_VTIMEZONE_COMPONENT)) {
            m_isExact = false;
            return;
        }
        Scope& scope = m_scopes.back();
        if (kind == ICAL_VTIMEZONE_COMPONENT) {
            icalproperty* tzid = icalcomponent_get_first_property(piece, ICAL_TZID_PROPERTY);
            const char* name = tzid ? icalproperty_get_tzid(tzid) : nullptr;
            if (name && scope.takenZones.contains(QByteArray(name))) {
                m_isExact = false;
                return;
            }
            icalcomponent_add_component(scope.standIn, std::exchange(piece, nullptr));
            replay(lines);
            return;
        }
        icalcomponent_add_component(scope.standIn, piece);
        QSet<QByteArray> zones;
        collectZoneNames(piece, zones);
        resolveZoneNames(piece);
        collectZoneNames(piece, zones);
        const bool taken = (*m_take)(piece, scope.place);
        icalcomponent_remove_component(scope.standIn, piece);
        if (!taken) {
            replay(lines);
            return;
        }
        if (!zones.isEmpty())
            for (Scope& around : m_scopes)
                around.takenZones.unite(zones);
        m_tookOutside = m_tookOutside || scope.place == 0;
    }
    void replay(std::vector<Line>& lines)
    {
        for (Line& line : lines)
            feed(std::move(line.text), line.begins);
    }

    std::unique_ptr<icalparser, ParserDeleter> m_parser;
    QByteArrayList m_open;  // the components begun and not ended, outermost first
    QList<icalcomponent*> m_components;
    qsizetype m_begun = 0;

    const TakeEvent* m_take = nullptr;
    std::unique_ptr<icalparser, ParserDeleter> m_pieceParser;
    std::vector<Scope> m_scopes;  // outside any component, then each component open in the tree
    qsizetype m_heldDepth = -1;   // how many components were open when the held one began
    std::vector<Line> m_held;
    bool m_isExact = true;
    bool m_tookOutside = false;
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

void collectZoneNames(icalcomponent* component, QSet<QByteArray>& names)
{
    walk(component, [&names](icalcomponent* inside) {
        for (icalproperty* property = icalcomponent_get_first_property(inside, ICAL_ANY_PROPERTY); property;
             property = icalcomponent_get_next_property(inside, ICAL_ANY_PROPERTY)) {
            icalparameter* parameter = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
            const char* tzid = parameter ? icalparameter_get_tzid(parameter) : nullptr;
            if (tzid && *tzid)
                names.insert(QByteArray(tzid));
        }
    });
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

namespace {

// The components read, under one root: the only one when it is a VCALENDAR, else an XROOT that
// holds them all (also when an event outside any calendar was taken); null when there is none.
icalcomponent* rootOf(const QList<icalcomponent*>& components, bool tookOutside)
{
    if (components.isEmpty() && !tookOutside)
        return nullptr;
    if (components.size() == 1 && !tookOutside && icalcomponent_isa(components.first()) == ICAL_VCALENDAR_COMPONENT)
        return components.first();
    icalcomponent* root = icalcomponent_new(ICAL_XROOT_COMPONENT);
    for (icalcomponent* component : components)
        icalcomponent_add_component(root, component);
    return root;
}

// Whether `root` is one rootOf() made: every root that is no VCALENDAR (a file's own lone XROOT
// is held in one too). It stands for no BEGIN line of the file.
bool isMadeRoot(icalcomponent* root)
{
    return root && icalcomponent_isa(root) == ICAL_XROOT_COMPONENT;
}

QList<icalcomponent*> readLines(const QByteArray& text, Reader& reader)
{
    const icalerrorstate malformedData = icalerror_get_error_state(ICAL_MALFORMEDDATA_ERROR);
    icalerror_set_error_state(ICAL_MALFORMEDDATA_ERROR, ICAL_ERROR_NONFATAL);
    forEachContentLine(text, [&reader](const QByteArray& line) { reader.read(line); });
    QList<icalcomponent*> components = reader.finish();
    icalerror_set_error_state(ICAL_MALFORMEDDATA_ERROR, malformedData);
    return components;
}

}  // namespace

icalcomponent* parse(const QByteArray& text)
{
    Reader reader;
    // Components outside any calendar (events of a file without VCALENDAR, or whose wrapper of
    // no known kind was passed over) are held by a root of their own, where the events are
    // looked for.
    icalcomponent* root = rootOf(readLines(text, reader), false);
    if (root)
        resolveZoneNames(root);
    return root;
}

StreamedParse parse(const QByteArray& text, const TakeEvent& take)
{
    Reader reader(&take);
    const QList<icalcomponent*> components = readLines(text, reader);
    if (!reader.isExact()) {
        for (icalcomponent* component : components)
            icalcomponent_free(component);
        return {nullptr, false};
    }
    icalcomponent* root = rootOf(components, reader.tookOutside());
    if (!root)
        return {};
    resolveZoneNames(root);
    // The places given to the taker count the BEGIN lines that reached the tree: they name its
    // components only if libical made one of each.
    qsizetype made = isMadeRoot(root) ? -1 : 0;
    walk(root, [&made](icalcomponent*) { ++made; });
    if (made != reader.begun()) {
        icalcomponent_free(root);
        return {nullptr, false};
    }
    return {root, true};
}

QHash<icalcomponent*, qsizetype> componentPlaces(icalcomponent* root)
{
    QHash<icalcomponent*, qsizetype> places;
    qsizetype place = isMadeRoot(root) ? 0 : 1;
    walk(root, [&](icalcomponent* component) { places.insert(component, place++); });
    return places;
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
