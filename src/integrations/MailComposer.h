#pragma once

// E-mails composed as "mailto:" links handed to the default mail application: the action
// items, summary or full recap of a meeting, a follow-up draft of a meeting, and (through
// MacDraftExportService) a multi-source draft. The system never sends mail itself.
//
// Every value in a link is percent-encoded in full, so a "?", "&", "#" or "+" in an address,
// subject or body stays inside its own field.

#include "integrations/ExportSupport.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace tanvo {

class Meeting;

class MacEmailComposerService {
public:
    enum class Kind { actionItems, summary, fullRecap };
    static QString title(Kind kind);          // "Email Action Items", "Email Summary", "Email Full Recap"
    static QString subjectPrefix(Kind kind);  // "Action Items", "Meeting Summary", "Meeting Recap"

    explicit MacEmailComposerService(ExportInteraction interaction = ExportInteraction::desktop());

    // Builds and opens the meeting e-mail; alerts and false when there is nothing to send, no
    // link or no mail client. A sent action-items e-mail marks the items with the recipients
    // (the caller saves the meeting's context).
    bool compose(Meeting& meeting, Kind kind) const;
    // A follow-up draft of the meeting with the given subject and body; marks nothing.
    bool composeDraft(const Meeting& meeting, const QString& subject, const QString& body) const;

    enum class QueryItems { whenNotEmpty, always };
    // "mailto:" + recipients joined with "," + "?subject=…&body=…"; an item is left out when its
    // value is empty unless `always`. Nothing when the result is not a valid link.
    static std::optional<QUrl> mailtoURL(const QStringList& recipients, const QString& subject, const QString& body,
                                         QueryItems items = QueryItems::whenNotEmpty);
    // Participants' addresses, then assignees', each once (compared in lower case).
    static QStringList recipients(const Meeting& meeting);
    // "userName", else "userDisplayName", trimmed, plus "\n"; empty when both are blank.
    static QString senderSignature();
    static QString actionItemsBody(const Meeting& meeting);
    static QString summaryBody(const Meeting& meeting);
    static QString recapBody(const Meeting& meeting);
    // Appends each recipient in lower case to every item's `sentToEmails` (once), one write.
    static void markActionItemsSent(Meeting& meeting, const QStringList& recipients);

private:
    bool openMeetingMail(const QStringList& recipients, const QString& subject, const QString& body,
                         const QString& emptyText) const;

    ExportInteraction m_interaction;
};

}  // namespace tanvo
