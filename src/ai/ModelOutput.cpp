/*
 * Cleans a language model's answer text with two independent, stateless functions: stripLaTeX runs
 * a fixed chain of replacements, and stripThinkBlocks cuts marked spans by plain string search.
 */
#include "ai/ModelOutput.h"

#include <QRegularExpression>

namespace tanvo {

QString stripLaTeX(const QString& text)
{
    // "." never crosses a line break in QRegularExpression unless asked to, so no rewrite spans
    // lines. Applied in order, each to the result of the one before.
    static const QRegularExpression inlineMath(QStringLiteral(R"(\\\((.+?)\\\))"));
    static const QRegularExpression displayMath(QStringLiteral(R"(\\\[(.+?)\\\])"));
    static const QRegularExpression doubleDollar(QStringLiteral(R"(\$\$(.+?)\$\$)"));
    static const QRegularExpression singleDollar(QStringLiteral("\\$([^$\\n]+?)\\$"));
    static const QRegularExpression upperDelta(QStringLiteral(R"(\\Delta\s*)"));
    static const QRegularExpression lowerDelta(QStringLiteral(R"(\\delta\s*)"));
    static const QRegularExpression bold(QStringLiteral(R"(\\textbf\{(.+?)\})"));
    static const QRegularExpression emphasis(QStringLiteral(R"(\\emph\{(.+?)\})"));

    QString result = text;
    result.replace(inlineMath, QStringLiteral("\\1"));
    result.replace(displayMath, QStringLiteral("\\1"));
    // Must run before the single-dollar rule, which would turn "$$x$$" into "$x$" and leave
    // nothing for this rule to match.
    result.replace(doubleDollar, QStringLiteral("\\1"));
    result.replace(singleDollar, QStringLiteral("\\1"));
    // The pattern also takes the whitespace after the command, so "\Delta T" becomes "change of T"
    // with a single space.
    result.replace(upperDelta, QStringLiteral("change of "));
    result.replace(lowerDelta, QStringLiteral("change of "));
    result.replace(QStringLiteral("Δ"), QStringLiteral("change of "));
    result.replace(QStringLiteral("\\\\%"), QStringLiteral("%"));
    result.replace(bold, QStringLiteral("**\\1**"));
    result.replace(emphasis, QStringLiteral("*\\1*"));
    return result;
}

QString stripThinkBlocks(const QString& answer)
{
    const QString openMarker = QStringLiteral("<think>");
    const QString closeMarker = QStringLiteral("</think>");
    QString text = answer;
    for (;;) {
        const qsizetype open = text.indexOf(openMarker);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(closeMarker, open + openMarker.size());
        if (close < 0) {
            text.truncate(open);
            break;
        }
        // The first closing marker ends the block even when markers are nested:
        // "<think>a<think>b</think>c</think>d" loses its first 24 characters here, leaving
        // "c</think>d", and the stray cut below then leaves "d".
        text.remove(open, close + closeMarker.size() - open);
    }
    const qsizetype stray = text.indexOf(closeMarker);
    if (stray >= 0)
        text.remove(0, stray + closeMarker.size());
    return text;
}

}  // namespace tanvo
