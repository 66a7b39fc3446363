/*
 * Builds styled text in a QTextDocument, paints it page by page into a PDF held in memory, and can
 * then replace the PDF's Info dictionary. A caller fills a StyledText through append and hands its
 * document to render, which lays it out for the paper in points. When an author is given, render
 * passes the finished bytes through withDocumentInfo, which edits by appending.
 */
#include "integrations/PdfPages.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontDatabase>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>

namespace tanvo {

namespace {
// In points. render takes it off all four sides, and the footer's baseline sits at half of it, so
// a change moves both.
constexpr qreal margin = 56;
}  // namespace

namespace PdfColors {
QColor label() { return QColor(0, 0, 0); }
// The fourth number is the opacity out of 255: 153 is 60 %, and the 76 and 46 below are about 30 %
// and 18 %.
QColor secondaryLabel() { return QColor(60, 60, 67, 153); }
QColor tertiaryLabel() { return QColor(60, 60, 67, 76); }
QColor quaternaryLabel() { return QColor(60, 60, 67, 46); }
QColor systemBlue() { return QColor(0, 122, 255); }
}  // namespace PdfColors

StyledText::StyledText()
    : m_document(std::make_unique<QTextDocument>())
{
    m_document->setDocumentMargin(0);
    m_document->setUndoRedoEnabled(false);
}

StyledText::~StyledText() = default;

void StyledText::append(const QString& text, const Paragraph& style)
{
    QTextCursor cursor(m_document.get());
    cursor.movePosition(QTextCursor::End);

    QTextBlockFormat block;
    block.setTopMargin(style.spaceBefore);
    block.setBottomMargin(style.spaceAfter);
    block.setLeftMargin(style.headIndent);
    // Qt counts the text indent from the left margin, so the head indent comes off: a first line
    // at 0 with a head indent of 12 gives a margin of 12 and an indent of -12.
    block.setTextIndent(style.firstLineIndent - style.headIndent);
    if (style.lineSpacing > 0)
        block.setLineHeight(style.lineSpacing, QTextBlockFormat::LineDistanceHeight);

    QTextCharFormat character;
    QFont font = style.monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
    font.setPointSizeF(style.fontSize);
    font.setWeight(style.weight);
    font.setStrikeOut(style.struck);
    character.setFont(font);
    character.setForeground(style.color);

    // A new QTextDocument already holds one empty block. The first paragraph formats that one;
    // inserting a block would leave a blank line at the top.
    if (m_isEmpty) {
        cursor.setBlockFormat(block);
        cursor.setBlockCharFormat(character);
        m_isEmpty = false;
    } else {
        cursor.insertBlock(block, character);
    }
    QString inline_ = text;
    // insertText would start a new block at a line feed and repeat the paragraph spacing; a line
    // separator breaks the line inside the block.
    inline_.replace(u'\n', QChar::LineSeparator);
    cursor.insertText(inline_, character);
    m_length += text.size() + 1;
}

namespace PdfPages {

QPageSize pageSize(DesktopLocale::Paper paper)
{
    return QPageSize(paper == DesktopLocale::Paper::usLetter ? QPageSize::Letter : QPageSize::A4);
}

std::optional<QByteArray> render(QTextDocument& document, const std::optional<PdfDocumentInfo>& info,
                                 const std::function<QString()>& footer, DesktopLocale::Paper paper)
{
    const QSizeF page = pageSize(paper).size(QPageSize::Point);
    const qreal pageWidth = page.width();
    const qreal pageHeight = page.height();
    const qreal textWidth = pageWidth - 2 * margin;
    const qreal textHeight = pageHeight - 2 * margin;
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::WriteOnly))
            return std::nullopt;
        QPdfWriter writer(&buffer);
        writer.setResolution(72);  // one device unit is one point
        writer.setPageLayout(QPageLayout(pageSize(paper), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        writer.setCreator(info ? info->creator : QString());
        writer.setTitle(info ? info->title : QString());

        // Must come before the page count: the layout then measures fonts at the writer's
        // resolution, so line and page breaks match what is drawn.
        document.documentLayout()->setPaintDevice(&writer);
        document.setPageSize(QSizeF(textWidth, textHeight));
        const int pageCount = std::max(1, document.pageCount());

        QPainter painter;
        if (!painter.begin(&writer))
            return std::nullopt;
        const qreal totalHeight = document.documentLayout()->documentSize().height();
        for (int page = 0; page < pageCount; ++page) {
            if (page > 0)
                writer.newPage();
            // The layout is one tall strip cut every textHeight points. On Letter the second page
            // has top 680 and moves the strip by 56 - 680 = -624, so that its y of 680 lands on
            // the margin at 56.
            const qreal top = page * textHeight;
            painter.save();
            painter.translate(margin, margin - top);
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = QRectF(0, top, textWidth, textHeight);
            painter.setClipRect(context.clip);
            document.documentLayout()->draw(&painter, context);
            // Drops the shift and the clip, since the footer is placed in page coordinates outside
            // the text rectangle.
            painter.restore();

            if (footer) {
                QFont font;
                font.setPointSizeF(9);
                painter.setFont(font);
                painter.setPen(PdfColors::tertiaryLabel());
                const QString line = footer();
                const qreal width = QFontMetricsF(font, &writer).horizontalAdvance(line);
                painter.drawText(QPointF(pageWidth / 2 - width / 2, pageHeight - margin / 2), line);
            }
            // A page below the end of the laid-out text placed nothing: stop there.
            if (top + textHeight >= totalHeight)
                break;
        }
        // Makes the writer finish the file with its cross-reference table and trailer, which
        // withDocumentInfo searches for.
        painter.end();
    }
    if (info && !info->author.isEmpty())
        return withDocumentInfo(bytes, *info);
    return bytes;
}

namespace {

// A PDF text string in UTF-16BE with its byte-order mark, written in hexadecimal so that no
// character needs escaping.
QByteArray pdfTextString(const QString& text)
{
    // Each UTF-16 unit gives two bytes, high byte first: "A" becomes FEFF0041 between the angle
    // brackets.
    QByteArray raw("\xFE\xFF", 2);
    for (const QChar c : text) {
        raw.append(char(c.unicode() >> 8));
        raw.append(char(c.unicode() & 0xFF));
    }
    return '<' + raw.toHex().toUpper() + '>';
}

}  // namespace

// Leaves the existing bytes in place, so their recorded offsets stay valid. A reader starts at the
// last startxref, finds the new Info object there and reaches all others through /Prev.
QByteArray withDocumentInfo(const QByteArray& pdf, const PdfDocumentInfo& info)
{
    const qsizetype trailerAt = pdf.lastIndexOf("trailer");
    const qsizetype startxrefAt = pdf.lastIndexOf("startxref");
    if (trailerAt < 0 || startxrefAt < trailerAt)
        return pdf;
    const QString trailer = QString::fromLatin1(pdf.mid(trailerAt, startxrefAt - trailerAt));
    static const QRegularExpression sizeForm(QStringLiteral("/Size\\s+(\\d+)"));
    static const QRegularExpression rootForm(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)"));
    static const QRegularExpression infoForm(QStringLiteral("/Info\\s+(\\d+)\\s+(\\d+)\\s+R"));
    static const QRegularExpression previousForm(QStringLiteral("startxref\\s+(\\d+)"));
    const auto size = sizeForm.match(trailer);
    const auto root = rootForm.match(trailer);
    const auto previous = previousForm.match(QString::fromLatin1(pdf.mid(startxrefAt)));
    if (!size.hasMatch() || !root.hasMatch() || !previous.hasMatch())
        return pdf;

    // Keep the producer and creation date that Qt wrote, replace the rest.
    QByteArray kept;
    const auto infoRef = infoForm.match(trailer);
    // /Size is one above the highest object number. With /Size 12 and no Info, the new object is
    // 12 and the size becomes 13; with /Info 3 0 R, object 3 is overridden and the size stays 12.
    int infoNumber = size.captured(1).toInt();
    int objectCount = infoNumber + 1;
    if (infoRef.hasMatch()) {
        infoNumber = infoRef.captured(1).toInt();
        objectCount = size.captured(1).toInt();
        const QByteArray header = QByteArray::number(infoNumber) + ' ' + infoRef.captured(2).toLatin1() + " obj";
        // The line feed keeps "3 0 obj" from matching inside "13 0 obj".
        const qsizetype objectAt = pdf.indexOf("\n" + header);
        const qsizetype endAt = objectAt < 0 ? -1 : pdf.indexOf("endobj", objectAt);
        if (objectAt >= 0 && endAt > objectAt) {
            const QString body = QString::fromLatin1(pdf.mid(objectAt, endAt - objectAt));
            static const QRegularExpression keptForm(
                QStringLiteral("/(Producer|CreationDate)\\s*(\\([^)]*\\)|<[0-9A-Fa-f]*>)"));
            auto it = keptForm.globalMatch(body);
            while (it.hasNext())
                kept += ' ' + it.next().captured(0).toLatin1();
        }
    }

    QByteArray update = pdf;
    if (!update.endsWith('\n'))
        update.append('\n');
    const qsizetype objectOffset = update.size();
    update += QByteArray::number(infoNumber) + " 0 obj\n<< /Title " + pdfTextString(info.title) + " /Author "
              + pdfTextString(info.author) + " /Creator " + pdfTextString(info.creator) + kept + " >>\nendobj\n";
    const qsizetype xrefOffset = update.size();
    // One entry, for infoNumber. The format fixes an entry at 20 bytes, hence the zero padding and
    // the space before the line feed: offset 4321 gives 0000004321 00000 n.
    update += "xref\n" + QByteArray::number(infoNumber) + " 1\n"
              + QByteArray::number(objectOffset).rightJustified(10, '0') + " 00000 n \n";
    update += "trailer\n<< /Size " + QByteArray::number(objectCount) + " /Root " + root.captured(1).toLatin1()
              + " /Info " + QByteArray::number(infoNumber) + " 0 R /Prev " + previous.captured(1).toLatin1()
              + " >>\nstartxref\n" + QByteArray::number(xrefOffset) + "\n%%EOF\n";
    return update;
}

}  // namespace PdfPages

}  // namespace tanvo
