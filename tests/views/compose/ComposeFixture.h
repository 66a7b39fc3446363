#pragma once

// The compose sheet and the delta digest card over real parts: a real SQLite store installed as
// the application's, the model service over a scripted engine, and the drafting, project and
// delta digest services made the shared ones for the test's life.

#include "AnalysisTestSupport.h"

#include "analysis/reports/MacDeltaDigestService.h"
#include "integrations/MultiSourceDraftService.h"
#include "models/Client.h"
#include "models/Meeting.h"
#include "models/Project.h"
#include "store/ProjectService.h"
#include "store/RAGService.h"

#include <QString>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace tanvo::test {

struct ComposeFixture {
    ModelFixture models;
    MultiSourceDraftService drafts{*models.mlx, RAGService::shared(), *models.defaults};
    MacDeltaDigestService digests{*models.defaults, *models.mlx};

    explicit ComposeFixture(bool withLocalModel = true) : models(withLocalModel)
    {
        DataController::setSharedForTesting(models.store.get());
        MLXService::installShared(models.mlx.get());
        drafts.setModelContext(&context());
        digests.setModelContext(&context());
        MultiSourceDraftService::installShared(&drafts);
        MacDeltaDigestService::installShared(&digests);
        ProjectService::shared().setModelContext(&context());
    }
    ~ComposeFixture()
    {
        ProjectService::shared().setModelContext(nullptr);
        MacDeltaDigestService::installShared(nullptr);
        MultiSourceDraftService::installShared(nullptr);
        MLXService::installShared(nullptr);
        DataController::setSharedForTesting(nullptr);
    }

    DataContext& context() { return models.context(); }

    template <typename T>
    std::shared_ptr<T> saved(std::shared_ptr<T> record)
    {
        context().insert(record);
        context().save();
        return record;
    }
    std::shared_ptr<Project> project(const QString& name)
    {
        return saved(Project::make(QUuid::createUuid(), name, std::nullopt, QString(), QStringLiteral("8B5CF6"), QStringLiteral("folder")));
    }
    // A completed meeting of the project at `start`, with a summary the draft can use.
    std::shared_ptr<Meeting> meeting(const QString& title, const QDateTime& start, const std::shared_ptr<Project>& project)
    {
        auto record = Meeting::create(QUuid::createUuid(), title, start, std::nullopt, MeetingStatus::completed, {}, QString(), {});
        record->setSummary(title + QStringLiteral(": the team agreed the next steps."));
        if (project) {
            record->setProjectId(project->id());
            record->setProjectName(project->name());
        }
        return saved(record);
    }
};

}  // namespace tanvo::test
