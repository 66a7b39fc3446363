#pragma once

// What decides whether a meeting's cached preparation brief still fits it, and whether the
// meeting carries context of its own to prepare from.

#include <QString>

namespace tanvo {

class Meeting;

// 64-bit FNV-1a over the UTF-8 bytes of `text`, in lower-case hexadecimal without leading zeros
// or prefix.
QString fnv1aHex(const QString& text);

// `fnv1aHex` of the untrimmed title, notes, user context and transcript with speaker names,
// joined by U+001F. Action items, topics, participants and the summary do not enter it.
QString smartPrepSourceFingerprint(const Meeting& meeting);

// True when the user context, the transcript with speaker names or the notes is non-blank.
bool hasOwnPrepContext(const Meeting& meeting);

}  // namespace tanvo
