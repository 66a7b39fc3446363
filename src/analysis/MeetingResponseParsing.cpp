// The readers of the single request's answer and the value parsers they share.

#include "analysis/MeetingService.h"
#include "analysis/AnswerSections.h"
#include "analysis/ModelAnswerJson.h"

#include "models/HorizontalSpace.h"
#include "platform/Dates.h"
#include "platform/Log.h"
#include "platform/Text.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <nlohmann/json.hpp>

namespace tanvo {
namespace {

using Json = nlohmann::ordered_json;

void log(const QString& message)
{
    Log::writeLine(QStringLiteral("🤖 MeetingService: ") + message);
}

void textLog(const QString& message)
{
    Log::writeLine(QStringLiteral("📝 parseTextResponse: ") + message);
}

// Removes every "**", "[" and "]", then trims white space and line breaks.
QString cleanItem(QString text)
{
    text.remove(QStringLiteral("**"));
    text.remove(u'[');
    text.remove(u']');
    return Text::trimmed(text);
}

QString trimBlanks(QStringView text)
{
    return trimmedOfHorizontalSpace(text);
}

bool isNone(const QString& text)
{
    return Text::lowercased(text) == u"none";
}

QString fromJsonText(const Json& value)
{
    // get<std::string>() throws on a value that is not a string, so callers check is_string()
    // first.
    return QString::fromStdString(value.get<std::string>());
}

// The keys are tried in the order given and the first one that holds a string wins. A key holding
// null, a number or a list is passed over and does not end the search; an empty string counts as
// found.
std::optional<QString> textFor(const Json& object, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        const auto found = object.find(key);
        if (found != object.end() && found->is_string())
            return fromJsonText(*found);
    }
    return std::nullopt;
}

// All or nothing: one element that is not a string rejects the whole array, so ["a", 1] gives
// nullopt while [] gives an empty list. Callers rely on that difference between "no list" and
// "empty list".
std::optional<QStringList> textListAt(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_array())
        return std::nullopt;
    QStringList texts;
    for (const Json& element : *found) {
        if (!element.is_string())
            return std::nullopt;
        texts.append(fromJsonText(element));
    }
    return texts;
}

// An empty list is still a value of the optional, so an empty array under an earlier key ends the
// search.
std::optional<QStringList> textListFor(const Json& object, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        if (auto list = textListAt(object, key))
            return list;
    }
    return std::nullopt;
}

// Counterpart of textListFor for arrays of objects. An array with any other element in it is
// skipped whole and the next key is tried; an empty array is accepted as an empty list.
std::optional<QList<Json>> objectListFor(const Json& object, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        const auto found = object.find(key);
        if (found == object.end() || !found->is_array())
            continue;
        QList<Json> objects;
        bool allObjects = true;
        for (const Json& element : *found) {
            if (!element.is_object()) {
                allObjects = false;
                break;
            }
            objects.append(element);
        }
        if (allObjects)
            return objects;
    }
    return std::nullopt;
}

// Blank text, "none" in any letter case and the phrases isNoDecisionText accepts give no decision,
// so that a model's way of saying "nothing decided" is not stored as one.
std::optional<Decision> decisionFrom(const QString& text)
{
    const QString trimmed = trimBlanks(text);
    if (trimmed.isEmpty() || isNone(trimmed) || isNoDecisionText(trimmed))
        return std::nullopt;
    return Decision::fromAnswerEntry(trimmed);
}

// Each call draws a new id, so parsing the same answer twice gives entries that are equal in
// content but not in identity.
MeetingAssignee assignee(const QString& name, const QString& email)
{
    return MeetingAssignee{QUuid::createUuid(), name, email, std::nullopt};
}

// The due time is expected in UTC, as parseRelativeDate returns it. Id and creation time are new
// on every call.
Deadline deadline(const QString& description, const QDateTime& due)
{
    return Deadline{QUuid::createUuid(), description, due, std::nullopt, false, Dates::now()};
}

}  // namespace

// hasActionItemsSection is not counted: an answer holding nothing but an empty action items list
// is still empty, and extractMeetingData then throws before it touches the meeting.
bool ExtractedMeetingData::isEmpty() const
{
    return title.isEmpty() && summary.isEmpty() && keyTopics.isEmpty() && assignees.isEmpty() && actionItems.isEmpty()
           && decisions.isEmpty() && deadlines.isEmpty() && !sentiment && risks.isEmpty();
}

// Brings the chunked workflow's result into the shape the single request's readers return, so that
// both paths share the emptiness check and the storing code.
ExtractedMeetingData extractedData(const MeetingExtractionResult& result)
{
    ExtractedMeetingData data;
    data.title = result.title;
    data.summary = result.summary;
    data.keyTopics = result.keyTopics;
    data.assignees = result.assignees;
    data.actionItems = result.actionItems;
    data.decisions = result.decisions;
    data.deadlines = result.deadlines;
    // Without a sentiment in the result the field stays unset, which isEmpty() counts as missing.
    if (result.sentiment)
        data.sentiment = meetingSentimentFromRaw(*result.sentiment);
    data.risks = result.risks;
    // Must be carried over: keepsActionItems reads it to tell an answer with no items from one
    // that left the section out.
    data.hasActionItemsSection = result.hasActionItemsSection;
    return data;
}

QString MeetingExtractionError::extractionFailedDescription(const QString& text)
{
    return QStringLiteral("Extraction failed: ") + text;
}

// The text reader runs only when no JSON object could be read. An object without a single known
// key still counts as read and gives empty data, with no second attempt as text. It is called from
// a worker thread, so it must not touch shared state.
ExtractedMeetingData MeetingService::parseExtractionResponse(const QString& answer)
{
    if (auto data = parseJSONResponse(answer)) {
        log(QStringLiteral("Successfully parsed as JSON"));
        return *data;
    }
    log(QStringLiteral("Falling back to text parsing"));
    return parseTextResponse(answer);
}

// Returns nullopt only when the answer holds no parsable JSON object. Fields that are missing or
// of the wrong type are left empty and do not fail the whole answer.
std::optional<ExtractedMeetingData> MeetingService::parseJSONResponse(const QString& answer)
{
    QString text = answer;
    // The longer fence has to go first; removing the bare fence before it would leave the word
    // "json" in front of the object.
    text.remove(QStringLiteral("```json"));
    text.remove(QStringLiteral("```"));
    text = Text::trimmed(text);
    const std::optional<QByteArray> span = extractJSONObjectData(text);
    if (!span)
        return std::nullopt;
    const QByteArray& bytes = *span;
    Json object;
    try {
        // Malformed JSON throws here. The exception becomes nullopt, which sends the caller on to
        // the text reader.
        object = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
    } catch (const Json::exception& error) {
        log(QStringLiteral("JSON parsing error: ") + QString::fromUtf8(error.what()));
        return std::nullopt;
    }
    // A bare array, string or number is valid JSON too, but has no keys to look up.
    if (!object.is_object())
        return std::nullopt;

    ExtractedMeetingData data;
    // A missing title becomes an empty string, which applyExtractionResult takes as "keep the
    // meeting's title".
    data.title = textFor(object, {"TITLE", "title", "Title"}).value_or(QString());
    data.summary = textFor(object, {"SUMMARY", "summary", "Summary"}).value_or(QString());
    if (auto topics = textListFor(object, {"KEY_TOPICS", "key_topics", "keyTopics"})) {
        for (const QString& topic : *topics)
            data.keyTopics.append(KeyTopic::fromAnswerEntry(topic));
    }
    if (auto names = textListFor(object, {"ASSIGNEES", "assignees", "Assignees"})) {
        for (const QString& entry : *names) {
            // Cleaning comes before the test for "none", so "[None]" and "**none**" are dropped as
            // well. This list carries names only, hence the empty e-mail.
            const QString name = cleanAssigneeName(entry);
            if (!name.isEmpty() && !isNone(name))
                data.assignees.append(assignee(name, QString()));
        }
    }
    const std::optional<QStringList> items = textListFor(object, {"ACTION_ITEMS", "action_items", "actionItems"});
    // True for "ACTION_ITEMS": [] even though nothing is appended below; false when no key holds a
    // list of strings. With false, and item extraction switched on, the meeting's existing items
    // are kept.
    data.hasActionItemsSection = items.has_value();
    if (items) {
        for (const QString& entry : *items) {
            if (auto item = parseActionItemEntry(entry))
                data.actionItems.append(*item);
        }
    }
    if (auto decisions = textListFor(object, {"DECISIONS", "decisions", "Decisions"})) {
        for (const QString& entry : *decisions) {
            if (auto decision = decisionFrom(entry))
                data.decisions.append(*decision);
        }
    } else if (auto single = textFor(object, {"DECISIONS", "decisions"})) {
        // Reached only when no key held a list of strings. A single text such as "Ship on Friday"
        // becomes one decision, and "None" becomes no decision.
        if (auto decision = decisionFrom(*single))
            data.decisions.append(*decision);
    }
    if (auto deadlines = textListFor(object, {"DEADLINES", "deadlines", "Deadlines"})) {
        for (const QString& entry : *deadlines) {
            if (auto due = parseDeadlineEntry(entry))
                data.deadlines.append(*due);
        }
    }
    // The keys are looked up one at a time, not in a single textFor call, so that a text which is
    // no known sentiment does not hide a usable one under the next spelling.
    for (const char* key : {"SENTIMENT", "sentiment", "Sentiment"}) {
        if (auto text = textFor(object, {key})) {
            if (auto sentiment = parseSentiment(*text)) {
                data.sentiment = sentiment;
                break;
            }
        }
    }
    // An empty array passes as a list of strings, so it ends here with no risks. Arrays of objects
    // fail that test and are read by the branch below.
    if (auto risks = textListFor(object, {"RISKS", "risks", "Risks"}))
        data.risks = parseRiskLines(*risks);
    else if (auto objects = objectListFor(object, {"RISKS", "risks"}))
        data.risks = parseRiskObjects(*objects);

    log(QStringLiteral("JSON parsed - Title: '") + data.title + QStringLiteral("', Topics: ")
        + QString::number(data.keyTopics.size()) + QStringLiteral(", Actions: ") + QString::number(data.actionItems.size()));
    return data;
}

// The fields are separated by " | ": "Send report | Dana | Friday" gives the description "Send
// report" and the owner "Dana", and the third field is not read. Without a separator the whole
// entry is the description and the owner stays unset.
std::optional<ActionItem> MeetingService::parseActionItemEntry(const QString& text)
{
    const QString trimmed = trimBlanks(text);
    if (trimmed.isEmpty() || isNone(trimmed))
        return std::nullopt;
    const QStringList pieces = Text::split(trimmed, u" | ");
    std::optional<QString> owner;
    if (pieces.size() >= 2)
        owner = trimBlanks(pieces[1]);
    return ActionItem::make(trimBlanks(pieces[0]), owner);
}

// Needs both a description and a date that can be read: "Send draft | 2025-03-14" gives a
// deadline, while "Send draft" or "Send draft | soon" gives nothing.
std::optional<Deadline> MeetingService::parseDeadlineEntry(const QString& text)
{
    const QString trimmed = trimBlanks(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    const QString lower = Text::lowercased(trimmed);
    // Looked for anywhere in the entry, so that phrases like "None mentioned" and "No specific
    // dates" are dropped too.
    if (lower.contains(u"none") || lower.contains(u"no specific"))
        return std::nullopt;
    const QStringList pieces = Text::split(trimmed, u" | ");
    if (pieces.size() < 2)
        return std::nullopt;
    const auto due = parseRelativeDate(pieces[1]);
    if (!due)
        return std::nullopt;
    return deadline(pieces[0], *due);
}

// Returns whether the line opens the section and, if so, the value written on the same line. For a
// header like "TITLE:" it accepts the plain form, the two bold forms "**TITLE:**" and
// "**TITLE**:", and a form wrapped in "#" marks. The header must not be empty, because its last
// character is cut off below.
std::pair<bool, QString> MeetingService::matchSectionHeader(const QString& line, const QString& header)
{
    // Every line is tested against every header: nothing is copied until one matches, so a list
    // line of kilobytes costs no more than a short one.
    const auto valueWithout = [&header](QStringView text) {
        QString value = text.toString();
        value.remove(header);
        return trimBlanks(value);
    };
    if (line.startsWith(header))
        return {true, valueWithout(line)};
    // The header without its final colon, since the bold forms put the colon either inside or
    // outside the asterisks.
    const QStringView name = QStringView(header).chopped(1);
    if (line.startsWith(u"**") && QStringView(line).sliced(2).startsWith(name)) {
        // With "**TITLE:** Budget" the view starts after the name and reads ":** Budget". Both
        // endings are three characters long, so one sliced(3) serves both and leaves " Budget",
        // trimmed to "Budget".
        const QStringView after = QStringView(line).sliced(2 + name.size());
        if (after.startsWith(u":**") || after.startsWith(u"**:")) {
            QString value = after.sliced(3).toString();
            value.remove(QStringLiteral("**"));
            return {true, trimBlanks(value)};
        }
    }
    // Peels "#" and spaces off both ends: "## TITLE: Budget ##" becomes "TITLE: Budget". On a line
    // made only of such characters the two positions meet, the view is empty and no header
    // matches.
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && (line[begin] == u'#' || line[begin] == u' '))
        ++begin;
    while (end > begin && (line[end - 1] == u'#' || line[end - 1] == u' '))
        --end;
    const QStringView stripped = QStringView(line).mid(begin, end - begin);
    if (stripped.startsWith(header))
        return {true, valueWithout(stripped)};
    return {false, QString()};
}

// Reads line by line with the current section as its state. A header line switches the section and
// may carry a value; each later line is read by the rules of that section until the next header.
ExtractedMeetingData MeetingService::parseTextResponse(const QString& answer)
{
    using AnswerSections::Section;
    textLog(QStringLiteral("Starting to parse response"));
    ExtractedMeetingData data;
    data.hasActionItemsSection = false;
    std::optional<Section> section;
    QSet<QString> assigneeKeys;

    for (const QString& rawLine : answer.split(u'\n')) {
        const QString line = trimBlanks(rawLine);
        if (line.isEmpty())
            continue;

        bool isHeader = false;
        // The first header that matches decides, so the order of the header table matters where
        // one header could begin like another.
        for (const auto& [header, target] : AnswerSections::upperCaseHeaders()) {
            const auto [matched, value] = matchSectionHeader(line, header);
            if (!matched)
                continue;
            isHeader = true;
            // Key points are topics, by whichever header they come.
            section = target == Section::keyPoints ? Section::topics : target;
            // Once set it stays set, even if "- None" is all that follows: the model did answer
            // the question, so an empty list is a real result.
            data.hasActionItemsSection = data.hasActionItemsSection || target == Section::actions;
            if (target == Section::title) {
                textLog(QStringLiteral("Found TITLE section, inline value: '") + value + u'\'');
                if (!value.isEmpty()) {
                    data.title = value;
                    textLog(QStringLiteral("Set title from inline: '") + value + u'\'');
                }
            } else if (target == Section::summary) {
                // A value beside the header replaces the summary gathered so far, whereas the
                // lines below the header are appended to it.
                if (!value.isEmpty())
                    data.summary = value;
            } else if (target == Section::sentiment) {
                // With nothing readable beside the header the sentiment is left as it was, and the
                // line below can still supply it.
                if (auto sentiment = parseSentiment(value))
                    data.sentiment = sentiment;
            }
            break;
        }
        // Before the first header nothing is read.
        if (isHeader || !section)
            continue;

        // Each marker is two UTF-16 units long including its space, which is why mid(2) below
        // removes it exactly. A rule such as "---" is not a list item.
        const bool isListItem = line.startsWith(u"- ") || line.startsWith(u"* ") || line.startsWith(QStringLiteral("• "));
        if (isListItem) {
            const QString item = cleanItem(line.mid(2));
            switch (*section) {
            case Section::topics:
                if (!item.isEmpty() && !isNone(item))
                    data.keyTopics.append(KeyTopic::fromAnswerEntry(item));
                break;
            case Section::people: {
                if (item.isEmpty() || isNone(item))
                    break;
                const QStringList pieces = Text::split(item, u" | ");
                QString name = trimBlanks(pieces[0]);
                // An answer written like a table row leaves a bar on the name: "| Dana | Lead"
                // splits into "| Dana" and "Lead", and the loops and the trim reduce the first to
                // "Dana".
                while (name.startsWith(u'|'))
                    name.remove(0, 1);
                while (name.endsWith(u'|'))
                    name.chop(1);
                name = cleanAssigneeName(trimBlanks(name));
                const QString role = pieces.size() > 1 ? cleanItem(pieces[1]) : QString();
                // "Speaker Dana" and "dana" share the key "dana", so the same person is added
                // once, under the name that came first.
                const QString key = Text::trimmed(Text::lowercased(name).remove(QStringLiteral("speaker ")));
                if (name.isEmpty() || assigneeKeys.contains(key))
                    break;
                assigneeKeys.insert(key);
                // The second field is the person's role or responsibility; only a real address
                // may go into the e-mail field, which reminders and follow-ups send to.
                data.assignees.append(assignee(name, looksLikeEmailAddress(role) ? role : QString()));
                break;
            }
            case Section::actions: {
                if (item.isEmpty() || isNone(item))
                    break;
                const QStringList pieces = Text::split(item, u" | ");
                const QString description = cleanItem(pieces[0]);
                std::optional<QString> owner;
                if (pieces.size() > 1) {
                    // An owner field that cleans to nothing leaves the owner unset instead of
                    // storing an empty name.
                    const QString cleaned = cleanItem(pieces[1]);
                    if (!cleaned.isEmpty())
                        owner = cleaned;
                }
                if (!description.isEmpty())
                    data.actionItems.append(ActionItem::make(description, owner));
                break;
            }
            case Section::decisions:
                if (!item.isEmpty() && !isNone(item) && !isNoDecisionText(item))
                    data.decisions.append(Decision::fromAnswerEntry(item));
                break;
            case Section::deadlines: {
                if (item.isEmpty() || isNone(item))
                    break;
                const QStringList pieces = Text::split(item, u" | ");
                // An item without a second field has no date to read and is dropped.
                if (pieces.size() < 2)
                    break;
                const QString description = cleanItem(pieces[0]);
                const auto due = parseRelativeDate(cleanItem(pieces[1]));
                if (due && !description.isEmpty())
                    data.deadlines.append(deadline(description, *due));
                break;
            }
            case Section::risks:
                // No check for empty or "none" is needed here, since parseRiskLine makes it
                // itself.
                if (auto risk = parseRiskLine(item))
                    data.risks.append(*risk);
                break;
            // A bullet under the title, summary or sentiment header is dropped; the continue below
            // keeps it from being read as a plain line.
            default:
                break;
            }
            continue;
        }

        switch (*section) {
        case Section::title:
            // Bullets with a space were handled above, so this keeps out separators such as "---".
            if (!line.startsWith(u'-')) {
                textLog(QStringLiteral("Found title content on next line: '") + line + u'\'');
                // Only the first line under the header can become the title; an inline value or an
                // earlier line is not overwritten.
                if (data.title.isEmpty()) {
                    data.title = line;
                    textLog(QStringLiteral("Set title from next line: '") + line + u'\'');
                }
            }
            break;
        case Section::summary:
            if (!line.startsWith(u'-')) {
                // Lines are joined with one space: "We met." and "Plan agreed." become "We met.
                // Plan agreed."
                if (!data.summary.isEmpty())
                    data.summary += u' ';
                data.summary += line;
            }
            break;
        case Section::sentiment:
            // Lines that name no known sentiment change nothing, so an explanation below the value
            // does no harm.
            if (auto sentiment = parseSentiment(line))
                data.sentiment = sentiment;
            break;
        default:
            break;
        }
    }
    textLog(QStringLiteral("Finished parsing"));
    textLog(QStringLiteral("Final title: '") + data.title + u'\'');
    textLog(QStringLiteral("Final summary length: ") + QString::number(Text::graphemeCount(data.summary)));
    return data;
}

// --- Value parsers ---------------------------------------------------------------------------

std::optional<MeetingRisk> MeetingService::parseRiskLine(const QString& text)
{
    // The fields are description, severity, owner and mitigation: "Late supplier | High | Dana |
    // Order early" gives severity "high", owner "Dana" and that mitigation. Only the description
    // is required.
    const QString cleaned = cleanItem(text);
    if (cleaned.isEmpty())
        return std::nullopt;
    const QString lower = Text::lowercased(cleaned);
    // The form with the dash covers entries of a JSON list that kept their bullet; the text reader
    // has already cut it off.
    if (lower == u"none" || lower == u"- none")
        return std::nullopt;
    QStringList pieces = Text::split(cleaned, u"|");
    for (QString& piece : pieces)
        piece = Text::trimmed(piece);
    const QString description = pieces[0];
    if (description.isEmpty() || isNone(description))
        return std::nullopt;
    // Only the first letter counts: "High" and "h" give "high", "Low" gives "low", and anything
    // else, a blank field included, stays "medium".
    QString severity = QStringLiteral("medium");
    if (pieces.size() >= 2) {
        const QString raw = Text::lowercased(pieces[1]);
        if (raw.startsWith(u'h'))
            severity = QStringLiteral("high");
        else if (raw.startsWith(u'l'))
            severity = QStringLiteral("low");
    }
    MeetingRisk risk;
    risk.id = QUuid::createUuid();
    risk.description = description;
    risk.severityRaw = severity;
    risk.owner = pieces.size() >= 3 ? pieces[2] : QString();
    if (pieces.size() >= 4 && !pieces[3].isEmpty())
        risk.mitigation = pieces[3];
    risk.createdAt = Dates::now();
    return risk;
}

// Writes the object as a line with the four fields in order and hands it to parseRiskLine, so that
// both forms follow the same rules. {"risk": "Late supplier", "severity": "high"} becomes a line
// starting "Late supplier | high". The field order here must stay in step with that parser.
std::optional<MeetingRisk> MeetingService::parseRiskObject(const Json& object)
{
    const auto text = [&](std::initializer_list<const char*> keys, const QString& fallback) {
        return textFor(object, keys).value_or(fallback);
    };
    const QString line = text({"description", "risk", "title"}, QString()) + QStringLiteral(" | ")
                         + text({"severity"}, QStringLiteral("medium")) + QStringLiteral(" | ") + text({"owner"}, QString())
                         + QStringLiteral(" | ") + text({"mitigation", "next_step"}, QString());
    return parseRiskLine(line);
}

// Entries that hold no risk are skipped and the order of the others is kept.
QList<MeetingRisk> MeetingService::parseRiskLines(const QStringList& lines)
{
    QList<MeetingRisk> risks;
    for (const QString& line : lines) {
        if (auto risk = parseRiskLine(line))
            risks.append(*risk);
    }
    return risks;
}

QList<MeetingRisk> MeetingService::parseRiskObjects(const QList<Json>& objects)
{
    QList<MeetingRisk> risks;
    for (const Json& object : objects) {
        if (auto risk = parseRiskObject(object))
            risks.append(*risk);
    }
    return risks;
}

// Tries written dates first, then a few English phrases, and returns UTC. Text that fits neither
// gives nullopt, and callers then drop the deadline.
std::optional<QDateTime> MeetingService::parseRelativeDate(const QString& text)
{
    // The date patterns of the answer format, in order; the month-first one wins where month
    // and day could be swapped.
    static const QStringList patterns = {
        QStringLiteral("yyyy-MM-dd"),   QStringLiteral("MM/dd/yyyy"),  QStringLiteral("dd/MM/yyyy"),
        QStringLiteral("MMMM d, yyyy"), QStringLiteral("MMM d, yyyy"), QStringLiteral("d MMMM yyyy"),
        QStringLiteral("dddd, MMMM d"), QStringLiteral("MMMM d"),
    };
    // Fixed to English, so that month and day names in the answer are read the same whatever the
    // user's own locale is.
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    for (const QString& pattern : patterns) {
        // The whole text has to fit a pattern. "03/04/2025" is read as March 4; "25/12/2025" fails
        // the month-first pattern, having no month 25, and is read as 25 December by the next one.
        const QDate date = locale.toDate(text, pattern);
        // Means the start of that day where the user is. At two hours ahead of UTC, March 14 is
        // stored as March 13, 22:00.
        if (date.isValid())
            return QDateTime(date, QTime(0, 0), Qt::LocalTime).toUTC();
    }
    const QString lower = Text::lowercased(text);
    const QDateTime now = Dates::now();
    // Found anywhere in the text, as in "by tomorrow noon". The current clock time is kept, and
    // the day is added in local time so that a daylight saving change does not move the hour.
    if (lower.contains(u"tomorrow"))
        return now.toLocalTime().addDays(1).toUTC();
    if (lower.contains(u"next week"))
        return now.toLocalTime().addDays(7).toUTC();
    static const QStringList weekdays = {QStringLiteral("next monday"), QStringLiteral("next tuesday"),
                                         QStringLiteral("next wednesday"), QStringLiteral("next thursday"),
                                         QStringLiteral("next friday")};
    // The list starts with Monday at index 0, while Qt numbers Monday as 1, hence day + 1.
    for (int day = 0; day < weekdays.size(); ++day) {
        if (lower.contains(weekdays[day]))
            return nextWeekday(day + 1);
    }
    return std::nullopt;
}

// Local midnight of the next such day, never today; weekday uses Qt's numbering, 1 for Monday to 7
// for Sunday.
QDateTime MeetingService::nextWeekday(int weekday)
{
    const QDate today = Dates::now().toLocalTime().date();
    // On a Wednesday (3), asking for Monday (1) gives (1 - 3 + 7) % 7 = 5 days. Adding 7 keeps the
    // left side from going negative, where % would return a negative rest. Asking for Wednesday
    // gives 0, which is turned into 7.
    int ahead = (weekday - today.dayOfWeek() + 7) % 7;
    if (ahead == 0)
        ahead = 7;
    return QDateTime(today.addDays(ahead), QTime(0, 0), Qt::LocalTime).toUTC();
}

// The text only has to begin with a sentiment's raw value, so words may follow it. Letter case,
// asterisks and brackets are taken out first.
std::optional<MeetingSentiment> MeetingService::parseSentiment(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString lower = Text::lowercased(cleanItem(*text));
    for (MeetingSentiment sentiment : allMeetingSentiments()) {
        if (lower.startsWith(rawValue(sentiment)))
            return sentiment;
    }
    return std::nullopt;
}

// Reduces an entry to the bare name: "Dana - Role: Lead" loses " - Role", becomes "Dana: Lead" and
// is then cut at the colon to "Dana". The result can be empty, which callers check.
QString MeetingService::cleanAssigneeName(const QString& name)
{
    QString text = name;
    const auto isEdge = [](QChar c) { return c == u'|' || c == u' '; };
    while (!text.isEmpty() && isEdge(text.front()))
        text.remove(0, 1);
    while (!text.isEmpty() && isEdge(text.back()))
        text.chop(1);
    text.remove(QStringLiteral("**"));
    text.remove(u'[');
    text.remove(u']');
    // The forms with a leading space come first, so that the space goes together with the dash.
    for (const QString& role : {QStringLiteral(" – Role"), QStringLiteral(" - Role"), QStringLiteral("– Role"), QStringLiteral("- Role")})
        text.remove(role);
    const qsizetype colon = text.indexOf(QStringLiteral(": "));
    if (colon >= 0) {
        const QString before = text.left(colon);
        // Only a short lead of 1 to 30 characters is taken for a name; with a longer one the text
        // is kept whole.
        if (!before.isEmpty() && Text::graphemeCount(before) < 31)
            text = before;
    }
    // "Dana:" has no space after the colon, so the search above does not find it.
    if (text.endsWith(u':'))
        text.chop(1);
    return trimBlanks(text);
}

// The anchors require the whole text to be an address, and the domain needs at least one dot. A
// role such as "Project lead" therefore never reaches the e-mail field.
bool MeetingService::looksLikeEmailAddress(const QString& text)
{
    static const QRegularExpression address(QStringLiteral(R"(^[A-Za-z0-9._%+\-']+@[A-Za-z0-9\-]+(\.[A-Za-z0-9\-]+)+$)"));
    return address.match(text).hasMatch();
}

}  // namespace tanvo
