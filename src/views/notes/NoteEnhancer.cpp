/*
 * Sends a note's text to a language model and puts the answer in place of the note's body.
 * `enhance` marks the note as running and starts the coroutine `run`, which feeds the streamed
 * chunks to a parser and then waits for the outcome. `applyAnswer` decides whether the text may be
 * written, and `finish` ends the run with an error text, or an empty one for none. The running
 * notes and the last errors are kept by note id, and `stateChanged` announces changes to them.
 */
#include "views/notes/NoteEnhancer.h"

#include "ai/MLXService.h"
#include "ai/ThinkBlockParser.h"
#include "analysis/reports/ReportCalendar.h"
#include "models/MosswickNote.h"
#include "platform/Dates.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "store/DataContext.h"
#include "store/NoteService.h"
#include "store/StoreError.h"
#include "views/models/TaskSupport.h"

#include <QPointer>

namespace tanvo {

namespace {

QString failureText(const QString& description)
{
    return QStringLiteral("AI enhancement failed: ") + description;
}

QList<QMap<QString, QString>> enhancementMessages(const QString& content)
{
    return {{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), NoteEnhancer::prompt(content)}}};
}

QString stoppedText()
{
    return failureText(QStringLiteral("the generation was stopped."));
}

// What a finished answer does to the note: the error text, or empty when the body was replaced.
QString applyAnswer(MosswickNote& note, DataContext* context, const QString& sentContent, ThinkBlockParser& parser)
{
    parser.flush();
    const QString improved = Text::trimmed(parser.visible);
    // A note deleted during the run is left alone and gives no error, so an empty result does not
    // prove that the body was replaced.
    if (context && context->isDeleted(note))
        return {};
    // Compared with the text that was sent, so an edit made during the run wins over the answer.
    if (note.content() != sentContent)
        return QStringLiteral("The note changed while it was being enhanced, so the improved text was not applied.");
    if (improved.isEmpty())
        return failureText(QStringLiteral("the model returned no text."));
    note.setContent(improved);
    note.setUpdatedAt(Dates::now());
    // Cleared before the save, so that the flag is stored with the new body; `run` indexes the
    // note afterwards.
    note.setIsIndexed(false);
    if (context) {
        try {
            context->save();
        } catch (const StoreError&) {
            // The new body stays in the record and is saved with the next change.
        }
    }
    return {};
}

}  // namespace

NoteEnhancer& NoteEnhancer::shared()
{
    static NoteEnhancer* instance = new NoteEnhancer();
    return *instance;
}

QString NoteEnhancer::prompt(const QString& content)
{
    return QStringLiteral("Improve the following note. Fix grammar, improve clarity, and organize the content. Keep the "
                          "same meaning and tone. Return only the improved text:")
           + QStringLiteral("\n\n") + content;
}

void NoteEnhancer::clearError(const QUuid& noteID)
{
    if (m_errors.remove(noteID) > 0)
        emit stateChanged(noteID);
}

void NoteEnhancer::enhance(std::shared_ptr<MosswickNote> note, DataContext& context, MLXService& model, NoteService& notes)
{
    if (!note || note->content().isEmpty() || isEnhancing(note->id()))
        return;
    // Marked before `run` starts: a QCoro task runs at once up to its first suspension, and
    // `finish` must find the mark to remove.
    m_running.insert(note->id());
    m_errors.remove(note->id());
    emit stateChanged(note->id());
    run(std::move(note), &context, &model, &notes);
}

void NoteEnhancer::finish(const QUuid& noteID, const QString& error)
{
    m_running.remove(noteID);
    if (error.isEmpty())
        m_errors.remove(noteID);
    else
        m_errors.insert(noteID, error);
    emit stateChanged(noteID);
}

QCoro::Task<void> NoteEnhancer::run(std::shared_ptr<MosswickNote> note, DataContext* context, MLXService* model,
                                    NoteService* notes)
{
    const QUuid noteID = note->id();
    const QString sentContent = note->content();
    // The flag comes from the loaded local model, also when the cloud model answers.
    auto parser = std::make_shared<ThinkBlockParser>(reports::loadedModelSupportsThinking(*model));
    // Becomes null if the context is destroyed while the coroutine is suspended.
    QPointer<DataContext> guardedContext(context);
    auto generation = model->generateStreaming(enhancementMessages(sentContent),
                                               [parser](const QString& chunk) { parser->feed(chunk); });
    // `failureOf` hands back only an error, so the task's own result travels through this flag. It
    // stays false when the generation throws or reports a stop.
    auto completed = std::make_shared<bool>(false);
    auto awaiting = [](QCoro::Task<bool> task, std::shared_ptr<bool> completed) -> QCoro::Task<void> {
        *completed = co_await std::move(task);
    };
    const std::optional<DomainError> failure = co_await failureOf(awaiting(std::move(generation), completed));
    QString error;
    if (failure) {
        error = failureText(failure->description());
    } else if (!*completed) {
        error = stoppedText();
    } else {
        error = applyAnswer(*note, guardedContext.data(), sentContent, *parser);
        // Deletion is tested again because `applyAnswer` returns the same empty text for a deleted
        // note.
        if (error.isEmpty() && guardedContext && !guardedContext->isDeleted(*note))
            notes->indexNote(note);
    }
    if (!error.isEmpty())
        Log::writeLine(error);
    finish(noteID, error);
}

}  // namespace tanvo
