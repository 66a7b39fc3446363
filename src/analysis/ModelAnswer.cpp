/*
 * Sends one chat to the model and hands back its answer as a single text. The pieces are joined as
 * they stream in, and reasoning comes off only once the stream has ended, since a block may span
 * pieces.
 */
#include "analysis/ModelAnswer.h"

#include "ai/MLXService.h"
#include "ai/ModelOutput.h"
#include "platform/DomainError.h"
#include "platform/UserDefaults.h"

#include <algorithm>

namespace tanvo {

ChatMessages systemAndUserMessages(const QString& system, const QString& user)
{
    return {{{QStringLiteral("role"), QStringLiteral("system")}, {QStringLiteral("content"), system}},
            {{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), user}}};
}

QCoro::Task<QString> collectModelAnswer(MLXService& service, ChatMessages messages,
                                        std::optional<GenerationSettings> settings)
{
    QString answer;
    // Holds `answer` by reference, which works because the local stays in the coroutine frame
    // across the await.
    const auto collect = [&answer](const QString& chunk) { answer += chunk; };
    const bool finished = co_await service.generateStreaming(std::move(messages), collect, settings);
    if (!finished)
        throw DomainError(QStringLiteral("MLXService"), -5, QStringLiteral("Generation was cancelled"));
    co_return stripThinkBlocks(answer);
}

qint64 shortAnswerTokenLimit()
{
    const qint64 stored = UserDefaults::standard().integerValue(MLXService::maxGenerationTokensKey);
    // A stored 5000 gives 2048, 300 stays 300 and -1 gives 1500.
    return stored <= 0 ? 1500 : std::min<qint64>(stored, 2048);
}

}  // namespace tanvo
