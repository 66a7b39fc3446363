#include "views/today/WeeklyDigestMarkdownTheme.h"

namespace tanvo {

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

}  // namespace tanvo
