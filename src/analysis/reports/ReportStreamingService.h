#pragma once

// The published streaming state that every cached report service shares, and the one model path
// they all take: two messages ("system" prompt, "user" structured text) streamed through
// `MLXService::generateStreaming`, each chunk split by a `ThinkBlockParser` into the visible and
// the reasoning text, the visible text trimmed at the end.
//
// One generation at a time: a second request while one runs is refused with
// `alreadyGeneratingError()` and leaves the running one untouched. The running generation is
// tagged with the key of its scope (`streamingScopeKey`: a project, a series, a week...), so a
// view shows the streamed text only when the key is its own. A cancelled or failed stream
// throws; the caller then stores nothing.

#include "ai/GenerationSettings.h"
#include "ai/MLXService.h"
#include "platform/DomainError.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tanvo {

class UserDefaults;

class ReportStreamingService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isGenerating READ isGenerating WRITE setIsGenerating NOTIFY isGeneratingChanged)
    Q_PROPERTY(QString streamingMarkdown READ streamingMarkdown WRITE setStreamingMarkdown NOTIFY streamingMarkdownChanged)
    Q_PROPERTY(QString streamingThinking READ streamingThinking WRITE setStreamingThinking NOTIFY streamingThinkingChanged)
    Q_PROPERTY(bool streamingIsThinking READ streamingIsThinking WRITE setStreamingIsThinking NOTIFY streamingIsThinkingChanged)
    // Empty text in QML when no generation runs.
    Q_PROPERTY(QString streamingScopeKey READ streamingScopeKeyText NOTIFY streamingScopeKeyChanged)

public:
    ReportStreamingService(UserDefaults& userDefaults, MLXService& mlxService, QString cachePrefix,
                           QObject* parent = nullptr);

    bool isGenerating() const { return m_isGenerating; }
    const QString& streamingMarkdown() const { return m_streamingMarkdown; }
    const QString& streamingThinking() const { return m_streamingThinking; }
    bool streamingIsThinking() const { return m_streamingIsThinking; }
    const std::optional<QString>& streamingScopeKey() const { return m_streamingScopeKey; }
    QString streamingScopeKeyText() const { return m_streamingScopeKey.value_or(QString()); }

    void setIsGenerating(bool value);
    void setStreamingMarkdown(const QString& value);
    void setStreamingThinking(const QString& value);
    void setStreamingIsThinking(bool value);
    void setStreamingScopeKey(const std::optional<QString>& value);

    MLXService& mlxService() const { return m_mlxService; }
    UserDefaults& userDefaults() const { return m_userDefaults; }
    const QString& cachePrefix() const { return m_cachePrefix; }

    // The loaded on-device model begins its answers inside a reasoning block.
    bool loadedModelSupportsThinking() const;
    // True while a generation for `scopeKey` runs (what a card checks before showing the stream).
    bool isGenerating(const QString& scopeKey) const;

    // Claims the published state for a generation of `scopeKey`: `isGenerating` true, the scope
    // key set, both streamed texts emptied, `streamingIsThinking` as the loaded model begins.
    // Throws `alreadyGeneratingError()` when a generation already runs.
    void beginStreaming(const QString& scopeKey);
    // Back to idle: `isGenerating`, `streamingIsThinking` false, no scope key; the two streamed
    // texts stay (after a failure they show what had arrived).
    void resetStreamingState();

    enum class Published { visibleText, visibleTextWithoutLaTeX };
    // The whole model path: claims the state, streams the two messages, and answers the visible
    // text trimmed of white space and line breaks (possibly empty). On success both streamed
    // texts are emptied and the state is idle again. Throws `alreadyGeneratingError()`, the
    // model's error, or `cancelledError()` when the stream was cancelled; the state is then idle
    // with the partial texts kept.
    QCoro::Task<QString> streamAnswer(QString scopeKey, QString systemPrompt, QString userText,
                                      std::optional<GenerationSettings> settings = std::nullopt,
                                      Published published = Published::visibleText);

    static DomainError alreadyGeneratingError();
    static DomainError cancelledError();

signals:
    void isGeneratingChanged();
    void streamingMarkdownChanged();
    void streamingThinkingChanged();
    void streamingIsThinkingChanged();
    void streamingScopeKeyChanged();

private:
    UserDefaults& m_userDefaults;
    MLXService& m_mlxService;
    QString m_cachePrefix;
    bool m_isGenerating = false;
    QString m_streamingMarkdown;
    QString m_streamingThinking;
    bool m_streamingIsThinking = false;
    std::optional<QString> m_streamingScopeKey;
};

}  // namespace tanvo
