// The meetings that belong with a meeting: same project, same client or the same title once
// case and spacing are ignored.
#include "models/Meeting.h"
#include "models/RelatedMeetingKey.h"
#include "platform/Text.h"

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

QString relatedTitleKey(QStringView title)
{
    // Cut before any work on the text, so that a title of megabytes costs what a short one does.
    return collapsedLowercaseText(Text::startWithin(title, relatedTitleLength)).normalized(QString::NormalizationForm_C);
}

RelatedMeetingKey::RelatedMeetingKey(const Meeting& meeting)
    : id(meeting.id()), project(meeting.projectId()), client(meeting.clientId()),
      titleKey(relatedTitleKey(meeting.title()))
{
}

bool RelatedMeetingKey::isRelated(const QUuid& candidateId, const std::optional<QUuid>& candidateProject,
                                  const std::optional<QUuid>& candidateClient, const QString& candidateTitle) const
{
    if (candidateId == id)
        return false;
    if (project && candidateProject == project)
        return true;
    if (client && candidateClient == client)
        return true;
    return !titleKey.isEmpty() && relatedTitleKey(candidateTitle) == titleKey;
}

QList<std::shared_ptr<Meeting>> Meeting::relatedMeetings(const QList<std::shared_ptr<Meeting>>& candidates) const
{
    const RelatedMeetingKey key(*this);
    if (key.isEmpty())
        return {};
    QList<std::shared_ptr<Meeting>> related;
    for (const auto& candidate : candidates) {
        if (candidate && key.isRelated(candidate->id(), candidate->projectId(), candidate->clientId(), candidate->title()))
            related.append(candidate);
    }
    std::stable_sort(related.begin(), related.end(), [](const auto& a, const auto& b) { return dateOf(*a) > dateOf(*b); });
    return related;
}

}  // namespace tanvo
