#pragma once

// Learns how the user words action items: each rewrite of an extracted item is kept as an
// `ActionItemEdit` record, and the recent ones become the learned-style block stored under
// "editLearning.cachedFewShotBlock", which the single-pass analysis prompt appends. Synchronous,
// main thread; nothing reaches the caller as an error.

#include "store/DataContext.h"

#include <QPointer>
#include <QString>
#include <QUuid>

#include <optional>

namespace tanvo {

class UserDefaults;

class EditLearningService {
public:
    static constexpr int minExamplesForFewShot = 20;
    static constexpr int maxExamplesInFewShot = 12;
    static constexpr int lookbackDays = 90;
    static inline const QString cachedBlockKey = QStringLiteral("editLearning.cachedFewShotBlock");
    static inline const QString editCountKey = QStringLiteral("editLearning.editCount");
    static inline const QString enabledKey = QStringLiteral("editLearning.enabled");

    explicit EditLearningService(UserDefaults& defaults);

    static EditLearningService& shared();
    static void installShared(EditLearningService* service);

    DataContext* modelContext() const { return m_modelContext; }
    void setModelContext(DataContext* context) { m_modelContext = context; }

    // A change of an item's description; recorded when it rewrites enough (magnitude of at
    // least 3) and the after text is not blank.
    void recordEdit(const QUuid& meetingId, const QUuid& actionItemId, const QString& before, const QString& after,
                    bool wasAIExtracted, const std::optional<QString>& beforeAssignee,
                    const std::optional<QString>& afterAssignee);
    // The same operation under the name the action item row uses.
    void recordDescriptionEdit(const QUuid& meetingId, const QUuid& actionItemId, const QString& before,
                               const QString& after, bool wasAIExtracted, const std::optional<QString>& beforeAssignee,
                               const std::optional<QString>& afterAssignee)
    {
        recordEdit(meetingId, actionItemId, before, after, wasAIExtracted, beforeAssignee, afterAssignee);
    }
    // A change of an item's assignee (removing one counts).
    void recordAssigneeEdit(const QUuid& meetingId, const QUuid& actionItemId, const QString& description,
                            const std::optional<QString>& beforeAssignee, const std::optional<QString>& afterAssignee,
                            bool wasAIExtracted);
    // Recomputes the stored block from the edits of the last 90 days (empty text below 20).
    void rebuildFewShotBlock();
    bool isEnabled() const;

    // Distinct words (runs of letters and digits, lower-cased) found in only one of the texts,
    // plus the difference of their lengths in characters divided by 8.
    static int editMagnitude(const QString& before, const QString& after);
    static QString blockHeader();

private:
    void store(const QUuid& meetingId, const QUuid& actionItemId, const QString& beforeDescription,
               const QString& afterDescription, const QString& beforeAssignee, const QString& afterAssignee,
               bool wasAIExtracted);

    UserDefaults& m_defaults;
    QPointer<DataContext> m_modelContext;
};

}  // namespace tanvo
