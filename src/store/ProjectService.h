#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace tanvo {

class Client;
class DataContext;
class Meeting;
class Project;
struct ProjectMilestone;

// Operations on projects shared by views and services: listing, creating without duplicates,
// linking meetings, a project's meetings, deleting, ranking the projects a meeting likely
// belongs to, linking an indexed meeting automatically, and the project's weekly digest.
// Without a data context reads give nothing and nothing is saved; failed reads count as empty
// and failed saves stay in the context. Main thread only.
class ProjectService : public QObject {
    Q_OBJECT

public:
    explicit ProjectService(QObject* parent = nullptr);
    static ProjectService& shared();

    static const QStringList& defaultColorPalette();

    DataContext* modelContext() const { return m_context; }
    void setModelContext(DataContext* context);
    // Called, shortly after a project is created, to index it for global search.
    void setProjectIndexer(std::function<void(const std::shared_ptr<Project>&)> indexer) { m_indexer = std::move(indexer); }

    QList<std::shared_ptr<Project>> allProjects();
    std::shared_ptr<Project> findExistingProject(const QString& name, const std::optional<QUuid>& clientId);
    std::shared_ptr<Project> createProject(const QString& name, const std::shared_ptr<Client>& client,
                                           const std::optional<QString>& colorHex = std::nullopt,
                                           const std::optional<QString>& iconName = std::nullopt);
    void assignMeeting(const std::shared_ptr<Project>& project, const std::shared_ptr<Meeting>& meeting, bool inheritClient);
    // Newest first, at most 500.
    QList<std::shared_ptr<Meeting>> meetingsForProject(const Project& project);
    void deleteProject(const std::shared_ptr<Project>& project);
    QList<std::shared_ptr<Project>> suggestedProjects(const Meeting& meeting, int limit);
    std::shared_ptr<Project> autoLinkMeeting(const std::shared_ptr<Meeting>& meeting);
    QString weeklyDigestMarkdown(const Project& project);

    static qint64 contentScore(const Project& project, const Meeting& meeting);
    static qint64 relevanceScore(const Project& project, const Meeting& meeting);
    // Earlier due dates first; no due date counts as the distant future.
    static bool milestoneDueDateOrder(const ProjectMilestone& first, const ProjectMilestone& second);

signals:
    void modelContextChanged();

private:
    void save();

    DataContext* m_context = nullptr;
    std::function<void(const std::shared_ptr<Project>&)> m_indexer;
};

}  // namespace tanvo
