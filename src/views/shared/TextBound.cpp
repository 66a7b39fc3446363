/*
 * Budgets how much of a long text is laid out, words the line that names the rest, and keeps the
 * result current for QML. The budget `m_shown` grows in steps and falls back to its first value
 * when the text is replaced. In `LongTextBound`, the setters and `showMore` change the text or the
 * bound first and then call `update`, which compares the outcome with the cached one and signals
 * only what differs.
 */
#include "views/shared/TextBound.h"

#include "platform/Text.h"

#include <QLocale>

namespace tanvo {

QStringView TextBound::shown(QStringView text) const
{
    return Text::startWithinLayoutCost(text, m_shown);
}

bool TextBound::showMore(QStringView text)
{
    return canShowMore(text) && showMoreOfCutText();
}

bool TextBound::showMoreOfCutText()
{
    if (m_shown >= m_maximum)
        return false;
    // With the defaults the budget goes 20,000, 40,000 and so on, and the ninth step reaches
    // 200,000; an uneven last step is cut to the maximum.
    m_shown = std::min(m_maximum, m_shown + m_initial);
    return true;
}

void TextBound::follow(QStringView previous, QStringView next)
{
    const qsizetype compared = std::min(previous.size(), m_shown);
    // The size test comes first: `next.first(compared)` needs at least that many units in `next`.
    if (next.size() < previous.size() || next.first(compared) != previous.first(compared))
        m_shown = m_initial;
}

QString TextBound::moreTextForHidden(qsizetype hidden) const
{
    if (hidden <= 0)
        return QString();
    if (m_shown < m_maximum)
        return notShownNotice(hidden);
    return QStringLiteral("… %1 more characters are too many to show here.").arg(QLocale().toString(hidden));
}

QString TextBound::notShownNotice(qsizetype hiddenLength)
{
    return QStringLiteral("… %1 more characters are not shown.").arg(QLocale().toString(hiddenLength));
}

void LongTextBound::setText(const QString& text)
{
    if (text == m_text)
        return;
    // Has to run before `m_text` is replaced, as it compares the old text with the new.
    m_bound.follow(m_text, text);
    m_text = text;
    emit textChanged();
    update();
}

void LongTextBound::setShownLength(int length)
{
    if (length <= 0 || length == shownLength())
        return;
    m_bound = TextBound(length, m_maximumLength);
    emit boundChanged();
    update();
}

void LongTextBound::setMaximumLength(int length)
{
    if (length <= 0 || length == m_maximumLength)
        return;
    m_maximumLength = length;
    m_bound = TextBound(m_bound.shownLength(), length);
    emit boundChanged();
    update();
}

QString LongTextBound::displayText() const
{
    const QString text = Text::withBreakOpportunities(m_shownText);
    return m_moreText.isEmpty() ? text : text + QStringLiteral("\n\n") + m_moreText;
}

void LongTextBound::showMore()
{
    if (m_bound.showMore(m_text))
        update();
}

void LongTextBound::update()
{
    const QStringView shown = m_bound.shown(m_text);
    const bool shownChanges = shown != m_shownText;
    if (shownChanges) {
        m_shownText = shown.toString();
        emit shownChanged();
    }
    const QString more = m_bound.moreText(m_text);
    const bool truncated = m_bound.isTruncated(m_text);
    const bool moreChanges = more != m_moreText || truncated != m_truncated;
    if (moreChanges) {
        m_moreText = more;
        m_truncated = truncated;
        emit moreChanged();
    }
    // Comes last, once both parts that `displayText` joins are up to date.
    if (shownChanges || moreChanges)
        emit displayTextChanged();
}

}  // namespace tanvo
