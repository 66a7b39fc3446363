/*
 * Turns one stored meeting into the texts, colour and prompt that the chat sheet shows and sends.
 * setMeetingId() and the store's change signal both lead to resolve(), which refreshes m_meeting
 * and emits contentChanged so that the bound properties are read again. The getters work from
 * m_meeting alone and never query the store themselves. prepareTurn() answers a question with the
 * prompt that refreshSystemPromptIfNeeded() keeps.
 */
#include "views/chat/MacMeetingScopedChatSheetViewModel.h"

#include "models/Meeting.h"
#include "platform/Ids.h"
#include "platform/Text.h"
#include "store/DataContext.h"
#include "store/StoreError.h"
#include "views/chat/ChatPersonaChoice.h"
#include "views/chat/ChatPrompts.h"

#include <QFont>

namespace tanvo {

MacMeetingScopedChatSheetViewModel::MacMeetingScopedChatSheetViewModel(QObject* parent)
    : MacMeetingScopedChatSheetViewModel(ChatServices::shared(), parent)
{
}

// Starts with a blank Meeting, so the getters can dereference m_meeting before an identifier is
// set.
MacMeetingScopedChatSheetViewModel::MacMeetingScopedChatSheetViewModel(const ChatServices& services, QObject* parent)
    : ScopedChatSheetViewModel(services, parent), m_meeting(std::make_shared<Meeting>())
{
    connect(services.context, &DataContext::recordsChanged, this, [this](const QString& typeName) {
        if (typeName == Meeting::schema().name)
            resolve();
    });
}

QString MacMeetingScopedChatSheetViewModel::meetingId() const
{
    return m_meetingId.isNull() ? QString() : uuidText(m_meetingId);
}

// Text that is no identifier becomes the null one, so it acts like clearing the meeting; setting
// the current identifier again does nothing.
void MacMeetingScopedChatSheetViewModel::setMeetingId(const QString& id)
{
    const QUuid uuid = uuidFromText(id).value_or(QUuid());
    if (uuid == m_meetingId)
        return;
    m_meetingId = uuid;
    // Drops the previous meeting first: if the new identifier matches no record, the sheet shows
    // blank values and not those of another meeting.
    m_meeting = std::make_shared<Meeting>();
    resolve();
}

void MacMeetingScopedChatSheetViewModel::resolve()
{
    if (!m_meetingId.isNull()) {
        try {
            const auto found = services().context->fetch<Meeting>(FetchDescriptor().whereEqual(QStringLiteral("id"), m_meetingId).limitTo(1));
            if (!found.isEmpty())
                m_meeting = found.first();
        } catch (const StoreError&) {
            // The values read last stay.
        }
    }
    // Emitted on each path, also after a failed or empty fetch, because setMeetingId() has already
    // changed the identifier by then.
    emit contentChanged();
}

QString MacMeetingScopedChatSheetViewModel::subtitle() const
{
    return m_meeting->title().isEmpty() ? QStringLiteral("Untitled meeting") : m_meeting->title();
}

QString MacMeetingScopedChatSheetViewModel::contextLine() const
{
    QStringList parts;
    const qsizetype characters = Text::graphemeCount(m_meeting->transcript());
    // 5000 characters read "5000 chars transcript"; 5001 are divided by 1024 and read "transcript
    // 4.9KB". The size is counted in characters, not in bytes.
    if (characters > 5000)
        parts.append(QStringLiteral("transcript ") + QString::number(double(characters) / 1024.0, 'f', 1) + QStringLiteral("KB"));
    else if (characters > 0)
        parts.append(QString::number(characters) + QStringLiteral(" chars transcript"));
    if (!m_meeting->summary().isEmpty())
        parts.append(QStringLiteral("summary"));
    const QList<ActionItem> items = m_meeting->actionItems();
    const auto open = std::count_if(items.begin(), items.end(), [](const ActionItem& item) { return !item.isCompleted; });
    if (open >= 1)
        parts.append(QString::number(open) + QStringLiteral(" open task") + (open == 1 ? QString() : QStringLiteral("s")));
    return parts.isEmpty() ? QStringLiteral("no AI context yet") : parts.join(QStringLiteral(" · "));
}

QString MacMeetingScopedChatSheetViewModel::contextTooltip() const
{
    return QStringLiteral("AI sees this meeting's transcript, summary, decisions, action items, and attendees — but nothing from other meetings.");
}

QString MacMeetingScopedChatSheetViewModel::placeholder() const
{
    const QString title = m_meeting->title();
    return QStringLiteral("Ask about ") + (title.isEmpty() ? QStringLiteral("this meeting") : QStringLiteral("“") + title + QStringLiteral("”"))
           + QStringLiteral("…");
}

QColor MacMeetingScopedChatSheetViewModel::tint() const
{
    return QColor(0x58, 0x56, 0xD6);
}

int MacMeetingScopedChatSheetViewModel::emptySymbolWeight() const
{
    return QFont::Thin;
}

int MacMeetingScopedChatSheetViewModel::emptySubtitleWidth() const
{
    return personas().activePersona() ? 460 : 420;
}

QStringList MacMeetingScopedChatSheetViewModel::suggestions() const
{
    QStringList list;
    const bool hasTranscript = !m_meeting->transcript().isEmpty();
    if (hasTranscript || !m_meeting->summary().isEmpty())
        list.append(QStringLiteral("Give me a 5-bullet summary"));
    if (!m_meeting->actionItems().isEmpty())
        list.append(QStringLiteral("List my action items by owner"));
    // The general question is offered only when nothing else fits: a meeting with action items but
    // no transcript or summary gets just the action item suggestion.
    if (hasTranscript) {
        list.append(QStringLiteral("What questions were raised that we didn't answer?"));
        list.append(QStringLiteral("Draft a follow-up email to the attendees"));
    } else if (list.isEmpty()) {
        list.append(QStringLiteral("What can you tell me about this meeting?"));
    }
    return list;
}

// The second test matters because clearCachedSystemPrompt() empties the prompt but leaves the
// fingerprint, which would otherwise still match.
void MacMeetingScopedChatSheetViewModel::refreshSystemPromptIfNeeded()
{
    const QString fingerprint = ChatPrompts::meetingContextFingerprint(*m_meeting, personas().answeringPersonaID());
    if (fingerprint == m_cachedFingerprint && !m_cachedSystemPrompt.isEmpty())
        return;
    m_cachedFingerprint = fingerprint;
    m_cachedSystemPrompt = ChatPrompts::meetingSystemPrompt(*m_meeting, personas().promptText(), now());
}

// The question is ignored, since the prompt covers the whole meeting whatever is asked.
QCoro::Task<ChatConversation::Turn> MacMeetingScopedChatSheetViewModel::prepareTurn(QString)
{
    refreshSystemPromptIfNeeded();
    co_return ChatConversation::Turn{m_cachedSystemPrompt, {}};
}

}  // namespace tanvo
