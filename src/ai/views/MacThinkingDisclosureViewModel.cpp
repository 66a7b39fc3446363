#include "ai/views/MacThinkingDisclosureViewModel.h"

namespace tanvo {

MacThinkingDisclosureViewModel::MacThinkingDisclosureViewModel(QObject* parent) : QObject(parent) {}

void MacThinkingDisclosureViewModel::setThinkingContent(const QString& text)
{
    if (text == m_thinkingContent)
        return;
    m_thinkingContent = text;
    emit thinkingContentChanged();
}

void MacThinkingDisclosureViewModel::setExpanded(bool expanded)
{
    if (expanded == m_isExpanded)
        return;
    m_isExpanded = expanded;
    emit isExpandedChanged();
}

void MacThinkingDisclosureViewModel::setActivelyThinking(bool thinking)
{
    if (thinking == m_isActivelyThinking)
        return;
    m_isActivelyThinking = thinking;
    emit isActivelyThinkingChanged();
}

}  // namespace tanvo
