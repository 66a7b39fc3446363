/*
 * Turns a generated draft with a Markdown-style body into PDF, DOCX or plain text, then saves it
 * where the user chooses or hands it to the mail application. The body takes one path for every
 * form: it is split into lines, each line is classed as blank, heading, list item or paragraph,
 * and the cleaner for that class strips its marks. The three renderers differ only in how they lay
 * out the result, so a change to the splitting, classing or cleaning shows in all of them, and in
 * emails, which carry the plain text. Dialogs, the beep and link opening go through the
 * interaction given at construction.
 */
#include "integrations/MacDraftExportService.h"

#include "integrations/DocxWriter.h"
#include "integrations/MailComposer.h"
#include "integrations/PdfPages.h"
#include "platform/Text.h"

#include <QRegularExpression>

namespace tanvo {

namespace {

// White space here is the Unicode space separators and the tab.
bool isWhite(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

// Line breaks are not white space here, so they stay at the ends. Text of nothing but white space
// gives an empty string, as `begin` then meets `end`.
QString trimmedWhite(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhite(text.at(begin)))
        ++begin;
    while (end > begin && isWhite(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// Judges one character at a time, so both halves of a carriage return and line feed pair match:
// bodyLines() splits "a\r\nb" into "a", "" and "b".
bool isNewline(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

QString replaced(QString text, const QRegularExpression& pattern, const QString& replacement)
{
    return text.replace(pattern, replacement);
}

// Strips inline marks from one line. The emphasis marks go before the links, so a link's text
// comes out bare: "> See [**notes**](u_1)<br>next" becomes "See notes", a line feed and "next".
// The quote pattern is anchored to the start and takes one level, so ">> a" keeps a ">".
// Underscores inside words go too. The result may hold line feeds, from "<br>".
QString paragraphCleanUp(QString text)
{
    static const QRegularExpression quote(QStringLiteral("^\\s*>\\s*"));
    static const QRegularExpression marks(QStringLiteral("[*_`]"));
    static const QRegularExpression link(QStringLiteral("\\[([^\\]]+)\\]\\([^\\)]+\\)"));
    static const QRegularExpression lineBreak(QStringLiteral("<br\\s*/?>"), QRegularExpression::CaseInsensitiveOption);
    text = replaced(text, quote, {});
    text = replaced(text, marks, {});
    // Keeps the link's text and drops its address. With either of them empty the pattern does not
    // match, and the brackets stay.
    text = replaced(text, link, QStringLiteral("\\1"));
    return replaced(text, lineBreak, QStringLiteral("\n"));
}

// Lower-cases everything first, so capitals inside a word are lost: "teamNotes" gives "Teamnotes".
// Any character that is no letter or digit starts a new word ("my_folder" gives "My_Folder"),
// while a digit counts as a word's first character, so "3d" stays as it is.
QString capitalizedWords(const QString& text)
{
    QString out = text.toLower();
    bool startOfWord = true;
    for (QChar& c : out) {
        if (c.isLetterOrNumber()) {
            if (startOfWord)
                c = c.toUpper();
            startOfWord = false;
        } else {
            startOfWord = true;
        }
    }
    return out;
}

}  // namespace

QList<MacDraftExportService::Format> MacDraftExportService::allFormats() { return {Format::pdf, Format::docx, Format::plainText}; }

QString MacDraftExportService::rawValue(Format format)
{
    switch (format) {
    case Format::pdf: return QStringLiteral("pdf");
    case Format::docx: return QStringLiteral("docx");
    case Format::plainText: return QStringLiteral("plainText");
    }
    // Reached only by a value without a case above; extension() then gives an empty string too.
    return {};
}

// Without the dot. PDF and DOCX use their raw value as the extension, so changing that value
// renames the exported files as well.
QString MacDraftExportService::extension(Format format)
{
    return format == Format::plainText ? QStringLiteral("txt") : rawValue(format);
}

MacDraftExportService::MacDraftExportService(ExportInteraction interaction)
    : m_interaction(std::move(interaction))
{
}

// Trims after the removal, since a character taken from an end can leave a space there: ": Plan"
// is " Plan" at first. Text made only of removed characters gives an empty base.
QString MacDraftExportService::sanitizedFileBase(const QString& text)
{
    const QString kept = ExportSupport::removingCharacters(text, ExportSupport::fileNameHostileCharacters());
    return Text::graphemePrefix(Text::trimmed(kept), 90);
}

// An empty title falls back to the template's. The limit of 90 in sanitizedFileBase() does not
// bound the bytes: 90 characters of three bytes take 270. With a ten-byte date, five bytes for the
// dash and its spaces, and ".pdf", fileNameWithin() leaves 236 of the 255 bytes to the base.
QString MacDraftExportService::fileName(const MultiSourceDraft& draft, Format format)
{
    const QString base = draft.title.isEmpty() ? DraftTemplates::title(draft.draftTemplate) : draft.title;
    return ExportSupport::fileNameWithin(ExportSupport::fileNameDate(draft.generatedAt) + QStringLiteral(" — "),
                                         sanitizedFileBase(base), u'.' + extension(format));
}

// Zero would read "Sources: 0 meetings"; the callers leave the line out when the list is empty.
QString MacDraftExportService::sourcesLine(const MultiSourceDraft& draft)
{
    const qsizetype count = draft.sourceMeetingTitles.size();
    if (count == 1)
        return QStringLiteral("Source: 1 meeting");
    return QStringLiteral("Sources: %1 meetings").arg(count);
}

QString MacDraftExportService::dateLine(const MultiSourceDraft& draft)
{
    return QStringLiteral("Generated ") + ExportSupport::mediumDateShortTime(draft.generatedAt);
}

QString MacDraftExportService::scopeLine(const MultiSourceDraft& draft)
{
    if (draft.scope.label.isEmpty())
        return {};
    return capitalizedWords(draft.scope.kindRaw) + QStringLiteral(": ") + draft.scope.label;
}

// Drops the blank lines at the top and then one heading of any level, because the renderers write
// the draft's title themselves. "\n# Plan\n\nText" splits into "", "# Plan", "" and "Text", and
// leaves "" and "Text". An empty body gives an empty list.
QStringList MacDraftExportService::bodyLines(const MultiSourceDraft& draft)
{
    QStringList lines;
    QString current;
    for (const QChar c : draft.body) {
        if (isNewline(c)) {
            lines.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    // The last line has no break after it, so it is added here; a body that ends in a break
    // therefore ends in an empty line.
    lines.append(current);
    while (!lines.isEmpty() && Text::trimmed(lines.first()).isEmpty())
        lines.removeFirst();
    if (!lines.isEmpty() && trimmedWhite(lines.first()).startsWith(u'#'))
        lines.removeFirst();
    return lines;
}

// Works on the trimmed line, so an indented item counts as a list item like any other. A list mark
// needs white space after it: "**Note**" and "---" are paragraphs. A "#" needs none, so "#tag" is
// a heading.
MacDraftExportService::LineClass MacDraftExportService::classify(const QString& line)
{
    static const QRegularExpression listStart(QStringLiteral("^([-*+]|\\d+\\.)\\s+"));
    const QString t = trimmedWhite(line);
    if (t.isEmpty())
        return LineClass::blank;
    if (t.startsWith(u'#'))
        return LineClass::heading;
    if (listStart.match(t).hasMatch())
        return LineClass::listItem;
    return LineClass::paragraph;
}

// Expects a trimmed line, as the pattern is anchored to its first character. Only the leading
// marks are removed, six at most; inline marks stay.
QString MacDraftExportService::headingText(const QString& trimmedLine)
{
    static const QRegularExpression marks(QStringLiteral("^#{1,6}\\s*"));
    return trimmedWhite(replaced(trimmedLine, marks, {}));
}

// The order matters. The task pattern looks for the "• " that the first two replacements put in:
// "- [x] Call" becomes "• [x] Call", then "• Call". The cleaning comes last, as it would strip the
// "*" of a "* item" before it was seen as a bullet. Numbers are not kept: "3. Ship" becomes "•
// Ship".
QString MacDraftExportService::cleanListLine(const QString& trimmedLine)
{
    static const QRegularExpression bullet(QStringLiteral("^[-*+]\\s+"));
    static const QRegularExpression number(QStringLiteral("^\\d+\\.\\s+"));
    static const QRegularExpression task(QStringLiteral("^• \\[[ xX]\\]\\s+"));
    QString text = replaced(trimmedLine, bullet, QStringLiteral("• "));
    text = replaced(text, number, QStringLiteral("• "));
    text = replaced(text, task, QStringLiteral("• "));
    return paragraphCleanUp(text);
}

QString MacDraftExportService::cleanParagraphLine(const QString& line) { return paragraphCleanUp(line); }

QString MacDraftExportService::markdownToPlain(const MultiSourceDraft& draft)
{
    QStringList converted;
    for (const QString& line : bodyLines(draft)) {
        switch (classify(line)) {
        case LineClass::heading: converted.append(headingText(trimmedWhite(line))); break;
        case LineClass::listItem: converted.append(cleanListLine(trimmedWhite(line))); break;
        case LineClass::blank:
        case LineClass::paragraph: converted.append(cleanParagraphLine(line)); break;
        }
    }
    // Joined before the runs of line feeds are shortened, so those from "<br>" inside a line count
    // too. A blank line that holds spaces breaks a run.
    QString text = converted.join(u'\n');
    // One left-to-right pass: each "\n\n\n" becomes "\n\n", so four newlines leave three.
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        // Near the end mid() gives a shorter view, which never equals three line feeds, so no
        // bounds check is needed.
        if (QStringView(text).mid(i, 3) == u"\n\n\n") {
            out += QStringLiteral("\n\n");
            i += 3;
        } else {
            out += text.at(i++);
        }
    }
    return out;
}

QString MacDraftExportService::plainText(const MultiSourceDraft& draft)
{
    QStringList lines{draft.title, dateLine(draft)};
    if (!draft.scope.label.isEmpty())
        lines.append(scopeLine(draft));
    if (!draft.sourceMeetingTitles.isEmpty())
        lines.append(sourcesLine(draft));
    lines.append(QString());
    lines.append(markdownToPlain(draft));
    if (!draft.sourceMeetingTitles.isEmpty()) {
        lines.append(QString());
        lines.append(QStringLiteral("Source meetings:"));
        for (const QString& title : draft.sourceMeetingTitles)
            lines.append(QStringLiteral("- ") + title);
    }
    return lines.join(u'\n');
}

// Follows the order of plainText(), but each body line is a paragraph of its own and runs of blank
// lines are not shortened.
QString MacDraftExportService::documentXml(const MultiSourceDraft& draft)
{
    using DocxWriter::paragraph;
    QStringList paragraphs;
    paragraphs.append(paragraph(draft.title, QStringLiteral("Title"), false, false));
    paragraphs.append(paragraph(dateLine(draft), std::nullopt, false, true));
    if (!draft.scope.label.isEmpty())
        paragraphs.append(paragraph(scopeLine(draft), std::nullopt, false, true));
    if (!draft.sourceMeetingTitles.isEmpty())
        paragraphs.append(paragraph(sourcesLine(draft), std::nullopt, false, true));
    paragraphs.append(paragraph(QString(), std::nullopt, false, false));
    for (const QString& line : bodyLines(draft)) {
        switch (classify(line)) {
        case LineClass::heading:
            paragraphs.append(paragraph(headingText(trimmedWhite(line)), std::nullopt, true, false));
            break;
        case LineClass::listItem:
            paragraphs.append(paragraph(cleanListLine(trimmedWhite(line)), std::nullopt, false, false));
            break;
        case LineClass::blank:
        case LineClass::paragraph:
            paragraphs.append(paragraph(cleanParagraphLine(line), std::nullopt, false, false));
            break;
        }
    }
    if (!draft.sourceMeetingTitles.isEmpty()) {
        paragraphs.append(paragraph(QString(), std::nullopt, false, false));
        paragraphs.append(paragraph(QStringLiteral("Source meetings"), std::nullopt, true, false));
        for (const QString& title : draft.sourceMeetingTitles)
            paragraphs.append(paragraph(QStringLiteral("• ") + title, std::nullopt, false, false));
    }
    return DocxWriter::documentHeader() + paragraphs.join(u'\n') + DocxWriter::documentFooter();
}

QByteArray MacDraftExportService::docxData(const MultiSourceDraft& draft) { return DocxWriter::package(documentXml(draft)); }

// Appends to `out`, which the caller owns. It ends with the body: the source meetings appear only
// as the count under the title, not as a list of titles.
void MacDraftExportService::styledDocument(const MultiSourceDraft& draft, StyledText& out)
{
    using Paragraph = StyledText::Paragraph;
    const auto style = [](qreal size, QFont::Weight weight, const QColor& color, qreal after, qreal headIndent = 0) {
        Paragraph p;
        p.fontSize = size;
        p.weight = weight;
        p.color = color;
        p.lineSpacing = 3;
        p.spaceAfter = after;
        p.headIndent = headIndent;
        return p;
    };
    out.append(draft.title, style(20, QFont::Bold, PdfColors::label(), 4));
    out.append(dateLine(draft), style(10, QFont::Normal, PdfColors::secondaryLabel(), 2));
    if (!draft.scope.label.isEmpty())
        out.append(scopeLine(draft), style(10, QFont::Normal, PdfColors::secondaryLabel(), 2));
    if (!draft.sourceMeetingTitles.isEmpty())
        out.append(sourcesLine(draft), style(10, QFont::Normal, PdfColors::secondaryLabel(), 8));
    out.append(QString(), style(11.5, QFont::Normal, PdfColors::label(), 4));
    for (const QString& line : bodyLines(draft)) {
        switch (classify(line)) {
        // Appends empty text, where the other two forms keep the white space of a blank line.
        case LineClass::blank: out.append(QString(), style(11.5, QFont::Normal, PdfColors::label(), 3)); break;
        case LineClass::heading:
            out.append(headingText(trimmedWhite(line)), style(15, QFont::DemiBold, PdfColors::label(), 5));
            break;
        case LineClass::listItem:
            out.append(cleanListLine(trimmedWhite(line)), style(11.5, QFont::Normal, PdfColors::label(), 5, 16));
            break;
        case LineClass::paragraph:
            out.append(cleanParagraphLine(line), style(11.5, QFont::Normal, PdfColors::label(), 7));
            break;
        }
    }
}

std::optional<QByteArray> MacDraftExportService::pdfData(const MultiSourceDraft& draft)
{
    StyledText text;
    styledDocument(draft, text);
    return PdfPages::render(text.document(), std::nullopt, {});
}

// Gives the path written, or nothing when rendering fails, the panel is cancelled or the write
// fails. The data is made before the panel opens, so a draft that cannot be rendered beeps without
// asking for a location.
std::optional<QString> MacDraftExportService::exportDraft(const MultiSourceDraft& draft, Format format) const
{
    const QString name = fileName(draft, format);
    std::optional<QByteArray> data;
    switch (format) {
    case Format::pdf: data = pdfData(draft); break;
    case Format::docx: data = docxData(draft); break;
    case Format::plainText: data = plainText(draft).toUtf8(); break;
    }
    if (!data) {
        m_interaction.soundBeep();
        return std::nullopt;
    }
    const auto path = m_interaction.savePanel(
        {QStringLiteral("Export Draft"), QStringLiteral("Save ") + name, name, extension(format), true, true});
    // Cancelling is no error, so nothing is shown.
    if (!path || path->isEmpty())
        return std::nullopt;
    // A value here is the error's description; an empty optional means the file was written.
    if (const auto error = ExportSupport::writeAtomically(*path, *data)) {
        m_interaction.alert(AlertStyle::warning, QStringLiteral("Export failed"), *error);
        return std::nullopt;
    }
    return path;
}

// True means that an application was started for the link, not that a message was sent. The link
// names no recipient. Each failure shows its own alert.
bool MacDraftExportService::emailDraft(const MultiSourceDraft& draft) const
{
    const QString body = plainText(draft);
    if (Text::trimmed(body).isEmpty()) {
        m_interaction.alert(AlertStyle::warning, QStringLiteral("Nothing to email"),
                            QStringLiteral("The generated draft is empty."));
        return false;
    }
    const auto url = MacEmailComposerService::mailtoURL({}, draft.title, body, MacEmailComposerService::QueryItems::always);
    if (!url) {
        m_interaction.alert(AlertStyle::warning, QStringLiteral("Couldn't compose email"),
                            QStringLiteral("Failed to construct the email URL."));
        return false;
    }
    if (!m_interaction.open(*url)) {
        m_interaction.alert(AlertStyle::warning, QStringLiteral("No mail client"),
                            QStringLiteral("No default mail app is set on this desktop. Set one in your desktop's settings."));
        return false;
    }
    return true;
}

}  // namespace tanvo
