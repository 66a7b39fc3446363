#pragma once

// The system prompt of a question about one indexed document: its most relevant excerpts from
// the document index, wrapped in ground rules that confine the answer to them and ask for page
// citations. Holds no state.

#include "integrations/search/MacIndexedPDFMetadata.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tanvo {

class MacPDFIndexService;

class MacPDFChatService {
public:
    // What of the excerpts goes into a prompt: each at most `maximumExcerptCharacters`
    // characters (the rest replaced by a note), all of them together at most
    // `maximumExcerptsCharacters` (later excerpts left out, the inventory counting those shown).
    // A chunk indexed today is smaller than one excerpt's share; these bound the chunks an older
    // index may hold and keep the prompt within a small model's context.
    static constexpr qsizetype maximumExcerptCharacters = 8000;
    static constexpr qsizetype maximumExcerptsCharacters = 30000;
    static inline const QString shortenedExcerptNote = QStringLiteral("[…the rest of this excerpt is left out]");

    // Searches `index` (the shared document index by default) for `question` within the
    // document, at most `excerptLimit` excerpts; the question itself does not appear in the
    // prompt. A persona preface that is blank is left out. Never fails: no excerpts give the
    // no-excerpt form.
    static QString buildSystemPrompt(const QString& question, const MacIndexedPDFMetadata& document,
                                     const std::optional<QString>& personaPreface, int excerptLimit,
                                     MacPDFIndexService* index = nullptr);

    // The same prompt around excerpts already retrieved (bounded as said above).
    static QString systemPrompt(const MacIndexedPDFMetadata& document, const std::optional<QString>& personaPreface,
                                const QStringList& excerpts);
};

}  // namespace tanvo
