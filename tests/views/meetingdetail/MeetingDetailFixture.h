#pragma once

// The meeting detail over real parts: a real SQLite store installed as the application's, the
// model service over a scripted engine (a downloaded model folder, answers given in order), the
// meeting, focused-analysis, highlights, drafts, series story, intelligence and co-pilot services installed as
// the shared ones, the reminders service over a lists folder of the test's own, and helpers to
// make meetings and view models.

#include "AnalysisTestSupport.h"
#include "CaptureTestSupport.h"

#include "analysis/CommitmentExtractionService.h"
#include "analysis/MeetingDraftsService.h"
#include "analysis/MeetingFocusedAnalysisService.h"
#include "analysis/MeetingHighlightsService.h"
#include "analysis/MeetingIntelligenceService.h"
#include "analysis/MeetingService.h"
#include "analysis/reports/MacSeriesNarrativeService.h"
#include "audio/MacAudioCaptureService.h"
#include "integrations/MacRemindersService.h"
#include "integrations/copilot/LiveCaptureSource.h"
#include "integrations/copilot/MacCopilotService.h"
#include "models/Meeting.h"
#include "platform/Ids.h"
#include "store/VectorDBService.h"
#include "views/meetingdetail/MacMeetingDetailViewModel.h"

#include "audio/AudioFiles.h"

#include <QCoreApplication>
#include <QFile>

#include <cmath>

namespace tanvo::test {

// The bytes of a WAV file holding `seconds` of a 330 Hz tone.
inline QByteArray toneBytes(double seconds)
{
    std::vector<float> samples(std::size_t(seconds * 16000));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.2f * float(std::sin(2 * M_PI * 330.0 * double(i) / 16000.0));
    const QString path = makeTemporaryFolder(QStringLiteral("tone")) + QStringLiteral("/tone.wav");
    AudioFiles::writeMonoFile(path, samples, 16000);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

struct MeetingDetailFixture {
    ModelFixture models;
    CaptureServiceSource captureSource{MacAudioCaptureService::shared()};
    std::unique_ptr<MeetingIntelligenceService> intelligence;
    std::unique_ptr<CommitmentExtractionService> commitments;
    std::unique_ptr<MeetingService> meetingService;
    std::unique_ptr<MeetingFocusedAnalysisService> focused;
    std::unique_ptr<MacCopilotService> copilot;
    std::unique_ptr<MeetingHighlightsService> highlights;
    std::unique_ptr<MeetingDraftsService> drafts;
    std::unique_ptr<MacSeriesNarrativeService> narratives;
    QString remindersFolder = makeTemporaryFolder(QStringLiteral("reminders"));
    std::unique_ptr<MacRemindersService> reminders;

    explicit MeetingDetailFixture(bool withLocalModel = true) : models(withLocalModel)
    {
        DataController::setSharedForTesting(models.store.get());
        MLXService::installShared(models.mlx.get());
        intelligence = std::make_unique<MeetingIntelligenceService>(*models.mlx, VectorDBService::shared());
        MeetingIntelligenceService::installShared(intelligence.get());
        commitments = std::make_unique<CommitmentExtractionService>(*models.mlx);
        meetingService = std::make_unique<MeetingService>(*models.mlx, *models.defaults);
        meetingService->setCommitmentExtractor(commitments.get());
        meetingService->setWorkflowSettleDelayForTesting(0);
        MeetingService::installShared(meetingService.get());
        focused = std::make_unique<MeetingFocusedAnalysisService>(*models.mlx);
        MeetingFocusedAnalysisService::installShared(focused.get());
        copilot = std::make_unique<MacCopilotService>(*models.mlx, captureSource, *models.defaults, VectorDBService::shared());
        MacCopilotService::installShared(copilot.get());
        highlights = std::make_unique<MeetingHighlightsService>(*models.mlx);
        MeetingHighlightsService::installShared(highlights.get());
        drafts = std::make_unique<MeetingDraftsService>(*models.mlx);
        MeetingDraftsService::installShared(drafts.get());
        narratives = std::make_unique<MacSeriesNarrativeService>(*models.defaults, *models.mlx);
        narratives->setModelContext(&context());
        MacSeriesNarrativeService::installShared(narratives.get());
        reminders = std::make_unique<MacRemindersService>(*models.defaults, remindersFolder);
        MacRemindersService::installShared(reminders.get());
    }

    ~MeetingDetailFixture()
    {
        // Work still queued for the services (progress reports, autosaves) runs before they go.
        QCoreApplication::processEvents();
        MacRemindersService::installShared(nullptr);
        MacSeriesNarrativeService::installShared(nullptr);
        MeetingDraftsService::installShared(nullptr);
        MeetingHighlightsService::installShared(nullptr);
        MacCopilotService::installShared(nullptr);
        MeetingFocusedAnalysisService::installShared(nullptr);
        MeetingService::installShared(nullptr);
        MeetingIntelligenceService::installShared(nullptr);
        MLXService::installShared(nullptr);
        DataController::setSharedForTesting(nullptr);
    }

    DataContext& context() { return models.context(); }

    // A meeting saved in the store, never recorded unless given a transcript or audio.
    std::shared_ptr<Meeting> meeting(const QString& title = QStringLiteral("Weekly sync"), const QString& transcript = {})
    {
        auto record = Meeting::create(QUuid::createUuid(), title, std::nullopt, std::nullopt, MeetingStatus::scheduled, {}, {}, {});
        record->setTranscript(transcript);
        context().insert(record);
        context().save();
        return record;
    }

    std::unique_ptr<MacMeetingDetailViewModel> viewModel(const Meeting& meeting)
    {
        auto model = std::make_unique<MacMeetingDetailViewModel>();
        model->setMeetingID(uuidText(meeting.id()));
        return model;
    }
};

}  // namespace tanvo::test
