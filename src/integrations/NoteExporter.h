#pragma once

// Turns one note into a file: Markdown, plain text (the content alone) or a paginated PDF,
// saved where the user chooses or written to the private temporary folder for sharing.

#include "integrations/ExportSupport.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace tanvo {

class MosswickNote;
class StyledText;

class MacNoteExportService {
public:
    enum class Format { markdown, plainText, pdf };
    static QString extension(Format format);  // "md", "txt", "pdf"

    struct Rendered {
        QByteArray data;
        QString fileName;
    };

    // `share` hands the written file to the desktop's share picker; when it is empty the file is
    // revealed in the file manager (its folder opened through `openUrl`).
    explicit MacNoteExportService(ExportInteraction interaction = ExportInteraction::desktop(),
                                  std::function<void(const QString& path)> share = {});

    std::optional<QString> exportNote(const MosswickNote& note, Format format) const;
    // Writes the file under its proposed name to the private temporary folder (replacing an
    // earlier one) and offers it; gives the written path, or nothing.
    std::optional<QString> share(const MosswickNote& note, Format format) const;

    static std::optional<Rendered> render(const MosswickNote& note, Format format);
    // "yyyy-MM-dd — <title with hostile characters as '-'>.<extension>"
    static QString fileName(const MosswickNote& note, Format format);
    static QString markdownDocument(const MosswickNote& note);
    static void styledDocument(const MosswickNote& note, StyledText& out);
    static std::optional<QByteArray> pdfData(const MosswickNote& note);

private:
    ExportInteraction m_interaction;
    std::function<void(const QString&)> m_share;
};

}  // namespace tanvo
