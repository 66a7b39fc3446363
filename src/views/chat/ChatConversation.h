#pragma once

// One conversation with the model service, shared by the Chat page and the chat sheets: the
// composer's text, the messages, and the answer being streamed (its visible text, its reasoning,
// whether the stream is inside a reasoning block, the excerpts it cites).
//
// A send appends the user's message, empties the composer and starts one answer on the main
// thread: the owner's preparation (retrieval and system prompt), then the whole conversation to
// `MLXService::generateStreaming`, each piece through a `ThinkBlockParser`, and at the end the
// answer (or the no-model text, or "Error: " and the failure) as an assistant message. An answer
// the cloud server cut off before its end keeps the text that came, closed by a line that says
// it is incomplete; one stopped before any text came says so instead of standing empty. Only the
// newest messages that the answering model reads at once go with a question
// (`ChatHistoryBound`); when older ones are left out, the answer ends with a line that says so.
//
// One answer at a time: the conversation stays busy until its answer has really ended, and a
// send while busy is refused (the composer keeps its text). Every request carries its own
// number, so the pieces and the end of a request that was stopped and left behind (New Chat, a
// closed sheet) can never write into a newer one. Stop asks the model service to end the answer
// and hides the streaming row at once; the text received so far is appended when the service
// returns.

#include "views/chat/ChatMessage.h"
#include "views/chat/ChatMessageListModel.h"

#include <QObject>
#include <QQmlEngine>
#include <QTimer>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace tanvo {

class MLXService;
struct ThinkBlockParser;

class ChatConversation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Chat view models own their conversation.")
    Q_PROPERTY(tanvo::ChatMessageListModel* messages READ messages CONSTANT)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY messagesChanged)
    Q_PROPERTY(QString messageText READ messageText WRITE setMessageText NOTIFY messageTextChanged)
    // An answer is being produced and shown (false at once after Stop).
    Q_PROPERTY(bool isGenerating READ isGenerating NOTIFY stateChanged)
    // The running answer has not yet ended (it stays true after Stop until the service returns).
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY stateChanged)
    Q_PROPERTY(bool isRetrieving READ isRetrieving NOTIFY stateChanged)
    Q_PROPERTY(QString streamedResponse READ streamedResponse NOTIFY streamedChanged)
    Q_PROPERTY(QString streamedThinking READ streamedThinking NOTIFY streamedChanged)
    Q_PROPERTY(bool streamedIsThinking READ streamedIsThinking NOTIFY streamedChanged)
    Q_PROPERTY(QVariantList streamedSources READ streamedSourcesVariant NOTIFY streamedSourcesChanged)
    // The live answer's row: while generating with some text or reasoning.
    Q_PROPERTY(bool showsStreamingRow READ showsStreamingRow NOTIFY rowsChanged)
    // The waiting indicator's row: while generating and nothing has arrived yet.
    Q_PROPERTY(bool showsWaitingRow READ showsWaitingRow NOTIFY rowsChanged)
    // The waiting indicator's caption while the owner retrieves; empty otherwise.
    Q_PROPERTY(QString waitingLabel READ waitingLabel NOTIFY stateChanged)
    // The composer's button: "stop.circle.fill" while generating, else "arrow.up.circle.fill";
    // enabled to stop, or to send a non-blank text when no answer is running; tinted when it
    // can act or text is typed.
    Q_PROPERTY(QString sendSymbol READ sendSymbol NOTIFY stateChanged)
    Q_PROPERTY(bool isSendEnabled READ isSendEnabled NOTIFY composerChanged)
    Q_PROPERTY(bool isSendHighlighted READ isSendHighlighted NOTIFY composerChanged)

public:
    struct Turn {
        // Sent first with the role "system" when present.
        std::optional<QString> systemPrompt;
        // Cited by the answer; kept with the answer's message.
        QList<RAGChatSource> sources;
    };
    // Prepares one answer to `question` (retrieval, prompt). Runs on the main thread after the
    // model service was found able to answer; may suspend.
    using TurnPreparer = std::function<QCoro::Task<Turn>(QString question)>;

    struct Texts {
        // Appended when no model can answer.
        QString noModel;
        // The waiting indicator's caption while retrieving (empty: none).
        QString retrieving;
    };

    // From this length on (UTF-16 units of answer and reasoning) the streamed state is updated
    // at most once per interval rather than with every piece (20 times a second still reads as
    // the answer arriving); below it, at most twice per turn of the event loop.
    static constexpr qsizetype longAnswerLength = 4 * 1024;
    // The answer of a question stopped before any of its text arrived.
    static inline const QString stoppedBeforeAnswerText = QStringLiteral("Stopped before the answer began.");
    static constexpr int longAnswerPublishIntervalMs = 50;
    // From this length on the views are given copies of the streamed texts made on a worker (see
    // `publishCopied`).
    static constexpr qsizetype copiedOnWorkerLength = 1'000'000;

    ChatConversation(MLXService& mlx, Texts texts, QObject* parent = nullptr);
    ~ChatConversation() override;

    void setTurnPreparer(TurnPreparer preparer) { m_prepare = std::move(preparer); }

    ChatMessageListModel* messages() { return &m_messages; }
    const QList<ChatMessage>& messageList() const { return m_messages.messages(); }
    bool isEmpty() const { return m_messages.count() == 0; }
    QString messageText() const { return m_messageText; }
    void setMessageText(const QString& text);
    bool isGenerating() const { return m_isGenerating; }
    bool isBusy() const { return m_isBusy; }
    bool isRetrieving() const { return m_isRetrieving; }
    QString streamedResponse() const { return m_streamedResponse; }
    QString streamedThinking() const { return m_streamedThinking; }
    bool streamedIsThinking() const { return m_streamedIsThinking; }
    const QList<RAGChatSource>& streamedSources() const { return m_streamedSources; }
    QVariantList streamedSourcesVariant() const;
    bool showsStreamingRow() const;
    bool showsWaitingRow() const;
    QString waitingLabel() const { return m_isRetrieving ? m_texts.retrieving : QString(); }
    QString sendSymbol() const;
    bool isSendEnabled() const;
    bool isSendHighlighted() const;

    // The composer's send (Return, the button, a suggestion): sends the trimmed text. False, and
    // nothing changes, for a blank text or while an answer is still running.
    Q_INVOKABLE bool submitMessage();
    // A suggestion: replaces the composer's text, then sends it.
    Q_INVOKABLE bool submitText(const QString& text);
    // The composer's button: stops the running answer, else sends.
    Q_INVOKABLE void sendOrStop();
    Q_INVOKABLE void stop();
    // Leaves the running answer behind (New Chat, a closing sheet): the model service is asked to
    // stop, its pieces and its end are dropped, and the streamed state is emptied. The
    // conversation stays busy until that answer has really ended.
    void abandonAnswer();
    // Empties the streamed answer (New Chat).
    void clearStreamed();

    // A new or restored conversation.
    void setMessages(const QList<ChatMessage>& messages);
    // Set by the owner's preparation while it searches.
    void setRetrieving(bool retrieving);

    // The thinking flag of the next answer: the loaded local model's catalogue entry has the
    // thinking badge (its answers begin inside a reasoning block), also when answers go to the
    // cloud model.
    static bool startsInsideThinking(const MLXService& mlx);

signals:
    void messagesChanged();
    void messageTextChanged();
    void stateChanged();
    void streamedChanged();
    void streamedSourcesChanged();
    void rowsChanged();
    void composerChanged();
    // An answer ended (appended, failed or left behind) and the conversation is idle again.
    void answerEnded();

private:
    QCoro::Task<void> answer(quint64 serial, QString question, bool startsInsideThinking);
    void append(const ChatMessage& message);
    void setGenerating(bool generating);
    void setBusy(bool busy);
    void setStreamed(const QString& response, const QString& thinking, bool isThinking);
    void setStreamedSources(const QList<RAGChatSource>& sources);
    void publishStreamed(const std::shared_ptr<ThinkBlockParser>& parser);
    void publishCopied(const std::shared_ptr<ThinkBlockParser>& parser);
    void forgetCopies();
    void endRequest();

    MLXService& m_mlx;
    Texts m_texts;
    TurnPreparer m_prepare;
    ChatMessageListModel m_messages;
    QString m_messageText;
    bool m_isGenerating = false;
    bool m_isBusy = false;
    bool m_isRetrieving = false;
    // The request whose pieces may show; a stopped request keeps it, a left one does not.
    quint64 m_serial = 0;
    bool m_stopRequested = false;
    QString m_streamedResponse;
    QString m_streamedThinking;
    bool m_streamedIsThinking = false;
    QList<RAGChatSource> m_streamedSources;
    // A long answer's parser waiting for the next publish.
    std::shared_ptr<ThinkBlockParser> m_publishing;
    // A very long answer's copies for the views: the parser they are made for, whether a worker
    // is making them and whether the parser grew meanwhile, and the texts the worker copied last
    // (handed back to the parser to write on).
    std::shared_ptr<ThinkBlockParser> m_copiesOf;
    bool m_isCopying = false;
    bool m_grewWhileCopying = false;
    QString m_spareVisible;
    QString m_spareThinking;
    QTimer m_publishTimer;
};

}  // namespace tanvo
