// Draft records, the draft's renderings (plain text, DOCX, PDF) and its export and e-mail paths.

#include "ExportTestSupport.h"

#include "integrations/DocxWriter.h"
#include "integrations/MacDraftExportService.h"
#include "platform/Json.h"

#include "../../support/TestEnvironment.h"

#include <QRegularExpression>
#include <QUrlQuery>

#include <zip.h>

using namespace tanvo;
using namespace tanvo::test;

// Compares the results of the draft code with exact strings, sizes and stored golden files, then
// has independent tools read the DOCX and PDF bytes back. Tests of drafts start from the same
// sampleDraft() and change only the fields they are about, so the sample's date, title and two
// sources show up in many expected values. Saving and e-mailing run through a scripted
// interaction, which supplies the user's answers and records the panels, alerts and opened URLs.
// Several renderings are checked against each other, so a change in the plain text or the DOCX
// bytes also reaches the save and e-mail tests.
TEST(MultiSourceDraftTemplates, RawValuesTitlesAndSkeletons)
{
    EXPECT_EQ(DraftTemplates::allCases().size(), 5);
    EXPECT_EQ(DraftTemplates::fromRawValue(u"meetingMinutesDigest"), MultiSourceDraftTemplate::meetingMinutesDigest);
    EXPECT_EQ(DraftTemplates::title(MultiSourceDraftTemplate::meetingMinutesDigest), "Multi-Meeting Digest");
    // The display title is not accepted as a raw value, and letter case counts.
    EXPECT_FALSE(DraftTemplates::fromRawValue(u"Multi-Meeting Digest"));
    EXPECT_FALSE(DraftTemplates::fromRawValue(u"StatusReport"));
    EXPECT_EQ(DraftTemplates::sectionSkeleton(MultiSourceDraftTemplate::executiveBrief).size(), 5);
    EXPECT_EQ(DraftTemplates::sectionSkeleton(MultiSourceDraftTemplate::meetingMinutesDigest).size(), 4);
    // Together with the two templates above, these make up all five cases.
    for (const auto t : {MultiSourceDraftTemplate::statusReport, MultiSourceDraftTemplate::rfpResponse,
                         MultiSourceDraftTemplate::projectPlan})
        EXPECT_EQ(DraftTemplates::sectionSkeleton(t).size(), 6);
    EXPECT_EQ(DraftTemplates::maxOutputTokens(MultiSourceDraftTemplate::rfpResponse), 1550);
    EXPECT_EQ(DraftTemplates::targetWordRange(MultiSourceDraftTemplate::executiveBrief), std::pair(200, 400));
}

TEST(MultiSourceDraftScope, CaseTakesPartInEqualityAndHash)
{
    // Both scopes carry the same id, so only the case can tell them apart.
    const QUuid id = QUuid::createUuid();
    EXPECT_NE(MultiSourceDraftScope::project(id), MultiSourceDraftScope::client(id));
    EXPECT_NE(qHash(MultiSourceDraftScope::project(id)), qHash(MultiSourceDraftScope::client(id)));
    EXPECT_EQ(MultiSourceDraftScope::client(id), MultiSourceDraftScope::client(id));
}

TEST(MultiSourceDraftJson, RoundTripsAndRequiresEveryKey)
{
    const MultiSourceDraft draft = sampleDraft();
    const QByteArray json = draft.toJson();
    // Pins the compact form, the key order and the id's spelling. QUuid's own text would be lower
    // case and in braces.
    EXPECT_TRUE(json.startsWith("{\"id\":\"6A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D\",\"scope\":{\"kindRaw\""));
    EXPECT_EQ(MultiSourceDraft::fromJson(json), draft);

    for (const char* key : {"id", "scope", "template", "title", "body", "sourceMeetingTitles", "generatedAt"}) {
        SCOPED_TRACE(key);
        // Parsed afresh for each key, so exactly one is missing and a failure can't come from an
        // earlier removal.
        auto object = *Json::parse(json);
        object.erase(key);
        EXPECT_THROW(MultiSourceDraft::fromJson(Json::dumpUtf8(object)), Json::DecodeError);
    }
    auto object = *Json::parse(json);
    // The keys inside the scope object are required as well.
    object["scope"].erase("label");
    EXPECT_THROW(MultiSourceDraft::fromJson(Json::dumpUtf8(object)), Json::DecodeError);
    object = *Json::parse(json);
    // This is the display title where the raw value belongs, so decoding must refuse it instead of
    // choosing a default.
    object["template"] = "Status Report";
    EXPECT_THROW(MultiSourceDraft::fromJson(Json::dumpUtf8(object)), Json::DecodeError);

    MultiSourceDraft later = draft;
    // A single millisecond is enough to make two drafts differ.
    later.generatedAt = draft.generatedAt.addMSecs(1);
    EXPECT_NE(later, draft);
    MultiSourceDraft reordered = draft;
    // The order of the sources is part of equality, not just the set of titles.
    std::swap(reordered.sourceMeetingTitles[0], reordered.sourceMeetingTitles[1]);
    EXPECT_NE(reordered, draft);
}

TEST(DraftExportFileName, CleansCutsAndFallsBack)
{
    struct Case {
        const char* name;
        QString title;
        MacDraftExportService::Format format;
        QString expected;
    };
    const Case cases[] = {
        {"hostile characters dropped", QStringLiteral("Q1 Status: Report?"), MacDraftExportService::Format::pdf,
         QStringLiteral("2026-03-14 — Q1 Status Report.pdf")},
        {"empty title uses the template", QString(), MacDraftExportService::Format::docx,
         QStringLiteral("2026-03-14 — Status Report.docx")},
        {"only removed characters", QStringLiteral("???"), MacDraftExportService::Format::plainText,
         QStringLiteral("2026-03-14 — .txt")},
        {"cut to 90", QString(120, u'a'), MacDraftExportService::Format::pdf,
         QStringLiteral("2026-03-14 — ") + QString(90, u'a') + QStringLiteral(".pdf")},
        // 90 letters under 100 marks each (201 bytes a letter): the name keeps to its 255 bytes
        // with the first letter whole, the date and extension too.
        {"cut to 255 bytes", (QStringLiteral("e") + QString(100, QChar(0x0301))).repeated(90), MacDraftExportService::Format::pdf,
         QStringLiteral("2026-03-14 — e") + QString(100, QChar(0x0301)) + QStringLiteral(".pdf")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MultiSourceDraft draft = sampleDraft();
        draft.title = c.title;
        EXPECT_EQ(MacDraftExportService::fileName(draft, c.format), c.expected);
    }
}

TEST(DraftExportBody, ClassesAndCleansLines)
{
    struct Case {
        QString line;
        QString expected;
    };
    // At most six hashes are taken as a heading mark, so a seventh stays in the text, and "#Tags"
    // loses its hash even without a space. Numbers, dashes, stars, pluses and checkboxes all
    // become the same bullet. Headings keep their inline marks, whereas ordinary lines lose stars
    // and underscores, even the one inside snake_case.
    const Case cases[] = {
        {QStringLiteral("####### Seven"), QStringLiteral("# Seven")},
        {QStringLiteral("#Tags"), QStringLiteral("Tags")},
        {QStringLiteral("## **Risks**"), QStringLiteral("**Risks**")},
        {QStringLiteral("1. Ship it"), QStringLiteral("• Ship it")},
        {QStringLiteral("- Ship it"), QStringLiteral("• Ship it")},
        {QStringLiteral("* Ship it"), QStringLiteral("• Ship it")},
        {QStringLiteral("+ Ship it"), QStringLiteral("• Ship it")},
        {QStringLiteral("- [x] Ship it"), QStringLiteral("• Ship it")},
        {QStringLiteral("* [ ] Ship it"), QStringLiteral("• Ship it")},
        {QStringLiteral("> Quoted text"), QStringLiteral("Quoted text")},
        {QStringLiteral("see [the plan](x)"), QStringLiteral("see the plan")},
        {QStringLiteral("a<BR/>b"), QStringLiteral("a\nb")},
        {QStringLiteral("snake_case and **bold**"), QStringLiteral("snakecase and bold")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        MultiSourceDraft draft = sampleDraft();
        // A heading that opens the body is dropped. The extra first line takes that role,
        // otherwise the heading cases would vanish instead of being converted.
        draft.body = QStringLiteral("# dropped\n") + c.line;
        EXPECT_EQ(MacDraftExportService::markdownToPlain(draft), c.expected);
    }

    MultiSourceDraft draft = sampleDraft();
    // Blank lines before the opening heading go along with it, and only that one heading is
    // removed.
    draft.body = QStringLiteral("\n  \n## Background\nkept\n# later heading");
    EXPECT_EQ(MacDraftExportService::bodyLines(draft), (QStringList{"kept", "# later heading"}));
    // Three blank lines between the letters shrink to two. With no heading at the start, the first
    // line is kept.
    draft.body = QStringLiteral("a\n\n\n\nb");
    EXPECT_EQ(MacDraftExportService::markdownToPlain(draft), QStringLiteral("a\n\n\nb"));
}

TEST(DraftExportHeader, ScopeAndSourcesLines)
{
    MultiSourceDraft draft = sampleDraft();
    draft.scope = {QStringLiteral("client"), QStringLiteral("Acme")};
    EXPECT_EQ(MacDraftExportService::scopeLine(draft), "Client: Acme");
    draft.sourceMeetingTitles = {QStringLiteral("one")};
    EXPECT_EQ(MacDraftExportService::sourcesLine(draft), "Source: 1 meeting");
    draft.sourceMeetingTitles.append(QStringLiteral("two"));
    EXPECT_EQ(MacDraftExportService::sourcesLine(draft), "Sources: 2 meetings");
    // Without sources and without a scope label both header lines are left out entirely, so the
    // date is followed by one blank line and the body.
    draft.sourceMeetingTitles.clear();
    draft.scope.label.clear();
    draft.body = QStringLiteral("Body");
    EXPECT_EQ(MacDraftExportService::plainText(draft),
              sampleDraft().title + QStringLiteral("\nGenerated ") + ExportSupport::mediumDateShortTime(draft.generatedAt)
                  + QStringLiteral("\n\nBody"));
}

TEST(DraftExportGolden, PlainTextAndDocxBytes)
{
    const MultiSourceDraft draft = sampleDraft();
    expectMatchesGolden(MacDraftExportService::plainText(draft).toUtf8(), QStringLiteral("draft.txt"));
    const QByteArray docx = MacDraftExportService::docxData(draft);
    expectMatchesGolden(docx, QStringLiteral("draft.docx"));
    // Two runs must give identical bytes, so nothing in the archive may depend on the current
    // time. The golden file and the save test rely on this.
    EXPECT_EQ(docx, MacDraftExportService::docxData(draft));
    const QByteArray documentXml = MacDraftExportService::documentXml(draft).toUtf8();
    // Everything but the document part has a fixed size: 440 + 302 bytes for the other two parts,
    // 3 x 30 for local headers, 3 x 46 for central ones, 2 x 47 for the three names stored twice
    // and 22 for the end record, 1086 in total.
    EXPECT_EQ(docx.size(), 1086 + documentXml.size());
    // All five XML special characters of the title must be escaped, and xml:space keeps Word from
    // trimming spaces at the ends of a run.
    EXPECT_TRUE(documentXml.contains(
        "<w:p><w:pPr><w:pStyle w:val=\"Title\"/></w:pPr><w:r><w:t xml:space=\"preserve\">Apollo — Status Report: Q1 "
        "&quot;Plan&quot; &amp; &lt;Budget&gt; &apos;v2&apos;</w:t></w:r></w:p>"));
    EXPECT_TRUE(documentXml.contains("\n<w:p><w:r><w:rPr><w:i/></w:rPr><w:t xml:space=\"preserve\">Generated "));
    // A blank line still becomes a paragraph with an empty run, which keeps the vertical gap.
    EXPECT_TRUE(documentXml.contains("<w:p><w:r><w:t xml:space=\"preserve\"></w:t></w:r></w:p>"));
    EXPECT_TRUE(documentXml.contains(
        "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">Executive Summary</w:t></w:r></w:p>"));
    EXPECT_TRUE(documentXml.contains("  <w:body>\n    <w:p><w:pPr>"));

    // unzip verifies every CRC; libzip reads the entries back in order, all stored.
    const QString folder = makeTemporaryFolder(QStringLiteral("docx"));
    const QString path = writeTemporary(folder, QStringLiteral("draft.docx"), docx);
    const auto tested = runTool(QStringLiteral("unzip"), {QStringLiteral("-t"), path});
    EXPECT_EQ(tested.exitCode, 0) << tested.output.toStdString();
    int error = 0;
    // ZIP_CHECKCONS makes libzip compare the local headers with the central directory and refuse
    // an archive where they disagree.
    zip_t* archive = zip_open(path.toUtf8().constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    ASSERT_NE(archive, nullptr) << error;
    ASSERT_EQ(zip_get_num_entries(archive, 0), 3);
    const char* names[] = {"[Content_Types].xml", "_rels/.rels", "word/document.xml"};
    const qint64 sizes[] = {440, 302, documentXml.size()};
    for (int i = 0; i < 3; ++i) {
        zip_stat_t stat;
        ASSERT_EQ(zip_stat_index(archive, i, 0, &stat), 0);
        EXPECT_STREQ(stat.name, names[i]);
        // Stored entries are not compressed, which is why the size sum above can be exact.
        EXPECT_EQ(stat.comp_method, ZIP_CM_STORE);
        EXPECT_EQ(qint64(stat.size), sizes[i]);
    }
    zip_file_t* entry = zip_fopen_index(archive, 2, 0);
    ASSERT_NE(entry, nullptr);
    // The buffer has exactly the expected length, so a short read shows up in the returned count.
    QByteArray read(documentXml.size(), '\0');
    EXPECT_EQ(zip_fread(entry, read.data(), read.size()), read.size());
    zip_fclose(entry);
    zip_close(archive);
    EXPECT_EQ(read, documentXml);
}

TEST(DocxWriter, CrcAndContainerLayout)
{
    EXPECT_EQ(DocxWriter::crc32({}), 0u);
    // The standard check value of CRC-32, the variant that ZIP uses.
    EXPECT_EQ(DocxWriter::crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(DocxWriter::contentTypesXml().toUtf8().size(), 440);
    EXPECT_EQ(DocxWriter::relationshipsXml().toUtf8().size(), 302);
    EXPECT_EQ(DocxWriter::documentHeader().toUtf8().size(), 155);
    EXPECT_EQ(DocxWriter::documentFooter().toUtf8().size(), 172);
    const QByteArray zip = DocxWriter::zipStored({{QStringLiteral("a"), QByteArray("xy")}});
    // Local header (30 + 1 + 2), central header (46 + 1), end record (22).
    EXPECT_EQ(zip.size(), 33 + 47 + 22);
    EXPECT_EQ(zip.left(4), QByteArray("PK\x03\x04"));
    // The local part ends at 33, where the central header starts. That one is 47 bytes long, so
    // the end record follows at 33 + 47 = 80.
    EXPECT_EQ(zip.mid(33, 4), QByteArray("PK\x01\x02"));
    EXPECT_EQ(zip.mid(80, 4), QByteArray("PK\x05\x06"));
    // ZIP holds a name's length in 16 bits, at most 65535. Cut to that width, 70000 would be
    // written as 4464 and give a corrupt archive, so the writer has to throw.
    EXPECT_THROW(DocxWriter::zipStored({{QString(70000, u'n'), QByteArray()}}), std::length_error);
}

TEST(DraftExportPdf, PaginatesAndReadsBack)
{
    MultiSourceDraft draft = sampleDraft();
    QStringList paragraphs;
    // Numbered paragraphs let the text check below see that both the first and the last survived
    // the page breaks.
    for (int i = 1; i <= 160; ++i)
        paragraphs.append(QStringLiteral("Paragraph %1 of the long body, long enough to wrap across the line at least once "
                                         "when set in the body font.").arg(i));
    draft.body = paragraphs.join(u'\n');
    const auto pdf = MacDraftExportService::pdfData(draft);
    ASSERT_TRUE(pdf);
    const QString folder = makeTemporaryFolder(QStringLiteral("draftpdf"));
    const QString path = writeTemporary(folder, QStringLiteral("draft.pdf"), *pdf);
    const auto info = runTool(QStringLiteral("pdfinfo"), {path});
    ASSERT_EQ(info.exitCode, 0) << info.output.toStdString();
    // 612 x 792 points is US Letter, 8.5 x 11 inches at 72 points an inch.
    EXPECT_TRUE(QString::fromUtf8(info.output).contains(QRegularExpression(QStringLiteral("Page size:\\s+612 x 792 pts")))) << info.output.toStdString();
    // If the pattern doesn't match, the capture is empty and toInt() gives 0, which fails the next
    // check.
    const int pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(info.output)).captured(1).toInt();
    EXPECT_GE(pages, 3);
    const auto text = runTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    // The words after the number matter: "Paragraph 1" alone would also match 10 or 160.
    EXPECT_TRUE(text.output.contains("Paragraph 1 of the long body"));
    EXPECT_TRUE(text.output.contains("Paragraph 160 of the long body"));
    EXPECT_TRUE(text.output.contains("Sources: 2 meetings"));
    // For review: the first page as an image next to the PDF.
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                         QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                         path, folder + QStringLiteral("/draft")});
    // pdftoppm pads the page number to the width of the page count, so ten or more pages give
    // "-01" and fewer give "-1".
    const QString png = QFile::exists(folder + QStringLiteral("/draft-01.png")) ? folder + QStringLiteral("/draft-01.png")
                                                                               : folder + QStringLiteral("/draft-1.png");
    EXPECT_TRUE(QFile::exists(png));
    // The copy is made only when the variable is set, and its outcome has no effect on the test.
    if (!qEnvironmentVariableIsEmpty("TANVO_EXPORT_REVIEW_DIR"))
        QFile::copy(png, qEnvironmentVariable("TANVO_EXPORT_REVIEW_DIR") + QStringLiteral("/draft-1.png"));

    // An empty body must still give a valid document of one page. The newline in the pattern keeps
    // 1 from matching 10 or more.
    draft.body.clear();
    const auto empty = MacDraftExportService::pdfData(draft);
    ASSERT_TRUE(empty);
    const QString emptyPath = writeTemporary(folder, QStringLiteral("empty.pdf"), *empty);
    EXPECT_TRUE(QString::fromUtf8(runTool(QStringLiteral("pdfinfo"), {emptyPath}).output).contains(QRegularExpression(QStringLiteral("Pages:\\s+1\n"))));
}

TEST(DraftExportSave, PanelWriteAndFailure)
{
    const MultiSourceDraft draft = sampleDraft();
    const QString folder = makeTemporaryFolder(QStringLiteral("draftsave"));
    ScriptedInteraction script;
    MacDraftExportService service(script.interaction());

    // No save path is scripted yet, which stands for a cancelled panel. The export returns nothing
    // and, since cancelling is not an error, shows no alert.
    EXPECT_FALSE(service.exportDraft(draft, MacDraftExportService::Format::plainText));
    ASSERT_EQ(script.panels.size(), 1);
    EXPECT_EQ(script.panels[0].title, "Export Draft");
    EXPECT_EQ(script.panels[0].message, QStringLiteral("Save ") + script.panels[0].proposedName);
    EXPECT_EQ(script.panels[0].allowedExtension, "txt");
    EXPECT_TRUE(script.alerts.isEmpty());

    script.savePath = folder + QStringLiteral("/out.docx");
    // On success the chosen path is returned, and the file holds the same bytes as docxData().
    EXPECT_EQ(service.exportDraft(draft, MacDraftExportService::Format::docx), script.savePath);
    QFile written(*script.savePath);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), MacDraftExportService::docxData(draft));

    // The parent folder doesn't exist, so the write fails. Exactly one alert in total also shows
    // that the cancelled and the successful export raised none.
    script.savePath = folder + QStringLiteral("/missing/folder/out.txt");
    EXPECT_FALSE(service.exportDraft(draft, MacDraftExportService::Format::plainText));
    ASSERT_EQ(script.alerts.size(), 1);
    EXPECT_TRUE(script.alerts[0].startsWith(QStringLiteral("Export failed | ")));
    EXPECT_EQ(script.alertStyles[0], AlertStyle::warning);
}

TEST(DraftEmail, CarriesSubjectAndBodyAsSingleFields)
{
    ScriptedInteraction script;
    MacDraftExportService service(script.interaction());
    MultiSourceDraft draft = sampleDraft();
    // Each of these characters has a meaning in a URL. Left bare, & would start another field, #
    // would cut off the rest and + could be read as a space.
    draft.title = QStringLiteral("a+b & c?d=e#f");
    draft.body = QStringLiteral("line & more+plus");
    ASSERT_TRUE(service.emailDraft(draft));
    ASSERT_EQ(script.openedUrls.size(), 1);
    const QUrl url = script.openedUrls[0];
    EXPECT_EQ(url.scheme(), "mailto");
    // The empty path means no recipient is filled in.
    EXPECT_TRUE(url.path().isEmpty());
    const QString encoded = QString::fromLatin1(url.toEncoded());
    EXPECT_TRUE(encoded.contains(QStringLiteral("a%2Bb")));
    const QUrlQuery query(url);
    // Exactly two fields: an unescaped & from the title or the body would add more.
    EXPECT_EQ(query.queryItems().size(), 2);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), draft.title);
    // The mail carries the full plain text with its header lines, not just the body.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), MacDraftExportService::plainText(draft));

    // An empty title is sent as an empty subject, unlike the file name, which falls back to the
    // template.
    draft.title.clear();
    // Simulates a desktop that can't open the URL. The service still tries it, then returns false
    // and tells the user why.
    script.opens = false;
    EXPECT_FALSE(service.emailDraft(draft));
    EXPECT_TRUE(QString::fromLatin1(script.openedUrls.last().toEncoded()).startsWith(QStringLiteral("mailto:?subject=&body=")));
    EXPECT_EQ(script.alerts.last(), QStringLiteral("No mail client | No default mail app is set on this desktop. Set one in your desktop's settings."));
}
