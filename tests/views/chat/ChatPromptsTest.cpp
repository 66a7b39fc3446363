// The system prompts of the Chat page, the meeting sheet and the project sheet, compared byte for
// byte with golden texts under tests/fixtures/chat/ (each built from one fixture of records at a
// fixed "now", in UTC and the en_US locale), and the limits and leave-outs around them.
// A new golden case: build its records here, write the expected text into a file beside the
// others, and compare with `expectGolden`.
#include "models/Client.h"
#include "models/Meeting.h"
#include "models/MosswickNote.h"
#include "models/Project.h"
#include "views/chat/ChatPrompts.h"
#include "views/chat/ProjectChatContext.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace tanvo;

namespace {

// The prompts contain dates, so the tests pass in this fixed time rather than the clock's. It lies
// a week after `monday`, 2 March 2026, from which the records' dates are counted.
const QDateTime now(QDate(2026, 3, 9), QTime(15, 30), Qt::UTC);
const QDateTime monday(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);

// Reads an expected text from the source tree, which the environment variable must name. A file
// that cannot be opened is reported here and gives an empty text; the check is an EXPECT because
// ASSERT macros cannot be used in a function that returns a value.
QString golden(const char* name)
{
    QFile file(qEnvironmentVariable("TANVO_SOURCE_DIR") + QStringLiteral("/tests/fixtures/chat/") + QString::fromUtf8(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    QString text = QString::fromUtf8(file.readAll());
    // The files end with one line feed that the prompts have not.
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

// Compares the whole text first and goes through the lines only to report where the two part. The
// built text is saved in full, because the message shows a single line of it.
void expectGolden(const QString& prompt, const char* name)
{
    const QString expected = golden(name);
    if (prompt != expected) {
        // The text built, beside the build's other outputs, to compare or take over.
        const QString folder = qEnvironmentVariable("TANVO_BINARY_DIR") + QStringLiteral("/golden");
        QDir().mkpath(folder);
        // The line feed added on writing is the one `golden` takes off on reading, so this file
        // can replace the fixture as it is. If it cannot be written, the comparison below still
        // runs.
        QFile out(folder + u'/' + QString::fromUtf8(name));
        if (out.open(QIODevice::WriteOnly))
            out.write(prompt.toUtf8() + '\n');
        const QStringList got = prompt.split(u'\n');
        const QStringList want = expected.split(u'\n');
        for (qsizetype i = 0; i < std::max(got.size(), want.size()); ++i) {
            if (got.value(i) != want.value(i)) {
                ADD_FAILURE() << name << " differs at line " << i + 1 << ":\n  got:  " << got.value(i).toStdString()
                              << "\n  want: " << want.value(i).toStdString();
                // Stops at the first difference: one inserted line shifts all that follow, and
                // reporting those too would bury the cause.
                return;
            }
        }
    }
}

// An absent assignee and an empty one are different inputs, and the tests use both: std::nullopt
// for nobody named, QString() for a name left blank.
ActionItem item(const QString& description, std::optional<QString> assignee, std::optional<QDateTime> due, bool completed = false)
{
    ActionItem result = ActionItem::make(description, std::move(assignee));
    result.dueDate = due;
    result.isCompleted = completed;
    return result;
}

// Sets the created and updated times to the start, so that neither depends on when the test runs.
// The meeting sheet's fingerprint relies on this, as it contains a time in seconds.
std::shared_ptr<Meeting> meeting(const QString& title, const QDateTime& start, std::optional<QDateTime> end = std::nullopt)
{
    auto record = Meeting::create(QUuid::createUuid(), title, start, end, MeetingStatus::completed, {}, QString(), {});
    record->setCreatedAt(start);
    record->setUpdatedAt(start);
    return record;
}

}  // namespace

TEST(ChatPrompts, TheChatPagePromptWithSourcesMeetingsNotesAndAClientScope)
{
    auto client = std::make_shared<Client>();
    client->setName(QStringLiteral("Acme"));

    // The texts in these records have blank edges on purpose, and one of the two action items here
    // is already completed, so the golden text fixes how both are treated.
    auto older = meeting(QStringLiteral("Kick-off"), monday.addDays(-7));
    older->setClientId(client->id());
    older->setClientName(QStringLiteral("Acme"));
    older->setTranscript(QStringLiteral("  We met the team.\n"));
    older->setActionItems({item(QStringLiteral("Send the contract"), QStringLiteral("Dana"), std::nullopt),
                           item(QStringLiteral("Old task"), std::nullopt, std::nullopt, true)});
    auto newer = meeting(QStringLiteral("Weekly sync"), monday);
    newer->setClientId(client->id());
    newer->setClientName(QStringLiteral("Acme"));
    newer->setIsFavorite(true);
    newer->setSummary(QStringLiteral("\nWe agreed to ship on Friday.\n"));
    // The items are out of due order, Friday 6 March before Wednesday 4 March, and the first has a
    // blank assignee.
    newer->setActionItems({item(QStringLiteral("Write release notes"), QString(), monday.addDays(4)),
                           item(QStringLiteral("Book the demo room"), QStringLiteral("Lee"), monday.addDays(2))});
    // Has no client id, which makes it the one meeting here outside the client scope.
    auto elsewhere = meeting(QStringLiteral("Other client"), monday.addDays(1));

    // An empty title and padded content: the golden text fixes what stands in for the title and
    // how the content is trimmed.
    auto note = std::make_shared<MosswickNote>();
    note->setTitle(QString());
    note->setContent(QStringLiteral("  Budget is fixed.  "));
    note->setClientId(client->id());
    note->setClientName(QStringLiteral("Acme"));
    note->setUpdatedAt(monday.addDays(1));

    ChatPrompts::ChatPageInput input;
    // The lists go by position: meetings, notes, clients, and a fourth left empty here. The
    // meetings are given newest first.
    input.records = {{elsewhere, newer, older}, {note}, {client}, {}};
    input.scope = ChatScope::of(ChatScope::Kind::client, client->id());
    input.now = now;
    // The excerpt is 701 characters long, so the golden text also fixes how a long one is written
    // out.
    input.sources = {{QUuid::createUuid(), 1, newer->id(), QStringLiteral("Weekly sync"), monday, QString(701, u'x')}};
    expectGolden(ChatPrompts::chatPageSystemPrompt(input).value_or(QString()), "chat-page-client-scope.txt");

    // The same input is used again, so sources, scope and records must all be emptied for the
    // persona to be the only content left.
    input.persona = PersonaPromptText{QStringLiteral("Coach"), QStringLiteral("Be brief.\n")};
    input.sources.clear();
    input.scope = ChatScope();
    input.records = {};
    expectGolden(ChatPrompts::chatPageSystemPrompt(input).value_or(QString()), "chat-page-persona-only.txt");

    // Nothing to say: no prompt at all.
    input.persona.reset();
    // `now` is still set at this point, so the date alone is not enough to produce a prompt.
    EXPECT_FALSE(ChatPrompts::chatPageSystemPrompt(input));
}

TEST(ChatPrompts, ASeriesScopeCountsItsOccurrencesAndADeletedScopeIsLeftOut)
{
    // The shared calendar event id is what makes these two one series. The scope names only the
    // first meeting, yet the prompt has to count 2 occurrences.
    auto first = meeting(QStringLiteral("Standup"), monday);
    auto second = meeting(QStringLiteral("Standup"), monday.addDays(1));
    first->setCalendarEventId(QStringLiteral("series-1"));
    second->setCalendarEventId(QStringLiteral("series-1"));
    ChatPrompts::ChatPageInput input;
    input.records = {{second, first}, {}, {}, {}};
    input.now = now;
    input.scope = ChatScope::of(ChatScope::Kind::meeting, first->id());
    const QString prompt = ChatPrompts::chatPageSystemPrompt(input).value_or(QString());
    EXPECT_TRUE(prompt.contains(QStringLiteral("single meeting or series: **Standup**. This includes the entire recurring series (2 "
                                               "occurrences). Only answer")));

    // A new id matches no record, just as the id of a deleted meeting would. The scope section
    // goes, but the meetings do not come back unfiltered: the recent list is missing too. The date
    // line proves that a prompt was built at all, since an absent one would pass both negative
    // checks.
    input.scope = ChatScope::of(ChatScope::Kind::meeting, QUuid::createUuid());
    const QString deleted = ChatPrompts::chatPageSystemPrompt(input).value_or(QString());
    EXPECT_FALSE(deleted.contains(QStringLiteral("## Scope")));
    EXPECT_FALSE(deleted.contains(QStringLiteral("## Recent meetings")));
    EXPECT_TRUE(deleted.contains(QStringLiteral("Today is ")));
}

TEST(ChatPrompts, SummariesAndTranscriptsAreCutAtTheirLimits)
{
    struct Case {
        const char* name;
        QString summary;
        QString transcript;
        QString expectedLine;
    };
    // Summaries are cut after 800 characters and transcripts after 600, and the ellipsis comes on
    // top of the limit: 801 letters become 800 and "…". A summary of blanks counts as none. The
    // emoji with its skin tone is four UTF-16 units but one visible character; it starts right
    // after the 600th letter, so the cut must drop it whole and leave no half of it behind.
    const Case cases[] = {
        {"summary of 800 stays whole", QString(800, u's'), QString(), QStringLiteral("   Summary: ") + QString(800, u's')},
        {"summary of 801 is cut", QString(801, u's'), QString(), QStringLiteral("   Summary: ") + QString(800, u's') + QStringLiteral("…")},
        {"blank summary falls back to the transcript", QStringLiteral(" \n "), QString(601, u't'),
         QStringLiteral("   Transcript excerpt: ") + QString(600, u't') + QStringLiteral("…")},
        {"emoji count as one character each", QString(), QString(600, u'a') + QStringLiteral("👍🏽"),
         QStringLiteral("   Transcript excerpt: ") + QString(600, u'a') + QStringLiteral("…")},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        auto record = meeting(QStringLiteral("M"), monday);
        record->setSummary(row.summary);
        record->setTranscript(row.transcript);
        ChatPrompts::ChatPageInput input;
        input.records = {{record}, {}, {}, {}};
        input.now = now;
        // Whole lines are compared, indent included. A plain search in the prompt would accept a
        // summary that was not cut, because 801 letters contain the expected 800.
        const QStringList lines = ChatPrompts::chatPageSystemPrompt(input).value_or(QString()).split(u'\n');
        EXPECT_TRUE(lines.contains(row.expectedLine));
    }
}

TEST(ChatPrompts, OpenItemsAcrossMeetingsListTheThirtyEarliestDueFirst)
{
    // The undated items go in first and the dated ones in falling order of due date, so neither
    // group is already where it belongs. "dated 0" is due 40 days after `monday` and "dated 19" 21
    // days after, which puts 19 first and 0 last among the dated. The 20 dated items leave 10 of
    // the 30 places, taken by undated 0 to 9 in their original order; undated 10 to 19 are
    // dropped.
    QList<ActionItem> items;
    for (int i = 0; i < 20; ++i)
        items.append(item(QStringLiteral("undated %1").arg(i), std::nullopt, std::nullopt));
    for (int i = 0; i < 20; ++i)
        items.append(item(QStringLiteral("dated %1").arg(i), std::nullopt, monday.addDays(40 - i)));
    // The empty title makes the item lines name their meeting as “Untitled meeting”.
    auto record = meeting(QString(), monday);
    record->setActionItems(items);
    ChatPrompts::ChatPageInput input;
    input.records = {{record}, {}, {}, {}};
    input.now = now;
    const QString prompt = ChatPrompts::chatPageSystemPrompt(input).value_or(QString());
    // Takes everything after the heading, so the count of 30 also requires that this section ends
    // the prompt, without a closing line feed. It is asserted because the checks below read fixed
    // positions.
    const QStringList section = prompt.section(QStringLiteral("## Open action items (across all meetings)\n"), 1).split(u'\n');
    ASSERT_EQ(section.size(), 30);
    EXPECT_TRUE(section.first().startsWith(QStringLiteral("- dated 19 — due ")));
    EXPECT_TRUE(section.at(19).startsWith(QStringLiteral("- dated 0 — due ")));
    EXPECT_EQ(section.at(20), QStringLiteral("- undated 0 — from “Untitled meeting”"));
    EXPECT_EQ(section.last(), QStringLiteral("- undated 9 — from “Untitled meeting”"));
}

TEST(ChatPrompts, TheMeetingSheetPromptAndItsFingerprint)
{
    auto record = meeting(QStringLiteral("Design review"), monday, monday.addSecs(45 * 60));
    record->setClientName(QStringLiteral("Acme"));
    record->setLocation(QStringLiteral("Room 4"));
    record->setParticipantsString(QStringLiteral("Dana, Lee"));
    record->setSummary(QStringLiteral("  We chose the blue theme.\n"));
    // One topic with a summary and one without, then a decision with a maker and one with a
    // context, so the golden text covers the optional parts both present and absent.
    KeyTopic withSummary = KeyTopic::make(QStringLiteral("Theme"));
    withSummary.summary = QStringLiteral("Blue wins");
    record->setKeyTopics({withSummary, KeyTopic::make(QStringLiteral("Budget"))});
    Decision byDana = Decision::make(QStringLiteral("Ship the blue theme"), false);
    byDana.madeBy = QStringLiteral("Dana");
    Decision withContext = Decision::make(QStringLiteral("Hire a designer"), false);
    withContext.context = QStringLiteral("The team is short");
    record->setDecisions({byDana, withContext});
    // The three items differ in priority, and only this one is completed. The last has a blank
    // assignee where the second has none.
    ActionItem done = item(QStringLiteral("Draft the mock-ups"), QStringLiteral("Lee"), monday.addDays(3), true);
    done.priorityRaw = QStringLiteral("high");
    ActionItem normal = item(QStringLiteral("Review fonts"), std::nullopt, std::nullopt);
    normal.priorityRaw = QStringLiteral("normal");
    ActionItem low = item(QStringLiteral("Tidy the wiki"), QString(), std::nullopt);
    low.priorityRaw = QStringLiteral("low");
    record->setActionItems({done, normal, low});
    record->setNotes(QStringLiteral("\nBring samples.\n"));
    record->setTranscript(QStringLiteral("Dana: Blue it is.\nLee: Agreed."));

    expectGolden(ChatPrompts::meetingSystemPrompt(*record, std::nullopt, now), "meeting-sheet.txt");
    // Empty persona instructions still take up their place: four line feeds stand between the
    // persona line and the operating context.
    const QString withPersona = ChatPrompts::meetingSystemPrompt(*record, PersonaPromptText{QStringLiteral("Coach"), QString()}, now);
    EXPECT_TRUE(withPersona.startsWith(QStringLiteral("You are answering as the \"Coach\" persona.\n\n\n\nOperating context: You are inside "
                                                      "Tanvo, focused on ONE specific meeting")));

    // A bare meeting: the context sentence and its facts only; a long transcript keeps its end.
    auto bare = meeting(QString(), monday);
    // A single blank line in the whole prompt means two blocks and no headed sections for the
    // absent summary, notes or transcript.
    EXPECT_EQ(ChatPrompts::meetingSystemPrompt(*bare, std::nullopt, now).count(QStringLiteral("\n\n")), 1);
    bare->setTranscript(QString(16000, u'a'));
    EXPECT_TRUE(ChatPrompts::meetingSystemPrompt(*bare, std::nullopt, now).endsWith(QStringLiteral("## Transcript\n\n```\n") + QString(16000, u'a') + QStringLiteral("\n```")));
    // One character over the limit. The leading "b" is the one that must go, because a transcript
    // here loses its beginning, unlike the excerpts on the Chat page, which lose their end. The
    // heading then gives both lengths, 16000 and 16001.
    bare->setTranscript(QStringLiteral("b") + QString(16000, u'a'));
    EXPECT_TRUE(ChatPrompts::meetingSystemPrompt(*bare, std::nullopt, now)
                    .endsWith(QStringLiteral("## Transcript (last 16000 chars of 16001 total — earlier portion summarised in the Summary "
                                             "section)\n\n```\n")
                              + QString(16000, u'a') + QStringLiteral("\n```")));

    const QUuid persona = QUuid::createUuid();
    const QStringList fields = ChatPrompts::meetingContextFingerprint(*record, std::nullopt).split(u'|');
    ASSERT_EQ(fields.size(), 10);
    // The first three numbers are the lengths of transcript, summary and notes as stored, not
    // trimmed: the summary has 24 visible characters plus two spaces and a line feed, which gives
    // 27. The 3 is the number of action items. Changing any of these texts in the record above
    // means changing its length here.
    EXPECT_EQ(fields.mid(1, 7), (QStringList{"30", "27", "16", "3", "2", "2", "2"}));
    // This is `monday`, 2 March 2026 at 10:00 UTC, in seconds since 1970, written with one
    // decimal.
    EXPECT_EQ(fields.at(8), QStringLiteral("1772445600.0"));
    EXPECT_EQ(fields.last(), QStringLiteral("default"));
    // The persona is part of the fingerprint, so changing it counts as a change of context even
    // when the meeting stays the same.
    EXPECT_NE(ChatPrompts::meetingContextFingerprint(*record, persona), ChatPrompts::meetingContextFingerprint(*record, std::nullopt));
}

TEST(ChatPrompts, TheProjectSheetPrompt)
{
    auto client = std::make_shared<Client>();
    client->setName(QStringLiteral("Acme"));
    auto project = std::make_shared<Project>();
    project->setName(QStringLiteral("Launch"));
    project->setClientName(QStringLiteral("Acme"));
    project->setClientId(client->id());
    project->setProjectDescription(QStringLiteral("Ship the new site."));
    // Three risks for three kinds of status: the default, which is left unset here, a known one,
    // and a text that is no known status.
    ProjectRisk open;
    open.title = QStringLiteral("Vendor delay");
    open.createdAt = monday;
    ProjectRisk closed;
    closed.title = QStringLiteral("Budget");
    closed.statusRaw = QStringLiteral("closed");
    closed.createdAt = monday;
    ProjectRisk odd;
    odd.title = QStringLiteral("Unknown");
    odd.statusRaw = QStringLiteral("pondering");
    odd.createdAt = monday;
    project->setRisks({open, closed, odd});
    ProjectMilestone beta;
    beta.title = QStringLiteral("Beta");
    // Due on 16 March, a week after `now`, so the milestone is still ahead when the prompt is
    // built.
    beta.dueDate = monday.addDays(14);
    project->setMilestones({beta});
    // Both times are set by hand, 31 January and 2 March, to keep the day of the run out of the
    // golden text.
    project->setCreatedAt(monday.addDays(-30));
    project->setUpdatedAt(monday);

    auto linked = meeting(QStringLiteral("Weekly sync"), monday);
    linked->setProjectId(project->id());
    linked->setSummary(QStringLiteral("We agreed to ship on Friday."));
    linked->setActionItems({item(QStringLiteral("Write release notes"), QStringLiteral("Dana"), monday.addDays(4))});

    // The unrelated meeting has the same date as the linked one and no project id, so only the id
    // can tell them apart.
    ProjectChatContext context(project, {{linked, meeting(QStringLiteral("Unrelated"), monday)}, {}, {client}, {}});
    expectGolden(context.systemPrompt(std::nullopt, now), "project-sheet.txt");

    // With nothing linked: every count 0 and the reminder last.
    auto empty = std::make_shared<Project>();
    // This project has no name, client or dates of its own, so the checks below pick sentences
    // that contain no date instead of comparing a whole golden text.
    ProjectChatContext bare(empty, {});
    const QString prompt = bare.systemPrompt(std::nullopt, now);
    EXPECT_TRUE(prompt.startsWith(QStringLiteral("You are Tanvo's project assistant. You are operating in **PROJECT-SCOPED MODE** for ONE "
                                                 "specific project: **Untitled project**.")));
    EXPECT_TRUE(prompt.contains(QStringLiteral("- Risks logged: **0** (of which 0 open)")));
    // Without a client the sentence about the delivery is left out, rather than written with a gap
    // where the name would be.
    EXPECT_FALSE(prompt.contains(QStringLiteral("delivered for client")));
    EXPECT_TRUE(prompt.endsWith(QStringLiteral("- When in doubt, say \"I don't have that information for this project\" instead of guessing.")));
}
