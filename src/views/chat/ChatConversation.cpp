#include "views/chat/ChatConversation.h"

#include "analysis/reports/ReportCalendar.h"

#include "ai/MLXService.h"
#include "ai/OpenRouterService.h"
#include "ai/ThinkBlockParser.h"
#include "platform/Text.h"
#include "views/chat/ChatHistoryBound.h"
#include "views/models/TaskSupport.h"

#include <QPointer>

#include <memory>

namespace tanvo {

ChatConversation::ChatConversation(MLXService& mlx, Texts texts, QObject* parent)
    : QObject(parent), m_mlx(mlx), m_texts(std::move(texts))
{
    connect(&m_messages, &ChatMessageListModel::countChanged, this, &ChatConversation::messagesChanged);
    m_publishTimer.setSingleShot(true);
    connect(&m_publishTimer, &QTimer::timeout, this, [this] {
        if (const auto parser = std::exchange(m_publishing, {}); parser && m_isGenerating && !m_stopRequested)
            setStreamed(parser->visible, parser->thinking, parser->isInsideThinkBlock);
    });
}

void ChatConversation::publishStreamed(const std::shared_ptr<ThinkBlockParser>& parser)
{
    // Each publish makes the views lay out the answer's last paragraph again, and lets them keep
    // the text, so the parser's next piece copies all of it: past a few pages an answer is
    // shown at most every interval, however fast its pieces come. A shorter one shows its first
    // piece of each turn of the event loop at once and the pieces that follow in the same turn
    // (a burst that arrived together) together at the next turn, so a burst of hundreds is
    // laid out twice, not hundreds of times.
    const bool isLong = parser->visible.size() + parser->thinking.size() >= longAnswerLength;
    if (!isLong && !m_publishTimer.isActive()) {
        setStreamed(parser->visible, parser->thinking, parser->isInsideThinkBlock);
        m_publishTimer.start(0);
        return;
    }
    m_publishing = parser;
    if (!m_publishTimer.isActive())
        m_publishTimer.start(longAnswerPublishIntervalMs);
}

ChatConversation::~ChatConversation()
{
    // A conversation that goes away mid-answer (its sheet or page closed) stops that answer.
    if (m_isBusy && !m_stopRequested)
        m_mlx.cancelGeneration();
}

bool ChatConversation::startsInsideThinking(const MLXService& mlx)
{
    return reports::loadedModelSupportsThinking(mlx);
}

void ChatConversation::setMessageText(const QString& text)
{
    if (text == m_messageText)
        return;
    m_messageText = text;
    emit messageTextChanged();
    emit composerChanged();
}

QVariantList ChatConversation::streamedSourcesVariant() const
{
    return ChatMessageListModel::sourcesVariant(m_streamedSources);
}

bool ChatConversation::showsStreamingRow() const
{
    return m_isGenerating && (!m_streamedResponse.isEmpty() || !m_streamedThinking.isEmpty());
}

bool ChatConversation::showsWaitingRow() const
{
    return m_isGenerating && m_streamedResponse.isEmpty() && m_streamedThinking.isEmpty();
}

QString ChatConversation::sendSymbol() const
{
    return m_isGenerating ? QStringLiteral("stop.circle.fill") : QStringLiteral("arrow.up.circle.fill");
}

bool ChatConversation::isSendEnabled() const
{
    if (m_isGenerating)
        return true;
    return !m_isBusy && !Text::isBlank(m_messageText);
}

bool ChatConversation::isSendHighlighted() const
{
    return m_isGenerating || !Text::isBlank(m_messageText);
}

bool ChatConversation::submitMessage()
{
    const QString text = Text::trimmed(m_messageText);
    if (text.isEmpty() || m_isBusy)
        return false;
    append(ChatMessage::user(text));
    setMessageText(QString());
    m_stopRequested = false;
    const quint64 serial = ++m_serial;
    setBusy(true);
    setGenerating(true);
    setStreamedSources({});
    const bool thinking = startsInsideThinking(m_mlx);
    setStreamed(QString(), QString(), thinking);
    answer(serial, text, thinking);
    return true;
}

bool ChatConversation::submitText(const QString& text)
{
    setMessageText(text);
    return submitMessage();
}

void ChatConversation::sendOrStop()
{
    if (m_isGenerating)
        stop();
    else
        submitMessage();
}

void ChatConversation::stop()
{
    if (!m_isGenerating)
        return;
    m_stopRequested = true;
    m_mlx.cancelGeneration();
    setGenerating(false);
}

void ChatConversation::abandonAnswer()
{
    if (!m_isBusy)
        return;
    ++m_serial;
    if (!m_stopRequested) {
        m_stopRequested = true;
        m_mlx.cancelGeneration();
    }
    m_publishTimer.stop();
    m_publishing.reset();
    setGenerating(false);
    setRetrieving(false);
    clearStreamed();
}

void ChatConversation::clearStreamed()
{
    setStreamed(QString(), QString(), false);
    setStreamedSources({});
}

void ChatConversation::setMessages(const QList<ChatMessage>& messages)
{
    m_messages.setMessages(messages);
    emit messagesChanged();
}

void ChatConversation::setRetrieving(bool retrieving)
{
    if (retrieving == m_isRetrieving)
        return;
    m_isRetrieving = retrieving;
    emit stateChanged();
}

QCoro::Task<void> ChatConversation::answer(quint64 serial, QString question, bool startsInsideThinking)
{
    QPointer<ChatConversation> self(this);
    if (!m_mlx.hasAvailableModel()) {
        append(ChatMessage::assistant(m_texts.noModel));
        endRequest();
        co_return;
    }

    Turn turn;
    if (m_prepare) {
        turn = co_await m_prepare(question);
        if (!self)
            co_return;
    }
    if (serial != m_serial) {
        // Left behind while it was being prepared.
        endRequest();
        co_return;
    }
    setStreamedSources(turn.sources);
    const auto parser = std::make_shared<ThinkBlockParser>(startsInsideThinking);
    std::optional<DomainError> failure;
    qsizetype leftOut = 0;
    if (!m_stopRequested) {
        QList<QMap<QString, QString>> request;
        if (turn.systemPrompt)
            request.append({{QStringLiteral("role"), QStringLiteral("system")}, {QStringLiteral("content"), *turn.systemPrompt}});
        // The newest messages that the answering model can read along with the prompt.
        const QList<ChatMessage>& messages = m_messages.messages();
        const qint64 budget = ChatHistoryBound::budgetBytes(
            m_mlx.answeringContextLength(), turn.systemPrompt ? ChatHistoryBound::utf8Length(*turn.systemPrompt) : 0);
        leftOut = ChatHistoryBound::leftOutCount(messages, budget);
        for (qsizetype i = leftOut; i < messages.size(); ++i)
            request.append({{QStringLiteral("role"), messages.at(i).role}, {QStringLiteral("content"), messages.at(i).content}});
        auto onPiece = [self, serial, parser](const QString& piece) {
            if (!self || self->m_serial != serial || self->m_stopRequested)
                return;
            parser->feed(piece);
            self->publishStreamed(parser);
        };
        failure = co_await failureOf(m_mlx.generateStreaming(std::move(request), std::move(onPiece)));
        if (!self)
            co_return;
    }
    if (serial != m_serial) {
        endRequest();
        co_return;
    }
    m_publishTimer.stop();
    m_publishing.reset();
    parser->flush();
    // An answer the server cut off is kept with a line that says so, not passed off as whole.
    const bool isCutOff = failure && failure->domain() == u"OpenRouter"
                          && failure->code() == OpenRouterService::incompleteAnswerCode && !Text::isBlank(parser->visible);
    if (failure && !isCutOff) {
        append(ChatMessage::assistant(QStringLiteral("Error: ") + failure->description()));
    } else {
        QString visible = parser->visible;
        // Lines that say what the answer is not: cut off by the server, stopped before any of
        // it came, asked without the oldest messages.
        const auto note = [&visible](const QString& line) {
            visible += (Text::isBlank(visible) ? QString() : QStringLiteral("\n\n")) + u'*' + line + u'*';
        };
        if (isCutOff)
            note(failure->description());
        else if (m_stopRequested && Text::isBlank(visible))
            note(stoppedBeforeAnswerText);
        if (leftOut > 0)
            note(ChatHistoryBound::leftOutNotice(leftOut));
        setStreamed(visible, parser->thinking, false);
        const QString thinking = Text::trimmed(parser->thinking);
        append(ChatMessage::assistant(visible, thinking.isEmpty() ? std::nullopt : std::optional<QString>(thinking),
                                      turn.sources.isEmpty() ? std::nullopt : std::optional<QList<RAGChatSource>>(turn.sources)));
        clearStreamed();
    }
    endRequest();
}

void ChatConversation::endRequest()
{
    setGenerating(false);
    setRetrieving(false);
    if (m_streamedIsThinking)
        setStreamed(m_streamedResponse, m_streamedThinking, false);
    m_stopRequested = false;
    setBusy(false);
    emit answerEnded();
}

void ChatConversation::append(const ChatMessage& message)
{
    m_messages.append(message);
}

void ChatConversation::setGenerating(bool generating)
{
    if (generating == m_isGenerating)
        return;
    m_isGenerating = generating;
    emit stateChanged();
    emit rowsChanged();
    emit composerChanged();
}

void ChatConversation::setBusy(bool busy)
{
    if (busy == m_isBusy)
        return;
    m_isBusy = busy;
    emit stateChanged();
    emit composerChanged();
}

void ChatConversation::setStreamed(const QString& response, const QString& thinking, bool isThinking)
{
    if (response == m_streamedResponse && thinking == m_streamedThinking && isThinking == m_streamedIsThinking)
        return;
    const bool rows = showsStreamingRow();
    m_streamedResponse = response;
    m_streamedThinking = thinking;
    m_streamedIsThinking = isThinking;
    emit streamedChanged();
    if (rows != showsStreamingRow())
        emit rowsChanged();
}

void ChatConversation::setStreamedSources(const QList<RAGChatSource>& sources)
{
    if (sources == m_streamedSources)
        return;
    m_streamedSources = sources;
    emit streamedSourcesChanged();
}

}  // namespace tanvo
