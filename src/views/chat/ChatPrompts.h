#pragma once

// The system prompts of the Chat page and of the meeting chat sheet: who the model is, today's
// date, the chosen scope or meeting, and the user's material it may answer from (retrieved
// excerpts, recent meetings with their summaries and open items, linked notes, open action
// items; or one meeting's facts, summary, topics, decisions, items, notes and transcript).
// Pure functions of their inputs; dates in the user's locale (medium date, short time).

#include "views/chat/ChatMessage.h"
#include "views/chat/ChatScope.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace tanvo {

class Meeting;

// What a persona brings to a prompt: its name and its own instructions, as stored.
struct PersonaPromptText {
    QString name;
    QString systemPrompt;
};

namespace ChatPrompts {

// "You are answering as the "<name>" persona." a blank line, then the persona's prompt.
QString personaPreface(const PersonaPromptText& persona);

// The text cut to `limit` characters (grapheme clusters) with "…" after it when it had more.
QString truncated(const QString& text, qsizetype limit);

struct ChatPageInput {
    QList<RAGChatSource> sources;
    std::optional<PersonaPromptText> persona;
    ChatScope scope;
    ChatRecords records;
    QDateTime now;
};

// The Chat page's prompt; nothing when there is no meeting, note or source in scope, no persona
// and no scope (the model then sees only the conversation).
std::optional<QString> chatPageSystemPrompt(const ChatPageInput& input);

// The meeting sheet's prompt (never empty) and the fingerprint of what it is built from: the
// meeting's id, the lengths of its transcript, summary and notes, the numbers of its items,
// decisions, topics and participants, its update time and the persona's id ("default" without).
QString meetingSystemPrompt(const Meeting& meeting, const std::optional<PersonaPromptText>& persona, const QDateTime& now);
QString meetingContextFingerprint(const Meeting& meeting, const std::optional<QUuid>& personaId);

// A double in the shortest decimal text that reads back as the same value, always with a
// fractional part ("1775034000.0", "0.4").
QString shortestDoubleText(double value);

}  // namespace ChatPrompts

}  // namespace tanvo
