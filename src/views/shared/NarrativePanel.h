#pragma once

// Which panel a card with a streamed AI text shows, first match wins: the finished text (while no
// new one is being written), the text as it streams in (its reasoning counts), a placeholder until
// the first words come, the last error, or the card's introduction. Each card names the panels in
// its own words.

#include <QString>

namespace tanvo {

enum class NarrativePanel { finished, streaming, reading, error, introduction };

NarrativePanel narrativePanel(bool hasText, bool isGenerating, const QString& streamingMarkdown,
                              const QString& streamingThinking, bool hasError);

}  // namespace tanvo
