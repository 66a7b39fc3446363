#pragma once

// How much of a conversation goes with each question: the newest messages that fit in what the
// answering model reads at once (its context length, where the model's listing gives it,
// less the room its answer needs), else in a fixed bound. An answer of megabytes would
// otherwise travel again with every later question. The question itself is always sent.

#include "views/chat/ChatMessage.h"

#include <QList>

#include <optional>

namespace tanvo {

namespace ChatHistoryBound {

// What is sent when the context length is not known (UTF-8 bytes of message text).
constexpr qint64 fixedBudgetBytes = 256 * 1024;
// The tokens kept free for the answer (the cloud client asks for 4096 by default).
constexpr qint64 answerTokens = 4096;
// Bytes of text per token, counted low so that the estimate stays within the context.
constexpr qint64 bytesPerToken = 3;

// The UTF-8 bytes the conversation's messages may take, after `promptBytes` of system prompt.
qint64 budgetBytes(std::optional<qint64> contextTokens, qint64 promptBytes);

// How many of the oldest `messages` are left out so that the rest fits in `budget`: the newest
// ones are kept, one after another from the end, until the next would not fit; the last message
// (the question) is kept whatever its size.
qsizetype leftOutCount(const QList<ChatMessage>& messages, qint64 budget);

// The line an answer carries when earlier messages were left out of its question.
QString leftOutNotice(qsizetype count);

}  // namespace ChatHistoryBound

}  // namespace tanvo
