#pragma once

// Turns one meeting into a document kept outside the application: Markdown, plain text or a
// paginated PDF. The three renderings share one metadata header, one section order and the same
// rules for leaving a section out. The meeting is only read.

#include "integrations/ExportSupport.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tanvo {

class Meeting;
class StyledText;

class MacMeetingExportService {
public:
    enum class Format { markdown, plainText, pdf };
    static QString extension(Format format);  // "md", "txt", "pdf"

    struct Options {
        bool includeTranscript = false;
        bool includeNotes = false;
        bool includeAttendeeEmails = false;
    };
    enum class HeaderForm { markdown, plain };

    struct Rendered {
        QByteArray data;
        QString fileName;
    };

    explicit MacMeetingExportService(ExportInteraction interaction = ExportInteraction::desktop());

    // Renders, asks for a location ("Export Meeting"), writes atomically; gives the location.
    // A write error is logged and shown as "Export failed".
    std::optional<QString> exportMeeting(const Meeting& meeting, Format format, const Options& options) const;

    static std::optional<Rendered> render(const Meeting& meeting, Format format, const Options& options);
    // "<title, cleaned, 80 characters> — yyyy-MM-dd.<extension>"
    static QString fileName(const Meeting& meeting, Format format);
    static QString markdownDocument(const Meeting& meeting, const Options& options);
    static QString plainTextDocument(const Meeting& meeting, const Options& options);
    // The metadata lines, ending with a blank line.
    static QString headerBlock(const Meeting& meeting, bool includeAttendeeEmails, HeaderForm form);
    static void styledDocument(const Meeting& meeting, const Options& options, StyledText& out);
    // Title, author "Tanvo", creator "Tanvo for macOS"; a footer on every page.
    static std::optional<QByteArray> pdfData(const Meeting& meeting, const Options& options);
    // Puts `plainTextDocument` on the clipboard as plain text.
    static void copyPlainText(const Meeting& meeting, const Options& options);

private:
    ExportInteraction m_interaction;
};

}  // namespace tanvo
