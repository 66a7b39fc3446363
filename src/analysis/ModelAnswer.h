#pragma once

#include "ai/GenerationSettings.h"

#include <QList>
#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tanvo {

class MLXService;

using ChatMessages = QList<QMap<QString, QString>>;

// A "system" then a "user" message, as every analysis call sends them.
ChatMessages systemAndUserMessages(const QString& system, const QString& user);

// The whole streamed answer of one model call, pieces joined in arrival order, without the
// model's reasoning: a thinking model (the Qwen 3.5 and Gemma 4 templates think unless told not
// to) opens its answer with a "<think>" block, or only closes one its prompt opened, and no
// reader of an answer (titles, summaries, list lines, JSON) may take that reasoning for the
// answer. Throws the model service's error; a generation stopped by the user is an error too
// ("MLXService", -5, "Generation was cancelled"), so a partial answer is never taken as whole.
QCoro::Task<QString> collectModelAnswer(MLXService& service, ChatMessages messages,
                                        std::optional<GenerationSettings> settings);

// The answer length of the short JSON answers (drafts, highlights): the "maxGenerationTokens"
// setting of the standard user-defaults store, 1500 when it is 0 or less, at most 2048.
qint64 shortAnswerTokenLimit();

}  // namespace tanvo
