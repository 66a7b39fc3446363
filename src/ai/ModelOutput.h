#pragma once

#include <QString>

namespace tanvo {

// Rewrites LaTeX in a model's answer as plain text and Markdown: math delimiters dropped (one
// line at most), deltas as "change of ", "\\%" as "%", \textbf and \emph as bold and emphasis.
QString stripLaTeX(const QString& text);

}  // namespace tanvo
