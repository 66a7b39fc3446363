/*
 * Builds e-mails about a meeting and hands them to the desktop as mailto links. compose() collects
 * the recipients, forms the subject and picks the body builder by kind; composeDraft() brings its
 * own subject and body. Both end in openMeetingMail(), which refuses a blank body, encodes the
 * link, opens it and shows an alert for whichever step fails. After a successful opening,
 * compose() also notes on the meeting's action items whom they were addressed to.
 */
#include "integrations/MailComposer.h"

#include "integrations/MeetingExporter.h"
#include "models/Meeting.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"

#include <QSet>

namespace tanvo {

namespace {

QString meetingDate(const QDateTime& time) { return ExportSupport::mediumDateShortTime(time); }

}  // namespace

// compose() builds its "nothing to send" wording from these titles by cutting the leading "Email
// ", so a new title needs the same start.
QString MacEmailComposerService::title(Kind kind)
{
    switch (kind) {
    case Kind::actionItems: return QStringLiteral("Email Action Items");
    case Kind::summary: return QStringLiteral("Email Summary");
    case Kind::fullRecap: return QStringLiteral("Email Full Recap");
    }
    return {};
}

QString MacEmailComposerService::subjectPrefix(Kind kind)
{
    switch (kind) {
    case Kind::actionItems: return QStringLiteral("Action Items");
    case Kind::summary: return QStringLiteral("Meeting Summary");
    case Kind::fullRecap: return QStringLiteral("Meeting Recap");
    }
    return {};
}

MacEmailComposerService::MacEmailComposerService(ExportInteraction interaction)
    : m_interaction(std::move(interaction))
{
}

// With QueryItems::always, empty fields are kept, as in "mailto:?subject=&body="; otherwise an
// empty subject or body is left out, and with neither there is no "?" at all.
std::optional<QUrl> MacEmailComposerService::mailtoURL(const QStringList& recipients, const QString& subject,
                                                       const QString& body, QueryItems items)
{
    // Everything but the unreserved characters (and "@" in addresses) is percent-encoded, "+"
    // included, so no value can end its field early or be read as a space.
    QStringList encodedRecipients;
    for (const QString& recipient : recipients)
        encodedRecipients.append(QString::fromLatin1(QUrl::toPercentEncoding(recipient, "@")));
    // The separating commas are added after encoding, so a comma inside a recipient becomes %2C
    // and cannot split it in two. In the same way the subject "Q&A + notes" becomes
    // "Q%26A%20%2B%20notes".
    QByteArray text = "mailto:" + encodedRecipients.join(u',').toLatin1();
    QList<QByteArray> query;
    if (items == QueryItems::always || !subject.isEmpty())
        query.append("subject=" + QUrl::toPercentEncoding(subject));
    if (items == QueryItems::always || !body.isEmpty())
        query.append("body=" + QUrl::toPercentEncoding(body));
    if (!query.isEmpty())
        text += '?' + query.join('&');
    // The text is already encoded, so it is parsed as such rather than encoded a second time.
    // Strict mode rejects malformed input instead of repairing it, and the caller then gets null.
    const QUrl url = QUrl::fromEncoded(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("mailto"))
        return std::nullopt;
    return url;
}

QStringList MacEmailComposerService::recipients(const Meeting& meeting)
{
    // Participants come first, in meeting order, then the assignees. Addresses that differ only in
    // case count as one, and the spelling met first is kept. Participants without a known address
    // are passed over without notice.
    QStringList result;
    QSet<QString> seen;
    const auto add = [&](const QString& address) {
        if (address.isEmpty())
            return;
        const QString key = address.toLower();
        if (seen.contains(key))
            return;
        seen.insert(key);
        result.append(address);
    };
    // Kept in a local so that the iterators found below and constEnd() belong to the same map.
    const TextMap emails = meeting.attendeeEmails();
    for (const QString& name : meeting.participants()) {
        const auto it = emails.constFind(name);
        if (it != emails.constEnd())
            add(it.value());
    }
    for (const auto& assignee : meeting.assignees())
        add(assignee.email);
    return result;
}

QString MacEmailComposerService::senderSignature()
{
    const UserDefaults& defaults = UserDefaults::standard();
    QString name = defaults.stringValue(QStringLiteral("userName")).value_or(QString());
    if (name.isEmpty())
        name = defaults.stringValue(QStringLiteral("userDisplayName")).value_or(QString());
    name = Text::trimmed(name);
    // The line break belongs to the name, so without a name a body simply ends after its closing
    // words.
    return name.isEmpty() ? QString() : name + u'\n';
}

QString MacEmailComposerService::actionItemsBody(const Meeting& meeting)
{
    const auto items = meeting.actionItemsWithSpeakerNames();
    // The empty text makes openMeetingMail() show its alert instead of opening a message that
    // holds only a greeting.
    if (items.isEmpty())
        return {};
    QString body = QStringLiteral("Hi,\n\nFollowing up on \"") + meeting.title() + u'"';
    if (const auto start = meeting.startTime())
        body += QStringLiteral(" on ") + meetingDate(*start);
    body += QStringLiteral(" — here are the action items we agreed on:\n\n");
    for (const auto& item : items) {
        // A finished item for Ann with high priority and no due date reads "✓ Send plan — Ann
        // [High]". Only "high" and "low" get a tag; a missing or other priority adds nothing.
        // Notes follow on a line of their own, indented by four spaces.
        body += item.isCompleted ? QStringLiteral("✓") : QStringLiteral("•");
        body += u' ' + item.description;
        if (item.assignee && !item.assignee->isEmpty())
            body += QStringLiteral(" — ") + *item.assignee;
        if (item.dueDate)
            body += QStringLiteral(" (due ") + meetingDate(*item.dueDate) + u')';
        if (item.priorityRaw == QStringLiteral("high"))
            body += QStringLiteral(" [High]");
        else if (item.priorityRaw == QStringLiteral("low"))
            body += QStringLiteral(" [Low]");
        body += u'\n';
        if (item.notes && !item.notes->isEmpty())
            body += QStringLiteral("    ") + *item.notes + u'\n';
    }
    body += QStringLiteral("\nLet me know if I missed anything.\n\nThanks,\n") + senderSignature();
    return body;
}

QString MacEmailComposerService::summaryBody(const Meeting& meeting)
{
    // The summary alone decides: a meeting with decisions but no summary gives empty text.
    if (meeting.summary().isEmpty())
        return {};
    QString body = QStringLiteral("Hi,\n\nQuick summary of \"") + meeting.title() + u'"';
    if (const auto start = meeting.startTime())
        body += QStringLiteral(" on ") + meetingDate(*start);
    body += QStringLiteral(":\n\n") + meeting.summary() + QStringLiteral("\n\n");
    const auto decisions = meeting.decisionsWithSpeakerNames();
    if (!decisions.isEmpty()) {
        body += QStringLiteral("Decisions:\n");
        for (const auto& decision : decisions) {
            body += QStringLiteral("• ") + decision.description;
            if (decision.madeBy && !decision.madeBy->isEmpty())
                body += QStringLiteral(" (by ") + *decision.madeBy + u')';
            body += u'\n';
        }
        body += u'\n';
    }
    body += QStringLiteral("Best,\n") + senderSignature();
    return body;
}

QString MacEmailComposerService::recapBody(const Meeting& meeting)
{
    // Only the notes are switched on here. The other options keep the export service's defaults,
    // so changing those defaults changes this e-mail too.
    MacMeetingExportService::Options options;
    options.includeNotes = true;
    return QStringLiteral("Hi,\n\nRecap of \"") + meeting.title() + QStringLiteral("\":\n\n")
           + MacMeetingExportService::plainTextDocument(meeting, options) + QStringLiteral("\n— ") + senderSignature();
}

void MacEmailComposerService::markActionItemsSent(Meeting& meeting, const QStringList& recipients)
{
    // Works on a copy that is written back whole. It is read with actionItems(), not with the
    // actionItemsWithSpeakerNames() used for the body, because the result is stored in the
    // meeting.
    auto items = meeting.actionItems();
    for (auto& item : items) {
        for (const QString& recipient : recipients) {
            // Lower-casing before the lookup keeps repeated mails from adding the same address
            // twice. Each item is marked for each recipient, whoever it is assigned to and whether
            // or not it is completed.
            const QString lower = recipient.toLower();
            if (!item.sentToEmails.contains(lower))
                item.sentToEmails.append(lower);
        }
    }
    meeting.setActionItems(items);
}

bool MacEmailComposerService::openMeetingMail(const QStringList& recipients, const QString& subject,
                                              const QString& body, const QString& emptyText) const
{
    // A body of nothing but white space counts as empty. The check comes first, so no link is
    // built for it.
    if (Text::trimmed(body).isEmpty()) {
        m_interaction.alert(AlertStyle::informational, QStringLiteral("Nothing to send"), emptyText);
        return false;
    }
    const auto url = mailtoURL(recipients, subject, body);
    if (!url) {
        m_interaction.alert(AlertStyle::informational, QStringLiteral("Couldn't compose email"),
                            QStringLiteral("Failed to construct the mailto URL — try copying the text manually."));
        return false;
    }
    // True means only that the desktop accepted the link. Whether the user then sends the message
    // is not known here.
    if (!m_interaction.open(*url)) {
        m_interaction.alert(AlertStyle::informational, QStringLiteral("No mail client"),
                            QStringLiteral("No default mail app is set on this desktop. Set one in your desktop's settings "
                                           "under Default Applications → Mail."));
        return false;
    }
    return true;
}

bool MacEmailComposerService::compose(Meeting& meeting, Kind kind) const
{
    // An empty list does not stop the mail: it opens without recipients, and the user fills them
    // in.
    const QStringList to = recipients(meeting);
    const QString subject =
        subjectPrefix(kind) + QStringLiteral(": ") + (meeting.title().isEmpty() ? QStringLiteral("Meeting") : meeting.title());
    QString body;
    switch (kind) {
    case Kind::actionItems: body = actionItemsBody(meeting); break;
    case Kind::summary: body = summaryBody(meeting); break;
    case Kind::fullRecap: body = recapBody(meeting); break;
    }
    // "Email Action Items" becomes "action items", which gives "This meeting has no action items
    // yet. Run AI analysis first."
    const QString words = title(kind).toLower().remove(QStringLiteral("email "));
    if (!openMeetingMail(to, subject, body,
                         QStringLiteral("This meeting has no ") + words + QStringLiteral(" yet. Run AI analysis first.")))
        return false;
    // Runs only after the mail has opened, so a failed attempt leaves no mark on the items. This
    // step is why the meeting is passed as non-const.
    if (kind == Kind::actionItems && !to.isEmpty())
        markActionItemsSent(meeting, to);
    return true;
}

bool MacEmailComposerService::composeDraft(const Meeting& meeting, const QString& subject, const QString& body) const
{
    // The meeting supplies only the recipients here, and its action items are not marked as sent.
    return openMeetingMail(recipients(meeting), subject, body, QStringLiteral("The draft body is empty."));
}

}  // namespace tanvo
