#pragma once

// Paginated PDF output of styled text on the paper of the desktop's locale (US Letter, 612 x 792
// points, with a text rectangle of 500 x 680; A4, 595 x 842 points, with 483 x 730) with the
// text rectangle 56 points in from every edge, plus the building blocks of the styled texts the
// exports lay out.

#include "platform/DesktopLocale.h"

#include <QByteArray>
#include <QColor>
#include <QPageSize>
#include <QString>
#include <QTextDocument>

#include <functional>
#include <memory>
#include <optional>

namespace tanvo {

// The document information of a PDF. Qt's writer has no author field; the author is added by
// an incremental update of the file's Info dictionary (see PdfPages.cpp).
struct PdfDocumentInfo {
    QString title;
    QString author;
    QString creator;
};

// The platform's text colours of the light appearance.
namespace PdfColors {
QColor label();
QColor secondaryLabel();
QColor tertiaryLabel();
QColor quaternaryLabel();
QColor systemBlue();
}  // namespace PdfColors

// Appends styled paragraphs to a text document laid out in points.
class StyledText {
public:
    struct Paragraph {
        qreal fontSize = 11;
        QFont::Weight weight = QFont::Normal;
        bool monospaced = false;
        QColor color = PdfColors::label();
        bool struck = false;
        qreal lineSpacing = 0;    // points added between lines
        qreal spaceBefore = 0;
        qreal spaceAfter = 0;
        qreal firstLineIndent = 0;
        qreal headIndent = 0;     // indent of the following lines
    };

    StyledText();
    ~StyledText();
    // One paragraph: `text` without its ending line feed; line feeds inside stay line breaks
    // within the paragraph.
    void append(const QString& text, const Paragraph& style);
    // Characters appended so far (each paragraph counts its ending line feed).
    qsizetype length() const { return m_length; }
    QTextDocument& document() { return *m_document; }

private:
    std::unique_ptr<QTextDocument> m_document;
    bool m_isEmpty = true;
    qsizetype m_length = 0;
};

namespace PdfPages {

// Lays `document` out page after page and draws it; after each page's text, `footer` (when
// given) is drawn centred with its baseline 28 points above the bottom edge. There is always at
// least one page, and the loop ends after a page that placed no text, so it always ends.
// No value when the PDF cannot be produced. `info` absent: no title, author or creator.
std::optional<QByteArray> render(QTextDocument& document, const std::optional<PdfDocumentInfo>& info,
                                 const std::function<QString()>& footer,
                                 DesktopLocale::Paper paper = DesktopLocale::paper());
// The page of `paper`, under its standard name (so that viewers and printers call it A4).
QPageSize pageSize(DesktopLocale::Paper paper);

// Adds the title, author and creator to a finished PDF written by Qt, as an incremental update
// that replaces its Info dictionary; the bytes unchanged when the file has no classic trailer.
QByteArray withDocumentInfo(const QByteArray& pdf, const PdfDocumentInfo& info);

}  // namespace PdfPages

}  // namespace tanvo
