#include "audio/VoxwellService.h"

#include "audio/speech/SpeechError.h"
#include "platform/DomainError.h"
#include "platform/Log.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace tanvo {
namespace {

DomainError toDomainError(const speech::SpeechError& error)
{
    return DomainError(QStringLiteral("VoxwellError"), int(error.code()), QString::fromStdString(error.what()));
}

}  // namespace

VoxwellService::VoxwellService(QObject* parent)
    : QObject(parent), m_modelFolder(QString::fromStdString(speech::defaultSpeechModelFolder()))
{
}

VoxwellService& VoxwellService::shared()
{
    static VoxwellService* instance = new VoxwellService();
    return *instance;
}

void VoxwellService::setModelFolder(const QString& folder)
{
    if (folder == m_modelFolder)
        return;
    m_modelFolder = folder;
    // A new folder has to be checked again.
    m_streamingModel.reset();
    m_asrModels.reset();
    m_streamingModelsLoadedVariant.reset();
    setStreamingASRReady(false);
    setASRReady(false);
}

QString VoxwellService::streamingVariantName() const
{
    return QStringLiteral("pocketsphinx en-us (streaming)");
}

QCoro::Task<std::shared_ptr<const speech::SpeechModel>> VoxwellService::locateModel(
    void (VoxwellService::*setProgress)(double))
{
    const std::string folder = m_modelFolder.toStdString();
    // Progress reports come from the worker; each is carried back to the main thread (and
    // dropped if the service is gone by then).
    auto progress = [this, setProgress](double fraction) {
        QMetaObject::invokeMethod(
            this, [this, setProgress, fraction] { (this->*setProgress)(fraction); }, Qt::QueuedConnection);
    };
    auto future = QtConcurrent::run([folder, progress]() -> std::pair<std::shared_ptr<const speech::SpeechModel>, std::optional<speech::SpeechError>> {
        try {
            return {speech::prepareSpeechModel(folder, progress), std::nullopt};
        } catch (const speech::SpeechError& error) {
            return {nullptr, error};
        }
    });
    // Awaited on its own line: g++ 12 destroys temporaries of a co_await expression twice.
    auto result = co_await future;
    if (result.second)
        throw toDomainError(*result.second);
    co_return result.first;
}

QCoro::Task<void> VoxwellService::prepareStreamingASR()
{
    if (m_isStreamingASRReady && m_streamingModelsLoadedVariant == streamingVariantName())
        co_return;
    setStreamingASRDownloading(true);
    setStreamingASRDownloadProgress(0);
    setErrorMessage({});
    std::optional<DomainError> failure;
    try {
        auto location = locateModel(&VoxwellService::setStreamingASRDownloadProgress);
        auto model = co_await location;
        m_streamingModel = std::move(model);
    } catch (const DomainError& error) {
        failure = error;
    }
    // Thrown outside the handler: g++ 12 mishandles a rethrow inside a coroutine's catch block.
    if (failure) {
        setErrorMessage(failure->description());
        Log::write(QStringLiteral("🎙️"), QStringLiteral("Voxwell"),
                   QStringLiteral("Failed to prepare streaming ASR: ") + failure->description());
        setStreamingASRDownloading(false);
        throw *failure;
    }
    setStreamingASRReady(true);
    m_streamingModelsLoadedVariant = streamingVariantName();
    setStreamingASRDownloadProgress(1.0);
    Log::write(QStringLiteral("🎙️"), QStringLiteral("Voxwell"),
               QStringLiteral("Streaming Parakeet ") + streamingVariantName() + QStringLiteral(" ready"));
    setStreamingASRDownloading(false);
}

QCoro::Task<void> VoxwellService::prepareASR()
{
    if (m_isASRReady && m_asrModels)
        co_return;
    setASRDownloading(true);
    setASRDownloadProgress(0);
    setErrorMessage({});
    Log::write(QStringLiteral("🎙️"), QStringLiteral("Voxwell"),
               QStringLiteral("Downloading Parakeet v3 ASR models if needed…"));
    std::optional<DomainError> failure;
    try {
        auto location = locateModel(&VoxwellService::setASRDownloadProgress);
        auto model = co_await location;
        m_asrModels = std::move(model);
    } catch (const DomainError& error) {
        failure = error;
    }
    if (failure) {
        setErrorMessage(failure->description());
        setASRDownloading(false);
        throw *failure;
    }
    setASRReady(true);
    setASRDownloadProgress(1.0);
    Log::write(QStringLiteral("🎙️"), QStringLiteral("Voxwell"), QStringLiteral("Parakeet v3 ready"));
    setASRDownloading(false);
}

QCoro::Task<std::shared_ptr<speech::StreamingRecognizer>> VoxwellService::makeStreamingManager()
{
    auto pending3 = prepareStreamingASR();
    co_await pending3;
    auto model = m_streamingModel;
    if (!model)
        throw DomainError(QStringLiteral("VoxwellError"), int(speech::SpeechError::Code::notInitialized),
                          QStringLiteral("Speech models are not initialized"));
    // Loading a decoder takes about a second: off the main thread.
    auto future = QtConcurrent::run([model]() -> std::pair<std::shared_ptr<speech::StreamingRecognizer>, std::optional<speech::SpeechError>> {
        try {
            return {std::make_shared<speech::StreamingRecognizer>(model), std::nullopt};
        } catch (const speech::SpeechError& error) {
            return {nullptr, error};
        }
    });
    // Awaited on its own line: g++ 12 destroys temporaries of a co_await expression twice.
    auto result = co_await future;
    if (result.second)
        throw toDomainError(*result.second);
    co_return result.first;
}

QCoro::Task<std::shared_ptr<speech::SlidingWindowRecognizer>> VoxwellService::makeSlidingWindowManager(AudioSource)
{
    auto pending4 = prepareASR();
    co_await pending4;
    auto model = m_asrModels;
    if (!model)
        throw DomainError(QStringLiteral("VoxwellError"), int(speech::SpeechError::Code::notInitialized),
                          QStringLiteral("Speech models are not initialized"));
    auto future = QtConcurrent::run([model]() -> std::pair<std::shared_ptr<speech::SlidingWindowRecognizer>, std::optional<speech::SpeechError>> {
        try {
            return {std::make_shared<speech::SlidingWindowRecognizer>(model), std::nullopt};
        } catch (const speech::SpeechError& error) {
            return {nullptr, error};
        }
    });
    // Awaited on its own line: g++ 12 destroys temporaries of a co_await expression twice.
    auto result = co_await future;
    if (result.second)
        throw toDomainError(*result.second);
    co_return result.first;
}

#define TANVO_SETTER(name, member, signal)                                                                  \
    void VoxwellService::name(decltype(member) value)                                                       \
    {                                                                                                       \
        if (member == value)                                                                                \
            return;                                                                                         \
        member = value;                                                                                     \
        emit signal();                                                                                      \
    }
TANVO_SETTER(setASRReady, m_isASRReady, isASRReadyChanged)
TANVO_SETTER(setASRDownloading, m_isASRDownloading, isASRDownloadingChanged)
TANVO_SETTER(setASRDownloadProgress, m_asrDownloadProgress, asrDownloadProgressChanged)
TANVO_SETTER(setStreamingASRReady, m_isStreamingASRReady, isStreamingASRReadyChanged)
TANVO_SETTER(setStreamingASRDownloading, m_isStreamingASRDownloading, isStreamingASRDownloadingChanged)
TANVO_SETTER(setStreamingASRDownloadProgress, m_streamingASRDownloadProgress, streamingASRDownloadProgressChanged)
#undef TANVO_SETTER

void VoxwellService::setErrorMessage(const QString& value)
{
    if (m_errorMessage == value)
        return;
    m_errorMessage = value;
    emit errorMessageChanged();
}

}  // namespace tanvo
