// Stored decision lists read straight from their text, against the full decode: for every list
// two give the same answer (none, or the same decisions in the same order). Add a list to the
// table of `DecisionListScan.ReadsAsTheFullDecodeDoes`; each is also tried after a sound
// decision, and in a list of two.
#include "models/DecisionListScan.h"

#include <gtest/gtest.h>

using namespace tanvo;

namespace {

// The letters are in upper case, so that the lower-case row of the table really differs from it.
const QString kId = QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

// A decision object with `members` after its id.
QString decision(const QString& members)
{
    // Both arguments go into one arg() call, which replaces the markers in a single pass; a
    // percent marker inside `members` is therefore not replaced in turn. The comma after the id is
    // fixed, so `members` has to hold at least one member for the object to be well formed.
    return QStringLiteral(R"({"id":"%1",%2})").arg(kId, members);
}

// An element with all required fields and no optional ones. It serves as the good neighbour of the
// element under test.
QString sound()
{
    return decision(QStringLiteral(R"("description":"Ship it","createdAt":10.5,"isManual":false)"));
}

}  // namespace

TEST(DecisionListScan, ReadsAsTheFullDecodeDoes)
{
    // `element` is the text of one array element, not a whole list. No expected result is stored,
    // because the full decode supplies it.
    struct Case {
        const char* name;
        QString element;
    };
    const Case cases[] = {
        {"every field", decision(QStringLiteral(R"("description":"Go","madeBy":"Ana","context":"Budget","createdAt":820000000.125,"isManual":true)"))},
        {"fields in another order", QStringLiteral(R"({"isManual":false,"createdAt":3,"description":"Go","id":"%1"})").arg(kId)},
        {"lower-case uuid", QStringLiteral(R"({"id":"%1","description":"Go","createdAt":1,"isManual":false})").arg(kId.toLower())},
        {"braced uuid", QStringLiteral(R"({"id":"{%1}","description":"Go","createdAt":1,"isManual":false})").arg(kId)},
        {"bad uuid", QStringLiteral(R"({"id":"not-a-uuid","description":"Go","createdAt":1,"isManual":false})")},
        {"null optionals", decision(QStringLiteral(R"("description":"Go","madeBy":null,"context":null,"createdAt":1,"isManual":false)"))},
        {"missing description", decision(QStringLiteral(R"("createdAt":1,"isManual":false)"))},
        {"missing isManual", decision(QStringLiteral(R"("description":"Go","createdAt":1)"))},
        {"missing createdAt", decision(QStringLiteral(R"("description":"Go","isManual":false)"))},
        {"required null", decision(QStringLiteral(R"("description":null,"createdAt":1,"isManual":false)"))},
        {"createdAt as text", decision(QStringLiteral(R"("description":"Go","createdAt":"1","isManual":false)"))},
        {"isManual as number", decision(QStringLiteral(R"("description":"Go","createdAt":1,"isManual":0)"))},
        {"madeBy as number", decision(QStringLiteral(R"("description":"Go","madeBy":7,"createdAt":1,"isManual":false)"))},
        {"wrong-case key", decision(QStringLiteral(R"("Description":"Go","createdAt":1,"isManual":false)"))},
        {"extra members of every kind", decision(QStringLiteral(R"("description":"Go","createdAt":1,"isManual":false,"n":null,"t":true,"x":-2e-3,"o":{"a":[1,{"b":"c"}]},"l":[])"))},
        {"key given twice, last counts", decision(QStringLiteral(R"("description":"Old","description":"New","madeBy":"A","madeBy":null,"createdAt":1,"isManual":false)"))},
        {"null then value", decision(QStringLiteral(R"("description":null,"description":"Go","createdAt":1,"isManual":false)"))},
        {"escapes", decision(QStringLiteral(R"("description":"Say \"yes\" \\ no\/maybe\n\t\r\b\f","context":"\u00e9t\u00C9 \u0000 end","createdAt":1,"isManual":false)"))},
        {"escaped surrogate pair", decision(QStringLiteral(R"("description":"smile \ud83d\ude00","createdAt":1,"isManual":false)"))},
        {"escaped lone surrogate", decision(QStringLiteral(R"("description":"half \ud83d","createdAt":1,"isManual":false)"))},
        {"bad escape", decision(QStringLiteral(R"("description":"\x41","createdAt":1,"isManual":false)"))},
        {"short unicode escape", decision(QStringLiteral(R"("description":"\u12","createdAt":1,"isManual":false)"))},
        {"unicode as it stands", decision(QStringLiteral("\"description\":\"Décidé — 決定 😀 \u200D\uFEFF\uFFFF\",\"madeBy\":\"Zoë\",\"createdAt\":1,\"isManual\":false"))},
        {"lone surrogate as it stands", decision(QStringLiteral("\"description\":\"half ") + QChar(0xD83D) + QStringLiteral("\",\"createdAt\":1,\"isManual\":false"))},
        {"control character as it stands", decision(QStringLiteral("\"description\":\"line\nbreak\",\"createdAt\":1,\"isManual\":false"))},
        {"answer fields split", decision(QStringLiteral(R"("description":"Hire two | Dana | Q3 budget","createdAt":1,"isManual":false)"))},
        {"manual answer fields kept", decision(QStringLiteral(R"("description":"Hire two | Dana","createdAt":1,"isManual":true)"))},
        {"white space everywhere", QStringLiteral(" {\n\t\"id\" : \"%1\" ,\r\n \"description\" :\"Go\" , \"createdAt\": 1 , \"isManual\" : true } ").arg(kId)},
        {"negative and exponent dates", decision(QStringLiteral(R"("description":"Go","createdAt":-1.5E+3,"isManual":false)"))},
        {"integer date", decision(QStringLiteral(R"("description":"Go","createdAt":-0,"isManual":false)"))},
        {"long integer date", decision(QStringLiteral(R"("description":"Go","createdAt":123456789012345678901234567890,"isManual":false)"))},
        {"date too large", decision(QStringLiteral(R"("description":"Go","createdAt":1e400,"isManual":false)"))},
        {"date too small", decision(QStringLiteral(R"("description":"Go","createdAt":1e-400,"isManual":false)"))},
        {"leading zero", decision(QStringLiteral(R"("description":"Go","createdAt":01,"isManual":false)"))},
        {"bare dot", decision(QStringLiteral(R"("description":"Go","createdAt":1.,"isManual":false)"))},
        {"trailing comma", decision(QStringLiteral(R"("description":"Go","createdAt":1,"isManual":false,)"))},
        {"misspelt true", decision(QStringLiteral(R"("description":"Go","createdAt":1,"isManual":tru)"))},
        {"unterminated text", decision(QStringLiteral(R"("description":"Go)"))},
        {"empty object", QStringLiteral("{}")},
        {"not an object", QStringLiteral("1")},
        {"nested list", QStringLiteral("[]")},
    };
    const auto expectSame = [](const QString& list) {
        // The trace carries the full list, so a failure shows which of the three shapes built from
        // a row went wrong.
        SCOPED_TRACE(list.toStdString());
        const auto full = decodeJsonList<Decision>(list);
        const auto scanned = readDecisionList(list);
        // Both readers must agree on whether there is an answer before the values are compared. A
        // mismatch returns from the lambda here, which keeps the dereference of `scanned` below
        // valid; the loop then goes on with the next list.
        ASSERT_EQ(scanned.has_value(), full.has_value());
        if (full) {
            EXPECT_EQ(*scanned, *full);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Alone, the element is both first and last in its list.
        expectSame(u'[' + c.element + u']');
        // After a sound decision, a bad element must not leave the scanner with a partial list
        // where the full decode gives none, and nothing of the previous decision may carry over
        // into a later one that lacks a field.
        expectSame(u'[' + sound() + u',' + c.element + u']');
        // Here the element comes first, with white space around the brackets and the comma, so the
        // scanner has to find the exact end of the element to reach the sound one after it.
        expectSame(QStringLiteral("[ ") + c.element + QStringLiteral(" ,\n") + sound() + QStringLiteral(" ]"));
    }
    // These test the list around the elements: empty with and without spaces, no text at all,
    // other JSON values, a missing closing bracket, one bracket too many, text after the end, and
    // a comma with nothing behind it.
    const QString lists[] = {QStringLiteral("[]"),  QStringLiteral(" [ ] "), QStringLiteral(""),
                             QStringLiteral("{}"),  QStringLiteral("null"),  QStringLiteral("not JSON"),
                             QStringLiteral("[") + sound(), u'[' + sound() + QStringLiteral("]]"),
                             u'[' + sound() + QStringLiteral("] x"), u'[' + sound() + u',' + u']'};
    for (const QString& list : lists)
        expectSame(list);
}

TEST(DecisionListScan, KeepsTheStoredValues)
{
    // The values themselves, where equal answers from both readers could hide a shared fault.
    const auto read = readDecisionList(u'[' + decision(QStringLiteral(R"("description":"Say \"yes\"","madeBy":"Zoë","createdAt":10.5,"isManual":true)")) + u']');
    // The later lines dereference the result and take its first element, so both assertions have
    // to hold before going on.
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 1);
    const Decision& first = read->first();
    // Ids are compared as parsed values, so the letter case of the stored text plays no part.
    EXPECT_EQ(first.id, QUuid::fromString(kId));
    // The escaped quotes of the stored text must arrive as plain quotes, without their
    // backslashes.
    EXPECT_EQ(first.description, QStringLiteral("Say \"yes\""));
    EXPECT_EQ(first.madeBy, QStringLiteral("Zoë"));
    // The key was left out of the text, and that has to read as no value, not as an empty text.
    EXPECT_FALSE(first.context);
    // The stored number counts seconds from the start of 2001 in UTC, so 10.5 is ten and a half
    // seconds past midnight on 1 January. Comparing milliseconds since the epoch checks the
    // instant without depending on the time zone the date is held in.
    EXPECT_EQ(first.createdAt.toMSecsSinceEpoch(), QDateTime(QDate(2001, 1, 1), QTime(0, 0, 10, 500), Qt::UTC).toMSecsSinceEpoch());
    EXPECT_TRUE(first.isManual);
}
