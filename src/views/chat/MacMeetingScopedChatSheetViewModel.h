#pragma once

// The chat sheet about one meeting, given by its identifier: the meeting is looked up in the
// store whenever it is read (its edits show at once; once it is deleted the sheet keeps the
// values it last read). Its system prompt is cached with the fingerprint of what it was built
// from and rebuilt only when that changes or the cache is empty: when the sheet is shown and
// before each question.

#include "views/chat/ScopedChatSheetViewModel.h"

#include <memory>

namespace tanvo {

class Meeting;

class MacMeetingScopedChatSheetViewModel : public ScopedChatSheetViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString meetingId READ meetingId WRITE setMeetingId NOTIFY contentChanged)

public:
    explicit MacMeetingScopedChatSheetViewModel(QObject* parent = nullptr);
    explicit MacMeetingScopedChatSheetViewModel(const ChatServices& services, QObject* parent = nullptr);

    QString meetingId() const;
    void setMeetingId(const QString& id);
    // The meeting as last read (null before an identifier names a stored meeting).
    std::shared_ptr<Meeting> meeting() const { return m_meeting; }

    QString headline() const override { return QStringLiteral("Chat about this meeting"); }
    QString subtitle() const override;
    QString contextLine() const override;
    QString contextTooltip() const override;
    QString placeholder() const override;
    QColor tint() const override;
    QString emptySymbol() const override { return QStringLiteral("sparkles"); }
    int emptySymbolWeight() const override;
    int emptySubtitleWidth() const override;
    QStringList suggestions() const override;

    void appear() override { refreshSystemPromptIfNeeded(); }
    void refreshSystemPromptIfNeeded();
    const QString& cachedSystemPrompt() const { return m_cachedSystemPrompt; }
    const QString& cachedFingerprint() const { return m_cachedFingerprint; }
    // Empties the cache, so the next refresh rebuilds the prompt.
    void clearCachedSystemPrompt() { m_cachedSystemPrompt.clear(); }

protected:
    QString plainEmptyTitle() const override { return QStringLiteral("Ask anything about this meeting"); }
    QString plainEmptySubtitle() const override
    {
        return QStringLiteral("Pulls from the transcript, summary, decisions and action items of just this meeting.");
    }
    QString personaFallbackSubtitle() const override { return QStringLiteral("This persona is now reading just this meeting."); }
    QCoro::Task<ChatConversation::Turn> prepareTurn(QString question) override;

private:
    void resolve();

    QUuid m_meetingId;
    std::shared_ptr<Meeting> m_meeting;
    QString m_cachedSystemPrompt;
    QString m_cachedFingerprint;
};

}  // namespace tanvo
