#pragma once

// The status report of one project: where it stands, written by the model from the project's
// own data and its linked meetings, stored per project under "macProjectStatusReport.v1." and
// the project's UUID, and handed out again while the fingerprint of the project and its meetings
// is unchanged. Without linked meetings a fixed text is stored; without a model, the project's
// weekly digest.

#include "analysis/reports/ProjectStatusRecords.h"
#include "analysis/reports/ReportStreamingService.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace tanvo {

class DataContext;
class Meeting;
class Project;
class ProjectService;

class MacProjectIntelligenceService : public ReportStreamingService {
    Q_OBJECT

public:
    MacProjectIntelligenceService(UserDefaults& userDefaults, MLXService& mlxService, ProjectService& projectService,
                                  QObject* parent = nullptr);
    static MacProjectIntelligenceService& shared();

    // The `noContext` case of the service's errors.
    static DomainError noContextError();

    // The stored report while it is current; nothing without a context.
    std::optional<ProjectStatusReport> cachedReport(const Project& project, DataContext* context);
    // Writes, stores and returns a new report. Throws `noContextError()`, the model's error,
    // `alreadyGeneratingError()` while another report is being written, or `cancelledError()`;
    // nothing is stored then and the earlier report stays.
    QCoro::Task<ProjectStatusReport> generate(std::shared_ptr<Project> project, DataContext* context);
    std::optional<ProjectStatusReport> storedReport(const QUuid& projectID) const;
    void save(const ProjectStatusReport& report);
    QString cacheKey(const QUuid& projectID) const;
    // "<id>:<updatedAt>:<status>:<health>:<progress>##" and one "<id>:<updatedAt>:<items>:<decisions>"
    // part per meeting, ids ascending, joined by "|".
    static QString fingerprint(const Project& project, const QList<std::shared_ptr<Meeting>>& meetings);
    // The scope key of a project's generation.
    static QString scopeKey(const QUuid& projectID);

private:
    ProjectService& m_projectService;
};

}  // namespace tanvo
