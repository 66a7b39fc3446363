#include "views/shared/MarkdownRenderer.h"

#include "views/shared/MarkdownBlocks.h"

#include <QDesktopServices>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace tanvo {

namespace {

// A line whose start would make a block (heading, quote, list, rule, fence) gets that start
// escaped, so only inline syntax is read.
QString withoutBlockStart(const QString& text)
{
    static const QRegularExpression listOrHeading(QStringLiteral("^(#{1,6}(\\s|$)|>|[-+*](\\s|$)|(`{3,}|~{3,}))"));
    static const QRegularExpression numbered(QStringLiteral("^(\\d{1,9})([.)])(\\s|$)"));
    static const QRegularExpression rule(QStringLiteral("^([-*_])(\\s*\\1){2,}\\s*$"));
    static const QRegularExpression setext(QStringLiteral("^=+\\s*$"));
    if (listOrHeading.match(text).hasMatch() || rule.match(text).hasMatch() || setext.match(text).hasMatch())
        return QLatin1Char('\\') + text;
    if (const auto match = numbered.match(text); match.hasMatch())
        return match.captured(1) + QLatin1Char('\\') + text.mid(match.captured(1).size());
    return text;
}

}  // namespace

QString MarkdownRenderer::inlineHtml(const QString& line)
{
    qsizetype start = 0;
    while (start < line.size() && (line.at(start) == QLatin1Char(' ') || line.at(start) == QLatin1Char('\t')))
        ++start;
    const QString leading = line.left(start);
    const QString rest = line.mid(start);
    if (rest.isEmpty())
        return leading.toHtmlEscaped();

    // Anything but one paragraph means the parse did not read the line as inline text: shown
    // verbatim, so no line is ever lost.
    const std::optional<QString> html = MarkdownBlocks::singleParagraphHtml(withoutBlockStart(rest), MarkdownInlineTags::plain);
    if (!html)
        return line.toHtmlEscaped();
    return leading.toHtmlEscaped() + *html;
}

QString MarkdownRenderer::lightDocumentHtml(const QString& text)
{
    QString html;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty() && !line.contains(QLatin1Char('\r')))
            html += QStringLiteral("<p style=\"margin-top:0; margin-bottom:0; font-size:6px;\">&nbsp;</p>");
        else if (line.startsWith(QStringLiteral("- ")))
            html += QStringLiteral("<ul style=\"margin-top:0; margin-bottom:4px; margin-left:4px; -qt-list-indent:1;\"><li style=\"white-space:pre-wrap;\">")
                  + inlineHtml(line.mid(2)) + QStringLiteral("</li></ul>");
        else
            html += QStringLiteral("<p style=\"margin-top:0; margin-bottom:4px; white-space:pre-wrap;\">") + inlineHtml(line)
                  + QStringLiteral("</p>");
    }
    return html;
}

QString MarkdownRenderer::escapedMarkdown(const QString& text)
{
    QString out;
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
        const ushort code = c.unicode();
        const bool punctuation = (code >= 0x21 && code <= 0x2F) || (code >= 0x3A && code <= 0x40) || (code >= 0x5B && code <= 0x60)
                                 || (code >= 0x7B && code <= 0x7E);
        if (punctuation)
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

bool MarkdownRenderer::isOpenableLink(const QString& address)
{
    return MarkdownBlocks::isOpenableLink(address);
}

bool MarkdownRenderer::openLink(const QString& address)
{
    if (!isOpenableLink(address))
        return false;
    return QDesktopServices::openUrl(QUrl(address.trimmed()));
}

}  // namespace tanvo
