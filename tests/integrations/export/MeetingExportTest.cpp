// Meeting and note exports (Markdown, plain text, PDF, clipboard, sharing) and the meeting
// e-mails composed as mailto links.

#include "ExportTestSupport.h"

#include "integrations/MailComposer.h"
#include "integrations/MeetingExporter.h"
#include "integrations/NoteExporter.h"
#include "models/Meeting.h"
#include "models/MosswickNote.h"
#include "platform/Dates.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include "../../support/TestEnvironment.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QUrlQuery>

using namespace tanvo;
using namespace tanvo::test;

namespace {

// A family of four: one character of 25 bytes in UTF-8.
QString family()
{
    // Four people of four bytes and three joiners of three make the 25 bytes. In a QString they
    // are 11 units, so cutting by unit or by code point would break the character apart.
    return QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
}

// Holds the clock at one moment for each test, because the exports print the time of writing and
// compare deadlines with it. The sample meeting is built around that moment, so changing the clock
// means changing the sample's dates, the golden files and the expected texts along with it.
class MeetingExportTest : public ::testing::Test {
protected:
    void SetUp() override { Dates::setNowForTesting(utc(2026, 3, 20, 9, 30)); }
    // Clears the override, which would otherwise still hold for tests run later in the same
    // process.
    void TearDown() override { Dates::setNowForTesting(std::nullopt); }

    // Builds a meeting in which nearly every field carries an edge case, and which the golden
    // files, PDF and e-mail tests share. A change here therefore alters the expected results of
    // all of them. It returns a value, so its checks have to be EXPECT: the ASSERT macros need a
    // function returning void.
    static std::shared_ptr<Meeting> sampleMeeting()
    {
        auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Design: Q3/Q4 review?"), utc(2026, 3, 14, 15, 0),
                                       utc(2026, 3, 14, 15, 45), MeetingStatus::completed,
                                       {QStringLiteral("Dana"), QStringLiteral("Eli"), QStringLiteral("Fay")},
                                       QStringLiteral("Room 4"), {QStringLiteral(" "), QStringLiteral("design "), QString()});
        // Earlier than the start on purpose: the expected file name carries the start date, March
        // 14, which shows that the creation date serves only when there is no start.
        meeting->setCreatedAt(utc(2026, 3, 1));
        meeting->setClientName(QStringLiteral("Acme"));
        meeting->setSummary(QStringLiteral("We agreed on the Q3 scope."));
        meeting->setNotes(QStringLiteral("Bring the mock-ups."));
        // Two people share an address that differs only in case. The PDF lists both as written,
        // while the e-mail recipients count them as one.
        meeting->setAttendeeEmails({{QStringLiteral("Dana"), QStringLiteral("dana@acme.test")},
                                    {QStringLiteral("Eli"), QStringLiteral("DANA@acme.test")}});
        KeyTopic topic;
        topic.title = QStringLiteral("Scope");
        topic.summary = QStringLiteral("What ships in Q3");
        meeting->setKeyTopics({topic});
        Decision decision;
        decision.description = QStringLiteral("Ship the editor first");
        decision.madeBy = QStringLiteral("Dana");
        decision.context = QStringLiteral("Customers asked for it");
        decision.createdAt = utc(2026, 3, 14);
        EXPECT_TRUE(meeting->setDecisions({decision}));
        ActionItem open;
        open.description = QStringLiteral("Draft the plan");
        open.assignee = QStringLiteral("Eli");
        open.dueDate = utc(2026, 3, 21, 17, 0);
        // Stored in lower case here and capitalised on the item below; the e-mail text shows this
        // one as [High].
        open.priorityRaw = QStringLiteral("high");
        open.notes = QStringLiteral("Include costs");
        ActionItem done;
        done.description = QStringLiteral("Book the room");
        done.isCompleted = true;
        done.priorityRaw = QStringLiteral("High");
        open.createdAt = done.createdAt = utc(2026, 3, 14);
        EXPECT_TRUE(meeting->setActionItems({open, done}));
        // The three deadlines sit around the fixed clock of March 20, 9:30: one a day past, one
        // due at that very minute, and one long past but completed. They cover the boundary
        // between overdue and not, and the rule for finished ones.
        Deadline overdue;
        overdue.description = QStringLiteral("Budget");
        overdue.dueDate = utc(2026, 3, 19);
        Deadline now;
        now.description = QStringLiteral("Review");
        now.dueDate = utc(2026, 3, 20, 9, 30);
        Deadline completed;
        completed.description = QStringLiteral("Kickoff");
        completed.dueDate = utc(2026, 3, 1);
        completed.isCompleted = true;
        overdue.createdAt = now.createdAt = completed.createdAt = utc(2026, 3, 14);
        EXPECT_TRUE(meeting->setDeadlines({overdue, now, completed}));
        meeting->setTranscript(QStringLiteral("Speaker 1: hello"));
        return meeting;
    }

    static MacMeetingExportService::Options exportOptions()
    {
        // Options not set here keep their defaults, so a changed default can show up as a
        // difference from the golden files.
        MacMeetingExportService::Options options;
        options.includeNotes = true;
        options.includeAttendeeEmails = true;
        return options;
    }
};

}  // namespace

// The documents end with the time of export, so the comparison holds only because SetUp has fixed
// the clock.
TEST_F(MeetingExportTest, MarkdownAndPlainTextMatchGoldenFiles)
{
    const auto meeting = sampleMeeting();
    expectMatchesGolden(MacMeetingExportService::markdownDocument(*meeting, exportOptions()).toUtf8(),
                        QStringLiteral("meeting.md"));
    expectMatchesGolden(MacMeetingExportService::plainTextDocument(*meeting, exportOptions()).toUtf8(),
                        QStringLiteral("meeting.txt"));
}

TEST_F(MeetingExportTest, SectionsAndHeaderFollowTheirConditions)
{
    // No title, no start and a list entry of nothing but commas and spaces: the heading falls back
    // to "Meeting", the creation date stands in the header, and the blank entry adds no line.
    auto meeting = Meeting::create(QUuid::createUuid(), QString(), std::nullopt, std::nullopt, MeetingStatus::completed, {},
                                   QString(), {QStringLiteral(" , ,")});
    meeting->setCreatedAt(utc(2026, 2, 1, 8, 0));
    meeting->setTranscript(QStringLiteral("only text"));
    MacMeetingExportService::Options options;
    options.includeTranscript = true;
    const QString markdown = MacMeetingExportService::markdownDocument(*meeting, options);
    // The time has a narrow no-break space before AM, not an ordinary one. Comparing as standard
    // strings lets a failure print readable text.
    EXPECT_EQ(markdown.toStdString(), QStringLiteral("# Meeting\n\n- **Created:** Feb 1, 2026, 8:00\u202FAM\n\n## Transcript\n\n```\nonly text\n```\n\n"
                                       "---\n_Exported from Tanvo on Mar 20, 2026, 9:30\u202FAM._\n").toStdString());
    meeting->setTranscript(QString());
    meeting->setLiveTranscript(QStringLiteral("live only"));
    // A live transcript does not stand in for the missing one, even with transcripts included.
    EXPECT_FALSE(MacMeetingExportService::plainTextDocument(*meeting, options).contains(QStringLiteral("TRANSCRIPT")));
    EXPECT_TRUE(MacMeetingExportService::plainTextDocument(*meeting, options).startsWith(QStringLiteral("MEETING\n========\n\n")));

    struct Case {
        QString title;
        QString expected;
    };
    const Case cases[] = {
        {QString(), QStringLiteral("Meeting — 2026-02-01.md")},
        {QStringLiteral("   "), QStringLiteral("Meeting — 2026-02-01.md")},
        {QStringLiteral("a:b/c?d"), QStringLiteral("abcd — 2026-02-01.md")},
        {QStringLiteral("???"), QStringLiteral(" — 2026-02-01.md")},
        {QString(100, u'x'), QString(80, u'x') + QStringLiteral(" — 2026-02-01.md")},
        // Leading dots would hide the file.
        {QStringLiteral("..bashrc"), QStringLiteral("bashrc — 2026-02-01.md")},
        {QStringLiteral(" . . .plan.v2"), QStringLiteral("plan.v2 — 2026-02-01.md")},
        {QStringLiteral("/.ssh"), QStringLiteral("ssh — 2026-02-01.md")},
        {QStringLiteral("..."), QStringLiteral(" — 2026-02-01.md")},
        // A file name holds 255 bytes: the date and extension take 18 of them, and the title is
        // cut where a character ends ("中" takes three, a family of four 25).
        {QString(80, QChar(0x4E2D)), QString(79, QChar(0x4E2D)) + QStringLiteral(" — 2026-02-01.md")},
        {family().repeated(80), family().repeated(9) + QStringLiteral(" — 2026-02-01.md")},
        // 80 letters under 124 marks each (10,000 marks): not one of them fits whole, so the
        // first keeps the marks that do.
        {(QStringLiteral("e") + QString(124, QChar(0x0301))).repeated(80), QStringLiteral("e") + QString(118, QChar(0x0301)) + QStringLiteral(" — 2026-02-01.md")},
        {QStringLiteral("Plan ") + (QStringLiteral("e") + QString(124, QChar(0x0301))).repeated(80), QStringLiteral("Plan  — 2026-02-01.md")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.left(40).toStdString());
        // One meeting is reused with only its title changed. It has no start, so the creation date
        // of February 1 appears in every name.
        meeting->setTitle(c.title);
        // In the rows with marks, a letter with its 124 marks takes 1 + 248 = 249 bytes, more than
        // the 237 available. Standing first, it is cut to the letter and 118 marks, 1 + 236 = 237.
        // After "Plan " it is dropped whole, and the title's own space stays, which explains the
        // two spaces before the dash.
        const QString name = MacMeetingExportService::fileName(*meeting, MacMeetingExportService::Format::markdown);
        EXPECT_EQ(name, c.expected);
        EXPECT_LE(name.toUtf8().size(), 255);
    }
}

TEST_F(MeetingExportTest, PdfCarriesAuthorFooterAndText)
{
    const auto meeting = sampleMeeting();
    const auto pdf = MacMeetingExportService::pdfData(*meeting, exportOptions());
    ASSERT_TRUE(pdf);
    const QString folder = makeTemporaryFolder(QStringLiteral("meetingpdf"));
    const QString path = writeTemporary(folder, QStringLiteral("meeting.pdf"), *pdf);
    const auto info = runTool(QStringLiteral("pdfinfo"), {path});
    ASSERT_EQ(info.exitCode, 0) << info.output.toStdString();
    const QString infoText = QString::fromUtf8(info.output);
    // pdfinfo pads its labels into columns, hence \s+ in the patterns. The question mark of the
    // title has to be escaped, or it would make the w optional.
    EXPECT_TRUE(infoText.contains(QRegularExpression(QStringLiteral("Title:\\s+Design: Q3/Q4 review\\?\n")))) << infoText.toStdString();
    EXPECT_TRUE(infoText.contains(QRegularExpression(QStringLiteral("Author:\\s+Tanvo\n"))));
    EXPECT_TRUE(infoText.contains(QRegularExpression(QStringLiteral("Creator:\\s+Tanvo for Linux\n"))));
    EXPECT_TRUE(infoText.contains(QRegularExpression(QStringLiteral("Producer:\\s+Qt"))));
    // The dash makes pdftotext write to standard output, where runTool collects it. In the footer
    // pattern the dot before AM accepts whichever space character the text comes back with.
    const QString text = QString::fromUtf8(runTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).output);
    // The page footer in the same date style as the dates of the document.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Generated by Tanvo • Mar 20, 2026, 9:30.AM")))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("3/20/26"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Draft the plan")));
    // Someone without an address, Fay, is listed by name alone, with no empty brackets.
    EXPECT_TRUE(text.contains(QStringLiteral("Attendees: Dana <dana@acme.test>, Eli <DANA@acme.test>, Fay")));
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), path,
                                         folder + QStringLiteral("/meeting")});
    // The rendered page is for looking at and is not checked. It is copied only when the variable
    // names a folder, and QFile::copy does not overwrite, so a picture from an earlier run stays
    // until it is removed.
    if (!qEnvironmentVariableIsEmpty("TANVO_EXPORT_REVIEW_DIR"))
        QFile::copy(folder + QStringLiteral("/meeting-1.png"), qEnvironmentVariable("TANVO_EXPORT_REVIEW_DIR") + QStringLiteral("/meeting-1.png"));
}

// Letter pages where the desktop's locale prints on Letter, A4 everywhere else, with the text
// inside the same margins. Each case is a desktop of that locale (LC_ALL, which the test run
// sets, decides before LC_PAPER).
TEST_F(MeetingExportTest, PdfPagesAreThePaperOfTheLocale)
{
    const auto meeting = sampleMeeting();
    const QString folder = makeTemporaryFolder(QStringLiteral("meetingpaper"));
    // The sizes are regular expressions, so the brackets are escaped. A4 is about 595.28 by 841.89
    // points, which may be printed rounded or with decimals, hence 841 or 842. The pairs show that
    // the country decides and not the language: US and British English differ, while Mexico shares
    // Letter with the United States.
    const struct {
        const char* paperLocale;
        const char* pageSize;
    } cases[] = {
        {"en_US.UTF-8", "612 x 792 pts \\(letter\\)"},
        {"es_MX.UTF-8", "612 x 792 pts \\(letter\\)"},
        {"de_DE.UTF-8", "595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)"},
        {"en_GB.UTF-8", "595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)"},
    };
    const QByteArray previous = qgetenv("LC_ALL");
    // A guard puts the locale back even when an ASSERT leaves the test early; the setting belongs
    // to the whole process and would reach later tests.
    const auto restore = qScopeGuard([&] { qputenv("LC_ALL", previous); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paperLocale);
        // Has to come before the PDF is made, as the paper is chosen while rendering.
        qputenv("LC_ALL", c.paperLocale);
        const auto pdf = MacMeetingExportService::pdfData(*meeting, exportOptions());
        ASSERT_TRUE(pdf);
        const QString path = writeTemporary(folder, QString::fromLatin1(c.paperLocale) + QStringLiteral(".pdf"), *pdf);
        const QString info = QString::fromUtf8(runTool(QStringLiteral("pdfinfo"), {path}).output);
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+") + QString::fromLatin1(c.pageSize)))) << info.toStdString();
        // Every line of the text still on the page, the footer included.
        const QString text = QString::fromUtf8(runTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).output);
        EXPECT_TRUE(text.contains(QStringLiteral("Draft the plan")));
        EXPECT_TRUE(text.contains(QStringLiteral("Generated by Tanvo")));
    }
}

TEST_F(MeetingExportTest, SaveCopyAndWriteFailure)
{
    const auto meeting = sampleMeeting();
    ScriptedInteraction script;
    MacMeetingExportService service(script.interaction());
    const QString folder = makeTemporaryFolder(QStringLiteral("meetingsave"));
    script.savePath = folder + QStringLiteral("/m.md");
    EXPECT_EQ(service.exportMeeting(*meeting, MacMeetingExportService::Format::markdown, exportOptions()), script.savePath);
    EXPECT_EQ(script.panels[0].title, "Export Meeting");
    // Meeting names lose the forbidden characters, whereas clip and note names have a dash in
    // their place.
    EXPECT_EQ(script.panels[0].proposedName, "Design Q3Q4 review — 2026-03-14.md");

    LogCapture log;
    // The folder "none" does not exist, so the write fails. The call then returns nothing, and the
    // error goes to the log and to a single alert; the successful save before it raised none.
    script.savePath = folder + QStringLiteral("/none/m.md");
    EXPECT_FALSE(service.exportMeeting(*meeting, MacMeetingExportService::Format::markdown, exportOptions()));
    EXPECT_TRUE(log.contains(QStringLiteral("❌ MacMeetingExportService: write failed: ")));
    ASSERT_EQ(script.alerts.size(), 1);
    EXPECT_TRUE(script.alerts[0].startsWith(QStringLiteral("Export failed | ")));

    MacMeetingExportService::copyPlainText(*meeting, exportOptions());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), MacMeetingExportService::plainTextDocument(*meeting, exportOptions()));
}

// Builds links from values containing the characters that structure a mailto URL, then takes the
// links apart again. Each value must come back unchanged from its own field, so an address cannot
// add a recipient and a subject cannot replace the body.
TEST_F(MeetingExportTest, MailtoEncodingKeepsHostileValuesInTheirFields)
{
    struct Case {
        const char* name;
        QStringList recipients;
        QString subject;
        QString body;
    };
    const Case cases[] = {
        {"query characters in an address", {QStringLiteral("eve@x.test?cc=boss@x.test&bcc=all@x.test")},
         QStringLiteral("Hi"), QStringLiteral("b")},
        {"fields in the subject", {QStringLiteral("a@x.test")}, QStringLiteral("x&body=evil&cc=boss@x.test#frag"),
         QStringLiteral("real body")},
        {"plus signs and percent", {}, QStringLiteral("1+1=2 100%"), QStringLiteral("a+b\nline two %20")},
        {"comma inside an address", {QStringLiteral("a,b@x.test"), QStringLiteral("c@x.test")}, QString(), QStringLiteral("x")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto url = MacEmailComposerService::mailtoURL(c.recipients, c.subject, c.body);
        ASSERT_TRUE(url);
        const QString encoded = QString::fromLatin1(url->toEncoded());
        // A plus sign has to be written as %2B, because some mail programs read a bare one as a
        // space.
        EXPECT_FALSE(encoded.contains(u'+'));
        EXPECT_EQ(encoded.count(u'?'), 1);
        // The one separator stands between subject and body. An empty subject is left out
        // entirely, so the body is then the only field.
        EXPECT_EQ(encoded.count(u'&'), c.subject.isEmpty() ? 0 : 1);
        // A bare # would start the fragment and cut off everything after it, the body included.
        EXPECT_FALSE(encoded.contains(u'#'));
        const QUrlQuery query(*url);
        EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), c.subject);
        EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), c.body);
        EXPECT_EQ(query.queryItems().size(), c.subject.isEmpty() ? 1 : 2);
        // The path splits at the commas we wrote only.
        QStringList decoded;
        for (const QString& part : url->path(QUrl::FullyEncoded).split(u',', Qt::SkipEmptyParts))
            decoded.append(QUrl::fromPercentEncoding(part.toLatin1()));
        EXPECT_EQ(decoded, c.recipients);
    }
    EXPECT_EQ(QString::fromLatin1(MacEmailComposerService::mailtoURL({}, QString(), QString())->toEncoded()), "mailto:");
}

TEST_F(MeetingExportTest, ComposeBodiesRecipientsAndSentMarks)
{
    // The surrounding spaces are there to be trimmed: the letters below are signed "Sam". The
    // setting is shared, so it is removed at the end of the test.
    UserDefaults::standard().setValue(QStringLiteral("userName"), QStringLiteral("  Sam  "));
    auto meeting = sampleMeeting();
    MeetingAssignee assignee;
    assignee.email = QStringLiteral("dana@ACME.test");
    MeetingAssignee other;
    other.email = QStringLiteral("gus@acme.test");
    meeting->setAssignees({assignee, other});
    // Three spellings of one address, two from attendees and one from an assignee, become a single
    // lower-case entry. Attendees come before assignees.
    EXPECT_EQ(MacEmailComposerService::recipients(*meeting), (QStringList{"dana@acme.test", "gus@acme.test"}));

    // The open item shows assignee, due date, priority and indented notes. The finished one has a
    // tick in place of the bullet and no priority, although it has one stored.
    EXPECT_EQ(MacEmailComposerService::actionItemsBody(*meeting),
              QStringLiteral("Hi,\n\nFollowing up on \"Design: Q3/Q4 review?\" on Mar 14, 2026, 3:00\u202FPM — here are the "
                             "action items we agreed on:\n\n• Draft the plan — Eli (due Mar 21, 2026, 5:00\u202FPM) [High]\n"
                             "    Include costs\n✓ Book the room\n\nLet me know if I missed anything.\n\nThanks,\nSam\n"));
    EXPECT_TRUE(MacEmailComposerService::summaryBody(*meeting).endsWith(
        QStringLiteral(":\n\nWe agreed on the Q3 scope.\n\nDecisions:\n• Ship the editor first (by Dana)\n\nBest,\nSam\n")));

    ScriptedInteraction script;
    MacEmailComposerService composer(script.interaction());
    ASSERT_TRUE(composer.compose(*meeting, MacEmailComposerService::Kind::actionItems));
    const QUrlQuery query(script.openedUrls[0]);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), "Action Items: Design: Q3/Q4 review?");
    // Composing marks the items as sent to every recipient, the finished item included. Doing it a
    // second time must not add the addresses again, so the count stays at 2.
    for (const auto& item : meeting->actionItems())
        EXPECT_EQ(item.sentToEmails, (QStringList{"dana@acme.test", "gus@acme.test"}));
    ASSERT_TRUE(composer.compose(*meeting, MacEmailComposerService::Kind::actionItems));
    EXPECT_EQ(meeting->actionItems()[0].sentToEmails.size(), 2);

    ASSERT_TRUE(composer.compose(*meeting, MacEmailComposerService::Kind::fullRecap));
    EXPECT_TRUE(QUrlQuery(script.openedUrls.last()).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded).endsWith(QStringLiteral("\n— Sam\n")));

    auto empty = Meeting::create(QUuid::createUuid(), QString(), std::nullopt, std::nullopt, MeetingStatus::completed, {}, QString(), {});
    // The meeting gets decisions but no summary, to show that decisions alone are not enough for a
    // summary e-mail.
    empty->setDecisions(meeting->decisions());
    EXPECT_FALSE(composer.compose(*empty, MacEmailComposerService::Kind::actionItems));
    EXPECT_FALSE(composer.compose(*empty, MacEmailComposerService::Kind::summary));
    // Looks at the last two alerts only, in the order of the two refused calls.
    EXPECT_EQ(script.alerts.mid(script.alerts.size() - 2),
              (QStringList{"Nothing to send | This meeting has no action items yet. Run AI analysis first.",
                           "Nothing to send | This meeting has no summary yet. Run AI analysis first."}));
    // From here on opening a link fails. The draft with a body gets as far as that and reports it,
    // while the blank one is refused earlier: its alert speaks of the empty body and not of the
    // mail client.
    script.opens = false;
    EXPECT_FALSE(composer.composeDraft(*empty, QStringLiteral("Follow-up"), QStringLiteral("Body")));
    EXPECT_TRUE(script.alerts.last().startsWith(QStringLiteral("No mail client | ")));
    EXPECT_FALSE(composer.composeDraft(*empty, QStringLiteral("Follow-up"), QStringLiteral(" \n")));
    EXPECT_EQ(script.alerts.last(), "Nothing to send | The draft body is empty.");
    UserDefaults::standard().remove(QStringLiteral("userName"));
}

TEST_F(MeetingExportTest, NoteExportFormatsAndSharing)
{
    auto note = MosswickNote::make(QUuid::createUuid(), QStringLiteral("Plan: a/b"), QStringLiteral("Line one\nLine two"),
                                   utc(2026, 3, 1), utc(2026, 3, 12, 10, 15), {}, false);
    // Notes put the date first, and it is the date of the last update, March 12, not of creation.
    EXPECT_EQ(MacNoteExportService::fileName(*note, MacNoteExportService::Format::markdown), "2026-03-12 — Plan- a-b.md");
    expectMatchesGolden(MacNoteExportService::markdownDocument(*note).toUtf8(), QStringLiteral("note.md"));
    // Plain text is the note's body alone, without the title or the update line that Markdown
    // adds.
    EXPECT_EQ(MacNoteExportService::render(*note, MacNoteExportService::Format::plainText)->data, "Line one\nLine two");

    const auto pdf = MacNoteExportService::pdfData(*note);
    ASSERT_TRUE(pdf);
    const QString folder = makeTemporaryFolder(QStringLiteral("notepdf"));
    const QString path = writeTemporary(folder, QStringLiteral("note.pdf"), *pdf);
    const QString info = QString::fromUtf8(runTool(QStringLiteral("pdfinfo"), {path}).output);
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Author:\\s+Tanvo\n"))));
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Plan: a/b\n"))));
    EXPECT_TRUE(runTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).output.contains("Line two"));

    // Date and extension whole, the title cut so that the name fits in 255 bytes.
    note->setTitle(QString(300, QChar(0x4E2D)));
    // The date with its dash takes 15 bytes and the extension 4, leaving 236. That holds 78
    // characters of three bytes, with two bytes unused, so the name ends up at 254.
    EXPECT_EQ(MacNoteExportService::fileName(*note, MacNoteExportService::Format::pdf),
              QStringLiteral("2026-03-12 — ") + QString(78, QChar(0x4E2D)) + QStringLiteral(".pdf"));
    note->setTitle(QStringLiteral("   "));
    // A blank title becomes "Note" in the file name but "Untitled Note" in the document's heading.
    EXPECT_EQ(MacNoteExportService::fileName(*note, MacNoteExportService::Format::pdf), "2026-03-12 — Note.pdf");
    EXPECT_EQ(MacNoteExportService::markdownDocument(*note).toStdString(), "# Untitled Note\n_Last updated Mar 12, 2026, 10:15\u202FAM_\n\nLine one\nLine two");

    QStringList shared;
    ScriptedInteraction script;
    // The second argument takes over the sharing step and receives the path of the written file.
    // It holds a reference to the list, which must therefore outlive the service.
    MacNoteExportService service(script.interaction(), [&shared](const QString& file) { shared.append(file); });
    const auto first = service.share(*note, MacNoteExportService::Format::markdown);
    const auto second = service.share(*note, MacNoteExportService::Format::markdown);
    ASSERT_TRUE(first && second);
    // Sharing the same note again uses the same path and adds no numbered copy, yet the handler is
    // called both times.
    EXPECT_EQ(*first, *second);
    EXPECT_EQ(shared.size(), 2);
    EXPECT_TRUE(first->startsWith(ExportSupport::privateTemporaryFolder() + u'/'));
    // Shared files hold private notes, so neither the group nor others may read the folder, and it
    // must not be the common temporary folder itself.
    EXPECT_EQ(QFileInfo(ExportSupport::privateTemporaryFolder()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
    EXPECT_NE(ExportSupport::privateTemporaryFolder(), QDir::tempPath());

    MacNoteExportService reveal(script.interaction());
    ASSERT_TRUE(reveal.share(*note, MacNoteExportService::Format::plainText));
    // Without a sharing handler the service opens the folder that holds the file, not the file.
    EXPECT_EQ(script.openedUrls.last(), QUrl::fromLocalFile(ExportSupport::privateTemporaryFolder()));
}
