// Readers and chunkers of the document index, on real files: PDFs written with Qt's PDF writer
// (a two-column page among them) or by hand (encrypted), DOCX archives written as ZIP, compound
// files, RTF, HTML and text in several encodings, plus damaged and hostile inputs that must give
// no text quickly, and text whose paragraphs or words are too long for a chunk (every chunk stays
// bounded, nothing of the text is lost). The readers' table (DocumentExtraction) holds one row per
// kind of file the index meets.
#include "DocumentFixtures.h"

#include "integrations/search/DocumentChunker.h"
#include "integrations/search/DocumentTextReaders.h"
#include "integrations/search/HtmlEntities.h"
#include "integrations/search/MacPDFIndexService.h"
#include "support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringEncoder>

#include <gtest/gtest.h>

using namespace tanvo;
using test::numberedWords;

namespace {

// The counts are the wordCount each chunk carries, not a recount of its text. Comparing the list
// with literals therefore checks the number of chunks and the size of each in one expectation.
QList<int> wordCounts(const QList<IndexedChunk>& chunks)
{
    QList<int> counts;
    for (const IndexedChunk& chunk : chunks)
        counts.append(chunk.wordCount);
    return counts;
}

// Every chunk's text after its header line.
QStringList bodies(const QList<IndexedChunk>& chunks)
{
    QStringList texts;
    // Taking the section from field 1 on drops the text up to the first line feed and keeps later
    // ones: "Page 1:\nfoo\nbar" gives "foo\nbar". A chunk whose header spanned two lines would
    // leave part of it in the body and break the comparisons built on this.
    for (const IndexedChunk& chunk : chunks)
        texts.append(chunk.indexedText.section(QLatin1Char('\n'), 1));
    return texts;
}

// One separator stands inside the first paragraph and two between the paragraphs, so the same text
// can be built with any line end. With "\r\n" the middle reads "one\r\nstill the
// first\r\n\r\nSecond", which must still be two paragraphs and not three.
QString twoParagraphs(const QString& separator)
{
    return QStringLiteral("First line of one") + separator + QStringLiteral("still the first") + separator + separator
        + QStringLiteral("Second paragraph here");
}

}  // namespace

TEST(DocumentChunker, PdfPagesAreCutEverySixHundredWordsAndAtEveryPageEnd)
{
    // The three kinds of page a reader can hand over: 1,250 words, which must split as 600 + 600 +
    // 50; a page without a value; and two words surrounded by spaces and a line feed, which the
    // chunk must give trimmed and joined by a single space.
    const std::vector<std::optional<QString>> pages{numberedWords(1250), std::nullopt, QStringLiteral("  closing\nwords  ")};
    const QList<IndexedChunk> chunks = DocumentChunker::chunkPdfPages(pages);
    // Fatal on purpose: the lines below index chunks up to 3, and a shorter list would make them
    // read past its end.
    ASSERT_EQ(chunks.size(), 4);
    // The 50 words left on page 1 are not topped up with the two words of page 3, so a chunk never
    // mixes pages and its page number stays exact.
    EXPECT_EQ(wordCounts(chunks), (QList<int>{600, 600, 50, 2}));
    // The first three chunks come from page 1. Each one repeats the page header and number, since
    // a search hit on a later chunk has to name its page without looking at the chunks before it.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(chunks[i].indexedText.startsWith(QStringLiteral("Page 1:\n"))) << i;
        EXPECT_EQ(chunks[i].pageNumber, 1);
    }
    // Words are numbered from w1, so the first chunk ending in w600 and the next opening with w601
    // shows that neighbouring chunks neither overlap nor leave a gap.
    EXPECT_TRUE(chunks[0].indexedText.endsWith(QStringLiteral(" w600")));
    EXPECT_TRUE(chunks[1].indexedText.startsWith(QStringLiteral("Page 1:\nw601 ")));
    // The skipped second page keeps the third page's number.
    EXPECT_EQ(chunks[3].indexedText, QStringLiteral("Page 3:\nclosing words"));
    EXPECT_EQ(chunks[3].pageNumber, 3);
    // Pages that hold whitespace or nothing produce no chunk at all, not a chunk made of a bare
    // header.
    EXPECT_TRUE(DocumentChunker::chunkPdfPages({QStringLiteral(" \n "), QString()}).isEmpty());
}

TEST(DocumentChunker, PlainTextKeepsWholeParagraphsUpToTheTarget)
{
    // `counts` lists the expected word count of each chunk in order; an empty list means that the
    // text gives no chunk.
    struct Case {
        const char* name;
        QString text;
        QList<int> counts;
    };
    const QString p400a = numberedWords(400, QStringLiteral("a"));
    const QString p400b = numberedWords(400, QStringLiteral("b"));
    // Paragraphs are packed until the next one would pass 600 words. 400 + 400 would make 800, so
    // the second paragraph opens a new chunk; 300 + 300 makes exactly 600 and still fits; 2 + 1 +
    // 3 share one chunk of 6. A single paragraph of 900 words stays whole although it passes the
    // target, unlike the one of 1,300 words in the test of bounded chunks.
    const Case cases[] = {
        {"two paragraphs of 400 words", p400a + QStringLiteral("\n\n") + p400b, {400, 400}},
        {"one paragraph of 900 words", numberedWords(900), {900}},
        {"small paragraphs share a chunk", QStringLiteral("one two\n\nthree\n\n\n\nfour five six"), {6}},
        {"exactly the target fits", numberedWords(300) + QStringLiteral("\n\n") + numberedWords(300), {600}},
        {"blank text", QStringLiteral(" \n\n \t "), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wordCounts(DocumentChunker::chunkPlainText(c.text, QStringLiteral("notes"))), c.counts);
    }
    // Checks the exact text as well as the counts: spaces around a paragraph go, a run of three
    // line feeds shrinks to one blank line, and the title given by the caller appears in the
    // header as "Document Brief:".
    const QList<IndexedChunk> chunks = DocumentChunker::chunkPlainText(QStringLiteral("  Alpha beta\n\n\n  Gamma  "), QStringLiteral("Brief"));
    ASSERT_EQ(chunks.size(), 1);
    EXPECT_EQ(chunks[0].indexedText, QStringLiteral("Document Brief:\nAlpha beta\n\nGamma"));
    // Plain text has no pages, so the optional page number must be unset rather than 0 or 1.
    EXPECT_FALSE(chunks[0].pageNumber);
}

TEST(DocumentChunker, CarriageReturnLineEndsChunkLikeLineFeeds)
{
    // The line feed version serves as the expected result, so this test keeps holding if the
    // header or the joining of paragraphs changes, as long as the line ends are treated alike.
    const auto reference = DocumentChunker::chunkPlainText(twoParagraphs(QStringLiteral("\n")), QStringLiteral("x"));
    ASSERT_EQ(reference.size(), 1);
    // "\r\n" must count as one line end. If its two characters were taken as two, the break inside
    // the first paragraph would become a blank line and the text would hold three paragraphs
    // instead of two.
    for (const char* separator : {"\r\n", "\r"}) {
        SCOPED_TRACE(separator);
        const auto chunks = DocumentChunker::chunkPlainText(twoParagraphs(QString::fromLatin1(separator)), QStringLiteral("x"));
        ASSERT_EQ(chunks.size(), 1);
        EXPECT_EQ(chunks[0].indexedText, reference[0].indexedText);
        EXPECT_EQ(chunks[0].wordCount, reference[0].wordCount);
    }
}

TEST(DocumentChunker, EveryChunkIsBoundedWhateverTheText)
{
    // At 30,000 characters this word is longer than two full chunks, so it has to be cut inside
    // the word; there is no space at which it could be divided.
    const QString longWord(30000, QLatin1Char('x'));
    QStringList lines;
    // Joined by single line feeds below, these lines form one paragraph of 3,000 words. A line end
    // alone does not end a paragraph, so the cut has to come from the word target: 3,000 / 600 = 5
    // chunks.
    for (int i = 0; i < 3000; ++i)
        lines.append(QStringLiteral("line%1").arg(i));
    // Nine paragraphs of 5,000 characters, each of a different letter, so that a lost or swapped
    // paragraph shows up when the words are compared. Two of them with the blank line between take
    // 10,002 characters and fit a chunk; a third would make 15,004. Hence the counts 2, 2, 2, 2,
    // 1.
    QStringList longWordParagraphs;
    for (int i = 0; i < 9; ++i)
        longWordParagraphs.append(QString(5000, QLatin1Char('a' + i)));
    struct Case {
        const char* name;
        QString text;
        QList<int> counts;
    };
    // In the last row the ten short words close their chunk before the long word, which is then
    // cut into three pieces. Each piece counts as a word, and the last one, being short, shares
    // its chunk with the ten words after it: 10, 1, 1, 1 + 10 = 11. The counts add up to 23
    // although the text has 21 words.
    const Case cases[] = {
        {"5,000 words without a blank line", numberedWords(5000), {600, 600, 600, 600, 600, 600, 600, 600, 200}},
        {"a paragraph just over twice the target", numberedWords(1300), {600, 600, 100}},
        {"3,000 lines without a blank line", lines.join(QLatin1Char('\n')), {600, 600, 600, 600, 600}},
        {"one word longer than two chunks", longWord, {1, 1, 1}},
        {"paragraphs of one long word each", longWordParagraphs.join(QStringLiteral("\n\n")), {2, 2, 2, 2, 1}},
        {"a long word amid short ones", numberedWords(10) + u' ' + longWord + u' ' + numberedWords(10, QStringLiteral("z")),
         {10, 1, 1, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<IndexedChunk> chunks = DocumentChunker::chunkPlainText(c.text, QStringLiteral("notes"));
        EXPECT_EQ(wordCounts(chunks), c.counts);
        // The limit is checked on the text after the header line, so the header's length is not
        // measured here.
        for (const QString& body : bodies(chunks))
            EXPECT_LE(body.size(), DocumentChunker::maximumChunkCharacters);
        // Cut where it had to be, the text keeps every character of its words, in order.
        QString words = DocumentChunker::words(c.text).join(QString());
        // Both sides are reduced to words and joined with nothing between them. The space that the
        // join puts inside a cut word disappears again, so the comparison does not depend on where
        // the cuts fall, yet a dropped, repeated or moved character still makes it fail.
        EXPECT_EQ(DocumentChunker::words(bodies(chunks).join(QLatin1Char(' '))).join(QString()), words);
    }

    // A PDF page of one long word and of words that fill a chunk before the target.
    const std::vector<std::optional<QString>> pages{longWord, QStringList(1000, QString(20, QLatin1Char('p'))).join(u' ')};
    const QList<IndexedChunk> pdfChunks = DocumentChunker::chunkPdfPages(pages);
    // The first page gives three pieces of its long word. On the second, 571 words of 20
    // characters with 570 spaces take 11,990 characters and one more word would make 12,011, so
    // the character limit ends the chunk before 600 words are reached. The remaining 1,000 − 571 =
    // 429 words follow.
    EXPECT_EQ(wordCounts(pdfChunks), (QList<int>{1, 1, 1, 571, 429}));
    for (const QString& body : bodies(pdfChunks))
        EXPECT_LE(body.size(), DocumentChunker::maximumChunkCharacters);
}

TEST(DocumentChunker, TextArrivingInPiecesIsChunkedAsTheWholeText)
{
    const QString longWord(30000, QLatin1Char('q'));
    // Each text has something that a cut between pieces can split: pairs of "\r\n", a paragraph of
    // 4,000 words that has to be cut, words longer than a chunk, a last "\r" that might have been
    // half of a pair, and a run of 40,000 spaces longer than any piece.
    const QString texts[] = {
        twoParagraphs(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n") + numberedWords(700),
        numberedWords(4000) + QStringLiteral("\r\r") + numberedWords(50, QStringLiteral("b")),
        numberedWords(20) + u' ' + longWord + QStringLiteral("\n\n\n") + longWord + u'\r',
        QStringLiteral("word ") + QString(40000, QLatin1Char(' ')) + QStringLiteral("end\n \nafter"),
    };
    for (const QString& text : texts) {
        // Chunking the whole text in one call gives the expected result, so this test says nothing
        // about where the cuts belong; the tests above fix that.
        const QList<IndexedChunk> whole = DocumentChunker::chunkPlainText(text, QStringLiteral("x"));
        // Pieces of one character put each "\r" and its "\n" in separate calls, so the chunker has
        // to remember how the last piece ended. Seven characters cut words at changing places,
        // 4,096 spreads the long word over several calls, and 30,001 is just more than that word's
        // length.
        for (const qsizetype pieceSize : {qsizetype(1), qsizetype(7), qsizetype(4096), qsizetype(30001)}) {
            SCOPED_TRACE(pieceSize);
            DocumentChunker::PlainTextChunker chunker(QStringLiteral("x"));
            // The last piece may be shorter than the others: mid() stops at the end of the text.
            // The views point into `text`, which outlives the chunker, so nothing is copied here.
            for (qsizetype start = 0; start < text.size(); start += pieceSize)
                chunker.append(QStringView(text).mid(start, pieceSize));
            // finish() comes after the last append, since the end of the input is what settles the
            // paragraph still being collected.
            const QList<IndexedChunk> pieces = chunker.finish();
            EXPECT_EQ(bodies(pieces), bodies(whole));
            EXPECT_EQ(wordCounts(pieces), wordCounts(whole));
        }
    }
}

TEST(DocumentTextReaders, PdfGivesTheTextOfEveryPageAndItsTitle)
{
    // The middle page has no text. It must still be counted, or the page numbers of the chunks
    // after it would be one too low.
    const QByteArray pdf = test::makePdf({QStringLiteral("Quarterly revenue grew strongly"), QString(), QStringLiteral("Termination clause")},
                                         QStringLiteral("Master Agreement"));
    const auto text = DocumentTextReaders::readPdf(pdf).value;
    ASSERT_TRUE(text);
    // Fatal, because the pages are indexed and dereferenced below.
    ASSERT_EQ(text->pages.size(), 3u);
    // Compared as words joined by single spaces, because where a PDF reader puts line ends and
    // spaces depends on the layout of the page and not on the text that was written.
    EXPECT_EQ(DocumentChunker::words(*text->pages[0]).join(' '), QStringLiteral("Quarterly revenue grew strongly"));
    // value_or accepts both ways an empty page may come back, as no value or as blank text. The
    // chunker treats the two alike.
    EXPECT_TRUE(DocumentChunker::words(text->pages[1].value_or(QString())).isEmpty());
    EXPECT_EQ(DocumentChunker::words(*text->pages[2]).join(' '), QStringLiteral("Termination clause"));
    EXPECT_EQ(text->title, QStringLiteral("Master Agreement"));

    EXPECT_FALSE(DocumentTextReaders::readPdf(QByteArray()).value);
    // A truncated file may still open (poppler rebuilds the cross-reference table); it must not crash.
    (void)DocumentTextReaders::readPdf(pdf.left(pdf.size() / 3));
    // With no value, `failure` tells the reason. Bytes that are not a PDF must be reported as
    // damaged, which is a different answer for the user than a file that needs a password.
    const auto garbage = DocumentTextReaders::readPdf(QByteArray("not a pdf at all"));
    EXPECT_FALSE(garbage.value);
    EXPECT_EQ(garbage.failure, DocumentTextReaders::Unreadable::damaged);
}

TEST(DocumentTextReaders, DocxParagraphsTabsAndBreaks)
{
    const QString folder = test::makeTemporaryFolder(QStringLiteral("docx"));
    const QString path = folder + QStringLiteral("/brief.docx");
    // The fixture mixes what gives text with what must not. A tab element becomes "\t", a break
    // becomes "\n" within its paragraph, and paragraphs are parted by a blank line, in a table
    // cell too. Deleted text ("gone") and a field's instruction ("PAGE") must not show, and
    // "&amp;" comes out as "&".
    ASSERT_TRUE(test::writeFile(
        path, test::makeDocx(QStringLiteral("<w:p><w:r><w:t>Name</w:t><w:tab/><w:t>Value</w:t></w:r></w:p>"
                                            "<w:p><w:r><w:t>line one</w:t><w:br/><w:t>line two</w:t>"
                                            "<w:delText>gone</w:delText><w:instrText>PAGE</w:instrText></w:r></w:p>"
                                            "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>in a table &amp; more</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"))));
    EXPECT_EQ(DocumentTextReaders::readDocx(path).value,
              QStringLiteral("Name\tValue\n\nline one\nline two\n\nin a table & more"));
}

TEST(DocumentTextReaders, DamagedOrHostileDocxGivesNoTextQuickly)
{
    const QString folder = test::makeTemporaryFolder(QStringLiteral("hostile"));
    struct Case {
        const char* name;
        QByteArray data;
    };
    // Each entity holds ten references to the one before: lol2 stands for 10 copies of lol, lol3
    // for 100 and lol4 for 1,000. The three references in the body would unfold to 3,000 copies
    // from a file of a few hundred bytes.
    const QByteArray bomb =
        "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lollollollollollollollollollol\">"
        "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
        "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">"
        "<!ENTITY lol4 \"&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;\">]>"
        "<w:document xmlns:w=\"x\"><w:body><w:p><w:r><w:t>&lol4;&lol4;&lol4;</w:t></w:r></w:p></w:body></w:document>";
    QByteArray deep = "<w:document xmlns:w=\"x\"><w:body>";
    // The 200,000 paragraphs are opened and never closed. A reader that called itself for each
    // level would use up the stack, and one that waits for the closing tags meets the end of the
    // data first.
    for (int i = 0; i < 200000; ++i)
        deep += "<w:p>";
    // The allocation table's entry for the directory's second sector points back at its first.
    QByteArray loopingDirectory = test::makeLegacyWordDocument();
    // The header takes 512 bytes and table entries are four bytes each, so offset 512 + 8 is entry
    // 2. Writing 1 there, lowest byte first, makes the chain run 1, 2, 1, 2 and so on; following
    // it ends only if the reader bounds or remembers its steps.
    loopingDirectory.replace(512 + 8, 4, QByteArray("\x01\x00\x00\x00", 4));
    QByteArray hugeTable = test::makeLegacyWordDocument();
    // The header field at 0x2C counts the sectors of the allocation table. Lowest byte first,
    // these bytes are 0x0FFFFFFF, or 268,435,455 sectors; at 512 bytes each that is about 137 GB,
    // which must not be reserved on the header's word.
    hugeTable.replace(0x2C, 4, QByteArray("\xFF\xFF\xFF\x0F", 4));
    // The rows fail at different depths: before the archive is recognised, at the missing part,
    // inside the XML, and inside the structure of a compound file. The name .docx is the same for
    // all of them, so the content alone decides how far the reader gets.
    const Case cases[] = {
        {"empty file", QByteArray()},
        {"not a zip", QByteArray("PK\x03\x04 broken archive")},
        {"zip without a document part", test::makeZip({{"readme.txt", QByteArray("hello")}})},
        {"document part that is not XML", test::makeZip({{"word/document.xml", QByteArray("<<<")}})},
        {"entity expansion", test::makeZip({{"word/document.xml", bomb}})},
        {"unclosed deep nesting", test::makeZip({{"word/document.xml", deep}})},
        {"compound file cut after its header", test::makeLegacyWordDocument().left(512)},
        {"compound file whose directory chain loops", loopingDirectory},
        {"compound file claiming a huge allocation table", hugeTable},
        {"relationships leaving the package", test::makeDocxPackage("../../etc/passwd", {})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row overwrites the same file, so a row must be written before it is read and
        // nothing may keep the file open from one row to the next.
        const QString path = folder + QStringLiteral("/file.docx");
        ASSERT_TRUE(test::writeFile(path, c.data));
        QElapsedTimer timer;
        timer.start();
        // Only the value is kept: a row may give no text or some harmless remainder, and the test
        // accepts both. What it fixes is that the call returns, that it returns soon, and that no
        // unfolded entity is in the result.
        const auto text = DocumentTextReaders::readDocx(path).value;
        // An entity reference that is not expanded leaves no text of the entity behind.
        EXPECT_TRUE(!text || !text->contains(QStringLiteral("lollol")));
        // Five seconds leave room for a slow machine while still exposing work that grows out of
        // proportion. The check runs after the call has returned, so a reader that never ended
        // would hang the test here instead of failing it.
        EXPECT_LT(timer.elapsed(), 5000);
    }
}

TEST(DocumentTextReaders, RtfAndHtmlBecomePlainText)
{
    const QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Helvetica;}}{\\colortbl;\\red0\\green0\\blue0;}"
        "{\\*\\generator Writer;}\\f0 Caf\\'e9 \\b bold\\b0  text\\par\n\\par Second \\u8212? dash\\tab end\\par}";
    EXPECT_EQ(DocumentTextReaders::rtfToText(rtf), QStringLiteral("Café bold text\n\nSecond — dash\tend\n"));
    // Without the opening "{\rtf" there is no result, instead of the bytes returned as they are,
    // so a caller can tell a file that is not RTF from an RTF file with no text.
    EXPECT_FALSE(DocumentTextReaders::rtfToText("plain words"));
    QByteArray deep = "{\\rtf1 ";
    // 100,000 groups are opened and none is closed. The reader must give up with no result and
    // must not run out of stack on the way.
    for (int i = 0; i < 100000; ++i)
        deep += '{';
    EXPECT_FALSE(DocumentTextReaders::rtfToText(deep));

    // The script holds a "<p>" inside a string, which must not be taken for a tag, and neither the
    // style rule nor the script may reach the text. "&#8212;" and "&eacute;" cover a numeric and a
    // named reference.
    const QByteArray html = "<!DOCTYPE html><html><head><style>p{color:red}</style><script>var x = '<p>';</script></head>"
                            "<body><p>Fish &amp; chips</p><p>Line<br>break &#8212; &eacute;x</p></body></html>";
    const auto text = DocumentTextReaders::htmlToText(html);
    ASSERT_TRUE(text);
    // Joined as words, the result shows that paragraphs and line breaks part words: without that,
    // "chips" and "Line" would run together, and so would "Line" and "break".
    EXPECT_EQ(DocumentChunker::words(*text).join(' '), QStringLiteral("Fish & chips Line break — éx"));
    EXPECT_FALSE(text->contains(QStringLiteral("color")));
    // Text without any markup gives no result, which lets a caller tell a page from plain text.
    EXPECT_FALSE(DocumentTextReaders::htmlToText("just text"));
}

// RTF bytes (\'hh and plain 8-bit characters) are in the code page of their font's character
// set, else of the document's \ansicpg; each row is a file and the text it must give.
TEST(DocumentTextReaders, RtfTextIsReadInItsFontsCodePage)
{
    // Shift_JIS as Word writes it: every byte as \'hh, except trail bytes that are ASCII letters.
    QByteArray japaneseEscapes;
    // Each byte is written as a backslash, an apostrophe and two hex digits, so the two bytes of 日
    // become \'93\'fa. The reader has to put the pair together again before decoding; either byte
    // alone is no character in this encoding.
    for (const char byte : test::encodeAs(QStringLiteral("日本語"), "Shift_JIS"))
        japaneseEscapes += "\\'" + QByteArray(1, byte).toHex();
    struct Case {
        const char* name;
        QByteArray rtf;
        QString text;
    };
    const Case cases[] = {
        {"the document's code page", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2\\par}", QStringLiteral("Привет\n")},
        {"raw 8-bit characters in that code page", "{\\rtf1\\ansi\\ansicpg1251 \xcf\xf0\xe8\xe2\xe5\xf2}", QStringLiteral("Привет")},
        {"a font's character set over the document's code page",
         "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fswiss\\fcharset238 Arial CE;}}"
         "\\f1 za\\'bf\\'f3\\'b3\\'e6 g\\'ea\\'9cl\\'b9\\par}",
         QStringLiteral("zażółć gęślą\n")},
        {"the default font's character set",
         "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0 Times;}{\\f1\\froman\\fcharset238 Times CE;}}"
         "P\\'f8\\'edli\\'9a \\'9elu\\'9dou\\'e8k\\'fd k\\'f9\\'f2\\par}",
         QStringLiteral("Příliš žluťoučký kůň\n")},
        {"two fonts in one paragraph, and \\plain back to the default",
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f2\\fcharset204 Arial Cyr;}}"
         "Caf\\'e9 {\\f2 \\'cc\\'e8\\'f0} \\f2\\'e4\\'e0 \\plain caf\\'e9\\par}",
         QStringLiteral("Café Мир да café\n")},
        {"a font table without inner groups", "{\\rtf1\\ansi{\\fonttbl\\f0\\fcharset161 Arial Greek;}\\f0 \\'e3\\'e5\\'e9\\'e1}",
         QStringLiteral("γεια")},
        {"double-byte Shift_JIS",
         "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fnil\\fcharset128 MS Mincho;}}\\f0 " + japaneseEscapes + "\\par}",
         QStringLiteral("日本語\n")},
        {"a trail byte written as a plain letter", "{\\rtf1\\ansi\\ansicpg932 \\'83e\\'83L\\'83X\\'83g}", QStringLiteral("テキスト")},
        {"\\u characters with two-byte fallbacks (\\uc2)",
         "{\\rtf1\\ansi\\ansicpg932\\uc2 \\u26085\\'93\\'fa\\u26412\\'96\\'7b\\par}", QStringLiteral("日本\n")},
        {"a \\u character with a one-byte fallback in a Cyrillic document",
         "{\\rtf1\\ansi\\ansicpg1251 \\u1055?\\'f0\\'e8}", QStringLiteral("При")},
        {"the Mac character set", "{\\rtf1\\mac Caf\\'8e}", QStringLiteral("Café")},
        {"a code page no converter has reads as Windows-1252", "{\\rtf1\\ansi\\ansicpg99999 Caf\\'e9}", QStringLiteral("Café")},
        // Only "{\*" marks an ignorable destination; a \* later in a group marks nothing.
        {"\\* in the middle of a group",
         "{\\rtf1\\ansi {\\loch\\b0\\*\\cs7 The quick brown fox} jumps{\\*\\bkmkstart x} over\\par}",
         QStringLiteral("The quick brown fox jumps over\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The result is optional, so a row in which the reader gives nothing fails as well; it
        // does not pass as empty text.
        EXPECT_EQ(DocumentTextReaders::rtfToText(c.rtf), c.text);
    }
}

TEST(DocumentTextReaders, HtmlWithManyAmpersandsIsReadInOnePass)
{
    // An entity is looked for within its longest length only: a page of '&' without ';' (once a
    // minute for a megabyte) reads as fast as any other.
    struct Case {
        const char* name;
        QByteArray body;
        QString words;
    };
    // Looking for a ";" from each of 1,048,576 ampersands to the end would take about 550 billion
    // steps, far beyond the time allowed. In the last row, 0x10FFFF and 1114111 are the same
    // highest code point in hex and decimal; "&amp" without its semicolon stays as written, while
    // "&amp;" becomes "&".
    const Case cases[] = {
        {"1 MB of ampersands", QByteArray(1 << 20, '&'), QString(1 << 20, QLatin1Char('&'))},
        {"ampersands and tags", QByteArray("<p>&a &b</p>").repeated(200000), QStringLiteral("&a &b")},
        {"entities at their longest", "&#x10FFFF; &#1114111; &amp &amp;", QString::fromUcs4(U"\U0010FFFF \U0010FFFF &amp &")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer timer;
        // The clock covers the reader alone. Splitting the result into words happens after the
        // time is checked, so a slow split is not counted against the reader.
        timer.start();
        const auto text = DocumentTextReaders::htmlToText("<html><body>" + c.body + "</body></html>");
        EXPECT_LT(timer.elapsed(), 10000);
        ASSERT_TRUE(text);
        const QStringList words = DocumentChunker::words(*text);
        // This row repeats its paragraph 200,000 times with two words in each, so the count of
        // 400,000 is compared and the row's `words` is not. The names are C strings, hence the
        // std::string: a plain == would compare pointers.
        if (std::string(c.name) == "ampersands and tags")
            EXPECT_EQ(words.size(), 400000);
        else
            EXPECT_EQ(words.join(u' '), c.words);
    }
}

TEST(DocumentTextReaders, TextIsDecodedInTheEncodingsTriedInTurn)
{
    const QString sample = QStringLiteral("Résumé of the naïve plan");
    // The return builds a QByteArray at once because encode() yields an object that converts only
    // when it is assigned, and it refers to the encoder, which ends with this call.
    auto encode = [&sample](QStringConverter::Encoding encoding, bool bom) {
        QStringEncoder encoder(encoding, bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
        return QByteArray(encoder.encode(sample));
    };
    struct Case {
        const char* name;
        QByteArray data;
        std::optional<QString> expected;
    };
    // Sizes are chosen around the block of 1,048,576 bytes. Two less than that in "a", then "Ré",
    // puts the first byte of "é" last in its block and the second first in the next. "Grüße "
    // takes 8 bytes, so with 2^20 − 9 more the 0xE2 is the block's last byte. An incomplete UTF-8
    // character at the end is dropped, but the 0xE9 after "caf" is read as Latin-1 "é". The five
    // bytes of "caf\xE9!" cannot be UTF-16, whose length is even.
    const Case cases[] = {
        {"UTF-8", sample.toUtf8(), sample},
        {"UTF-8 with a byte-order mark", QByteArray("\xEF\xBB\xBF") + sample.toUtf8(), sample},
        {"UTF-16 with a byte-order mark, big-endian", encode(QStringConverter::Utf16BE, true), sample},
        {"UTF-16 little-endian without a mark", encode(QStringConverter::Utf16LE, false), sample},
        {"blank", QByteArray(" \n\t "), std::nullopt},
        {"empty", QByteArray(), std::nullopt},
        {"odd-length Latin-1, in the locale's code page", QByteArray("caf\xE9!"), QStringLiteral("café!")},
        // A file is decoded in blocks of a megabyte: a character may straddle two of them.
        {"UTF-8 across a block boundary", QByteArray((1 << 20) - 2, 'a') + sample.toUtf8(), QString((1 << 20) - 2, u'a') + sample},
        // The end of the bytes, where a reading ends within a character, in the block after.
        {"UTF-8 whose last block is the first byte of a character", QByteArray(1 << 20, 'a') + "\xC3",
         QString(1 << 20, u'a')},
        {"Latin-1 whose one letter beyond ASCII ends it, after a block", QByteArray(1 << 20, 'a') + " caf\xE9",
         QString(1 << 20, u'a') + QStringLiteral(" café")},
        {"UTF-8 cut inside a character that the end of a block splits", QStringLiteral("Grüße ").toUtf8() + QByteArray((1 << 20) - 9, 'a') + "\xE2\x80",
         QStringLiteral("Grüße ") + QString((1 << 20) - 9, u'a')},
        // UTF-8 with one stray byte of Windows-1252.
        {"UTF-8 with a stray byte", sample.toUtf8() + " \x96 " + sample.toUtf8(), sample + QStringLiteral(" – ") + sample},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides are optional, and a missing value equals only a missing value. The blank and
        // empty rows would fail if decodeText returned an empty string for them.
        EXPECT_EQ(DocumentTextReaders::decodeText(c.data), c.expected);
    }
}

// The readers' table: one small file per case, read as the document index reads it (the kind
// from the file's extension), giving either the words of its text in order or the error the
// user sees. Add a case as a row: a name, the file's name and bytes, and what must come out.
TEST(DocumentExtraction, EachFileGivesItsTextOrSaysWhyItHasNone)
{
    using test::encodeAs;
    const QString french = QStringLiteral("Le comité a décidé de reporter la réunion à la semaine prochaine; les élèves étaient très contents.");
    // The curly quotes, the euro sign and the dash exist in Windows-1252 but not in ISO-8859-1,
    // where their bytes are control characters. That makes this sentence able to tell the two
    // encodings apart, which the French one cannot.
    const QString english = QStringLiteral("The budget “as agreed” costs €4,000 – we ship in May and review the plan in June.");
    const QString russian = QStringLiteral("Совещание перенесено на следующую неделю. Бюджет утверждён, сроки остаются прежними!");
    const QString japanese = QStringLiteral("会議は来週に延期されました。予算は承認され、スケジュールは変わりません。");
    const QByteArray koi8 = encodeAs(russian, "KOI8-R");
    ASSERT_EQ(koi8.size() % 2, 0);  // an even count is what a UTF-16 decoding used to accept
    // A run with a drawing and no text element, so that the document is valid and has a paragraph
    // but nothing to index.
    const QByteArray imageRun = "<w:p><w:r><w:drawing><wp:inline><a:graphic><a:graphicData><pic:pic><pic:blipFill>"
                                "<a:blip r:embed=\"rId5\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline>"
                                "</w:drawing></w:r></w:p>";
    // Word stores a text box twice, in the choice for newer readers and in the fallback for older
    // ones. The row built from this expects "Boxed note" once, and ahead of the paragraph that
    // anchors it, so just one of the two branches may be read.
    const QByteArray textBox =
        "<w:p><w:r><w:t>Anchor paragraph</w:t></w:r><w:r><mc:AlternateContent>"
        "<mc:Choice Requires=\"wps\"><w:drawing><wps:wsp><wps:txbx><w:txbxContent><w:p><w:r><w:t>Boxed note</w:t></w:r></w:p>"
        "</w:txbxContent></wps:txbx></wps:wsp></w:drawing></mc:Choice>"
        "<mc:Fallback><w:pict><v:shape><v:textbox><w:txbxContent><w:p><w:r><w:t>Boxed note</w:t></w:r></w:p>"
        "</w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback></mc:AlternateContent></w:r></w:p>";
    // The text goes into the XML as it stands, without escaping; a "&" or "<" in it would have to
    // be written as a reference by the caller.
    const auto paragraph = [](const char* text) { return QByteArray("<w:p><w:r><w:t>") + text + "</w:t></w:r></w:p>"; };
    // The relationships name the headers and footer first, yet the row expects the body, then the
    // notes and comments, then headers and footer, so the order of the output does not follow that
    // list. The two headers carry the same words and are expected once. The separator footnote has
    // no text and must leave nothing.
    const QByteArray everyPart = test::makeDocxPackage(
        "word/document.xml",
        {{"word/document.xml", test::wordDocumentPart(paragraph("Body text"))},
         {"word/_rels/document.xml.rels",
          test::wordRelationships({{"header", "header1.xml"}, {"header", "header2.xml"}, {"footer", "footer1.xml"},
                                   {"footnotes", "footnotes.xml"}, {"endnotes", "endnotes.xml"}, {"comments", "comments.xml"}})},
         {"word/header1.xml", test::wordPart("w:hdr", paragraph("Running head"))},
         {"word/header2.xml", test::wordPart("w:hdr", paragraph("Running head"))},
         {"word/footer1.xml", test::wordPart("w:ftr", paragraph("Page footer"))},
         {"word/footnotes.xml", test::wordPart("w:footnotes", "<w:footnote w:type=\"separator\"><w:p><w:r><w:separator/></w:r></w:p>"
                                                              "</w:footnote><w:footnote>" + paragraph("A footnote") + "</w:footnote>")},
         {"word/endnotes.xml", test::wordPart("w:endnotes", "<w:endnote>" + paragraph("An endnote") + "</w:endnote>")},
         {"word/comments.xml", test::wordPart("w:comments", "<w:comment>" + paragraph("A comment") + "</w:comment>")}});
    // The same part goes into both archives below, so they differ from each other in nothing but
    // the local header, and both must give the same sentence.
    const QByteArray documentPart = test::wordDocumentPart(paragraph("Opened like any reader opens it"));
    const QByteArray extraFieldOfItsOwn = test::makeStoredZip({{"word/document.xml", documentPart}}, {QByteArray("\x01\x02", 2)});
    const QByteArray higherVersionNeeded = test::makeStoredZip({{"word/document.xml", documentPart}}, {QByteArray(), 0x031E});
    const QString korean = QStringLiteral("회의는 다음 주로 연기되었습니다. 예산은 승인되었고 일정은 그대로 유지됩니다.");
    // The letter "č" is what decides this row: its byte 0xE8 is "è" in Windows-1252, while "š" has
    // the same byte in both code pages. A wrong guess would therefore still look almost right.
    const QString slovene = QStringLiteral("Ne vem, če bo šel na sestanek. Jutri bo čas za pogovor o načrtu.");
    // Has no letter beyond ASCII, since it is meant for EBCDIC, where even the plain letters have
    // other byte values and nothing reads as ASCII.
    const QString plainEnglish = QStringLiteral("The meeting moved to next week. The budget was approved and the plan stays as it is.");
    // A page whose scripts fill its first kilobytes before the <meta charset>.
    const QByteArray longPreamble = "<!DOCTYPE html><html><head><script>" + QByteArray("var filler = '<meta charset=koi8-r>';\n").repeated(80)
        + "</script><meta charset=\"windows-1251\"><title>" + encodeAs(QStringLiteral("Аренда"), "windows-1251") + "</title></head><body><p>"
        + encodeAs(russian, "windows-1251") + "</p></body></html>";
    // The encoding must be undone before tags are looked for. "=3D" is "=" and a "=" at a line's
    // end joins the lines, so "</sty=\r\nle>" is "</style>"; left as it is, the style would never
    // close and would swallow the page. "5=3D5" becomes "5=5", and "=E9" is a byte still to be
    // decoded with the declared charset, giving "é".
    const QByteArray quotedPrintable =
        "<html><head><meta http-equiv=3D\"Content-Type\" content=3D\"text/html; charset=3Dwindows-1252\">"
        "<style>p { margin: 0 }</sty=\r\nle><!-- saved from a mail -=\r\n-></head><body><p class=3D\"note\">Caf=E9 opens at ni=\r\nne; "
        "the price is 5=3D5.</p></body></html>";
    // The target starts with a slash and the part's name in the archive does not, so the reader
    // has to resolve one to the other. A fixed lookup of word/document.xml would find nothing
    // here.
    const QByteArray mainPartElsewhere = test::makeDocxPackage(
        "/word/document2.xml", {{"word/document2.xml", test::wordDocumentPart(paragraph("Found through the relationships"))}});
    // The encoder keeps state and writes the byte-order mark before its first output only, so it
    // can serve a single row; a second use would give text without the mark.
    QStringEncoder utf16le(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);

    struct Case {
        const char* name;
        // The name matters twice: its extension chooses the reader, with none at all for "clip",
        // and some of the expected messages quote it.
        QString fileName;
        QByteArray data;
        QString words;  // of the text, joined by single spaces; empty when `error` is expected
        // Defaults to empty, so rows that expect text can leave it out. The loop below uses the
        // empty string to mean that no error may occur.
        QString error = {};
    };
    // Some results need tracing. Nested cells are stored again in a group for readers without
    // nested tables, so "a deep" must come once. "{\v\plain plain}" is shown because \plain also
    // ends hiding. The footnote's text moves behind the sentence after it, so it does not split
    // the paragraph. "&#150;" gives a dash, since HTML reads the references from 128 to 159 as
    // Windows-1252.
    const Case cases[] = {
        // Files whose reader finds no text are not read as bytes of text.
        {"Word 97–2003 document", QStringLiteral("minutes.doc"), test::makeLegacyWordDocument(), {},
         QStringLiteral("Old Word .doc files cannot be read: save this one as .docx in a word processor and add that file instead.")},
        {"blank DOCX", QStringLiteral("blank.docx"), test::makeDocx(test::docxParagraphs({QStringLiteral("  ")})), {},
         QStringLiteral("No text found in “blank.docx”.")},
        {"DOCX holding only a picture", QStringLiteral("scan.docx"), test::makeDocx(QString::fromUtf8(imageRun)), {},
         QStringLiteral("No text found in “scan.docx”.")},
        {"password-protected DOCX", QStringLiteral("salaries.docx"), test::makeEncryptedPackage(), {},
         QStringLiteral("This document is encrypted: save a copy without a password and add that file instead.")},
        {"ZIP archive that is no DOCX", QStringLiteral("archive.docx"), test::makeZip({{"readme.txt", QByteArray("hello there")}}), {},
         QStringLiteral("This Word document couldn't be read.")},
        {"RTF holding only a picture", QStringLiteral("logo.rtf"),
         "{\\rtf1\\ansi{\\*\\shppict{\\pict\\pngblip\\picw10\\pich10 89504e470d0a1a0a0000000d49484452}}"
         "{\\nonshppict{\\pict\\wmetafile8\\picw10\\pich10 010009000003}}}",
         {}, QStringLiteral("No text found in “logo.rtf”.")},
        {"binary file named as text", QStringLiteral("photo.txt"), QByteArray::fromHex("89504E470D0A1A0A0000000D4948445200000010"), {},
         QStringLiteral("This text file couldn't be read.")},
        {"binary file named as a page", QStringLiteral("photo.html"), QByteArray::fromHex("89504E470D0A1A0A0000000D4948445200000010"), {},
         QStringLiteral("No text found in “photo.html”.")},
        {"DOCX whose main part is elsewhere", QStringLiteral("moved.docx"), mainPartElsewhere, QStringLiteral("Found through the relationships")},
        {"PDF locked with a user password", QStringLiteral("locked.pdf"), test::makePasswordProtectedPdf("secret", "Secret plans"), {},
         QStringLiteral("This PDF needs a password to open: save a copy without the password and add that file instead.")},
        // Compound files name their streams in any case.
        {"Word 97–2003 document with its stream named in capitals", QStringLiteral("old.doc"),
         test::makeLegacyWordDocument(QStringLiteral("WORDDOCUMENT")), {},
         QStringLiteral("Old Word .doc files cannot be read: save this one as .docx in a word processor and add that file instead.")},
        {"password-protected DOCX with its package named in small letters", QStringLiteral("locked.docx"),
         test::makeEncryptedPackage(QStringLiteral("encryptedpackage")), {},
         QStringLiteral("This document is encrypted: save a copy without a password and add that file instead.")},
        // ZIP archives whose local headers differ from their central directory open as unzip opens them.
        {"DOCX whose local header has an extra field of its own", QStringLiteral("extra.docx"), extraFieldOfItsOwn,
         QStringLiteral("Opened like any reader opens it")},
        {"DOCX whose local header needs a higher version", QStringLiteral("version.docx"), higherVersionNeeded,
         QStringLiteral("Opened like any reader opens it")},

        // Legacy 8-bit and UTF-16 text.
        {"Latin-1", QStringLiteral("fr.txt"), encodeAs(french, "ISO-8859-1"), french},
        {"Windows-1252", QStringLiteral("en.txt"), encodeAs(english, "windows-1252"), english},
        {"Windows-1251", QStringLiteral("ru.txt"), encodeAs(russian, "windows-1251"), russian},
        {"KOI8-R of an even byte count", QStringLiteral("ru-koi8.txt"), koi8, russian},
        {"Shift_JIS", QStringLiteral("ja.txt"), encodeAs(japanese, "Shift_JIS"), japanese},
        {"UTF-16BE without a byte-order mark", QStringLiteral("en16.txt"), encodeAs(english, "UTF-16BE"), english},
        {"Cyrillic UTF-16BE without a byte-order mark", QStringLiteral("ru16.txt"), encodeAs(russian, "UTF-16BE"), russian},
        {"Cyrillic UTF-16LE without a byte-order mark", QStringLiteral("ru16le.txt"), encodeAs(russian, "UTF-16LE"), russian},
        {"a few Latin-1 words, in the locale's code page", QStringLiteral("short.txt"), QByteArray("Caf\xE9 r\xE9sum\xE9"),
         QStringLiteral("Café résumé")},
        {"UTF-32LE without a byte-order mark", QStringLiteral("ru32.txt"), encodeAs(russian, "UTF-32LE"), russian},
        {"UTF-32BE without a byte-order mark", QStringLiteral("en32.txt"), encodeAs(english, "UTF-32BE"), english},
        // Code pages ICU's detector does not name.
        {"IBM866", QStringLiteral("ru866.txt"), encodeAs(russian, "ibm-866"), russian},
        {"IBM855", QStringLiteral("ru855.txt"), encodeAs(russian, "ibm-855"), russian},
        {"MacCyrillic", QStringLiteral("ru-mac.txt"), encodeAs(russian, "x-mac-cyrillic"), russian},
        {"Johab", QStringLiteral("ko.txt"), test::encodeJohab(korean), korean},
        {"EBCDIC", QStringLiteral("mainframe.txt"), encodeAs(plainEnglish, "ibm-500"), plainEnglish},
        {"Slovene in Windows-1250", QStringLiteral("sl.txt"), encodeAs(slovene, "windows-1250"), slovene},
        // 7-bit text with escapes, which is valid UTF-8 too.
        {"ISO-2022-JP", QStringLiteral("ja-jis.txt"), encodeAs(japanese, "ISO-2022-JP"), japanese},
        {"ISO-2022-KR", QStringLiteral("ko-kr.txt"), encodeAs(korean, "ISO-2022-KR"), korean},

        // Word: spaces of their own, text boxes, the parts beside the body.
        {"a run holding just a space", QStringLiteral("runs.docx"),
         test::makeDocx(QStringLiteral("<w:p><w:r><w:rPr><w:i/></w:rPr><w:t>italics</w:t></w:r><w:r><w:t xml:space=\"preserve\"> </w:t></w:r>"
                                       "<w:r><w:rPr><w:b/></w:rPr><w:t>bold</w:t></w:r><w:r><w:t> </w:t></w:r><w:r><w:t>plain</w:t></w:r></w:p>")),
         QStringLiteral("italics bold plain")},
        {"a text box with its VML fallback", QStringLiteral("box.docx"),
         test::makeZip({{"word/document.xml", test::wordDocumentPart(textBox)}}), QStringLiteral("Boxed note Anchor paragraph")},
        {"headers, footers, footnotes, endnotes and comments", QStringLiteral("parts.docx"), everyPart,
         QStringLiteral("Body text A footnote An endnote A comment Running head Page footer")},

        // HTML: fragments, character sets, named references.
        {"fragment without <html>, <head> or <body>", QStringLiteral("clip"),
         "<style>p { color: red }</style>\n<div class=\"post\"><p>Fragment text &amp; more</p></div>",
         QStringLiteral("Fragment text & more")},
        {"fragment opening with a comment", QStringLiteral("saved.txt"),
         "<!-- saved from a browser --><span>Saved</span> <b>words</b>", QStringLiteral("Saved words")},
        {"<meta charset>", QStringLiteral("ru.html"),
         "<html><head><meta charset=\"windows-1251\"><title>" + encodeAs(QStringLiteral("Отчёт"), "windows-1251")
             + "</title></head><body>" + encodeAs(russian, "windows-1251") + "</body></html>",
         QStringLiteral("Отчёт ") + russian},
        {"<meta http-equiv> charset", QStringLiteral("fr.htm"),
         "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\"></head><body><p>"
             + encodeAs(french, "ISO-8859-1") + "</p></body></html>",
         french},
        {"UTF-16 page with a byte-order mark", QStringLiteral("page.html"),
         QByteArray(utf16le.encode(QStringLiteral("<!DOCTYPE html><html><body><p>") + russian + QStringLiteral("</p></body></html>"))),
         russian},
        {"<meta charset> after a long script", QStringLiteral("rent.html"), longPreamble, QStringLiteral("Аренда ") + russian},
        {"<meta charset=unicode> on an 8-bit page means UTF-8", QStringLiteral("u.html"),
         "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=unicode\"></head><body>" + russian.toUtf8()
             + "</body></html>",
         russian},
        {"a very short page without a label", QStringLiteral("short.html"), "<p>" + encodeAs(QStringLiteral("Аренда"), "windows-1251") + "</p>",
         QStringLiteral("Аренда")},
        {"UTF-32 page without a byte-order mark", QStringLiteral("page32.html"),
         encodeAs(QStringLiteral("<html><body><p>") + russian + QStringLiteral("</p></body></html>"), "UTF-32LE"), russian},
        {"a page still in the quoted-printable encoding of its mail", QStringLiteral("mail.html"), quotedPrintable,
         QStringLiteral("Café opens at nine; the price is 5=5.")},
        {"'>' inside a quoted attribute value", QStringLiteral("attr.html"),
         "<html><body><a title=\"a > b\" href='x>y'>Link text</a> <img alt=\"2 > 1\"> after</body></html>",
         QStringLiteral("Link text after")},
        {"HTML5 named references", QStringLiteral("refs.html"),
         "<p>Brand&trade; &rarr; caf&eacute; &NotEqualTilde; &CounterClockwiseContourIntegral; &#150; &Eacute;&eacute;</p>",
         QStringLiteral("Brand™ → café ≂̸ ∳ – Éé")},

        // RTF: nested tables, hidden text, footnotes.
        {"nested table cells", QStringLiteral("nested.rtf"),
         "{\\rtf1\\ansi outer\\cell{\\pard\\intbl\\itap2 a\\nestcell deep\\nestcell{\\*\\nesttableprops\\trowd\\nestrow}}"
         "{\\nonesttables\\par a\\tab deep\\par}\\cell\\row}",
         QStringLiteral("outer a deep")},
        {"hidden text", QStringLiteral("hidden.rtf"),
         "{\\rtf1\\ansi Visible {\\v hidden words} text \\v secret\\v0 shown {\\v\\plain plain} end\\par}",
         QStringLiteral("Visible text shown plain end")},
        {"a footnote", QStringLiteral("note.rtf"),
         "{\\rtf1\\ansi First sentence.{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn}Source of the figure.} Next one.\\par}",
         QStringLiteral("First sentence. Next one. Source of the figure.")},
    };
    const QString folder = test::makeTemporaryFolder(QStringLiteral("readers"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder + QLatin1Char('/') + c.fileName;
        // Stops the whole test if the file cannot be written, because each later expectation would
        // then be about the disk and not the readers.
        ASSERT_TRUE(test::writeFile(path, c.data));
        try {
            // suffix() gives what follows the last dot, without the dot, and an empty string for
            // "clip". extract() either returns a document or throws a DomainError, so the
            // expectations are split between this block and the handler.
            const ExtractedDocument document = MacPDFIndexService::extract(path, documentKindForExtension(QFileInfo(path).suffix()));
            // Reached when nothing was thrown. A row that expects an error has to fail here,
            // otherwise a reader that wrongly succeeded would be noticed only through the words.
            EXPECT_TRUE(c.error.isEmpty()) << "no error";
            // The header lines are removed and the chunks joined before the comparison, so the
            // rows do not depend on the title or on how the text was divided into chunks.
            EXPECT_EQ(DocumentChunker::words(bodies(document.chunks).join(u' ')).join(u' '), c.words);
        } catch (const DomainError& error) {
            // In a row that expects text, `error` is empty, so any exception fails here and its
            // description appears in the output. The wording is compared in full: changing a
            // message shown to the user means changing the rows that quote it.
            EXPECT_EQ(error.description(), c.error);
            EXPECT_EQ(error.domain(), QStringLiteral("MacPDFIndexError"));
        }
    }
}

// Text files whose only bytes beyond ASCII end them, with no line end after: in a legacy page
// they are read in it, and a UTF-8 file its end cuts inside its last character reads as UTF-8
// without that character; none is refused. Each row is a file read as the document index reads
// it, under the locale of the user it was written for, and the text it must give.
TEST(DocumentExtraction, TextWhoseOddBytesEndItIsRead)
{
    using test::encodeAs;
    // Counts bytes, not characters. Leaving out one byte of "é" (C3 A9) keeps a lone C3, one byte
    // of "…" (E2 80 A6) keeps E2 80, and two bytes of a Chinese character keep its first.
    const auto cutInItsLastCharacter = [](const QString& text, qsizetype bytesLeftOut) {
        QByteArray bytes = text.toUtf8();
        bytes.chop(bytesLeftOut);
        return bytes;
    };
    // The closing "é" is the one character beyond ASCII in some two kilobytes, so there is a
    // single byte, at the very end, from which the encoding can be judged.
    const QString englishNote = QStringLiteral(
        "Notes from the planning meeting\n\n"
        "Present: Anna, Ben, Carla, David and Emma. Apologies from Frank, who is travelling this week.\n\n"
        "Anna opened the meeting with a short review of last quarter. Sales were slightly above the forecast, "
        "mostly thanks to the new customers in the north, but the support team is still short of two people "
        "and the waiting time on the phone line has grown to almost twelve minutes. Ben will talk to human "
        "resources about the open positions and report back next Monday.\n\n"
        "Carla presented the draft budget for next year. The main change is a larger share for training and a "
        "smaller one for travel, since most of the customer visits can now be done by video. David asked whether "
        "the savings on travel would be enough to cover the new laptops; Carla will check the figures with "
        "finance and send an updated sheet before Thursday.\n\n"
        "Emma gave an update on the website. The new pages are ready for testing, and she would like everyone "
        "to try the order form on their phone and write down anything that does not work as expected. The launch "
        "is planned for the first week of next month, as long as the payment provider confirms the new contract "
        "in time.\n\n"
        "Action items: Ben to contact human resources about hiring; Carla to send the updated budget; everyone "
        "to test the order form by Friday; Emma to confirm the launch date with the payment provider.\n\n"
        "The next meeting is on Tuesday at ten. As the meeting room is booked for the training day, we meet at "
        "the café");
    struct Case {
        const char* name;
        QString fileName;
        QByteArray data;
        // The locale of the reader's user, which the table ties to the language of the text. Short
        // files need it: the last byte of "Plzeň" in Windows-1250 is 0xF2, which would be "ò" in
        // Windows-1252.
        const char* locale;
        QString text;
    };
    // The two files about lunch show the distinction being tested. In Latin-1 the file ends in
    // 0xE9, which is a letter and must be kept; the cut UTF-8 one ends in 0xC3, half of a letter,
    // and must lose it, giving "caf". Both have nothing but ASCII before that byte.
    const Case cases[] = {
        {"Latin-1", QStringLiteral("lunch.txt"), encodeAs(QStringLiteral("Lunch at the café"), "ISO-8859-1"), "en_US",
         QStringLiteral("Lunch at the café")},
        {"a name in Latin-1, in Markdown", QStringLiteral("jose.md"), encodeAs(QStringLiteral("José"), "ISO-8859-1"), "en_US", QStringLiteral("José")},
        {"a name in Windows-1252", QStringLiteral("zoe.txt"), encodeAs(QStringLiteral("Zoë"), "windows-1252"), "en_US", QStringLiteral("Zoë")},
        {"a town in Windows-1250", QStringLiteral("plzen.txt"), encodeAs(QStringLiteral("Plzeň"), "windows-1250"), "cs_CZ", QStringLiteral("Plzeň")},
        {"Lithuanian in Windows-1257", QStringLiteral("susitikimas.md"), encodeAs(QStringLiteral("Susitikimas vyks kitą"), "windows-1257"),
         "lt_LT", QStringLiteral("Susitikimas vyks kitą")},
        {"a note of 2 KB in Latin-1", QStringLiteral("planning.txt"), encodeAs(englishNote, "ISO-8859-1"), "en_US", englishNote},
        {"UTF-8 cut inside its last letter", QStringLiteral("cut.txt"), cutInItsLastCharacter(QStringLiteral("Lunch at the café"), 1), "en_US",
         QStringLiteral("Lunch at the caf")},
        {"UTF-8 cut inside its last ellipsis", QStringLiteral("cut.md"), cutInItsLastCharacter(QStringLiteral("See you tomorrow…"), 1), "en_US",
         QStringLiteral("See you tomorrow")},
        {"Cyrillic UTF-8 cut inside its last letter", QStringLiteral("ru.txt"), cutInItsLastCharacter(QStringLiteral("Встреча в пятницу"), 1),
         "ru_RU", QStringLiteral("Встреча в пятниц")},
        {"Chinese UTF-8 cut inside its last character", QStringLiteral("zh.txt"), cutInItsLastCharacter(QStringLiteral("会议推迟到下周"), 2),
         "zh_CN", QStringLiteral("会议推迟到下")},
        {"a German note in UTF-8 cut inside its last letter", QStringLiteral("grüße.txt"),
         cutInItsLastCharacter(QStringLiteral("Jürgen Müller kommt um zehn. Viele Grüße aus Köln, Zoë"), 1), "de_DE",
         QStringLiteral("Jürgen Müller kommt um zehn. Viele Grüße aus Köln, Zo")},
    };
    const QString folder = test::makeTemporaryFolder(QStringLiteral("ending"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Needs its name: a temporary would be gone at the semicolon, whereas this object lives to
        // the end of the loop's body and so covers the extraction.
        const test::DefaultLocale locale(c.locale);
        const QString path = folder + QLatin1Char('/') + c.fileName;
        ASSERT_TRUE(test::writeFile(path, c.data));
        try {
            const ExtractedDocument document = MacPDFIndexService::extract(path, documentKindForExtension(QFileInfo(path).suffix()));
            // Compared as lists of words, since the long note has paragraphs whose blank lines do
            // not matter here.
            EXPECT_EQ(DocumentChunker::words(bodies(document.chunks).join(u' ')), DocumentChunker::words(c.text));
        } catch (const DomainError& error) {
            // No row expects an error, so any is a failure. It is recorded without ending the
            // test, and the remaining rows still run.
            ADD_FAILURE() << error.description().toStdString();
        }
    }
}

TEST(DocumentTextReaders, PdfTextOfTwoColumnsComesColumnByColumn)
{
    // Two columns of a paper at the same line heights: read line by line across the page, the
    // columns interleave ("Abstract cles and adjust…"); in reading order the left one ends first.
    QStringList left;
    QStringList right;
    QStringList expected;
    // The "x" keeps the line and the word apart in names such as "left1x2", so no word occurs
    // twice in the page and a swapped line cannot go unnoticed.
    for (int line = 0; line < 30; ++line) {
        left.append(test::numberedWords(6, QStringLiteral("left%1x").arg(line)));
        right.append(test::numberedWords(6, QStringLiteral("right%1x").arg(line)));
    }
    const QByteArray pdf = test::makeTwoColumnPdf(left, right);
    const auto text = DocumentTextReaders::readPdf(pdf).value;
    ASSERT_TRUE(text);
    // The number of pages and the presence of a value are checked as fatal conditions, because the
    // next line dereferences the first page.
    ASSERT_EQ(text->pages.size(), 1u);
    ASSERT_TRUE(text->pages[0]);
    // The expected order is the 180 words of the left column followed by the 180 of the right.
    // Reading across the page would give six words of each in turn and differ from the seventh
    // word on.
    EXPECT_EQ(DocumentChunker::words(*text->pages[0]), DocumentChunker::words((left + right).join(u' ')));
}

TEST(HtmlEntities, EveryNamedReferenceOfTheStandardAndNothingElse)
{
    struct Case {
        const char* name;
        QString expected;
    };
    // Names are passed without "&" and ";" and their case counts: "eacute" and "Eacute" are two
    // letters, "EACUTE" is none. The first, last and longest names test the ends of the lookup,
    // and the longest with an "X" added tests one character beyond it. "fopf" needs two UTF-16
    // units, so a result cannot be a single QChar.
    const Case cases[] = {
        {"trade", QStringLiteral("™")},
        {"eacute", QStringLiteral("é")},
        {"Eacute", QStringLiteral("É")},
        {"rarr", QStringLiteral("→")},
        {"AElig", QStringLiteral("Æ")},  // the first name
        {"zwnj", QString(QChar(0x200C))},  // the last name
        {"NotEqualTilde", QStringLiteral("≂̸")},  // two characters
        {"CounterClockwiseContourIntegral", QStringLiteral("∳")},  // the longest name
        {"fopf", QString::fromUcs4(U"\U0001D557")},  // beyond the Basic Multilingual Plane
        {"EACUTE", QString()},
        {"notanentity", QString()},
        {"", QString()},
        {"CounterClockwiseContourIntegralX", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Qt treats a null string and an empty one as equal here, so for the unknown names this
        // checks that nothing was found but not which of the two came back.
        EXPECT_EQ(HtmlEntities::decodeNamed(QString::fromLatin1(c.name)), c.expected);
    }
    // A name with letters beyond ASCII is simply unknown. It stands outside the table because the
    // names there are C strings converted as Latin-1.
    EXPECT_EQ(HtmlEntities::decodeNamed(QStringLiteral("ééé")), QString());
}
