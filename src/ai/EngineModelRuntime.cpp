/*
 * Connects the app's local model interface to the inference engine. load() opens a model folder
 * and wraps the result; generate() then converts messages, images and settings to engine types,
 * applies the chat template and streams text back through the event callback. Engine errors leave
 * both as DomainError. Cancellation reaches the engine through the progress callback's result
 * while loading and through the token's flag while generating.
 */
#include "ai/EngineModelRuntime.h"

#include "ai/runtime/Engine.h"

#include <cstring>
#include "platform/DomainError.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

namespace tanvo {
namespace {

const QString engineDomain = QStringLiteral("LocalEngine");

// The engine's error kind becomes the code unchanged, so renumbering the kinds would change the
// codes callers see.
DomainError engineError(const runtime::EngineError& error)
{
    return DomainError(engineDomain, int(error.kind()), QString::fromStdString(error.what()));
}

// One encoded image file as the engine's RGB pixels (EXIF orientation applied).
runtime::RgbImage decodeImage(const QByteArray& data, int number)
{
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer);
    // Must be set before read(), which applies the rotation.
    reader.setAutoTransform(true);
    const QImage decoded = reader.read();
    if (decoded.isNull())
        throw DomainError(engineDomain, 2, QStringLiteral("Image %1 could not be read: %2").arg(number).arg(reader.errorString()));
    // Gives three bytes per pixel in red, green, blue order whatever the file held; an alpha
    // channel is dropped.
    const QImage rgb = decoded.convertToFormat(QImage::Format_RGB888);
    runtime::RgbImage image;
    image.width = rgb.width();
    image.height = rgb.height();
    image.pixels.resize(size_t(image.width) * size_t(image.height) * 3);
    // Copied row by row because QImage pads each line to a multiple of 4 bytes, while the engine's
    // pixels are packed: a row 5 pixels wide has 15 bytes of colour but takes 16 in the QImage.
    for (int y = 0; y < image.height; ++y)
        std::memcpy(image.pixels.data() + size_t(y) * size_t(image.width) * 3, rgb.constScanLine(y), size_t(image.width) * 3);
    return image;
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
        std::vector<runtime::RgbImage> images;
        const runtime::ModelInfo& info = m_model->info();
        for (const LMMessage& message : messages) {
            std::string content;
            if (!message.images.isEmpty()) {
                // Checked for each message of the conversation, so an image in an earlier turn
                // also fails on a text-only model, before it is decoded.
                if (!info.acceptsImages)
                    throw DomainError(engineDomain, 1, QStringLiteral("This model cannot read images"));
                // Each image stands before the message's text, as the vision models' templates place it.
                for (const QByteArray& data : message.images) {
                    images.push_back(decodeImage(data, int(images.size())));
                    // One placeholder per image, added in the same order as `images`, keeps the
                    // two matched. A message "Compare" with two images becomes placeholder,
                    // placeholder, "Compare".
                    content += info.imagePlaceholder;
                }
            }
            content += message.content.toStdString();
            chat.push_back({LMMessage::roleText(message.role).toStdString(), std::move(content)});
        }
        runtime::GenerationParams params;
        // The setting is 64 bits wide and the engine takes an int, so 5000000000 becomes
        // 2147483647 instead of wrapping.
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
        // Only engine errors are translated here; image failures were thrown above as DomainError
        // already, and other exceptions pass through unchanged.
        try {
            runtime::ChatTemplateOptions options;
            options.addGenerationPrompt = true;
            const std::string prompt = m_model->applyChatTemplate(chat, options);
            // The callback's answer goes back to the engine with each piece, so the receiver has a
            // say in the generation while it runs.
            const runtime::GenerationResult result = m_model->generate(prompt, images, params, [&](std::string_view piece) {
                return onEvent(QString::fromUtf8(piece.data(), qsizetype(piece.size())));
            });
            // Sent after the engine has returned, so it follows the text pieces and does not come
            // when generation throws. Its result is ignored, as nothing is left to stop.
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
    // The hint is not needed: generate() asks the loaded model itself whether it accepts images.
    Q_UNUSED(isVisionModel);
    runtime::LoadParams params;
    // Captures by reference, which holds because the engine's load runs within this call. The
    // result is false once cancellation was requested, and `progress` may be empty.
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
