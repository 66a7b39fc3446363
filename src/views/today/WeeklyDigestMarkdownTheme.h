#pragma once

// The Markdown style of the weekly digest card: the shared renderer's defaults with six elements
// changed (body text at 0.95 em, semibold strong text, compact level-2 and level-3 headings,
// tight paragraphs and list items). One value for the life of the process, made on first use;
// the finished and the streaming digest are both rendered with it.

#include "views/shared/MarkdownRenderer.h"

#include <QObject>
#include <QQmlEngine>

namespace tanvo {

class WeeklyDigestMarkdownTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // The one theme of the process.
    static WeeklyDigestMarkdownTheme& instance();
    static WeeklyDigestMarkdownTheme* create(QQmlEngine*, QJSEngine*);

    const MarkdownDocumentStyle& style() const { return m_style; }

    // `markdown` as rich text in this style, inside text of `surroundingPixelSize`.
    Q_INVOKABLE QString html(const QString& markdown, int surroundingPixelSize) const;
    // The shown start of a long digest (`LongTextBound`) the same way, closed by the line that
    // names the rest and, when `canShowMore`, its "Show more" link.
    Q_INVOKABLE QString boundedHtml(const QString& shownText, const QString& moreText, bool canShowMore,
                                    int surroundingPixelSize) const;
    // The size of the body text inside text of `surroundingPixelSize`.
    Q_INVOKABLE int bodyPixelSize(int surroundingPixelSize) const;

private:
    WeeklyDigestMarkdownTheme();

    MarkdownDocumentStyle m_style;
};

}  // namespace tanvo
