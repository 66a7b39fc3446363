#pragma once

// The Markdown look of the weekly digest card: the Markdown view's defaults with six elements
// changed (body text at 0.95 em, semibold strong text, compact level-2 and level-3 headings,
// tight paragraphs and list items). One value for the life of the process, made on first use;
// the finished and the streaming digest are both drawn with it.

#include "views/shared/MarkdownTheme.h"

#include <QQmlEngine>

namespace tanvo {

class WeeklyDigestMarkdownTheme : public MarkdownTheme {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // The one theme of the process.
    static WeeklyDigestMarkdownTheme& instance();
    static WeeklyDigestMarkdownTheme* create(QQmlEngine*, QJSEngine*);

private:
    WeeklyDigestMarkdownTheme();
};

}  // namespace tanvo
