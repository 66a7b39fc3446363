#pragma once

// The deterministic layer of the week-over-week digest: what changed in one scope during the
// report week that holds `now`, against the seven days before. Lists keep the order of the
// records given; nothing is sorted, deduplicated or capped.
//
// The meetings' part of a snapshot is worked out from `DeltaMeetingFacts`, plain values read
// from a meeting's record or its stored values, so that a card over thousands of meetings can
// work it out on a worker; the commitments' and projects' part reads their records.

#include "analysis/MeetingContinuityService.h"
#include "analysis/reports/DeltaDigestRecords.h"

#include <functional>
#include <memory>
#include <optional>

namespace tanvo {

class Commitment;
class Meeting;
class Project;

// What a snapshot reads of one meeting. Safe to copy to and read on any thread.
struct DeltaMeetingFacts {
    // Its identity, start and creation, normalised title, series, event and lower-cased
    // participants: also what the previous-instance lookup compares.
    ContinuityKey key;
    QString title;
    QDateTime updatedAt;
    std::optional<QUuid> projectId;
    // The inbox meeting of stand-alone action items carries its marker here.
    QString location;
    struct Item {
        QString description;
        bool isCompleted = false;
    };
    QList<Item> actionItems;
    // Descriptions of its decisions, titles of its key topics.
    QStringList decisions;
    QStringList topics;

    const QUuid& id() const { return key.id; }
    // The start time, else the creation time.
    QDateTime date() const { return key.date(); }

    static DeltaMeetingFacts of(const Meeting& meeting);
    // The stored fields `fromValues` reads, in that order.
    static const QStringList& storedFields();
    // From the values of `storedFields`: the same facts `of` gives for the record as saved.
    static DeltaMeetingFacts fromValues(const QVariantList& values);
};

// The meetings' part of a snapshot: `snapshot`'s activity, series lines and rescheduled
// meetings, from `meetings` (in the order the lists follow) of the week of `snapshot.weekStart`
// and the one before. `previousOf` gives a meeting of the week's previous instance, or null.
// `inboxID` is the stored identity of the action items' inbox meeting (which never counts for
// the workspace); `clock` decides whether a meeting still lies ahead. Safe on any thread.
using DeltaPreviousLookup = std::function<const DeltaMeetingFacts*(const DeltaMeetingFacts&)>;
void addMeetingChanges(DeltaSnapshot& snapshot, const QList<const DeltaMeetingFacts*>& meetings,
                       const DeltaPreviousLookup& previousOf, const std::optional<QUuid>& inboxID, const QDateTime& clock);
// The commitments' and projects' part of `snapshot` (its scope and week set). `project` is the
// project a project scope names, `projects` those reported for the global scope.
void addCommitmentAndProjectChanges(DeltaSnapshot& snapshot, const QList<std::shared_ptr<Commitment>>& commitments,
                                    const std::shared_ptr<Project>& project, const QList<std::shared_ptr<Project>>& projects);
// A snapshot of the scope and report week of `now` with nothing in it yet.
DeltaSnapshot emptyDeltaSnapshot(const QDateTime& now, const DeltaScope& scope);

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

// The series line of a meeting of the week against its previous instance; none when nothing
// changed between the two.
std::optional<SeriesDelta> seriesDelta(const DeltaMeetingFacts& meeting, const DeltaMeetingFacts& previous);

// Open with a due date strictly between the two times (an unknown status counts as open).
bool isOpenAndDue(const ProjectMilestone& milestone, const QDateTime& after, const QDateTime& before);

}  // namespace tanvo
