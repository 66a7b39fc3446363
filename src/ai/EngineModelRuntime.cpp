#include "ai/EngineModelRuntime.h"

#include "ai/runtime/Engine.h"
#include "platform/DomainError.h"

namespace tanvo {
namespace {

const QString engineDomain = QStringLiteral("LocalEngine");

DomainError engineError(const runtime::EngineError& error)
{
    return DomainError(engineDomain, int(error.kind()), QString::fromStdString(error.what()));
}

class EngineLoadedModel : public LoadedLocalModel {
public:
    EngineLoadedModel(std::shared_ptr<runtime::Model> model, QStringList extraStopTexts)
        : m_model(std::move(model)), m_extraStopTexts(std::move(extraStopTexts))
    {
    }

    void generate(const QList<LMMessage>& messages, const SamplingSettings& settings,
                  const std::function<bool(const GenerationEvent&)>& onEvent,
                  const CancellationToken& cancel) override
    {
        std::vector<runtime::ChatMessage> chat;
        chat.reserve(size_t(messages.size()));
        for (const LMMessage& message : messages) {
            if (!message.images.isEmpty())
                throw DomainError(engineDomain, 1, QStringLiteral("This model cannot read images"));
            chat.push_back({LMMessage::roleText(message.role).toStdString(), message.content.toStdString()});
        }
        runtime::GenerationParams params;
        params.maxTokens = int(std::min<qint64>(settings.maxTokens, std::numeric_limits<int>::max()));
        params.sampling.temperature = float(settings.temperature);
        params.sampling.topP = float(settings.topP);
        params.sampling.repetitionPenalty = float(settings.repetitionPenalty);
        params.sampling.repetitionContext = settings.repetitionContextSize;
        params.sampling.seed = settings.seed;
        params.prefillBatch = settings.prefillStepSize;
        for (const QString& text : m_extraStopTexts)
            params.extraStopTexts.push_back(text.toStdString());
        params.cancelFlag = cancel.flag();
        try {
            runtime::ChatTemplateOptions options;
            options.addGenerationPrompt = true;
            const std::string prompt = m_model->applyChatTemplate(chat, options);
            const runtime::GenerationResult result = m_model->generate(prompt, params, [&](std::string_view piece) {
                return onEvent(QString::fromUtf8(piece.data(), qsizetype(piece.size())));
            });
            onEvent(GenerationCompletion{result.promptTokenCount, qint64(result.tokens.size())});
        } catch (const runtime::EngineError& error) {
            throw engineError(error);
        }
    }

private:
    std::shared_ptr<runtime::Model> m_model;
    QStringList m_extraStopTexts;
};

}  // namespace

std::shared_ptr<LoadedLocalModel> EngineModelRuntime::load(const QString& folder, bool isVisionModel,
                                                           const QStringList& extraEndOfSequenceTexts,
                                                           const std::function<void(double fraction)>& progress,
                                                           const CancellationToken& cancel)
{
    Q_UNUSED(isVisionModel);
    runtime::LoadParams params;
    params.progress = [&](double fraction) {
        if (progress)
            progress(fraction);
        return !cancel.isCancelled();
    };
    try {
        return std::make_shared<EngineLoadedModel>(runtime::Model::load(folder.toStdString(), params), extraEndOfSequenceTexts);
    } catch (const runtime::EngineError& error) {
        throw engineError(error);
    }
}

void EngineModelRuntime::setCacheLimit(qint64 bytes)
{
    Q_UNUSED(bytes);
}

void EngineModelRuntime::clearCache()
{
}

}  // namespace tanvo
