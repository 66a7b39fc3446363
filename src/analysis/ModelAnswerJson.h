#pragma once

// Turning a finished model answer that should hold one JSON object into bytes a JSON decoder can
// read (reasoning blocks come off with `stripThinkBlocks`). Pure text functions: no state, never fail.

#include "ai/ModelOutput.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tanvo {

// The UTF-8 bytes from the first "{" through the last "}", or nothing when either is missing or
// the last "}" stands before the first "{". Braces are not matched and strings are not parsed.
std::optional<QByteArray> extractJSONObjectData(const QString& answer);

}  // namespace tanvo
