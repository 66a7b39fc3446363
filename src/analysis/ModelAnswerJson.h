#pragma once

// Turning a finished model answer that should hold one JSON object into bytes a JSON decoder can
// read. Pure text functions: no state, never fail.

#include <QByteArray>
#include <QString>

#include <optional>

namespace tanvo {

// Removes reasoning blocks: every "<think>…</think>" pair (leftmost first, searching again from
// the start after each removal), an unterminated "<think>" with everything after it, then
// everything up to and including the first remaining "</think>" (an answer whose opening marker
// was never emitted). Exact, case-sensitive; whitespace is kept.
QString stripThinkBlocks(const QString& answer);

// The UTF-8 bytes from the first "{" through the last "}", or nothing when either is missing or
// the last "}" stands before the first "{". Braces are not matched and strings are not parsed.
std::optional<QByteArray> extractJSONObjectData(const QString& answer);

}  // namespace tanvo
