/*
 * Keeps a message bubble's inputs and tells QML which derived properties to read again. Most
 * setters go through one helper that applies the change, announces it and then checks whether the
 * text bubble appeared or vanished. Content has its own path, so text that grows piece by piece
 * does not make every other binding re-evaluate.
 */
#include "views/chat/MacChatBubbleState.h"

#include "platform/Text.h"

namespace tanvo {

void MacChatBubbleState::update(const std::function<void()>& change)
{
    change();
    emit changed();
    const bool shows = showsTextBubble();
    // The stored flag is only the last announced value; the getter always computes afresh. For a
    // model message with blank content, turning active thinking on flips it to false, and the
    // first visible text flips it back, with one signal each time.
    if (shows != m_showsTextBubble) {
        m_showsTextBubble = shows;
        emit textBubbleChanged();
    }
}

void MacChatBubbleState::setRole(const QString& role)
{
    if (role != m_role)
        update([&] { m_role = role; });
}

void MacChatBubbleState::setContent(const QString& content)
{
    if (content == m_content)
        return;
    m_content = content;
    emit contentChanged();
    // Only the text bubble's presence depends on the content; nothing else is announced.
    const bool shows = showsTextBubble();
    if (shows != m_showsTextBubble) {
        m_showsTextBubble = shows;
        emit textBubbleChanged();
    }
}

void MacChatBubbleState::setThinkingContent(const QString& text)
{
    if (text != m_thinkingContent)
        update([&] { m_thinkingContent = text; });
}

void MacChatBubbleState::setStreaming(bool streaming)
{
    if (streaming != m_isStreaming)
        update([&] { m_isStreaming = streaming; });
}

void MacChatBubbleState::setActivelyThinking(bool thinking)
{
    if (thinking != m_isActivelyThinking)
        update([&] { m_isActivelyThinking = thinking; });
}

void MacChatBubbleState::setSourceCount(int count)
{
    if (count != m_sourceCount)
        update([&] { m_sourceCount = count; });
}

void MacChatBubbleState::setHovering(bool hovering)
{
    if (hovering != m_isHovering)
        update([&] { m_isHovering = hovering; });
}

bool MacChatBubbleState::showsThinking() const
{
    return !isUser() && !Text::isBlank(m_thinkingContent);
}

bool MacChatBubbleState::showsTextBubble() const
{
    return isUser() || !m_isActivelyThinking || !Text::isBlank(m_content);
}

}  // namespace tanvo
