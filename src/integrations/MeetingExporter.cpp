/*
 * Writes one meeting out as Markdown, plain text or PDF, to a file the user picks or, for plain
 * text, to the clipboard. An export renders the whole document in memory before it asks for a
 * path, so a failed render opens no panel. Three builders walk the meeting in the same section
 * order and leave out empty sections, so a new section or field has to be added to each of them.
 * They share the header block and the small helpers for titles, tags, priorities and overdue
 * marks. The PDF goes through a styled text first, which is then laid out as pages.
 */
#include "integrations/MeetingExporter.h"

#include "integrations/PdfPages.h"
#include "models/Meeting.h"
#include "platform/Dates.h"
#include "platform/Log.h"
#include "platform/Text.h"

#include <QClipboard>
#include <QGuiApplication>

namespace tanvo {

namespace {

// Dates inside the three documents go through this one form so that they read alike; file names
// use fileNameDate instead.
QString full(const QDateTime& time) { return ExportSupport::mediumDateShortTime(time); }

QString displayTitle(const Meeting& meeting)
{
    return meeting.title().isEmpty() ? QStringLiteral("Meeting") : meeting.title();
}

// Depends on the moment of the call, so the same meeting can get a different marker in a later
// export. A completed deadline does not count as overdue, however old it is.
bool isOverdue(const Deadline& deadline) { return !deadline.isCompleted && deadline.dueDate < Dates::now(); }

std::optional<QString> priorityLabel(const std::optional<QString>& raw)
{
    // An empty optional compares unequal to both strings, so it needs no test of its own. The
    // match is exact and in lower case; any other value gives no label, and the builders then
    // print no brackets.
    if (raw == QStringLiteral("high"))
        return QStringLiteral("High");
    if (raw == QStringLiteral("low"))
        return QStringLiteral("Low");
    return std::nullopt;
}

// Treats a missing value and an empty one alike, so that no dangling dash or empty bracket is
// printed. A true result also means the optional may be dereferenced.
bool hasText(const std::optional<QString>& text) { return text && !text->isEmpty(); }

QString trimmedOfSpacesAndTabs(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // The bound stops the scan on a text of blanks only: begin then meets end and the result is
    // empty. Line breaks are not trimmed.
    while (begin < end && (text.at(begin) == u' ' || text.at(begin) == u'\t'))
        ++begin;
    while (end > begin && (text.at(end - 1) == u' ' || text.at(end - 1) == u'\t'))
        --end;
    return text.mid(begin, end - begin);
}

QStringList tagList(const QString& tagsString)
{
    QStringList tags;
    // Splitting drops the empty pieces, and the test after trimming drops the blank ones: " a,
    // ,b," gives "a" and "b".
    for (const QString& piece : tagsString.split(u',', Qt::SkipEmptyParts)) {
        const QString tag = trimmedOfSpacesAndTabs(piece);
        if (!tag.isEmpty())
            tags.append(tag);
    }
    return tags;
}

}  // namespace

QString MacMeetingExportService::extension(Format format)
{
    // There is no default case, so a compiler can warn when a new format is not handled here. The
    // return after the switch covers a value outside the enum.
    switch (format) {
    case Format::markdown: return QStringLiteral("md");
    case Format::plainText: return QStringLiteral("txt");
    case Format::pdf: return QStringLiteral("pdf");
    }
    return {};
}

MacMeetingExportService::MacMeetingExportService(ExportInteraction interaction)
    : m_interaction(std::move(interaction))
{
}

QString MacMeetingExportService::fileName(const Meeting& meeting, Format format)
{
    QString base = Text::trimmed(meeting.title());
    if (base.isEmpty())
        base = QStringLiteral("Meeting");
    base = ExportSupport::removingCharacters(base, ExportSupport::fileNameHostileCharacters());
    // The title opens the name: leading dots would make the file a hidden one.
    base = ExportSupport::withoutLeadingDots(base);
    // Trimmed a second time because removing characters can expose blanks at either end. The cut
    // counts whole graphemes, so a letter with its accent or a joined emoji is not split.
    base = Text::graphemePrefix(Text::trimmed(base), 80);
    // A meeting without a start time is named by its creation date, the same fallback the header
    // uses.
    const QDateTime date = meeting.startTime().value_or(meeting.createdAt());
    return ExportSupport::fileNameWithin({}, base, QStringLiteral(" — ") + ExportSupport::fileNameDate(date) + u'.' + extension(format));
}

QString MacMeetingExportService::headerBlock(const Meeting& meeting, bool includeAttendeeEmails, HeaderForm form)
{
    // One place decides the look of a header line: "Date:" becomes "- **Date:** value" in Markdown
    // and "Date: value" in plain form. The label brings its own colon, which therefore falls
    // inside the bold part.
    const auto line = [form](const QString& label, const QString& value) {
        return form == HeaderForm::markdown ? QStringLiteral("- **") + label + QStringLiteral("** ") + value
                                            : label + u' ' + value;
    };
    QStringList lines;
    // The label changes with the source, so a reader can tell a real start time from the mere
    // creation of the record.
    if (const auto start = meeting.startTime())
        lines.append(line(QStringLiteral("Date:"), full(*start)));
    else
        lines.append(line(QStringLiteral("Created:"), full(meeting.createdAt())));
    if (const auto minutes = meeting.durationMinutes())
        lines.append(line(QStringLiteral("Duration:"), QString::number(*minutes) + QStringLiteral(" min")));
    if (!meeting.clientName().isEmpty())
        lines.append(line(QStringLiteral("Client:"), meeting.clientName()));
    if (!meeting.location().isEmpty())
        lines.append(line(QStringLiteral("Location:"), meeting.location()));
    const QStringList participants = meeting.participants();
    if (!participants.isEmpty()) {
        const TextMap emails = meeting.attendeeEmails();
        QStringList attendees;
        for (const QString& name : participants) {
            // With the option off, addresses are not looked up and the names stand alone. With it
            // on, a participant without an address still appears, by name.
            const QString address = includeAttendeeEmails ? emails.value(name) : QString();
            attendees.append(address.isEmpty() ? name : name + QStringLiteral(" <") + address + u'>');
        }
        lines.append(line(QStringLiteral("Attendees:"), attendees.join(QStringLiteral(", "))));
    }
    const QStringList tags = tagList(meeting.tagsString());
    if (!tags.isEmpty())
        lines.append(line(QStringLiteral("Tags:"), tags.join(QStringLiteral(", "))));
    // The date line is present in either case, so the block is not empty. It ends in a blank line,
    // which sets it apart from the first section.
    return lines.join(u'\n') + QStringLiteral("\n\n");
}

QString MacMeetingExportService::markdownDocument(const Meeting& meeting, const Options& options)
{
    QString out = QStringLiteral("# ") + displayTitle(meeting) + QStringLiteral("\n\n");
    out += headerBlock(meeting, options.includeAttendeeEmails, HeaderForm::markdown);
    if (!meeting.summary().isEmpty())
        out += QStringLiteral("## Summary\n\n") + meeting.summary() + QStringLiteral("\n\n");
    // The list is fetched once, in the condition, and stays in scope for the loop. The later
    // sections follow the same pattern, and an empty list skips the heading too.
    if (const auto topics = meeting.keyTopics(); !topics.isEmpty()) {
        out += QStringLiteral("## Key Topics\n\n");
        for (const auto& topic : topics) {
            out += QStringLiteral("- **") + topic.title + QStringLiteral("**");
            if (hasText(topic.summary))
                out += QStringLiteral(" — ") + *topic.summary;
            out += u'\n';
        }
        out += u'\n';
    }
    // This variant of the list carries the names the user gave to speakers, in line with the
    // transcript section; the action items below do the same.
    if (const auto decisions = meeting.decisionsWithSpeakerNames(); !decisions.isEmpty()) {
        out += QStringLiteral("## Decisions\n\n");
        for (const auto& decision : decisions) {
            out += QStringLiteral("- ") + decision.description;
            if (hasText(decision.madeBy))
                out += QStringLiteral(" _(by ") + *decision.madeBy + QStringLiteral(")_");
            out += u'\n';
            // The two leading spaces make the context a nested bullet under its decision.
            if (hasText(decision.context))
                out += QStringLiteral("  - ") + *decision.context + u'\n';
        }
        out += u'\n';
    }
    if (const auto items = meeting.actionItemsWithSpeakerNames(); !items.isEmpty()) {
        out += QStringLiteral("## Action Items\n\n");
        for (const auto& item : items) {
            // "[x]" and "[ ]" after the dash form a task list in common Markdown dialects. A
            // completed item with all its parts reads "- [x] Send plan — _@Ana_ (due …) [High]".
            out += QStringLiteral("- ") + (item.isCompleted ? QStringLiteral("[x]") : QStringLiteral("[ ]")) + u' '
                   + item.description;
            if (hasText(item.assignee))
                out += QStringLiteral(" — _@") + *item.assignee + u'_';
            if (item.dueDate)
                out += QStringLiteral(" (due ") + full(*item.dueDate) + u')';
            if (const auto label = priorityLabel(item.priorityRaw))
                out += QStringLiteral(" [") + *label + u']';
            out += u'\n';
            if (hasText(item.notes))
                out += QStringLiteral("  - ") + *item.notes + u'\n';
        }
        out += u'\n';
    }
    if (const auto deadlines = meeting.deadlines(); !deadlines.isEmpty()) {
        out += QStringLiteral("## Deadlines\n\n");
        for (const auto& deadline : deadlines) {
            // Completion is tested first, so the past-due mark goes to open deadlines alone.
            const QString marker = deadline.isCompleted ? QStringLiteral("✅")
                                   : isOverdue(deadline) ? QStringLiteral("⚠️")
                                                         : QStringLiteral("📅");
            out += QStringLiteral("- ") + marker + QStringLiteral(" **") + deadline.description + QStringLiteral("** — ")
                   + full(deadline.dueDate) + u'\n';
        }
        out += u'\n';
    }
    if (options.includeNotes && !meeting.notes().isEmpty())
        out += QStringLiteral("## Notes\n\n") + meeting.notes() + QStringLiteral("\n\n");
    if (options.includeTranscript) {
        const QString transcript = meeting.transcriptWithSpeakerNames();
        // The fence keeps the transcript's line breaks and stops characters such as "#" or "*" at
        // the start of a line from being read as Markdown.
        if (!transcript.isEmpty())
            out += QStringLiteral("## Transcript\n\n```\n") + transcript + QStringLiteral("\n```\n\n");
    }
    // The time is read at the end of the build, so two exports of an unchanged meeting can differ
    // in this line.
    out += QStringLiteral("---\n_Exported from Tanvo on ") + full(Dates::now()) + QStringLiteral("._\n");
    return out;
}

QString MacMeetingExportService::plainTextDocument(const Meeting& meeting, const Options& options)
{
    const QString title = displayTitle(meeting);
    // The rule under the title is at least 8 signs long: "Plan" gets 8, a title of 20 characters
    // gets 20. Graphemes are counted, so an emoji made of several code units adds one sign.
    QString out = title.toUpper() + u'\n' + QString(std::max<qsizetype>(8, Text::graphemeCount(title)), u'=') + QStringLiteral("\n\n");
    out += headerBlock(meeting, options.includeAttendeeEmails, HeaderForm::plain);
    // Gives a blank line, the name in capitals and a rule of equal length. Counting code units is
    // enough because the names passed in are plain ASCII literals.
    const auto heading = [&out](const QString& name) {
        out += u'\n' + name.toUpper() + u'\n' + QString(name.size(), u'-') + u'\n';
    };
    if (!meeting.summary().isEmpty()) {
        heading(QStringLiteral("Summary"));
        out += meeting.summary() + QStringLiteral("\n\n");
    }
    if (const auto topics = meeting.keyTopics(); !topics.isEmpty()) {
        heading(QStringLiteral("Key Topics"));
        for (const auto& topic : topics) {
            // The bullet takes four columns with its indent, and the summary line below is
            // indented by four, so both texts start in the same column.
            out += QStringLiteral("  • ") + topic.title + u'\n';
            if (hasText(topic.summary))
                out += QStringLiteral("    ") + *topic.summary + u'\n';
        }
        out += u'\n';
    }
    if (const auto decisions = meeting.decisionsWithSpeakerNames(); !decisions.isEmpty()) {
        heading(QStringLiteral("Decisions"));
        for (const auto& decision : decisions) {
            out += QStringLiteral("  • ") + decision.description;
            if (hasText(decision.madeBy))
                out += QStringLiteral(" (by ") + *decision.madeBy + u')';
            out += u'\n';
            if (hasText(decision.context))
                out += QStringLiteral("    ") + *decision.context + u'\n';
        }
        out += u'\n';
    }
    if (const auto items = meeting.actionItemsWithSpeakerNames(); !items.isEmpty()) {
        heading(QStringLiteral("Action Items"));
        for (const auto& item : items) {
            out += QStringLiteral("  ") + (item.isCompleted ? QStringLiteral("[x]") : QStringLiteral("[ ]")) + u' '
                   + item.description;
            if (hasText(item.assignee))
                out += QStringLiteral(" — @") + *item.assignee;
            if (item.dueDate)
                out += QStringLiteral(" (due ") + full(*item.dueDate) + u')';
            if (const auto label = priorityLabel(item.priorityRaw))
                out += QStringLiteral(" [") + *label + u']';
            out += u'\n';
            // Six spaces equal the width of "  [x] ", which places the notes under the start of
            // the description.
            if (hasText(item.notes))
                out += QStringLiteral("      ") + *item.notes + u'\n';
        }
        out += u'\n';
    }
    if (const auto deadlines = meeting.deadlines(); !deadlines.isEmpty()) {
        heading(QStringLiteral("Deadlines"));
        for (const auto& deadline : deadlines) {
            // The same three states as in the Markdown document, in the same order of tests, but
            // with plain signs instead of emoji.
            const QString marker = deadline.isCompleted ? QStringLiteral("✓")
                                   : isOverdue(deadline) ? QStringLiteral("!")
                                                         : QStringLiteral("·");
            out += QStringLiteral("  ") + marker + u' ' + deadline.description + QStringLiteral(" — ")
                   + full(deadline.dueDate) + u'\n';
        }
        out += u'\n';
    }
    if (options.includeNotes && !meeting.notes().isEmpty()) {
        heading(QStringLiteral("Notes"));
        out += meeting.notes() + QStringLiteral("\n\n");
    }
    if (options.includeTranscript) {
        const QString transcript = meeting.transcriptWithSpeakerNames();
        if (!transcript.isEmpty()) {
            heading(QStringLiteral("Transcript"));
            // No fence is needed in plain text, so the transcript goes in as it stands.
            out += transcript + QStringLiteral("\n\n");
        }
    }
    out += QStringLiteral("—\nExported from Tanvo on ") + full(Dates::now()) + QStringLiteral(".\n");
    return out;
}

void MacMeetingExportService::styledDocument(const Meeting& meeting, const Options& options, StyledText& out)
{
    using Paragraph = StyledText::Paragraph;
    // Sets size, weight and colour; indents and spacing keep the defaults of Paragraph until they
    // are set below.
    const auto make = [](qreal size, QFont::Weight weight, const QColor& color) {
        Paragraph p;
        p.fontSize = size;
        p.weight = weight;
        p.color = color;
        return p;
    };
    Paragraph heading = make(14, QFont::DemiBold, PdfColors::systemBlue());
    heading.spaceBefore = 14;
    heading.spaceAfter = 6;
    Paragraph body = make(11, QFont::Normal, PdfColors::label());
    body.lineSpacing = 3;
    body.spaceAfter = 8;
    // The indent of 14 applies to the lines after the first, so a wrapped item hangs to the right
    // of its bullet sign.
    Paragraph bullet = make(11, QFont::Normal, PdfColors::label());
    bullet.headIndent = 14;
    bullet.spaceAfter = 2;
    // Copied from the bullet after its indent and spacing are set, so that completed items line up
    // with open ones. Later changes to the bullet style belong above this line.
    Paragraph struck = bullet;
    struck.color = PdfColors::tertiaryLabel();
    struck.struck = true;
    Paragraph detail = make(10, QFont::Normal, PdfColors::secondaryLabel());
    // Both indents are equal, which shifts the whole detail paragraph to the depth of the wrapped
    // bullet text.
    detail.firstLineIndent = 14;
    detail.headIndent = 14;
    detail.spaceAfter = 4;
    // Appended with an empty text after each list: the small font size makes it a narrow gap
    // before the next heading.
    const Paragraph listGap = make(4, QFont::Normal, PdfColors::label());
    // Takes an optional so that topic summaries, decision contexts and item notes can be passed
    // without a test at each call; an empty one adds no paragraph.
    const auto addDetail = [&](const std::optional<QString>& text) {
        if (hasText(text))
            out.append(*text, detail);
    };

    // Paragraphs are appended to whatever the given text already holds, so the caller passes a
    // fresh one, as pdfData does.
    out.append(displayTitle(meeting), make(26, QFont::Bold, PdfColors::label()));
    out.append(QString(), make(6, QFont::Normal, PdfColors::label()));
    // Reuses the plain header, one paragraph to a line. The block's closing line breaks would turn
    // into empty paragraphs, which the test drops.
    for (const QString& line : headerBlock(meeting, options.includeAttendeeEmails, HeaderForm::plain).split(u'\n'))
        if (!line.isEmpty())
            out.append(line, make(11, QFont::Normal, PdfColors::secondaryLabel()));
    Paragraph rule = make(8, QFont::Normal, PdfColors::quaternaryLabel());
    rule.spaceBefore = 6;
    rule.spaceAfter = 6;
    // The divider is text, not a drawn line: 60 box-drawing dashes in a pale colour.
    out.append(QString(60, QChar(0x2500)), rule);

    if (!meeting.summary().isEmpty()) {
        out.append(QStringLiteral("Summary"), heading);
        out.append(meeting.summary(), body);
    }
    if (const auto topics = meeting.keyTopics(); !topics.isEmpty()) {
        out.append(QStringLiteral("Key Topics"), heading);
        for (const auto& topic : topics) {
            out.append(QStringLiteral("• ") + topic.title, bullet);
            addDetail(topic.summary);
        }
        out.append(QString(), listGap);
    }
    if (const auto decisions = meeting.decisionsWithSpeakerNames(); !decisions.isEmpty()) {
        out.append(QStringLiteral("Decisions"), heading);
        for (const auto& decision : decisions) {
            QString text = QStringLiteral("• ") + decision.description;
            if (hasText(decision.madeBy))
                text += QStringLiteral(" (by ") + *decision.madeBy + u')';
            out.append(text, bullet);
            addDetail(decision.context);
        }
        out.append(QString(), listGap);
    }
    if (const auto items = meeting.actionItemsWithSpeakerNames(); !items.isEmpty()) {
        out.append(QStringLiteral("Action Items"), heading);
        for (const auto& item : items) {
            QString text = QStringLiteral("• ") + (item.isCompleted ? QStringLiteral("☑") : QStringLiteral("☐")) + u' '
                           + item.description;
            if (hasText(item.assignee))
                text += QStringLiteral(" — @") + *item.assignee;
            if (item.dueDate)
                text += QStringLiteral(" · due ") + full(*item.dueDate);
            if (const auto label = priorityLabel(item.priorityRaw))
                text += QStringLiteral(" · ") + *label;
            // Completed items differ in style as well as in the box sign: they are paler and
            // struck through.
            out.append(text, item.isCompleted ? struck : bullet);
            addDetail(item.notes);
        }
        out.append(QString(), listGap);
    }
    if (const auto deadlines = meeting.deadlines(); !deadlines.isEmpty()) {
        out.append(QStringLiteral("Deadlines"), heading);
        for (const auto& deadline : deadlines) {
            const QString marker = deadline.isCompleted ? QStringLiteral("✓")
                                   : isOverdue(deadline) ? QStringLiteral("⚠︎")
                                                         : QStringLiteral("·");
            out.append(QStringLiteral("• ") + marker + u' ' + deadline.description, bullet);
            // The date goes on a line of its own below the deadline, unlike the other two formats,
            // which put it after a dash on the same line.
            addDetail(full(deadline.dueDate));
        }
        out.append(QString(), listGap);
    }
    if (options.includeNotes && !meeting.notes().isEmpty()) {
        out.append(QStringLiteral("Notes"), heading);
        out.append(meeting.notes(), body);
    }
    if (options.includeTranscript) {
        const QString transcript = meeting.transcriptWithSpeakerNames();
        if (!transcript.isEmpty()) {
            out.append(QStringLiteral("Transcript"), heading);
            // A smaller, fixed-width style used by this section alone. The transcript is passed on
            // as a single append.
            Paragraph mono = make(9, QFont::Normal, PdfColors::label());
            mono.monospaced = true;
            out.append(transcript, mono);
        }
    }
}

std::optional<QByteArray> MacMeetingExportService::pdfData(const Meeting& meeting, const Options& options)
{
    StyledText text;
    styledDocument(meeting, options, text);
    const PdfDocumentInfo info{displayTitle(meeting), QStringLiteral("Tanvo"), QStringLiteral("Tanvo for Linux")};
    // The footer is passed as a function, so its time is read when the renderer calls it. An empty
    // result from the renderer is handed on to render() unchanged.
    return PdfPages::render(text.document(), info, [] {
        return QStringLiteral("Generated by Tanvo • ") + ExportSupport::mediumDateShortTime(Dates::now());
    });
}

// Name and bytes are built together without any dialog, so this can be used apart from the export.
// The two text formats have no failure path here; the PDF is the one that can give nothing.
std::optional<MacMeetingExportService::Rendered> MacMeetingExportService::render(const Meeting& meeting, Format format,
                                                                                 const Options& options)
{
    Rendered rendered;
    rendered.fileName = fileName(meeting, format);
    switch (format) {
    case Format::markdown: rendered.data = markdownDocument(meeting, options).toUtf8(); break;
    case Format::plainText: rendered.data = plainTextDocument(meeting, options).toUtf8(); break;
    // The braces give the local variable a scope of its own, and moving the bytes out avoids a
    // second copy of the PDF.
    case Format::pdf: {
        auto pdf = pdfData(meeting, options);
        if (!pdf)
            return std::nullopt;
        rendered.data = std::move(*pdf);
        break;
    }
    }
    return rendered;
}

std::optional<QString> MacMeetingExportService::exportMeeting(const Meeting& meeting, Format format,
                                                             const Options& options) const
{
    const auto rendered = render(meeting, format, options);
    if (!rendered) {
        // A failed render is signalled by sound alone, with no alert and no log entry at this
        // point.
        m_interaction.soundBeep();
        return std::nullopt;
    }
    const auto path = m_interaction.savePanel({QStringLiteral("Export Meeting"), QStringLiteral("Save ") + rendered->fileName,
                                               rendered->fileName, extension(format), true, true});
    // Cancelling is silent. The caller gets the same empty result as after a failure, so it cannot
    // tell the two apart from the return value.
    if (!path || path->isEmpty())
        return std::nullopt;
    // The helper returns an error text on failure and nothing on success, so the branch runs when
    // there is an error. The text goes to the log and to the user.
    if (const auto error = ExportSupport::writeAtomically(*path, rendered->data)) {
        Log::write(u"❌", u"MacMeetingExportService", QStringLiteral("write failed: ") + *error);
        m_interaction.alert(AlertStyle::warning, QStringLiteral("Export failed"), *error);
        return std::nullopt;
    }
    return path;
}

void MacMeetingExportService::copyPlainText(const Meeting& meeting, const Options& options)
{
    // Qt gives no clipboard when there is no GUI application object. The document is built after
    // that test, so nothing is rendered in vain.
    if (auto* clipboard = QGuiApplication::clipboard())
        clipboard->setText(plainTextDocument(meeting, options));
}

}  // namespace tanvo
