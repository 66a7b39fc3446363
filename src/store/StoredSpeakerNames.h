#pragma once

#include "models/SpeakerNames.h"

#include <QFuture>
#include <QList>
#include <QUuid>

namespace tanvo {

class DataContext;
struct SavedRecords;

// The names the user gave the speakers of every meeting in `context` (pending changes counted),
// read from two fields of each meeting without making the records. A store that cannot be read
// gives no names (and a log line): the people then show as stored.
SpeakerNames storedSpeakerNames(DataContext& context);

// The same names read and decoded on a worker, from the store as saved when the read begins
// (BackgroundRead): for thousands of meetings, whose rows walked on the window's thread held it
// some 100 ms. An unreadable store gives no names.
QFuture<SpeakerNames> storedSpeakerNamesInBackground(DataContext& context);
// The names of the meetings `meetingIds` alone, read on a worker the same way, each meeting
// looked up by its identifier: records that name the people of a part of the meetings (the
// commitments of a third of them) need not walk every meeting's transcript to reach the names.
// An unreadable store gives no names.
QFuture<SpeakerNames> storedSpeakerNamesInBackground(DataContext& context, const QList<QUuid>& meetingIds);

// Brings `names` up to date with one save of meetings (`DataContext::recordsSaved`): the names
// of the meetings it inserted or changed as their records hold them, the deleted ones'
// forgotten. True when the names of any of those meetings changed. A save then costs the
// meetings it wrote, not a read of every meeting.
bool applySavedMeetings(SpeakerNames& names, const SavedRecords& records);

}  // namespace tanvo
