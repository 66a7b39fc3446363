/*
 * Runs one report generation at a time and publishes its progress as state that signals each
 * change. `streamAnswer` claims that state through `beginStreaming`, hands the model two messages
 * and a chunk handler, waits for the stream to end, then answers the final text or throws. As long
 * as the service still exists, each of these endings goes through `resetStreamingState`. The claim
 * has to come first, because the parser starts from the reasoning flag it sets.
 */
#include "analysis/reports/ReportStreamingService.h"

#include "ai/ModelOutput.h"
#include "ai/ThinkBlockParser.h"
#include "analysis/reports/ReportCalendar.h"
#include "platform/DomainError.h"
#include "platform/Text.h"

#include <QPointer>

#include <exception>
#include <memory>

namespace tanvo {

ReportStreamingService::ReportStreamingService(UserDefaults& userDefaults, MLXService& mlxService, QString cachePrefix,
                                               QObject* parent)
    : QObject(parent), m_userDefaults(userDefaults), m_mlxService(mlxService), m_cachePrefix(std::move(cachePrefix))
{
}

void ReportStreamingService::setIsGenerating(bool value)
{
    // An equal value returns without a signal. The field changes before the signal, so a slot that
    // reads it back gets the new value; the four setters below keep the same order.
    if (m_isGenerating == value)
        return;
    m_isGenerating = value;
    emit isGeneratingChanged();
}

void ReportStreamingService::setStreamingMarkdown(const QString& value)
{
    if (m_streamingMarkdown == value)
        return;
    m_streamingMarkdown = value;
    emit streamingMarkdownChanged();
}

void ReportStreamingService::setStreamingThinking(const QString& value)
{
    if (m_streamingThinking == value)
        return;
    m_streamingThinking = value;
    emit streamingThinkingChanged();
}

void ReportStreamingService::setStreamingIsThinking(bool value)
{
    if (m_streamingIsThinking == value)
        return;
    m_streamingIsThinking = value;
    emit streamingIsThinkingChanged();
}

void ReportStreamingService::setStreamingScopeKey(const std::optional<QString>& value)
{
    if (m_streamingScopeKey == value)
        return;
    m_streamingScopeKey = value;
    emit streamingScopeKeyChanged();
}

bool ReportStreamingService::loadedModelSupportsThinking() const
{
    return reports::loadedModelSupportsThinking(m_mlxService);
}

bool ReportStreamingService::isGenerating(const QString& scopeKey) const
{
    // After `resetStreamingState` the key is an empty optional, which equals no text, not even an
    // empty one.
    return m_isGenerating && m_streamingScopeKey == scopeKey;
}

DomainError ReportStreamingService::alreadyGeneratingError()
{
    return DomainError(QStringLiteral("ReportStreaming"), 1,
                       QStringLiteral("A report is already being written. Wait for it to finish."));
}

DomainError ReportStreamingService::cancelledError()
{
    return DomainError(QStringLiteral("ReportStreaming"), 2, QStringLiteral("The report generation was cancelled."));
}

void ReportStreamingService::beginStreaming(const QString& scopeKey)
{
    if (m_isGenerating)
        throw alreadyGeneratingError();
    setIsGenerating(true);
    setStreamingScopeKey(scopeKey);
    setStreamingMarkdown(QString());
    setStreamingThinking(QString());
    setStreamingIsThinking(loadedModelSupportsThinking());
}

void ReportStreamingService::resetStreamingState()
{
    // The key is cleared last, so a slot called directly by `isGeneratingChanged` can still read
    // which scope has just ended.
    setIsGenerating(false);
    setStreamingIsThinking(false);
    setStreamingScopeKey(std::nullopt);
}

QCoro::Task<QString> ReportStreamingService::streamAnswer(QString scopeKey, QString systemPrompt, QString userText,
                                                          std::optional<GenerationSettings> settings,
                                                          Published published)
{
    // Stands outside the try block: a refusal here means another generation holds the state, and
    // the cleanup below would reset that one.
    beginStreaming(scopeKey);
    auto parser = std::make_shared<ThinkBlockParser>(m_streamingIsThinking);
    QList<QMap<QString, QString>> messages{
        {{QStringLiteral("role"), QStringLiteral("system")}, {QStringLiteral("content"), systemPrompt}},
        {{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), userText}},
    };
    const auto mode = published == Published::visibleTextWithoutLaTeX ? MLXService::PublishedText::visibleWithoutLaTeX
                                                                       : MLXService::PublishedText::visible;
    QPointer<ReportStreamingService> self(this);
    bool finished = false;
    std::exception_ptr failure;
    try {
        auto stream = m_mlxService.generateStreaming(messages, MLXService::publishingChunkHandler(this, parser, mode),
                                                     settings);
        finished = co_await std::move(stream);
    } catch (...) {
        failure = std::current_exception();
    }
    // The service can be destroyed while the coroutine is suspended, so this test precedes every
    // later use of a member. That is also why an exception is only stored above: the cleanup it
    // needs touches members. With the service gone, the caller gets the cancelled error even if
    // the model failed.
    if (!self)
        throw cancelledError();
    if (failure || !finished) {
        resetStreamingState();
        if (failure)
            std::rethrow_exception(failure);
        throw cancelledError();
    }
    // The answer is built from the parser's text after the flush, not from the published text.
    parser->flush();
    QString visible = parser->visible;
    if (published == Published::visibleTextWithoutLaTeX)
        visible = stripLaTeX(visible);
    const QString answer = Text::trimmed(visible);
    // Emptied while `isGenerating` is still true, so the end of a successful run is not announced
    // with old text in place.
    setStreamingMarkdown(QString());
    setStreamingThinking(QString());
    resetStreamingState();
    co_return answer;
}

}  // namespace tanvo
