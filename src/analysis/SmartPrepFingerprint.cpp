/*
 * Reduces the texts a brief is prepared from to one short hash, so a change in them can be noticed
 * by comparing two strings.
 */
#include "analysis/SmartPrepFingerprint.h"

#include "models/Meeting.h"
#include "platform/Text.h"

namespace tanvo {

QString fnv1aHex(const QString& text)
{
    constexpr quint64 offsetBasis = 0xcbf29ce484222325ULL;
    constexpr quint64 prime = 0x100000001b3ULL;
    quint64 hash = offsetBasis;
    for (const char byte : text.toUtf8()) {
        // Without the cast, a byte from 0x80 up would sign-extend where char is signed and disturb
        // the upper bits too.
        hash ^= quint64(static_cast<unsigned char>(byte));
        hash *= prime;  // unsigned overflow wraps modulo 2^64
    }
    return QString::number(hash, 16);
}

QString smartPrepSourceFingerprint(const Meeting& meeting)
{
    const QChar separator(0x001F);
    // The separator keeps title "ab" with notes "c" apart from "a" with "bc".
    return fnv1aHex(meeting.title() + separator + meeting.notes() + separator + meeting.smartPrepUserContext()
                    + separator + meeting.transcriptWithSpeakerNames());
}

bool hasOwnPrepContext(const Meeting& meeting)
{
    return !Text::isBlank(meeting.smartPrepUserContext()) || !Text::isBlank(meeting.transcriptWithSpeakerNames())
        || !Text::isBlank(meeting.notes());
}

}  // namespace tanvo
