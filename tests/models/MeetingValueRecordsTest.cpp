// The value records a meeting keeps as JSON: their stored JSON form (strict keys, omitted
// optionals, timestamps in seconds since 2001), the enumerations' raw texts, the derived members
// and the text keys that re-analysis uses. Add a decoding case to the table in
// `RecordDecoding.ReadsOrRejectsStoredObjects`.
#include "models/ActionItemListScan.h"
#include "models/MeetingValueRecords.h"

#include "platform/Dates.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

using namespace tanvo;

namespace {

// Upper case on purpose: encoding writes ids in upper case, so tests that compare encoded text
// with this constant depend on the spelling, even where they feed in the lower-case form.
const QString kId = QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

}  // namespace

// One table drives several readers. Each row is decoded as a single object and checked against its
// `readable` flag, then wrapped in two lists, where the count scan and the direct list reader are
// compared with the list decoder. A new row gets all of these checks without further code.
TEST(RecordDecoding, ReadsOrRejectsStoredObjects)
{
    struct Case {
        const char* name;
        QString json;
        bool readable;
    };
    // %1 takes the id and %2 takes extra members placed after the last required one, so the text
    // for %2 must be empty or start with a comma. Rows that drop or change a required member can't
    // use this template and spell out the whole object.
    const QString item = QStringLiteral(R"({"id":"%1","description":"Ship it","isCompleted":false,"createdAt":10.5,"sentToEmails":[]%2})");
    const Case cases[] = {
        {"minimal action item", item.arg(kId, QString()), true},
        {"lower-case uuid", item.arg(kId.toLower(), QString()), true},
        {"null optional", item.arg(kId, QStringLiteral(R"(,"priorityRaw":null)")), true},
        {"extra member ignored", item.arg(kId, QStringLiteral(R"(,"priority":"high")")), true},
        {"missing sentToEmails", QStringLiteral(R"({"id":"%1","description":"x","isCompleted":false,"createdAt":1})").arg(kId), false},
        {"missing isCompleted", QStringLiteral(R"({"id":"%1","description":"x","createdAt":1,"sentToEmails":[]})").arg(kId), false},
        {"wrong-case key", QStringLiteral(R"({"ID":"%1","description":"x","isCompleted":false,"createdAt":1,"sentToEmails":[]})").arg(kId), false},
        {"timestamp as text", QStringLiteral(R"({"id":"%1","description":"x","isCompleted":false,"createdAt":"1","sentToEmails":[]})").arg(kId), false},
        {"bad uuid", item.arg(QStringLiteral("not-a-uuid"), QString()), false},
        {"required null", QStringLiteral(R"({"id":"%1","description":null,"isCompleted":false,"createdAt":1,"sentToEmails":[]})").arg(kId), false},
        {"every field", item.arg(kId, QStringLiteral(R"(,"assignee":"Zoë","completedAt":12,"dueDate":-3.5e2,"priorityRaw":"high","notes":"a\nb \"c\" \u00e9","isUserCuratedRaw":true)")), true},
        {"e-mails", QStringLiteral(R"({"id":"%1","description":"x","isCompleted":true,"createdAt":1,"sentToEmails":[ "a@b.c" , "d\u0040e.f"]})").arg(kId), true},
        {"e-mail not a text", QStringLiteral(R"({"id":"%1","description":"x","isCompleted":true,"createdAt":1,"sentToEmails":["a",1]})").arg(kId), false},
        {"e-mails as text", QStringLiteral(R"({"id":"%1","description":"x","isCompleted":true,"createdAt":1,"sentToEmails":"a"})").arg(kId), false},
        {"e-mails null", QStringLiteral(R"({"id":"%1","description":"x","isCompleted":true,"createdAt":1,"sentToEmails":null})").arg(kId), false},
        {"curated flag as text", item.arg(kId, QStringLiteral(R"(,"isUserCuratedRaw":"yes")")), false},
        {"date as text", item.arg(kId, QStringLiteral(R"(,"dueDate":"soon")")), false},
        {"key given twice", item.arg(kId, QStringLiteral(R"(,"notes":"old","notes":"new")")), true},
        {"nested extra member", item.arg(kId, QStringLiteral(R"(,"x":{"y":[1,{"z":null}]})")), true},
        {"unicode and an escaped pair", item.arg(kId, QStringLiteral(R"(,"notes":"決定 😀 \ud83d\ude00")")), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only readability is compared here, so a row such as "key given twice" doesn't say which
        // value wins. The list checks below still require both list readers to settle on the same
        // one.
        EXPECT_EQ(decodeJsonObject<ActionItem>(c.json).has_value(), c.readable);
        // The scan that counts and reads stored lists without making their items accepts the
        // same lists, alone or after a sound item.
        for (const QString& list : {u'[' + c.json + u']', u'[' + item.arg(kId, QString()) + u',' + c.json + u']'}) {
            // The list decoder is the yardstick, so no expected count is written down. The second
            // list puts a sound item first, which shows whether a bad item is still noticed after
            // a good one has been read.
            const auto decoded = decodeJsonList<ActionItem>(list);
            // No value and zero are different answers: the scan must return nullopt where the
            // decoder refuses the text, and 0 only for a list that decodes to no items.
            EXPECT_EQ(actionItemListScan().count(list), decoded ? std::optional<qsizetype>(decoded->size()) : std::nullopt)
                << list.toStdString();
            // And the list read straight from its text gives the same items.
            EXPECT_EQ(readActionItemList(list), decoded) << list.toStdString();
        }
    }
    // Shapes the table can't produce: a list without items, an object where a list belongs, an
    // element that is not an object, and text that is not JSON. Again the decoder supplies the
    // expected answer.
    for (const QString& list : {QStringLiteral("[]"), QStringLiteral("{}"), QStringLiteral("[1]"), QStringLiteral("not JSON")}) {
        const auto decoded = decodeJsonList<ActionItem>(list);
        EXPECT_EQ(actionItemListScan().count(list), decoded ? std::optional<qsizetype>(decoded->size()) : std::nullopt)
            << list.toStdString();
    }
}

// A null and a missing optional both read as nullopt and both are left out on writing, so a stored
// null does not survive a round trip. The record stays equal although its text changes.
TEST(RecordDecoding, ActionItemOptionalsReadAbsentAndRoundTrip)
{
    // The lower-case id and the null priority are the two parts of this text that encoding writes
    // differently.
    const auto item = decodeJsonObject<ActionItem>(QStringLiteral(
        R"({"id":"%1","description":"Ship it","isCompleted":false,"createdAt":10.5,"sentToEmails":["a@b.c"],"priorityRaw":null})").arg(kId.toLower()));
    ASSERT_TRUE(item);
    // The operands are optionals, so this tests presence and not value: a stored
    // `isUserCuratedRaw` of false would count as present and fail here.
    EXPECT_FALSE(item->assignee || item->completedAt || item->dueDate || item->priorityRaw || item->notes || item->isUserCuratedRaw);
    EXPECT_EQ(item->createdAt, Dates::fromReferenceSeconds(10.5));
    const auto text = encodeJsonObject(*item);
    ASSERT_TRUE(text);
    // Comparing the whole text fixes the member order, the lack of spaces, the upper-case id, the
    // number form 10.5 and the dropped `priorityRaw` in one step. Reordering the encoded fields
    // breaks this line.
    EXPECT_EQ(*text, QStringLiteral(R"({"id":"%1","description":"Ship it","isCompleted":false,"createdAt":10.5,"sentToEmails":["a@b.c"]})").arg(kId));
    EXPECT_EQ(decodeJsonObject<ActionItem>(*text), item);
}

// The stored text is action_item while the C++ case is spelled actionItem, and only the stored
// spelling reads. An unknown type refuses the whole record, whereas `ActionItem::priority()` falls
// back to normal for text it doesn't know.
TEST(RecordDecoding, HighlightTypeMustNameACase)
{
    const QString highlight = QStringLiteral(R"({"id":"%1","timestamp":3,"text":"t","note":"","highlightType":"%2","createdAt":0})");
    EXPECT_FALSE(decodeJsonObject<MeetingHighlight>(highlight.arg(kId, QStringLiteral("actionItem"))));
    const auto read = decodeJsonObject<MeetingHighlight>(highlight.arg(kId, QStringLiteral("action_item")));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->highlightType, MeetingHighlight::HighlightType::actionItem);
}

TEST(RecordDecoding, DraftsAndFactChecks)
{
    // A snake-case key counts as an unknown member, so the required `recipientsHint` is missing
    // and the draft is refused. Empty texts are no obstacle, as the follow-up e-mail below shows
    // with its empty body and hint.
    EXPECT_FALSE(decodeJsonObject<MeetingDraft>(QStringLiteral(R"({"subject":"","body":"b","recipients_hint":"x"})")));
    const auto bundle = decodeJsonObject<MeetingDraftBundle>(QStringLiteral(
        R"({"followUpEmail":{"subject":"Recap","body":"","recipientsHint":""},"generatedAt":5})"));
    ASSERT_TRUE(bundle);
    EXPECT_FALSE(bundle->teamChatMessage);

    // The braces fill the fields in declaration order, and the {} in fifth place is the empty
    // source list that the check below looks for.
    SavedFactCheck check{QUuid::createUuid(), QStringLiteral("claim"), QStringLiteral("supported"), QStringLiteral("r"), {}, Dates::now()};
    const auto text = encodeJsonObject(check);
    ASSERT_TRUE(text);
    // An empty list is written as [] and not left out the way an optional without a value is.
    EXPECT_TRUE(text->contains(QStringLiteral(R"("sources":[])")));
    const auto source = decodeJsonObject<SavedFactCheckSource>(QStringLiteral(R"({"id":"%1","meetingTitle":"M","snippet":"s"})").arg(kId));
    ASSERT_TRUE(source);
    EXPECT_FALSE(source->meetingID);
}

// JSON has no notation for infinity or NaN, so encoding has to report failure and not produce text
// that no reader could take back. The list case shows that one such item fails the whole list.
TEST(RecordEncoding, NonFiniteNumbersCannotBeEncoded)
{
    KeyTopic topic = KeyTopic::make(QStringLiteral("Budget"));
    topic.discussionDuration = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(encodeJsonList(QList<KeyTopic>{topic}));
    // The second value, a NaN, is the one that makes this segment impossible to encode; the 1
    // after it is an ordinary number.
    TranscriptSegment segment{QUuid::createUuid(), std::nan(""), 1, std::nullopt, QStringLiteral("x")};
    EXPECT_FALSE(encodeJsonObject(segment));
}

// Raw texts are matched without trimming or case folding, and a null string matches nothing.
// Parsing gives an optional, which leaves each caller to choose its own fallback.
TEST(Enumerations, RawTextsMatchExactly)
{
    EXPECT_EQ(actionItemPriorityFromRaw(u"high"), ActionItemPriority::high);
    for (const QString& text : {QStringLiteral("High"), QStringLiteral(" high"), QString()})
        EXPECT_FALSE(actionItemPriorityFromRaw(text)) << text.toStdString();
    EXPECT_EQ(rawValue(MeetingHighlight::HighlightType::actionItem), QStringLiteral("action_item"));
    EXPECT_EQ(allMeetingSentiments().size(), 5);
    // The order of the list matters as well as its size: unfocused has to stay last.
    EXPECT_EQ(rawValue(allMeetingSentiments().last()), QStringLiteral("unfocused"));
    EXPECT_EQ(meetingRiskSeverityFromRaw(u"medium"), MeetingRiskSeverity::medium);
}

TEST(ActionItemMembers, PriorityReadAndWrite)
{
    ActionItem item = ActionItem::make(QStringLiteral("x"));
    // Text outside the enumeration. It reads as normal priority, but the raw text stays in place,
    // and that text is what the next two checks tell apart.
    item.priorityRaw = QStringLiteral("urgent");
    EXPECT_EQ(item.priority(), ActionItemPriority::normal);
    // The curated check looks at the raw text and not at the typed priority; otherwise "urgent",
    // which reads as normal, would count as untouched.
    EXPECT_TRUE(item.isUserCurated());
    item.setPriority(ActionItemPriority::high);
    EXPECT_EQ(item.priorityRaw, QStringLiteral("high"));
    // Setting normal clears the raw text and does not store "normal", so an item put back to the
    // default encodes without the member.
    item.setPriority(ActionItemPriority::normal);
    EXPECT_FALSE(item.priorityRaw);
    EXPECT_FALSE(encodeJsonObject(item)->contains(QStringLiteral("priorityRaw")));
}

// One sign of a person's work is enough to make an item curated. The stored flag can only add to
// that: false behaves like a missing flag and doesn't overrule a due date.
TEST(ActionItemMembers, IsUserCurated)
{
    struct Case {
        const char* name;
        // Holding the change as a function lets each row touch whichever field it needs. It is
        // applied to a freshly made item, so rows can't influence each other.
        std::function<void(ActionItem&)> change;
        bool curated;
    };
    // The priority rows separate exact text from meaning: an empty text and "normal" leave the
    // item uncurated, while "Normal" differs in case and therefore counts. Notes made only of
    // white space don't count.
    const Case cases[] = {
        {"untouched", [](ActionItem&) {}, false},
        {"empty priority", [](ActionItem& i) { i.priorityRaw = QString(); }, false},
        {"normal priority", [](ActionItem& i) { i.priorityRaw = QStringLiteral("normal"); }, false},
        {"Normal priority", [](ActionItem& i) { i.priorityRaw = QStringLiteral("Normal"); }, true},
        {"low priority", [](ActionItem& i) { i.priorityRaw = QStringLiteral("low"); }, true},
        {"blank notes", [](ActionItem& i) { i.notes = QStringLiteral(" \n "); }, false},
        {"notes", [](ActionItem& i) { i.notes = QStringLiteral("call first"); }, true},
        {"curated false", [](ActionItem& i) { i.isUserCuratedRaw = false; }, false},
        {"curated false with due date", [](ActionItem& i) { i.isUserCuratedRaw = false; i.dueDate = Dates::now(); }, true},
        {"curated true", [](ActionItem& i) { i.isUserCuratedRaw = true; }, true},
        {"completed", [](ActionItem& i) { i.isCompleted = true; }, true},
        {"sent", [](ActionItem& i) { i.sentToEmails = {QStringLiteral("a@b.c")}; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActionItem item = ActionItem::make(QStringLiteral("Send the report"));
        c.change(item);
        EXPECT_EQ(item.isUserCurated(), c.curated);
    }
}

TEST(DerivedMembers, HighlightTimestampAndDraftEmptiness)
{
    // Fractions are cut and not rounded: 65.9 becomes 65 seconds, which is 1 minute and 5 seconds,
    // so 1:05. Minutes run on past the hour, so 7325 is 122 * 60 + 5 and shows as 122:05. For -65,
    // division toward zero gives -1 and remainder -5. NaN and 1e300 fit no integer type, and
    // converting them would be undefined in C++, so both show as 0:00.
    const std::pair<double, const char*> stamps[] = {{0, "0:00"}, {65.9, "1:05"}, {7325, "122:05"}, {3600, "60:00"}, {-65, "-1:-5"}, {std::nan(""), "0:00"}, {1e300, "0:00"}};
    for (const auto& [seconds, text] : stamps) {
        MeetingHighlight highlight;
        highlight.timestamp = seconds;
        EXPECT_EQ(highlight.formattedTimestamp(), QString::fromLatin1(text));
    }
    MeetingDraftBundle bundle;
    EXPECT_TRUE(bundle.isEmpty());
    bundle.followUpEmail = MeetingDraft{QStringLiteral("Recap"), QString(), QString()};
    // A subject alone does not make a draft worth keeping: the bundle still counts as empty while
    // the body is.
    EXPECT_TRUE(bundle.isEmpty());
    bundle.teamChatMessage = MeetingDraft{QString(), QStringLiteral(" "), QString()};
    // A body of one space is already content, because the emptiness check doesn't trim.
    EXPECT_FALSE(bundle.isEmpty());
}

// `displayOrder` answers whether its first risk is shown before its second. The checks walk
// through its keys from strongest to weakest: unresolved before resolved, then severity, then
// manual before extracted, then newer before older.
TEST(DerivedMembers, RiskDisplayOrder)
{
    const QDateTime earlier = Dates::fromReferenceSeconds(100);
    const QDateTime later = Dates::fromReferenceSeconds(200);
    // Builds a risk from just the four values the order depends on, which lets each check below
    // vary one key and hold the others equal.
    const auto risk = [&](const char* severity, bool resolved, bool manual, const QDateTime& created) {
        MeetingRisk r;
        r.severityRaw = QString::fromLatin1(severity);
        r.isResolved = resolved;
        r.isManual = manual;
        r.createdAt = created;
        return r;
    };
    // An unresolved low risk precedes a resolved high one, so resolution outweighs severity.
    EXPECT_TRUE(MeetingRisk::displayOrder(risk("low", false, false, earlier), risk("high", true, false, earlier)));
    EXPECT_TRUE(MeetingRisk::displayOrder(risk("high", false, false, earlier), risk("medium", false, false, earlier)));
    // Severity texts that are not recognised rank as medium, "High" with a capital included. The
    // first check alone would also pass if they ranked lowest; the comparison with low rules that
    // out.
    for (const char* medium : {"critical", "High", ""}) {
        SCOPED_TRACE(medium);
        EXPECT_FALSE(MeetingRisk::displayOrder(risk(medium, false, false, earlier), risk("medium", false, false, earlier)));
        EXPECT_TRUE(MeetingRisk::displayOrder(risk(medium, false, false, earlier), risk("low", false, false, earlier)));
    }
    // The manual risk wins although the other one is newer, so the creation time only decides
    // between risks that agree on the manual flag.
    EXPECT_TRUE(MeetingRisk::displayOrder(risk("low", false, true, earlier), risk("low", false, false, later)));
    EXPECT_TRUE(MeetingRisk::displayOrder(risk("low", false, true, later), risk("low", false, true, earlier)));
    // Two equal risks must not precede each other. Sorting with std::sort requires such a strict
    // order, and a comparison that returned true here would make the sort undefined.
    EXPECT_FALSE(MeetingRisk::displayOrder(risk("low", false, true, later), risk("low", false, true, later)));
}

TEST(TextKeys, NoDecisionText)
{
    // Surrounding spaces, case and a closing full stop don't matter, and an empty text counts as
    // no decision too.
    for (const char* yes : {"  None. ", "NONE", "No decisions were made today.", "TBD", ""})
        EXPECT_TRUE(isNoDecisionText(QString::fromUtf8(yes))) << yes;
    // "nonetheless" begins with "none", so a plain prefix test for the short answers would wrongly
    // discard this decision.
    for (const char* no : {"Ship the release on Friday", "nonetheless we agreed"})
        EXPECT_FALSE(isNoDecisionText(QString::fromUtf8(no))) << no;
    // The phrase has 11 characters. Padding with 209 more gives 220, the longest text still taken
    // as no decision; with 210 more it is 221 and counts as a real one.
    const QString phrase = QStringLiteral("no decision");
    EXPECT_TRUE(isNoDecisionText(phrase + QString(220 - phrase.size(), QLatin1Char('x'))));
    EXPECT_FALSE(isNoDecisionText(phrase + QString(221 - phrase.size(), QLatin1Char('x'))));
    // Characters are grapheme clusters: 220 accented letters written with combining marks.
    QString accented;
    // Each round adds one visible letter made of two UTF-16 units. The result has 11 + 209 = 220
    // characters but 11 + 418 = 429 units, so a limit based on `QString::size()` would fail the
    // check below.
    for (int i = 0; i < 209; ++i)
        accented += QStringLiteral("e\u0301");
    EXPECT_TRUE(isNoDecisionText(phrase + accented));
}

TEST(TextKeys, SignaturesAndDecisionKeys)
{
    // Different spellings of one task must give the same signature. Punctuation and emoji vanish,
    // runs of spaces shrink to one and accented letters stay. A line break is removed and not
    // turned into a space, which is why "Bob\nabout" joins into "bobabout". Text without letters
    // or digits gives an empty signature.
    const std::pair<const char*, const char*> signatures[] = {
        {"Send the Q3 report!", "send the q3 report"},
        {"  send   the q3 REPORT", "send the q3 report"},
        {"Follow-up", "followup"},
        {"!!! ...", ""},
        {"🎉🎉", ""},
        {"Call Bob\nabout the budget", "call bobabout the budget"},
        {"Café Überprüfung", "café überprüfung"},
    };
    for (const auto& [text, signature] : signatures)
        EXPECT_EQ(actionItemSignature(QString::fromUtf8(text)), QString::fromUtf8(signature)) << text;
    // The tab is dropped like punctuation, joining a and b, while the real space before c is kept.
    EXPECT_EQ(keepAlphanumericsAndSpaces(u"a\tb, c"), QStringLiteral("ab c"));
    // Unlike the signature above, this key turns a line break into a space, and it keeps
    // punctuation, so "Ship it." and "ship  it" stay different.
    EXPECT_EQ(collapsedLowercaseText(u"  Adopt  the new\nPlan "), QStringLiteral("adopt the new plan"));
    EXPECT_NE(collapsedLowercaseText(u"Ship it."), collapsedLowercaseText(u"ship  it"));
}

TEST(RecordValues, EqualityAndHashCoverEveryField)
{
    Decision first = Decision::make(QStringLiteral("Adopt"), false);
    Decision second = first;
    EXPECT_EQ(first, second);
    EXPECT_EQ(qHash(first), qHash(second));
    // An empty text is a context that is present, while the new decision has none. Equality and
    // hash must both see that difference, so presence has to enter the hash along with the text.
    second.context = QString();
    EXPECT_NE(first, second);
    EXPECT_NE(qHash(first), qHash(second));
}

// Topics and decisions as analysis answers write them ("Budget | discussed in the meeting",
// "Keep the servers | Team") come apart into their fields, when made from an answer and when
// read back from a meeting stored before that.
TEST(AnswerFields, TopicsAndDecisionsComeApart)
{
    struct TopicCase {
        const char* entry;
        const char* title;
        // An optional pointer lets a row say that no summary is expected, which is not the same as
        // an empty one.
        std::optional<const char*> summary;
    };
    // Only the first " | " splits a topic, and both parts are trimmed: "  Budget  |  Q3 numbers |
    // and Q4 " gives the title "Budget" and the summary "Q3 numbers | and Q4". A placeholder such
    // as "none" gives no summary. A bar without spaces around it, as in "CI|CD", belongs to the
    // title.
    const TopicCase topics[] = {
        {"Budget | discussed in the meeting", "Budget", "discussed in the meeting"},
        {"  Budget  |  Q3 numbers | and Q4 ", "Budget", "Q3 numbers | and Q4"},
        {"Budget | none", "Budget", std::nullopt},
        {"Budget |", "Budget |", std::nullopt},  // no " | " with a field after it: kept as it is
        {"CI|CD pipeline", "CI|CD pipeline", std::nullopt},
        {" | only context", " | only context", std::nullopt},
    };
    for (const TopicCase& c : topics) {
        SCOPED_TRACE(c.entry);
        const KeyTopic topic = KeyTopic::fromAnswerEntry(QString::fromUtf8(c.entry));
        // The expected title is trimmed because an entry that can't be split still loses its outer
        // spaces: " | only context" is kept as "| only context".
        EXPECT_EQ(topic.title, Text::trimmed(QString::fromUtf8(c.title)));
        EXPECT_EQ(topic.summary, c.summary ? std::optional<QString>(QString::fromUtf8(*c.summary)) : std::nullopt);
    }

    struct DecisionCase {
        const char* entry;
        const char* description;
        std::optional<const char*> madeBy;
        std::optional<const char*> context;
    };
    // Decisions have up to three parts, so here the second bar starts the context, where a topic
    // would keep it inside the summary. "N/A" stands for nobody and leaves `madeBy` without a
    // value.
    const DecisionCase decisions[] = {
        {"Keep the new servers | Team", "Keep the new servers", "Team", std::nullopt},
        {"Keep the new servers | N/A", "Keep the new servers", std::nullopt, std::nullopt},
        {"Keep the new servers | Dana | after the outage", "Keep the new servers", "Dana", "after the outage"},
        {"Keep the new servers", "Keep the new servers", std::nullopt, std::nullopt},
    };
    for (const DecisionCase& c : decisions) {
        SCOPED_TRACE(c.entry);
        const Decision decision = Decision::fromAnswerEntry(QString::fromUtf8(c.entry));
        EXPECT_EQ(decision.description, QString::fromUtf8(c.description));
        EXPECT_EQ(decision.madeBy, c.madeBy ? std::optional<QString>(QString::fromUtf8(*c.madeBy)) : std::nullopt);
        EXPECT_EQ(decision.context, c.context ? std::optional<QString>(QString::fromUtf8(*c.context)) : std::nullopt);
        // A decision made from an answer is not manual, and that flag is what allows its stored
        // text to be split on reading, as shown below.
        EXPECT_FALSE(decision.isManual);
    }

    // Stored before the answers were split: read in parts. What a person typed, and records
    // that have their parts already, stay as stored.
    const auto topic = decodeJsonObject<KeyTopic>(QStringLiteral(R"({"id":"%1","title":"Budget | discussed in the meeting"})").arg(kId));
    ASSERT_TRUE(topic);
    EXPECT_EQ(topic->title, QStringLiteral("Budget"));
    EXPECT_EQ(topic->summary, QStringLiteral("discussed in the meeting"));
    // A summary that is already present marks the topic as split, so the bar in its title is real
    // text and has to stay.
    const auto withSummary = decodeJsonObject<KeyTopic>(QStringLiteral(R"({"id":"%1","title":"A | B","summary":"C"})").arg(kId));
    ASSERT_TRUE(withSummary);
    EXPECT_EQ(withSummary->title, QStringLiteral("A | B"));
    // %2 stands without quotation marks so that it becomes a JSON boolean. The two decisions below
    // differ only in this flag.
    const QString decision = QStringLiteral(R"({"id":"%1","description":"Keep it | Team","createdAt":1,"isManual":%2})");
    const auto extracted = decodeJsonObject<Decision>(decision.arg(kId, QStringLiteral("false")));
    ASSERT_TRUE(extracted);
    EXPECT_EQ(extracted->description, QStringLiteral("Keep it"));
    EXPECT_EQ(extracted->madeBy, QStringLiteral("Team"));
    const auto typed = decodeJsonObject<Decision>(decision.arg(kId, QStringLiteral("true")));
    ASSERT_TRUE(typed);
    // With `isManual` true the same text stays whole, because a person may have typed the bar.
    EXPECT_EQ(typed->description, QStringLiteral("Keep it | Team"));
    EXPECT_FALSE(typed->madeBy);
}
