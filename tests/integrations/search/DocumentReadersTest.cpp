// Readers and chunkers of the document index, on real files: PDFs written with Qt's PDF writer,
// DOCX archives written as ZIP, RTF, HTML and text in several encodings, plus damaged and
// hostile inputs that must give no text quickly.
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DocumentTextReaders::decodeText(c.data), c.expected);
    }
}
