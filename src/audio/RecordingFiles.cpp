/*
 * Keeps a small JSON journal beside each recording's channel files and works out from the folder
 * which recordings were cut off and which files no journal claims. plan only makes names and
 * values; begin writes the journal, markAudioStored rewrites it, and finish or remove deletes it.
 * unfinished reads the journals back, and leftovers builds on it to tell claimed files from
 * strays. Nothing is remembered between calls, so the folder itself is the only record.
 */
#include "audio/RecordingFiles.h"

#include "audio/AudioFiles.h"
#include "audio/ChannelFile.h"
#include "audio/PostCaptureProcessing.h"
#include "platform/Dates.h"
#include "platform/DomainError.h"
#include "platform/Ids.h"
#include "platform/Json.h"
#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace tanvo::RecordingFiles {

namespace {

// unfinished and leftovers both know a journal by this suffix, so changing it would turn journals
// already on disk into leftovers.
const QString journalSuffix = QStringLiteral(".recording");

QString folderPath()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // An empty location stays empty; appending to it would give "/Recordings" at the root of the
    // file system.
    return data.isEmpty() ? QString() : data + QStringLiteral("/Recordings");
}

// Writes `bytes` to `path` through a hidden file beside it that takes its place in one step.
// Gives 0, or the errno of the step that failed (the hidden file is gone then).
int writeReplacing(const QString& path, const QByteArray& bytes)
{
    const QByteArray target = QFile::encodeName(path);
    // The hidden file sits in the target's own folder because rename can't cross file systems:
    // "A.recording" goes through ".A.recording.new".
    const QByteArray hidden = QFile::encodeName(QFileInfo(path).dir().filePath(u'.' + QFileInfo(path).fileName() + QStringLiteral(".new")));
    const int file = ::open(hidden.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0)
        return errno;
    int error = 0;
    // write may take fewer bytes than asked: after 10 of 25, the next call offers the remaining
    // 15. An interrupted call (EINTR) is repeated from the same offset.
    for (qsizetype done = 0; done < bytes.size() && error == 0;) {
        const ssize_t wrote = ::write(file, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (wrote < 0 && errno != EINTR)
            error = errno;
        else if (wrote > 0)
            done += wrote;
    }
    // The bytes must reach the disk before the rename, or a power cut could leave the journal's
    // name on incomplete contents.
    if (error == 0 && ::fsync(file) != 0)
        error = errno;
    // The file is closed even after a failure, but an earlier error is kept, since it is the
    // cause.
    if (::close(file) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(hidden.constData(), target.constData()) != 0)
        error = errno;
    if (error != 0)
        ::unlink(hidden.constData());
    return error;
}

// Writes the journal; 0 or the errno of the failure.
int writeJournal(const Journal& journal)
{
    Json::Value value = Json::Value::object();
    Json::put(value, "recordingID", journal.recordingID);
    Json::put(value, "meetingID", journal.meetingID);
    Json::putDate(value, "startedAt", journal.startedAt);
    // Names only: the journal lies beside its channel files.
    Json::put(value, "micFile", QFileInfo(journal.micPath).fileName());
    Json::put(value, "systemFile", QFileInfo(journal.systemPath).fileName());
    // Written only when true; unfinished takes a missing key as false.
    if (journal.audioStored)
        Json::put(value, "audioStored", true);
    return writeReplacing(journal.path, Json::dumpUtf8(value));
}

}  // namespace

QString folder()
{
    const QString path = folderPath();
    if (path.isEmpty() || !QDir().mkpath(path))
        return {};
    // Set on every call, so a folder that already existed with wider permissions is narrowed too.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

Journal plan(const QString& folder, const std::optional<QUuid>& meetingID, const QString& systemExtension)
{
    const QDir dir(folder);
    Journal journal;
    // One UUID ties the three names together: mic_X.caf, sys_X.m4a and X.recording. leftovers
    // relies on the four-character prefixes to get from a channel file back to its journal.
    journal.recordingID = uuidText(QUuid::createUuid());
    journal.meetingID = meetingID;
    journal.startedAt = Dates::now();
    journal.micPath = dir.filePath(QStringLiteral("mic_") + journal.recordingID + QStringLiteral(".caf"));
    journal.systemPath = dir.filePath(QStringLiteral("sys_") + journal.recordingID + u'.' + systemExtension);
    journal.path = dir.filePath(journal.recordingID + journalSuffix);
    return journal;
}

void begin(const Journal& journal)
{
    if (const int error = writeJournal(journal))
        throw DomainError(QStringLiteral("RecordingFiles"), error,
                          writeFailureReason(error) + QStringLiteral(", so the recording could not begin."));
}

QList<Journal> unfinished(const QString& folder)
{
    QList<Journal> journals;
    if (folder.isEmpty())
        return journals;
    const QDir dir(folder);
    for (const QFileInfo& entry : dir.entryInfoList({u'*' + journalSuffix}, QDir::Files)) {
        QFile file(entry.filePath());
        std::optional<Json::Value> value;
        if (file.open(QIODevice::ReadOnly))
            value = Json::parse(file.readAll());
        try {
            // A file that could not be opened leaves the value empty and is logged and skipped
            // like broken JSON, so one bad journal doesn't hide the others.
            if (!value || !value->is_object())
                throw Json::DecodeError("not a JSON object");
            Journal journal;
            journal.recordingID = Json::requireString(*value, "recordingID");
            journal.meetingID = Json::optionalUuid(*value, "meetingID");
            // A journal without a start time takes its file's modification time, so it still has a
            // place in the order.
            journal.startedAt = Json::optionalDate(*value, "startedAt").value_or(entry.lastModified().toUTC());
            // A name with a folder in it would reach outside the folder: only plain names count.
            const QString mic = QFileInfo(Json::requireString(*value, "micFile")).fileName();
            const QString system = QFileInfo(Json::requireString(*value, "systemFile")).fileName();
            journal.micPath = dir.filePath(mic);
            journal.systemPath = dir.filePath(system);
            journal.path = entry.filePath();
            journal.audioStored = Json::optionalBool(*value, "audioStored").value_or(false);
            journals.append(journal);
        } catch (const Json::DecodeError& error) {
            Log::write(u"⚠️", u"Recordings",
                       QStringLiteral("The recording journal %1 cannot be read (%2); its files stay where they are")
                           .arg(entry.filePath(), QString::fromUtf8(error.what())));
        }
    }
    std::stable_sort(journals.begin(), journals.end(),
                     [](const Journal& a, const Journal& b) { return a.startedAt < b.startedAt; });
    return journals;
}

bool markAudioStored(Journal& journal)
{
    // Works on a copy, so after a failed write the caller's journal still says what the disk says.
    Journal stored = journal;
    stored.audioStored = true;
    if (const int error = writeJournal(stored)) {
        Log::write(u"⚠️", u"Recordings",
                   QStringLiteral("The recording journal %1 cannot be marked as stored (%2)").arg(journal.path, writeFailureReason(error)));
        return false;
    }
    journal = stored;
    return true;
}

void finish(const Journal& journal)
{
    QFile::remove(journal.path);
}

void remove(const Journal& journal)
{
    // The journal goes last: if the process dies midway, it still names the recording, and the
    // next look at the folder finds it.
    QFile::remove(PostCaptureProcessing::cleanedPath(journal.micPath));
    QFile::remove(journal.micPath);
    QFile::remove(journal.systemPath);
    finish(journal);
}

QStringList leftovers(const QString& folder)
{
    QStringList found;
    if (folder.isEmpty())
        return found;
    QSet<QString> named;
    for (const Journal& journal : unfinished(folder)) {
        named.insert(QFileInfo(journal.micPath).fileName());
        named.insert(QFileInfo(journal.systemPath).fileName());
        named.insert(QFileInfo(journal.path).fileName());
    }
    const QDir dir(folder);
    // Hidden files are listed as well, so a ".X.recording.new" left by an interrupted write is
    // found.
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString name = entry.fileName();
        // A journal that cannot be read keeps its place, and so does whatever it may name.
        if (named.contains(name) || name.endsWith(journalSuffix))
            continue;
        // Cuts at the first dot: "sys_X.m4a" gives "sys_X", and dropping four characters leads to
        // "X.recording". Only that journal's existence is checked, so other files with the stem
        // mic_X or sys_X are spared beside a readable journal too.
        const QString stem = name.section(u'.', 0, 0);
        const bool unreadableJournalNamesIt =
            (stem.startsWith(QLatin1String("mic_")) || stem.startsWith(QLatin1String("sys_")))
            && QFileInfo::exists(dir.filePath(stem.mid(4) + journalSuffix));
        if (!unreadableJournalNamesIt)
            found.append(entry.filePath());
    }
    return found;
}

void recoverChannelFiles(const Journal& journal)
{
    // A failure is only logged, so one damaged file doesn't keep the other from being recovered.
    for (const QString& path : {journal.micPath, journal.systemPath}) {
        if (QFileInfo::exists(path) && !ChannelFile::recoverWrittenFrames(path))
            Log::write(u"⚠️", u"Recordings", QStringLiteral("%1 is read as its header counts it").arg(path));
    }
}

double capturedSeconds(const Journal& journal)
{
    double seconds = 0;
    for (const QString& path : {journal.micPath, journal.systemPath}) {
        if (!QFileInfo::exists(path))
            continue;
        try {
            // The channels cover the same stretch of time, so the longer one counts, not the sum:
            // 62.5 s and 60 s give 62.5.
            seconds = std::max(seconds, AudioFiles::info(path).durationSeconds());
        } catch (const DomainError&) {
            // A file cut off before its header was written holds nothing readable.
        }
    }
    return seconds;
}

bool isNoRoom(int errorNumber)
{
    // EFBIG counts as no room here, although writeFailureReason words it differently from a full
    // disk.
    return errorNumber == ENOSPC || errorNumber == EDQUOT || errorNumber == EFBIG;
}

QString writeFailureReason(int errorNumber)
{
    switch (errorNumber) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("The disk is full");
    case EFBIG:
        return QStringLiteral("The recording's file can't grow any larger (the system's file size limit)");
    case EROFS:
        return QStringLiteral("The disk can't be written to (it is read-only)");
    default:
        return QStringLiteral("The recording couldn't be written (%1)").arg(QString::fromLocal8Bit(std::strerror(errorNumber)));
    }
}

}  // namespace tanvo::RecordingFiles
