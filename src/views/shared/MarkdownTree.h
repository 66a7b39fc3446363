#pragma once

// What the Markdown renderers share about cmark-gfm's tree: the plain text of a branch, read
// without recursion, for the part of a text nested deeper than the renderers go.

#include <QString>

struct cmark_node;

namespace tanvo::MarkdownTree {

// Registers cmark-gfm's extensions, once whatever thread asks first: every parse calls it, and a
// long text is parsed on a worker while the main thread may parse another.
void registerExtensions();

// The text of `node` and everything below it, without markup, in document order: literal text
// and code as written, a soft break as a space, a hard break and the end of each block as a line
// feed (none at the end). Walks with cmark's iterator, so any depth is read in constant stack.
QString plainText(cmark_node* node);

// The same as a rich-text fragment: escaped, each line feed a "<br>".
QString plainTextHtml(cmark_node* node);

}  // namespace tanvo::MarkdownTree
