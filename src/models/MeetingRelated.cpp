// The meetings that belong with a meeting: same project, same client or the same title once
// case and spacing are ignored.
#include "models/Meeting.h"

#include <algorithm>

namespace tanvo {

namespace {

QDateTime dateOf(const Meeting& meeting)
{
    return meeting.startTime().value_or(meeting.createdAt());
}

}  // namespace

QString Meeting::normalizedTitle() const
{
    return collapsedLowercaseText(title());
}

QList<std::shared_ptr<Meeting>> Meeting::relatedMeetings(const QList<std::shared_ptr<Meeting>>& candidates) const
{
    // Titles compare under canonical equivalence, so both sides are composed first.
    const QString titleKey = normalizedTitle().normalized(QString::NormalizationForm_C);
    const auto project = projectId();
    const auto client = clientId();
    if (!project && !client && titleKey.isEmpty())
        return {};

    const QUuid ownId = id();
    QList<std::shared_ptr<Meeting>> related;
    for (const auto& candidate : candidates) {
        if (!candidate || candidate->id() == ownId)
            continue;
        const bool sameProject = project && candidate->projectId() == project;
        const bool sameClient = !sameProject && client && candidate->clientId() == client;
        const bool sameTitle = !sameProject && !sameClient && !titleKey.isEmpty()
            && candidate->normalizedTitle().normalized(QString::NormalizationForm_C) == titleKey;
        if (sameProject || sameClient || sameTitle)
            related.append(candidate);
    }
    std::stable_sort(related.begin(), related.end(), [](const auto& a, const auto& b) { return dateOf(*a) > dateOf(*b); });
    return related;
}

}  // namespace tanvo
