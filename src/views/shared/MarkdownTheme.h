#pragma once

// A look of `MarkdownView` other than its own: the changes a theme makes to the body text's size,
// strong text, headings, paragraphs and list items (`MarkdownDocumentStyle`); every other element
// keeps the view's look. Made in C++, one value per theme, handed to the view's `theme`; the view
// around it sets its `fontSize` to `bodyPixelSize`, from which the blocks' em sizes are taken.

#include "views/shared/MarkdownRenderer.h"

#include <QObject>
#include <QQmlEngine>

namespace tanvo {

class MarkdownTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Markdown themes are made in C++")

public:
    explicit MarkdownTheme(MarkdownDocumentStyle style, QObject* parent = nullptr) : QObject(parent), m_style(std::move(style)) {}

    const MarkdownDocumentStyle& style() const { return m_style; }

    // The body text's size inside text of `surroundingPixelSize`.
    Q_INVOKABLE int bodyPixelSize(int surroundingPixelSize) const
    {
        return MarkdownRenderer::bodyPixelSize(m_style, surroundingPixelSize);
    }

private:
    MarkdownDocumentStyle m_style;
};

}  // namespace tanvo
