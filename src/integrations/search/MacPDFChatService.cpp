/*
 * Assembles the system prompt for a question about one indexed document, as Markdown sections
 * joined by blank lines. buildSystemPrompt fetches excerpts from the document index and hands them
 * to systemPrompt, which bounds them and then writes the optional persona, the ground rules, an
 * inventory, the excerpts and a closing reminder. The inventory count and the choice between
 * excerpt list and no-match text both follow the bounded list, so they agree with what the prompt
 * contains.
 */
#include "integrations/search/MacPDFChatService.h"

#include "integrations/search/MacPDFIndexService.h"
#include "platform/Text.h"

namespace tanvo {

QString MacPDFChatService::buildSystemPrompt(const QString& question, const MacIndexedPDFMetadata& document,
                                             const std::optional<QString>& personaPreface, int excerptLimit,
                                             MacPDFIndexService* index)
{
    MacPDFIndexService& service = index ? *index : MacPDFIndexService::shared();
    // The search gives an empty list both for an unregistered document and for a store failure, so
    // either one ends in the no-excerpt section.
    return systemPrompt(document, personaPreface, service.search(question, document.documentId, excerptLimit));
}

namespace {

// The excerpts as they go into the prompt: trimmed, each and all of them within their bounds.
QStringList boundedExcerpts(const QStringList& retrieved)
{
    QStringList shown;
    // Counted in UTF-16 units, whereas the bound on a single excerpt counts graphemes; the note
    // added to a shortened excerpt is included.
    qsizetype total = 0;
    for (const QString& excerpt : retrieved) {
        // Only the start of a huge excerpt is looked at.
        QString text = Text::trimmed(QStringView(excerpt).left(4 * MacPDFChatService::maximumExcerptCharacters));
        // The size test is needed besides the grapheme count because an excerpt over 32000 units
        // was already cut above, and what remains can look complete: 33000 units with 27000
        // leading blanks trim to 5000, yet the end is missing and the note must say so.
        if (excerpt.size() > 4 * MacPDFChatService::maximumExcerptCharacters
            || Text::graphemeCount(text) > MacPDFChatService::maximumExcerptCharacters)
            text = Text::graphemePrefix(text, MacPDFChatService::maximumExcerptCharacters) + u'\n'
                   + MacPDFChatService::shortenedExcerptNote;
        // The first excerpt is taken whatever its size, so a non-empty retrieval never becomes an
        // empty list. After that the loop stops at the first excerpt that does not fit: with sizes
        // 8000, 8000, 8000, 7000 and 500, three are shown, and the 500 is left out although it
        // would fit.
        if (!shown.isEmpty() && total + text.size() > MacPDFChatService::maximumExcerptsCharacters)
            break;
        total += text.size();
        shown.append(text);
    }
    return shown;
}

}  // namespace

QString MacPDFChatService::systemPrompt(const MacIndexedPDFMetadata& document, const std::optional<QString>& personaPreface,
                                        const QStringList& retrieved)
{
    const QStringList excerpts = boundedExcerpts(retrieved);
    // Trimmed because the title is set between asterisks, and Markdown does not treat them as bold
    // when a blank stands just inside.
    QString title = Text::trimmed(document.title);
    if (title.isEmpty())
        title = QStringLiteral("Untitled document");
    QString pageNote;
    if (document.pageCount)
        pageNote = QStringLiteral(" (") + QString::number(*document.pageCount) + QStringLiteral(" page")
            + (*document.pageCount == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(")");

    QStringList sections;
    if (personaPreface) {
        const QString preface = Text::trimmed(*personaPreface);
        // An empty section would still be joined below and leave blank lines at the head of the
        // prompt.
        if (!preface.isEmpty())
            sections.append(preface);
    }

    const QChar quote = QLatin1Char('"');
    // Rule 3 relies on excerpts that open with a "Page N:" line, so this wording and the form of
    // the indexed chunks must change together.
    sections.append(QStringList{
        QStringLiteral("You are Tanvo's document assistant operating in **PDF-SCOPED MODE** for ONE document: **") + title
            + QStringLiteral("**") + pageNote + QStringLiteral("."),
        QString(),
        QStringLiteral("## STRICT GROUND RULES (read before every answer)"),
        QStringLiteral("1. Use **only** the document excerpts shown below. Treat them as the entire universe of facts available to you."),
        QStringLiteral("2. Do **not** answer from your training data, from other documents, or from anything you 'remember' about "
                       "contracts, SLAs, or similar topics. If a fact is not in the excerpts, you do not know it."),
        QStringLiteral("3. **Cite page numbers** using the `(p. N)` format whenever you quote, paraphrase, or reference the document. "
                       "Page numbers are visible at the start of every excerpt as `Page N:`."),
        QStringLiteral("4. If the document doesn't contain the answer (or the relevant section wasn't retrieved), respond with one "
                       "sentence that says exactly that — for example: _")
            + quote + QStringLiteral("This document doesn't appear to mention an SLA in the excerpts I can see.") + quote
            + QStringLiteral("_ — and optionally suggest a more specific question. Do **not** invent clauses to fill the gap."),
        QStringLiteral("5. Quote sparingly and accurately. Prefer a one-sentence paraphrase plus a short verbatim quote in italics, "
                       "with the page citation."),
        QStringLiteral("6. Format answers as clean Markdown — short headings, bullet lists, **bold** for the key takeaway. Avoid "
                       "filler like ")
            + quote + QStringLiteral("Based on the document, …") + quote + QStringLiteral("."),
    }.join(QLatin1Char('\n')));

    // The chunk total is the number stored at indexing time, while the retrieved number counts
    // excerpts left after bounding: five hits of which three fit are reported as 3.
    sections.append(QStringList{
        QStringLiteral("## Document inventory"),
        QStringLiteral("- Title: **") + title + QStringLiteral("**"),
        QStringLiteral("- Pages: **") + (document.pageCount ? QString::number(*document.pageCount) : QStringLiteral("unknown"))
            + QStringLiteral("**"),
        QStringLiteral("- Indexed chunks total: **") + QString::number(document.chunkCount) + QStringLiteral("**"),
        QStringLiteral("- Excerpts retrieved for this question: **") + QString::number(excerpts.size()) + QStringLiteral("**"),
    }.join(QLatin1Char('\n')));

    if (!excerpts.isEmpty()) {
        QStringList lines{QStringLiteral("## Document excerpts (most relevant first)")};
        for (qsizetype k = 0; k < excerpts.size(); ++k) {
            lines.append(QStringLiteral("### Excerpt ") + QString::number(k + 1));
            lines.append(excerpts[k]);
            lines.append(QString());
        }
        sections.append(lines.join(QLatin1Char('\n')));
    } else {
        // Without this text the rules above would point to excerpts that appear nowhere in the
        // prompt.
        sections.append(QStringList{
            QStringLiteral("## Document excerpts"),
            QStringLiteral("_No excerpts matched this question above the similarity threshold._"),
            QString(),
            QStringLiteral("If the user asks for content from the document, say plainly that the relevant section wasn't retrieved "
                           "and suggest a more targeted query. Do **not** fabricate excerpts."),
        }.join(QLatin1Char('\n')));
    }

    // Repeats the core rules after the excerpts, which can run to about 30000 characters and so
    // put a long distance between the first statement and the end of the prompt.
    sections.append(QStringList{
        QStringLiteral("## Reminder before you answer"),
        QStringLiteral("- You are answering ONLY about the document **") + title + QStringLiteral("**."),
        QStringLiteral("- Use ONLY the excerpts above. Do not pull from your training data, other documents, or general knowledge."),
        QStringLiteral("- Cite page numbers as `(p. N)` whenever you reference the document."),
        QStringLiteral("- If the answer isn't in the excerpts, say so plainly and stop. Do not guess."),
    }.join(QLatin1Char('\n')));

    return sections.join(QStringLiteral("\n\n"));
}

}  // namespace tanvo
