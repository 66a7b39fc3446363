#pragma once

// The chat sheet about one project, given by its identifier: the project and its linked
// meetings, notes, people and client come from the store's records on every read, and the
// project-scoped system prompt is cached against the context's fingerprint (rebuilt when the
// sheet is shown and before a question only when the fingerprint changed).

#include "views/chat/ProjectChatContext.h"
#include "views/chat/ScopedChatSheetViewModel.h"

#include <memory>

namespace tanvo {

class MacProjectScopedChatSheetViewModel : public ScopedChatSheetViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString projectId READ projectId WRITE setProjectId NOTIFY contentChanged)
    // The project's symbol for its badge.
    Q_PROPERTY(QString projectIcon READ emptySymbol NOTIFY contentChanged)

public:
    explicit MacProjectScopedChatSheetViewModel(QObject* parent = nullptr);
    explicit MacProjectScopedChatSheetViewModel(const ChatServices& services, QObject* parent = nullptr);

    QString projectId() const;
    void setProjectId(const QString& id);
    // The project's context over the records as they are now.
    ProjectChatContext context() const;

    QString headline() const override { return QStringLiteral("Chat about this project"); }
    QString subtitle() const override;
    QString contextLine() const override;
    QString contextTooltip() const override;
    QString placeholder() const override;
    QColor tint() const override;
    QString emptySymbol() const override;
    int emptySymbolWeight() const override;
    QStringList suggestions() const override;

    void appear() override { currentSystemPrompt(); }
    void currentSystemPrompt();
    const QString& cachedSystemPrompt() const { return m_cachedSystemPrompt; }
    const QString& cachedFingerprint() const { return m_cachedFingerprint; }

protected:
    QString plainEmptyTitle() const override { return QStringLiteral("Ask anything about this project"); }
    QString plainEmptySubtitle() const override
    {
        return QStringLiteral("Pulls from this project's status, milestones, risks, decisions, open tasks, team, and the meetings linked to it.");
    }
    QString personaFallbackSubtitle() const override { return QStringLiteral("This persona is now reading just this project."); }
    QCoro::Task<ChatConversation::Turn> prepareTurn(QString question) override;

private:
    void reload(const QString& typeName);

    QUuid m_projectId;
    std::shared_ptr<Project> m_project;
    ProjectChatContext::Records m_records;
    QString m_cachedSystemPrompt;
    QString m_cachedFingerprint;
};

}  // namespace tanvo
