/*
 * Parses the portable text into a QKeySequence and writes that out as native text.
 */
#include "views/shared/KeyHints.h"

#include <QKeySequence>

namespace tanvo {

QString KeyHints::text(const QString& portableSequence)
{
    const QKeySequence sequence(portableSequence, QKeySequence::PortableText);
    return sequence.toString(QKeySequence::NativeText);
}

}  // namespace tanvo
