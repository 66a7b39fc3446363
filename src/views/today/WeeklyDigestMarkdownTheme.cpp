/*
 * Builds the digest's style by overriding a few fields of a default MarkdownDocumentStyle, and
 * hands C++ and QML the same theme object.
 */
#include "views/today/WeeklyDigestMarkdownTheme.h"

namespace tanvo {

namespace {

MarkdownDocumentStyle digestStyle()
{
    constexpr int semibold = 600;
    MarkdownDocumentStyle style;
    style.body.fontScale = 0.95;
    style.strong.weight = semibold;
    // Headings count from zero: index 1 is level 2 and index 2 is level 3.
    style.headings[1] = {1.05, semibold, 8, 2, std::nullopt};
    style.headings[2] = {1.0, semibold, 6, 2, std::nullopt};
    style.paragraph.lineSpacing = 0.18;
    style.paragraph.marginTop = 0;
    style.paragraph.marginBottom = 6;
    style.listItem.marginTop = 1;
    style.listItem.marginBottom = 1;
    return style;
}

}  // namespace

WeeklyDigestMarkdownTheme::WeeklyDigestMarkdownTheme() : MarkdownTheme(digestStyle()) {}

WeeklyDigestMarkdownTheme& WeeklyDigestMarkdownTheme::instance()
{
    // Made once, also when first touched from two places at once.
    static WeeklyDigestMarkdownTheme* theme = new WeeklyDigestMarkdownTheme();
    return *theme;
}

WeeklyDigestMarkdownTheme* WeeklyDigestMarkdownTheme::create(QQmlEngine*, QJSEngine*)
{
    // Without this the QML engine would own the singleton and delete it on teardown, leaving
    // instance() with a dangling reference.
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

}  // namespace tanvo
