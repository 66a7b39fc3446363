/*
 * Builds the two system prompts as lists of Markdown sections, skipping those without content and
 * joining the rest with blank lines. The Chat page prompt first narrows the records through
 * ChatScopeContext, and the resulting meetings and notes feed the later sections. The meeting
 * prompt reads one Meeting directly and carries far more of it. The fingerprint is computed apart
 * from the prompt text, from sizes, the update time and identifiers, so a new input to the meeting
 * prompt has to be considered there too.
 */
#include "views/chat/ChatPrompts.h"

#include "integrations/ExportSupport.h"
#include "models/Client.h"
#include "models/Meeting.h"
#include "models/MosswickNote.h"
#include "models/Project.h"
#include "platform/Ids.h"
#include "platform/Text.h"

#include <QLocale>
#include <QStringList>

namespace tanvo::ChatPrompts {

namespace {

QString dateTime(const QDateTime& time)
{
    return ExportSupport::mediumDateShortTime(time);
}

QString dateOnly(const QDateTime& time)
{
    return ExportSupport::mediumDate(time);
}

QString meetingTitle(const QString& title)
{
    return title.isEmpty() ? QStringLiteral("Untitled meeting") : title;
}

// "- description — due <date> — @assignee", each piece only when it is there.
QString openItemLine(const ActionItem& item)
{
    // The description is the one piece that is there in any case, so an item with neither date nor
    // assignee becomes just "- description", with no dangling dash.
    QStringList pieces{item.description};
    if (item.dueDate)
        pieces.append(QStringLiteral("due ") + dateOnly(*item.dueDate));
    if (item.assignee && !item.assignee->isEmpty())
        pieces.append(u'@' + *item.assignee);
    return QStringLiteral("- ") + pieces.join(QStringLiteral(" — "));
}

// Tells the model in words about the restriction that the scoped lists already apply. The name is
// looked up in the full records; when the scoped record is not among them, there is no Scope
// section, but the lists stay narrowed all the same.
std::optional<QString> scopeInstructions(const ChatPageInput& input, qsizetype scopedMeetingCount)
{
    const ChatScope& scope = input.scope;
    if (scope.isNone())
        return std::nullopt;
    const QString heading = QStringLiteral("## Scope\n");
    // Dereferencing the kind relies on the isNone() check above having returned for a scope
    // without one.
    switch (*scope.kind) {
    case ChatScope::Kind::client:
        for (const auto& client : input.records.clients) {
            if (client->id() == scope.id)
                return heading + QStringLiteral("The user has restricted this conversation to a single client: **") + client->displayName()
                       + QStringLiteral("**. Only answer about meetings, linked notes, action items and decisions that involve this "
                                        "client. If the answer requires content outside this scope, say so plainly instead of guessing.");
        }
        return std::nullopt;
    case ChatScope::Kind::project:
        for (const auto& project : input.records.projects) {
            if (project->id() == scope.id)
                return heading + QStringLiteral("The user has restricted this conversation to a single project: **")
                       + (project->name().isEmpty() ? QStringLiteral("Untitled project") : project->name())
                       + QStringLiteral("**. Only answer about meetings, linked notes, action items and decisions tied to this "
                                        "project. If the answer requires content outside this scope, say so plainly instead of guessing.");
        }
        return std::nullopt;
    case ChatScope::Kind::meeting:
        for (const auto& meeting : input.records.meetings) {
            if (meeting->id() != scope.id)
                continue;
            QString text = heading + QStringLiteral("The user has restricted this conversation to a single meeting or series: **")
                           + meetingTitle(meeting->title()) + QStringLiteral("**.");
            // The count is the size of the matched series, the chosen meeting included. With 1 the
            // sentence is left out, with 4 it reads "(4 occurrences)". It can be 0 for the inbox
            // meeting, which scopedMeetings drops but this lookup finds.
            if (scopedMeetingCount >= 2)
                text += QStringLiteral(" This includes the entire recurring series (") + QString::number(scopedMeetingCount)
                        + QStringLiteral(" occurrences).");
            return text + QStringLiteral(" Only answer about content from this scope. If the answer requires other meetings, say so "
                                         "plainly instead of guessing.");
        }
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

QString personaPreface(const PersonaPromptText& persona)
{
    return QStringLiteral("You are answering as the \"") + persona.name + QStringLiteral("\" persona.\n\n") + persona.systemPrompt;
}

QString truncated(const QString& text, qsizetype limit)
{
    // Length is counted in grapheme clusters, not UTF-16 units, so a cut does not split an emoji
    // or a combined letter. The mark comes on top of the limit: with a limit of 700, a text of 701
    // characters becomes 700 plus "…".
    if (Text::graphemeCount(text) <= limit)
        return text;
    return Text::graphemePrefix(text, limit) + QStringLiteral("…");
}

QString shortestDoubleText(double value)
{
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    // Whole numbers come out of the shortest format without a point, so 1775034000 gets ".0" while
    // 0.4 stays as it is. The tests for 'n' and 'i' keep "nan" and "inf" from becoming "nan.0" and
    // "inf.0".
    if (!text.contains(u'.') && !text.contains(u'n') && !text.contains(u'i'))
        text += QStringLiteral(".0");
    return text;
}

std::optional<QString> chatPageSystemPrompt(const ChatPageInput& input)
{
    // Both lists are taken once and used for the early return, the scope text and the sections
    // below, so all of them agree on what is in scope.
    const auto meetings = ChatScopeContext::scopedMeetings(input.records, input.scope);
    const auto notes = ChatScopeContext::scopedNotes(input.records, input.scope);
    // A persona or a scope alone is enough for a prompt, even when nothing matches the scope. Open
    // action items need no test of their own, since they come from these meetings.
    if (meetings.isEmpty() && notes.isEmpty() && input.sources.isEmpty() && !input.persona && input.scope.isNone())
        return std::nullopt;

    QStringList parts;
    if (input.persona)
        parts.append(personaPreface(*input.persona));

    // The persona wording does not introduce the model as an assistant, because the preface placed
    // before it has already said who is answering. The text is still extended below and joins the
    // parts only once the date is in.
    QString base = input.persona
        ? QStringLiteral("Operating context: You are inside Tanvo. The user's meeting notes, summaries and action items are "
                         "provided below. Stay in your persona, but answer ONLY from this context — if the user asks about "
                         "something not present here, say so plainly. Format answers in clean Markdown (use headings, bullet "
                         "lists and **bold** for emphasis).")
        : QStringLiteral("You are an AI assistant inside Tanvo. The user's meeting notes, summaries and action items are provided "
                         "below as context. When answering questions like \"summarize my last meeting\", \"what action items "
                         "are pending\", or \"what did we decide about X\", base your answer on this context. If the user asks "
                         "about something not present in the context, say so plainly. Format answers in clean Markdown (use "
                         "headings, bullet lists and **bold** for emphasis).");
    // The citation rule names a section that exists only when there are sources, so both depend on
    // the same condition. The "[#1]" form has to match the markers written in that section.
    if (!input.sources.isEmpty())
        base += QStringLiteral(" When you draw on the \"Retrieved excerpts\" section, cite the source inline with its bracket marker "
                               "(e.g. \"[#1]\"). Do not invent excerpts that are not present in that section.");
    base += QStringLiteral(" Today is ") + dateTime(input.now) + u'.';
    parts.append(base);

    // The meeting count matters only for a meeting scope, where the list holds the members of the
    // series.
    if (const auto scope = scopeInstructions(input, meetings.size()))
        parts.append(*scope);

    if (!input.sources.isEmpty()) {
        QStringList lines{QStringLiteral("## Retrieved excerpts (most relevant to the user's question)")};
        for (const RAGChatSource& source : input.sources) {
            // The marker uses the index carried by the source, not its position in this loop, so a
            // "[#3]" in an answer refers to the source whose index is 3.
            lines.append(QStringLiteral("[#") + QString::number(source.index) + QStringLiteral("] **") + source.meetingTitle
                         + QStringLiteral("** — ") + dateTime(source.date));
            lines.append(QStringLiteral("   ") + truncated(source.excerpt, 700));
        }
        parts.append(lines.join(u'\n'));
    }

    if (!meetings.isEmpty()) {
        QStringList lines{QStringLiteral("## Recent meetings")};
        // scopedMeetings keeps the order of the records and nothing is sorted here, so the five
        // taken are the most recent ones only if the caller supplies the meetings newest first.
        for (qsizetype i = 0; i < std::min<qsizetype>(5, meetings.size()); ++i) {
            const Meeting& meeting = *meetings.at(i);
            QString title = QString::number(i + 1) + QStringLiteral(". **") + meetingTitle(meeting.title()) + QStringLiteral("** — ")
                            + dateTime(ChatScopeContext::meetingDate(meeting));
            if (!meeting.clientName().isEmpty())
                title += QStringLiteral(" · client: ") + meeting.clientName();
            if (meeting.isFavorite())
                title += QStringLiteral(" · ⭐ favorite");
            lines.append(title);
            const QString summary = Text::trimmed(meeting.summary());
            // The transcript only stands in for a missing summary, and is not built at all when
            // there is one. A summary of nothing but whitespace counts as missing, because the
            // trimmed text is tested.
            const QString transcript = summary.isEmpty() ? Text::trimmed(meeting.transcriptWithSpeakerNames()) : QString();
            if (!summary.isEmpty())
                lines.append(QStringLiteral("   Summary: ") + truncated(summary, 800));
            else if (!transcript.isEmpty())
                lines.append(QStringLiteral("   Transcript excerpt: ") + truncated(transcript, 600));
            QStringList open;
            for (const ActionItem& item : meeting.actionItemsWithSpeakerNames()) {
                // Completed items do not use up the five places: with two done and six open items,
                // the first five open ones are listed.
                if (!item.isCompleted && open.size() < 5)
                    open.append(openItemLine(item));
            }
            if (!open.isEmpty())
                lines.append(QStringLiteral("   Open action items:\n") + open.join(u'\n'));
        }
        parts.append(lines.join(u'\n'));
    }

    if (!notes.isEmpty()) {
        QStringList lines{QStringLiteral("## Linked standalone notes")};
        // Here too the order of the records decides which six notes are taken.
        for (qsizetype i = 0; i < std::min<qsizetype>(6, notes.size()); ++i) {
            const MosswickNote& note = *notes.at(i);
            QString line = QStringLiteral("- **") + (note.title().isEmpty() ? QStringLiteral("Untitled note") : note.title())
                           + QStringLiteral("** — updated ") + dateTime(note.updatedAt());
            if (!note.projectName().isEmpty())
                line += QStringLiteral(" · project: ") + note.projectName();
            if (!note.clientName().isEmpty())
                line += QStringLiteral(" · client: ") + note.clientName();
            lines.append(line);
            const QString content = Text::trimmed(note.content());
            if (!content.isEmpty())
                lines.append(QStringLiteral("  ") + truncated(content, 700));
        }
        parts.append(lines.join(u'\n'));
    }

    // This gathers the open items of all meetings in scope, not just the five described above. An
    // item of the sixth meeting therefore appears only here, while one listed under its meeting
    // can appear a second time.
    QList<OpenItemRef> openItems;
    for (const auto& meeting : meetings) {
        for (const ActionItem& item : meeting->actionItemsWithSpeakerNames()) {
            if (!item.isCompleted)
                openItems.append({item, meeting->title()});
        }
    }
    if (!openItems.isEmpty()) {
        // Sorting has to come before the cap. With 40 open items, the ten dropped are then those
        // with no due date or the latest ones, not whichever happened to be collected last.
        ChatScopeContext::sortOpenItemsByDueDate(openItems);
        QStringList lines{QStringLiteral("## Open action items (across all meetings)")};
        for (qsizetype i = 0; i < std::min<qsizetype>(30, openItems.size()); ++i) {
            const OpenItemRef& ref = openItems.at(i);
            QStringList pieces{ref.item.description};
            if (ref.item.dueDate)
                pieces.append(QStringLiteral("due ") + dateOnly(*ref.item.dueDate));
            if (ref.item.assignee && !ref.item.assignee->isEmpty())
                pieces.append(u'@' + *ref.item.assignee);
            // The list mixes items of several meetings, so each line ends with the meeting it came
            // from. The stored title may be empty, which is why the placeholder is applied here.
            pieces.append(QStringLiteral("from “") + meetingTitle(ref.meetingTitle) + QStringLiteral("”"));
            lines.append(QStringLiteral("- ") + pieces.join(QStringLiteral(" — ")));
        }
        parts.append(lines.join(u'\n'));
    }
    return parts.join(QStringLiteral("\n\n"));
}

// Puts the sections in a fixed order: persona, instructions, facts, then the material from summary
// to transcript. The instructions and facts are added unconditionally, so the result is never
// empty. Unlike the Chat page prompt, it takes summary, topics, decisions, items and notes in
// full; only the transcript is limited.
QString meetingSystemPrompt(const Meeting& meeting, const std::optional<PersonaPromptText>& persona, const QDateTime& now)
{
    QStringList sections;
    if (persona)
        sections.append(personaPreface(*persona));

    // Both wordings end in "Today is ", so the date must be the first thing appended to them.
    QString context = persona
        ? QStringLiteral("Operating context: You are inside Tanvo, focused on ONE specific meeting (details below). Stay in your "
                         "persona, but answer ONLY from the meeting context provided here. If something isn't in the context, say "
                         "so plainly. Format as clean Markdown. Today is ")
        : QStringLiteral("You are an AI assistant inside Tanvo. The user is asking about ONE specific meeting (details below). Base "
                         "every answer on the context provided here. If asked about something not in the context, say so plainly. "
                         "Format answers as clean Markdown — use headings, bullet lists, and **bold** for emphasis. Today is ");
    context += dateTime(now) + u'.';
    if (!meeting.clientName().isEmpty())
        context += QStringLiteral(" The meeting is associated with client: ") + meeting.clientName() + u'.';
    sections.append(context);

    QStringList facts{QStringLiteral("## Meeting"), QStringLiteral("- **Title:** ") + meetingTitle(meeting.title()),
                      QStringLiteral("- **Date:** ") + dateTime(ChatScopeContext::meetingDate(meeting))};
    if (const auto minutes = meeting.durationMinutes())
        facts.append(QStringLiteral("- **Duration:** ") + QString::number(*minutes) + QStringLiteral(" min"));
    if (!meeting.location().isEmpty())
        facts.append(QStringLiteral("- **Location:** ") + meeting.location());
    if (const QStringList participants = meeting.participants(); !participants.isEmpty())
        facts.append(QStringLiteral("- **Attendees:** ") + participants.join(QStringLiteral(", ")));
    sections.append(facts.join(u'\n'));

    if (const QString summary = Text::trimmed(meeting.summary()); !summary.isEmpty())
        sections.append(QStringLiteral("## Summary\n\n") + summary);

    if (const QList<KeyTopic> topics = meeting.keyTopics(); !topics.isEmpty()) {
        QStringList lines{QStringLiteral("## Key topics")};
        for (const KeyTopic& topic : topics) {
            // A topic without a summary keeps its title but loses the dash, so no line ends in an
            // empty explanation.
            if (topic.summary && !topic.summary->isEmpty())
                lines.append(QStringLiteral("- **") + topic.title + QStringLiteral("** — ") + *topic.summary);
            else
                lines.append(QStringLiteral("- **") + topic.title + QStringLiteral("**"));
        }
        sections.append(lines.join(u'\n'));
    }

    if (const QList<Decision> decisions = meeting.decisionsWithSpeakerNames(); !decisions.isEmpty()) {
        QStringList lines{QStringLiteral("## Decisions")};
        for (const Decision& decision : decisions) {
            QString line = QStringLiteral("- ") + decision.description;
            if (decision.madeBy && !decision.madeBy->isEmpty())
                line += QStringLiteral(" _(by ") + *decision.madeBy + QStringLiteral(")_");
            lines.append(line);
            if (decision.context && !decision.context->isEmpty())
                lines.append(QStringLiteral("  - context: ") + *decision.context);
        }
        sections.append(lines.join(u'\n'));
    }

    // Completed items are included here, unlike on the Chat page, and the checkbox tells the model
    // which are done.
    if (const QList<ActionItem> items = meeting.actionItemsWithSpeakerNames(); !items.isEmpty()) {
        QStringList lines{QStringLiteral("## Action items")};
        for (const ActionItem& item : items) {
            QString line = QStringLiteral("- ") + (item.isCompleted ? QStringLiteral("[x]") : QStringLiteral("[ ]")) + u' ' + item.description;
            if (item.assignee && !item.assignee->isEmpty())
                line += QStringLiteral(" — @") + *item.assignee;
            if (item.dueDate)
                line += QStringLiteral(" (due ") + dateOnly(*item.dueDate) + u')';
            // Only "low" and "high" are marked; an item with another priority value gets no tag.
            if (item.priorityRaw == u"low")
                line += QStringLiteral(" [Low]");
            else if (item.priorityRaw == u"high")
                line += QStringLiteral(" [High]");
            lines.append(line);
        }
        sections.append(lines.join(u'\n'));
    }

    if (const QString notes = Text::trimmed(meeting.notes()); !notes.isEmpty())
        sections.append(QStringLiteral("## User notes\n\n") + notes);

    if (const QString transcript = Text::trimmed(meeting.transcriptWithSpeakerNames()); !transcript.isEmpty()) {
        // The limit is in grapheme clusters and applies to the trimmed transcript. A longer one
        // keeps its end, not its beginning: of 16500 characters the first 500 are dropped, and the
        // heading gives both numbers so that the model knows the start is absent.
        constexpr qsizetype limit = 16000;
        const qsizetype length = Text::graphemeCount(transcript);
        if (length <= limit)
            sections.append(QStringLiteral("## Transcript\n\n```\n") + transcript + QStringLiteral("\n```"));
        else
            sections.append(QStringLiteral("## Transcript (last ") + QString::number(limit) + QStringLiteral(" chars of ")
                            + QString::number(length) + QStringLiteral(" total — earlier portion summarised in the Summary section)\n\n```\n")
                            + Text::graphemeSuffix(transcript, limit) + QStringLiteral("\n```"));
    }
    return sections.join(QStringLiteral("\n\n"));
}

QString meetingContextFingerprint(const Meeting& meeting, const std::optional<QUuid>& personaId)
{
    // Texts enter by length and lists by size, so an edit that keeps these equal, or a new title,
    // client or location, shows only through the update time. The persona enters by identifier
    // alone, so a changed persona prompt leaves the result the same. The time is in seconds with
    // the milliseconds as a fraction: 1775034000500 ms gives "1775034000.5".
    const QStringList fields{
        uuidText(meeting.id()),
        QString::number(Text::graphemeCount(meeting.transcript())),
        QString::number(Text::graphemeCount(meeting.summary())),
        QString::number(Text::graphemeCount(meeting.notes())),
        QString::number(meeting.actionItems().size()),
        QString::number(meeting.decisions().size()),
        QString::number(meeting.keyTopics().size()),
        QString::number(meeting.participants().size()),
        shortestDoubleText(double(meeting.updatedAt().toMSecsSinceEpoch()) / 1000.0),
        personaId ? uuidText(*personaId) : QStringLiteral("default"),
    };
    return fields.join(u'|');
}

}  // namespace tanvo::ChatPrompts
