#pragma once

// The co-pilot over real parts: the model service with a scripted engine, a real SQLite store,
// the vector store with the built-in sentence embedder, and a live transcript fed turn by turn
// the way the capture service accumulates it.

#include "../../analysis/AnalysisTestSupport.h"

#include "integrations/copilot/LiveCaptureSource.h"
#include "integrations/copilot/MacCopilotService.h"
#include "models/Meeting.h"
#include "store/SentenceEmbedder.h"
#include "store/VectorDBService.h"

#include <qcoro/qcorotask.h>

#include <ostream>

// Readable texts in test failures.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace tanvo::test {

// A recording in progress: turns appended as the live transcriber commits them.
class FedCapture final : public LiveCaptureSource {
public:
    bool capturing = false;
    double seconds = 0;
    QString transcript;

    bool isCapturing() const override { return capturing; }
    double duration() const override { return seconds; }
    QString currentTranscript() const override { return transcript; }

    void say(const QString& speaker, const QString& text)
    {
        if (!transcript.isEmpty())
            transcript += QLatin1Char('\n');
        transcript += QStringLiteral("**") + speaker + QStringLiteral(":** ") + text;
    }
    // Grows the transcript by about `characters` characters of plain talk.
    void talk(qsizetype characters)
    {
        QString text;
        while (text.size() < characters)
            text += QStringLiteral("we keep talking about the plan ");
        say(QStringLiteral("Remote"), text.left(characters));
    }
};

struct CopilotFixture {
    ModelFixture models;
    FedCapture capture;
    VectorDBService vectors{std::make_shared<SentenceEmbedder>(), [this]() -> DataContext& { return models.context(); }};
    std::unique_ptr<MacCopilotService> copilot;

    explicit CopilotFixture(bool withLocalModel = true, MacCopilotService::Searches searches = {}) : models(withLocalModel)
    {
        copilot = std::make_unique<MacCopilotService>(*models.mlx, capture, *models.defaults, vectors, std::move(searches));
        copilot->setModelContext(&models.context());
        MacCopilotService::installShared(copilot.get());
    }
    ~CopilotFixture()
    {
        MacCopilotService::installShared(nullptr);
        copilot.reset();
    }

    std::shared_ptr<Meeting> followNewMeeting(const QString& title = QStringLiteral("Weekly sync"))
    {
        auto meeting = models.insertMeeting(title, QString());
        copilot->start(meeting);
        capture.capturing = true;
        return meeting;
    }
};

// Runs a task to its end on the event loop.
inline void run(QCoro::Task<void> task)
{
    QCoro::waitFor(std::move(task));
}

}  // namespace tanvo::test
