// The list-item clean-up and the person-name test on the lines a model returns. One row per case.
#include "store/PersonNameFilter.h"

#include <gtest/gtest.h>

using namespace tanvo;

// Both tests decode each literal as UTF-8 and compare one function's answer with its row. The
// checks do not abort the loop and a trace carries the input, so one run names each failing row.
// Inner punctuation such as the hyphen, apostrophe or colon survives the clean-up.
TEST(ListItemCleaning, RemovesLeadingMarkersAndEdgePunctuation)
{
    const struct {
        const char* input;
        const char* cleaned;
    } cases[] = {
        {"  - 1. Jane Doe,", "Jane Doe"},
        {"- * • · 1) (2)", ""},
        {"• Anne-Marie O'Neil", "Anne-Marie O'Neil"},
        {"\"Bob\";", "Bob"},
        {"3. Send deck: Maria", "Send deck: Maria"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(cleanListItemText(QString::fromUtf8(c.input)), QString::fromUtf8(c.cleaned));
    }
}

TEST(PersonNameTest, AcceptsNamesAndRejectsEverythingElse)
{
    const struct {
        const char* text;
        // Several rows differ in one trait: "Note Smith" passes but "NOTE Smith" fails, and "e"
        // followed by a combining accent is refused.
        bool accepted;
    } cases[] = {
        {"Jane Doe", true},
        {"Anne-Marie O'Neil", true},
        {"J. Smith", true},
        {"José Álvarez", true},
        {"Dr. Smith", true},
        {"Note Smith", true},
        {"jane doe", false},
        {"J", false},
        {"Smith Jr.", false},
        {"Carole Brindle", false},
        {"Mina Tasker", false},
        {"NOTE Smith", false},
        {"IMPORTANT", false},
        {"Ann Bea Cid Dee Eve", false},
        {"Smith, Jane", false},
        {"Agent 47", false},
        {"ann@example.com", false},
        {"Jane \u2014 PM", false},
        {"Speaker A", false},
        {"Jose\u0301 Alvarez", false},
        {"Who?", false},
        {"Ann \u0663", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isLikelyPersonName(QString::fromUtf8(c.text)), c.accepted);
    }
    // One capital plus 60 small letters: the capital start leaves the length of 61 as the reason
    // for refusal.
    EXPECT_FALSE(isLikelyPersonName(QString(61, u'a').replace(0, 1, u'A')));
}
