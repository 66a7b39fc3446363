#pragma once

// Turns a multi-source draft into a file the user saves (PDF, DOCX or plain text) and into the
// draft e-mail. All three renderings share one reading of the Markdown body: a header block
// (title, date line, scope line, sources line), then the body line by line, each line classed as
// heading, list item or paragraph and cleaned of Markdown marks.

#include "integrations/ExportSupport.h"
#include "integrations/MultiSourceDraft.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tanvo {

class StyledText;

class MacDraftExportService {
public:
    enum class Format { pdf, docx, plainText };
    static QList<Format> allFormats();
    static QString rawValue(Format format);   // "pdf", "docx", "plainText"
    static QString extension(Format format);  // "pdf", "docx", "txt"

    explicit MacDraftExportService(ExportInteraction interaction = ExportInteraction::desktop());

    // Renders, asks for a location ("Export Draft"), writes atomically. Beeps when there is no
    // data; a cancelled panel gives nothing; a write error shows "Export failed".
    std::optional<QString> exportDraft(const MultiSourceDraft& draft, Format format) const;
    // Opens the draft as an e-mail without recipients; alerts and false on failure.
    bool emailDraft(const MultiSourceDraft& draft) const;

    // "yyyy-MM-dd — <sanitized title or template title>.<extension>"
    static QString fileName(const MultiSourceDraft& draft, Format format);
    // Drops / : \ ? % * | " < >, trims, keeps 90 user-perceived characters.
    static QString sanitizedFileBase(const QString& text);
    static QString plainText(const MultiSourceDraft& draft);
    static std::optional<QByteArray> pdfData(const MultiSourceDraft& draft);
    static QByteArray docxData(const MultiSourceDraft& draft);
    static QString documentXml(const MultiSourceDraft& draft);
    // "Source: 1 meeting" or "Sources: n meetings".
    static QString sourcesLine(const MultiSourceDraft& draft);
    // "Generated " + medium date, short time.
    static QString dateLine(const MultiSourceDraft& draft);
    // "Project: label" / "Client: label"; empty when the label is empty.
    static QString scopeLine(const MultiSourceDraft& draft);
    // The body split at every newline character, leading blank lines and one leading heading
    // removed.
    static QStringList bodyLines(const MultiSourceDraft& draft);
    static QString headingText(const QString& trimmedLine);
    static QString cleanListLine(const QString& trimmedLine);
    static QString cleanParagraphLine(const QString& line);
    static QString markdownToPlain(const MultiSourceDraft& draft);
    static void styledDocument(const MultiSourceDraft& draft, StyledText& out);

    enum class LineClass { blank, heading, listItem, paragraph };
    static LineClass classify(const QString& line);

private:
    ExportInteraction m_interaction;
};

}  // namespace tanvo
