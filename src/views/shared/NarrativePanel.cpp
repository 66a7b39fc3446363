/*
 * Chooses one panel by ordered tests, with the introduction as the answer when none applies.
 */
#include "views/shared/NarrativePanel.h"

namespace tanvo {

NarrativePanel narrativePanel(bool hasText, bool isGenerating, const QString& streamingMarkdown,
                              const QString& streamingThinking, bool hasError)
{
    if (hasText && !isGenerating)
        return NarrativePanel::finished;
    if (isGenerating && (!streamingMarkdown.isEmpty() || !streamingThinking.isEmpty()))
        return NarrativePanel::streaming;
    // Tested before the error, so a new attempt hides the last failure at once.
    if (isGenerating)
        return NarrativePanel::reading;
    if (hasError)
        return NarrativePanel::error;
    return NarrativePanel::introduction;
}

}  // namespace tanvo
