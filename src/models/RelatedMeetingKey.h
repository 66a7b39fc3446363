#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace tanvo {

class Meeting;

// What `Meeting::relatedMeetings` compares a candidate on, worked out once from the meeting: its
// id, project, client and composed normalised title. Candidates can be tried as stored values.
struct RelatedMeetingKey {
    explicit RelatedMeetingKey(const Meeting& meeting);
    // No project, no client and a blank title: nothing is related.
    bool isEmpty() const { return !project && !client && titleKey.isEmpty(); }
    bool isRelated(const QUuid& candidateId, const std::optional<QUuid>& candidateProject,
                   const std::optional<QUuid>& candidateClient, const QString& candidateTitle) const;

    QUuid id;
    std::optional<QUuid> project;
    std::optional<QUuid> client;
    QString titleKey;
};

}  // namespace tanvo
