#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace tanvo {

// Where a recording's channel files live while it is recorded and until its audio is stored with
// its meeting: a folder of the application's own data ("Recordings" in the application-support
// folder, the user's alone), not the system's temporary folder, which is often emptied at boot.
//
// Beside the channel files of each recording lies its journal, "<UUID>.recording": which meeting
// it belongs to, when it started, and whether the meeting holds its audio in the store yet. The
// journal is written before the first sample, marked once the audio is stored, and removed only
// once the recording's offline transcription is over (its transcript stored, or none found), so
// a journal found at start names a recording that was cut off (the process was killed, the disk
// was full): one whose audio is still only in its channel files, or one stored with its meeting
// whose transcription never finished. Its channel files stay until then.
namespace RecordingFiles {

struct Journal {
    QString recordingID;             // the UUID text of the channel files' names
    std::optional<QUuid> meetingID;  // absent when the recording belonged to no meeting
    QDateTime startedAt;
    QString micPath;
    QString systemPath;
    QString path;                    // the journal file itself
    bool audioStored = false;        // the meeting holds the audio; its transcription is not over
};

// The folder, made (0700) when missing; empty when it cannot be made.
QString folder();

// A new recording's journal and channel file locations in `folder` (the system file ends in
// `systemExtension`, "caf" or "m4a"); nothing is written yet.
Journal plan(const QString& folder, const std::optional<QUuid>& meetingID, const QString& systemExtension);
// Writes the journal (replaced in one step). Throws DomainError("RecordingFiles", errno, text)
// when it cannot be written, the text saying why (a full disk among them).
void begin(const Journal& journal);
// The journals found in `folder`, oldest first; unreadable ones are skipped (and logged).
QList<Journal> unfinished(const QString& folder);
// The recording's audio is stored with its meeting: the journal says so (replaced in one step),
// and stays until the transcription is over. False when it could not be written.
bool markAudioStored(Journal& journal);
// The recording needs nothing more of its files: its journal goes (the channel files stay).
void finish(const Journal& journal);
// Both channel files and the journal go.
void remove(const Journal& journal);
// Files in `folder` that no journal names: channel files of recordings already stored and
// transcribed, and what their processing left. Only the process holding the data lock may
// remove them.
QStringList leftovers(const QString& folder);

// The channel files of a recording that was cut off, made to count every whole frame they hold
// (ChannelFile::recoverWrittenFrames); only for files that nothing writes any more.
void recoverChannelFiles(const Journal& journal);
// Seconds of audio in the longer channel file (0 when neither can be read).
double capturedSeconds(const Journal& journal);

// Why a file could not be written, for the user: "The disk is full" for a full disk or quota, and
// the like for other write errors (`errorNumber` is an errno value).
QString writeFailureReason(int errorNumber);
// Whether the error means there is no room to write.
bool isNoRoom(int errorNumber);

}  // namespace RecordingFiles

}  // namespace tanvo
