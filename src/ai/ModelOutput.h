#pragma once

#include <QString>

namespace tanvo {

// Rewrites LaTeX in a model's answer as plain text and Markdown: math delimiters dropped (one
// line at most), deltas as "change of ", "\\%" as "%", \textbf and \emph as bold and emphasis.
QString stripLaTeX(const QString& text);

// Removes reasoning blocks from a finished answer: every "<think>…</think>" pair (leftmost first,
// searching again from the start after each removal), an unterminated "<think>" with everything
// after it, then everything up to and including the first remaining "</think>" (an answer whose
// opening marker was never emitted). Exact, case-sensitive; whitespace is kept.
QString stripThinkBlocks(const QString& answer);

}  // namespace tanvo
