/*
 * Reads a cmark-gfm branch as plain text or escaped HTML, and registers the parser's extensions
 * once per process. plainText walks the branch with an iterator and collects UTF-8 bytes;
 * plainTextHtml builds on its result. Line ends are not written when met but remembered until more
 * text follows, which is why none leads, trails or doubles.
 */
#include "views/shared/MarkdownTree.h"

#include "platform/Text.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <memory>
#include <mutex>

namespace tanvo::MarkdownTree {

void registerExtensions()
{
    // cmark-gfm's own check of whether it registered them is not guarded.
    static std::once_flag registered;
    std::call_once(registered, [] { cmark_gfm_core_extensions_ensure_registered(); });
}

namespace {

// Frees only the iterator; the nodes stay with the caller.
struct IteratorDeleter {
    void operator()(cmark_iter* iterator) const { cmark_iter_free(iterator); }
};

bool isBlock(cmark_node* node)
{
    return (cmark_node_get_type(node) & CMARK_NODE_TYPE_MASK) == CMARK_NODE_TYPE_BLOCK;
}

}  // namespace

QString plainText(cmark_node* node)
{
    QByteArray text;
    // A line end waiting for text. Closing a paragraph inside a list item inside a list sets it
    // three times, yet yields one feed.
    bool lineEnds = false;
    const auto append = [&](const char* literal) {
        // Empty literals return before the pending line end is spent, so they cause no blank line.
        if (!literal || !*literal)
            return;
        if (lineEnds && !text.isEmpty())
            text += '\n';
        lineEnds = false;
        text += literal;
    };
    std::unique_ptr<cmark_iter, IteratorDeleter> iterator(cmark_iter_new(node));
    for (cmark_event_type event = cmark_iter_next(iterator.get()); event != CMARK_EVENT_DONE;
         event = cmark_iter_next(iterator.get())) {
        cmark_node* current = cmark_iter_get_node(iterator.get());
        if (event == CMARK_EVENT_EXIT) {
            lineEnds = lineEnds || isBlock(current);
            continue;
        }
        switch (cmark_node_get_type(current)) {
        case CMARK_NODE_TEXT:
        case CMARK_NODE_CODE:
        case CMARK_NODE_HTML_INLINE:
            append(cmark_node_get_literal(current));
            break;
        case CMARK_NODE_CODE_BLOCK:
        case CMARK_NODE_HTML_BLOCK: {
            // Works on a copy, so the tree keeps its literal. Trailing feeds go because the
            // pending line end stands for them; feeds inside the code stay.
            QByteArray literal(cmark_node_get_literal(current));
            while (literal.endsWith('\n'))
                literal.chop(1);
            append(literal.constData());
            lineEnds = true;
            break;
        }
        case CMARK_NODE_SOFTBREAK:
            append(" ");
            break;
        case CMARK_NODE_LINEBREAK:
            lineEnds = true;
            break;
        default:
            // A leaf block (a rule) ends a line; the iterator reports leaves on entry only.
            if (isBlock(current) && !cmark_node_first_child(current))
                lineEnds = true;
            break;
        }
    }
    return QString::fromUtf8(text);
}

QString plainTextHtml(cmark_node* node)
{
    // Escaping comes before the replacement, otherwise the "<br>" tags would be escaped as well.
    return Text::withBreakOpportunities(plainText(node)).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

}  // namespace tanvo::MarkdownTree
