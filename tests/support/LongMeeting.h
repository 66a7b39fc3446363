/*
 * Builds the talk in one loop driven by two values: a turn counter that picks the speaker and the
 * sentences, and a clock that times them. Each pass adds the same turn twice, as a labelled
 * paragraph and as a timed segment, so both forms keep the same order. Only the segments' ids are
 * random and differ from call to call.
 */
#pragma once

// A transcript of a meeting of real length: "**Label:** …" turns of a few sentences each, with
// the times of a normal pace of talk (about fourteen characters a second), as the offline
// transcription stores them. The same minutes and speakers always give the same text, so a test
// can tell what each chunk of the analysis was given.

#include "models/MeetingValueRecords.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

namespace tanvo::test {

struct LongMeeting {
    QString transcript;
    QList<TranscriptSegment> segments;
    // The clock after the last turn, so 0.6 s past the last segment's end.
    double seconds = 0;
};

// `speakers` must not be empty when `minutes` is above 0: its size is a divisor. With 0 minutes
// the result stays empty.
inline LongMeeting longMeeting(int minutes, const QStringList& speakers = {QStringLiteral("You"), QStringLiteral("Speaker A"),
                                                                          QStringLiteral("Speaker B")})
{
    static const QStringList sentences = {
        QStringLiteral("Let's start with the status of the migration."),
        QStringLiteral("The new servers have been running since Saturday without any downtime."),
        QStringLiteral("We still need the sign-off from the security team before we switch the old ones off."),
        QStringLiteral("I can send the updated rollout plan to everyone by Thursday."),
        QStringLiteral("The budget for the second quarter is about fifteen percent over the estimate."),
        QStringLiteral("Most of that comes from the extra licences we bought in January."),
        QStringLiteral("Could we move the customer workshop to the week after the release?"),
        QStringLiteral("That works for me as long as the training material is ready."),
        QStringLiteral("Priya will check with the vendor whether the discount still applies."),
        QStringLiteral("The risk is that the data export takes longer than the weekend window."),
        QStringLiteral("We agreed to keep the old reporting dashboard until the end of March."),
        QStringLiteral("Dana, can you own the follow-up with the finance team?"),
        QStringLiteral("Yes, I will book a meeting with them for next Tuesday."),
        QStringLiteral("The support tickets went down by a third since the last release."),
        QStringLiteral("Let's make sure the release notes mention the new export format."),
        QStringLiteral("I'm worried about the hiring timeline for the two backend roles."),
        QStringLiteral("Ravi promised to share the interview feedback by Friday."),
        QStringLiteral("We decided to run the pilot with three customers instead of five."),
        QStringLiteral("The contract renewal is due on the fifteenth of next month."),
        QStringLiteral("Does anyone have concerns about the new on-call rotation?"),
    };
    LongMeeting meeting;
    const double length = minutes * 60.0;
    double time = 0;
    int turn = 0;
    // Checked before a turn, which is then never cut short, so the meeting can run past `length`.
    while (time < length) {
        const QString& speaker = speakers[turn % speakers.size()];
        QStringList said;
        // Turns have 1, 2, 3, 1, … sentences; turn 2 takes those at 10, 13 and 16. The starting
        // sentence repeats every 4 turns, so the words recur every 12: a turn's text does not
        // identify its place.
        for (int i = 0; i < 1 + (turn * 7) % 3; ++i)
            said.append(sentences[(turn * 5 + i * 3) % sentences.size()]);
        const QString text = said.join(u' ');
        // The opening sentence has 45 characters: it lasts 3.21 s, and turn 1 starts at 3.81.
        const double duration = double(text.size()) / 14.0;
        if (!meeting.transcript.isEmpty())
            meeting.transcript += QStringLiteral("\n\n");
        meeting.transcript += QStringLiteral("**") + speaker + QStringLiteral(":** ") + text;
        // The segment's text goes without the bold label, which would otherwise count as speech.
        meeting.segments.append(TranscriptSegment{QUuid::createUuid(), time, time + duration, speaker, text});
        time += duration + 0.6;
        ++turn;
    }
    meeting.seconds = time;
    return meeting;
}

}  // namespace tanvo::test
