#pragma once

// The deterministic layer of the week-over-week digest: what changed in one scope during the
// report week that holds `now`, against the seven days before. Lists keep the order of the
// records given; nothing is sorted, deduplicated or capped.

#include "analysis/reports/DeltaDigestRecords.h"

#include <functional>
#include <memory>
#include <optional>

namespace tanvo {

class Commitment;
class Meeting;
class Project;

struct DeltaSnapshotInputs {
    QList<std::shared_ptr<Meeting>> meetings;
    QList<std::shared_ptr<Commitment>> commitments;
    // The project a project scope names (nothing when none has its id).
    std::shared_ptr<Project> project;
    // The projects reported for the global scope.
    QList<std::shared_ptr<Project>> projects;
    // Every stored meeting, newest first: where each meeting of the week finds its previous
    // instance for the series section. A part of them gives the same series when it holds each
    // week meeting's previous instance (no related meeting between the two is then left out).
    QList<std::shared_ptr<Meeting>> storedMeetingsNewestFirst;
    // When set: each meeting of the week's previous instance (or none), as the caller found it
    // already in an index of every stored meeting; the stored meetings are then not searched.
    std::function<std::shared_ptr<Meeting>(const Meeting&)> previousOf;
};

// `clock` is the time that decides whether a meeting's start still lies ahead (rescheduled
// meetings); the service passes the current time.
DeltaSnapshot buildDeltaSnapshot(const QDateTime& now, const DeltaScope& scope, const DeltaSnapshotInputs& inputs,
                                 const QDateTime& clock);

// The snapshot without its series section, and the meetings of the week in scope (in the order
// given) that the section compares with their previous instances: a caller over thousands of
// meetings makes the section a part at a time with `seriesDelta`. `inputs`' stored meetings and
// `previousOf` are not used.
struct DeltaSnapshotDraft {
    DeltaSnapshot snapshot;
    QList<std::shared_ptr<Meeting>> thisWeek;
};
DeltaSnapshotDraft draftDeltaSnapshot(const QDateTime& now, const DeltaScope& scope, const DeltaSnapshotInputs& inputs,
                                      const QDateTime& clock);

// The series line of a meeting of the week against its previous instance; none when nothing
// changed between the two.
std::optional<SeriesDelta> seriesDelta(const Meeting& meeting, const Meeting& previous);

// Open with a due date strictly between the two times (an unknown status counts as open).
bool isOpenAndDue(const ProjectMilestone& milestone, const QDateTime& after, const QDateTime& before);

}  // namespace tanvo
