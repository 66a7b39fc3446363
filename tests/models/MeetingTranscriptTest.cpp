// Speaker names over the transcript, the generic labels found in it, and the recording fields.
#include "models/Meeting.h"
#include "models/SpeakerNames.h"

#include "platform/Dates.h"

#include <gtest/gtest.h>

using namespace tanvo;

namespace {

std::shared_ptr<Meeting> meetingWith(const QString& transcript, const TextMap& labels = {})
{
    auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Sync"), std::nullopt, std::nullopt,
                                   MeetingStatus::completed, {}, QString(), {});
    meeting->setTranscript(transcript);
    meeting->setSpeakerLabels(labels);
    return meeting;
}

}  // namespace

TEST(SpeakerNames, ReplacesLabelsLiterally)
{
    const TextMap dana{{QStringLiteral("Speaker A"), QStringLiteral("Dana")}};
    const std::pair<const char*, const char*> cases[] = {
        {"**Speaker A:** Hi", "**Dana:** Hi"},
        {"Speaker A: Hi", "Dana: Hi"},
        {"speaker a: Hi", "speaker a: Hi"},
        {"Speaker AB: x", "Speaker AB: x"},
        {"**You:** ask Speaker A: later", "**You:** ask Dana: later"},
    };
    for (const auto& [before, after] : cases)
        EXPECT_EQ(meetingWith(QString::fromUtf8(before), dana)->transcriptWithSpeakerNames(), QString::fromUtf8(after)) << before;

    const auto one = meetingWith(QStringLiteral("Speaker 12: x\nSpeaker 1: y"), {{QStringLiteral("Speaker 1"), QStringLiteral("Lee")}});
    EXPECT_EQ(one->transcriptWithSpeakerNames(), QStringLiteral("Speaker 12: x\nLee: y"));
}

TEST(SpeakerNames, UnchangedWithoutNames)
{
    const QString text = QStringLiteral("**Speaker A:** Hi");
    EXPECT_EQ(meetingWith(text)->transcriptWithSpeakerNames(), text);
    const auto damaged = meetingWith(text);
    damaged->setSpeakerLabelsJSON(QStringLiteral("not json"));
    EXPECT_EQ(damaged->transcriptWithSpeakerNames(), text);
    // A map written by other means may hold an empty name; it names nobody.
    const auto empty = meetingWith(text);
    empty->setSpeakerLabelsJSON(QStringLiteral(R"({"Speaker A":""})"));
    EXPECT_EQ(empty->transcriptWithSpeakerNames(), text);
    EXPECT_TRUE(meetingWith(QString(), {{QStringLiteral("Speaker A"), QStringLiteral("Dana")}})->transcriptWithSpeakerNames().isEmpty());
}

TEST(SpeakerLabels, DetectsGenericLabels)
{
    struct Case {
        const char* transcript;
        QStringList labels;
    };
    const Case cases[] = {
        {"**Speaker B:** a\nSpeaker A : b\nSpeaker B: c", {QStringLiteral("Speaker A"), QStringLiteral("Speaker B")}},
        {"Speaker 1: x\nSpeaker 10: y\nSpeaker 2: z", {QStringLiteral("Speaker 1"), QStringLiteral("Speaker 10"), QStringLiteral("Speaker 2")}},
        {"Speaker ABCD: x", {}},
        {"Speaker 2 said: x", {}},
        {"You: hi\nRemote: hello", {}},
        {"Speaker  3: x", {QStringLiteral("Speaker 3")}},
        {"Speaker   4: x", {QStringLiteral("Speaker  4")}},
        {"Speaker\t3: x", {QStringLiteral("Speaker\t3")}},
        {"Speaker B: x\nSpeaker 9: y", {QStringLiteral("Speaker 9"), QStringLiteral("Speaker B")}},
        {"Speaker\u00A0C: x\nASpeaker D : y\nSpeakerSpeaker E: z", {QStringLiteral("Speaker D"), QStringLiteral("Speaker E"), QStringLiteral("Speaker\u00A0C")}},
        {"Speaker F and then: x", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transcript);
        EXPECT_EQ(meetingWith(QString::fromUtf8(c.transcript))->detectedSpeakerLabels(), c.labels);
    }
}

TEST(Recording, AttachAndClearStampUpdatedAt)
{
    const auto meeting = meetingWith(QString());
    Dates::setNowForTesting(Dates::fromReferenceSeconds(5000));
    meeting->clearAudio();
    EXPECT_EQ(meeting->updatedAt(), Dates::now());
    EXPECT_TRUE(meeting->audioFormat().isEmpty());

    Dates::setNowForTesting(Dates::fromReferenceSeconds(6000));
    meeting->attachAudio(QByteArray("RIFF"), -1.0, QString());
    EXPECT_EQ(meeting->audioData(), QByteArray("RIFF"));
    EXPECT_EQ(meeting->audioDuration(), -1.0);
    EXPECT_EQ(meeting->updatedAt(), Dates::now());
    meeting->attachAudio(QByteArray("new"), 12.5, QStringLiteral("m4a"));
    EXPECT_EQ(meeting->audioData(), QByteArray("new"));
    EXPECT_EQ(meeting->audioFormat(), QStringLiteral("m4a"));

    meeting->clearAudio();
    EXPECT_FALSE(meeting->hasAudio());
    EXPECT_FALSE(meeting->audioDuration());
    Dates::setNowForTesting(std::nullopt);
}

TEST(SpeakerNames, RewritesOnlyWholeLabelsOfTheNamedSpeaker)
{
    struct Case {
        const char* transcript;
        TextMap labels;
        const char* expected;
    };
    const Case cases[] = {
        // A name that reads like another label is not rewritten by that label's entry.
        {"Speaker 1: a\nSpeaker 2: b",
         {{QStringLiteral("Speaker 1"), QStringLiteral("Speaker 2")}, {QStringLiteral("Speaker 2"), QStringLiteral("Ann")}},
         "Speaker 2: a\nAnn: b"},
        // The tail of a longer word is not a label.
        {"MySpeaker 1: x\nSpeaker 1: y", {{QStringLiteral("Speaker 1"), QStringLiteral("Lee")}}, "MySpeaker 1: x\nLee: y"},
        // Labels that are prefixes of one another.
        {"Speaker A: x\nSpeaker AB: y",
         {{QStringLiteral("Speaker A"), QStringLiteral("Ann")}, {QStringLiteral("Speaker AB"), QStringLiteral("Bo")}},
         "Ann: x\nBo: y"},
        // The transcript's own spacing inside a label.
        {"**Speaker  B:** hi", {{QStringLiteral("Speaker B"), QStringLiteral("Bo")}}, "**Bo:** hi"},
        // A label without its colon is a word of the text.
        {"ask Speaker A later", {{QStringLiteral("Speaker A"), QStringLiteral("Ann")}}, "ask Speaker A later"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(meetingWith(QString::fromUtf8(c.transcript), c.labels)->transcriptWithSpeakerNames(), QString::fromUtf8(c.expected))
            << c.transcript;
}

// A renamed speaker reaches the people the analysis named after the label: owners of action
// items, who made a decision, and the attendees handed to prompts.
TEST(SpeakerNames, ReachThePeopleTheAnalysisNamed)
{
    auto meeting = meetingWith(QStringLiteral("**Speaker A:** I'll send it.\n\n**Speaker B:** Thanks."),
                               {{QStringLiteral("Speaker A"), QStringLiteral("Ravi Kumar")}});
    const std::pair<const char*, const char*> people[] = {
        {"Speaker A", "Ravi Kumar"},
        {" Speaker  A ", "Ravi Kumar"},     // trimmed, white space runs alike
        {"speaker a", "speaker a"},         // labels are case-sensitive, as in the transcript
        {"Speaker B", "Speaker B"},         // no name given
        {"Speaker AB", "Speaker AB"},
        {"Dana", "Dana"},
        {"", ""},
    };
    for (const auto& [person, shown] : people)
        EXPECT_EQ(meeting->withSpeakerName(QString::fromUtf8(person)), QString::fromUtf8(shown)) << person;
    EXPECT_EQ(meeting->withSpeakerName(std::optional<QString>()), std::nullopt);

    ActionItem item = ActionItem::make(QStringLiteral("Send the report"), QStringLiteral("Speaker A"));
    meeting->setActionItems({item, ActionItem::make(QStringLiteral("Book a room"), std::nullopt)});
    Decision decision = Decision::make(QStringLiteral("Keep the servers"), false);
    decision.madeBy = QStringLiteral("Speaker A");
    meeting->setDecisions({decision});
    EXPECT_EQ(meeting->actionItemsWithSpeakerNames().first().assignee, QStringLiteral("Ravi Kumar"));
    EXPECT_FALSE(meeting->actionItemsWithSpeakerNames().last().assignee);
    EXPECT_EQ(meeting->decisionsWithSpeakerNames().first().madeBy, QStringLiteral("Ravi Kumar"));
    EXPECT_EQ(meeting->actionItems().first().assignee, QStringLiteral("Speaker A")) << "the stored owner stays the label";

    meeting->setParticipantsString(QStringLiteral("Dana Lee, ,ravi kumar"));
    EXPECT_EQ(meeting->attendeesWithNamedSpeakers(), (QStringList{QStringLiteral("Dana Lee"), QStringLiteral("ravi kumar")}));
    meeting->setParticipantsString(QStringLiteral("Dana Lee"));
    EXPECT_EQ(meeting->attendeesWithNamedSpeakers(), (QStringList{QStringLiteral("Dana Lee"), QStringLiteral("Ravi Kumar")}));
}

// Records that carry a meeting's people away from it (commitments) read them through the names
// of their own meeting only: another meeting's "Speaker A" is someone else, a meeting read again
// with its names cleared shows the labels again, and stored maps that hold nothing are skipped.
TEST(SpeakerNames, ByMeetingReachRecordsOfThatMeetingOnly)
{
    const QUuid named = QUuid::createUuid();
    const QUuid other = QUuid::createUuid();
    SpeakerNames names = SpeakerNames::fromStoredValues({
        {named, QStringLiteral(R"({"Speaker A":"Ravi Kumar","Speaker B":"Dana"})")},
        {other, QStringLiteral("{}")},
        {QUuid::createUuid(), QStringLiteral("not a map")},
        {QUuid::createUuid(), QString()},
    });
    ASSERT_FALSE(names.isEmpty());
    const struct {
        const char* name;
        std::optional<QUuid> meeting;
        const char* person;
        const char* shown;
    } cases[] = {
        {"named label", named, "Speaker A", "Ravi Kumar"},
        {"white space runs alike", named, " Speaker  B", "Dana"},
        {"unnamed label", named, "Speaker C", "Speaker C"},
        {"a person, not a label", named, "Ana", "Ana"},
        {"another meeting's label", other, "Speaker A", "Speaker A"},
        {"no meeting", std::nullopt, "Speaker A", "Speaker A"},
        {"empty", named, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(names.person(c.meeting, QString::fromUtf8(c.person)), QString::fromUtf8(c.shown));
    }
    // A receipt quoting the transcript reads as the transcript does.
    EXPECT_EQ(names.quote(named, QStringLiteral("Speaker A: I'll send it. Speaker B: Thanks.")),
              QStringLiteral("Ravi Kumar: I'll send it. Dana: Thanks."));
    EXPECT_EQ(names.quote(other, QStringLiteral("Speaker A: I'll send it.")), QStringLiteral("Speaker A: I'll send it."));

    // Parts read one after another merge; a later reading of a meeting wins, and cleared names
    // drop the meeting.
    SpeakerNames later;
    later.add(other, TextMap{{QStringLiteral("Speaker A"), QStringLiteral("Zoë")}});
    names.merge(std::move(later));
    EXPECT_EQ(names.person(other, QStringLiteral("Speaker A")), QStringLiteral("Zoë"));
    EXPECT_EQ(names.person(named, QStringLiteral("Speaker A")), QStringLiteral("Ravi Kumar"));
    names.add(named, QStringLiteral("{}"));
    EXPECT_EQ(names.person(named, QStringLiteral("Speaker A")), QStringLiteral("Speaker A"));
}
