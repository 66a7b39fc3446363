#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace tanvo {

class Meeting;

// How much of a title related meetings are matched on: its first `relatedTitleLength` UTF-16 units
// (never cutting a surrogate pair), far more than any ordinary title. Composing a title of a
// million combining marks otherwise stalls opening its meeting for a third of a second.
inline constexpr qsizetype relatedTitleLength = 512;
// The start of `title` within `relatedTitleLength`, lowercased, its spacing collapsed and composed
// (NFC), so that titles differing in case, spacing or canonically equivalent forms compare equal.
QString relatedTitleKey(QStringView title);

// What `Meeting::relatedMeetings` compares a candidate on, worked out once from the meeting: its
// id, project, client and composed normalised title (`relatedTitleKey`). Candidates can be tried as stored values.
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
