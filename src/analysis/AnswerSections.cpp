/*
 * Builds the header table once and derives the upper-case list from it, so a form added to the
 * table reaches both lists. Title and summary stand only in the derived list. Both are
 * function-local statics, built on the first call and handed out by reference.
 */
#include "analysis/AnswerSections.h"

#include <algorithm>

namespace tanvo::AnswerSections {

const QList<Header>& listHeaders()
{
    static const QList<Header> headers = {
        {Section::topics, QStringLiteral("topics"),
         {QStringLiteral("key topics"), QStringLiteral("key_topics"), QStringLiteral("topics:"), QStringLiteral("topics")}},
        {Section::actions, QStringLiteral("actions"),
         {QStringLiteral("action items"), QStringLiteral("action_items"), QStringLiteral("action item:"), QStringLiteral("tasks:")}},
        {Section::decisions, QStringLiteral("decisions"),
         {QStringLiteral("decisions:"), QStringLiteral("decisions"), QStringLiteral("decision:")}},
        {Section::deadlines, QStringLiteral("deadlines"),
         {QStringLiteral("deadlines:"), QStringLiteral("deadlines"), QStringLiteral("deadline:")}},
        {Section::people, QStringLiteral("people"),
         {QStringLiteral("people:"), QStringLiteral("people"), QStringLiteral("assignees:"), QStringLiteral("participants:"),
          QStringLiteral("attendees:"), QStringLiteral("speakers:")}},
        {Section::sentiment, QStringLiteral("sentiment"), {QStringLiteral("sentiment:"), QStringLiteral("sentiment")}},
        {Section::risks, QStringLiteral("risks"), {QStringLiteral("risks:"), QStringLiteral("risks"), QStringLiteral("risk:")}},
        {Section::keyPoints, QStringLiteral("keypoints"), {QStringLiteral("key points:"), QStringLiteral("key points")}},
    };
    return headers;
}

const QList<UpperCaseHeader>& upperCaseHeaders()
{
    static const QList<UpperCaseHeader> headers = [] {
        QList<UpperCaseHeader> made = {{QStringLiteral("TITLE:"), Section::title}, {QStringLiteral("SUMMARY:"), Section::summary}};
        for (const Header& header : listHeaders()) {
            for (const QString& form : header.forms) {
                // The colon is taken off before one is put back, so forms with and without it
                // meet: "topics:" and "topics" both give "TOPICS:", while "key_topics" gives
                // "KEY_TOPICS:".
                const QString text = (form.endsWith(u':') ? form.chopped(1) : form).toUpper() + u':';
                // The first entry with a given text wins: the second "TOPICS:" is dropped, and a
                // form listed under two sections would stay with the earlier one.
                const bool isKnown = std::any_of(made.begin(), made.end(), [&](const UpperCaseHeader& known) { return known.text == text; });
                if (!isKnown)
                    made.append({text, header.section});
            }
        }
        return made;
    }();
    return headers;
}

}  // namespace tanvo::AnswerSections
