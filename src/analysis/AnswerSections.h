#pragma once

// The sections of an analysis answer in sectioned text ("TITLE:", "KEY_TOPICS:", "- " items)
// and the headers that open each: one table for both readers of such answers, the single
// request's (`MeetingService::parseTextResponse`) and the chunked workflow's
// (`MeetingTranscriptWorkflow::parseExtractionResponse`). A model asked for one layout often
// answers in the other's ("KEY_TOPICS:" to the workflow, "KEY POINTS:" to the single request):
// a header either reader knows, the other knows too, so no list falls into the section before
// it.

#include <QList>
#include <QString>
#include <QStringList>

namespace tanvo::AnswerSections {

enum class Section { title, summary, topics, actions, decisions, deadlines, people, sentiment, risks, keyPoints };

struct Header {
    Section section;
    // The workflow's name of the section ("topics", "keypoints"...), as its parse reports the
    // sections it met.
    QString key;
    // The lower-case forms the workflow's reader matches against a line cleaned of mark-up (a
    // form ending in ":" needs that colon), in the order they are tried.
    QStringList forms;
};

// Every section but the title and summary (which both readers match by their own rules), in
// the order the workflow's reader tries them.
const QList<Header>& listHeaders();

// The headers as the single request's reader matches them: upper case, ending in a colon, each
// once ("TITLE:", "SUMMARY:", "KEY TOPICS:", "KEY_TOPICS:", "TOPICS:", ...), title and summary
// first.
struct UpperCaseHeader {
    QString text;
    Section section;
};
const QList<UpperCaseHeader>& upperCaseHeaders();

}  // namespace tanvo::AnswerSections
