#pragma once

// The names the user gave the speaker labels of meetings' transcripts, meeting by meeting, for
// records that carry a meeting's people or words away from it (a commitment's promiser and
// recipient, its transcript receipt): shown through the same mapping the meeting itself applies
// to its action items, decisions and transcript (`Meeting::withSpeakerName`,
// `Meeting::withSpeakerNames`), so that a rename reaches them too.

#include "models/Meeting.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariantList>

#include <optional>

namespace tanvo {

class SpeakerNames {
public:
    // The meeting fields the names are read from, in the order `addStoredValues` takes them:
    // "id", "speakerLabelsJSON".
    static const QStringList& storedFields();
    // From rows of the values of `storedFields` (DataContext::fetchValues of meetings).
    static SpeakerNames fromStoredValues(const QList<QVariantList>& rows);

    // One meeting's names from its stored map (`speakerLabelsJSON`); a meeting without names,
    // or whose map cannot be read, adds nothing and drops what was kept for it.
    void addStoredValues(const QVariantList& values);
    void add(const QUuid& meetingId, const QString& speakerLabelsJSON);
    void add(const QUuid& meetingId, const TextMap& speakerLabels);
    // Takes in the meetings of `other` (read after this one's: its names win).
    void merge(SpeakerNames&& other);
    // Forgets the names of one meeting (deleted).
    void remove(const QUuid& meetingId) { m_labels.remove(meetingId); }
    // The names of one meeting; empty for a meeting without names.
    TextMap labels(const QUuid& meetingId) const { return m_labels.value(meetingId); }

    bool isEmpty() const { return m_labels.isEmpty(); }

    // A person named by the analysis of meeting `meetingId` as that meeting shows it: the name
    // the user gave it when it is one of the meeting's speaker labels, else unchanged. Without a
    // meeting, or for a meeting without names, unchanged.
    QString person(const std::optional<QUuid>& meetingId, const QString& person) const;
    // A text quoting the meeting's transcript ("Speaker A: I'll send it") with the labels
    // replaced by their names, as the meeting's transcript reads.
    QString quote(const std::optional<QUuid>& meetingId, const QString& text) const;

    bool operator==(const SpeakerNames& other) const { return m_labels == other.m_labels; }

private:
    QHash<QUuid, TextMap> m_labels;
};

}  // namespace tanvo
