/*
 * Keeps a leading slice of the texts for display and signals a change only when that slice or the
 * hidden count differs. The setters and showMore change the inputs, then update recomputes the
 * slice from them.
 */
#include "views/shared/ChipsShown.h"

#include <QLocale>

#include <algorithm>

namespace tanvo {

ChipsShown::ChipsShown(QObject* parent) : QObject(parent) {}

void ChipsShown::setTexts(const QStringList& texts)
{
    if (texts == m_texts)
        return;
    m_texts = texts;
    emit textsChanged();
    update();
}

void ChipsShown::setFirstCount(int count)
{
    count = std::max(1, count);
    if (count == m_firstCount)
        return;
    m_firstCount = count;
    emit limitsChanged();
    update();
}

void ChipsShown::setMoreCount(int count)
{
    count = std::max(1, count);
    if (count == m_moreCount)
        return;
    m_moreCount = count;
    emit limitsChanged();
    update();
}

QString ChipsShown::moreText() const
{
    const int hidden = hiddenCount();
    return hidden > 0 ? QStringLiteral("+%1 more").arg(QLocale().toString(hidden)) : QString();
}

void ChipsShown::showMore()
{
    // Without this check, calls with nothing hidden would still raise m_opened, and a longer list
    // set later would open too far.
    if (hiddenCount() == 0)
        return;
    ++m_opened;
    update();
}

void ChipsShown::update()
{
    // With 24 first, 200 more and two openings, the limit is 24 + 2 * 200 = 424, capped at the
    // list's size.
    const qsizetype count = std::min<qsizetype>(m_texts.size(), qsizetype(m_firstCount) + qsizetype(m_opened) * m_moreCount);
    QStringList shown = m_texts.mid(0, count);
    // The same chips over a list of another length still change the "+N more".
    if (shown == m_shown && m_shownHidden == hiddenCount())
        return;
    m_shown = std::move(shown);
    m_shownHidden = hiddenCount();
    emit shownChanged();
}

}  // namespace tanvo
