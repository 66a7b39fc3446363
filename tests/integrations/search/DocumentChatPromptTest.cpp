// The document-scoped system prompt: its exact text for a PDF with excerpts, and the parts that
// change with the title, page count, persona preface and search results, including a real
// search through the document index.
#include "DocumentFixtures.h"
#include "VectorStoreFixture.h"

#include "integrations/search/MacPDFChatService.h"
#include "integrations/search/MacPDFIndexService.h"
#include "support/AsyncTestSupport.h"

#include <gtest/gtest.h>

using namespace tanvo;

namespace {

// Checks the prompt that confines the assistant to one document, first from hand-made records and
// excerpts, then from a PDF that is really indexed and searched. This helper builds the records,
// so the tests of systemPrompt need no index; a missing page count stands for a document whose
// pages are unknown. The index test goes through buildSystemPrompt, which takes a question and
// finds the excerpts itself. The last test passes oversized excerpts to show how the prompt's
// length is kept within bounds.
MacIndexedPDFMetadata documentRecord(const QString& title, std::optional<int> pages, int chunks)
{
    MacIndexedPDFMetadata record;
    record.documentId = QStringLiteral("D0C00000-0000-4000-8000-000000000001");
    record.title = title;
    record.pageCount = pages;
    record.chunkCount = chunks;
    return record;
}

}  // namespace

// The title, persona and first excerpt carry stray whitespace that must be trimmed. One page must
// give the singular "1 page", and the 3 indexed chunks must stay distinct from the 2 excerpts
// passed in.
TEST(DocumentChatPrompt, FullTextWithPersonaAndExcerpts)
{
    const QString prompt = MacPDFChatService::systemPrompt(documentRecord(QStringLiteral(" Lease "), 1, 3),
                                                           QStringLiteral("  Be brief.\n"),
                                                           {QStringLiteral("Page 1:\nRent is due monthly. "), QStringLiteral("Page 1:\nDeposit")});
    // One blank line separates the excerpts, but two follow the last one, because the section adds
    // its own break after the excerpt's newline.
    const QString expected = QStringLiteral(
        "Be brief.\n\n"
        "You are Tanvo's document assistant operating in **PDF-SCOPED MODE** for ONE document: **Lease** (1 page).\n"
        "\n"
        "## STRICT GROUND RULES (read before every answer)\n"
        "1. Use **only** the document excerpts shown below. Treat them as the entire universe of facts available to you.\n"
        "2. Do **not** answer from your training data, from other documents, or from anything you 'remember' about contracts, "
        "SLAs, or similar topics. If a fact is not in the excerpts, you do not know it.\n"
        "3. **Cite page numbers** using the `(p. N)` format whenever you quote, paraphrase, or reference the document. Page "
        "numbers are visible at the start of every excerpt as `Page N:`.\n"
        "4. If the document doesn't contain the answer (or the relevant section wasn't retrieved), respond with one sentence "
        "that says exactly that — for example: _\"This document doesn't appear to mention an SLA in the excerpts I can see.\"_ "
        "— and optionally suggest a more specific question. Do **not** invent clauses to fill the gap.\n"
        "5. Quote sparingly and accurately. Prefer a one-sentence paraphrase plus a short verbatim quote in italics, with the "
        "page citation.\n"
        "6. Format answers as clean Markdown — short headings, bullet lists, **bold** for the key takeaway. Avoid filler like "
        "\"Based on the document, …\".\n\n"
        "## Document inventory\n"
        "- Title: **Lease**\n"
        "- Pages: **1**\n"
        "- Indexed chunks total: **3**\n"
        "- Excerpts retrieved for this question: **2**\n\n"
        "## Document excerpts (most relevant first)\n"
        "### Excerpt 1\n"
        "Page 1:\nRent is due monthly.\n"
        "\n"
        "### Excerpt 2\n"
        "Page 1:\nDeposit\n"
        "\n\n"
        "## Reminder before you answer\n"
        "- You are answering ONLY about the document **Lease**.\n"
        "- Use ONLY the excerpts above. Do not pull from your training data, other documents, or general knowledge.\n"
        "- Cite page numbers as `(p. N)` whenever you reference the document.\n"
        "- If the answer isn't in the excerpts, say so plainly and stop. Do not guess.");
    // Compared as std::string so that a mismatch is printed as readable text.
    EXPECT_EQ(prompt.toStdString(), expected.toStdString());
}

TEST(DocumentChatPrompt, TitlePagesPersonaAndEmptyResults)
{
    // Each case lists only the fragments that its title and page count change; the loop checks
    // what holds for them all.
    struct Case {
        const char* name;
        MacIndexedPDFMetadata document;
        std::optional<QString> preface;
        QStringList fragments;
    };
    // The first case has no persona and the second a blank one, and both must leave the prompt
    // without a preface. A blank title must be replaced in all three places it appears, and an
    // unknown page count drops the parenthesis after the title.
    const Case cases[] = {
        {"blank title", documentRecord(QStringLiteral("   "), 12, 4), std::nullopt,
         {QStringLiteral("ONE document: **Untitled document** (12 pages)."), QStringLiteral("- Title: **Untitled document**"),
          QStringLiteral("about the document **Untitled document**.")}},
        {"word document", documentRecord(QStringLiteral("Plan"), std::nullopt, 2), QStringLiteral(" \n "),
         {QStringLiteral("ONE document: **Plan**."), QStringLiteral("- Pages: **unknown**")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString prompt = MacPDFChatService::systemPrompt(c.document, c.preface, {});
        // Matching at the very start also rules out blank lines left behind by an empty persona.
        EXPECT_TRUE(prompt.startsWith(QStringLiteral("You are Tanvo's")));
        for (const QString& fragment : c.fragments)
            EXPECT_TRUE(prompt.contains(fragment)) << fragment.toStdString();
        // With no results the heading loses its "(most relevant first)" and a note takes the place
        // of the excerpts.
        EXPECT_TRUE(prompt.contains(QStringLiteral(
            "- Excerpts retrieved for this question: **0**\n\n## Document excerpts\n"
            "_No excerpts matched this question above the similarity threshold._\n\nIf the user asks")));
        EXPECT_FALSE(prompt.contains(QStringLiteral("### Excerpt")));
    }
}

TEST(DocumentChatPrompt, ExcerptsComeFromTheDocumentIndex)
{
    test::VectorStore store;
    const QString sources = test::makeTemporaryFolder(QStringLiteral("chat-sources"));
    // The index reaches the store through callbacks that capture it by reference, so the store is
    // declared first and outlives it.
    MacPDFIndexService index([&]() -> VectorDBService& { return *store.service; }, [&]() -> UserDefaults& { return store.defaults; },
                             test::makeTemporaryFolder(QStringLiteral("chat-index")));
    // Only the first page answers the question asked below, so the order of the excerpts shows
    // that the search ranked them.
    const QByteArray pdf = test::makePdf({QStringLiteral("The tenant pays rent on the first day of each month."),
                                          QStringLiteral("Pets are not allowed in the building.")});
    const QString path = sources + QStringLiteral("/lease.pdf");
    ASSERT_TRUE(test::writeFile(path, pdf));
    std::optional<MacIndexedPDFMetadata> record;
    // The coroutine uses the lambda's captures, so the lambda is a named local that outlives the
    // run. Calling a temporary one would leave them dangling after a suspension.
    auto run = [&]() -> QCoro::Task<void> {
        record = co_await index.indexDocument(path, QStringLiteral("D0C00000-0000-4000-8000-000000000002"));
    };
    // Stops here on failure, because the record is dereferenced next.
    ASSERT_FALSE(test::runToEnd(run()));

    const QString prompt = MacPDFChatService::buildSystemPrompt(QStringLiteral("When is the rent paid each month?"), *record,
                                                                std::nullopt, 6, &index);
    EXPECT_TRUE(prompt.contains(QStringLiteral("### Excerpt 1\nPage 1:\nThe tenant pays rent")));
    // The question serves only to search and must not be copied into the system prompt.
    EXPECT_FALSE(prompt.contains(QStringLiteral("When is the rent paid")));
    // Only the id differs from the indexed record. "rent" does occur in the stored lease, so zero
    // excerpts shows that the search is limited to the given document.
    MacIndexedPDFMetadata unknown = *record;
    unknown.documentId = QStringLiteral("NOT-INDEXED");
    EXPECT_TRUE(MacPDFChatService::buildSystemPrompt(QStringLiteral("rent"), unknown, std::nullopt, 6, &index)
                    .contains(QStringLiteral("retrieved for this question: **0**")));
}

TEST(DocumentChatPrompt, HugeExcerptsAreBoundedInThePrompt)
{
    // Chunks as an older index may hold them: a whole file in one.
    const QString huge = QStringLiteral("Page 1:\n") + test::numberedWords(200000);
    // Each huge excerpt is about 1.5 million characters. The short one sits between them to show
    // that it keeps its place and is not cut.
    const QStringList excerpts{huge, huge, QStringLiteral("Page 2:\nshort one"), huge, huge, huge};
    const QString prompt = MacPDFChatService::systemPrompt(documentRecord(QStringLiteral("Log"), 2, 6), std::nullopt, excerpts);
    // The newlines on both sides make the count match the note only where it stands on a line of
    // its own.
    const QString shortened = QStringLiteral("\n") + MacPDFChatService::shortenedExcerptNote + QStringLiteral("\n");
    // The 5000 leaves room for the rules, inventory and reminder around the excerpts.
    EXPECT_LT(prompt.size(), MacPDFChatService::maximumExcerptsCharacters + 5000);
    // The first four fit: three shortened and the short one, which is kept whole.
    EXPECT_EQ(prompt.count(shortened), 3);
    EXPECT_TRUE(prompt.contains(QStringLiteral("### Excerpt 3\nPage 2:\nshort one\n")));
    EXPECT_TRUE(prompt.contains(QStringLiteral("### Excerpt 4\n")));
    // An excerpt beyond the limit is left out whole, heading included.
    EXPECT_FALSE(prompt.contains(QStringLiteral("### Excerpt 5")));
    // The inventory must give the 4 excerpts kept, not the 6 passed in.
    EXPECT_TRUE(prompt.contains(QStringLiteral("- Excerpts retrieved for this question: **4**")));
    // Shortening keeps the start of an excerpt, so the page label needed for citations survives.
    EXPECT_TRUE(prompt.contains(QStringLiteral("### Excerpt 1\nPage 1:\nw1 w2 ")));
    // The closing reminder is still last, so the limit applies to the excerpts and does not cut
    // off the end of the prompt.
    EXPECT_TRUE(prompt.endsWith(QStringLiteral("Do not guess.")));
}
