// Readers and chunkers of the document index, on real files: PDFs written with Qt's PDF writer,
// DOCX archives written as ZIP, RTF, HTML and text in several encodings, plus damaged and
// hostile inputs that must give no text quickly, and text whose paragraphs or words are too long
// for a chunk (every chunk stays bounded, nothing of the text is lost).
#include "DocumentFixtures.h"

#include "integrations/search/DocumentChunker.h"
#include "integrations/search/DocumentTextReaders.h"
#include "support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QStringEncoder>

#include <gtest/gtest.h>

using namespace tanvo;
using test::numberedWords;

namespace {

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
    for (const IndexedChunk& chunk : chunks)
        texts.append(chunk.indexedText.section(QLatin1Char('\n'), 1));
    return texts;
}

QString twoParagraphs(const QString& separator)
{
    return QStringLiteral("First line of one") + separator + QStringLiteral("still the first") + separator + separator
        + QStringLiteral("Second paragraph here");
}

}  // namespace

TEST(DocumentChunker, PdfPagesAreCutEverySixHundredWordsAndAtEveryPageEnd)
{
    const std::vector<std::optional<QString>> pages{numberedWords(1250), std::nullopt, QStringLiteral("  closing\nwords  ")};
    const QList<IndexedChunk> chunks = DocumentChunker::chunkPdfPages(pages);
    ASSERT_EQ(chunks.size(), 4);
    EXPECT_EQ(wordCounts(chunks), (QList<int>{600, 600, 50, 2}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(chunks[i].indexedText.startsWith(QStringLiteral("Page 1:\n"))) << i;
        EXPECT_EQ(chunks[i].pageNumber, 1);
    }
    EXPECT_TRUE(chunks[0].indexedText.endsWith(QStringLiteral(" w600")));
    EXPECT_TRUE(chunks[1].indexedText.startsWith(QStringLiteral("Page 1:\nw601 ")));
    // The skipped second page keeps the third page's number.
    EXPECT_EQ(chunks[3].indexedText, QStringLiteral("Page 3:\nclosing words"));
    EXPECT_EQ(chunks[3].pageNumber, 3);
    EXPECT_TRUE(DocumentChunker::chunkPdfPages({QStringLiteral(" \n "), QString()}).isEmpty());
}

TEST(DocumentChunker, PlainTextKeepsWholeParagraphsUpToTheTarget)
{
    struct Case {
        const char* name;
        QString text;
        QList<int> counts;
    };
    const QString p400a = numberedWords(400, QStringLiteral("a"));
    const QString p400b = numberedWords(400, QStringLiteral("b"));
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
    const QList<IndexedChunk> chunks = DocumentChunker::chunkPlainText(QStringLiteral("  Alpha beta\n\n\n  Gamma  "), QStringLiteral("Brief"));
    ASSERT_EQ(chunks.size(), 1);
    EXPECT_EQ(chunks[0].indexedText, QStringLiteral("Document Brief:\nAlpha beta\n\nGamma"));
    EXPECT_FALSE(chunks[0].pageNumber);
}

TEST(DocumentChunker, CarriageReturnLineEndsChunkLikeLineFeeds)
{
    const auto reference = DocumentChunker::chunkPlainText(twoParagraphs(QStringLiteral("\n")), QStringLiteral("x"));
    ASSERT_EQ(reference.size(), 1);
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
    const QString longWord(30000, QLatin1Char('x'));
    QStringList lines;
    for (int i = 0; i < 3000; ++i)
        lines.append(QStringLiteral("line%1").arg(i));
    QStringList longWordParagraphs;
    for (int i = 0; i < 9; ++i)
        longWordParagraphs.append(QString(5000, QLatin1Char('a' + i)));
    struct Case {
        const char* name;
        QString text;
        QList<int> counts;
    };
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
        for (const QString& body : bodies(chunks))
            EXPECT_LE(body.size(), DocumentChunker::maximumChunkCharacters);
        // Cut where it had to be, the text keeps every character of its words, in order.
        QString words = DocumentChunker::words(c.text).join(QString());
        EXPECT_EQ(DocumentChunker::words(bodies(chunks).join(QLatin1Char(' '))).join(QString()), words);
    }

    // A PDF page of one long word and of words that fill a chunk before the target.
    const std::vector<std::optional<QString>> pages{longWord, QStringList(1000, QString(20, QLatin1Char('p'))).join(u' ')};
    const QList<IndexedChunk> pdfChunks = DocumentChunker::chunkPdfPages(pages);
    EXPECT_EQ(wordCounts(pdfChunks), (QList<int>{1, 1, 1, 571, 429}));
    for (const QString& body : bodies(pdfChunks))
        EXPECT_LE(body.size(), DocumentChunker::maximumChunkCharacters);
}

TEST(DocumentChunker, TextArrivingInPiecesIsChunkedAsTheWholeText)
{
    const QString longWord(30000, QLatin1Char('q'));
    const QString texts[] = {
        twoParagraphs(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n") + numberedWords(700),
        numberedWords(4000) + QStringLiteral("\r\r") + numberedWords(50, QStringLiteral("b")),
        numberedWords(20) + u' ' + longWord + QStringLiteral("\n\n\n") + longWord + u'\r',
        QStringLiteral("word ") + QString(40000, QLatin1Char(' ')) + QStringLiteral("end\n \nafter"),
    };
    for (const QString& text : texts) {
        const QList<IndexedChunk> whole = DocumentChunker::chunkPlainText(text, QStringLiteral("x"));
        for (const qsizetype pieceSize : {qsizetype(1), qsizetype(7), qsizetype(4096), qsizetype(30001)}) {
            SCOPED_TRACE(pieceSize);
            DocumentChunker::PlainTextChunker chunker(QStringLiteral("x"));
            for (qsizetype start = 0; start < text.size(); start += pieceSize)
                chunker.append(QStringView(text).mid(start, pieceSize));
            const QList<IndexedChunk> pieces = chunker.finish();
            EXPECT_EQ(bodies(pieces), bodies(whole));
            EXPECT_EQ(wordCounts(pieces), wordCounts(whole));
        }
    }
}

TEST(DocumentTextReaders, PdfGivesTheTextOfEveryPageAndItsTitle)
{
    const QByteArray pdf = test::makePdf({QStringLiteral("Quarterly revenue grew strongly"), QString(), QStringLiteral("Termination clause")},
                                         QStringLiteral("Master Agreement"));
    const auto text = DocumentTextReaders::readPdf(pdf);
    ASSERT_TRUE(text);
    ASSERT_EQ(text->pages.size(), 3u);
    EXPECT_EQ(DocumentChunker::words(*text->pages[0]).join(' '), QStringLiteral("Quarterly revenue grew strongly"));
    EXPECT_TRUE(DocumentChunker::words(text->pages[1].value_or(QString())).isEmpty());
    EXPECT_EQ(DocumentChunker::words(*text->pages[2]).join(' '), QStringLiteral("Termination clause"));
    EXPECT_EQ(text->title, QStringLiteral("Master Agreement"));

    EXPECT_FALSE(DocumentTextReaders::readPdf(QByteArray()));
    // A truncated file may still open (poppler rebuilds the cross-reference table); it must not crash.
    (void)DocumentTextReaders::readPdf(pdf.left(pdf.size() / 3));
    EXPECT_FALSE(DocumentTextReaders::readPdf(QByteArray("not a pdf at all")));
}

TEST(DocumentTextReaders, DocxParagraphsTabsAndBreaks)
{
    const QString folder = test::makeTemporaryFolder(QStringLiteral("docx"));
    const QString path = folder + QStringLiteral("/brief.docx");
    ASSERT_TRUE(test::writeFile(
        path, test::makeDocx(QStringLiteral("<w:p><w:r><w:t>Name</w:t><w:tab/><w:t>Value</w:t></w:r></w:p>"
                                            "<w:p><w:r><w:t>line one</w:t><w:br/><w:t>line two</w:t>"
                                            "<w:delText>gone</w:delText><w:instrText>PAGE</w:instrText></w:r></w:p>"
                                            "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>in a table &amp; more</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"))));
    EXPECT_EQ(DocumentTextReaders::readDocx(path),
              QStringLiteral("Name\tValue\n\nline one\nline two\n\nin a table & more"));
}

TEST(DocumentTextReaders, DamagedOrHostileDocxGivesNoTextQuickly)
{
    const QString folder = test::makeTemporaryFolder(QStringLiteral("hostile"));
    struct Case {
        const char* name;
        QByteArray data;
    };
    const QByteArray bomb =
        "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lollollollollollollollollollol\">"
        "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
        "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">"
        "<!ENTITY lol4 \"&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;\">]>"
        "<w:document xmlns:w=\"x\"><w:body><w:p><w:r><w:t>&lol4;&lol4;&lol4;</w:t></w:r></w:p></w:body></w:document>";
    QByteArray deep = "<w:document xmlns:w=\"x\"><w:body>";
    for (int i = 0; i < 200000; ++i)
        deep += "<w:p>";
    const Case cases[] = {
        {"empty file", QByteArray()},
        {"not a zip", QByteArray("PK\x03\x04 broken archive")},
        {"zip without a document part", test::makeZip({{"readme.txt", QByteArray("hello")}})},
        {"document part that is not XML", test::makeZip({{"word/document.xml", QByteArray("<<<")}})},
        {"entity expansion", test::makeZip({{"word/document.xml", bomb}})},
        {"unclosed deep nesting", test::makeZip({{"word/document.xml", deep}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder + QStringLiteral("/file.docx");
        ASSERT_TRUE(test::writeFile(path, c.data));
        QElapsedTimer timer;
        timer.start();
        const auto text = DocumentTextReaders::readDocx(path);
        // An entity reference that is not expanded leaves no text of the entity behind.
        EXPECT_TRUE(!text || !text->contains(QStringLiteral("lollol")));
        EXPECT_LT(timer.elapsed(), 5000);
    }
}

TEST(DocumentTextReaders, RtfAndHtmlBecomePlainText)
{
    const QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Helvetica;}}{\\colortbl;\\red0\\green0\\blue0;}"
        "{\\*\\generator Writer;}\\f0 Caf\\'e9 \\b bold\\b0  text\\par\n\\par Second \\u8212? dash\\tab end\\par}";
    EXPECT_EQ(DocumentTextReaders::rtfToText(rtf), QStringLiteral("Café bold text\n\nSecond — dash\tend\n"));
    EXPECT_FALSE(DocumentTextReaders::rtfToText("plain words"));
    QByteArray deep = "{\\rtf1 ";
    for (int i = 0; i < 100000; ++i)
        deep += '{';
    EXPECT_FALSE(DocumentTextReaders::rtfToText(deep));

    const QByteArray html = "<!DOCTYPE html><html><head><style>p{color:red}</style><script>var x = '<p>';</script></head>"
                            "<body><p>Fish &amp; chips</p><p>Line<br>break &#8212; &eacute;x</p></body></html>";
    const auto text = DocumentTextReaders::htmlToText(html);
    ASSERT_TRUE(text);
    EXPECT_EQ(DocumentChunker::words(*text).join(' '), QStringLiteral("Fish & chips Line break — &eacute;x"));
    EXPECT_FALSE(text->contains(QStringLiteral("color")));
    EXPECT_FALSE(DocumentTextReaders::htmlToText("just text"));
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
    const Case cases[] = {
        {"1 MB of ampersands", QByteArray(1 << 20, '&'), QString(1 << 20, QLatin1Char('&'))},
        {"ampersands and tags", QByteArray("<p>&a &b</p>").repeated(200000), QStringLiteral("&a &b")},
        {"entities at their longest", "&#x10FFFF; &#1114111; &amp &amp;", QString::fromUcs4(U"\U0010FFFF \U0010FFFF &amp &")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer timer;
        timer.start();
        const auto text = DocumentTextReaders::htmlToText("<html><body>" + c.body + "</body></html>");
        EXPECT_LT(timer.elapsed(), 10000);
        ASSERT_TRUE(text);
        const QStringList words = DocumentChunker::words(*text);
        if (std::string(c.name) == "ampersands and tags")
            EXPECT_EQ(words.size(), 400000);
        else
            EXPECT_EQ(words.join(u' '), c.words);
    }
}

TEST(DocumentTextReaders, TextIsDecodedInTheEncodingsTriedInTurn)
{
    const QString sample = QStringLiteral("Résumé of the naïve plan");
    auto encode = [&sample](QStringConverter::Encoding encoding, bool bom) {
        QStringEncoder encoder(encoding, bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
        return QByteArray(encoder.encode(sample));
    };
    struct Case {
        const char* name;
        QByteArray data;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"UTF-8", sample.toUtf8(), sample},
        {"UTF-8 with a byte-order mark", QByteArray("\xEF\xBB\xBF") + sample.toUtf8(), sample},
        {"UTF-16 with a byte-order mark, big-endian", encode(QStringConverter::Utf16BE, true), sample},
        {"UTF-16 little-endian without a mark", encode(QStringConverter::Utf16LE, false), sample},
        {"blank", QByteArray(" \n\t "), std::nullopt},
        {"empty", QByteArray(), std::nullopt},
        {"odd-length Latin-1", QByteArray("caf\xE9!"), std::nullopt},
        // A file is decoded in blocks of a megabyte: a character may straddle two of them.
        {"UTF-8 across a block boundary", QByteArray((1 << 20) - 2, 'a') + sample.toUtf8(), QString((1 << 20) - 2, u'a') + sample},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DocumentTextReaders::decodeText(c.data), c.expected);
    }
}
