/*
 * Keeps the reasoning box's state and derives from the stored text the two shortened versions the
 * box lays out. Each setter ignores an equal value and otherwise stores before it emits, so a
 * binding that reads again on the signal gets the new value. Both text getters take the end of the
 * text first and add break opportunities afterwards.
 */
#include "ai/views/MacThinkingDisclosureViewModel.h"

#include "platform/Text.h"

#include <QLocale>

namespace tanvo {

namespace {

// The last `length` UTF-16 units of `text`, never starting inside a surrogate pair.
QStringView endWithin(QStringView text, qsizetype length)
{
    // With 10 units and a length of 4 the start is 6; if unit 6 is a low surrogate, the start
    // moves to 7 and 3 units come back.
    qsizetype start = std::max<qsizetype>(0, text.size() - length);
    if (start > 0 && text.at(start).isLowSurrogate())
        ++start;
    return text.mid(start);
}

}  // namespace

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

QString MacThinkingDisclosureViewModel::shownText() const
{
    const QStringView shown = endWithin(m_thinkingContent, shownLength);
    const QString text = Text::withBreakOpportunities(shown);
    // The raw cut is compared, not `text`, whose length may differ after withBreakOpportunities.
    // For 45,000 units the line reports 5,000 left out.
    if (shown.size() == m_thinkingContent.size())
        return text;
    return QStringLiteral("… %1 earlier characters are not shown.\n\n")
               .arg(QLocale().toString(m_thinkingContent.size() - shown.size()))
           + text;
}

QString MacThinkingDisclosureViewModel::previewText() const
{
    return Text::withBreakOpportunities(endWithin(m_thinkingContent, previewLength));
}

}  // namespace tanvo
