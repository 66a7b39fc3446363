#include "views/today/WeeklyDigestMarkdownTheme.h"

namespace tanvo {

WeeklyDigestMarkdownTheme::WeeklyDigestMarkdownTheme()
{
    constexpr int semibold = 600;
    m_style.body.fontScale = 0.95;
    m_style.strong.weight = semibold;
    m_style.headings[1] = {1.05, semibold, 8, 2, std::nullopt};
    m_style.headings[2] = {1.0, semibold, 6, 2, std::nullopt};
    m_style.paragraph.lineSpacing = 0.18;
    m_style.paragraph.marginTop = 0;
    m_style.paragraph.marginBottom = 6;
    m_style.listItem.marginTop = 1;
    m_style.listItem.marginBottom = 1;
}

WeeklyDigestMarkdownTheme& WeeklyDigestMarkdownTheme::instance()
{
    // Made once, also when first touched from two places at once.
    static WeeklyDigestMarkdownTheme* theme = new WeeklyDigestMarkdownTheme();
    return *theme;
}

WeeklyDigestMarkdownTheme* WeeklyDigestMarkdownTheme::create(QQmlEngine*, QJSEngine*)
{
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

QString WeeklyDigestMarkdownTheme::html(const QString& markdown, int surroundingPixelSize) const
{
    return MarkdownRenderer::documentHtml(markdown, m_style, surroundingPixelSize);
}

QString WeeklyDigestMarkdownTheme::boundedHtml(const QString& shownText, const QString& moreText, bool canShowMore,
                                               int surroundingPixelSize) const
{
    return html(shownText, surroundingPixelSize) + MarkdownRenderer::moreLineHtml(moreText, canShowMore);
}

int WeeklyDigestMarkdownTheme::bodyPixelSize(int surroundingPixelSize) const
{
    return MarkdownRenderer::bodyPixelSize(m_style, surroundingPixelSize);
}

}  // namespace tanvo
