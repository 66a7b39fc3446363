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
    // Searches `index` (the shared document index by default) for `question` within the
    // document, at most `excerptLimit` excerpts; the question itself does not appear in the
    // prompt. A persona preface that is blank is left out. Never fails: no excerpts give the
    // no-excerpt form.
    static QString buildSystemPrompt(const QString& question, const MacIndexedPDFMetadata& document,
                                     const std::optional<QString>& personaPreface, int excerptLimit,
                                     MacPDFIndexService* index = nullptr);

    // The same prompt around excerpts already retrieved.
    static QString systemPrompt(const MacIndexedPDFMetadata& document, const std::optional<QString>& personaPreface,
                                const QStringList& excerpts);
};

}  // namespace tanvo
