#include "views/shared/MarkdownRenderer.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <cstring>
#include <memory>

namespace tanvo {

namespace {

QString escaped(const char* text)
{
    return QString::fromUtf8(text ? text : "").toHtmlEscaped();
}

void renderChildren(cmark_node* node, QString& out);

void renderNode(cmark_node* node, QString& out)
{
    switch (cmark_node_get_type(node)) {
    case CMARK_NODE_TEXT:
    case CMARK_NODE_HTML_INLINE:
        // Raw HTML is shown as the text it is.
        out += escaped(cmark_node_get_literal(node));
        return;
    case CMARK_NODE_CODE:
        out += QStringLiteral("<code>") + escaped(cmark_node_get_literal(node)) + QStringLiteral("</code>");
        return;
    case CMARK_NODE_SOFTBREAK:
        out += QLatin1Char(' ');
        return;
    case CMARK_NODE_LINEBREAK:
        out += QStringLiteral("<br>");
        return;
    case CMARK_NODE_EMPH:
        out += QStringLiteral("<i>");
        renderChildren(node, out);
        out += QStringLiteral("</i>");
        return;
    case CMARK_NODE_STRONG:
        out += QStringLiteral("<b>");
        renderChildren(node, out);
        out += QStringLiteral("</b>");
        return;
    case CMARK_NODE_LINK:
        out += QStringLiteral("<u>");
        renderChildren(node, out);
        out += QStringLiteral("</u>");
        return;
    default:
        break;
    }
    if (std::strcmp(cmark_node_get_type_string(node), "strikethrough") == 0) {
        out += QStringLiteral("<s>");
        renderChildren(node, out);
        out += QStringLiteral("</s>");
        return;
    }
    // Images (their alternative text), paragraphs and anything else: the children only.
    renderChildren(node, out);
}

void renderChildren(cmark_node* node, QString& out)
{
    for (cmark_node* child = cmark_node_first_child(node); child; child = cmark_node_next(child))
        renderNode(child, out);
}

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

struct ParserDeleter {
    void operator()(cmark_parser* parser) const { cmark_parser_free(parser); }
};
struct NodeDeleter {
    void operator()(cmark_node* node) const { cmark_node_free(node); }
};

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

    cmark_gfm_core_extensions_ensure_registered();
    std::unique_ptr<cmark_parser, ParserDeleter> parser(cmark_parser_new(CMARK_OPT_DEFAULT));
    if (cmark_syntax_extension* strikethrough = cmark_find_syntax_extension("strikethrough"))
        cmark_parser_attach_syntax_extension(parser.get(), strikethrough);
    const QByteArray source = withoutBlockStart(rest).toUtf8();
    cmark_parser_feed(parser.get(), source.constData(), std::size_t(source.size()));
    std::unique_ptr<cmark_node, NodeDeleter> document(cmark_parser_finish(parser.get()));
    cmark_node* paragraph = document ? cmark_node_first_child(document.get()) : nullptr;
    // Anything but one paragraph means the parse did not read the line as inline text: shown
    // verbatim, so no line is ever lost.
    if (!paragraph || cmark_node_get_type(paragraph) != CMARK_NODE_PARAGRAPH || cmark_node_next(paragraph))
        return line.toHtmlEscaped();
    QString out = leading.toHtmlEscaped();
    renderChildren(paragraph, out);
    return out;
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

}  // namespace tanvo
