/*
 * Keeps the first copy of each distinct text in a set, so later equal ones share its buffer.
 */
#include "platform/SharedTexts.h"

namespace tanvo {

void SharedTexts::share(QString& text)
{
    if (text.isEmpty())
        return;
    if (const auto found = m_texts.constFind(text); found != m_texts.cend())
        text = *found;
    else
        m_texts.insert(text);
}

}  // namespace tanvo
