#include "views/chat/ChatConversation.h"

#include "analysis/reports/ReportCalendar.h"

#include "ai/MLXService.h"
#include "ai/OpenRouterService.h"
#include "ai/ThinkBlockParser.h"
#include "platform/MemoryRelease.h"
#include "platform/Text.h"
#include "views/chat/ChatHistoryBound.h"
#include "views/models/TaskSupport.h"
#include "platform/WorkerPool.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace tanvo {

ChatConversation::ChatConversation(MLXService& mlx, Texts texts, QObject* parent)
    : QObject(parent), m_mlx(mlx), m_texts(std::move(texts))
{
    connect(&m_messages, &ChatMessageListModel::countChanged, this, &ChatConversation::messagesChanged);
    m_publishTimer.setSingleShot(true);
    connect(&m_publishTimer, &QTimer::timeout, this, [this] {
        const auto parser = std::exchange(m_publishing, {});
        if (!parser || !m_isGenerating || m_stopRequested)
            return;
        if (parser->visible.size() + parser->thinking.size() >= copiedOnWorkerLength)
            publishCopied(parser);
        else
            setStreamed(parser->visible, parser->thinking, parser->isInsideThinkBlock);
    });
}

namespace {

// The texts a worker copies for the views, and the originals it copied them from.
struct StreamedCopies {
    QString visible;
    QString thinking;
    QString visibleCopied;
    QString thinkingCopied;
};

// Takes the text the parser wrote for a worker to copy and gives the parser `spare` to write on:
// the text as the worker copied it the time before (a start of this one), brought up to date.
QString takeForCopy(QString& writing, QString& spare)
{
    QString taken = std::exchange(writing, std::exchange(spare, QString()));
    if (writing.size() > taken.size())
        writing = taken;  // not a start of it (texts only grow): shared, copied at the next append
    else
        writing.append(QStringView(taken).sliced(writing.size()));
    return taken;
}

// Lets go of two texts: megabytes of them (a very long answer's) are freed on a worker.
void letGo(QString first, QString second)
{
    if (first.size() + second.size() >= ChatConversation::copiedOnWorkerLength)
        MemoryRelease::destroyOnWorker(std::move(first), std::move(second));
}

}  // namespace

void ChatConversation::publishCopied(const std::shared_ptr<ThinkBlockParser>& parser)
{
    // Text shared with the views cannot be appended to without copying all of it, and the views
    // keep what they were given a while (a binding's script string until the next garbage
    // collection), so past about a megabyte every publish would copy the whole answer on this
    // thread, tens of milliseconds at 32 MB. Instead the views get copies made on a worker, one
    // at a time, from texts the parser does not write meanwhile: it writes on in the texts the
    // worker copied the time before, brought up to date by what came since, so this thread only
    // ever adds what is new.
    if (m_copiesOf != parser) {
        forgetCopies();
        m_copiesOf = parser;
    }
    if (m_isCopying) {
        m_grewWhileCopying = true;
        return;
    }
    if (parser->visible.size() == m_streamedResponse.size() && parser->thinking.size() == m_streamedThinking.size()
        && parser->isInsideThinkBlock == m_streamedIsThinking)
        return;  // the texts only grow: nothing new to show
    m_isCopying = true;
    auto copies = std::make_shared<StreamedCopies>();
    copies->visibleCopied = takeForCopy(parser->visible, m_spareVisible);
    copies->thinkingCopied = takeForCopy(parser->thinking, m_spareThinking);
    const bool isThinking = parser->isInsideThinkBlock;
    QtConcurrent::run(WorkerPool::shared(), [copies] {
        copies->visible = QString(copies->visibleCopied.constData(), copies->visibleCopied.size());
        copies->thinking = QString(copies->thinkingCopied.constData(), copies->thinkingCopied.size());
        return copies;
    }).then(this, [this, parser, isThinking](const std::shared_ptr<StreamedCopies>& copies) {
        if (m_copiesOf != parser) {
            // The answer ended, or another began: megabytes not to free on this thread.
            MemoryRelease::destroyOnWorker(std::move(copies->visible), std::move(copies->thinking),
                                           std::move(copies->visibleCopied), std::move(copies->thinkingCopied));
            return;
        }
        m_isCopying = false;
        m_spareVisible = std::move(copies->visibleCopied);
        m_spareThinking = std::move(copies->thinkingCopied);
        if (!m_isGenerating || m_stopRequested)
            return;
        setStreamed(copies->visible, copies->thinking, isThinking);
        if (std::exchange(m_grewWhileCopying, false))
            publishCopied(parser);
    });
}

void ChatConversation::forgetCopies()
{
    m_copiesOf.reset();
    m_isCopying = false;
    m_grewWhileCopying = false;
    letGo(std::exchange(m_spareVisible, QString()), std::exchange(m_spareThinking, QString()));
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
    forgetCopies();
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
            m_mlx.answeringContextLength(), turn.systemPrompt ? Text::utf8Length(*turn.systemPrompt) : 0);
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
    forgetCopies();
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
    QString previousResponse = std::exchange(m_streamedResponse, response);
    QString previousThinking = std::exchange(m_streamedThinking, thinking);
    m_streamedIsThinking = isThinking;
    emit streamedChanged();
    if (rows != showsStreamingRow())
        emit rowsChanged();
    // The views let go of the texts they showed as they take the new ones.
    letGo(std::move(previousResponse), std::move(previousThinking));
}

void ChatConversation::setStreamedSources(const QList<RAGChatSource>& sources)
{
    if (sources == m_streamedSources)
        return;
    m_streamedSources = sources;
    emit streamedSourcesChanged();
}

}  // namespace tanvo
